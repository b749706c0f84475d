"""The texts of the pages: markup escaped, money, numbers and days as the pages write them."""
import datetime
import html
import json
import math

import render_stamp
import tavlib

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
    """An amount in the person's currency, with two decimals (none with cents=False), rounded half away from zero
    on its decimal value: $1,234.56 / −$12.00 (a true minus sign) / 1.234,56 €; sign=True writes + for positive
    amounts."""
    return tavlib.money_text(_finite(x), 2 if cents else 0, sign=sign)


def fmt_price(x):
    """A price per share with the digits it has, two to four decimals: $8.215, $12.50."""
    return tavlib.money_text(_finite(x), 4, keep=2)


def fmt_num(x, digits=0):
    """A plain number in the person's marks, with `digits` decimals: 1,234 / 1.234,5."""
    x = _finite(x)
    s = tavlib.digits_text(x, digits)
    return (MINUS + s) if tavlib.rounded(x, digits) < 0 else s


def fmt_shares(x):
    """A number of shares with the digits it has, up to six decimals: 300, 12.5, 0.123457."""
    x = _finite(x)
    s = tavlib.digits_text(x, 6, keep=0)
    return (MINUS + s) if tavlib.rounded(x, 6) < 0 else s


def fmt_pct(x, digits=0):
    return fmt_num(_finite(x) * 100, digits) + "%"


def money_forms_json():
    """The person's money forms for a page's script (puFmt writes amounts with them)."""
    f = tavlib.money_forms()
    return script_json({"symbol": f.symbol, "decimal": f.decimal, "group": f.group, "before": f.before,
                        "gap": f.gap, "places": f.places, "groups": list(f.groups)})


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
    """A day with its weekday in the person's medium form: "Mon, Dec 14, 2026", "Mo., 14. Dez. 2026" ("Mon 14 Dec
    2026" where the application tells no forms); the text itself when it is not a date."""
    d = _date(iso)
    return tavlib.write_day(d, "weekday") if d else str(iso or "")


def fmt_day(iso, *, other_year=False, year=False):
    """"Dec 14", "14. Dez." ("14 Dec" where no forms are told); with `year`, the medium form with the year ("Dec 14,
    2026"); with other_year, that form when the year is not the current one (today())."""
    d = _date(iso)
    if not d:
        return str(iso or "")
    if year or (other_year and d.year != int(today()[:4])):
        return tavlib.write_day(d, "medium")
    return tavlib.write_day(d, "day")


def fmt_range(first, last, *, year=True):
    """Two days as a range, each as fmt_day writes it: "Aug 20, 2026 → Sep 12, 2026"."""
    return "%s \u2192 %s" % (fmt_day(first, year=year), fmt_day(last, year=year))


def fmt_month(ym, *, short=False, short_year=False):
    """"2026-12" -> "December 2026", "Dezember 2026", "2026年12月"; `short` writes the month's short name ("Dec
    2026"), `short_year` also the year's last two digits ("Dec 26")."""
    d = _date(str(ym)[:7] + "-01")
    if not d:
        return str(ym or "")
    return tavlib.write_day(d, "month", short_months=short or short_year, short_year=short_year)


def ended(text):
    """A sentence's last words with its full stop: a day that ends in one of its own ("12. Dez.") takes no other."""
    return text if text.endswith(".") else text + "."


def month_name(ym):
    """The short name of the month of "2026-12" (or of a day in it) standing alone: "Dec", "Dez."."""
    d = _date(str(ym)[:7] + "-01")
    return tavlib.month_name(d.month) if d else str(ym or "")


def weekday_names():
    """The short weekday names, Monday first."""
    return tavlib.weekday_names()


def day_forms_json():
    """The person's day forms for a page's script, or null where none are told: the application reads them off a
    page to tell whether it was drawn in other forms than the person's now."""
    f = tavlib.day_forms()
    if f is tavlib.PLAIN:
        return "null"
    forms = f._asdict()
    if forms["zero"] == "0":   # as the application writes them: the digit only where it is not 0
        del forms["zero"]
    return script_json(forms)


today = render_stamp.today
