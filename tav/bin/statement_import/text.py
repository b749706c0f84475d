"""Reading plain text and a PDF's text: lines that start with a date and end with amounts, the balances the
statement prints, and the sections that give a plain number its sign."""

import re

import tavlib

from .statement import Statement, amount_marker, note_amount_text

PDF_SEPARATOR = "\x0c--purslet: another reading of the same pages--\x0c"

_MON = r"(?:jan|feb|mar|apr|may|jun|jul|aug|sep|sept|oct|nov|dec)[a-z]*\.?"
_DATE_LEAD = re.compile(
    r"^\s*(?P<date>\d{4}-\d{2}-\d{2}|\d{1,2}/\d{1,2}(?:/\d{2,4})?|\d{1,2}\.\d{1,2}\.(?:\d{2,4})?|"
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
    r"\b(\d{4}-\d{2}-\d{2}|\d{1,2}/\d{1,2}/\d{4}|\d{1,2}\.\d{1,2}\.\d{4}|"
    r"(?:jan|feb|mar|apr|may|jun|jul|aug|sep|sept|oct|nov|dec)[a-z]*\.? \d{1,2},? \d{4}|"
    r"\d{1,2} (?:jan|feb|mar|apr|may|jun|jul|aug|sep|sept|oct|nov|dec)[a-z]* \d{4})\b", re.IGNORECASE)


def pdf_second_reading(text):
    """The reading of a PDF's text to parse: the rebuilt lines after the separator."""
    if PDF_SEPARATOR in text:
        first, second = text.split(PDF_SEPARATOR, 1)
        return second, first
    return text, ""


def _date_with_year(dtext, ref):
    d = tavlib.parse_date(dtext, default=None)
    if d is not None:
        return d
    if ref is None:
        return None
    s = dtext.strip().rstrip(".")
    year = int(ref[:4])
    for y in (year, year - 1):
        for candidate in (s + "/" + str(y), s + "." + str(y), s + " " + str(y)):
            dd = tavlib.parse_date(candidate, default=None)
            if dd is not None:
                if dd > ref and y == year:
                    break
                return dd
    return None


def parse_text(text, fmt):
    st = Statement(fmt)
    if _CARD_RE.search(text):
        st.card_words = True
    ref = None
    for m in _FULL_DATE_RE.finditer(text):
        d = tavlib.parse_date(m.group(1).replace(",", ""), default=None)
        if d and (ref is None or d > ref):
            ref = d
    lines = text.replace("\r\n", "\n").replace("\r", "\n").split("\n")
    two_amounts = 0
    pending = []
    section = None  # "in" or "out" under a heading such as "Deposits" or "Withdrawals"
    for n, raw in enumerate(lines, 1):
        line = raw.replace("\u00a0", " ").strip()
        if not line:
            continue
        if _OPEN_RE.search(line) or _CLOSE_RE.search(line):
            is_open = bool(_OPEN_RE.search(line))
            m = _OPEN_RE.search(line) if is_open else _CLOSE_RE.search(line)
            am = _AMOUNT_ANY.search(line, m.end())
            if am:
                v = tavlib.parse_amount(am.group(1), default=None)
                if v is not None:
                    note_amount_text(st, am.group(1), None)
                    if is_open and st.opening is None:
                        st.opening = v
                    elif not is_open and st.closing is None:
                        st.closing = v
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
        d = _date_with_year(m.group("date"), ref)
        if not amounts:
            st.problems.append((n, "a line starting with a date has no amount"))
            continue
        if d is None:
            st.problems.append((n, "%r is not a date with a year" % m.group("date")))
            continue
        if len(amounts) >= 2:
            two_amounts += 1
        pending.append((n, d, desc, amounts, section))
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
