"""The page frame: the page shell with its style and script, its heading, the building blocks of its panels, and
the links and buttons that post messages to the application."""
import json
import urllib.parse

import theme_lib

from .text import _finite, day_forms_json, esc, money_forms_json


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


def holdings_unknown(problem):
    """What stands in for the figures of holdings.json when it cannot be read (`problem`, its reader's error): what is
    wrong, drawn as a warning, then what to do. Today, Accounts and Holdings say it alike."""
    import tavlib
    what, fix = tavlib.net_worth_unknown(problem)
    return '<span class="warnline">%s</span> %s' % (esc(what), esc(fix))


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
.stats{display:flex;flex-wrap:wrap;gap:12px;margin:0 0 16px}
.stats>*{flex:1 1 150px}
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
.warnline{color:var(--down);font-weight:600}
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
function puMoney(body){var M=window.PU_MONEY||{symbol:"$",decimal:".",group:",",before:true,gap:""};
 return M.before?M.symbol+M.gap+body:body+M.gap+M.symbol}
function puMonth(m){var D=window.PU_DAYS;return D?D.monthsAlone[m-1]:
 ["Jan","Feb","Mar","Apr","May","Jun","Jul","Aug","Sep","Oct","Nov","Dec"][m-1]}
function puDay(s,form){var D=window.PU_DAYS,t=String(s==null?"":s),m=/^(\d{4})-(\d{2})-(\d{2})$/.exec(t.slice(0,10));
 if(!D||!m)return t;var y=+m[1],M=+m[2],d=+m[3],w=(new Date(Date.UTC(y,M-1,d)).getUTCDay()+6)%7;
 return D[form||"medium"].replace(/'((?:[^']|'')*)'|d{1,3}|M{1,4}|yyyy|yy/g,function(f,q){if(q!==undefined)return q?q.replace(/''/g,"'"):"'";
  var n=f.length;if(f[0]==="d")return n===1?String(d):n===2?String(d).padStart(2,"0"):D.weekdays[w];
  if(f[0]==="M")return n===1?String(M):n===2?String(M).padStart(2,"0"):(n===3?D.months:D.monthsLong)[M-1];
  return n===4?String(y):String(y%100).padStart(2,"0")})}
function puRound(x,places){var t=Math.abs(+x||0).toExponential(14),e=t.indexOf("e"),x10=+t.slice(e+1);
 var g=t.slice(0,1)+t.slice(2,e),p=x10+1;if(p<1){g="0".repeat(1-p)+g;p=1}var k=p+places;
 if(g.length<=k)g+="0".repeat(k+1-g.length);var up=g.charAt(k)>="5",a=g.slice(0,k).split("");
 if(up){var i=a.length-1;for(;i>=0&&a[i]==="9";i--)a[i]="0";if(i<0){a.unshift("1");p++}else a[i]=String(+a[i]+1)}
 var w=a.slice(0,p).join("").replace(/^0+(?=\d)/,"");return [w,a.slice(p).join("")]}
function puGroup(w){var M=window.PU_MONEY||{group:","},G=M.groups||[3,3],p=[],e=w.length,z=G[0];
 while(e>0){p.unshift(w.slice(Math.max(0,e-z),e));e-=z;z=G[1]}return p.join(M.group)}
function puCount(n){var r=puRound(n,0);return (+n<0&&r[0]!=="0"?"\u2212":"")+puGroup(r[0])}
function puFmt(x,sign){x=+x||0;var M=window.PU_MONEY||{decimal:"."},r=puRound(x,M.places===0?0:2);
 var s=puGroup(r[0])+(r[1]?M.decimal+r[1]:""),c=/[1-9]/.test(r[0]+r[1]);
 return (x<0&&c)?"\u2212"+puMoney(s):((sign&&c)?"+":"")+puMoney(s)}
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
        "<script>var PU_MONEY=%s;var PU_DAYS=%s;%s</script>\n" % (money_forms_json(), day_forms_json(), BASE_JS),
        head,
        "</head>\n<body class=\"pu-page pu-tab-%s\">\n<main>\n" % esc(tab),
        body,
        "\n</main>\n<script>\n%s\n%s\n</script>\n</body>\n</html>\n" % (script, _TAIL_JS),
    ])


def top(title, sub="", right=""):
    """The page heading row: title, a muted subtitle, and optional markup on the right."""
    return ('<div class="top"><div><h1>%s</h1>%s</div>%s</div>'
            % (esc(title), '<div class="sub">%s</div>' % esc(sub) if sub else "", right))
