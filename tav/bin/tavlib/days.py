"""Days as the person reads them: the forms of their locale, told by the application, and a day written in them.

The tools run with LANG fixed to en_US.UTF-8, so the application sets PURSLET_DAYS to one compact JSON object with
the forms of the person's locale (src/engine/MoneyForms.h builds it):

  "medium"   the medium form of a day with its year: "MMM d, yyyy" in the US, "d. MMM yyyy" in Germany
  "day"      the same without the year: "MMM d", "d. MMM", "M月d日"
  "weekday"  the medium form with the weekday: "ddd, MMM d, yyyy", "ddd, d. MMM yyyy"
  "month"    a month of a year: "MMMM yyyy", "yyyy年M月"; its month names are those a month has standing alone
  "months", "monthsLong"            the twelve month names, short and whole, as they stand in a day
  "monthsAlone", "monthsLongAlone"  the same standing alone (a column's head, a month of a year)
  "weekdays"                        the seven short weekday names, Monday first
  "zero"     only where the locale writes a day's numbers in digits other than 0 to 9: its 0 (the rest follow it)

A pattern is written as the application's own windows write theirs: d, dd, ddd (the weekday), M, MM, MMM, MMMM,
yy and yyyy, other marks as they stand, and text between single quotes ('' for a quote). A value that does not read
whole is taken as no value, never half of one: the days are then written as the tools always wrote them, "14 Dec",
"Mon 14 Dec 2026", "December 2026".
"""

import collections
import re
import unicodedata

from .outside import told_forms

DAYS_VARIABLE = "PURSLET_DAYS"


class DayForms(collections.namedtuple(
        "DayForms", "medium day weekday month months monthsLong monthsAlone monthsLongAlone weekdays zero")):
    """The forms of one locale: four patterns, five lists of names and the digit 0 (see the module's text)."""


_SHORT = ("Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec")
_LONG = ("January", "February", "March", "April", "May", "June", "July", "August", "September", "October",
         "November", "December")
# The forms the tools wrote before they were told any: what a page says where the application gives none.
PLAIN = DayForms("d MMM yyyy", "d MMM", "ddd d MMM yyyy", "MMMM yyyy", _SHORT, _LONG, _SHORT, _LONG,
                 ("Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"), "0")

_LISTS = {"months": 12, "monthsLong": 12, "monthsAlone": 12, "monthsLongAlone": 12, "weekdays": 7}
_PATTERNS = ("medium", "day", "weekday", "month")
# What a pattern may hold: a quoted text, a field, or marks that are no letters.
_PIECE = re.compile(r"'(?:[^']|'')*'|d{1,4}|M{1,4}|yyyy|yy|[^A-Za-z']+")
_forms_cache = {}


def day_forms(text=None):
    """The person's day forms from PURSLET_DAYS (or `text`); PLAIN when it is unset or does not read whole."""
    return told_forms(DAYS_VARIABLE, text, _forms_cache, _read_forms, PLAIN)


def _name_ok(name):
    return isinstance(name, str) and 0 < len(name) <= 64 and not any(c in "<>&\n\r" for c in name)


def _read_forms(raw):
    for key, count in _LISTS.items():
        names = raw.get(key)
        if not (isinstance(names, list) and len(names) == count and all(_name_ok(n) for n in names)):
            return PLAIN
    for key in _PATTERNS:
        if _pieces(raw.get(key)) is None:
            return PLAIN
    zero = raw.get("zero", "0")
    if not (isinstance(zero, str) and len(zero) == 1 and unicodedata.digit(zero, None) == 0
            and all(unicodedata.digit(chr(ord(zero) + n), None) == n for n in range(10))):
        return PLAIN
    return DayForms(*(tuple(raw[k]) if k in _LISTS else raw.get(k, "0") for k in DayForms._fields))


def _pieces(pattern):
    """A pattern as its pieces, or None when it is no pattern of a day (a letter outside quotes that is no field,
    a field the forms do not write, no day in it at all)."""
    if not isinstance(pattern, str) or not 0 < len(pattern) <= 64:
        return None
    pieces, at = [], 0
    while at < len(pattern):
        m = _PIECE.match(pattern, at)
        if not m:
            return None
        pieces.append(m.group())
        at = m.end()
    if "dddd" in pieces or not any(p[0] in "dMy" for p in pieces):
        return None
    return tuple(pieces)


def _number(text, forms):
    """Digits 0 to 9 written in the locale's own."""
    if forms.zero == "0":
        return text
    return "".join(chr(ord(forms.zero) + int(c)) for c in text)


def _field(piece, day, forms, alone):
    letter, n = piece[0], len(piece)
    if letter == "y":
        return _number("%04d" % day.year if n == 4 else "%02d" % (day.year % 100), forms)
    if letter in "dM" and n <= 2:
        value = day.day if letter == "d" else day.month
        return _number(str(value) if n == 1 else "%02d" % value, forms)
    if letter == "d":
        return forms.weekdays[day.weekday()]
    if letter == "M":
        short, long = (forms.monthsAlone, forms.monthsLongAlone) if alone else (forms.months, forms.monthsLong)
        return (short if n == 3 else long)[day.month - 1]
    if letter == "'":
        return piece[1:-1].replace("''", "'") if len(piece) > 2 else "'"
    return piece


def write_day(day, form, forms=None, *, short_months=False, short_year=False):
    """`day` (a datetime.date) in the form `form` of `forms` ("medium", "day", "weekday" or "month"): "3. Okt.
    2026", "Oct 3". A month of a year takes the month's name standing alone; `short_months` writes it short ("Dez.
    2026"), `short_year` with two digits of the year ("Dec 26")."""
    forms = forms or day_forms()
    alone = form == "month"
    out = []
    for piece in _pieces(getattr(forms, form)):
        if short_months and piece == "MMMM":
            piece = "MMM"
        if short_year and piece == "yyyy":
            piece = "yy"
        out.append(_field(piece, day, forms, alone))
    return "".join(out)


def month_name(month, forms=None):
    """The short name of a month (1 to 12) standing alone: "Dec", "Dez.", "déc."."""
    return (forms or day_forms()).monthsAlone[month - 1]


def weekday_names(forms=None):
    """The short weekday names, Monday first."""
    return (forms or day_forms()).weekdays

