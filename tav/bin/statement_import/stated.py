"""What the lines around a delimited statement's table say of the statement (its Facts): the period it covers and
the day it was made up to, in figures or in words ("1 March 2026 to 31 March 2026", "Statement date: 31 March 2026",
"2026年3月31日"), and the years its title names, which give days written without a year theirs."""

import re
from datetime import date

from .cells import MONTH_KEYS, day_iso, day_parts, month_key
from .statement import ImportFailure

_MONTH = r"([^\W\d_]{3,}\.?)"
# Days written with their year inside a line of text, by form; a form of numbers alone may be read either way round.
_DAY_FORMS = (
    re.compile(r"(?<![\d.])(\d{4})\s*[-/.年]\s*(\d{1,2})\s*[-/.月]\s*(\d{1,2})\s*日?(?![\d])"),
    re.compile(r"(?<![\d/.-])(\d{1,2})\.\s?(\d{1,2})\.\s?(\d{4})(?![\d])"),
    re.compile(r"(?<![\d/.-])(\d{1,2})[/-](\d{1,2})[/-](\d{4})(?![\d/-])"),
    re.compile(r"(?<![\d])(\d{1,2})(?:st|nd|rd|th)?\.?\s+" + _MONTH + r",?\s+(\d{4})(?![\d])", re.IGNORECASE),
    re.compile(_MONTH + r"\s+(\d{1,2})(?:st|nd|rd|th)?,?\s+(\d{4})(?![\d])", re.IGNORECASE),
)
# Words that name the day a statement was made up to.
_STATEMENT_DAY = re.compile(
    r"\b(?:statement\s+date|date\s+of\s+(?:the\s+)?statement|closing\s+date|as\s+(?:of|at)|stand|per|"
    r"datum\s+(?:vypisu|vyhotoveni|kivonat)|fecha\s+(?:del\s+)?extracto|date\s+d['’]arr[eê]t[eé]|"
    r"kontoauszug\s+vom|afschrift|utskriftsdatum|дата\s+выписки|截止|作成日)\b",
    re.IGNORECASE)
_YEAR = re.compile(r"(?<![\d.,/-])(19[7-9]\d|20\d\d|21\d\d)(?![\d.,/-])")
# An amount among a line's words: a line that prints one states a balance or a total, not a span.
_AMOUNT = re.compile(r"\d[.,]\d{2}(?!\d)")


def days_in(line, dayfirst=None):
    """The days with their year that `line` writes, as (yyyy-MM-dd, start, end) in the order written. A day of
    numbers that either order reads is taken under `dayfirst`, and left out where that is None."""
    found = []
    taken = []
    for k, form in enumerate(_DAY_FORMS):
        for m in form.finditer(line):
            if any(m.start() < e and s < m.end() for s, e in taken):
                continue
            iso = _iso(k, m, dayfirst)
            if iso:
                found.append((iso, m.start(), m.end()))
                taken.append((m.start(), m.end()))
    found.sort(key=lambda f: f[1])
    return found


def _iso(form, m, dayfirst):
    try:
        if form == 0:
            return date(int(m.group(1)), int(m.group(2)), int(m.group(3))).isoformat()
        if form == 1:
            return date(int(m.group(3)), int(m.group(2)), int(m.group(1))).isoformat()
        if form == 2:
            parts = day_parts(m.group(0))
            if parts is None:
                return None
            if len(parts[3]) == 1:
                return day_iso(parts, next(iter(parts[3])))
            return None if dayfirst is None else day_iso(parts, dayfirst)
        if form == 3:
            month = MONTH_KEYS.get(month_key(m.group(2)))
            return date(int(m.group(3)), month, int(m.group(1))).isoformat() if month else None
        month = MONTH_KEYS.get(month_key(m.group(1)))
        return date(int(m.group(3)), month, int(m.group(2))).isoformat() if month else None
    except (ValueError, TypeError):
        return None


def span_and_day(lines, dayfirst=None):
    """(period, statement day) that `lines` state in forms read one way only, or under `dayfirst`: the period a
    line of two days and no amount gives ((first, last) or None); the day a line names as the statement's (or
    None)."""
    period = day = None
    for line in lines:
        if _AMOUNT.search(_without_days(line)):
            continue
        found = days_in(line, dayfirst)
        if len(found) == 2 and period is None and found[0][0] <= found[1][0]:
            period = (found[0][0], found[1][0])
        elif len(found) == 1 and day is None and _STATEMENT_DAY.search(line[:found[0][1]]):
            day = found[0][0]
    return period, day


def _without_days(line):
    for _iso_day, s, e in reversed(days_in(line)):
        line = line[:s] + " " + line[e:]
    return line


def note_facts(st, lines, dayfirst):
    """Add to st.facts what `lines` (the lines above and below the table, as texts) say and it does not know yet:
    the period, the statement's day, and the years they name."""
    period, day = span_and_day(lines, dayfirst)
    facts = st.facts
    if period and facts.period_start is None and facts.period_end is None:
        facts.period_start, facts.period_end = period
    if day and facts.statement_date is None:
        facts.statement_date = day
    for line in lines:
        rest = _without_days(line)
        for m in _YEAR.finditer(rest):
            year = int(m.group(1))
            if year not in facts.years:
                facts.years.append(year)


def note_totals(st, rows):
    """Take the totals of money out and in that lines outside a table state ("Debits,"600,00"", "# 收入合计:
    8000.00"): a line whose first words are such a label, and an amount after them."""
    from .cells import fold, money_in
    from .words import TOTAL_LABELS
    for row in rows:
        cells = [c.strip() for c in row if c.strip()]
        if not cells:
            continue
        first = cells[0].lstrip("#").strip()
        label, _colon, rest = first.replace("：", ":").partition(":")
        way = next((w for w, labels in TOTAL_LABELS.items() if fold(label).strip(" =") in labels), None)
        if way is None:
            continue
        values = ([rest] if rest.strip() else []) + cells[1:]
        amount = next((money_in(v.strip("[] =")) for v in values if money_in(v.strip("[] =")) is not None), None)
        if amount is not None and getattr(st.facts, "total_" + way) is None:
            setattr(st.facts, "total_" + way, abs(amount.cents) / 100)


def bounds(period, day):
    """The first and last day the rows may fall on, by a stated period or statement day (None where none)."""
    if period:
        return period
    if day:
        return None, day
    return None


def years_for(st, rows_md, example):
    """The year of each row of days written without one ((month, day) a row, in the file's order), from the
    statement's facts: its period, or the day it was made up to (a day after that one in the year is of the year
    before); else the one year its title names, the rows before a turn of the year in the year before. Raises
    ImportFailure where nothing in the file names a year; the note says where the year came from."""
    facts = st.facts
    end = facts.period_end or facts.statement_date or facts.balance_date
    if end:
        last = (int(end[5:7]), int(end[8:10]))
        year = int(end[:4])
        st.notes.append("the days are written without a year (such as %s): taken from the statement's %s, %s" % (
            example, "period" if facts.period_end else "date", end))
        return [year - 1 if md > last else year for md in rows_md]
    years = sorted(set(facts.years))
    if not years:
        raise ImportFailure("the days are written without a year (such as %s), and nothing in the file names one: "
                            "its title, a period or a statement date would" % example)
    if len(years) > 2 or (len(years) == 2 and years[1] - years[0] != 1):
        raise ImportFailure("the days are written without a year (such as %s), and the file names several: %s"
                            % (example, ", ".join(map(str, years))))
    year = years[-1]
    turn = _turn_of_year(rows_md)
    st.notes.append("the days are written without a year (such as %s): %d, which the file names%s" % (
        example, year, ", for its last days" if turn is not None else ""))
    if turn is None:
        return [year] * len(rows_md)
    index, forward = turn
    if forward:
        return [year - 1 if i < index else year for i in range(len(rows_md))]
    return [year if i < index else year - 1 for i in range(len(rows_md))]


def _turn_of_year(rows_md):
    """(the first row after the turn, whether the file runs forward) where the rows pass from December to January
    as they run (or back, newest first); None where they do not."""
    for i in range(1, len(rows_md)):
        a, b = rows_md[i - 1][0], rows_md[i][0]
        if a - b >= 6:
            return i, True
        if b - a >= 6:
            return i, False
    return None
