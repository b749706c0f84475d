"""The page kit shared by the page generators.

Every page is one self-contained HTML file: inline CSS and JS, inline SVG charts, system fonts, nothing from the
network. The application adds the class "pu-app" to <html> and toggles "pu-private" through its own
`window.__puSetPrivate`; in private mode everything marked as a number (class "num") and every chart (svg.chart)
is blurred while labels and dates stay readable.

Public API (keep these names stable; other generators import them):
  page(title, body, *, tab, extra_css="", script="", head="") -> str
  esc(text), attr(text), Markup(text), script_json(obj)
  fmt_money(x, *, cents=True, sign=False), fmt_num(x), fmt_pct(x), num(x, *, signed=False, cls="", cents=True)
  fmt_date(iso), fmt_day(iso), fmt_month(yyyy_mm)
  hash_of(**params) / hash_of(dict), open_attrs(tab, hash="", account=""), msg_attrs(msg)
  open_link(label, tab, hash="", account="", cls=""), msg_button(label, msg, cls="")
  empty_state(text, *, title="", actions=()), section(title, body, *, sub="", id="", cls="")
  stat(label, value_html, note="", cls=""), stats(items)
  bar_chart(items, ...), line_chart(series, ...), sparkline(values, ...), hbar(value, total, ...)
  today(), write_page(name, html), run(main)
  ledger_columns(include_provisional=True), ledger_rows(include_provisional=True), Categorizer, categorized(rows),
  coverage_rows(columns), in_date_order(columns), card_rows(columns, tags, untags), used_texts(columns, name),
  read_json(name, default), data_path(name), top(title, sub, right), fmt_short(x)

JS helpers every page gets: puPost(obj) (guarded postMessage to the "purslet" handler), puOpen(tab, hash, account),
puParams() (the fragment as an object, "n" dropped, values decoded), puOnJump(fn) (called on load and on
hashchange with the params), puFmt(x) (money), puEsc(text). Clicks on any element with a data-msg attribute post
that JSON message.
"""
import datetime
import html
import json
import math
import os
import sys
import urllib.parse
from itertools import islice

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import render_stamp  # noqa: E402
import theme_lib  # noqa: E402

CURRENCY = "$"
MINUS = "\u2212"


# ---------------------------------------------------------------- text

class Markup(str):
    """Text that is already markup (a label holding a num(...) amount, say): esc() passes it through, so the
    places that take plain text (a stat's note, a section's or the heading's subtitle) can carry a blurred figure."""


def esc(text):
    """HTML-escape any value for element content and quoted attributes; Markup passes unchanged."""
    if text is None:
        return ""
    if isinstance(text, Markup):
        return str(text)
    return html.escape(str(text), quote=True)


attr = esc


def script_json(obj):
    """JSON safe to place inside a <script> element (no "</script>", no line separators)."""
    s = json.dumps(obj, ensure_ascii=False, allow_nan=False, separators=(",", ":"))
    return (s.replace("<", "\\u003c").replace(">", "\\u003e").replace("&", "\\u0026")
            .replace("\u2028", "\\u2028").replace("\u2029", "\\u2029"))


# ---------------------------------------------------------------- numbers and dates

def _finite(x):
    try:
        x = float(x)
    except (TypeError, ValueError):
        return 0.0
    return x if math.isfinite(x) else 0.0


def fmt_money(x, *, cents=True, sign=False):
    """$1,234.56 / −$12.00 (a true minus sign); sign=True writes + for positive amounts."""
    x = round(_finite(x), 2)
    if abs(x) < 0.005:
        x = 0.0
    body = ("{:,.2f}" if cents else "{:,.0f}").format(abs(x))
    if x < 0:
        return MINUS + CURRENCY + body
    return ("+" if sign and x > 0 else "") + CURRENCY + body


def fmt_num(x, digits=0):
    x = _finite(x)
    s = "{:,.{d}f}".format(abs(x), d=digits)
    return (MINUS + s) if x < 0 and s.strip("0.,") else s


def fmt_pct(x, digits=0):
    return fmt_num(_finite(x) * 100, digits) + "%"


def num(x, *, signed=False, cls="", cents=True, text=None):
    """A number to blur in private mode. `signed` colours it by sign (class pos/neg)."""
    classes = ["num"]
    if signed:
        v = _finite(x)
        classes.append("neg" if v < -0.004 else ("pos" if v > 0.004 else "zero"))
    if cls:
        classes.append(cls)
    shown = text if text is not None else fmt_money(x, cents=cents, sign=signed)
    return '<span class="%s">%s</span>' % (" ".join(classes), esc(shown))


def _date(iso):
    try:
        return datetime.date.fromisoformat(str(iso)[:10])
    except ValueError:
        return None


def fmt_date(iso):
    """"Mon 14 Dec 2026" (the text itself when it is not a date)."""
    d = _date(iso)
    return d.strftime("%a %-d %b %Y") if d else str(iso or "")


def fmt_day(iso, *, other_year=False):
    """"14 Dec"; with other_year, "14 Dec 2024" when the year is not the current one (today())."""
    d = _date(iso)
    if not d:
        return str(iso or "")
    if other_year and d.year != int(today()[:4]):
        return d.strftime("%-d %b %Y")
    return d.strftime("%-d %b")


def fmt_month(ym):
    """"2026-12" -> "December 2026"."""
    d = _date(str(ym)[:7] + "-01")
    return d.strftime("%B %Y") if d else str(ym or "")


# ---------------------------------------------------------------- messages and jumps

def hash_of(params=None, **kw):
    """A page fragment from key/value pairs, encoded like encodeURIComponent so the app accepts every character."""
    items = list((params or {}).items()) + list(kw.items())
    return "&".join("%s=%s" % (urllib.parse.quote(str(k), safe="-_.!~*'()"),
                               urllib.parse.quote(str(v), safe="-_.!~*'()"))
                    for k, v in items if v is not None)


def msg_attrs(msg):
    """Attributes that make any element post `msg` when clicked."""
    return 'data-msg="%s" role="button" tabindex="0"' % esc(json.dumps(msg, ensure_ascii=False))


def open_attrs(tab, hash="", account=""):
    msg = {"type": "open", "tab": tab}
    if hash:
        msg["hash"] = hash
    if account:
        msg["account"] = account
    return msg_attrs(msg)


def open_link(label, tab, hash="", account="", cls=""):
    """A link that jumps to another tab (and fragment) through the app; `label` is escaped."""
    return '<a class="pu-link %s" href="#" %s>%s</a>' % (esc(cls), open_attrs(tab, hash, account), esc(label))


def msg_button(label, msg, cls=""):
    return '<button type="button" class="pu-btn %s" %s>%s</button>' % (esc(cls), msg_attrs(msg), esc(label))


# ---------------------------------------------------------------- building blocks

def empty_state(text, *, title="", actions=()):
    """An honest empty state: what is missing and what to do next. actions: (label, message) pairs."""
    buttons = "".join(msg_button(label, msg, "primary" if i == 0 else "") for i, (label, msg) in enumerate(actions))
    return ('<div class="pu-empty">%s<p>%s</p>%s</div>'
            % ("<h2>%s</h2>" % esc(title) if title else "", esc(text),
               '<div class="pu-actions">%s</div>' % buttons if buttons else ""))


def section(title, body, *, sub="", id="", cls=""):
    return ('<section class="panel %s"%s><header class="panel-head"><h2>%s</h2>%s</header>%s</section>'
            % (esc(cls), ' id="%s"' % esc(id) if id else "", esc(title),
               '<span class="sub">%s</span>' % esc(sub) if sub else "", body))


def stat(label, value_html, note="", cls=""):
    """One figure tile; `value_html` is already markup (usually num(...)), label and note are escaped."""
    return ('<div class="stat %s"><div class="stat-label">%s</div><div class="stat-value">%s</div>%s</div>'
            % (esc(cls), esc(label), value_html, '<div class="stat-note">%s</div>' % esc(note) if note else ""))


def stats(items):
    return '<div class="stats">%s</div>' % "".join(items)


def hbar(value, total, *, cls="", over_cls="over"):
    """A thin horizontal progress bar (value of total), blurred in private mode."""
    total = _finite(total)
    value = _finite(value)
    frac = 0.0 if total <= 0 else max(0.0, value / total)
    klass = "hbar %s %s" % (cls, over_cls if frac > 1.0 else "")
    return ('<svg class="chart %s" viewBox="0 0 100 6" preserveAspectRatio="none" aria-hidden="true">'
            '<rect class="track" x="0" y="0" width="100" height="6" rx="3"/>'
            '<rect class="fill" x="0" y="0" width="%.2f" height="6" rx="3"/></svg>'
            % (klass.strip(), min(frac, 1.0) * 100))


# ---------------------------------------------------------------- charts (inline SVG, class "chart")

def _nice_step(span, ticks=4):
    if span <= 0:
        return 1.0
    raw = span / ticks
    mag = 10 ** math.floor(math.log10(raw))
    for m in (1, 2, 2.5, 5, 10):
        if raw <= m * mag:
            return m * mag
    return 10 * mag


def fmt_short(v):
    """Compact money for tight places: $182, $2.3k, $1.2M."""
    return _short_money(_finite(v))


def _short_money(v):
    a = abs(v)
    s = ("%.1fM" % (a / 1e6)).replace(".0M", "M") if a >= 1e6 else (
        ("%.1fk" % (a / 1e3)).replace(".0k", "k") if a >= 1e3 else (
            "%d" % round(a) if a >= 10 or a == int(a) else ("%.2f" % a).rstrip("0")))
    return (MINUS if v < 0 else "") + CURRENCY + s


def _axis(lo, hi):
    lo, hi = min(lo, 0.0), max(hi, 0.0)
    if hi == lo:
        hi = lo + 1
    step = _nice_step(hi - lo)
    lo = math.floor(lo / step) * step
    hi = math.ceil(hi / step) * step
    ticks = []
    t = lo
    while t <= hi + step / 2:
        ticks.append(round(t, 6))
        t += step
    return lo, hi, ticks


def bar_chart(items, *, width=1000, height=200, cls="", label_every=1, title=""):
    """Vertical bars. items: [(label, value)] or [(label, value, css_class)]; negative values go below zero."""
    if not items:
        return ""
    vals = [_finite(it[1]) for it in items]
    lo, hi, ticks = _axis(min(vals), max(vals))
    left, right, top, bottom = 52, 8, 8, 22
    pw, ph = width - left - right, height - top - bottom
    y = lambda v: top + ph * (hi - v) / (hi - lo)  # noqa: E731
    slot = pw / len(items)
    bw = max(1.0, min(slot * 0.72, 48))
    out = ['<svg class="chart bars %s" viewBox="0 0 %d %d" width="100%%" role="img" aria-label="%s">'
           % (esc(cls), width, height, esc(title))]
    for t in ticks:
        out.append('<line class="grid%s" x1="%d" x2="%d" y1="%.1f" y2="%.1f"/>'
                   % (" zero" if t == 0 else "", left, width - right, y(t), y(t)))
        out.append('<text class="tick" x="%d" y="%.1f" text-anchor="end">%s</text>' % (left - 6, y(t) + 4, esc(_short_money(t))))
    for i, it in enumerate(items):
        v = vals[i]
        x = left + slot * i + (slot - bw) / 2
        y0, y1 = sorted((y(0), y(v)))
        extra = it[2] if len(it) > 2 else ("neg" if v < 0 else "")
        out.append('<rect class="bar %s" x="%.1f" y="%.1f" width="%.1f" height="%.1f" rx="2"><title>%s: %s</title></rect>'
                   % (esc(extra), x, y0, bw, max(y1 - y0, 0.5), esc(it[0]), esc(fmt_money(v))))
        if label_every and i % label_every == 0:
            out.append('<text class="xlabel" x="%.1f" y="%d" text-anchor="middle">%s</text>'
                       % (x + bw / 2, height - 6, esc(it[0])))
    out.append("</svg>")
    return "".join(out)


def line_chart(series, *, labels=None, width=1000, height=240, cls="", markers=(), title="", fill_first=False):
    """Lines over a shared x axis. series: [(name, [values], css_class)]; labels: x labels (a few are shown);
    markers: [(index, text)] drawn as dashed verticals."""
    series = [s for s in series if s[1]]
    if not series:
        return ""
    n = max(len(s[1]) for s in series)
    allv = [_finite(v) for s in series for v in s[1]]
    lo, hi, ticks = _axis(min(allv), max(allv))
    left, right, top, bottom = 56, 10, 10, 22
    pw, ph = width - left - right, height - top - bottom
    x = lambda i: left + (pw * i / (n - 1) if n > 1 else pw / 2)  # noqa: E731
    y = lambda v: top + ph * (hi - v) / (hi - lo)  # noqa: E731
    out = ['<svg class="chart lines %s" viewBox="0 0 %d %d" width="100%%" role="img" aria-label="%s">'
           % (esc(cls), width, height, esc(title))]
    for t in ticks:
        out.append('<line class="grid%s" x1="%d" x2="%d" y1="%.1f" y2="%.1f"/>'
                   % (" zero" if t == 0 else "", left, width - right, y(t), y(t)))
        out.append('<text class="tick" x="%d" y="%.1f" text-anchor="end">%s</text>' % (left - 6, y(t) + 4, esc(_short_money(t))))
    if labels:
        k = max(1, len(labels) // 6)
        for i in range(0, len(labels), k):
            out.append('<text class="xlabel" x="%.1f" y="%d" text-anchor="middle">%s</text>' % (x(i), height - 6, esc(labels[i])))
    for i, text in markers:
        out.append('<line class="marker" x1="%.1f" x2="%.1f" y1="%d" y2="%d"><title>%s</title></line>'
                   % (x(i), x(i), top, top + ph, esc(text)))
    for k, (name, vals, css) in enumerate(series):
        pts = " ".join("%.1f,%.1f" % (x(i), y(_finite(v))) for i, v in enumerate(vals))
        if fill_first and k == 0:
            out.append('<polygon class="area %s" points="%.1f,%.1f %s %.1f,%.1f"/>'
                       % (esc(css), x(0), y(max(lo, 0) if lo >= 0 else lo), pts, x(len(vals) - 1), y(max(lo, 0) if lo >= 0 else lo)))
        out.append('<polyline class="line %s" points="%s"><title>%s</title></polyline>' % (esc(css), pts, esc(name)))
    out.append("</svg>")
    return "".join(out)


def sparkline(values, *, width=120, height=28, cls=""):
    vals = [_finite(v) for v in values]
    if len(vals) < 2:
        return ""
    lo, hi = min(vals), max(vals)
    span = (hi - lo) or 1.0
    pts = " ".join("%.1f,%.1f" % (2 + (width - 4) * i / (len(vals) - 1), 2 + (height - 4) * (hi - v) / span)
                   for i, v in enumerate(vals))
    return ('<svg class="chart spark %s" viewBox="0 0 %d %d" width="%d" height="%d" aria-hidden="true">'
            '<polyline class="line" points="%s"/></svg>' % (esc(cls), width, height, width, height, pts))


# ---------------------------------------------------------------- the page shell

BASE_CSS = r"""
*{box-sizing:border-box}
html{-webkit-text-size-adjust:100%;background:var(--bg)}
body{margin:0;background:var(--bg);color:var(--text);
 font:14px/1.5 system-ui,-apple-system,"Segoe UI",Cantarell,"Noto Sans","Helvetica Neue",Arial,sans-serif;
 font-variant-numeric:tabular-nums;-webkit-font-smoothing:antialiased}
main{max-width:1120px;margin:0 auto;padding:22px 26px 48px}
h1{font-size:22px;font-weight:650;margin:0;letter-spacing:-.01em}
h2{font-size:15px;font-weight:650;margin:0}
h3{font-size:13px;font-weight:650;margin:0 0 6px}
p{margin:.4em 0}
a,.pu-link{color:var(--accent);text-decoration:none;cursor:pointer}
a:hover,.pu-link:hover{text-decoration:underline}
.top{display:flex;align-items:baseline;justify-content:space-between;gap:16px;flex-wrap:wrap;margin-bottom:16px}
.top .sub,.muted{color:var(--muted)}
.sub{color:var(--muted);font-size:12.5px}
.panel{background:var(--panel);border:1px solid var(--line);border-radius:12px;padding:16px 18px;margin:0 0 16px}
.panel-head{display:flex;align-items:baseline;justify-content:space-between;gap:12px;margin-bottom:10px}
.grid2{display:grid;grid-template-columns:repeat(auto-fit,minmax(320px,1fr));gap:16px}
.grid2>.panel{margin:0}
.stats{display:grid;grid-template-columns:repeat(auto-fit,minmax(150px,1fr));gap:12px;margin:0 0 16px}
.stat{background:var(--panel);border:1px solid var(--line);border-radius:12px;padding:12px 14px}
.stat-label{color:var(--muted);font-size:12px;text-transform:uppercase;letter-spacing:.04em}
.stat-value{font-size:22px;font-weight:600;margin-top:2px;white-space:nowrap}
.stat-note{color:var(--muted);font-size:12px;margin-top:2px}
.pos{color:var(--up)}.neg{color:var(--down)}.zero{color:var(--muted)}
table{width:100%;border-collapse:collapse}
th{font-size:11.5px;font-weight:600;color:var(--muted);text-transform:uppercase;letter-spacing:.04em;text-align:left;
 padding:6px 8px;border-bottom:1px solid var(--line);white-space:nowrap}
td{padding:7px 8px;border-bottom:1px solid var(--line);vertical-align:middle}
tr:last-child td{border-bottom:0}
td.r,th.r{text-align:right}
td.amt{text-align:right;white-space:nowrap}
tbody tr:hover td{background:var(--soft)}
.tag{display:inline-block;font-size:11px;padding:1px 7px;border-radius:999px;background:var(--soft);color:var(--muted);
 border:1px solid var(--line);white-space:nowrap}
.tag.warn{color:var(--down);border-color:var(--down)}
.pu-btn{font:inherit;font-size:13px;padding:6px 12px;border-radius:8px;border:1px solid var(--line);background:var(--panel);
 color:var(--text);cursor:pointer}
.pu-btn:hover{border-color:var(--accent)}
.pu-btn.primary{background:var(--accent);border-color:var(--accent);color:var(--panel)}
.pu-btn.small{font-size:12px;padding:3px 8px}
.pu-actions{display:flex;gap:8px;flex-wrap:wrap;margin-top:12px}
.pu-empty{background:var(--panel);border:1px dashed var(--line);border-radius:12px;padding:28px 26px;text-align:center;
 color:var(--muted);margin:0 0 16px}
.pu-empty h2{color:var(--text);margin-bottom:6px;font-size:17px}
.pu-empty .pu-actions{justify-content:center}
[data-msg]{cursor:pointer}
svg.chart{display:block;overflow:visible}
svg.chart text{font:11px system-ui,-apple-system,"Segoe UI",Cantarell,sans-serif;fill:var(--muted)}
svg.chart .grid{stroke:var(--line);stroke-width:1}
svg.chart .grid.zero{stroke:var(--muted);stroke-opacity:.5}
svg.chart .bar{fill:var(--accent)}
svg.chart .bar.neg{fill:var(--down)}
svg.chart .bar.up{fill:var(--up)}
svg.chart .line{fill:none;stroke:var(--accent);stroke-width:2;stroke-linejoin:round;stroke-linecap:round}
svg.chart .area{fill:var(--accent);fill-opacity:.10;stroke:none}
svg.chart .marker{stroke:var(--muted);stroke-dasharray:3 3}
svg.chart .s1{stroke:var(--s1)}svg.chart .s2{stroke:var(--s2)}svg.chart .s3{stroke:var(--s3)}
svg.chart .s4{stroke:var(--s4)}svg.chart .s5{stroke:var(--s5)}svg.chart .s6{stroke:var(--s6)}
svg.chart .area.s1{fill:var(--s1)}
svg.spark .line{stroke-width:1.5}
svg.hbar{width:100%;height:6px}
svg.hbar .track{fill:var(--soft)}svg.hbar .fill{fill:var(--up)}svg.hbar.over .fill{fill:var(--down)}
.key{display:inline-flex;align-items:center;gap:6px;margin-right:14px;font-size:12px;color:var(--muted)}
.key i{display:inline-block;width:12px;height:3px;border-radius:2px;background:var(--accent)}
.pu-note{font-size:12.5px;color:var(--muted);margin-top:8px}
.pu-banner{background:var(--soft);border:1px solid var(--line);border-radius:10px;padding:9px 14px;margin:0 0 14px}
:target{scroll-margin-top:12px}
.pu-flash{animation:puflash 1.6s ease-out}
@keyframes puflash{from{background:var(--soft);box-shadow:0 0 0 3px var(--accent)}to{box-shadow:0 0 0 0 transparent}}
/* The blur grows with the type: 6px hides small figures, but a large figure stays legible through it. */
html.pu-private .num,html.pu-private svg.chart,html.pu-private .pu-blur{filter:blur(max(6px,.36em))}
html.pu-private .num{user-select:none}
html.pu-private .num,html.pu-private svg.chart{pointer-events:none}
@media print{html.pu-private .num,html.pu-private svg.chart{filter:none}}
"""

BASE_JS = r"""
function puPost(o){try{var h=window.webkit&&window.webkit.messageHandlers&&window.webkit.messageHandlers.purslet;
 if(h&&h.postMessage){h.postMessage(o);return true}}catch(e){}return false}
function puOpen(tab,hash,account){var o={type:"open",tab:tab};if(hash)o.hash=hash;if(account)o.account=account;
 if(puPost(o)||document.documentElement.classList.contains("pu-app"))return;
 var f={"ledger":"ledger.html","calendar":"spend-calendar.html","accounts":"accounts.html","holdings":"holdings.html",
 "budget":"budget.html","today":"today.html","plans":"plans.html"}[tab];
 if(!f)return;var base=/\/cards\/[^\/]*$/.test(location.pathname)?"../":"";
 location.href=base+f+(hash?"#"+hash:(account?"#account="+encodeURIComponent(account):""))}
function puDec(s){try{return decodeURIComponent(s.replace(/\+/g," "))}catch(e){return s}}
function puParams(){var h=location.hash.replace(/^#/,""),o={};if(!h)return o;
 h.split("&").forEach(function(p){if(!p)return;var i=p.indexOf("=");
  if(i<0){if(!("_anchor" in o))o._anchor=puDec(p);return}
  var k=puDec(p.slice(0,i));if(k==="n")return;o[k]=puDec(p.slice(i+1))});return o}
var puJumpFns=[];
function puOnJump(fn){puJumpFns.push(fn)}
function puRunJump(){var p=puParams();for(var i=0;i<puJumpFns.length;i++){try{puJumpFns[i](p)}catch(e){}}
 var id=p.at||p._anchor;if(id){var el=document.getElementById(id);if(el){el.scrollIntoView({block:"start"});
 el.classList.remove("pu-flash");void el.offsetWidth;el.classList.add("pu-flash")}}}
function puEsc(s){return String(s==null?"":s).replace(/[&<>"']/g,function(c){return{"&":"&amp;","<":"&lt;",">":"&gt;",
 '"':"&quot;","'":"&#39;"}[c]})}
function puFmt(x,sign){x=Math.round((+x||0)*100)/100;if(Math.abs(x)<0.005)x=0;
 var s=Math.abs(x).toFixed(2).replace(/\B(?=(\d{3})+(?!\d))/g,",");
 return x<0?"\u2212$"+s:((sign&&x>0)?"+$":"$")+s}
document.addEventListener("click",function(e){var el=e.target.closest&&e.target.closest("[data-msg]");if(!el)return;
 e.preventDefault();var m;try{m=JSON.parse(el.getAttribute("data-msg"))}catch(x){return}
 if(m&&m.type==="open")puOpen(m.tab,m.hash,m.account);else puPost(m)});
document.addEventListener("keydown",function(e){if(e.key!=="Enter"&&e.key!==" ")return;
 var el=e.target.closest&&e.target.closest("[data-msg]");if(el&&el.tagName!=="BUTTON"){e.preventDefault();el.click()}});
window.addEventListener("hashchange",puRunJump);
"""

# Runs at the very end of <body>: the page's own script has registered its jump handlers by then, and the page
# reaches its final height before load.
_TAIL_JS = "puRunJump();"


def page(title, body, *, tab, extra_css="", script="", head=""):
    """A complete self-contained page. `title` is escaped; `body`, `extra_css`, `script` and `head` are markup."""
    return "".join([
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n",
        '<meta name="viewport" content="width=device-width,initial-scale=1">\n',
        '<meta name="generator" content="purslet">\n',
        "<title>%s</title>\n" % esc(title),
        theme_lib.theme_block(), "\n",
        "<style>%s%s</style>\n" % (BASE_CSS, extra_css),
        "<script>%s</script>\n" % BASE_JS,
        head,
        "</head>\n<body class=\"pu-page pu-tab-%s\">\n<main>\n" % esc(tab),
        body,
        "\n</main>\n<script>\n%s\n%s\n</script>\n</body>\n</html>\n" % (script, _TAIL_JS),
    ])


def top(title, sub="", right=""):
    """The page heading row: title, a muted subtitle, and optional markup on the right."""
    return ('<div class="top"><div><h1>%s</h1>%s</div>%s</div>'
            % (esc(title), '<div class="sub">%s</div>' % esc(sub) if sub else "", right))


# ---------------------------------------------------------------- data the pages share

class Categorizer:
    """tavlib.categorize with a cache: ledgers repeat the same payees thousands of times."""

    def __init__(self, rules=None):
        import tavlib
        self._tavlib = tavlib
        self.rules = tavlib.load_rules() if rules is None else rules
        self._cache = {}

    def __call__(self, row):
        amount = row.get("amount") or 0
        k = (row.get("category") or "", row.get("payee") or "", row.get("memo") or "",
             amount > 0, amount < 0, row.get("kind") or "")
        c = self._cache.get(k)
        if c is None:
            c = self._cache[k] = self._tavlib.categorize(row, self.rules)
        return c


def categorized(rows, rules=None):
    """Set row["cat"] (the category a page shows) on every row; returns the rows."""
    cat = Categorizer(rules)
    for r in rows:
        r["cat"] = cat(r)
    return rows


def ledger_columns(include_provisional=True):
    """tavlib.ledger_columns(include_provisional), rows of a date no page can show left out (a hand-edited
    9999-12-31 would stretch every calendar; the reader already gives a "nan" or "inf" amount as 0).

    While one process draws the pages of a whole render (see _run_in_sequence) the ledger is read once for all."""
    return _shared(("columns", include_provisional), lambda: _ledger_columns(include_provisional))


def ledger_rows(include_provisional=True):
    """ledger_columns(include_provisional) as a list of dicts (tavlib.read_transactions' keys and "cat")."""
    # one process draws several pages from one reading. The pages read the rows and only add keys of their own
    # (the card kit: the same "cat", a lower-cased payee), so they share the dicts; the list is each one's own.
    return list(_shared(("rows", include_provisional), lambda: ledger_columns(include_provisional).rows()))


def coverage_rows(columns):
    """What tavlib.covered_spans looks at in the rows of `columns` (a row's day and statement), each pair once."""
    def make():
        days, day_at = columns.texts["date"]
        ids, id_at = columns.texts["statement"]
        return [{"date": days[d], "statement": ids[s]} for d, s in set(zip(day_at, id_at))]
    # the shared columns are held for the whole sequence, so their id stands for them
    return _shared(("coverage", id(columns)), make)


def in_date_order(columns):
    """Whether the rows of `columns` come in date order (the ledger's columns do), asked once a process: a day's
    rows, and a month's, then lie together."""
    def make():
        dates = columns.date
        return all(map(str.__le__, dates, islice(dates, 1, None)))
    return _shared(("in date order", id(columns)), make)


def card_rows(columns, tags, untags):
    """cardlib.CardRows of the rows of `columns` (ledger_columns) and these hand tags and untags: the pages of one
    process that put rows on cards (the ledger and the card pages) find each card's rows once."""
    import cardlib
    # the shared columns are held for the whole sequence, so their id stands for them
    marks = repr([sorted(tags.items()), sorted(untags.items())])
    return _shared(("card rows", id(columns), marks), lambda: cardlib.CardRows.of_columns(columns, tags, untags))


def used_texts(columns, name):
    """The distinct texts the rows of `columns` hold in the text column `name` (its table may hold more)."""
    table, places = columns.texts[name]
    return set(map(table.__getitem__, set(places)))


def _shared(what, make):
    if _sequence_rows is None:
        return make()
    held = _sequence_rows.get(what)
    if held is None:
        held = _sequence_rows[what] = make()
    return held


def _ledger_columns(include_provisional):
    import tavlib
    columns = tavlib.ledger_columns(include_provisional)
    day = today()
    table, places = columns.texts["date"]
    odd = {i for i, d in enumerate(table) if not tavlib.plausible_day(d, day)}
    if odd:
        columns = columns.taken([i for i, d in enumerate(places) if d not in odd])
    return columns


def read_json(name, default=None):
    """A JSON file a person may edit, read tolerantly: missing or broken gives `default`; one that is not a regular
    file, or too large to be one the person wrote, raises TavError."""
    import tavlib
    try:
        return json.loads(tavlib.data_text(data_path(name), MAX_JSON_BYTES))
    except (FileNotFoundError, ValueError, RecursionError):
        return default


# ---------------------------------------------------------------- writing and running

# A JSON file a person edits or the application writes is far below this.
MAX_JSON_BYTES = 64 * 1024 * 1024


def data_path(name):
    root = os.environ.get("PURSLET_ROOT") or os.getcwd()
    return os.path.join(root, name)


today = render_stamp.today


def write_page(name, text):
    """Write a page (path relative to the data folder) through a temporary file and a rename."""
    import tavlib
    path = name if os.path.isabs(name) else data_path(name)
    folder = os.path.dirname(path)
    if folder and not os.path.isdir(folder):
        os.makedirs(folder, mode=0o700, exist_ok=True)
    tavlib.write_atomic(path, text)
    return path


def run(main):
    """Run a generator's main(): exit 0 on success; on failure print a short reason as the LAST line, exit 1."""
    try:
        sys.stdout.reconfigure(encoding="utf-8")
    except Exception:
        pass
    prog = os.path.basename(sys.argv[0] or "generator")
    # One short run that builds a few objects per ledger row and leaves no cycles behind worth a pass over them
    import gc
    gc.disable()
    run_id, names = render_stamp.sequence()
    if prog in names:
        _run_in_sequence(prog, main, run_id, names)
    sys.exit(_run_main(prog, main))


def _run_main(prog, main):
    """main()'s status; on failure a short reason printed as the LAST line and 1."""
    try:
        rc = main()
    except KeyboardInterrupt:
        raise
    except SystemExit:
        raise
    except Exception as e:  # noqa: BLE001 - the reply's last line is what the person sees
        known = type(e).__name__ == "TavError"
        if not known:
            import traceback
            tb = traceback.extract_tb(e.__traceback__)
            where = "%s:%d" % (os.path.basename(tb[-1].filename), tb[-1].lineno) if tb else ""
            print("%s: internal error at %s: %s: %s" % (prog, where, type(e).__name__, e), flush=True)
            print("%s could not draw its page: %s" % (prog.replace(".py", ""), _reason(e)), flush=True)
        else:
            print(str(e), flush=True)
        return 1
    return rc or 0


def _reason(e):
    if isinstance(e, OSError):
        return "%s%s" % (e.strerror or "file error", " (%s)" % e.filename if e.filename else "")
    return str(e) or type(e).__name__


# ---------------------------------------------------------------- one process for a whole render sequence
#
# The first generator of a sequence also draws the pages of the generators after it and leaves a stamp of what it
# drew (see render_stamp, which the later ones read before anything else is loaded).

_sequence_rows = None   # while one process draws several pages: the ledger as read, by what was asked
_SEQUENCE_BUDGET = 30.0  # seconds


def _run_in_sequence(prog, main, run_id, names):
    """This generator and every one after it drawn here (a generator whose page this run drew already has given
    the recorded reply before it got here: page_start.run). A later page drawn in an earlier run from what it
    would be drawn from now, but for the theme, is taken up instead, its theme block swapped (_restyled)."""
    global _sequence_rows
    later = names[names.index(prog) + 1:]
    if not later:
        return
    import importlib
    import time
    import tavlib
    started = time.monotonic()
    theme = os.environ.get("PURSLET_THEME", "")
    root = tavlib.data_root()
    from tavlib import cache
    digests = cache.Digests(root)
    taken = time.time_ns()
    files = render_stamp.inputs()
    key = render_stamp.inputs_key(names, theme, digests.of(files, taken))
    # the pages the last stamp says were drawn from what every page is drawn from now (but the theme)
    stamp = render_stamp.read_stamp()
    last = {}
    if stamp is not None and stamp.base is not None and \
            stamp.base == render_stamp.drawn_key(digests.of(files, stamp.taken)):
        last = stamp.drawn
    _sequence_rows = {}
    own = _drawn_here(prog, main)
    sys.stdout.write(own[1])
    sys.stdout.flush()
    done = {}
    try:
        for name in later:
            # the engine gives each generator a minute: past half of it, the ones left draw their own pages
            if time.monotonic() - started > _SEQUENCE_BUDGET:
                break
            one = _restyled(name, last.get(name), theme, root)
            if one is None:
                try:
                    generator = importlib.import_module(render_stamp.module_of(name)).main
                except Exception:  # noqa: BLE001 - it will run on its own and say what is wrong
                    break
                one = _drawn_here(name, generator, quiet=True)
            status, output, written = one
            done[name] = {"status": status, "output": output, "files": _stamped(root, written)}
    finally:
        _sequence_rows = None
    # what was drawn here joins what the last stamp says was drawn from it for generators not run here
    drawn = {name: record for name, record in last.items() if name not in names}
    drawn[prog] = (theme, own[0], own[1], _stamped(root, own[2]))
    for name, entry in done.items():
        drawn[name] = (theme, entry["status"], entry["output"], entry["files"])
    # pages drawn while something changed under them are not passed on: each later generator draws its own
    if done:
        stamped = _inputs_now(names, theme, digests, taken, key)
        if stamped is not None:
            try:
                when, key, base = stamped
                render_stamp.write_stamp(render_stamp.stamp_text(when, run_id, key, done, base, drawn))
            except (OSError, ValueError):
                pass
    sys.exit(own[0])


def _inputs_now(names, theme, digests, taken, key):
    """(when, key, base) for the stamp of pages drawn from the inputs as they were at `taken` (`key`), when they
    are still those; else None. A file that had just changed at `taken` is known then by its bytes too, and every
    later generator would read them again to know it; when it has been still long enough since, its bytes are read
    once more here and, the same, the inputs are stamped as they are now, known by their identity alone."""
    import time
    from tavlib import cache
    now = time.time_ns()
    files = render_stamp.inputs()
    before = digests.of(files, taken)
    if render_stamp.inputs_key(names, theme, before) != key:
        return None
    if any(d is not None for _rel, _ident, d in before):
        again = cache.Digests(digests.root)
        if again.of(files, taken) != before:
            return None
        taken, key = now, render_stamp.inputs_key(names, theme, again.of(files, now))
        digests = again
    return taken, key, render_stamp.drawn_key(digests.of(files, taken))


def _stamped(root, written):
    """[[rel, file stamp]] of the files written (paths relative to the data folder), each once."""
    return [[rel, render_stamp.file_stamp(os.path.join(root, rel))] for rel in dict.fromkeys(written)]


def _drawn_here(name, main, quiet=False):
    """(status, reply, files written relative to the data folder) of a generator's main() run in this process. Its
    reply is kept rather than printed; a main() that ends the process has its reply printed first."""
    import contextlib
    import io
    import tavlib
    root = tavlib.data_root()
    write_atomic = tavlib.write_atomic
    written = []

    def recording(path, data):
        write_atomic(path, data)
        written.append(os.path.relpath(os.path.abspath(path), root))

    out = io.StringIO()
    tavlib.write_atomic = recording
    try:
        with contextlib.redirect_stdout(out), contextlib.redirect_stderr(out):
            try:
                status = _run_main(name, main)
            except SystemExit as e:
                if not quiet:
                    raise
                status = e.code if type(e.code) is int else (0 if e.code is None else 1)
    except SystemExit:
        sys.stdout.write(out.getvalue())
        sys.stdout.flush()
        raise
    finally:
        tavlib.write_atomic = write_atomic
    return status, out.getvalue(), written


def _restyled(name, record, theme, root):
    """A later generator's pages as drawn in an earlier run from what they would be drawn from now (Stamp.drawn),
    their theme block made this run's: (status, reply, files), or None when they are to be drawn (none drawn, not
    drawn cleanly, a file changed or gone since, a card page that does not belong, or the summary, which records
    when it was written)."""
    if record is None or name == "gen_today.py":
        return None
    drawn_in, status, output, files = record
    if status != 0:
        return None
    for rel, stamp in files:
        if render_stamp.file_stamp(os.path.join(root, rel)) != stamp:
            return None
    if name == "gen_cards.py":
        # drawing the card pages takes away the pages of cards no longer there
        on_disk = {"cards/" + n for n in theme_lib.card_pages(os.path.join(root, "cards"))}
        if on_disk != {rel for rel, _stamp in files if rel.startswith("cards/") and rel.endswith(".html")}:
            return None
    if drawn_in != theme:
        try:
            for rel, _stamp in files:
                if rel.endswith(".html"):
                    theme_lib.restyle_file(os.path.join(root, rel))
        except OSError:
            return None   # drawn after all, every file of it
    return status, output, [rel for rel, _stamp in files]
