"""Plausible days and which months the ledger's data covers."""

import re
from datetime import date, timedelta

from .core import statements_path
from .dates import today_iso
from .files import read_csv


_ISO_DAY = re.compile(r"\d{4}-\d{2}-\d{2}")


def plausible_day(text, today=None):
    """True for a "yyyy-MM-dd" date from 1900 to the end of next year. A row
    dated otherwise (a hand-edited 9999-12-31) is left off the pages."""
    if not isinstance(text, str) or len(text) != 10 or not _ISO_DAY.fullmatch(text):
        return False
    try:
        d = date.fromisoformat(text)
    except ValueError:
        return False
    year = int((today or today_iso())[:4])
    return 1900 <= d.year <= year + 1


def _month_days(ym):
    y, m = int(ym[:4]), int(ym[5:7])
    first = date(y, m, 1)
    nxt = date(y + (m == 12), m % 12 + 1, 1)
    return first.isoformat(), (nxt - timedelta(days=1)).isoformat()


# This many days or fewer without data is a quiet spell, not data that is missing: the days between one
# statement's end and the next one's start, or at a month's start or end. (A statement's start and end are the
# period it prints, where it prints one, else its first and last rows' days.)
QUIET_DAYS = 7


def _month_add(ym, k):
    m0 = int(ym[:4]) * 12 + int(ym[5:7]) - 1 + k
    return "%04d-%02d" % (m0 // 12, m0 % 12 + 1)


def covered_spans(rows, statements=None):
    """The stretches of days the ledger's data covers, oldest first, as ("yyyy-MM-dd", "yyyy-MM-dd") pairs.
    A statement (ledger/statements.csv) covers its account from its start to its end. Rows that no
    such statement holds (the bank feed's, filed or not) count for their months: months in a row that each hold
    some cover from the first of those rows to the last, and a month without any breaks them. Stretches that
    overlap, or that only a quiet spell (QUIET_DAYS) parts, are one; a month no stretch reaches has no data for
    any account."""
    if statements is None:
        statements = read_csv(statements_path())
    spans = []
    held = set()
    for st in statements:
        start, end = st.get("start"), st.get("end")
        if plausible_day(start) and plausible_day(end) and start <= end:
            spans.append((start, end))
            if st.get("id"):
                held.add(st["id"])
    # each distinct day checked once: a large ledger has many rows a day
    loose = {}
    for day in {r.get("date") for r in rows if r.get("statement") not in held}:
        if plausible_day(day):
            first, last = loose.get(day[:7], (day, day))
            loose[day[:7]] = (min(first, day), max(last, day))
    run = None
    for ym in sorted(loose):
        first, last = loose[ym]
        if run is not None and _month_add(run[2], 1) == ym:
            run = (run[0], last, ym)
        else:
            if run is not None:
                spans.append(run[:2])
            run = (first, last, ym)
    if run is not None:
        spans.append(run[:2])
    merged = []
    for start, end in sorted(spans):
        if merged and (date.fromisoformat(start) - date.fromisoformat(merged[-1][1])).days <= QUIET_DAYS + 1:
            if end > merged[-1][1]:
                merged[-1] = (merged[-1][0], end)
        else:
            merged.append((start, end))
    return merged


def covered_months(rows, today, statements=None, spans=None):
    """The months ("yyyy-MM", oldest first, up to today's) that some of the ledger's data reaches
    (covered_spans)."""
    this = today[:7]
    out = []
    for start, end in covered_spans(rows, statements) if spans is None else spans:
        ym, last = start[:7], min(end[:7], this)
        while ym <= last:
            if not out or out[-1] < ym:
                out.append(ym)
            ym = _month_add(ym, 1)
    return out


def complete_months(rows, today, statements=None, spans=None):
    """The months ("yyyy-MM", newest first) before today's that the ledger's data covers whole (covered_spans),
    but for a quiet spell at most: an average over them is neither pulled down by a month whose statements start
    on the 14th nor spread over months, or years, of which there is no statement at all."""
    this = today[:7]
    covered = {}
    for start, end in covered_spans(rows, statements) if spans is None else spans:
        ym = start[:7]
        while ym <= end[:7] and ym < this:
            first, last = _month_days(ym)
            days = (date.fromisoformat(min(last, end)) - date.fromisoformat(max(first, start))).days + 1
            covered[ym] = covered.get(ym, 0) + days
            ym = _month_add(ym, 1)
    out = [ym for ym, days in covered.items()
           if int(_month_days(ym)[1][8:]) - days <= QUIET_DAYS]
    out.sort(reverse=True)
    return out


# "The last 24 months", wherever a page or a tool speaks of them: today's month and the AVERAGE_WINDOW - 1 before
# it (window_months). The spending calendar charts them; the budget page checks the months of them before this one
# for statements; averages of spending are taken over the complete months among them, the newest AVERAGE_MONTHS
# (so an average can be read off the calendar's bars, and a budget for today is not averaged with months years old).
AVERAGE_WINDOW = 24
AVERAGE_MONTHS = 12


def window_months(today):
    """The months ("yyyy-MM", oldest first) of the last AVERAGE_WINDOW months: today's ("yyyy-MM-dd") and the ones
    before it. Every figure of the last 24 months is drawn from these."""
    return [_month_add(today[:7], k) for k in range(1 - AVERAGE_WINDOW, 1)]


def window_start(today):
    """The first month ("yyyy-MM") of the last AVERAGE_WINDOW months (window_months)."""
    return window_months(today)[0]


def average_months(rows, today, statements=None, spans=None):
    """The complete months (complete_months, newest first) that averages of spending are taken over: those inside
    the AVERAGE_WINDOW months up to today's, at most AVERAGE_MONTHS of them. The budget's suggestion and the
    spending calendar count the same months."""
    first = window_start(today)
    return [ym for ym in complete_months(rows, today, statements, spans) if ym >= first][:AVERAGE_MONTHS]
