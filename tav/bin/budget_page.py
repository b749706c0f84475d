"""Draw budget.html: the budget lines (income, spending, saving) against what was actually spent; without a
budget, ways to start one. Then "What is this?" (uncategorized payees to categorize), the uncategorized total
per month, categories no line counts (to map onto a line), and which months each account still needs a
statement for.

Messages the page posts (the app's budget handler): categorize {match, category}, budget-map {line, category,
part?}, import {}, import-budget {}, edit-budget {line?}, pick-category {payee, current}, statements {}, open."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import calendar  # noqa: E402
from bisect import bisect_left  # noqa: E402
from itertools import compress  # noqa: E402
import datetime  # noqa: E402
import json  # noqa: E402
import pagelib as P  # noqa: E402
import tavlib  # noqa: E402


PAGE = "budget.html"
NOT_SPENDING = {tavlib.TRANSFER, tavlib.CC_PAYMENT, tavlib.INCOME}
MOVES = {tavlib.TRANSFER, tavlib.CC_PAYMENT}   # money moved between the person's own accounts: neither in nor out
WHAT_IS_THIS = 25          # uncategorized payees listed
GAP_DAYS = 7               # a month with more days than this uncovered still needs a statement

# limits the app checks on the messages (in characters)
MATCH_MIN, MATCH_MAX, CAT_MAX, LINE_MAX, PART_MAX, PAYEE_MAX = 2, 80, 40, 60, 60, 299

CSS = """
.bl td{padding:8px}
.bl .line-name{font-weight:600}
.bl .part td:first-child{padding-left:26px;font-weight:400;color:var(--muted)}
.bl .barcell{width:22%}
.bl .over{color:var(--down)}
.bl .kind-head td{background:var(--soft);font-size:11.5px;font-weight:600;color:var(--muted);text-transform:uppercase;
 letter-spacing:.04em;padding:5px 8px}
.bl .pace{position:relative}
.invite{display:grid;grid-template-columns:repeat(auto-fit,minmax(220px,1fr));gap:12px;margin-top:8px}
.invite .opt{border:1px solid var(--line);border-radius:10px;padding:14px;background:var(--bg)}
.invite .opt h3{margin-bottom:4px}
.invite .opt p{color:var(--muted);font-size:12.5px;margin:0 0 10px}
.wit td{padding:6px 8px}
.wit .payee{font-weight:500;max-width:340px;overflow:hidden;text-overflow:ellipsis;white-space:nowrap}
.pick{display:flex;gap:6px;align-items:center;justify-content:flex-end}
.pick select{font:inherit;font-size:12.5px;color:var(--text);background:var(--panel);border:1px solid var(--line);
 border-radius:7px;padding:3px 6px;max-width:190px}
.done{color:var(--up);font-size:12.5px}
.cats td.amt{white-space:nowrap}
.cats th:first-child{width:40%}
.cov li{margin:3px 0}
.cov .ok{color:var(--up)}
ul.cov{list-style:none;padding:0;margin:0}
"""

SCRIPT = r"""
document.addEventListener('click',function(e){
  var b=e.target.closest('[data-act]');if(!b)return;e.preventDefault();
  var row=b.closest('[data-row]'),sel=row&&row.querySelector('select');
  if(b.getAttribute('data-act')==='categorize'){
    if(!sel||!sel.value)return;
    puPost({type:'categorize',match:row.getAttribute('data-match'),category:sel.value});
  }else if(b.getAttribute('data-act')==='map'){
    if(!sel||!sel.value)return;var t=JSON.parse(sel.value),m={type:'budget-map',line:t.line,category:row.getAttribute('data-cat')};
    if(t.part)m.part=t.part;puPost(m);
  }else return;
  var d=document.createElement('span');d.className='done';d.textContent='✓ '+sel.options[sel.selectedIndex].text+' — redrawing…';
  var p=b.parentNode;p.innerHTML='';p.appendChild(d);
});
"""


# ---------------------------------------------------------------- the budget file, read tolerantly

def _num(v):
    return float(v) if isinstance(v, (int, float)) and not isinstance(v, bool) else 0.0


def _cats(v):
    if isinstance(v, list) and all(isinstance(x, str) for x in v):
        return list(v)
    return []


def load_budget():
    """(exists, lines) with lines [{name, kind, monthly, categories, parts:[{name, monthly, categories}]}]."""
    data = P.read_json("budget.json", None)
    exists = os.path.exists(P.data_path("budget.json"))
    if not isinstance(data, dict):
        return exists, []
    entries = data.get("lines")
    if not (isinstance(entries, list) and all(isinstance(e, dict) for e in entries)):
        entries = []
    lines = []
    for e in entries:
        name = e.get("name")
        if not isinstance(name, str) or not name:
            continue
        kind = e.get("kind") if e.get("kind") in ("spend", "saving", "income") else (
            "saving" if e.get("saving") is True else "spend")
        line = {"name": name.strip() or name, "kind": kind, "monthly": _num(e.get("monthly")),
                "categories": _cats(e.get("categories")), "parts": []}
        if kind == "spend":
            raw = e.get("parts")
            if isinstance(raw, list) and all(isinstance(p, dict) for p in raw):
                for p in raw:
                    if isinstance(p.get("name"), str) and p["name"]:
                        line["parts"].append({"name": p["name"].strip() or p["name"], "monthly": _num(p.get("monthly")),
                                              "categories": _cats(p.get("categories"))})
            if line["parts"]:
                counted = {c for p in line["parts"] for c in p["categories"]}
                for c in line["categories"]:
                    if c not in counted:
                        line["parts"].append({"name": c, "monthly": 0.0, "categories": [c]})
                        counted.add(c)
                line["categories"] = []
                line["monthly"] = sum(p["monthly"] for p in line["parts"])
        lines.append(line)
    legacy = _num(data.get("income"))
    if legacy > 0 and not any(l["kind"] == "income" for l in lines):
        lines.insert(0, {"name": "Income", "kind": "income", "monthly": legacy, "categories": ["Income"], "parts": []})
    return exists, lines


def all_categories(line):
    if line["parts"]:
        out = []
        for p in line["parts"]:
            out += p["categories"]
        return out
    return line["categories"]


# ---------------------------------------------------------------- figures

def _ym(y, m):
    return "%04d-%02d" % (y, m)


def _prev(ym, k=1):
    y, m = int(ym[:4]), int(ym[5:7])
    m0 = y * 12 + m - 1 - k
    return _ym(m0 // 12, m0 % 12 + 1)


def month_sums(columns, since=""):
    """{category: {yyyy-MM: net amount}} (money in positive), summed in the rows' order; with `since` (a month),
    at least the months from that one on."""
    out = {}
    cats, cat_at = columns.texts["cat"]
    first = first_of(columns, since)
    for c, ym, a in zip(cat_at[first:], month_column(columns, first), columns.amount[first:]):
        c = cats[c]
        by = out.get(c)
        if by is None:
            by = out[c] = {}
        by[ym] = by.get(ym, 0.0) + a
    return out


def month_column(columns, first=0):
    """Each row's month, "yyyy-MM" (from the row at `first` on)."""
    days, day_at = columns.texts["date"]
    return list(map([d[:7] for d in days].__getitem__, day_at[first:] if first else day_at))


def first_of(columns, month):
    """The place of the first row of `month` ("yyyy-MM") or later when the rows come in date order (the ledger's
    columns do, and then no row before it is of such a month), else 0."""
    if not month or not P.in_date_order(columns):
        return 0
    return bisect_left(columns.date, month)


class Figures:
    def __init__(self, columns, today):
        self.today = today
        self.this = today[:7]
        self.last = _prev(self.this)
        # the months asked for: this one and the three before it
        self.sums = month_sums(columns, _prev(self.this, 3))
        # the three months before this one, those of them the ledger covers whole
        recent = {self.last, _prev(self.last), _prev(_prev(self.last))}
        self.avg_months = [m for m in tavlib.complete_months(P.coverage_rows(columns), today) if m in recent]

    def spent(self, cats, ym, sign=-1):
        return sum(self.sums.get(c, {}).get(ym, 0.0) for c in set(cats)) * sign

    def average_heading(self):
        """The average column's heading, naming the months it divides by: of the three before this one, those
        the ledger covers whole."""
        n = len(self.avg_months)
        return "%d-month average" % n if n else "Average (no whole month yet)"

    def avg(self, cats, sign=-1):
        if not self.avg_months:
            return None
        return sum(self.spent(cats, m, sign) for m in self.avg_months) / len(self.avg_months)


def _line_msg(name):
    return {"type": "edit-budget", "line": name} if len(name) <= LINE_MAX else {"type": "edit-budget"}


def lines_section(lines, fig):
    t = datetime.date.fromisoformat(fig.today)
    dim = calendar.monthrange(t.year, t.month)[1]
    frac = t.day / dim
    out = []
    totals = {}
    for kind, label in (("income", "Income"), ("spend", "Spending"), ("saving", "Saving")):
        ls = [l for l in lines if l["kind"] == kind]
        if not ls:
            continue
        sign = 1 if kind == "income" else -1
        out.append('<tr class="kind-head"><td colspan="6">%s</td></tr>' % label)
        tb = ta = 0.0
        for l in ls:
            cats = all_categories(l)
            has = bool(cats)
            now = fig.spent(cats, fig.this, sign) if has else None
            tb += l["monthly"]
            ta += now or 0.0
            out.append(_line_row(l["name"], l["monthly"], now, fig.spent(cats, fig.last, sign) if has else None,
                                 fig.avg(cats, sign) if has else None, kind, frac, _line_msg(l["name"]), "line"))
            for p in l["parts"]:
                pn = fig.spent(p["categories"], fig.this, sign)
                out.append(_line_row(p["name"], p["monthly"], pn, fig.spent(p["categories"], fig.last, sign),
                                     fig.avg(p["categories"], sign), kind, frac, _line_msg(l["name"]), "part"))
        totals[kind] = (tb, ta)
    head = ('<thead><tr><th>Line</th><th class="r">Budget / month</th><th class="r">This month</th><th></th>'
            '<th class="r">Last month</th><th class="r">%s</th></tr></thead>' % P.esc(fig.average_heading()))
    return '<table class="bl">%s<tbody>%s</tbody></table>' % (head, "".join(out)), totals


def _line_row(name, budget, now, last, avg, kind, frac, msg, cls):
    dash = '<span class="muted">—</span>'
    if now is None:
        bar = '<span class="muted" style="font-size:12px">no categories counted</span>' if kind != "saving" else ""
    else:
        bar = P.hbar(now, budget, cls="up" if kind == "income" else "") if budget > 0 else ""
    over = kind == "spend" and now is not None and budget > 0 and now > budget
    name_html = ('<a class="pu-link" %s title="Edit this line">%s</a>' % (P.msg_attrs(msg), P.esc(name))
                 if cls == "line" else P.esc(name))
    return ('<tr class="%s"><td class="line-name">%s</td><td class="amt">%s</td><td class="amt%s">%s</td>'
            '<td class="barcell">%s</td><td class="amt">%s</td><td class="amt">%s</td></tr>'
            % (cls, name_html, P.num(budget), " over" if over else "", P.num(now) if now is not None else dash, bar,
               P.num(last) if last is not None else dash, P.num(avg) if avg is not None else dash))


def invitations(has_rows):
    opts = [
        ("Type a budget", "A line for each kind of spending, with what a month should cost. Start from what you "
         "actually spent, or from a typical list.", "Type a budget…", {"type": "edit-budget"}),
        ("Import a spreadsheet", "Already keep a budget in a spreadsheet (CSV or Excel)? Bring its lines in.",
         "Import a spreadsheet…", {"type": "import-budget"}),
        ("Import statements", "The budget compares with what you spent, so it needs your transactions: import a "
         "statement from your bank or card." if not has_rows else "Add more months or accounts so the averages "
         "mean more.", "Import statements…", {"type": "import"}),
    ]
    cells = "".join('<div class="opt"><h3>%s</h3><p>%s</p>%s</div>'
                    % (P.esc(t), P.esc(d), P.msg_button(b, m, "primary" if i == 0 else ""))
                    for i, (t, d, b, m) in enumerate(opts))
    return P.section("No budget yet", '<p class="muted">Give %s a line, and this page shows each line '
                     'against what you actually spent this month.</p><div class="invite">%s</div>'
                     % (every_unit(), cells))


def every_unit():
    """All of the person's money in words: "every dollar" where it is a dollar (the US, Canadian, Australian ...
    dollar), else words that name no currency: a page never says dollars to a person who counts in reais or euros."""
    forms = tavlib.money_forms()
    return "every dollar" if forms.code.endswith("D") and "$" in forms.symbol else "all your money"


def category_choices(lines, columns):
    seen = []
    for l in lines:
        for c in all_categories(l):
            if c not in seen:
                seen.append(c)
    used = sorted(P.used_texts(columns, "cat") | set(tavlib.BUILTIN_CATEGORIES), key=str.casefold)
    for c in used:
        if c not in seen:
            seen.append(c)
    return [c for c in seen if c not in (tavlib.UNCATEGORIZED, tavlib.CC_PAYMENT) and 1 <= len(c) <= CAT_MAX]


def what_is_this(columns, fig, choices):
    start = _prev(fig.this, 11)
    groups, keys = {}, {}
    for day, payee, amount in _uncategorized(columns, start):
        if amount >= 0 or day[:7] < start:
            continue
        key = keys.get(payee)
        if key is None:
            key = keys[payee] = tavlib.payee_key(payee)
        g = groups.get(key)
        if g is None:
            g = groups[key] = {"payee": payee, "date": day, "n": 0, "out": 0.0}
        g["n"] += 1
        g["out"] -= amount
        if day >= g["date"]:
            g["payee"], g["date"] = payee, day
    if not groups:
        return P.section("What is this?", '<p class="muted">Every payee of the last twelve months has a category. '
                         'Nice.</p>'), 0
    items = sorted(groups.items(), key=lambda kv: -kv[1]["out"])
    options = '<option value="">Category…</option>' + "".join(
        '<option value="%s">%s</option>' % (P.esc(c), P.esc(c)) for c in choices)
    trs = []
    for key, g in items[:WHAT_IS_THIS]:
        payee = g["payee"]
        pick = ""
        if len(payee) <= PAYEE_MAX and payee:
            pick = P.msg_button("More…", {"type": "pick-category", "payee": payee, "current": tavlib.UNCATEGORIZED},
                                "small")
        quick = ""
        if MATCH_MIN <= len(key) <= MATCH_MAX:
            quick = '<select aria-label="Category for %s">%s</select>%s' % (
                P.esc(payee), options,
                '<button type="button" class="pu-btn small" data-act="categorize">Use</button>')
        trs.append('<tr data-row%s><td class="payee" title="%s">%s<div class="sub">matches “%s” · last %s</div></td>'
                   '<td class="r">%s</td><td class="amt">%s</td><td><div class="pick">%s%s</div></td></tr>'
                   % (' data-match="%s"' % P.esc(key) if quick else "", P.esc(payee), P.esc(payee), P.esc(key),
                      P.esc(P.fmt_day(g["date"])), P.fmt_num(g["n"]),
                      P.num(g["out"]), quick, pick))
    more = len(items) - WHAT_IS_THIS
    note = ('<p class="pu-note">Choosing a category adds a rule for the payee\'s words, so its past and future rows '
            'follow. %s</p>' % ("%s more payees are waiting below these." % P.fmt_num(more) if more > 0 else ""))
    total = sum(g["out"] for _k, g in items)
    table = ('<table class="wit"><thead><tr><th>Payee</th><th class="r">Rows</th><th class="r">Money out</th>'
             '<th class="r">Category</th></tr></thead><tbody>%s</tbody></table>%s' % ("".join(trs), note))
    return P.section("What is this?", table, sub=P.Markup("uncategorized spending, last 12 months: %s" % P.num(total))), total


def _uncategorized(columns, since=""):
    """(day, payee, amount) of each uncategorized row, in the rows' order; with `since` (a month), at least those
    of the months from that one on."""
    cats, cat_at = columns.texts["cat"]
    days, day_at = columns.texts["date"]
    payees, payee_at = columns.texts["payee"]
    if tavlib.UNCATEGORIZED not in cats:
        return []
    wanted = bytes(c == tavlib.UNCATEGORIZED for c in cats)
    amounts = columns.amount
    first = first_of(columns, since)
    return [(days[day_at[i]], payees[payee_at[i]], amounts[i])
            for i in compress(range(first, columns.n), map(wanted.__getitem__, cat_at[first:]))]


def uncategorized_months(columns, fig):
    months = [_prev(fig.this, k) for k in range(11, -1, -1)]
    sums = {m: 0.0 for m in months}
    for day, _payee, amount in _uncategorized(columns, months[0]):
        m = day[:7]
        if m in sums and amount < 0:
            sums[m] -= amount
    if not any(sums.values()):
        return ""
    bars = [(P.month_name(m), sums[m], "neg") for m in months]
    trs = "".join('<td class="amt">%s</td>' % P.num(sums[m], text=P.fmt_short(sums[m])) for m in months)
    ths = "".join('<th class="r">%s</th>' % P.esc(P.month_name(m)) for m in months)
    return P.section("Uncategorized each month", P.bar_chart(bars, height=140, title="Uncategorized spending per month")
                     + '<table style="margin-top:6px"><thead><tr>%s</tr></thead><tbody><tr>%s</tr></tbody></table>'
                     % (ths, trs), sub="money out with no category yet")


def unmapped_section(lines, columns, fig):
    counted = {c for l in lines for c in all_categories(l)}
    spend_lines = [l for l in lines if l["kind"] == "spend"]
    # averaged over the complete months the other averages take, and only those: not this month, nor a month the
    # ledger does not cover whole
    window = set(fig.avg_months)
    if not window:
        return ""
    cats = {}
    table, cat_at = columns.texts["cat"]
    left_out = [c in counted or c in NOT_SPENDING or c == tavlib.UNCATEGORIZED for c in table]
    first = first_of(columns, min(window))
    for c, ym, a in zip(cat_at[first:], month_column(columns, first), columns.amount[first:]):
        if left_out[c] or ym not in window:
            continue
        c = table[c]
        cats[c] = cats.get(c, 0.0) - a
    cats = {c: v for c, v in cats.items() if v > 0.005}
    if not cats:
        return ""
    targets = []
    for l in spend_lines + [l for l in lines if l["kind"] == "income"]:
        if len(l["name"]) > LINE_MAX:
            continue
        if l["parts"]:
            for p in l["parts"]:
                if len(p["name"]) <= PART_MAX:
                    targets.append(({"line": l["name"], "part": p["name"]}, "%s › %s" % (l["name"], p["name"])))
        else:
            targets.append(({"line": l["name"]}, l["name"]))
    options = '<option value="">Count it in…</option>' + "".join(
        '<option value="%s">%s</option>' % (P.esc(json.dumps(t, ensure_ascii=False)), P.esc(label)) for t, label in targets)
    n = len(window)
    trs = []
    for c, v in sorted(cats.items(), key=lambda kv: -kv[1]):
        control = ""
        if targets and len(c) <= CAT_MAX:
            control = ('<div class="pick"><select aria-label="Line for %s">%s</select><button type="button" '
                       'class="pu-btn small" data-act="map">Count it</button></div>' % (P.esc(c), options))
        trs.append('<tr data-row data-cat="%s"><td>%s</td><td class="amt">%s</td><td>%s</td></tr>'
                   % (P.esc(c), P.open_link(c, "ledger", P.hash_of(category=c)), P.num(v / n), control))
    return P.section("Spending no line counts",
                     '<table class="wit"><thead><tr><th>Category</th><th class="r">A month, on average</th>'
                     '<th class="r">Count it in a line</th></tr></thead><tbody>%s</tbody></table>' % "".join(trs),
                     sub="categories that no budget line counts, on average over %s" % month_runs(sorted(window)))


def month_runs(months):
    """"Mar 2026, Apr 2026" for two months; a run of three or more as "Jan 2025 – Nov 2026 (23 months)"."""
    label = lambda m: P.fmt_month(m, short=True)  # noqa: E731
    runs = []
    for m in months:
        if runs and _prev(m) == runs[-1][-1]:
            runs[-1].append(m)
        else:
            runs.append([m])
    out = []
    for r in runs:
        if len(r) >= 3:
            out.append("%s – %s (%d months)" % (label(r[0]), label(r[-1]), len(r)))
        else:
            out += [label(m) for m in r]
    return ", ".join(out)


def coverage_section(statements, fig):
    """Which months each account still needs a statement for: those of the last 24 months (tavlib.window_months)
    before this one, from the account's first statement."""
    if not statements:
        return ""
    by_acct = {}
    for s in statements:
        a, st, en = s.get("account", ""), s.get("start", "")[:10], s.get("end", "")[:10]
        try:
            d0, d1 = datetime.date.fromisoformat(st), datetime.date.fromisoformat(en)
        except ValueError:
            continue
        if a and d1 >= d0:
            by_acct.setdefault(a, []).append((d0, d1))
    if not by_acct:
        return ""
    last_full = _prev(fig.this)
    floor = tavlib.window_start(fig.today)
    items = []
    for acct in sorted(by_acct, key=str.casefold):
        spans = by_acct[acct]
        first = max(min(d0 for d0, _ in spans).strftime("%Y-%m"), floor)
        covered = set()
        for d0, d1 in spans:
            d = max(d0, datetime.date.fromisoformat(first + "-01"))
            while d <= d1:
                covered.add(d)
                d += datetime.timedelta(days=1)
        need = []
        m = first
        while m <= last_full:
            y, mo = int(m[:4]), int(m[5:])
            days = calendar.monthrange(y, mo)[1]
            missing = sum(1 for k in range(1, days + 1) if datetime.date(y, mo, k) not in covered)
            if missing > GAP_DAYS:
                need.append(m)
            m = _prev(m, -1)
        if need:
            items.append('<li><b>%s</b> needs %s</li>' % (P.esc(acct), P.esc(month_runs(need))))
        else:
            through = max(d1 for _d0, d1 in spans)
            items.append('<li><b>%s</b> <span class="ok">✓ every month covered</span> <span class="muted">through %s</span></li>'
                         % (P.esc(acct), P.esc(P.fmt_date(through.isoformat()))))
    actions = '<div class="pu-actions">%s%s</div>' % (
        P.msg_button("Import statements…", {"type": "import"}, "primary"),
        P.msg_button("Manage statements…", {"type": "statements"}))
    return P.section("Statements: which months each account still needs",
                     '<ul class="cov">%s</ul>%s' % ("".join(items), actions),
                     sub="months before this one, from each account's first statement")


def category_table(columns, fig):
    """Without a budget: per category this month, last month and on average, the money out ("Where the money
    went") apart from the money in ("Where the money came from"). A category is money in when its rows over those
    months come to money in: a salary or interest under the person's own name for it is what came in, never a
    cost."""
    cats = sorted(c for c in P.used_texts(columns, "cat") if c not in MOVES)
    months = sorted({fig.this, fig.last} | set(fig.avg_months))
    data = [(c, fig.spent([c], fig.this, 1), fig.spent([c], fig.last, 1), fig.avg([c], 1),
             sum(fig.spent([c], m, 1) for m in months)) for c in cats]
    data = [d for d in data if any(abs(x or 0.0) > 0.005 for x in d[1:4])]
    went = [(c, -a, -b, -v if v is not None else None) for c, a, b, v, net in data if net <= 0]
    came = [(c, a, b, v) for c, a, b, v, net in data if net > 0]
    return "".join(_category_section(title, rows, fig, sub) for title, rows, sub in (
        ("Where the money went", went, "money out by category"),
        ("Where the money came from", came, "money in by category")))


def _category_section(title, data, fig, sub):
    if not data:
        return ""
    data.sort(key=lambda d: (-(d[3] or 0.0), d[0]))
    dash = '<span class="muted">—</span>'
    trs = "".join('<tr><td>%s</td><td class="amt">%s</td><td class="amt">%s</td><td class="amt">%s</td></tr>'
                  % (P.open_link(c, "ledger", P.hash_of(category=c)), P.num(a), P.num(b),
                     P.num(v) if v is not None else dash) for c, a, b, v in data)
    return P.section(title, '<table class="cats"><thead><tr><th>Category</th><th class="r">This month</th>'
                     '<th class="r">Last month</th><th class="r">%s</th></tr></thead><tbody>%s</tbody>'
                     '</table>' % (P.esc(fig.average_heading()), trs), sub=sub)


def build(exists, lines, columns, statements, today):
    title = "Budget"
    fig = Figures(columns, today)
    t = datetime.date.fromisoformat(today)
    dim = calendar.monthrange(t.year, t.month)[1]
    sub = "%s · day %d of %d" % (P.fmt_month(fig.this), t.day, dim)
    body = [P.top(title, sub, P.msg_button("Edit the budget…" if exists else "Type a budget…", {"type": "edit-budget"}))]
    choices = category_choices(lines, columns)
    if lines:
        table, totals = lines_section(lines, fig)
        inc_b, inc_a = totals.get("income", (0.0, 0.0))
        sp_b, sp_a = totals.get("spend", (0.0, 0.0))
        sv_b, _sv = totals.get("saving", (0.0, 0.0))
        left = sp_b - sp_a
        tiles = [P.stat("Income this month", P.num(inc_a), P.Markup("budget %s" % P.num(inc_b))),
                 P.stat("Spent this month", P.num(sp_a), P.Markup("of %s budgeted" % P.num(sp_b))),
                 P.stat("Left to spend" if left >= 0 else "Over budget", P.num(abs(left), cls="pos" if left >= 0 else "neg"),
                        "%d day%s to go" % (dim - t.day, "" if dim - t.day == 1 else "s")),
                 P.stat("Saving planned", P.num(sv_b), "a month")]
        body.append(P.stats(tiles))
        plan = inc_b - sp_b - sv_b
        sub2 = P.Markup("%s a month not given a line" % P.num(plan)) if plan > 0.5 else (
            P.Markup("%s a month more than the income" % P.num(-plan)) if plan < -0.5 else "%s has a line" % every_unit())
        body.append(P.section("Lines", table, sub=sub2))
        if not columns.n:
            body.append(P.empty_state("The lines are ready; the actual figures come from your transactions. Import a "
                                      "statement to compare.", actions=[("Import statements…", {"type": "import"})]))
    else:
        if exists:
            body.append('<div class="pu-banner">The budget file has no lines this page can read yet. Open the '
                        'budget editor to add some.</div>')
        body.append(invitations(bool(columns.n)))
        body.append(category_table(columns, fig))
    wit, _total = what_is_this(columns, fig, choices)
    if columns.n:
        body.append(wit)
        body.append(uncategorized_months(columns, fig))
    if lines:
        body.append(unmapped_section(lines, columns, fig))
    body.append(coverage_section(statements, fig))
    return P.page(title, "".join(b for b in body if b), tab="budget", extra_css=CSS, script=SCRIPT)


def main():
    columns = P.ledger_columns(include_provisional=True)
    exists, lines = load_budget()
    statements = tavlib.read_csv(tavlib.statements_path())
    P.write_page(PAGE, build(exists, lines, columns, statements, P.today()))
    print("budget.html written")
    return 0
