"""Draw accounts.html: each account's balance with its date and source (bank feed, statement, typed in, holdings),
assets, debts and net worth, staleness marks, watched floors, and links into the ledger."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import datetime  # noqa: E402
from bisect import bisect_right  # noqa: E402
from itertools import compress  # noqa: E402
from operator import and_, not_  # noqa: E402
import pagelib as P  # noqa: E402
import tavlib  # noqa: E402


PAGE = "accounts.html"
STALE_FEED_DAYS = 3       # a bank-feed balance older than this is worth a mark
STALE_OTHER_DAYS = 35     # statements and typed balances: about a statement month
SPARK_DAYS = 90

CSS = """
.acct-table td.amt,.acct-table td.r,.acct-table td.day{white-space:nowrap}
.acct-name{font-weight:600}
.acct-name a{color:var(--text)}
td .spark{display:inline-block;vertical-align:middle}
svg.spark .line{stroke:var(--accent)}
tr.sub td{color:var(--muted);font-size:12.5px}
.group-total td{font-weight:600;border-top:1px solid var(--line)}
.src{color:var(--muted);font-size:12.5px}
.stat.warn{border-color:var(--down)}
"""


def holdings_totals():
    """{account: (total, date, source)} from the latest snapshot of each investment account in holdings.json.
    TavError when the file is there but cannot be read."""
    return {acct: (total, day, src or "typed") for acct, (total, day, src) in tavlib.holdings_totals().items()}


def source_label(src):
    s = (src or "").strip().lower()
    if s.startswith("holdings "):
        how = s.split(" ", 1)[1]
        return "Holdings · " + {"import": "imported", "feed": "bank feed"}.get(how, "typed in")
    if s == "feed":
        return "Bank feed"
    if s == "typed" or not s:
        return "Typed in"
    if s in ("import", "holdings"):
        return "Holdings file"
    return "Statement"


def _days(a, b):
    try:
        return (datetime.date.fromisoformat(b[:10]) - datetime.date.fromisoformat(a[:10])).days
    except ValueError:
        return None


def balance_history(rows, balance, asof, days=SPARK_DAYS):
    """Daily balances for the `days` before `asof`, walked back from the known balance through the rows (an
    account's rows as by_account gives them)."""
    start = (datetime.date.fromisoformat(asof) - datetime.timedelta(days=days)).isoformat()
    row_days, amounts, rising = rows
    if rising:
        # rows in date order: those of the days looked at lie together
        first, end = bisect_right(row_days, start), bisect_right(row_days, asof)
        row_days, amounts = row_days[first:end], amounts[first:end]
    by_day = {}
    for d, a in zip(row_days, amounts):
        if start < d <= asof:
            by_day[d] = by_day.get(d, 0.0) + a
    if not by_day:
        return []
    out = []
    bal = balance
    day = datetime.date.fromisoformat(asof)
    for _ in range(days):
        out.append(bal)
        bal -= by_day.get(day.isoformat(), 0.0)
        day -= datetime.timedelta(days=1)
    return list(reversed(out))


NO_ROWS = ((), (), True)


def by_account(columns):
    """{account shown: (the days, the amounts, whether in date order) of its rows not provisional, in the rows'
    order}."""
    accounts, account_at = columns.texts["account"]
    days, day_at = columns.texts["date"]
    filed = list(map(not_, columns.provisional)) if columns.provisional else None
    rising = P.in_date_order(columns)
    out = {}
    for account in P.used_texts(columns, "account"):
        mine = list(map([a == account for a in accounts].__getitem__, account_at))
        if filed is not None:
            mine = list(map(and_, mine, filed))
        amounts = list(compress(columns.amount, mine))
        if amounts:
            out[account] = (list(map(days.__getitem__, compress(day_at, mine))), amounts, rising)
    return out


def build(balances, holdings, by_account, tav, today, duplicates=(), holdings_problem=""):
    """`by_account`: the filed rows of each account (by_account). `holdings_problem`: why holdings.json could not
    be read, when it could not (net worth is then not known)."""
    title = "Accounts"
    checking = tav.get("checking_account") if isinstance(tav.get("checking_account"), str) else "Checking"
    floors = {}
    for w in tav.get("watch") or []:
        if isinstance(w, dict) and isinstance(w.get("account"), str) and isinstance(w.get("floor"), (int, float)):
            floors[w["account"]] = (w["floor"], w.get("label") if isinstance(w.get("label"), str) else "")

    ledger_only = sorted(a for a in by_account if a not in balances and a not in holdings)

    if not balances and not holdings:
        text = ("Balances come from the statements you import (their closing balance), from the bank link, or from "
                "a balance you type in when an import asks for one. Import a statement (+ → Import statements…) "
                "or link your bank under Setup.")
        extra = ""
        if ledger_only:
            extra = P.section("Accounts in the ledger without a balance",
                              "<p>%s</p>" % ", ".join(P.open_link(a, "ledger", P.hash_of(account=a)) for a in ledger_only))
        body = P.top(title) + ('<div class="pu-banner">%s</div>' % P.holdings_unknown(holdings_problem)
                               if holdings_problem else "") + P.empty_state(text, title="No balances yet",
                                            actions=[("Open the budget page", {"type": "open", "tab": "budget"})]) + extra
        return P.page(title, body, tab="accounts", extra_css=CSS)

    groups = [("Cash", []), ("Credit cards", []), ("Investments", []), ("Other", [])]
    gi = {"checking": 0, "savings": 0, "credit": 1, "investment": 2}
    for name, b in balances.items():
        groups[gi.get(b["kind"], 3)][1].append((name, b["balance"], b["date"], b["kind"], b["source"]))
    for name, (total, date, src) in holdings.items():
        if name in balances:
            continue
        groups[2][1].append((name, total, date, "investment", "holdings " + src))

    assets = sum(v for g in groups for (_n, v, *_r) in g[1] if v > 0)
    debts = -sum(v for g in groups for (_n, v, *_r) in g[1] if v < 0)
    newest = max((d for g in groups for (_n, _v, d, *_r) in g[1] if d), default="")
    if holdings_problem:
        worth = ('<div class="stat warn"><div class="stat-label">Net worth</div><div class="stat-value">—</div>'
                 '<div class="stat-note">%s</div></div>' % P.holdings_unknown(holdings_problem))
        assets_note = "cash, without the investments in holdings.json"
    else:
        worth = P.stat("Net worth", P.num(assets - debts), "as of %s" % P.fmt_date(newest) if newest else "")
        assets_note = "cash and investments"
    tiles = [worth,
             P.stat("Assets", P.num(assets), assets_note),
             P.stat("Debts", P.num(debts), "what the cards and loans owe"),
             P.stat("Accounts", P.esc(P.fmt_num(sum(len(g[1]) for g in groups))), "with a known balance")]

    body = [P.top(title, "Every balance we know, with where it came from and how old it is")]
    if duplicates:
        body.append('<div class="pu-banner">Two bank-feed accounts share the name %s — give each its own name under '
                    'Setup → Name accounts…, or their balances and rows mix.</div>'
                    % ", ".join("“%s”" % P.esc(d) for d in duplicates))
    body.append(P.stats(tiles))

    for gname, items in groups:
        if not items:
            continue
        items.sort(key=lambda it: (-abs(it[1]), it[0].casefold()))
        trs = []
        for name, bal, date, kind, src in items:
            age = _days(date, today) if date else None
            limit = STALE_FEED_DAYS if src == "feed" else STALE_OTHER_DAYS
            marks = []
            if name == checking:
                marks.append('<span class="tag">checking</span>')
            if age is not None and age > limit:
                marks.append('<span class="tag warn" title="The newest balance is %s days old">%s days old</span>'
                             % (P.fmt_num(age), P.fmt_num(age)))
            if name in floors and bal < floors[name][0]:
                label = floors[name][1] or "floor"
                marks.append('<span class="tag warn">below %s %s</span>'
                             % (P.esc(label), P.num(floors[name][0])))
            hist = balance_history(by_account.get(name, NO_ROWS), bal, date) if date and kind != "investment" else []
            spark = P.sparkline(hist, width=110, height=26) if len(hist) > 1 else ""
            trs.append('<tr><td class="acct-name">%s %s</td><td class="amt">%s</td><td class="day">%s</td><td>%s</td>'
                       '<td class="src">%s</td><td class="r">%s</td></tr>'
                       % (P.open_link(name, "ledger", P.hash_of(account=name)), " ".join(marks),
                          P.num(bal, signed=bal < 0), P.esc(P.fmt_date(date)) if date else "—", spark,
                          P.esc(source_label(src)),
                          P.open_link("rows →", "ledger", P.hash_of(account=name)) if name in by_account else
                          (P.open_link("positions →", "holdings", P.hash_of(account=name)) if kind == "investment" else "")))
        subtotal = sum(it[1] for it in items)
        trs.append('<tr class="group-total"><td>Total</td><td class="amt">%s</td><td colspan="4"></td></tr>'
                   % P.num(subtotal, signed=subtotal < 0))
        table = ('<table class="acct-table"><colgroup><col style="width:30%%"><col style="width:15%%"><col style="width:17%%">'
                 '<col style="width:15%%"><col style="width:15%%"><col style="width:8%%"></colgroup><thead><tr><th>Account</th><th class="r">Balance</th><th>As of</th><th>Last 90 days</th>'
                 '<th>Source</th><th></th></tr></thead><tbody>%s</tbody></table>' % "".join(trs))
        body.append(P.section(gname, table))

    if ledger_only:
        body.append(P.section("In the ledger, but no balance yet",
                              "<p>%s</p><p class=\"pu-note\">Import a statement with a closing balance for these, or "
                              "type the balance in when the import asks.</p>"
                              % ", ".join(P.open_link(a, "ledger", P.hash_of(account=a)) for a in ledger_only)))
    return P.page(title, "".join(body), tab="accounts", extra_css=CSS)


def main():
    err = None
    try:
        tav = tavlib.load_tav()
    except tavlib.TavError as e:  # draw the page anyway, then report the plan file
        tav, err = {}, e
    accounts = tavlib.load_accounts()
    duplicates = tavlib.duplicate_account_names(accounts)
    columns = P.ledger_columns(include_provisional=True)
    try:
        holdings, holdings_problem = holdings_totals(), ""
    except tavlib.TavError as e:   # the page says so in place of net worth, then the tool reports it
        holdings, holdings_problem = {}, str(e)
    P.write_page(PAGE, build(tavlib.latest_balances(columns, P.today()), holdings, by_account(columns), tav,
                             P.today(), duplicates, holdings_problem))
    print("accounts.html written")
    if err is not None:
        raise err
    if holdings_problem:
        raise tavlib.TavError("%s: net worth is not known until it can be read" % holdings_problem,
                              code="holdings-unreadable")
    tavlib.check_account_names(accounts)
    return 0
