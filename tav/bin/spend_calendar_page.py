"""Draw spend-calendar.html: money out per day in month grids (transfers and card payments left out), the
monthly totals, and a click on a day that opens the ledger on that day."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import calendar  # noqa: E402
from array import array  # noqa: E402
from bisect import bisect_left  # noqa: E402
from collections import Counter  # noqa: E402
from functools import reduce  # noqa: E402
from itertools import compress, repeat  # noqa: E402
from operator import and_, lt, sub  # noqa: E402
import datetime  # noqa: E402
import pagelib as P  # noqa: E402
import tavlib  # noqa: E402


PAGE = "spend-calendar.html"
GRID_MONTHS = 12      # month grids drawn, newest first
NOT_SPENDING = {tavlib.TRANSFER, tavlib.CC_PAYMENT, tavlib.INCOME}

CSS = """
.cal-months{display:grid;grid-template-columns:repeat(auto-fill,minmax(min(100%,420px),1fr));gap:16px}
.cal{background:var(--panel);border:1px solid var(--line);border-radius:12px;padding:14px 14px 10px}
.cal-head{display:flex;justify-content:space-between;align-items:baseline;margin:0 2px 8px}
.cal-head h2{font-size:15px}
.cal-head .tot{font-weight:600}
.cal table{table-layout:fixed}
.cal th{text-align:center;padding:2px 0 4px;border:0;font-size:10.5px}
.cal td{padding:2px;border:0;height:44px;vertical-align:top}
.cal td:hover{background:none}
.day{position:relative;display:block;height:40px;border-radius:7px;padding:3px 5px;overflow:hidden;color:var(--text);
 text-decoration:none!important;border:1px solid transparent}
.day .heat{position:absolute;inset:0;border-radius:6px;background:var(--down);opacity:0}
.day.l1 .heat{opacity:.10}.day.l2 .heat{opacity:.19}.day.l3 .heat{opacity:.29}.day.l4 .heat{opacity:.40}.day.l5 .heat{opacity:.52}
.day .dn{position:relative;display:block;font-size:11px;line-height:14px;color:var(--muted)}
.day.has .dn{color:var(--text)}
.day .amt{position:relative;display:block;font-size:11px;line-height:14px;font-weight:600;text-align:right;margin-top:2px;
 white-space:nowrap;letter-spacing:-.01em}
.day.l5 .amt,.day.l4 .amt{color:var(--text)}
.day.none{cursor:default}
.day.has:hover{border-color:var(--accent)}
.day.today{border-color:var(--accent)}
.day.future .dn{opacity:.45}
.day.hit{box-shadow:0 0 0 2px var(--accent)}
.cal-foot{display:flex;justify-content:space-between;color:var(--muted);font-size:12px;margin:6px 2px 0}
.legend{display:inline-flex;align-items:center;gap:3px;font-size:11px;color:var(--muted)}
.legend i{display:inline-block;width:14px;height:10px;border-radius:3px;background:var(--down)}
"""

SCRIPT = """
puOnJump(function(p){
  document.querySelectorAll('.day.hit').forEach(function(e){e.classList.remove('hit')});
  var target=null;
  if(p.day){var d=document.querySelector('.day[data-day="'+p.day.replace(/[^0-9-]/g,'')+'"]');
    if(d){d.classList.add('hit');target=d.closest('.cal')}}
  if(!target&&p.month){target=document.getElementById('m-'+p.month.replace(/[^0-9-]/g,''))}
  if(target)target.scrollIntoView({block:'start'});
});
"""


def _month_add(y, m, k):
    m0 = y * 12 + (m - 1) + k
    return m0 // 12, m0 % 12 + 1


def spending(columns, today=None):
    """{day: [money out, purchases, {payee: money out}]}, summed in the rows' order. Given `today`, the payees only
    of the days of the months the grids show (the others' stay empty: nothing shows them)."""
    cats, cat_at = columns.texts["cat"]
    dates = columns.date
    amounts = columns.amount
    if not P.in_date_order(columns):
        return _spending_rows(columns, range(columns.n), {})
    # the rows come in date order (the ledger's columns do): a day's rows lie together, so its sums are those of a
    # run of the rows, each taken in order as the row by row sum takes it
    counted = bytes(c not in NOT_SPENDING for c in cats)
    if isinstance(cat_at, array) and cat_at.typecode == "B":
        counted = cat_at.tobytes().translate(counted.ljust(0x100, b"\0"))   # each row's, in one step
    else:
        counted = map(counted.__getitem__, cat_at)
    # money out: an amount below zero (the columns hold no "nan", which would be neither)
    places = list(compress(range(columns.n), map(and_, counted, map(lt, amounts, repeat(0)))))
    spent = list(map(amounts.__getitem__, places))
    day_of = list(map(dates.__getitem__, places))
    days = {}
    start = 0
    for day, n in Counter(day_of).items():
        end = start + n
        days[day] = [reduce(sub, spent[start:end], 0.0), n, {}]
        start = end
    first = bisect_left(day_of, "%04d-%02d" % _months(days, today)[:GRID_MONTHS][-1]) if today and days else 0
    return _spending_rows(columns, places[first:], days)


def _spending_rows(columns, places, days):
    """spending() of the rows at `places`, a row at a time, into `days`: where the day is there already, only its
    payees."""
    cats, cat_at = columns.texts["cat"]
    days_table, day_at = columns.texts["date"]
    payees, payee_at = columns.texts["payee"]
    amounts = columns.amount
    skip = [c in NOT_SPENDING for c in cats]
    summed = bool(days)
    for i in places:
        a = amounts[i]
        if a >= 0 or skip[cat_at[i]]:
            continue
        d = days_table[day_at[i]]
        e = days.get(d)
        if e is None:
            e = days[d] = [0.0, 0, {}]
        if not summed:
            e[0] -= a
            e[1] += 1
        p = payees[payee_at[i]]
        e[2][p] = e[2].get(p, 0.0) - a
    return days


def _levels(values):
    vals = sorted(v for v in values if v > 0)
    if not vals:
        return []
    return [vals[min(len(vals) - 1, int(len(vals) * q))] for q in (0.2, 0.4, 0.6, 0.8)]


def _level(v, cuts):
    if v <= 0:
        return 0
    lvl = 1
    for c in cuts:
        if v > c:
            lvl += 1
    return lvl


def month_grid(y, m, days, cuts, today):
    ym = "%04d-%02d" % (y, m)
    cal = calendar.Calendar(firstweekday=6)  # weeks start on Sunday
    names = P.weekday_names()
    sunday_first = names[6:] + names[:6]
    total = sum(days[d][0] for d in days if d.startswith(ym))
    count = sum(days[d][1] for d in days if d.startswith(ym))
    head = ('<div class="cal-head"><h2>%s</h2><span class="tot">%s</span></div>'
            % (P.esc(P.fmt_month(ym)), P.num(total)))
    out = [head, '<table><thead><tr>%s</tr></thead><tbody>'
           % "".join("<th>%s</th>" % P.esc(w) for w in sunday_first)]
    busiest = None
    for week in cal.monthdatescalendar(y, m):
        out.append("<tr>")
        for d in week:
            if d.month != m:
                out.append("<td></td>")
                continue
            iso = d.isoformat()
            e = days.get(iso)
            classes = ["day"]
            if iso == today:
                classes.append("today")
            elif iso > today:
                classes.append("future")
            if e:
                if busiest is None or e[0] > busiest[1]:
                    busiest = (iso, e[0])
                classes += ["has", "l%d" % _level(e[0], cuts)]
                top = sorted(e[2].items(), key=lambda kv: -kv[1])[:3]
                tip = "%s · %s purchase%s · %s" % (P.fmt_date(iso), P.fmt_num(e[1]), "" if e[1] == 1 else "s",
                                                    ", ".join(p for p, _v in top))
                out.append('<td><a class="%s" data-day="%s" title="%s" %s><span class="heat pu-blur"></span>'
                           '<span class="dn">%d</span>%s</a></td>'
                           % (" ".join(classes), iso, P.esc(tip), P.open_attrs("ledger", P.hash_of(day=iso)),
                              d.day, P.num(e[0], cls="amt", text=P.fmt_short(e[0]))))
            else:
                out.append('<td><span class="%s none" data-day="%s"><span class="dn">%d</span></span></td>'
                           % (" ".join(classes), iso, d.day))
        out.append("</tr>")
    out.append("</tbody></table>")
    foot = "%s purchase%s" % (P.fmt_num(count), "" if count == 1 else "s")
    big = ""
    if busiest:
        big = "biggest day %s" % P.fmt_day(busiest[0])
    out.append('<div class="cal-foot"><span>%s</span><span>%s</span></div>' % (P.esc(foot), P.esc(big)))
    return '<div class="cal" id="m-%s">%s</div>' % (ym, "".join(out))


def _months(days, today):
    """(year, month) of every month from the later of the last day spent and today back to the first, newest
    first."""
    last_day = max(max(days), today)
    ly, lm = int(last_day[:4]), int(last_day[5:7])
    first = min(days)
    fy, fm = int(first[:4]), int(first[5:7])
    months = []
    y, m = ly, lm
    while (y, m) >= (fy, fm):
        months.append((y, m))
        y, m = _month_add(y, m, -1)
    return months


def build(columns, today, title="Spending calendar"):
    days = spending(columns, today)
    if not days:
        body = P.top(title) + P.empty_state(
            "Each day's spending shows here once there are transactions. Import a statement (+ → Import "
            "statements…) or link your bank under Setup, then come back.",
            title="No spending yet", actions=[("Open the budget page", {"type": "open", "tab": "budget"})])
        return P.page(title, body, tab="calendar", extra_css=CSS, script=SCRIPT)

    t = datetime.date.fromisoformat(today)
    months = _months(days, today)
    monthly = {}
    of_month = {}   # each month's days, in the order of `days`
    for d, e in days.items():
        monthly[d[:7]] = monthly.get(d[:7], 0.0) + e[0]
        of_month.setdefault(d[:7], {})[d] = e

    shown = months[:GRID_MONTHS]
    cuts = _levels([e[0] for d, e in days.items() if d[:7] >= "%04d-%02d" % shown[-1]])

    # figures: this month so far, last month, monthly average of complete months (the budget's suggestion counts
    # the same ones)
    this_ym = "%04d-%02d" % (t.year, t.month)
    py, pm = _month_add(t.year, t.month, -1)
    prev_ym = "%04d-%02d" % (py, pm)
    # the chart's bars: the last 24 months (tavlib.window_months) from the first with spending; the figures of
    # those months are drawn from the days the bars add up, and the average is over complete months among them,
    # so that it can be read off them
    first_spent = min(days)[:7]
    charted = [ym for ym in tavlib.window_months(today) if ym >= first_spent] or [this_ym]
    in_chart = set(charted)
    complete = tavlib.average_months(P.coverage_rows(columns), today)
    avg = sum(monthly.get(k, 0.0) for k in complete) / len(complete) if complete else 0.0
    day_of_month = t.day
    pace_note = ""
    if avg > 0 and this_ym in monthly:
        dim = calendar.monthrange(t.year, t.month)[1]
        pace = monthly[this_ym] / day_of_month * dim
        pace_note = P.Markup("on pace for %s" % P.num(pace))
    busiest = max(((d, e[0]) for d, e in days.items() if d[:7] in in_chart), key=lambda de: de[1], default=None)
    tiles = [
        P.stat("This month so far", P.num(monthly.get(this_ym, 0.0)), pace_note),
        P.stat("Last month", P.num(monthly.get(prev_ym, 0.0)), P.fmt_month(prev_ym)),
        P.stat("Monthly average", P.num(avg), "over %d complete month%s" % (len(complete), "" if len(complete) == 1 else "s")
               if complete else "no complete month yet"),
        P.stat("Busiest day", P.num(busiest[1]), P.fmt_date(busiest[0])) if busiest else
        P.stat("Busiest day", "—", "no spending in the last %d months" % tavlib.AVERAGE_WINDOW),
    ]

    bars = [(P.month_name(ym) if ym[5:] != "01" else P.fmt_month(ym, short_year=True),
             monthly.get(ym, 0.0), "cur" if ym == this_ym else "") for ym in charted]
    chart = P.section("Money out each month", P.bar_chart(bars, height=180, title="Money out each month",
                                                          label_every=1 if len(bars) <= 12 else 2),
                      sub="transfers and card payments left out")

    legend = ('<span class="legend">less <i style="opacity:.10"></i><i style="opacity:.22"></i><i style="opacity:.36">'
              '</i><i style="opacity:.52"></i><i style="opacity:.70"></i> more</span>')
    sub = "Money out per day · click a day to see its rows in the ledger"
    body = [P.top(title, sub, legend), P.stats(tiles), chart,
            '<div class="cal-months">%s</div>' % "".join(month_grid(y, m, of_month.get("%04d-%02d" % (y, m), {}), cuts, today)
                                                   for y, m in shown)]
    older = months[GRID_MONTHS:]
    if older:
        rows_html = "".join(
            '<tr><td><a class="pu-link" %s>%s</a></td><td class="amt">%s</td></tr>'
            % (P.open_attrs("ledger", P.hash_of(month="%04d-%02d" % ym)), P.esc(P.fmt_month("%04d-%02d" % ym)),
               P.num(monthly.get("%04d-%02d" % ym, 0.0))) for ym in older)
        body.append(P.section("Earlier months", '<table><thead><tr><th>Month</th><th class="r">Money out</th></tr></thead>'
                              '<tbody>%s</tbody></table>' % rows_html, sub="click a month to open it in the ledger"))
    return P.page(title, "".join(body), tab="calendar",
                  extra_css=CSS + "svg.chart .bar.cur{fill:var(--down)}", script=SCRIPT)


def main():
    P.write_page(PAGE, build(P.ledger_columns(include_provisional=True), P.today()))
    print("spend-calendar.html written")
    return 0
