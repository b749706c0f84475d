"""What a statement's lines outside its table say of it: the period it covers, the day it is made up to, its
opening and closing balance; how an amount is written in a line; and the two readings of a PDF's text."""

import functools
import re

import tavlib

from .days import MONTH_WORD, day_of, day_without_year, fold_in_place, months_as_known
from .statement import note_amount_text
from .words import CLOSING_DATE_WORDS, PERIOD_WORDS, PRINTED_BALANCES, STATEMENT_DATE_WORDS

PDF_SEPARATOR = "\x0c--purslet: another reading of the same pages--\x0c"


# An amount: groups of three after commas, points, apostrophes or (in a cell of its own, or the one number of a
# balance line) blanks, and two decimals; a sign before it or a minus after it, brackets, CR or DR, a currency sign
# or code.
NUMBER = r"\d{1,3}(?:,\d{3})+\.\d{2}|\d{1,3}(?:\.\d{3})+,\d{2}|\d{1,3}(?:'\d{3})+[.,]\d{2}|\d+[.,]\d{2}"
SPACED_NUMBER = r"\d{1,3}(?: \d{3})+[.,]\d{2}"
_CURRENCY = r"(?:[$£€¥₹₩₽₺]|EUR|USD|GBP|CHF|CAD|AUD)"
AMOUNT_FORM = (r"(?:\(\s*)?(?:[-+\u2212]\s?)?(?:%s\s?)?(?:[-+\u2212]\s?)?(?:{number})(?:\s*\))?(?:\s?%s)?"
               r"(?:\s?(?:CR|DR)\b|-(?!\d))?" % (_CURRENCY, _CURRENCY))
AMOUNT_ANY = re.compile(r"(?<![\d.,])(" + AMOUNT_FORM.format(number=NUMBER) + r")(?![\d])", re.IGNORECASE)


def _phrases(words):
    """A pattern of any of the folded `words` as whole words of a folded line (days.fold_in_place), blanks inside
    them standing for any run of blanks."""
    return r"(?<![a-z0-9])(?:%s)(?![a-z0-9])" % "|".join(
        re.escape(w).replace(r"\ ", r"\s+") for w in sorted(set(words), key=len, reverse=True))


# The lines that state the balance before the rows and after them, in the languages of words.PRINTED_BALANCES
# (found in a line folded in place)
_OPEN_RE = re.compile(_phrases(PRINTED_BALANCES["opening"]))
_CLOSE_RE = re.compile(_phrases(PRINTED_BALANCES["closing"]))
# A day written with its year anywhere in a line: 2026-01-31, 01/31/2026, 31.01.2026, January 31, 2026,
# 31 janvier 2026, 31. Januar 2026, 31 de enero de 2026
FULL_DATE_RE = re.compile(
    r"(?<![\w./-])(\d{4}([-/.:])\d{1,2}\2\d{1,2}|\d{1,2}/\d{1,2}/\d{4}|\d{1,2}\.\d{1,2}\.\d{4}|\d{1,2}-\d{1,2}-\d{4}|"
    + MONTH_WORD + r"\.? \d{1,2}(?:st|nd|rd|th)?,? \d{4}|"
    r"\d{1,2}(?:er|st|nd|rd|th|\.)?\s*(?:de\s+)?" + MONTH_WORD + r"\.?,?\s*(?:de\s+)?(?:\d{4}|\d{2}(?![\d.,:/])))(?![\w])",
    re.IGNORECASE)


# A day as a statement prints it in its text, with or without its year (in a folded line).
_DAY_TEXT = (r"(?:\d{4}-\d{2}-\d{2}|\d{1,2}[/.-]\d{1,2}(?:[/.-]\d{4}|[/.-]\d{2}(?!\d)|\.(?!\d))?|"
             r"\d{1,2}(?:er|st|nd|rd|th|\.)?\s*(?:de\s+)?" + MONTH_WORD + r"\.?(?:,?\s*(?:de\s+)?(?:\d{4}|\d{2}(?![\d.,:/])))?|"
             + MONTH_WORD + r"\.? \d{1,2}(?:st|nd|rd|th)?(?:,? \d{4})?)")
# The period a statement prints: "Statement period 01/01/2026 - 01/31/2026", "For the period January 1 to
# January 31, 2026", "Billing cycle: 12/15/2025 through 01/14/2026", "Période du 1er janvier au 31 janvier 2026",
# "Kontoauszug vom 01.01.2026 bis 31.01.2026", "Periodo del 1 de enero al 31 de enero de 2026", "Periode 1 januari
# t/m 31 januari 2026".
_PERIOD_TO = r"\s*(?:-|\u2013|\u2014|to|through|thru|until|au|jusqu'au|bis|al|hasta|tot\s+en\s+met|t/m|tot|a|ate|do|по)\s*"
_PERIOD_RE = re.compile(
    _phrases(PERIOD_WORDS) + r"[^\d\n]{0,30}?(?P<start>" + _DAY_TEXT + r")" + _PERIOD_TO +
    r"(?P<end>" + _DAY_TEXT + r")(?![\d/.-]*\d)")
# The same with the statement's number or the account's name before it: "Kontoauszug Nummer 011 / 2020 vom 02.10.2020
# bis 02.11.2020", "Kontoauszug: Postbank Giro plus vom 01.01.2020 bis 02.02.2020", "Statement of Everyday Checking
# from 1 October 2026 to 31 October 2026"
_NUMBERED_PERIOD_RE = re.compile(
    r"(?<![a-z])(?:kontoauszug|auszug|releve(?: de compte)?|extrait de compte|extracto|estratto conto|extrato|"
    r"rekeningafschrift|afschrift|wyciag|zestawienie|statement)"
    r"(?:\s*(?:nr|no|n°|n|num|numero|nummer|number|#)?\.?\s*\d{1,6}(?:\s*/\s*\d{4})?\s*,?\s*|[^\d\n]{0,40}?\s)"
    r"(?:vom|von|du|del|dal|van|za okres od|od|from|de)\s+(?P<start>" + _DAY_TEXT + r")" + _PERIOD_TO +
    r"(?P<end>" + _DAY_TEXT + r")(?![\d/.-]*\d)")


def _period_in(folded):
    return _PERIOD_RE.search(folded) or _NUMBERED_PERIOD_RE.search(folded)


# A period printed with no word before it, as a cell of its own, both its days with their year: "October 06, 2024 -
# November 05, 2024" under a card's number (made when first asked for: most statements never need it)
@functools.lru_cache(maxsize=None)
def _bare_period_re():
    return re.compile(r"(?P<start>" + _DAY_TEXT + r")\s*(?:-|\u2013|\u2014|to|through|thru)\s*(?P<end>" + _DAY_TEXT
                      + r")")


_CELL_RE = re.compile(r"\S+(?: \S+)*")


def _bare_period(folded, dayfirst):
    """The match of a cell of `folded` that is a period and nothing else, its days written with their years, or its
    first day with its month in words and the year only after the last ("11 April to 10 May 2025")."""
    for cell in _CELL_RE.finditer(folded):
        m = _bare_period_re().fullmatch(folded, cell.start(), cell.end())
        if m and (day_of(m.group("start"), dayfirst) or re.search(r"[^\W\d_]{3}", m.group("start"))) and \
                day_of(m.group("end"), dayfirst):
            return m
    return None


def stated_period(line, ref=None, dayfirst=False, bare=False):
    """(first day, last day) of the period `line` says the statement covers, or None; with `bare`, also one the
    line prints without a word before it. A first day printed without its year takes the last day's (or the year
    before, when that would put it after the last day); a last day without its year takes the one of `ref`. `line`
    has its months' names as days.months_as_known writes them (note_stated_period does so for every line)."""
    folded = fold_in_place(line)
    m = _period_in(folded) or (bare and _bare_period(folded, dayfirst))
    if not m:
        return None
    end = _date_with_year(line[m.start("end"):m.end("end")], ref, dayfirst)
    start = _date_with_year(line[m.start("start"):m.end("start")], end, dayfirst) if end else None
    if start is None or end is None or start > end:
        return None
    return start, end


# The day a statement closes on, where it prints no period: "Statement closing date 01/14/2024"; and the day it was
# made on: "Statement date: 01 AUG 23", "Kontoauszug vom 31. Januar 2026".
_CLOSING_DAY_RE = re.compile(_phrases(CLOSING_DATE_WORDS) + r"\s*:?\s*(?P<day>" + _DAY_TEXT + r")(?![\d/.-]*\d)")
_STATEMENT_DAY_RE = re.compile(_phrases(STATEMENT_DATE_WORDS) + r"\s*:?\s*(?P<day>" + _DAY_TEXT
                               + r")(?![\d/.-]*\d)")
# The same with the statement's number before its day: "Kontoauszug Nr. 10 vom 31.10.2026", "Relevé n° 10 du ...",
# "Estratto conto n. 10 del ...", "Wyciąg nr 10 z dnia ..."
_NUMBERED_DAY_RE = re.compile(
    r"(?<![a-z])(?:kontoauszug|auszug|releve(?: de compte)?|extracto|estratto conto|extrato|afschrift|wyciag|statement)"
    r"\s*(?:nr|no|n°|n|num|numero|number|#)?\.?\s*\d{1,6}(?:\s*/\s*\d{4})?\s*,?\s*"
    r"(?:vom|du|del|de|dal|van|z dnia|z|dated|of)\s+(?P<day>" + _DAY_TEXT + r")(?![\d/.-]*\d)")


def balance_day(line, keyword, dayfirst=False):
    """(the day, the amount's match) of the balance a line names after `keyword` (its match): "Closing balance on
    31.01.2026 1.234,56". The day is one printed before the amount, not a due date after it; None for either
    that is not there."""
    day = FULL_DATE_RE.search(line)
    # the day's digits are not the amount
    bare = line if day is None else line[:day.start()] + " " * len(day.group(0)) + line[day.end():]
    am = AMOUNT_ANY.search(bare, keyword.end())
    if day is None or (am is not None and day.start() > am.start()):
        return None, am
    return day_of(day.group(1), dayfirst), am


def period_texts(lines):
    """The first and last day of the first period `lines` print, as the texts they are written in; None when they
    print none."""
    for line in map(months_as_known, lines):
        m = _period_in(fold_in_place(line))
        if m:
            return line[m.start("start"):m.end("start")], line[m.start("end"):m.end("end")]
    return None


def note_stated_period(st, lines, ref=None, dayfirst=False, bare=0):
    """Record what `lines` (texts that are not a statement's rows: a PDF's headings and balance lines, a CSV's
    lines above its header) say of the statement's period: the first period they print (the first `bare` lines,
    those above the rows, also one printed as two days with nothing before them, on one line or one over the
    other); else the day it closes on ("Statement closing date 01/14/2024", "Ending balance as of 01/31/2026"), and
    the day of its opening balance as its first day; and the day the statement says it was made on. A month's name
    is read in any language a cell's day is (days.months_as_known)."""
    lines = [months_as_known(line) for line in lines]
    opened = None
    for line in lines:
        if st.statement_date is None:
            m = _STATEMENT_DAY_RE.search(fold_in_place(line)) or _NUMBERED_DAY_RE.search(fold_in_place(line))
            if m:
                st.statement_date = _date_with_year(line[m.start("day"):m.end("day")], ref, dayfirst)
    for k, line in enumerate(lines):
        period = stated_period(line, ref, dayfirst, bare=k < bare)
        if not period and k + 1 < bare:
            period = _dates_alone(line, lines[k + 1], dayfirst)
        if period:
            st.period_start, st.period_end = period
            return
        if st.period_end is None:
            folded = fold_in_place(line)
            m = _CLOSING_DAY_RE.search(folded)
            if m:
                st.period_end = _date_with_year(line[m.start("day"):m.end("day")], ref, dayfirst)
            elif _CLOSE_RE.search(folded):
                st.period_end = balance_day(line, _CLOSE_RE.search(folded), dayfirst)[0]
        if opened is None and _OPEN_RE.search(fold_in_place(line)):
            opened = balance_day(line, _OPEN_RE.search(fold_in_place(line)), dayfirst)[0]
    if opened and st.period_end and opened <= st.period_end:
        st.period_start = opened


def _dates_alone(line, below, dayfirst):
    """(first day, last day) where a line and the line under it each hold one day with its year and nothing else,
    the first before the last: a period printed as two days alone, one over the other; else None."""
    first, last = (day_of(t.strip(), dayfirst) if FULL_DATE_RE.fullmatch(t.strip()) else None for t in (line, below))
    return (first, last) if first and last and first < last else None


def pdf_second_reading(text):
    """The reading of a PDF's text to parse: the rebuilt lines after the separator."""
    if PDF_SEPARATOR in text:
        first, second = text.split(PDF_SEPARATOR, 1)
        return second, first
    return text, ""


def _date_with_year(dtext, ref, dayfirst=False):
    """A day text as "yyyy-MM-dd"; one without its year in the year of `ref`, or the one before when that would put
    it after `ref`."""
    return day_of(dtext, dayfirst) or (day_without_year(dtext, dayfirst, None, ref) if ref else None)


def note_balance(st, line, dayfirst):
    """Take the opening or closing balance a line states ("Closing balance on 31.01.2026 1.234,56"), with its
    day, where the statement has none yet; whether the line names a balance."""
    line = months_as_known(line)
    folded = fold_in_place(line)
    is_open = bool(_OPEN_RE.search(folded))
    m = _OPEN_RE.search(folded) if is_open else _CLOSE_RE.search(folded)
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
