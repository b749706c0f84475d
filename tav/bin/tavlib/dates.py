"""Dates: reading the many ways statements write them, today, and the years a date may fall in."""

import functools
import os
import re
from datetime import date

_RAISE = object()
MIN_YEAR = 1900


_MONTHS = {m: i + 1 for i, m in enumerate(
    ["jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec"])}
_MONTHS.update({"sept": 9, "janv": 1, "févr": 2, "fevr": 2, "mars": 3, "avr": 4, "mai": 5, "juin": 6,
                "juil": 7, "août": 8, "aout": 8, "déc": 12, "mär": 3, "mrz": 3, "okt": 10, "dez": 12,
                "ene": 1, "abr": 4, "ago": 8, "dic": 12, "set": 9, "out": 10, "fev": 2})


def _mk(y, m, d):
    # Only a year written with two digits is widened; "0024" stays year 24.
    if isinstance(y, str):
        y = int(y) + (2000 if int(y) < 70 else 1900) if len(y) == 2 else int(y)
    return date(y, m, d).isoformat()


def parse_date(text, default=_RAISE, dayfirst=False):
    """Read a date text as "yyyy-MM-dd".

    Accepts 2024-01-05, 2024/01/05, 2024:01:05, 20240105 (also OFX stamps such as
    20240105120000.000[-5:EST]), 01/05/2024, 1/5/24, 05.01.2024 (always day
    first), 05-Jan-2024, 5 Jan 2024, Jan 5, 2024 and January 5 2024. Slashed
    dates are month first unless `dayfirst`. Raises ValueError, or returns
    `default` when one is given."""
    try:
        return _parse_date(text, dayfirst)
    except (ValueError, TypeError, AttributeError):
        if default is _RAISE:
            raise ValueError("not a date: %r" % (text,))
        return default


@functools.lru_cache(maxsize=4096)
def _parse_date(text, dayfirst):
    s = str(text).strip()
    m = re.fullmatch(r"(\d{4})([-/.:])(\d{1,2})\2(\d{1,2})(?:[T ].*)?", s)
    if m:
        return _mk(m.group(1), int(m.group(3)), int(m.group(4)))
    m = re.fullmatch(r"(\d{4})(\d{2})(\d{2})(?:\d{0,6}(?:\.\d+)?)?(?:\s*\[.*\])?", s)
    if m:
        return _mk(m.group(1), int(m.group(2)), int(m.group(3)))
    m = re.fullmatch(r"(\d{1,2})\.(\d{1,2})\.(\d{2}|\d{4})", s)
    if m:
        return _mk(m.group(3), int(m.group(2)), int(m.group(1)))
    m = re.fullmatch(r"(\d{1,2})[/-](\d{1,2})[/-](\d{2}|\d{4})", s)
    if m:
        a, b, y = int(m.group(1)), int(m.group(2)), m.group(3)
        if dayfirst or a > 12:
            return _mk(y, b, a)
        return _mk(y, a, b)
    low = s.lower().replace(",", " ").replace(".", " ")
    m = re.fullmatch(r"(\d{1,2})[\s-]+([^\W\d_]+)[\s-]+(\d{2}|\d{4})", low)
    if m:
        mon = _month(m.group(2))
        return _mk(m.group(3), mon, int(m.group(1)))
    m = re.fullmatch(r"([^\W\d_]+)[\s-]+(\d{1,2})(?:st|nd|rd|th)?[\s-]+(\d{4}|\d{2})", low)
    if m:
        mon = _month(m.group(1))
        return _mk(m.group(3), mon, int(m.group(2)))
    raise ValueError("bad date")


def _month(word):
    w = word.lower()
    if w in _MONTHS:
        return _MONTHS[w]
    if w[:3] in _MONTHS and len(w) >= 3:
        full = ["january", "february", "march", "april", "may", "june", "july", "august",
                "september", "october", "november", "december"]
        if w in full or len(w) <= 4:
            return _MONTHS[w[:3]]
    raise ValueError("bad month")


def today_iso():
    """Today's date as "yyyy-MM-dd" (local time). $PURSLET_TODAY (yyyy-MM-dd) stands in for the clock where a test
    needs a fixed day, as it does for the page tools."""
    forced = os.environ.get("PURSLET_TODAY", "").strip()
    if forced:
        try:
            return date.fromisoformat(forced).isoformat()
        except ValueError:
            pass
    return date.today().isoformat()


def plausible_date(iso, today=None):
    """True for a "yyyy-MM-dd" text from MIN_YEAR to the end of next year."""
    if not isinstance(iso, str) or len(iso) != 10:
        return False
    try:
        y = int(iso[:4])
    except ValueError:
        return False
    return MIN_YEAR <= y <= (today or date.today()).year + 1


def date_range_text(today=None):
    return "%d to %d" % (MIN_YEAR, (today or date.today()).year + 1)


def typed_day(text, what):
    """A day a person typed, as the "yyyy-MM-dd" text it is, else ValueError saying what is wrong with `what`
    ("--since"): the one form a day is typed in for the tools, whatever the locale."""
    if not isinstance(text, str) or not re.fullmatch(r"\d{4}-\d{2}-\d{2}", text):
        raise ValueError("%s needs a yyyy-MM-dd day, not %s" % (what, _quoted(text)))
    try:
        return date.fromisoformat(text).isoformat()
    except ValueError:
        raise ValueError("%s %s is not a day of the calendar" % (what, text))


def check_day(text, what, today=None):
    """`text` as the "yyyy-MM-dd" day it writes (typed_day), within the years a date may fall in (plausible_date);
    else ValueError saying what is wrong with `what` ("--as-of", "the snapshot's date")."""
    day = typed_day(text, what)
    if not plausible_date(day, today):
        raise ValueError("%s %s is outside %s" % (what, day, date_range_text(today)))
    return day


def _quoted(value):
    if not isinstance(value, str):
        return {type(None): "nothing", bool: "true or false", list: "a list", dict: "an object"}.get(
            type(value), "a number")
    value = " ".join(value.split())
    return '"%s"' % (value if len(value) <= 40 else value[:40] + "\u2026")
