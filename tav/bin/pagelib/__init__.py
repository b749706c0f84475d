"""The page kit shared by the page generators.

Every page is one self-contained HTML file: inline CSS and JS, inline SVG charts, system fonts, nothing from the
network. The application adds the class "pu-app" to <html> and toggles "pu-private" through its own
`window.__puSetPrivate`; in private mode everything marked as a number (class "num") and every chart (svg.chart)
is blurred while labels and dates stay readable.

The code is in five modules, each name found here too: text (markup escaped, the money and day texts), frame (the
page shell, its heading, the panels' building blocks, the links and buttons that post messages), charts, data (the
rows and files the pages share) and run (writing a page, running a generator and a whole render in one process).

Public API (keep these names stable; other generators import them):
  page(title, body, *, tab, extra_css="", script="", head="") -> str
  esc(text), attr(text), Markup(text), script_json(obj)
  fmt_money(x, *, cents=True, sign=False), fmt_price(x), fmt_shares(x), fmt_num(x), fmt_pct(x),
  num(x, *, signed=False, cls="", cents=True), money_forms_json()
  fmt_date(iso), fmt_day(iso, *, other_year=False, year=False), fmt_range(first, last), fmt_month(yyyy_mm),
  month_name(yyyy_mm), weekday_names(), day_forms_json(): days in the person's forms (tavlib.days)
  ended(text): a sentence's end with its full stop, none added after a day's own ("12. Dez.")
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
puParams() (the fragment as an object, "n" dropped, values decoded), puOnJump(fn) (called on load and on hashchange
with the params), puFmt(x) (money), puCount(n) (a whole number grouped as the person groups digits),
puRound(x, places) (the magnitude's whole and decimal digits, rounded as money is), puGroup(digits) (whole digits
grouped as the person groups them), puMonth(m) (a month's short name, 1 to 12), puDay(iso, form) (a day in the
person's "medium" or "day" form; as it stands where none are told), puEsc(text). Clicks on any element with a
data-msg attribute post that JSON message.
"""
import os
import sys

# the tools' folder, where render_stamp and theme_lib are
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

from .charts import _axis, _nice_step, _short_money, bar_chart, fmt_short, line_chart, sparkline  # noqa: E402,F401
from .data import (MAX_JSON_BYTES, Categorizer, _shared, card_rows, categorized, hold_rows,  # noqa: E402,F401
                   coverage_rows, data_path, in_date_order, ledger_columns, ledger_rows, read_json, used_texts)
from .frame import (BASE_CSS, BASE_JS, _TAIL_JS, empty_state, hash_of, hbar, holdings_unknown,  # noqa: E402,F401
                    msg_attrs, msg_button, open_attrs, open_link, page, section, stat, stats, top)
from .run import (_SEQUENCE_BUDGET, _drawn_here, _inputs_now, _reason, _restyled, _run_in_sequence,  # noqa: E402,F401
                  _run_main, _stamped, run, write_page)
from .text import (MINUS, Markup, _date, _finite, attr, day_forms_json, ended, esc, fmt_date, fmt_day,  # noqa: E402,F401
                   fmt_month, fmt_price, fmt_range, fmt_shares, fmt_money, fmt_num, fmt_pct, money_forms_json,
                   month_name, num, script_json, today, weekday_names)
