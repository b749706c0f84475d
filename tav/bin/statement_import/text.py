"""Reading plain text and a PDF's text: lines that start with a date and end with amounts, the balances the
statement prints, and the sections that give a plain number its sign."""

import re

import tavlib

from .days import days_in_line, read_day, settle_order
from .statement import Statement, amount_marker, note_amount_text

PDF_SEPARATOR = "\x0c--purslet: another reading of the same pages--\x0c"

_MON = r"(?:jan|feb|mar|apr|may|jun|jul|aug|sep|sept|oct|nov|dec)[a-z]*\.?"
_DATE_LEAD = re.compile(
    r"^\s*(?P<date>\d{4}(?P<ysep>[-/.:])\d{1,2}(?P=ysep)\d{1,2}|"
    r"\d{1,2}/\d{1,2}(?:/\d{2,4})?|\d{1,2}\.\d{1,2}\.(?:\d{2,4})?|"
    r"\d{1,2}[ -]" + _MON + r"(?:[ -,]+\d{4}|[ -]\d{2}(?!\d))?|" + _MON + r" \d{1,2}(?:,? \d{4})?)(?=\s|$)",
    re.IGNORECASE)
_AMOUNT = (r"(?:\(\s*)?[-+\u2212]?\s?[$£€]?\s?(?:\d{1,3}(?:,\d{3})+\.\d{2}|\d{1,3}(?:\.\d{3})+,\d{2}|"
           r"\d{1,3}(?:'\d{3})+\.\d{2}|\d+[.,]\d{2})(?:\s*\))?(?:\s?(?:CR|DR)\b|-)?")
_AMOUNT_TAIL = re.compile(r"(?:^|\s)(" + _AMOUNT + r")\s*$", re.IGNORECASE)
_AMOUNT_ANY = re.compile(r"(?<![\d.,])(" + _AMOUNT + r")(?![\d])", re.IGNORECASE)
_OPEN_RE = re.compile(
    r"\b(?:opening|beginning|previous|starting|prior)\s+balance\b|\bbalance\s+(?:brought\s+)?forward\b|"
    r"\bbalance\s+b/?f\b|\bsolde\s+(?:initial|precedent|pr\u00e9c\u00e9dent|ancien)\b|\banfangssaldo\b|"
    r"\balter\s+kontostand\b|\bsaldo\s+anterior\b", re.IGNORECASE)
_CLOSE_RE = re.compile(
    r"\b(?:closing|ending|new|statement)\s+balance\b|\bbalance\s+carried\s+forward\b|\bbalance\s+c/?f\b|"
    r"\bsolde\s+(?:final|nouveau)\b|\bendsaldo\b|\bneuer\s+kontostand\b|\bsaldo\s+final\b", re.IGNORECASE)
_SKIP_RE = re.compile(r"\b(?:total|subtotal|daily\s+(?:ending\s+)?balance|balance\s+on)\b", re.IGNORECASE)
_IN_SECTION_RE = re.compile(r"\b(?:deposits?|credits?|additions|refunds?|interest\s+(?:paid|earned))\b", re.IGNORECASE)
_OUT_SECTION_RE = re.compile(
    r"\b(?:withdrawals?|debits?|checks?\s+paid|purchases?|fees|interest\s+charged|charges|payments\s+made)\b",
    re.IGNORECASE)
_CARD_RE = re.compile(r"credit\s+card|minimum\s+payment|credit\s+limit|payment\s+due\s+date|"
                      r"available\s+credit|card\s*member|cardholder", re.IGNORECASE)
_FULL_DATE_RE = re.compile(
    r"\b(\d{4}([-/.:])\d{1,2}\2\d{1,2}|\d{1,2}/\d{1,2}/\d{4}|\d{1,2}\.\d{1,2}\.\d{4}|"
    r"(?:jan|feb|mar|apr|may|jun|jul|aug|sep|sept|oct|nov|dec)[a-z]*\.? \d{1,2},? \d{4}|"
    r"\d{1,2} (?:jan|feb|mar|apr|may|jun|jul|aug|sep|sept|oct|nov|dec)[a-z]* \d{4})\b", re.IGNORECASE)


# A day as a statement prints it in its text, with or without its year.
_DAY_TEXT = (r"(?:\d{4}-\d{2}-\d{2}|\d{1,2}[/.-]\d{1,2}(?:[/.-]\d{4}|[/.-]\d{2}(?!\d))?|"
             + _MON + r" \d{1,2}(?:st|nd|rd|th)?(?:,? \d{4})?|\d{1,2} " + _MON + r",?(?: \d{4})?)")
# The period a statement prints: "Statement period 01/01/2026 - 01/31/2026", "For the period January 1 to
# January 31, 2026", "Billing cycle: 12/15/2025 through 01/14/2026".
_PERIOD_RE = re.compile(
    r"\b(?:period|statement\s+dates?|billing\s+cycle)\b\s*:?\s*(?:from\s+)?(?P<start>" + _DAY_TEXT + r")"
    r"\s*(?:-|\u2013|\u2014|to|through|thru|until)\s*(?P<end>" + _DAY_TEXT + r")(?![\d/.-]*\d)", re.IGNORECASE)


def stated_period(line, ref=None, dayfirst=False):
    """(first day, last day) of the period `line` says the statement covers, or None. A first day printed
    without its year takes the last day's (or the year before, when that would put it after the last day); a
    last day without its year takes the one of `ref`."""
    m = _PERIOD_RE.search(line)
    if not m:
        return None
    end = _date_with_year(m.group("end"), ref, dayfirst)
    start = _date_with_year(m.group("start"), end, dayfirst) if end else None
    if start is None or end is None or start > end:
        return None
    return start, end


# The day a statement closes on, where it prints no period: "Statement closing date 01/14/2024".
_CLOSING_DAY_RE = re.compile(r"\b(?:closing|statement)\s+date\b\s*:?\s*(?P<day>" + _DAY_TEXT + r")(?![\d/.-]*\d)",
                             re.IGNORECASE)


def balance_day(line, keyword, dayfirst=False):
    """(the day, the amount's match) of the balance a line names after `keyword` (its match): "Closing balance on
    31.01.2026 1.234,56". The day is one printed before the amount, not a due date after it; None for either
    that is not there."""
    day = _FULL_DATE_RE.search(line)
    # the day's digits are not the amount
    bare = line if day is None else line[:day.start()] + " " * len(day.group(0)) + line[day.end():]
    am = _AMOUNT_ANY.search(bare, keyword.end())
    if day is None or (am is not None and day.start() > am.start()):
        return None, am
    return read_day(day.group(1).replace(",", ""), dayfirst), am


def period_texts(lines):
    """The first and last day of the first period `lines` print, as the texts they are written in; None when they
    print none."""
    for line in lines:
        m = _PERIOD_RE.search(line)
        if m:
            return m.group("start"), m.group("end")
    return None


def note_stated_period(st, lines, ref=None, dayfirst=False):
    """Record what `lines` (texts that are not a statement's rows: a PDF's headings and balance lines, a CSV's
    lines above its header) say of the statement's period: the first period they print; else the day it closes
    on ("Statement closing date 01/14/2024", "Ending balance as of 01/31/2026"), and the day of its opening
    balance as its first day."""
    opened = None
    for line in lines:
        period = stated_period(line, ref, dayfirst)
        if period:
            st.period_start, st.period_end = period
            return
        if st.period_end is None:
            m = _CLOSING_DAY_RE.search(line)
            if m:
                st.period_end = _date_with_year(m.group("day"), ref, dayfirst)
            elif _CLOSE_RE.search(line):
                st.period_end = balance_day(line, _CLOSE_RE.search(line), dayfirst)[0]
        if opened is None and _OPEN_RE.search(line):
            opened = balance_day(line, _OPEN_RE.search(line), dayfirst)[0]
    if opened and st.period_end and opened <= st.period_end:
        st.period_start = opened


def pdf_second_reading(text):
    """The reading of a PDF's text to parse: the rebuilt lines after the separator."""
    if PDF_SEPARATOR in text:
        first, second = text.split(PDF_SEPARATOR, 1)
        return second, first
    return text, ""


def _date_with_year(dtext, ref, dayfirst=False):
    d = read_day(dtext, dayfirst)
    if d is not None:
        return d
    if ref is None:
        return None
    s = dtext.strip().rstrip(".")
    year = int(ref[:4])
    for y in (year, year - 1):
        for candidate in (s + "/" + str(y), s + "." + str(y), s + " " + str(y)):
            dd = read_day(candidate, dayfirst)
            if dd is not None:
                if dd > ref and y == year:
                    break
                return dd
    return None


def parse_text(text, fmt):
    st = Statement(fmt)
    if _CARD_RE.search(text):
        st.card_words = True
    lines = text.replace("\r\n", "\n").replace("\r", "\n").split("\n")
    dayfirst = _day_order(st, lines)
    ref = None
    for m in _FULL_DATE_RE.finditer(text):
        d = read_day(m.group(1).replace(",", ""), dayfirst)
        if d and (ref is None or d > ref):
            ref = d
    two_amounts = 0
    pending = []
    section = None  # "in" or "out" under a heading such as "Deposits" or "Withdrawals"
    heads = []      # the lines that are not rows, for the period the statement prints
    for n, raw in enumerate(lines, 1):
        line = raw.replace("\u00a0", " ").strip()
        if not line:
            continue
        if not _DATE_LEAD.match(line):
            heads.append(line)
        if note_balance(st, line, dayfirst):
            continue
        m = _DATE_LEAD.match(line)
        if not m:
            if len(line.split()) <= 8 and not _AMOUNT_ANY.search(line):
                is_in, is_out = bool(_IN_SECTION_RE.search(line)), bool(_OUT_SECTION_RE.search(line))
                if is_in or is_out:
                    section = "in" if is_in and not is_out else ("out" if is_out and not is_in else None)
            continue
        rest = line[m.end():].strip()
        # A second date (posting date) right after the first.
        m2 = _DATE_LEAD.match(rest)
        if m2:
            rest = rest[m2.end():].strip()
        amounts = []
        while len(amounts) < 3:
            am = _AMOUNT_TAIL.search(rest)
            if not am:
                break
            amounts.insert(0, am.group(1))
            rest = rest[:am.start()].rstrip()
        desc = " ".join(rest.split())
        if _SKIP_RE.search(desc):
            continue
        d = _date_with_year(m.group("date"), ref, dayfirst)
        if not amounts:
            st.problems.append((n, "a line starting with a date has no amount"))
            continue
        if d is None:
            st.problems.append((n, "%r is not a date with a year" % m.group("date")))
            continue
        if len(amounts) >= 2:
            two_amounts += 1
        pending.append((n, d, desc, amounts, section))
    note_stated_period(st, heads, ref, dayfirst)
    # the lines before the first row, where the statement says what it is of (facts.note_text_heading)
    st.heading = lines[:(pending[0][0] if pending else len(lines) + 1) - 1]
    use_balance = pending and two_amounts * 2 > len(pending)
    for n, d, desc, amounts, sec in pending:
        atext = amounts[0] if not use_balance or len(amounts) < 2 else amounts[-2]
        amt = tavlib.parse_amount(atext, default=None)
        bal = tavlib.parse_amount(amounts[-1], default=None) if use_balance and len(amounts) >= 2 else None
        if amt is None:
            st.problems.append((n, "%r is not an amount" % atext))
            continue
        note_amount_text(st, atext, None)
        marker = amount_marker(atext)
        if marker is None and sec is not None:
            # The section heading gives the sign of a plain number.
            amt, marker = (abs(amt), "=") if sec == "in" else (-abs(amt), "=")
        st.table.add(d, tavlib.cents(amt), desc or "(no description)", "", n, marker,
                     None if bal is None else tavlib.cents(bal))
    if use_balance:
        _signs_from_balances(st)
    return st


def note_balance(st, line, dayfirst):
    """Take the opening or closing balance a line states ("Closing balance on 31.01.2026 1.234,56"), with its
    day, where the statement has none yet; whether the line names a balance."""
    is_open = bool(_OPEN_RE.search(line))
    m = _OPEN_RE.search(line) if is_open else _CLOSE_RE.search(line)
    if not m:
        return False
    day, am = balance_day(line, m, dayfirst)
    if am:
        v = tavlib.parse_amount(am.group(1), default=None)
        if v is not None:
            note_amount_text(st, am.group(1), None)
            if is_open and st.opening is None:
                st.opening = v
            elif not is_open and st.closing is None:
                st.closing = v
                st.balance_date = day
    return True


def _day_order(st, lines):
    """Whether the statement's days put the day first, settled by every day it writes: the rows' days, and the
    days with their year in any line (the period, the balances, a posting date)."""
    texts, rows = [], []
    for raw in lines:
        line = raw.replace("\u00a0", " ").strip()
        m = _DATE_LEAD.match(line)
        if m:
            rows.append(m.group("date"))
        texts += days_in_line(line)
    return settle_order(rows + texts, st.notes, rows=rows, period=period_texts(lines))


def _signs_from_balances(st):
    """Text statements print withdrawals and deposits in columns that the text
    loses: take each row's sign from the change of the running balance."""
    t = st.table
    if t.bal is None:
        return
    prev = None if st.opening is None else tavlib.cents(st.opening)
    cents, markers = t.cents, t.marker
    for i, bal in enumerate(t.bal):
        if bal is None:
            prev = None
            continue
        if prev is not None:
            change = bal - prev
            if abs(change) == abs(cents[i]) and change != 0:
                cents[i] = change
                markers[i] = "="
        prev = bal
