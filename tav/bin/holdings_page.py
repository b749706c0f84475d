"""Draw holdings.html: the investment accounts with their latest snapshot of positions, and the change between
the last two snapshots split into the market's part and the money put in.

Snapshots live in holdings.json: {account: [{"date", "source", "positions": [{symbol, description, shares?,
price?, value?, cost?}]}]}. The split is an honest approximation: the market's part is the price change on the
shares held at the earlier snapshot; whatever else changed is money put in (or taken out)."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import pagelib as P  # noqa: E402
import tavlib  # noqa: E402


PAGE = "holdings.html"

CSS = """
.split{display:flex;gap:22px;flex-wrap:wrap;margin:4px 0 12px;font-size:13px;color:var(--muted)}
.split b{font-size:15px;color:var(--text);font-weight:600}
.sym{font-weight:600}
.desc{color:var(--muted)}
td .hbar{width:90px;display:inline-block;vertical-align:middle;margin-left:8px}
.acct-sec .panel-head .num{font-size:17px;font-weight:600}
"""

SCRIPT = """
puOnJump(function(p){if(!p.account)return;var s=document.querySelectorAll('[data-account]');
 for(var i=0;i<s.length;i++)if(s[i].getAttribute('data-account')===p.account){s[i].scrollIntoView({block:'start'});break}});
"""


def _n(v):
    return v if isinstance(v, (int, float)) and not isinstance(v, bool) else None


def _price(p):
    pr = _n(p.get("price"))
    if pr is not None:
        return float(pr)
    s, v = _n(p.get("shares")), _n(p.get("value"))
    return float(v) / s if s and v is not None else None


def is_cash(p):
    return str(p.get("symbol", "")).strip().upper() in ("CASH", "$CASH", "CASH$", "MMF", "SWEEP")


def load_holdings():
    """Every investment account's snapshots, oldest first, keeping the positions that name a symbol."""
    out = {}
    for acct, snaps in tavlib.read_holdings().items():
        out[acct] = [dict(s, positions=[p for p in s["positions"] if isinstance(p.get("symbol"), str)])
                     for s in snaps]
    return out


def split_change(prev, cur):
    """(change, market, put_in) between two snapshots; market is None when no price is known on both sides."""
    v0 = sum(tavlib.position_value(p) for p in prev["positions"])
    v1 = sum(tavlib.position_value(p) for p in cur["positions"])
    change = v1 - v0
    before = {}
    for p in prev["positions"]:
        if not is_cash(p):
            before.setdefault(p["symbol"].strip().upper(), []).append(p)
    market, known = 0.0, False
    for p in cur["positions"]:
        sym = p["symbol"].strip().upper()
        if is_cash(p) or sym not in before:
            continue
        old = before[sym][0]
        s0, p0, p1 = _n(old.get("shares")), _price(old), _price(p)
        if s0 is None or p0 is None or p1 is None:
            continue
        market += s0 * (p1 - p0)
        known = True
    if not known:
        return tavlib.money(change), None, None
    return tavlib.money(change), tavlib.money(market), tavlib.money(change - market)


def account_section(name, snaps):
    cur = snaps[-1]
    total = sum(tavlib.position_value(p) for p in cur["positions"])
    positions = sorted(cur["positions"], key=lambda p: -tavlib.position_value(p))
    trs = []
    for p in positions:
        v = tavlib.position_value(p)
        share = v / total if total else 0.0
        shares = _n(p.get("shares"))
        price = _price(p)
        trs.append('<tr><td class="sym">%s</td><td class="desc">%s</td><td class="amt">%s</td><td class="amt">%s</td>'
                   '<td class="amt">%s</td><td class="amt">%s%s</td></tr>'
                   % (P.esc(p["symbol"]), P.esc(p.get("description") or ""),
                      P.num(0, text=P.fmt_shares(shares)) if shares is not None else "—",
                      P.num(0, text=P.fmt_price(price)) if price is not None and not is_cash(p) else "—",
                      P.num(v), P.num(0, text=P.fmt_pct(share)), P.hbar(share, 1.0)))
    table = ('<table><thead><tr><th>Symbol</th><th>Name</th><th class="r">Shares</th><th class="r">Price</th>'
             '<th class="r">Value</th><th class="r">Share of account</th></tr></thead><tbody>%s</tbody></table>'
             % "".join(trs)) if trs else '<p class="muted">This snapshot has no positions.</p>'

    parts = []
    src = {"import": "imported", "feed": "from the bank link", "typed": "typed in"}.get(cur["source"], cur["source"])
    note = "as of %s%s · %s snapshot%s" % (P.fmt_date(cur["date"]), (" · " + src) if src else "", P.fmt_num(len(snaps)),
                                          "" if len(snaps) == 1 else "s")
    if len(snaps) >= 2:
        prev = snaps[-2]
        change, market, put_in = split_change(prev, cur)
        if market is None:
            parts.append('<div class="split"><span>Change since %s <b>%s</b></span><span>No prices on both snapshots, '
                         'so the market\'s part cannot be told apart.</span></div>'
                         % (P.esc(P.fmt_date(prev["date"])), P.num(change, signed=True)))
        else:
            parts.append('<div class="split"><span>Change since %s <b>%s</b></span><span>the market\'s part <b>%s</b></span>'
                         '<span>money you put in <b>%s</b></span></div>'
                         % (P.esc(P.fmt_date(prev["date"])), P.num(change, signed=True), P.num(market, signed=True),
                            P.num(put_in, signed=True)))
        if len(snaps) >= 3:
            vals = [sum(tavlib.position_value(p) for p in s["positions"]) for s in snaps]
            parts.append(P.line_chart([("Value", vals, "s1")], labels=[P.fmt_day(s["date"]) for s in snaps],
                                      height=150, fill_first=True, title="Value of %s at each snapshot" % name))
    else:
        parts.append('<p class="pu-note">One snapshot so far. Save another one later (+ → Investments…) to see the '
                     'change between them.</p>')
    head = ('<header class="panel-head"><div><h2>%s</h2><span class="sub">%s</span></div>%s</header>'
            % (P.esc(name), P.esc(note), P.num(total)))
    return ('<section class="panel acct-sec" data-account="%s">%s%s%s</section>'
            % (P.esc(name), head, "".join(parts), table)), total, snaps


def build(holdings, today, problem=""):
    """`problem`: why holdings.json could not be read, when it could not."""
    title = "Holdings"
    if problem:
        body = P.top(title) + '<div class="pu-banner">%s</div>' % P.holdings_unknown(problem)
        return P.page(title, body, tab="holdings", extra_css=CSS, script=SCRIPT)
    if not holdings:
        body = P.top(title) + P.empty_state(
            "What your brokerage and retirement accounts hold shows here, as of the day you saved it. Add an account "
            "with + → Investments…: type the positions in, or import the positions file your brokerage lets you "
            "download. Each save is a snapshot, and this page shows the change between them.",
            title="No investment accounts yet")
        return P.page(title, body, tab="holdings", extra_css=CSS, script=SCRIPT)

    sections, total, change_tot, market_tot, put_tot, split_known = [], 0.0, 0.0, 0.0, 0.0, False
    by_symbol = {}
    for name in sorted(holdings, key=str.casefold):
        html_, t, snaps = account_section(name, holdings[name])
        sections.append((t, html_))
        total += t
        for p in snaps[-1]["positions"]:
            key = "Cash" if is_cash(p) else p["symbol"].strip().upper()
            by_symbol[key] = by_symbol.get(key, 0.0) + tavlib.position_value(p)
        if len(snaps) >= 2:
            c, m, pi = split_change(snaps[-2], snaps[-1])
            change_tot += c
            if m is not None:
                market_tot += m
                put_tot += pi
                split_known = True
    tiles = [P.stat("Invested", P.num(total), "%d account%s" % (len(holdings), "" if len(holdings) == 1 else "s"))]
    if split_known or change_tot:
        tiles.append(P.stat("Change between snapshots", P.num(change_tot, signed=True), "the last two of each account"))
    if split_known:
        tiles.append(P.stat("The market's part", P.num(market_tot, signed=True), "price changes on shares held"))
        tiles.append(P.stat("Money you put in", P.num(put_tot, signed=True), "the rest of the change"))
    top_syms = sorted(by_symbol.items(), key=lambda kv: -kv[1])[:8]
    alloc = "".join('<tr><td class="sym">%s</td><td class="amt">%s</td><td class="amt">%s%s</td></tr>'
                    % (P.esc(s), P.num(v), P.num(0, text=P.fmt_pct(v / total if total else 0)),
                       P.hbar(v / total if total else 0, 1.0)) for s, v in top_syms)
    body = [P.top(title, "Latest snapshot of each investment account"), P.stats(tiles)]
    if len(by_symbol) > 1:
        body.append(P.section("Biggest holdings across accounts",
                              '<table><tbody>%s</tbody></table>' % alloc))
    body += [h for _t, h in sorted(sections, key=lambda s: -s[0])]
    body.append('<p class="pu-note">The split is an estimate: the market\'s part is the price change on the shares '
                'held at the earlier snapshot; buying, selling, deposits and withdrawals make up the rest.</p>')
    return P.page(title, "".join(body), tab="holdings", extra_css=CSS, script=SCRIPT)


def main():
    try:
        holdings, problem = load_holdings(), ""
    except tavlib.TavError as e:   # not "no investment accounts yet": the page names the file, then the tool
        holdings, problem = {}, str(e)
    P.write_page(PAGE, build(holdings, P.today(), problem))
    print("holdings.html written")
    if problem:
        raise tavlib.TavError(problem)
    return 0
