"""Draw ledger.html: every ledger row (filed rows, and the bank feed's rows not filed yet marked provisional) with
its date, account, payee, category and amount; filters by account, month, day, category, card and text; a
category cell that opens the categorize sheet; per-row tagging into and out of cards.

The rows travel as compact columns in a data file beside the page and are drawn as the reader scrolls; the newest
rows and the totals are written into the page itself, so they show before the file is read and a ledger of a
million rows opens as fast as one of a hundred. The page's height is fixed when the script runs, before load."""
import os
import sys
from bisect import bisect_left, bisect_right
from collections import Counter
from array import array
from itertools import repeat

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import hashlib  # noqa: E402
import json  # noqa: E402
import cardlib  # noqa: E402
import pagelib as P  # noqa: E402


PAGE = "ledger.html"
DATA = "ledger-data.json"   # the rows, beside the page: a large inline script makes the page crawl in
MAX_TAG_CARD = 99     # the app ignores "tag" messages for longer card ids
MAX_TAG_KEY = 499

CSS = """
main{max-width:1240px}
.lg-bar{position:sticky;top:0;z-index:5;background:var(--bg);padding:10px 0 8px;margin-bottom:6px}
.lg-filters{display:flex;flex-wrap:wrap;gap:8px;align-items:center}
.lg-filters select,.lg-filters input{font:inherit;font-size:13px;color:var(--text);background:var(--panel);
 border:1px solid var(--line);border-radius:8px;padding:5px 8px;max-width:220px}
.lg-filters input[type=search]{flex:1 1 300px;min-width:300px;max-width:none}
.lg-sum{display:flex;gap:18px;flex-wrap:wrap;margin-top:8px;font-size:13px;color:var(--muted)}
.lg-sum b{color:var(--text);font-weight:600}
.lg-table{background:var(--panel);border:1px solid var(--line);border-radius:12px;overflow:hidden}
.lg-row{display:grid;grid-template-columns:var(--lg-day,112px) minmax(0,1fr) minmax(0,3fr) minmax(0,1.3fr) var(--lg-amt,104px) minmax(0,1.2fr);
 align-items:center;height:38px;border-bottom:1px solid var(--line);padding:0 10px;gap:8px}
.lg-nocards .lg-row{grid-template-columns:var(--lg-day,112px) minmax(0,1fr) minmax(0,3fr) minmax(0,1.3fr) var(--lg-amt,104px) 0}
.lg-fit{position:absolute;left:0;top:0;width:max-content;visibility:hidden;white-space:nowrap;pointer-events:none}
.lg-row>div{overflow:hidden;white-space:nowrap;text-overflow:ellipsis}
.lg-th{height:32px;font-size:11.5px;font-weight:600;color:var(--muted);text-transform:uppercase;letter-spacing:.04em}
.lg-r:hover{background:var(--soft)}
.lg-r .acct{color:var(--muted)}
.lg-r .memo{color:var(--muted);font-size:12px;margin-left:6px}
.lg-r .amt,.lg-th .amt{text-align:right}
.cat{cursor:pointer;border-radius:6px;padding:2px 6px;margin-left:-6px}
.cat:hover{background:var(--soft);outline:1px solid var(--line)}
.cat.unc{color:var(--down)}
.cat.auto{color:var(--muted)}
.prov{font-size:10px;letter-spacing:.05em;color:var(--accent);border:1px solid var(--accent);border-radius:4px;
 padding:0 4px;margin-right:6px;vertical-align:1px}
.chips{display:flex;gap:4px;align-items:center}
.chip{font-size:11px;border-radius:999px;padding:1px 7px;color:#fff;max-width:96px;overflow:hidden;text-overflow:ellipsis}
.tagbtn{font:inherit;font-size:12px;line-height:1;border:1px dashed var(--line);background:none;color:var(--muted);
 border-radius:999px;padding:3px 7px;cursor:pointer}
.tagbtn:hover{border-color:var(--accent);color:var(--accent)}
#lg-menu{position:absolute;z-index:20;background:var(--panel);border:1px solid var(--line);border-radius:10px;
 box-shadow:0 8px 24px rgba(0,0,0,.18);padding:6px;min-width:200px;max-width:min(360px,calc(100vw - 16px));
 box-sizing:border-box;display:none}
#lg-menu label{display:flex;gap:8px;align-items:center;padding:5px 8px;border-radius:6px;cursor:pointer;white-space:nowrap}
#lg-menu label:hover{background:var(--soft)}
#lg-menu .dot{width:9px;height:9px;border-radius:50%;flex:none}
#lg-menu .nm{min-width:0;overflow:hidden;text-overflow:ellipsis}
#lg-none{padding:28px;text-align:center;color:var(--muted);display:none}
.lg-hit{box-shadow:inset 3px 0 0 var(--accent)}
"""

SCRIPT = r"""
(function(){
// The rows come from the data file written with this page; its token tells a file of another render, which a
// render under way replaces in a moment. Until the file is read the page shows the newest rows written into it.
var src=document.getElementById('lg-src'), want=src.getAttribute('data-v'), tries=0, touched=false, RH=38;
var sel={account:document.getElementById('f-account'),month:document.getElementById('f-month'),
 category:document.getElementById('f-category'),card:document.getElementById('f-card')};
var q=document.getElementById('f-q'), vs=document.getElementById('lg-vs'), body=document.getElementById('lg-rows');
var none=document.getElementById('lg-none'), banner=document.getElementById('lg-banner'), menu=document.getElementById('lg-menu');
var N=0, DAYS, DT, A, C, PY, MEMO, CARDS, DAY, AC, PC, CC, AM, FL, MC, KEY, CD, low, lowm, lowc;
var view=[], day='', drawn=[-1,-1];
function lower(p){return p.toLowerCase()}
// the rows arrive as columns: an index column as numbers or as text of a character a row (the index plus 93),
// the day column as a count of rows per day, newest first
function col(c){if(typeof c!=='string')return c;var a=new Int32Array(c.length);
 for(var i=0;i<c.length;i++)a[i]=c.charCodeAt(i)-93;return a}
function use(D){DAYS=D.days;DT=D.daytext;A=D.accts;C=D.cats;PY=D.payees;MEMO=D.memos;CARDS=D.cards;
 AC=col(D.acct);PC=col(D.payee);CC=col(D.cat);AM=D.amt;FL=col(D.flag);MC=col(D.memo);KEY=D.key;CD=D.card;N=AM.length;
 DAY=new Int32Array(N);for(var d=0,i=0;d<D.dayn.length;d++)for(var e=Math.min(N,i+D.dayn[d]);i<e;i++)DAY[i]=d;
 low=PY.map(lower);lowm=MEMO.map(lower);lowc=C.map(lower);fit()}
// The day and amount columns as wide as their widest text in the person's forms (a Japanese day, a ten-digit
// amount), never narrower than they are drawn at first: one layout of every day's text and of the largest amounts.
function fit(){var hi=0,lo=0;for(var i=0;i<N;i++){if(AM[i]>hi)hi=AM[i];else if(AM[i]<lo)lo=AM[i]}
 function widest(texts,cls){var box=document.createElement('div');box.className='lg-fit';box.setAttribute('aria-hidden','true');
  box.innerHTML=texts.map(function(t){return '<div><span class="'+cls+'">'+puEsc(t)+'</span></div>'}).join('');
  document.body.appendChild(box);var w=box.getBoundingClientRect().width;box.remove();return Math.ceil(w)+2}
 var root=document.documentElement.style;
 root.setProperty('--lg-day',Math.max(112,widest(DT,''))+'px');
 root.setProperty('--lg-amt',Math.max(104,widest([puFmt(hi/100),puFmt(lo/100)],'num'))+'px')}
function fail(){var b=document.getElementById('lg-banner');b.textContent='The rows could not be read. Refresh to draw them again.';
 b.style.display='block';vs.style.height='0';body.innerHTML=''}
// XMLHttpRequest, not fetch: the application's page scheme serves the one and not the other
function get(){var x=new XMLHttpRequest();x.open('GET',src.getAttribute('data-src')+'?v='+encodeURIComponent(want));
 x.onload=function(){var D=null;try{D=JSON.parse(x.responseText)}catch(e){}
  if(D&&D.v===want){start(D);return}if(++tries<40)setTimeout(get,250);else fail()};
 x.onerror=function(){if(++tries<3)setTimeout(get,250);else fail()};x.send()}
get();
function idx(arr,v){for(var i=0;i<arr.length;i++)if(arr[i]===v)return i;return -1}
function cardsOf(i){return CD[i]||[]}
function totals(n,inn,out){
  document.getElementById('s-count').textContent=puCount(n)+(n===1?' row':' rows');
  document.getElementById('s-in').textContent=puFmt(inn/100);
  document.getElementById('s-out').textContent=puFmt(out/100);
  document.getElementById('s-net').textContent=puFmt((inn-out)/100,true);
  document.getElementById('s-day').style.display=day?'':'none';
  document.getElementById('s-dayv').textContent=day;
  none.style.display=n?'none':'block'}
// What the reader chose stays across reloads of this page view (a render redraws the page under them): kept in the
// view's session storage by value, not by a place in the tables a new render renumbers, with the address it was
// chosen under. A jump (another address) starts afresh.
var KEEP='pu-ledger-filters';
function keep(){try{var a=sel.account.value,c=sel.category.value,k=sel.card.value;
 sessionStorage.setItem(KEEP,JSON.stringify({hash:location.hash,account:a===''?null:A[+a],month:sel.month.value,
  category:c===''?null:C[+c],card:k===''?null:CARDS[+k].id,q:q.value,day:day}))}catch(e){}}
function kept(){try{var k=JSON.parse(sessionStorage.getItem(KEEP));
 return k&&typeof k==='object'&&k.hash===location.hash?k:null}catch(e){return null}}
function narrowed(k){return !!(k&&(k.account!=null||k.month||k.category!=null||k.card!=null||k.q||k.day))}
function filter(){
  var a=sel.account.value, m=sel.month.value, c=sel.category.value, k=sel.card.value, t=q.value.trim().toLowerCase();
  var ai=a===''?-1:+a, ci=c===''?-1:+c, ki=k===''?-1:+k; view=[];
  var inn=0,out=0;
  for(var i=0;i<N;i++){
    if(ai>=0&&AC[i]!==ai)continue; if(ci>=0&&CC[i]!==ci)continue;
    if(m&&DAYS[DAY[i]].lastIndexOf(m,0)!==0)continue; if(day&&DAYS[DAY[i]]!==day)continue;
    if(ki>=0&&cardsOf(i).indexOf(ki)<0)continue;
    if(t&&low[PC[i]].indexOf(t)<0&&lowm[MC[i]].indexOf(t)<0&&lowc[CC[i]].indexOf(t)<0)continue;
    view.push(i); if(AM[i]>0)inn+=AM[i]; else out-=AM[i]}
  totals(view.length,inn,out);
  vs.style.height=(view.length*RH)+'px';
  drawn=[-1,-1]; draw(); keep();
}
function rowHtml(i){var h=[],cat=C[CC[i]],f=FL[i],py=PY[PC[i]],mm=MC[i]?MEMO[MC[i]]:'',a=A[AC[i]],d=DAY[i];
  h.push('<div class="lg-row lg-r" data-i="'+i+'">');
  h.push('<div title="'+puEsc(DAYS[d])+'">'+puEsc(DT[d])+'</div><div class="acct" title="'+puEsc(a)+'">'+puEsc(a)+'</div>');
  h.push('<div title="'+puEsc(py+(mm?' — '+mm:''))+'">'+((f&1)?'<span class="prov" title="From the bank feed, not filed yet">PROVISIONAL</span>':'')+puEsc(py)+
    (mm?'<span class="memo">'+puEsc(mm)+'</span>':'')+'</div>');
  h.push('<div><span class="cat'+(cat==='Uncategorized'?' unc':((f&4)?'':' auto'))+'" data-act="cat" title="Change the category">'+puEsc(cat)+'</span></div>');
  h.push('<div class="amt"><span class="num '+(AM[i]<0?'':'pos')+'">'+puFmt(AM[i]/100)+'</span></div>');
  var ch=cardsOf(i),s='';
  for(var j=0;j<ch.length&&j<2;j++){var cd=CARDS[ch[j]];s+='<span class="chip" style="background:'+puEsc(cd.color)+'" title="'+puEsc(cd.name)+'">'+puEsc((cd.emoji?cd.emoji+' ':'')+cd.name)+'</span>'}
  if(ch.length>2)s+='<span class="chip" style="background:var(--muted)">+'+(ch.length-2)+'</span>';
  if(CARDS.length)s+='<button type="button" class="tagbtn" data-act="tag" title="Put this row on a card, or take it off">'+(ch.length?'±':'+ card')+'</button>';
  h.push('<div class="chips">'+s+'</div></div>');return h.join('')}
function draw(){
  var top=vs.getBoundingClientRect().top, vh=window.innerHeight||800;
  var a=Math.max(0,Math.floor(-top/RH)-30), b=Math.min(view.length,Math.ceil((vh-top)/RH)+30);
  if(a===drawn[0]&&b===drawn[1])return; drawn=[a,b];
  var h=[];for(var k=a;k<b;k++)h.push(rowHtml(view[k]));
  body.style.top=(a*RH)+'px'; body.innerHTML=h.join('');
}
window.addEventListener('scroll',draw,{passive:true}); window.addEventListener('resize',function(){drawn=[-1,-1];draw()});
// what is typed or chosen while the rows are on their way is kept for when they arrive
[sel.account,sel.month,sel.category,sel.card,q].forEach(function(s){s.addEventListener('input',function(){touched=true})});
(function(){var F=null;try{F=JSON.parse(document.getElementById('lg-first').getAttribute('data-rows'))}catch(e){}
 if(!F||Object.keys(puParams()).length||narrowed(kept()))return;
 use(F);for(var i=0;i<N;i++)view.push(i);totals(F.sum[0],F.sum[1],F.sum[2]);draw()})();
function start(D){
use(D);
[sel.account,sel.month,sel.category,sel.card].forEach(function(s){s.addEventListener('change',function(){day='';filter()})});
q.addEventListener('input',filter);
document.getElementById('s-dayx').addEventListener('click',function(e){e.preventDefault();day='';filter()});
function closeMenu(){menu.style.display='none';menu.removeAttribute('data-i')}
body.addEventListener('click',function(e){
  var t=e.target.closest('[data-act]');if(!t)return;var i=+t.closest('.lg-r').getAttribute('data-i');
  if(t.getAttribute('data-act')==='cat'){puPost({type:'pick-category',payee:PY[PC[i]],current:C[CC[i]]});return}
  var h=[];for(var k=0;k<CARDS.length;k++){var cd=CARDS[k];if(cd.id.length>99)continue;
    h.push('<label><input type="checkbox" data-k="'+k+'"'+(cardsOf(i).indexOf(k)>=0?' checked':'')+'><span class="dot" style="background:'+puEsc(cd.color)+'"></span><span class="nm" title="'+puEsc(cd.name)+'">'+puEsc((cd.emoji?cd.emoji+' ':'')+cd.name)+'</span></label>')}
  menu.innerHTML=h.join('')||'<div class="muted" style="padding:6px 8px">No cards yet</div>';
  var b=t.getBoundingClientRect();menu.style.display='block';menu.setAttribute('data-i',i);
  menu.style.top=(window.scrollY+b.bottom+4)+'px';menu.style.left=Math.max(8,window.scrollX+b.right-menu.offsetWidth)+'px';
  e.stopPropagation();
});
menu.addEventListener('change',function(e){var cb=e.target;if(!cb.matches('input[data-k]'))return;
  var i=+menu.getAttribute('data-i'),k=+cb.getAttribute('data-k'),on=cb.checked;
  if(KEY[i].length>499)return;
  var ch=cardsOf(i).slice(),p=ch.indexOf(k);if(on&&p<0)ch.push(k);if(!on&&p>=0)ch.splice(p,1);CD[i]=ch;
  puPost({type:'tag',key:KEY[i],card:CARDS[k].id,on:on});drawn=[-1,-1];draw()});
document.addEventListener('click',function(e){if(!menu.contains(e.target))closeMenu()});
function setSel(s,v){s.value=v;if(s.value!==v)s.value=''}
function str(v){return typeof v==='string'?v:''}
// the filters kept before a reload, where this render still has what they name
function restore(k){
  setSel(sel.account,'');setSel(sel.month,'');setSel(sel.category,'');setSel(sel.card,'');
  if(typeof k.account==='string'){var ai=idx(A,k.account);if(ai>=0)setSel(sel.account,String(ai))}
  setSel(sel.month,str(k.month));
  if(typeof k.category==='string'){var ci=idx(C,k.category);if(ci>=0)setSel(sel.category,String(ci))}
  if(typeof k.card==='string'){for(var j=0;j<CARDS.length;j++)if(CARDS[j].id===k.card)setSel(sel.card,String(j))}
  q.value=str(k.q);day=str(k.day).slice(0,10)}
// a jump, or with `k` the page reloaded under the same address: the jump's note, the reader's own filters
function jump(p,k){
  var msg='';
  setSel(sel.account,'');setSel(sel.month,'');setSel(sel.category,'');setSel(sel.card,'');q.value='';day='';
  if(p.account!==undefined){var ai=idx(A,p.account);if(ai>=0)setSel(sel.account,String(ai));else msg='No rows for the account “'+puEsc(p.account)+'” yet.'}
  if(p.month)setSel(sel.month,p.month.slice(0,7));
  if(p.day){day=p.day.slice(0,10)}
  if(p.category!==undefined){var ci=idx(C,p.category);if(ci>=0)setSel(sel.category,String(ci))}
  if(p.card!==undefined){for(var j=0;j<CARDS.length;j++)if(CARDS[j].id===p.card)setSel(sel.card,String(j))}
  if(p.q)q.value=p.q;
  if(p.via){var w=p.what||p.account||'';var s='<b>'+puEsc(p.via)+':</b> '+puEsc(w);
    if(p.bal)s+=' — balance <span class="num">'+puFmt(parseFloat(p.bal))+'</span>'+(p.asof?' as of '+puEsc(puDay(p.asof)):'');
    msg=s+(msg?'<br>'+msg:'')}
  banner.innerHTML=msg;banner.style.display=msg?'block':'none';
  if(k)restore(k);
  filter();
  if(!k&&(p.account!==undefined||p.day||p.month||p.via))window.scrollTo(0,0);
}
puOnJump(function(p){jump(p,null)});
var p0=puParams();
if(touched&&!Object.keys(p0).length)filter();else jump(p0,touched?null:kept());
src.setAttribute('data-ready','1');
}
})();
"""


def _cards_of_rows(membership, cards, order):
    """Each row's cards in the page's order (`order`: the rows' places), as the places of `cards` on a list, 0 for
    a row on none. `membership`: cardlib.CardRows of the rows."""
    on = {}
    for i, card in enumerate(cards):
        for place, _hand in membership.places_of(card)[0]:
            held = on.get(place)
            if held is None:
                on[place] = [i]
            else:
                held.append(i)
    return list(map(on.get, order, repeat(0)))


# An index column goes out as text, a character a row (the index plus BASE), while its table is small enough:
# such text is written and parsed many times faster than as many numbers. From "]" up to the surrogates no
# character needs escaping in JSON or HTML.
BASE = 0x5D
WIDEST = 0xD800 - BASE


def _indexed(values, first=()):
    """A column as a table of its distinct values in first-seen order (after `first`) and each row's place in it,
    packed as text where it fits."""
    table = dict.fromkeys(first)
    table.update(dict.fromkeys(values))
    if len(table) > WIDEST:
        place = {v: i for i, v in enumerate(table)}
        return list(table), list(map(place.__getitem__, values))
    place = {v: chr(BASE + i) for i, v in enumerate(table)}
    return list(table), "".join(map(place.__getitem__, values))


def _narrowed(table, column, first=()):
    """The part of an indexed column that a slice of it uses: a table of just those values, renumbered."""
    index = [ord(c) - BASE for c in column] if isinstance(column, str) else column
    return _indexed([table[i] for i in index], first)


def _newest_first(dates, keys, rising):
    """The rows' places sorted by date and key, newest first (an array); rows alike keep their order. `rising()`:
    whether the rows come in date order (pagelib.in_date_order of their columns)."""
    try:
        if rising():
            # the rows come in date order (the ledger's columns do): each day's rows are sorted by key alone
            out = array("I")
            end = len(dates)
            while end:
                start = bisect_left(dates, dates[end - 1], 0, end)
                out.extend(sorted(range(start, end), key=keys.__getitem__, reverse=True))
                end = start
            return out
        # one text per row sorts as the pair does (dates of one length, or none holding a NUL) and many times faster
        if all(len(d) == 10 for d in set(dates)):
            both = list(map(str.__add__, dates, keys))
        else:
            both = list(map(str.__add__, map(str.__add__, dates, repeat("\0")), keys))
    except TypeError:
        both = list(zip(dates, keys))
    return array("I", sorted(range(len(dates)), key=both.__getitem__, reverse=True))


def _in_order(places, order):
    """A column of places (an array, or a list) in the page's order, in a column of the same kind: an array holds
    a place in a byte or two where a list holds an object for every place past 255."""
    if isinstance(places, array):
        return array(places.typecode, map(places.__getitem__, order))
    return list(map(places.__getitem__, order))


def _json(value):
    return json.dumps(value, ensure_ascii=False, allow_nan=False, check_circular=False, separators=(",", ":"))


# the bytes of the characters JSON escapes: in UTF-8 no other character's bytes include them
_ESCAPED = bytes(range(0x20)) + b"\\"


def _texts_json(texts):
    """_json of a list of texts as UTF-8, in pieces: joined as they are when none holds a character JSON escapes
    (the rows' keys), without copying the joined text again."""
    if texts:
        joined = '","'.join(texts).encode("utf-8")
        if joined.count(b'"') == 2 * (len(texts) - 1) and len(joined.translate(None, _ESCAPED)) == len(joined):
            return [b'["', joined, b'"]']
    return [_json(texts).encode("utf-8")]


# the members that hold nothing but whole numbers and lists of them: the amounts in cents and each row's cards
_NUMBERS = ("amt", "card")


def _numbers_json(values):
    """_json of a list of whole numbers and lists of them, as UTF-8: Python writes such a list as JSON does but
    for the blank after each comma, and writes it without an object per item."""
    return repr(values).replace(", ", ",").encode("ascii")


FIRST = 50   # rows drawn from the page itself while the data file is on its way: more than a tall window shows


def _indexed_places(table, places, first=()):
    """_indexed of the texts `table` gives the rows at `places` (in the page's order), worked out per distinct
    place rather than per row."""
    byte_places = isinstance(places, array) and places.typecode == "B"
    if byte_places:
        places = places.tobytes()
    distinct = dict.fromkeys(places)
    texts = dict.fromkeys(first)
    texts.update(dict.fromkeys(map(table.__getitem__, distinct)))
    if len(texts) > WIDEST:
        where = {v: i for i, v in enumerate(texts)}
        return list(texts), [where[table[p]] for p in places]
    if byte_places and BASE + len(texts) <= 0x100:
        # a byte a place and a character of one byte a text: the column is the places' bytes translated
        where = {v: BASE + i for i, v in enumerate(texts)}
        to = bytearray(0x100)
        for p in distinct:
            to[p] = where[table[p]]
        return list(texts), places.translate(to).decode("latin-1")
    where = {v: chr(BASE + i) for i, v in enumerate(texts)}
    char_of = {p: where[table[p]] for p in distinct}
    return list(texts), "".join(map(char_of.__getitem__, places))


def build(columns, cards, tags, untags, today, cards_problem=""):
    """The page and its data file (a list of byte strings, one after another) from the ledger's columns
    (pagelib.ledger_columns)."""
    title = "Ledger"
    n = columns.n
    if not n:
        body = P.top(title) + P.empty_state(
            "Every transaction shows here: the rows of the statements you import and what the bank link brings "
            "in. Import a statement (+ → Import statements…) or link your bank under Setup.",
            title="No transactions yet", actions=[("Open the budget page", {"type": "open", "tab": "budget"})])
        return P.page(title, body, tab="ledger", extra_css=CSS), None

    # The rows go out as columns, not as one small array each: a million rows parse in the page in half the time.
    # Each text column is taken as the places of its rows in its table, put in the page's order (newest first);
    # a text is looked up once per distinct place, not once per row.
    texts = columns.texts
    dates, keys = columns.date, columns.key
    order = _newest_first(dates, keys, lambda: P.in_date_order(columns))
    in_order = lambda values: list(map(values.__getitem__, order))  # noqa: E731
    typed_table, typed_places = texts["category"]
    typed = [4 if t else 0 for t in typed_table]
    bits = bytes(map(typed.__getitem__, typed_places))
    if columns.provisional:
        bits = bytes(b | 1 if p else b for b, p in zip(bits, columns.provisional))
    if columns.pending:
        bits = bytes(b | 2 if q else b for b, q in zip(bits, columns.pending))
    # a flag a character, each of one byte
    flags = bytes(map(bits.__getitem__, order)).translate(bytes(range(BASE, BASE + 8)) + bytes(0x100 - 8))
    flags = flags.decode("latin-1")
    del bits
    cents = list(map(round, map((100.0).__mul__, map(columns.amount.__getitem__, order))))  # as tavlib.cents
    acct_table, acct_places = texts["account"]
    cat_table, cat_places = texts["cat"]
    payee_table, payee_places = texts["payee"]
    memo_table, memo_places = texts["memo"]
    acct_places, cat_places, payee_places, memo_places = (
        _in_order(places, order) for places in (acct_places, cat_places, payee_places, memo_places))
    accts, acct_col = _indexed_places(acct_table, acct_places)
    cats, cat_col = _indexed_places(cat_table, cat_places)
    payees, payee_col = _indexed_places(payee_table, payee_places)
    memos, memo_col = _indexed_places(memo_table, memo_places, ("",))
    dates = in_order(dates)
    tag_cards = [c for c in cards]
    if tag_cards:
        keys = in_order(keys)
        on = _cards_of_rows(P.card_rows(columns, tags, untags), tag_cards, order)
    else:
        keys, on = [], []   # a row's key only tags it onto a card: without cards it stays out of the data
    # newest first, each day's rows lie together: the day column goes out as a count of rows per day
    days = sorted(set(dates), reverse=True)
    rising = dates[::-1]
    per_day = {d: bisect_right(rising, d) - bisect_left(rising, d) for d in days}

    cards_data = [{"id": c["id"], "name": c["name"], "emoji": c.get("emoji") or "", "color": _color(c.get("color"))}
                  for c in tag_cards]
    data = {"days": days, "daytext": [P.fmt_day(d, year=True) for d in days], "dayn": [per_day[d] for d in days],
            "accts": accts, "cats": cats, "payees": payees, "memos": memos, "cards": cards_data,
            "acct": acct_col, "payee": payee_col, "cat": cat_col, "amt": cents, "flag": flags, "memo": memo_col,
            "key": keys, "card": on}
    # the file as UTF-8 a member at a time: one emoji in a card's name would make the whole text four bytes a
    # character, and copying such a text costs more than writing it
    members = []
    for name, value in data.items():
        members.append(('%s"%s":' % ("," if members else "", name)).encode("utf-8"))
        if name == "key":
            members += _texts_json(value)
        elif name in _NUMBERS:
            members.append(_numbers_json(value))
        else:
            members.append(_json(value).encode("utf-8"))
    body = hashlib.sha256(b"{")
    for piece in members:
        body.update(piece)
    body.update(b"}")
    token = body.hexdigest()[:20]
    # the file's bytes as pieces, written one after another: joined they would be copied once more
    data_text = [b'{"v":', json.dumps(token).encode("utf-8"), b","] + members + [b"}"]
    del members

    # the newest rows and the totals of them all, for the page to show before the data file is read
    k = min(FIRST, n)
    first_per_day = Counter(dates[:k])
    first_days = days[:len(first_per_day)]
    first = {"days": first_days, "daytext": data["daytext"][:len(first_days)],
             "dayn": [first_per_day[d] for d in first_days],
             "cards": cards_data, "amt": cents[:k], "flag": flags[:k], "key": keys[:k], "card": on[:k],
             "sum": [n, sum(filter((0).__lt__, cents)), -sum(filter((0).__gt__, cents))]}
    first["accts"], first["acct"] = _narrowed(accts, acct_col[:k])
    first["cats"], first["cat"] = _narrowed(cats, cat_col[:k])
    first["payees"], first["payee"] = _narrowed(payees, payee_col[:k])
    first["memos"], first["memo"] = _narrowed(memos, memo_col[:k], ("",))
    first_text = json.dumps(first, ensure_ascii=False, allow_nan=False, separators=(",", ":"))

    months = sorted({d[:7] for d in days}, reverse=True)
    opt = lambda v, label: '<option value="%s">%s</option>' % (P.esc(v), P.esc(label))  # noqa: E731
    filters = ('<div class="lg-filters">'
               '<select id="f-account" aria-label="Account"><option value="">All accounts</option>%s</select>'
               '<select id="f-month" aria-label="Month"><option value="">All months</option>%s</select>'
               '<select id="f-category" aria-label="Category"><option value="">All categories</option>%s</select>'
               '<select id="f-card" aria-label="Card"%s><option value="">Any card</option>%s</select>'
               '<input id="f-q" type="search" placeholder="Search payee, memo, category" aria-label="Search">'
               '</div>'
               % ("".join(opt(str(i), a) for i, a in sorted(enumerate(accts), key=lambda e: e[1].casefold())),
                  "".join(opt(m, P.fmt_month(m)) for m in months),
                  "".join(opt(str(i), c) for i, c in sorted(enumerate(cats), key=lambda e: e[1].casefold())),
                  "" if tag_cards else ' style="display:none"',
                  "".join(opt(str(i), (c["emoji"] + " " if c.get("emoji") else "") + c["name"]) for i, c in enumerate(tag_cards))))
    summary = ('<div class="lg-sum"><span><b id="s-count"></b></span>'
               '<span>in <b class="num pos" id="s-in"></b></span><span>out <b class="num" id="s-out"></b></span>'
               '<span>net <b class="num" id="s-net"></b></span>'
               '<span id="s-day" style="display:none">day <b id="s-dayv"></b> <a href="#" class="pu-link" id="s-dayx">show all days</a></span>'
               '</div>')
    provisional = sum(map(bool, columns.provisional or ()))
    sub = "%s rows · %s to %s" % (P.fmt_num(n), P.fmt_date(dates[-1]), P.fmt_date(dates[0]))
    if provisional:
        sub += " · %s provisional from the bank feed" % P.fmt_num(provisional)
    body = [P.top(title, sub),
            '<div class="pu-banner" id="lg-banner" style="display:none"></div>',
            '<div class="pu-banner">%s — the cards are left out until it is fixed.</div>' % P.esc(cards_problem)
            if cards_problem else "",
            '<div class="lg-bar">%s%s</div>' % (filters, summary),
            '<div class="lg-table%s"><div class="lg-row lg-th"><div>Date</div><div>Account</div><div>Payee</div>'
            '<div>Category</div><div class="amt">Amount</div><div>%s</div></div>'
            '<div id="lg-vs" style="position:relative;height:%dpx"><div id="lg-rows" style="position:absolute;left:0;right:0;top:0"></div></div>'
            '<div id="lg-none">No rows match these filters.</div></div>'
            % ("" if tag_cards else " lg-nocards", "Cards" if tag_cards else "", 38 * n),
            '<div id="lg-menu" role="menu"></div>',
            '<p class="pu-note">Click a category to change it for that payee. Grey categories come from the rules; '
            'categories typed by hand are shown in full colour.</p>',
            '<div id="lg-src" hidden data-src="%s" data-v="%s"></div>' % (DATA, P.esc(token)),
            '<div id="lg-first" hidden data-rows="%s"></div>' % P.esc(first_text)]
    return P.page(title, "".join(body), tab="ledger", extra_css=CSS, script=SCRIPT), data_text


def _color(c):
    c = (c or "").strip()
    if len(c) == 7 and c.startswith("#") and all(ch in "0123456789abcdefABCDEF" for ch in c[1:]):
        return c
    return "#8e8e93"


def main():
    columns = P.ledger_columns(include_provisional=True)
    problem = ""
    try:
        _top, cards, tags, untags = cardlib.read_cards_file(P.data_path("cards.json"))
    except cardlib.CardsError as e:   # the rows still show; the card tool reports the file
        cards, tags, untags, problem = [], {}, {}, str(e)
    page, data = build(columns, cards, tags, untags, P.today(), problem)
    # the data file first: a page never names rows that are not there yet (a page finding an older file waits)
    if data is not None:
        P.write_page(DATA, data)
    P.write_page(PAGE, page)
    print("ledger.html written (%d rows)" % columns.n)
    return 0
