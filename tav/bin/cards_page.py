"""The board's figures and the cards' own pages: cards-summary.json (one record
per card of cards.json, read by the board and the card sheet) and
cards/<id>.html for each card.

Run with the data folder as working directory; no arguments.
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import cardlib  # noqa: E402
import pagelib  # noqa: E402
import tavlib  # noqa: E402
import theme_lib  # noqa: E402


# The application ignores "tag" messages whose card id or row key is longer.
MAX_TAG_CARD = 99
MAX_TAG_KEY = 499
# A card's page lists its latest rows; the Ledger has them all.
TABLE_ROWS = 400

SHAPE_LABELS = [("running", "running total"), ("rows", "each row"), ("month", "by month")]
STACK_LABELS = [("category", "category"), ("account", "account"), ("payee", "payee"), ("group", "group")]


def ledger_rows():
    """Every ledger row (feed rows not yet filed included) with its category in "cat"."""
    # the pages' shared rows: already categorized, implausible dates and amounts left out
    return cardlib.prepare_rows(pagelib.ledger_rows(include_provisional=True))


def _ledger_membership(tags, untags):
    """cardlib.CardRows of every ledger row, from the pages' shared columns."""
    columns = pagelib.ledger_columns(include_provisional=True)
    if all(map(math.isfinite, columns.amount)):
        return pagelib.card_rows(columns, tags, untags)
    return cardlib.CardRows(ledger_rows(), tags, untags)


CSS = """
.card-head{display:flex;gap:14px;align-items:flex-start;margin-bottom:14px}
.card-head .swatch{width:6px;align-self:stretch;border-radius:3px;flex:none}
.card-head h1{font-size:21px}
.card-head .rule{color:var(--muted);font-size:12.5px;margin-top:3px}
.card-head .note{margin-top:6px;font-size:13px}
.switches{display:flex;flex-wrap:wrap;gap:10px 22px;align-items:center;margin:0 0 10px;font-size:12.5px;color:var(--muted)}
.seg{display:inline-flex;border:1px solid var(--line);border-radius:8px;overflow:hidden;margin-left:6px}
.seg button{font:inherit;font-size:12px;border:0;background:var(--panel);color:var(--text);padding:4px 10px;cursor:pointer}
.seg button+button{border-left:1px solid var(--line)}
.seg button.on{background:var(--accent);color:var(--panel)}
.bands{display:flex;flex-wrap:wrap;gap:6px 16px;font-size:12px;color:var(--muted);margin-top:8px}
.bands i{display:inline-block;width:10px;height:10px;border-radius:3px;margin-right:5px;vertical-align:-1px}
.budget{margin:2px 0 16px}
.budget .pu-note{margin-top:4px}
td.when{white-space:nowrap;color:var(--muted);width:86px}
td.act{width:1%;white-space:nowrap;text-align:right}
.xbtn{font:inherit;font-size:11.5px;border:1px solid var(--line);background:var(--panel);color:var(--muted);
 border-radius:6px;padding:1px 7px;cursor:pointer}
.xbtn:hover{border-color:var(--down);color:var(--down)}
.xbtn.back:hover{border-color:var(--up);color:var(--up)}
tr.moved td{opacity:.75}
"""

SCRIPT = r"""
(function () {
  var D = JSON.parse(document.getElementById('pu-card-data').textContent);
  D.rows = D.rows.map(function (r) {
    var t = D.texts;
    return {d: r[0], a: r[1], p: t[r[2]], c: t[r[3]], ac: t[r[4]], g: t[r[5]], t: r[6]};
  });
  var COLORS = ['var(--s1)','var(--s2)','var(--s3)','var(--s4)','var(--s5)','var(--s6)','var(--muted)'];
  var state = {shape: D.shape, stack: D.stack};
  var NS = 'http://www.w3.org/2000/svg';

  function el(name, attrs, text) {
    var e = document.createElementNS(NS, name);
    for (var k in attrs) e.setAttribute(k, attrs[k]);
    if (text != null) e.textContent = text;
    return e;
  }
  function band(r) {
    var v = state.stack === 'account' ? r.ac : state.stack === 'payee' ? r.p : state.stack === 'group' ? r.g : r.c;
    return v || '—';
  }
  function shortMoney(v) {
    // as the tools write an axis tick: rounded as money is, grouped as the person groups digits
    var a = Math.abs(v), unit = a >= 1e6 ? 'M' : a >= 1e3 ? 'k' : '';
    var r = puRound(a / (unit === 'M' ? 1e6 : unit === 'k' ? 1e3 : 1), unit ? 1 : 2), f = r[1].replace(/0+$/, '');
    var s = puGroup(r[0]) + (f ? (window.PU_MONEY || {decimal: '.'}).decimal + f : '') + unit;
    return (v < 0 && /[1-9]/.test(r.join('')) ? '\u2212' : '') + puMoney(s);
  }
  function niceAxis(hi) {
    if (hi <= 0) hi = 1;
    var raw = hi / 4, mag = Math.pow(10, Math.floor(Math.log10(raw))), step = mag;
    [1, 2, 2.5, 5, 10].some(function (m) { step = m * mag; return raw <= step; });
    var top = Math.ceil(hi / step) * step, t = [];
    for (var v = 0; v <= top + step / 2; v += step) t.push(v);
    return {hi: top, ticks: t};
  }
  // Bands: the six biggest by money out, the rest as "Other".
  function bands(rows) {
    var tot = {};
    rows.forEach(function (r) { if (r.a < 0 && !r.t) { var b = band(r); tot[b] = (tot[b] || 0) - r.a; } });
    var names = Object.keys(tot).sort(function (a, b) { return tot[b] - tot[a] || (a < b ? -1 : 1); });
    var keep = names.slice(0, 6), idx = {};
    keep.forEach(function (n, i) { idx[n] = i; });
    return {list: keep.concat(names.length > 6 ? ['Other'] : []), of: function (r) {
      var b = band(r); return b in idx ? idx[b] : keep.length; }};
  }
  function draw() {
    var box = document.getElementById('pu-chart');
    box.textContent = '';
    var rows = D.rows.filter(function (r) { return r.a < 0 && !r.t; });
    var W = 720, H = 230, L = 50, R = 10, T = 10, B = 24, w = W - L - R, h = H - T - B;
    var svg = el('svg', {'class': 'chart', viewBox: '0 0 ' + W + ' ' + H, width: '100%', role: 'img'});
    box.appendChild(svg);
    if (!rows.length) {
      svg.appendChild(el('text', {x: W / 2, y: H / 2, 'text-anchor': 'middle'}, 'No money out on this card yet.'));
      legend([]);
      return;
    }
    var bs = bands(rows), nb = bs.list.length, cols = [], hi = 0, labels = [];
    if (state.shape === 'month') {
      var months = {}, order = [];
      rows.forEach(function (r) { var m = r.d.slice(0, 7);
        if (!months[m]) { months[m] = new Array(nb).fill(0); order.push(m); }
        months[m][bs.of(r)] -= r.a; });
      order.sort();
      cols = order.map(function (m) { return months[m]; });
      labels = order.map(function (m) {
        return puMonth(+m.slice(5, 7)) + (order.length > 12 ? ' ' + m.slice(2, 4) : ''); });
    } else if (state.shape === 'rows') {
      var last = rows.slice(-120);
      cols = last.map(function (r) { var c = new Array(nb).fill(0); c[bs.of(r)] = -r.a; return c; });
      labels = last.map(function (r) { return window.PU_DAYS ? puDay(r.d, 'day') : r.d.slice(5); });
    }
    if (state.shape === 'running') {
      // one stacked area per band: the running total of money out over time
      var run = new Array(nb).fill(0), pts = [];
      rows.forEach(function (r) {
        run[bs.of(r)] -= r.a;
        if (pts.length && pts[pts.length - 1].d === r.d) pts[pts.length - 1].v = run.slice();
        else pts.push({d: r.d, v: run.slice()});
      });
      var days = pts.map(function (p) { return Date.parse(p.d + 'T00:00:00'); });
      var d0 = days[0], dn = days[days.length - 1], d1 = dn + Math.max(86400000, (dn - d0) * 0.03);
      var total = pts[pts.length - 1].v.reduce(function (a, b) { return a + b; }, 0);
      var ax = niceAxis(total);
      grid(svg, ax, L, W - R, T, h);
      var x = function (t) { return L + w * (t - d0) / (d1 - d0); };
      var y = function (v) { return T + h * (ax.hi - v) / ax.hi; };
      for (var b = nb - 1; b >= 0; b--) {
        var line = [], prev = y(0);
        line.push(x(d0) + ',' + y(0));
        pts.forEach(function (p, i) {
          var v = 0; for (var k = 0; k <= b; k++) v += p.v[k];
          var px = x(days[i]);
          line.push(px + ',' + prev); line.push(px + ',' + y(v)); prev = y(v);
        });
        line.push(x(d1) + ',' + prev); line.push(x(d1) + ',' + y(0));
        svg.appendChild(el('polygon', {points: line.join(' '), style: 'fill:' + COLORS[b] + ';fill-opacity:.85'},
          null)).appendChild(el('title', {}, bs.list[b]));
      }
      svg.appendChild(el('text', {x: L, y: H - 6, 'class': 'xlabel'}, puDay(rows[0].d)));
      svg.appendChild(el('text', {x: W - R, y: H - 6, 'text-anchor': 'end', 'class': 'xlabel'}, puDay(rows[rows.length - 1].d)));
    } else {
      var sums = cols.map(function (c) { return c.reduce(function (a, b) { return a + b; }, 0); });
      var ax2 = niceAxis(Math.max.apply(null, sums));
      grid(svg, ax2, L, W - R, T, h);
      var slot = w / cols.length, bw = Math.max(1, Math.min(slot * 0.72, 46));
      var every = Math.max(1, Math.ceil(cols.length / 12));
      cols.forEach(function (c, i) {
        var acc = 0, x0 = L + slot * i + (slot - bw) / 2;
        c.forEach(function (v, b) {
          if (v <= 0) return;
          var y1 = T + h * (ax2.hi - acc) / ax2.hi, y2 = T + h * (ax2.hi - acc - v) / ax2.hi;
          svg.appendChild(el('rect', {x: x0, y: y2, width: bw, height: Math.max(0.5, y1 - y2), rx: 1.5,
            style: 'fill:' + COLORS[b]})).appendChild(el('title', {}, labels[i] + ' · ' + bs.list[b] + ' · ' + puFmt(v)));
          acc += v;
        });
        if (i % every === 0)
          svg.appendChild(el('text', {x: x0 + bw / 2, y: H - 6, 'text-anchor': 'middle', 'class': 'xlabel'}, labels[i]));
      });
    }
    legend(bs.list);
  }
  function grid(svg, ax, x1, x2, T, h) {
    ax.ticks.forEach(function (t) {
      var y = T + h * (ax.hi - t) / ax.hi;
      svg.appendChild(el('line', {'class': t === 0 ? 'grid zero' : 'grid', x1: x1, x2: x2, y1: y, y2: y}));
      svg.appendChild(el('text', {'class': 'tick', x: x1 - 6, y: y + 4, 'text-anchor': 'end'}, shortMoney(t)));
    });
  }
  function legend(list) {
    var box = document.getElementById('pu-bands');
    box.textContent = '';
    list.forEach(function (name, i) {
      var s = document.createElement('span'), sw = document.createElement('i');
      sw.style.background = COLORS[i];
      s.appendChild(sw); s.appendChild(document.createTextNode(name));
      box.appendChild(s);
    });
  }
  function mark() {
    document.querySelectorAll('.seg button').forEach(function (b) {
      b.classList.toggle('on', state[b.getAttribute('data-key')] === b.getAttribute('data-value'));
    });
  }
  document.querySelectorAll('.seg button').forEach(function (b) {
    b.addEventListener('click', function () {
      var key = b.getAttribute('data-key'), value = b.getAttribute('data-value');
      if (state[key] === value) return;
      state[key] = value;
      mark(); draw();
      if (D.canPost) puPost({type: 'card-option', card: D.id, key: key, value: value});
    });
  });
  mark(); draw();
})();
"""


def rule_text(card):
    parts = ["“%s”" % w for w in card["match"]] + ["category %s" % c for c in card["categories"]]
    if not parts:
        return "No rules — a note. Rows land here only when you tag them on the Ledger."
    text = "Catches " + ", ".join(parts)
    if card["accounts"]:
        text += " · in " + ", ".join(card["accounts"])
    # only the days the rules use; a text that is not one is said in the page's banner
    since, until = cardlib.window_day(card["since"]), cardlib.window_day(card["until"])
    if since or until:
        text += " · %s → %s" % (pagelib.fmt_day(since, year=True) if since else "…",
                                pagelib.fmt_day(until, year=True) if until else "now")
    return text


def row_table(card, on, off):
    can_tag = len(card["id"]) <= MAX_TAG_CARD
    lines = []
    transfer = cardlib.transfer_test(card)
    for row in list(reversed(on))[:TABLE_ROWS]:
        marks = []
        if row.get("hand"):
            marks.append('<span class="tag">by hand</span>')
        if row.get("provisional"):
            marks.append('<span class="tag warn">PROVISIONAL</span>')
        if transfer(row):
            marks.append('<span class="tag">transfer</span>')
        act = ""
        if can_tag and row.get("key") and len(row["key"]) <= MAX_TAG_KEY:
            act = ('<button type="button" class="xbtn" title="Take this row off the card" %s>×</button>'
                   % pagelib.msg_attrs({"type": "tag", "key": row["key"], "card": card["id"], "on": False}))
        lines.append('<tr><td class="when">%s</td><td>%s %s</td><td class="muted">%s</td><td class="muted">%s</td>'
                     '<td class="amt">%s</td><td class="act">%s</td></tr>'
                     % (pagelib.esc(pagelib.fmt_day(row["date"], year=True)),
                        pagelib.esc(row.get("payee") or "—"), "".join(marks), pagelib.esc(row.get("account")),
                        pagelib.esc(row.get("cat")), pagelib.num(row["amount"], signed=True), act))
    out = ""
    if lines:
        out += pagelib.section("Rows", '<table><thead><tr><th>Date</th><th>Payee</th><th>Account</th>'
                               '<th>Category</th><th class="r">Amount</th><th></th></tr></thead><tbody>%s</tbody>'
                               '</table><p class="pu-note">%s</p>'
                               % ("".join(lines), pagelib.open_link("See them in the Ledger →", "ledger",
                                                                   pagelib.hash_of(card=card["id"]))),
                               sub=row_count(len(on)))
    moved = []
    for row in reversed(off):
        act = ""
        if can_tag and row.get("key") and len(row["key"]) <= MAX_TAG_KEY:
            act = ('<button type="button" class="xbtn back" title="Put this row back on the card" %s>put back</button>'
                   % pagelib.msg_attrs({"type": "tag", "key": row["key"], "card": card["id"], "on": True}))
        moved.append('<tr class="moved"><td class="when">%s</td><td>%s</td><td class="muted">%s</td>'
                     '<td class="amt">%s</td><td class="act">%s</td></tr>'
                     % (pagelib.esc(pagelib.fmt_day(row["date"], year=True)), pagelib.esc(row.get("payee") or "—"),
                        pagelib.esc(row.get("account")), pagelib.num(row["amount"], signed=True), act))
    if moved:
        out += pagelib.section("Taken off by hand", "<table><tbody>%s</tbody></table>" % "".join(moved),
                               sub="the rules catch these, but you took them off")
    return out


def row_count(n):
    if n > TABLE_ROWS:
        return "the latest %s of %s rows · the Ledger has them all" % (pagelib.fmt_num(TABLE_ROWS), pagelib.fmt_num(n))
    return "%s row%s" % (pagelib.fmt_num(n), "" if n == 1 else "s")


def chart_data(card, on):
    """The rows the chart needs, with each text stored once: a big card stays a small page."""
    texts, index = [], {}

    def ref(text):
        text = text or ""
        if text not in index:
            index[text] = len(texts)
            texts.append(text)
        return index[text]

    transfer = cardlib.transfer_test(card)
    group_of = {}   # a row's group follows from its payee alone
    rows = []
    for r in on:
        payee = r.get("payee")
        group = group_of.get(payee)
        if group is None:
            group = group_of[payee] = cardlib.group_of(card, r)
        rows.append([r["date"], r["amount"], ref((payee or "").strip()), ref(r.get("cat")), ref(r.get("account")),
                     ref(group), 1 if transfer(r) else 0])
    return texts, rows


def card_page(card, on, off, figures):
    title = ((card["emoji"] + " ") if card["emoji"] else "") + card["name"]
    head = ('<div class="card-head"><div class="swatch" style="background:%s"></div><div><h1>%s</h1>'
            '<div class="rule">%s</div><!--counts-->%s</div></div>'
            % (pagelib.esc(card["color"] if _is_hex(card["color"]) else cardlib.PALETTE[0]), pagelib.esc(title),
               pagelib.esc(rule_text(card)),
               '<div class="note">%s</div>' % pagelib.esc(card["note"]) if card["note"] else ""))
    head += "".join('<div class="pu-banner warnline">%s</div>' % pagelib.esc(problem)
                    for problem in cardlib.window_problems(card))
    if not on and not off:
        if card["match"] or card["categories"]:
            text = ("Nothing in the ledger matches this card's rules yet. Loosen the match words or pick a "
                    "category under Edit rules…, or tag rows into it on the Ledger.")
        else:
            text = ("This card is a note: it adds up nothing until it has match words or categories "
                    "(Edit rules…), or until you tag rows into it on the Ledger.")
        return pagelib.page(title, head + pagelib.empty_state(text, title="No rows on this card"),
                            tab="board", extra_css=CSS)

    counts = ["%s row%s" % (pagelib.fmt_num(figures["rows"]), "" if figures["rows"] == 1 else "s")]
    if figures["hand"]:
        counts.append("%s by hand" % pagelib.fmt_num(figures["hand"]))
    if figures["provisional"]:
        counts.append("%s provisional" % pagelib.fmt_num(figures["provisional"]))
    if figures["first"]:
        counts.append(pagelib.fmt_range(figures["first"], figures["last"]))
    head = head.replace("<!--counts-->", '<div class="rule">%s</div>' % pagelib.esc(" · ".join(counts)))
    parts = [head]
    tiles = [pagelib.stat("Out", pagelib.num(figures["out"])),
             pagelib.stat("In", pagelib.num(figures["in"])),
             pagelib.stat("Net", pagelib.num(figures["net"], signed=True))]
    if figures["transfers"]:
        tiles.append(pagelib.stat("Transfers", pagelib.num(figures["transfers"], signed=True),
                                  "between your own accounts"))
    parts.append(pagelib.stats(tiles))
    if card["budget"] > 0:
        share = figures["out"] / card["budget"]
        parts.append('<div class="budget">%s<div class="pu-note">%s of %s budget%s</div></div>'
                     % (pagelib.hbar(figures["out"], card["budget"]),
                        pagelib.num(0, text=pagelib.fmt_pct(share)), pagelib.num(card["budget"]),
                        " · over by " + pagelib.num(figures["out"] - card["budget"]) if share > 1 else ""))
    switches = '<div class="switches"><span>Chart%s</span><span>Bands%s</span></div>' % (
        _seg("shape", SHAPE_LABELS), _seg("stack", STACK_LABELS))
    parts.append(pagelib.section("Money out", switches + '<div id="pu-chart" class="chartbox"></div>'
                                 '<div id="pu-bands" class="bands"></div>'))
    parts.append(row_table(card, on, off))
    data = {
        "id": card["id"],
        "canPost": len(card["id"]) <= MAX_TAG_CARD,
        "shape": card["shape"] if card["shape"] in cardlib.SHAPES else "running",
        "stack": card["stack"] if card["stack"] in cardlib.STACKS else "category",
    }
    data["texts"], data["rows"] = chart_data(card, on)
    head_html = '<script type="application/json" id="pu-card-data">%s</script>' % pagelib.script_json(data)
    return pagelib.page(title, "".join(parts), tab="board", extra_css=CSS, script=SCRIPT, head=head_html)


def _seg(key, labels):
    return '<span class="seg">%s</span>' % "".join(
        '<button type="button" data-key="%s" data-value="%s">%s</button>' % (key, value, pagelib.esc(label))
        for value, label in labels)


def _is_hex(text):
    import re
    return bool(re.fullmatch(r"#[0-9a-fA-F]{6}", text or ""))


def render(root, rows=None):
    """Write every card page and cards-summary.json; returns the summaries."""
    _, cards, tags, untags = cardlib.read_cards_file(os.path.join(root, "cards.json"))
    if rows is None and cards:
        membership = _ledger_membership(tags, untags)
    else:
        membership = cardlib.CardRows(rows or [], tags, untags)   # no card, no row to put on one
    summaries, pages = [], set()
    for card in cards:
        on, off = membership.of(card)
        on = cardlib.by_date(on)
        page = cardlib.page_name(card["id"])
        figures = cardlib.summary(card, on, page)
        pagelib.write_page(os.path.join(root, page), card_page(card, on, cardlib.by_date(off), figures))
        pages.add(os.path.basename(page))
        summaries.append(figures)
    text = tavlib.json_dumps(summaries)
    tavlib.write_atomic(os.path.join(root, "cards-summary.json"), text + "\n")
    remove_stale_pages(os.path.join(root, "cards"), pages)
    return summaries


def remove_stale_pages(folder, keep):
    """Pages of cards that are gone would otherwise linger in the theme pass."""
    for name in theme_lib.card_pages(folder):
        if name not in keep:
            try:
                os.unlink(os.path.join(folder, name))
            except OSError:
                pass


def main():
    root = tavlib.data_root()
    try:
        summaries = render(root)
    except cardlib.CardsError as exc:
        # The board keeps its last figures; nothing is written over a file the person must fix.
        print("%s — fix the file in a text editor (Actions → Open Data Folder)" % exc)
        return 1
    rows = sum(s["rows"] for s in summaries)
    print("cards: %d card%s, %d row%s on them" % (len(summaries), "" if len(summaries) == 1 else "s",
                                                  rows, "" if rows == 1 else "s"))
    return 0
