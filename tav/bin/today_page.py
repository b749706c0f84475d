"""Today: today.json (the summary the menu bar and the plan editor read),
today.html and plans.html, from the balances, the plan file and the holdings.

Run with the data folder as working directory; no arguments.
Exit 1 with "no balances yet" when there is neither a feed nor a statement,
with "balances file has no row for checking account ..." when the checking
account has no balance (the pages and today.json are still written), with
"two feed accounts share the same name" when accounts.json gives two ids one name,
and with a last line naming holdings.json when that file is there but cannot be
read: net worth then shows as not known, and today.json says why in
"networth_problem".
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import datetime as dt  # noqa: E402
import json  # noqa: E402
import math  # noqa: E402
import pagelib  # noqa: E402
import planlib  # noqa: E402
import tavlib  # noqa: E402


def today_date():
    """Today's date; PURSLET_TODAY (yyyy-MM-dd) fixes it for tests."""
    fixed = planlib.parse_day(os.environ.get("PURSLET_TODAY", ""))
    return fixed or dt.date.today()


def is_feed(source):
    """Balances from the bank feed carry the source "feed"; statements, typed
    balances and statement ids are the person's own figures."""
    return source == "feed"


def gather(today):
    """Everything the three outputs need, computed once."""
    plan = planlib.read_plan(tavlib.load_tav())
    columns = pagelib.ledger_columns(include_provisional=True)
    raw = tavlib.latest_balances(columns, today.isoformat())
    balances, dates, sources = {}, {}, {}
    for name, info in raw.items():
        value = info.get("balance")
        if not isinstance(value, (int, float)) or not math.isfinite(value):
            continue
        balances[name] = planlib.cents(float(value))
        dates[name] = (info.get("date") or "")[:10]
        sources[name] = info.get("source") or ""
    try:
        totals, holdings_problem = tavlib.holdings_totals(), ""
    except tavlib.TavError as e:   # the investments are not known: net worth is not either
        totals, holdings_problem = {}, str(e)
    holdings = {k: (total, day) for k, (total, day, _) in totals.items() if k not in balances}

    checking_name = plan["checking_account"]
    have_checking = checking_name in balances
    checking = balances.get(checking_name, 0.0)
    # the projection starts from the checking balance's own day: what the plan had due since then is counted in
    since = planlib.parse_day(dates.get(checking_name, "")) if have_checking else None
    since = min(since or today, today)
    projection = planlib.project(plan, checking, today, balances, since,
                                 booked_rows(columns, checking_name, since) if since < today else ())

    assets = sum(b for b in balances.values() if b > 0) + sum(t for t, _ in holdings.values() if t > 0)
    debts = -sum(b for b in balances.values() if b < 0) - sum(t for t, _ in holdings.values() if t < 0)
    if have_checking:
        balance_date = dates[checking_name] or today.isoformat()
        from_feed = is_feed(sources[checking_name])
    else:
        balance_date = max((d for d in dates.values() if d), default=today.isoformat())
        from_feed = any(is_feed(s) for s in sources.values())
    as_of = planlib.parse_day(balance_date) or today
    return {
        "today": today,
        "plan": plan,
        "balances": balances,
        "dates": dates,
        "sources": sources,
        "holdings": holdings,
        "holdings_problem": holdings_problem,
        "checking_name": checking_name,
        "have_checking": have_checking,
        "checking": checking,
        "projection": projection,
        "effective": planlib.effective_balance(projection, plan, today) if have_checking else checking,
        "assets": planlib.cents(assets),
        "debts": planlib.cents(debts),
        "networth": planlib.cents(assets - debts),
        "balance_date": as_of.isoformat(),
        "stale_days": max(0, (today - as_of).days),
        "from_feed": from_feed,
        "account_ids": tavlib.load_accounts(),
    }


def booked_rows(columns, account, since):
    """(day, amount) of the rows of `account` booked in the planlib.BOOKED_DAYS days up to `since` (a date): the
    rows a bill due after the balance's day may have been booked as already."""
    import bisect
    lo = (since - dt.timedelta(days=planlib.BOOKED_DAYS)).isoformat()
    hi = since.isoformat()
    dates = columns.date
    if pagelib.in_date_order(columns):
        places = range(bisect.bisect_left(dates, lo), bisect.bisect_right(dates, hi))
    else:
        places = range(columns.n)
    names, name_at = columns.texts["account"]
    amounts = columns.amount
    out = []
    for i in places:
        day = dates[i]
        if lo <= day <= hi and names[name_at[i]] == account:
            parsed = planlib.parse_day(day)
            if parsed is not None:
                out.append((parsed, amounts[i]))
    return out


def summary(state, now=None):
    """The content of today.json: required keys always, integers as integers."""
    now = now or dt.datetime.now(dt.timezone.utc)
    proj = state["projection"]
    out = {
        "generated": now.astimezone(dt.timezone.utc).strftime("%Y-%m-%dT%H:%M:%SZ"),
        "checking_account": state["checking_name"],
        "checking": float(state["checking"]),
        "effective": float(planlib.cents(state["effective"])),
        "networth": float(state["networth"]),
        "assets": float(state["assets"]),
        "debts": float(state["debts"]),
        "stale_days": int(state["stale_days"]),
        "balance_date": state["balance_date"],
        "accounts": {k: float(v) for k, v in sorted(state["balances"].items())},
        "account_dates": {k: v for k, v in sorted(state["dates"].items()) if v},
        "scenario_lows": {k: float(v) for k, v in proj["lows"].items()},
        "scenario_ends": {k: float(v) for k, v in proj["ends"].items()},
    }
    if state["balances"] and not state["from_feed"]:
        out["source"] = "statements"
    if state["holdings_problem"]:
        # "networth" stays a number for the readers that require one, but it lacks the investments: this says
        # why it is not to be shown
        out["networth_problem"] = state["holdings_problem"]
    return out


# ---------------------------------------------------------------------------
# Pages

def money(x):
    """Money to blur in private mode, red when below zero."""
    return pagelib.num(x, cls="neg" if x < -0.004 else "")


def short_day(day):
    return pagelib.fmt_day(day.isoformat())


def account_hash(name):
    return pagelib.hash_of(account=name)


CSS = """
.tile{background:var(--panel);border:1px solid var(--line);border-radius:12px;padding:12px 14px}
.tile .stat-value{font-size:24px}
.tile.warn{border-color:var(--down)}
.stats.watch>*{flex-basis:260px}
.legend{display:flex;flex-wrap:wrap;gap:8px 18px;font-size:12.5px;margin-top:10px;color:var(--muted)}
.legend b{color:var(--text)}
.legend .sw{display:inline-block;width:14px;height:3px;border-radius:2px;margin-right:6px;vertical-align:3px}
.legend .dash{display:inline-block;width:16px;border-top:2px dashed var(--muted);margin-right:6px;vertical-align:3px}
td.day{white-space:nowrap;color:var(--muted);width:64px}
.chip{display:inline-block;font-size:10.5px;font-weight:700;border-radius:6px;padding:0 5px;color:#fff;margin-right:6px}
.okline{color:var(--up)}
svg.chart .base{fill:none;stroke:var(--muted);stroke-width:1.6;stroke-dasharray:5 4}
svg.chart .plan{fill:none;stroke-width:2.2;stroke-linejoin:round;stroke-linecap:round}
svg.chart .solo{fill:none;stroke:var(--accent);stroke-width:2.2;stroke-linejoin:round}
svg.chart .soloarea{fill:var(--accent);fill-opacity:.08}
svg.chart .today{stroke:var(--muted);stroke-opacity:.45}
svg.chart .month{stroke:var(--line)}
svg.chart text.flag{font-size:14px}
svg.chart text.low{font-size:10.5px;font-weight:600}
"""


def tile(label, value_html, note_html="", cls=""):
    """A figure tile like pagelib.stat, but its note may hold markup (a link)."""
    return ('<div class="tile %s"><div class="stat-label">%s</div><div class="stat-value">%s</div>%s</div>'
            % (cls, pagelib.esc(label), value_html,
               '<div class="stat-note">%s</div>' % note_html if note_html else ""))


def chart_svg(state, keys, width=1000, height=280):
    """The checking projection: with plans, the shared base dashed and one line
    per plan with its low marked; without, the base alone. Milestones are
    dated flags."""
    proj = state["projection"]
    dates = proj["dates"]
    series = [dashed_line(proj) if keys else proj["base"]] + [proj["lines"][k] for k in keys]
    lo = min(min(s) for s in series)
    hi = max(max(s) for s in series)
    lo, hi, ticks = pagelib._axis(lo, hi)
    left, right, top, bottom = 60, 14, 26, 24
    w, h = width - left - right, height - top - bottom
    n = max(1, len(dates) - 1)

    def x(i):
        return left + w * i / n

    def y(v):
        return top + h * (hi - v) / (hi - lo)

    out = ['<svg class="chart" viewBox="0 0 %d %d" width="100%%" role="img" aria-label="Projected balance">'
           % (width, height)]
    for t in ticks:
        out.append('<line class="grid%s" x1="%d" x2="%d" y1="%.1f" y2="%.1f"/>'
                   % (" zero" if t == 0 else "", left, width - right, y(t), y(t)))
        out.append('<text class="tick" x="%d" y="%.1f" text-anchor="end">%s</text>'
                   % (left - 6, y(t) + 4, pagelib.esc(pagelib._short_money(t))))
    months = [i for i, d in enumerate(dates) if d.day == 1 and i > 0]
    every = max(1, len(months) // 8)
    for j, i in enumerate(months):
        out.append('<line class="month" x1="%.1f" x2="%.1f" y1="%d" y2="%d"/>' % (x(i), x(i), top, top + h))
        if j % every == 0 and x(i) - left > 48:
            out.append('<text class="xlabel" x="%.1f" y="%d" text-anchor="middle">%s</text>'
                       % (x(i), height - 6, pagelib.esc(pagelib.month_name(dates[i].isoformat()))))
    out.append('<text class="xlabel" x="%d" y="%d">Today</text>' % (left, height - 6))
    for day, emoji, label in state["plan"]["milestones"]:
        i = (day - dates[0]).days
        if 0 <= i < len(dates):
            out.append('<g><title>%s · %s</title><line class="marker" x1="%.1f" x2="%.1f" y1="%d" y2="%d"/>'
                       '<text class="flag" x="%.1f" y="%d" text-anchor="middle">%s</text></g>'
                       % (pagelib.esc(short_day(day)), pagelib.esc(label), x(i), x(i), top, top + h,
                          x(i), top - 8, pagelib.esc(emoji)))

    def points(s):
        return " ".join("%.1f,%.1f" % (x(i), y(v)) for i, v in enumerate(s))

    if keys:
        out.append('<polyline class="base" points="%s"><title>shared base</title></polyline>'
                   % points(dashed_line(proj)))
    else:
        zero = y(max(lo, 0.0)) if lo >= 0 else y(0.0)
        out.append('<polygon class="soloarea" points="%.1f,%.1f %s %.1f,%.1f"/>'
                   % (x(0), zero, points(proj["base"]), x(n), zero))
        out.append('<polyline class="solo" points="%s"><title>projected balance</title></polyline>'
                   % points(proj["base"]))
    for k in keys:
        out.append('<polyline class="plan" style="stroke:%s" points="%s"><title>%s</title></polyline>'
                   % (planlib.plan_color(k), points(proj["lines"][k]), pagelib.esc(k)))
    lows = [(k, proj["lines"][k]) for k in keys] or [("", proj["base"])]
    for k, s in lows:
        i = min(range(len(s)), key=lambda j: (s[j], j))
        color = planlib.plan_color(k) if k else "var(--accent)"
        out.append('<circle cx="%.1f" cy="%.1f" r="4" style="fill:%s"><title>%s %s on %s</title></circle>'
                   % (x(i), y(s[i]), color, pagelib.esc((k + " low") if k else "low"),
                      pagelib.esc(pagelib.fmt_money(s[i])), pagelib.esc(short_day(dates[i]))))
        anchor = "end" if x(i) > width - 120 else "start"
        out.append('<text class="low" x="%.1f" y="%.1f" text-anchor="%s" style="fill:%s">%s</text>'
                   % (x(i) + (-7 if anchor == "end" else 7), y(s[i]) + 14, anchor, color,
                      pagelib.esc(pagelib.fmt_money(s[i]))))
    out.append("</svg>")
    return "".join(out)


def dashed_line(proj):
    """The dashed line drawn under the plans: the shared base, with the steps every plan has when no plan is "as
    things are" (safe to spend then follows it)."""
    return proj["base"] if proj["committed_key"] is not None else proj["committed"]


def base_words(proj):
    """What the dashed line holds, in words."""
    n = proj["every_plan_steps"]
    if proj["committed_key"] is None and n:
        return "bills, incomes, spending and the %s every plan has" % ("step" if n == 1 else "%d steps" % n)
    if proj["committed_key"] is not None:
        return "bills, incomes and spending, no plan steps"
    return "bills, incomes and spending"


def legend(state, keys):
    proj, plan = state["projection"], state["plan"]
    if not keys:
        return ""
    low = ""
    if proj["committed_key"] is None:   # the line safe to spend follows: its low stands beside the plans' lows
        low = " · low %s" % money(min(proj["committed"]))
    items = ['<span><span class="dash"></span>shared base: %s%s</span>' % (pagelib.esc(base_words(proj)), low)]
    for k in keys:
        items.append('<span><span class="sw" style="background:%s"></span><b>%s</b> %s · low %s · ends %s</span>'
                     % (planlib.plan_color(k), pagelib.esc(k), pagelib.esc(plan["scenarios"][k][0]),
                        money(proj["lows"][k]), money(proj["ends"][k])))
    return '<div class="legend">%s</div>' % "".join(items)


def source_line(state):
    if not state["balances"]:
        return ""
    when = pagelib.fmt_day(state["balance_date"], other_year=True)
    if not state["from_feed"]:
        return "From statements · as of %s" % when
    days = state["stale_days"]
    if days == 0:
        return "Bank feed · up to date"
    return "Bank feed · %s day%s old (as of %s)" % (pagelib.fmt_num(days), "" if days == 1 else "s", when)


def upcoming(state, days=30):
    """Shared-base events and plan steps of the next `days` days, by date."""
    proj, today = state["projection"], state["today"]
    stop = today + dt.timedelta(days=days)
    items = [(d, a, t, "") for d, a, t, _ in proj["shared"] if d <= stop]
    for key, steps in sorted(proj["steps"].items()):
        items += [(d, a, step_label(t, planned, today), key) for d, a, t, planned in steps if d <= stop]
    items.sort(key=lambda it: it[0])
    return items


def step_label(text, planned, today):
    """A plan step's text, saying since when it is past due: only a step planned for a day before today is."""
    if planned < today:
        return "%s (past due since %s)" % (text, short_day(planned))
    return text


def first_below_zero(dates, series):
    return next((day for day, value in zip(dates, series) if value < 0), None)


def below_zero(state, keys):
    """A plain sentence for each line drawn solid that runs the checking account dry: the plans' lines, or without
    a plan the projected balance (the shared base)."""
    proj = state["projection"]
    name = pagelib.esc(state["checking_name"])
    out = []
    if not keys:
        day = first_below_zero(proj["dates"], proj["base"])
        if day is not None:
            out.append("With the bills and spending as they are, %s goes below zero on %s"
                       % (name, pagelib.esc(pagelib.ended(pagelib.fmt_date(day.isoformat())))))
    for k in keys:
        day = first_below_zero(proj["dates"], proj["lines"][k])
        if day is not None:
            label = state["plan"]["scenarios"][k][0]
            out.append("On plan %s%s, %s goes below zero on %s"
                       % (pagelib.esc(k), " (%s)" % pagelib.esc(label) if label else "", name,
                          pagelib.esc(pagelib.ended(pagelib.fmt_date(day.isoformat())))))
    return "".join('<p class="pu-note warnline">%s</p>' % sentence for sentence in out)


def safe_note(state):
    """What the safe-to-spend figure covers: over which days, and, with plans, of which line."""
    proj = state["projection"]
    days, income = planlib.safe_window(proj, state["today"])
    key = proj["committed_key"]
    if key is not None:
        line = " of plan %s (%s)" % (key, state["plan"]["scenarios"][key][0])
    elif proj["lines"]:
        line = " of the shared base"
    else:
        line = ""
    if income is not None:
        return "the lowest point%s before the next income, %s" % (line, short_day(income))
    return "the lowest point %s the next %d day%s (no income in sight)" % (
        (line.strip() + " in") if line else "of", days, "" if days == 1 else "s")


def since_day(day):
    return pagelib.fmt_day(day.isoformat(), other_year=True)


def since_note(state):
    """What the projection counted between the checking balance's day and today, and what of it the ledger held
    already, in words (markup); empty when the balance is today's or nothing fell due since."""
    proj = state["projection"]
    if not state["have_checking"] or proj["since"] >= state["today"]:
        return ""

    def listed(items):
        return ", ".join("%s %s (%s)" % (pagelib.esc(label), money(amount), pagelib.esc(since_day(day)))
                         for day, amount, label, _kind, *_booked in items)

    def held(items):
        return ", ".join("%s %s (due %s, booked %s)" % (pagelib.esc(label), money(amount), pagelib.esc(since_day(day)),
                                                         pagelib.esc(since_day(booked)))
                         for day, amount, label, _kind, booked in items)
    counted = [listed(proj["caught"])] if proj["caught"] else []
    kept = [held(proj["in_ledger"])] if proj["in_ledger"] else []
    for key in sorted(proj["caught_steps"]):
        steps, booked = proj["caught_steps"][key]
        if steps:
            counted.append("plan %s: %s" % (pagelib.esc(key), listed(steps)))
        if booked:
            kept.append("plan %s: %s" % (pagelib.esc(key), held(booked)))
    if not counted and not kept:
        return ""
    out = "The balance is of %s" % pagelib.esc(pagelib.ended(since_day(proj["since"])))
    if counted:
        out += " Counted since, up to today: %s." % "; ".join(counted)
    if kept:
        out += " Already in the ledger, so not counted again: %s." % "; ".join(kept)
    return '<p class="pu-note since">%s</p>' % out


def problem_banner(problem):
    return '<div class="pu-banner warnline">%s</div>' % pagelib.esc(problem) if problem else ""


def today_page(state, problem=""):
    plan = state["plan"]
    title = plan["title"]
    head = pagelib.top(title, source_line(state)) + problem_banner(problem)
    if not state["balances"] and not state["holdings"]:
        if state["holdings_problem"]:
            head += '<div class="pu-banner">%s</div>' % pagelib.holdings_unknown(state["holdings_problem"])
        body = head + pagelib.empty_state(
            "Link your bank under Setup, or import a statement (+ → Import statements…). Once balances are in, "
            "this page shows your checking balance, what is safe to spend, your net worth and where the "
            "balance is heading.", title="Nothing to draw yet")
        return pagelib.page(title, body, tab="today", extra_css=CSS)

    name = state["checking_name"]
    tiles = []
    if state["have_checking"]:
        tiles.append(tile(name, money(state["checking"]),
                          pagelib.open_link("Open in the ledger", "ledger", account_hash(name))))
        tiles.append(tile("Safe to spend", money(state["effective"]), pagelib.esc(safe_note(state))))
    if state["holdings_problem"]:
        tiles.append(tile("Net worth", "—", pagelib.holdings_unknown(state["holdings_problem"]), cls="warn"))
    else:
        tiles.append(tile("Net worth", money(state["networth"]),
                          "assets %s · debts %s" % (money(state["assets"]), money(state["debts"]))))
    body = [head, '<div class="stats">%s</div>' % "".join(tiles), since_note(state)]

    if state["have_checking"]:
        keys = sorted(state["projection"]["lines"])
        body.append(pagelib.section("%s over the next %d days" % (name, plan["horizon_days"]),
                                    chart_svg(state, keys) + legend(state, keys) + below_zero(state, keys),
                                    sub="bills, incomes, everyday spending and card autopays"))

    watch = []
    for account, floor, label in plan["watch"]:
        bal = state["balances"].get(account)
        if bal is None and account in state["holdings"]:
            bal = state["holdings"][account][0]   # an investment account: what its positions were last worth
        if bal is None:
            watch.append(tile(label, "—", "no balance for %s yet · floor %s" % (pagelib.esc(account), money(floor))))
        elif bal < floor:
            watch.append(tile(label, money(bal), '<span class="warnline">below floor</span> by %s · floor %s'
                              % (money(floor - bal), money(floor)), cls="warn"))
        else:
            watch.append(tile(label, money(bal), '<span class="okline">above floor</span> by %s · floor %s'
                              % (money(bal - floor), money(floor))))
    if watch:
        body.append('<div class="stats watch">%s</div>' % "".join(watch))

    rows = []
    for day, amount, label, key in upcoming(state)[:14]:
        chip = ('<span class="chip" style="background:%s">%s</span>' % (planlib.plan_color(key), pagelib.esc(key))
                if key else "")
        rows.append('<tr><td class="day">%s</td><td>%s%s</td><td class="amt">%s</td></tr>'
                    % (pagelib.esc(short_day(day)), chip, pagelib.esc(label), money(amount)))
    if rows:
        coming = "<table>%s</table>" % "".join(rows)
    elif state["have_checking"]:
        coming = ('<p class="muted">Nothing scheduled in the next 30 days. Bills and incomes go under '
                  'Settings → Bills &amp; income.</p>')
    else:
        coming = '<p class="muted">The projection needs the checking account’s balance.</p>'
    accts = []
    for account in sorted(state["balances"], key=lambda a: (a != name, a.lower())):
        accts.append('<tr><td>%s</td><td class="day">%s</td><td class="amt">%s</td></tr>'
                     % (pagelib.open_link(account, "ledger", account_hash(account)),
                        pagelib.esc(pagelib.fmt_day(state["dates"].get(account, ""), other_year=True)),
                        money(state["balances"][account])))
    for account, (total, day) in sorted(state["holdings"].items()):
        accts.append('<tr><td>%s</td><td class="day">%s</td><td class="amt">%s</td></tr>'
                     % (pagelib.open_link(account, "holdings"), pagelib.esc(pagelib.fmt_day(day, other_year=True)), money(total)))
    body.append('<div class="grid2">%s%s</div>' % (
        pagelib.section("Coming up", coming, sub="next 30 days"),
        pagelib.section("Accounts", "<table>%s</table>" % "".join(accts)
                        + '<p class="pu-note">%s</p>' % pagelib.open_link("All accounts →", "accounts"))))
    return pagelib.page(title, "".join(body), tab="today", extra_css=CSS)


def plans_page(state, problem=""):
    plan = state["plan"]
    if not state["have_checking"]:
        head = pagelib.top("Plans") + problem_banner(problem)
        if not state["balances"]:
            text = ("Link your bank under Setup, or import a statement (+ → Import statements…). The plans are "
                    "drawn over the checking account's balance.")
        else:
            text = ("The plans are drawn for the checking account “%s”, which has no balance yet. Pick your "
                    "checking account under Setup → Which one is checking." % plan["checking_account"])
        return pagelib.page("Plans", head + pagelib.empty_state(text, title="Nothing to draw yet"),
                            tab="plans", extra_css=CSS)

    proj = state["projection"]
    keys = sorted(proj["lines"])
    sub = pagelib.Markup("%s from %s over %d days · %s" % (
        pagelib.esc(plan["checking_account"]), pagelib.num(state["checking"]), plan["horizon_days"],
        pagelib.esc(source_line(state))))
    body = [pagelib.top("Plans", sub), problem_banner(problem)]
    body.append('<section class="panel">%s%s%s</section>' % (chart_svg(state, keys, height=300), legend(state, keys),
                                                             since_note(state)))
    if not keys:
        body.append(pagelib.empty_state("Add one below. Until then the chart shows the shared base only: bills, "
                                        "everyday spending, incomes and card autopays.", title="No plans yet"))
    cards = []
    for k in keys:
        label = plan["scenarios"][k][0]
        series = proj["lines"][k]
        i = min(range(len(series)), key=lambda j: (series[j], j))
        steps = proj["steps"][k]
        since = since_day(proj["since"])
        counted, booked = proj["caught_steps"][k]
        # the steps due since the balance's day first: they are in the line from its first point
        earlier = [(d, a, "%s (due since the balance of %s)" % (t, since)) for d, a, t, _kind in counted] + \
                  [(d, a, "%s (in the ledger on %s)" % (t, since_day(on))) for d, a, t, _kind, on in booked]
        earlier.sort(key=lambda step: step[0])
        rows = "".join('<tr><td class="day">%s</td><td>%s</td><td class="amt">%s</td></tr>'
                       % (pagelib.esc(short_day(d)), pagelib.esc(t), money(a)) for d, a, t in earlier)
        rows += "".join('<tr><td class="day">%s</td><td>%s</td><td class="amt">%s</td></tr>'
                        % (pagelib.esc(short_day(d)), pagelib.esc(step_label(t, planned, state["today"])), money(a))
                        for d, a, t, planned in steps)
        steps = earlier + steps
        figures = '<div class="stats">%s%s</div>' % (
            tile("lowest point", money(series[i]), pagelib.esc(short_day(proj["dates"][i]))),
            tile("ends the chart at", money(series[-1]), pagelib.esc(short_day(proj["dates"][-1]))))
        cards.append('<section class="panel" style="border-top:3px solid %s"><header class="panel-head"><h2>'
                     '<span class="chip" style="background:%s">%s</span>%s</h2><span class="sub">%d step%s</span>'
                     '</header>%s%s</section>'
                     % (planlib.plan_color(k), planlib.plan_color(k), pagelib.esc(k),
                        pagelib.esc(label) or "<i>unnamed</i>", len(steps), "" if len(steps) == 1 else "s",
                        figures, "<table>%s</table>" % rows if rows
                        else '<p class="muted">No one-time steps — this plan is just the shared base.</p>'))
    if cards:
        body.append('<div class="grid2">%s</div>' % "".join(cards))
    return pagelib.page("Plans", "".join(body), tab="plans", extra_css=CSS)



def main():
    root = tavlib.data_root()
    state = gather(today_date())

    problem, code = "", ""
    dups = tavlib.duplicate_account_names(state["account_ids"])
    if dups:
        problem = "two feed accounts share the same name: %s — rename one under Setup → Name accounts" % ", ".join(dups)
        code = "duplicate-account-names"
    elif not state["balances"]:
        problem, code = "no balances yet: link a bank under Setup or import a statement", "no-balances"
    elif not state["have_checking"]:
        problem = "balances file has no row for checking account '%s'" % state["checking_name"]
        code = "checking-unknown"

    shown = problem if state["balances"] else ""
    pagelib.write_page("today.html", today_page(state, shown))
    pagelib.write_page("plans.html", plans_page(state, shown))
    summary_path = os.path.join(root, "today.json")
    if state["have_checking"]:
        text = json.dumps(summary(state), indent=1, sort_keys=True, ensure_ascii=False, allow_nan=False)
        tavlib.write_atomic(summary_path, text + "\n")
    else:
        # Without the checking balance there is no honest figure for the menu bar:
        # an old summary would go on showing balances that are no longer true.
        try:
            os.unlink(summary_path)
        except FileNotFoundError:
            pass
    if problem:
        tavlib.print_error(problem, code)
    if state["holdings_problem"]:
        tavlib.print_error("%s: net worth is not known until it can be read" % state["holdings_problem"],
                           "holdings-unreadable")
    if problem or state["holdings_problem"]:
        return 1
    print("today: %s %s, %d plan(s) over %d days" % (
        state["checking_name"], pagelib.fmt_money(state["checking"]), len(state["projection"]["lines"]),
        state["plan"]["horizon_days"]))
    return 0
