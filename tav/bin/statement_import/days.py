"""The order of a statement's days ("03/04/2026": the 3rd of April or the 4th of March), settled by the whole file:
every day it writes (each date column, the period line, the lines above and below the rows) has to be a day of the
calendar under the order taken. Where both orders fit every day, the rows have to lie inside the period the file
states; then the file's other marks decide (decimal commas, a date column named in another language);
then the locale. Whatever decided is said in a note, unless the days themselves did."""

import os
import re
import unicodedata
from datetime import date

import tavlib

from .words import MONTH_NAMES

# a day written with its day and month as numbers, either way round: 03/04/2026, 3-4-26, 03/04 (no year)
_NUMERIC_DAY = re.compile(r"(\d{1,2})[/-](\d{1,2})(?:[/-](\d{2}|\d{4}))?$")
# the same inside a line of text
_NUMERIC_DAY_IN = re.compile(r"(?<![\d/.:-])(\d{1,2})[/-](\d{1,2})[/-](\d{4}|\d{2})(?![\d/:-])")
# territories of locales that write the month first
_MONTH_FIRST_LOCALES = frozenset(("US", "PH", "FM", "MH", "PW", "AS", "GU", "MP", "PR", "UM", "VI"))


def _fits(first, second, year, dayfirst):
    day, month = (first, second) if dayfirst else (second, first)
    if not 1 <= month <= 12:
        return False
    try:
        date(2000 if year is None else (int(year) + 2000 if len(year) == 2 else int(year)), month, day)
    except ValueError:
        return False
    return True


def orders_of(text):
    """The orders (True: day first, False: month first) under which `text` is a day; None for a text that is not a
    day written as two numbers and maybe a year (such a text fits either)."""
    m = _NUMERIC_DAY.match(text.strip())
    if not m:
        return None
    a, b, y = int(m.group(1)), int(m.group(2)), m.group(3)
    return {o for o in (True, False) if _fits(a, b, y, o)}


def days_in_line(line):
    """The texts in a line of words that are days written as numbers with their year: "Period 01/11/2026 -
    30/11/2026" (without the year, "1/13" may be a page's number)."""
    return [m.group(0) for m in _NUMERIC_DAY_IN.finditer(line)]


def read_day(text, dayfirst):
    """`text` as "yyyy-MM-dd" under the order taken, or None: a day that only the other order makes real is not
    read the other way round."""
    s = text.strip()
    m = _NUMERIC_DAY.match(s)
    if m and m.group(3) and not _fits(int(m.group(1)), int(m.group(2)), m.group(3), dayfirst):
        return None
    return tavlib.parse_date(s, default=None, dayfirst=dayfirst)


def locale_day_first():
    """(whether the locale writes the day first, its name) from the environment, as a C program would take it."""
    for name in ("LC_ALL", "LC_TIME", "LANG"):
        value = os.environ.get(name, "")
        if value:
            break
    else:
        value = ""
    tag = value.split(".")[0].split("@")[0]
    if "_" not in tag:
        return False, tag or "C"
    return tag.split("_")[1].upper() not in _MONTH_FIRST_LOCALES, tag


def settle_order(texts, notes=None, rows=(), period=None, marks=(), bounds=None, read=None):
    """Whether the file's numeric days put the day first. `texts`: every day text the file writes (its date
    columns, and the days in its other lines); `rows`: the rows' own day texts; `period`: the (first, last) day
    texts of the period the file states, or None; `bounds`: the (first, last) days ("yyyy-MM-dd", either None) the
    rows lie within by what the file states in a form read one way only (a period or a statement's day in words);
    `read`: how a row's day text is read under an order (read_day where None); `marks`: what else in the file
    points to a day-first country. `notes` (a list) is told which order was taken and why, when the days alone did
    not settle it."""
    fits = {True: True, False: True}
    either = None
    for text in texts:
        orders = orders_of(text)
        if orders is None:
            continue
        for o in (True, False):
            if o not in orders:
                fits[o] = False
        if either is None and len(orders) == 2:
            m = _NUMERIC_DAY.match(text.strip())
            if m.group(1) != m.group(2):
                either = text.strip()
    if fits[True] != fits[False]:
        return fits[True]
    if not fits[True]:
        # No order fits every day: the order most of them fit is taken, and the others are not read as days.
        counts = {o: sum(1 for t in texts if o in (orders_of(t) or {o})) for o in (True, False)}
        return counts[True] > counts[False]
    if either is None:
        return False
    day_of = lambda o: read_day(either, o)  # noqa: E731
    if period:
        inside = []
        for o in (True, False):
            first, last = read_day(period[0], o), read_day(period[1], o)
            days = [read_day(t, o) for t in rows]
            if first and last and first <= last and all(d and first <= d <= last for d in days):
                inside.append(o)
        if len(inside) == 1:
            o = inside[0]
            _say(notes, "dates such as %s were read %s (%s), as only then do the rows lie in the statement's "
                        "period (%s to %s)" % (either, _order(o), day_of(o), read_day(period[0], o),
                                                read_day(period[1], o)))
            return o
    if bounds:
        first, last = bounds
        read = read or read_day
        inside = [o for o in (True, False)
                  if all(d and (first is None or first <= d) and (last is None or d <= last)
                         for d in (read(t, o) for t in rows))]
        if len(inside) == 1:
            o = inside[0]
            where = "in the statement's period (%s to %s)" % (first, last) if first else \
                "before the statement's day (%s)" % last
            _say(notes, "dates such as %s were read %s (%s), as only then do the rows lie %s" % (
                either, _order(o), read(either, o), where))
            return o
    if marks:
        said = marks[0] if len(marks) == 1 else ", ".join(marks[:-1]) + " and " + marks[-1]
        _say(notes, "dates such as %s were read day first (%s), as the file's %s suggest" % (
            either, day_of(True), said))
        return True
    o, name = locale_day_first()
    _say(notes, "dates such as %s were read %s (%s): nothing in the file says whether the day or the month comes "
                "first, and the locale (%s) writes the %s first" % (either, _order(o), day_of(o), name,
                                                                     "day" if o else "month"))
    return o


def _order(dayfirst):
    return "day first" if dayfirst else "month first"


def _say(notes, text):
    if notes is not None:
        notes.append(text)


# Days written with their month in words, in the languages of words.MONTH_NAMES

def fold_in_place(line):
    """`line` folded for finding words (lower case, accents dropped) with every character where it stood, so that a
    word found keeps its column."""
    if line.isascii():
        return line.lower()
    out = []
    for ch in line.lower():
        base = unicodedata.normalize("NFKD", ch)[:1] or ch
        out.append(base if len(base) == 1 else ch)
    return "".join(out)


# A month written as a word, as statements print it (the words' table holds them folded; accents are allowed here)
MONTH_WORD = r"(?:%s)" % "|".join(sorted(
    {re.escape(n) for n in MONTH_NAMES} | {"janv", "f[eé]v(?:r(?:ier)?)?", "d[eé]c(?:embre)?", "ao[uû]t",
                                           "m[aä]r(?:z)?", "j[aä]nner"}, key=len, reverse=True))
# A day with its month in words anywhere in a line: "1er janvier 2026", "31. Januar 2026", "31 de enero de 2026",
# "01 AUG 23", "January 31, 2026", "Jan 31".
_WORD_DAY = re.compile(
    r"(?<![\w.])(?:(?P<d>\d{1,2})(?:er|st|nd|rd|th|\.)?\s*(?:de\s+)?(?P<m>" + MONTH_WORD + r")\.?"
    r"(?:,?\s*(?:de\s+)?(?P<y>\d{4}|\d{2}(?![\d.,:/])))?|(?P<m2>" + MONTH_WORD + r")\.?\s+(?P<d2>\d{1,2})(?:st|nd|rd|th)?"
    r"(?:,?\s*(?P<y2>\d{4}))?)(?![\w])", re.IGNORECASE)


def day_of(text, dayfirst):
    """A day text with its year as "yyyy-MM-dd", or None."""
    text = text.strip()
    d = read_day(text.replace(",", ""), dayfirst)
    if d is not None:
        return d
    m = _WORD_DAY.fullmatch(text.rstrip("."))
    if m and (m.group("y") or m.group("y2")):
        return _ymd(m, None)
    return None


def _ymd(m, year):
    """The day a _WORD_DAY match writes, in `year` when it writes none; None when it is no day."""
    from datetime import date
    day = int(m.group("d") or m.group("d2"))
    month = MONTH_NAMES.get(_month_key(m.group("m") or m.group("m2")))
    y = m.group("y") or m.group("y2") or year
    if month is None or y is None:
        return None
    y = int(y)
    if y < 100:
        y += 2000 if y < 70 else 1900   # as the days of rows with two digits of their year are read
    try:
        return date(y, month, day).isoformat()
    except ValueError:
        return None


def _month_key(word):
    return fold_in_place(word).rstrip(".")


# A word after a day's number, or before a day's number and a year: a month's name, maybe ("1 października 2026",
# "październik 1, 2026")
_NAME_BY_NUMBER = re.compile(r"(?<=\d)((?:\.|er|st|nd|rd|th)?\s*(?:de\s+)?)([^\W\d_]{3,})(?!\w)|"
                             r"(?<![\w.])([^\W\d_]{3,})(?=\.?\s+\d{1,2}(?:st|nd|rd|th)?,?\s+\d{4}(?!\d))")
_YEAR_AFTER = re.compile(r"\.?,?\s*(?:de\s+)?\d{2,4}(?!\d)")
_SHORT_MONTHS = ("jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec")


def months_as_known(line):
    """`line` with each month's name beside a day's number that the names above do not hold but the generated
    table of the C library's languages does, as a cell's day reads it ("1 października 2026", "1 maj 2026", "1
    октября 2026"), written as the month's short English name and blanks to its length: the patterns of this
    module and of text read the day, and every column stays where it was. A name of three letters, which may be a
    word of another language ("the", "van"), is one only with a year after it."""
    from .cells import MONTH_KEYS, month_key

    def known(m):
        word = m.group(2) or m.group(3)
        month = None if _month_key(word) in MONTH_NAMES else MONTH_KEYS.get(month_key(word))
        if month is None or m.group(2) and len(word) == 3 and not _YEAR_AFTER.match(line, m.end()):
            return m.group(0)
        if m.group(3):
            return _SHORT_MONTHS[month - 1].rjust(len(word))   # before its day: one blank apart, as written
        return m.group(1) + _SHORT_MONTHS[month - 1].ljust(len(word))
    return _NAME_BY_NUMBER.sub(known, line)


def words_days(line):
    """The days with their year written in words in a line ("31 janvier 2026", "January 31, 2026", "1 października
    2026"), in order."""
    out = []
    for m in _WORD_DAY.finditer(months_as_known(line)):
        if m.group("y") or m.group("y2"):
            d = _ymd(m, None)
            if d:
                out.append((m.start(), m.end(), d))
    return out


def day_without_year(text, dayfirst, period, ref):
    """A row's day printed without its year ("12/20", "03.01.", "5 janv."): in the year that puts it in the
    statement's period, or nearest to it; without a period, in the year of `ref` (the last day the statement
    prints), or the one before when that would put it after `ref`."""
    from datetime import date
    anchor = period[1] if period else ref
    if anchor is None:
        return None
    year = int(anchor[:4])
    candidates = []
    for y in (year, year - 1, year + 1):
        d = _in_year(text, dayfirst, y)
        if d:
            candidates.append(d)
    if not candidates:
        return None
    if period:
        start, end = date.fromisoformat(period[0]), date.fromisoformat(period[1])

        def distance(d):
            d = date.fromisoformat(d)
            return 0 if start <= d <= end else min(abs((d - start).days), abs((d - end).days))
        return min(candidates, key=distance)
    before = [d for d in candidates if d <= ref]
    return max(before) if before else None


def _in_year(text, dayfirst, year):
    s = text.strip().rstrip(".")
    m = _WORD_DAY.fullmatch(s)
    if m:
        return _ymd(m, year)
    for candidate in (s + "/" + str(year), s + "." + str(year)):
        d = read_day(candidate, dayfirst)
        if d:
            return d
    return None
