"""The statement as read from a file: its rows as columns, and what the readers note of the amounts they read."""

import itertools
import operator
import re

import tavlib

# The columns of statements.csv: the shared ones; the last digits of the account number, which guess the
# account of the next statement of it; what the import noted of the file; and the keys of the rows other
# statements filed that this one holds too (space between), which stay in the ledger as its rows when those go.
STATEMENT_COLUMNS = tavlib.STATEMENT_FIELDS + ["number", "note", "held"]
# `held` of a statement listed before statements.csv had the column: which rows it holds is not known.
UNKNOWN_HELD = "?"


def mark_unknown_held(records):
    """Give the records read from a statements.csv written before it had `held` (or whose cell is missing) the mark
    that says the rows they hold are not known, before they are written with the column: an empty cell would say
    they hold none."""
    for r in records:
        if r.get("held") is None:
            r["held"] = UNKNOWN_HELD


# The ledger's one currency is the person's (tavlib.money_forms): a statement in another is filed as it stands
# (nothing converts it), and its note says so.


class ImportFailure(Exception):
    """A reason the file cannot be read or imported, for the reply's `error`."""


class Table:
    """A statement's rows, kept as columns with no object per row: every reader fills one, and each step of the
    import reads it a column at a time. Money is kept in whole cents (`cents`, `bal`): each amount is read once,
    and the checks and sums that follow stay exact.

    date    "yyyy-MM-dd"
    cents   the amount
    payee, memo
    line    the row's line in the file (a list, or a range)
    marker  how the amount's sign was written: "cr"/"dr" marked, "-" a minus sign, "+" a plus sign, "=" fixed by the file (a debit
            or credit column, a type column, the bank's own sign), None a plain number
    bal     the running balance after the row, or None; the column is None when no row has one
    fitid   the bank's id of the row, or ""; the column is None when no row has one"""
    __slots__ = ("date", "cents", "payee", "memo", "line", "marker", "bal", "fitid")

    def __init__(self, date=None, cents=None, payee=None, memo=None, line=None, marker=None, bal=None, fitid=None):
        self.date = [] if date is None else date
        self.cents = [] if cents is None else cents
        self.payee = [] if payee is None else payee
        self.memo = [] if memo is None else memo
        self.line = [] if line is None else line
        self.marker = [] if marker is None else marker
        self.bal = bal
        self.fitid = fitid

    def __len__(self):
        return len(self.date)

    def add(self, date, cents, payee, memo, line, marker, bal=None, fitid=""):
        """One more row, for the readers that go a row at a time."""
        if bal is not None and self.bal is None:
            self.bal = [None] * len(self.date)
        if fitid and self.fitid is None:
            self.fitid = [""] * len(self.date)
        self.date.append(date)
        self.cents.append(cents)
        self.payee.append(payee)
        self.memo.append(memo)
        self.line.append(line)
        self.marker.append(marker)
        if self.bal is not None:
            self.bal.append(bal)
        if self.fitid is not None:
            self.fitid.append(fitid)

    def taken(self, order):
        """The rows at the places `order` gives, as a new table."""
        pick = lambda column: None if column is None else list(map(column.__getitem__, order))  # noqa: E731
        return Table(pick(self.date), pick(self.cents), pick(self.payee), pick(self.memo), pick(self.line),
                     pick(self.marker), pick(self.bal), pick(self.fitid))

    def by_date(self):
        """The rows in date order, rows of one date in the file's order (as a stable sort gives them)."""
        dates = self.date
        if all(map(operator.le, dates, itertools.islice(dates, 1, None))):
            return self
        return self.taken(sorted(range(len(dates)), key=dates.__getitem__))


class Facts:
    """What a statement says of itself, beside its rows: one record that every reader fills from what it reads (a
    delimited file's lines above and below its table, a PDF's headings, an OFX file's elements).

    opening, closing    the balances it prints before the first row and after the last (floats)
    balance_date        the day of the closing balance
    period_start, period_end   the period it says it covers ("yyyy-MM-dd")
    statement_date      the day it was made up to, where it prints one apart from a period
    years               the years its title and other lines name, where its days are written without one
    total_out, total_in, total   the totals it prints of its rows (floats), where it prints them
    number              the last digits of the account's number
    number_kind         what the number is: "iban", "card", "account" (None: not said)
    account_name        the account's name as the file gives it
    kind_hint           "card" or "bank", where the file says which"""
    __slots__ = ("opening", "closing", "balance_date", "period_start", "period_end", "statement_date", "years",
                 "total_out", "total_in", "total", "number", "number_kind", "account_name", "kind_hint")

    def __init__(self):
        for name in self.__slots__:
            setattr(self, name, None)
        self.years = []
        self.number = ""
        self.account_name = ""


def _fact(name):
    return property(lambda self: getattr(self.facts, name), lambda self, value: setattr(self.facts, name, value))


# The line of the file a reader is at (None once it has read them all), and which reader reads it ("printed",
# "delimited" or "ofx"), for the sentence that says where a reader met what it cannot follow and what to do instead
READING_AT = {"line": None, "reader": None}


class Statement:
    # the facts, under the names the import has always read them by
    opening = _fact("opening")
    closing = _fact("closing")
    balance_date = _fact("balance_date")
    period_start = _fact("period_start")
    period_end = _fact("period_end")
    statement_date = _fact("statement_date")
    number = _fact("number")
    number_kind = _fact("number_kind")
    account_name = _fact("account_name")
    kind_hint = _fact("kind_hint")

    def __init__(self, fmt):
        self.format = fmt
        self.facts = Facts()
        self.table = Table()
        self.problems = []        # (line, reason)
        self.exact = False        # the bank's machine-made download (OFX)
        self.account_cell = ""    # the one value of the file's account column
        self.heading = None       # a text statement's lines before its first row
        self.accounts_in_file = 1
        self.repeated = 0         # rows left out as the same transaction of the same account again (OFX)
        self.notes = []
        self.card_words = False
        self.balances_signed = False   # a balance the statement states carries its own sign ("-1.234,56", "1.234,56 S")
        self.signs_fixed = False  # debit/credit columns or a type column gave every sign
        self.signs_by_heading = False   # a printed column's heading (money out, money in) gave its rows their signs
        self.past_cents = 0       # amounts read with digits past the cents, which the ledger rounds away
        self.currencies = set()   # the currencies the file names (ISO codes)
        self.unfiled_money = []   # lines left out that carry an amount: the rows cannot be said to tie
        self.encoding = None      # the code page or UTF the text was read as, where not UTF-8
        self.reading = None       # a delimited file's reading of its columns (evidence.Reading)
        self.unsigned = None      # the name of an amount column whose amounts carry no sign, where nothing in the
                                  # file says which way they went: only a card's kind says (its charges)
        # balances the statement states between its rows (carried from one page to the next): (rows before it, by
        # their line: those on lines before this one; cents; the line that states it)
        self.checkpoints = []
        self.balance_marks = {}   # "opening"/"closing" -> how the balance's sign was written (amount_marker)
        self.balance_lines = {}   # "opening"/"closing" -> the line of a printed statement that states it
        self.signs_from_balance = False   # the printed balances gave signs: what raised them is money in
        # the way the file lists its rows by another column of their days (1 oldest first, -1 newest first), where
        # the rows' own days run in no one order (a card's day of use beside the day it was booked)
        self.booked_order = None
        # the totals of money in and out a printed statement states: (way, cents, its line, its label as printed)
        self.totals_at = []


def note_accounts(st, count):
    """Record how many accounts the file holds: the rows of more than one are all filed under the one account the
    import is for, which no balance of the file's is."""
    st.accounts_in_file = count
    if count > 1:
        st.notes.append("the file holds %d accounts; their rows are all filed under one account and "
                        "no ending balance is taken" % count)


def note_account_column(st, cells):
    """What the cells of a CSV's account column (a set) say: the rows of more than one account are filed under one,
    and the file's running balances, which are of several accounts, are neither checked nor taken."""
    names = set(map(str.strip, cells))
    names.discard("")
    if len(names) > 1:
        note_accounts(st, len(names))
        st.table.bal = None
    elif names:
        st.account_cell = next(iter(names))   # the account the file is of, as its account column names it


def decode(data):
    """Bytes to text (encodings.decode_text: a byte-order mark, else UTF-8, else the legacy code page whose text
    reads cleanest)."""
    return decode_named(data)[0]


def decode_named(data):
    """(the text of `data`, the name of the code page or UTF it was read as, None for UTF-8)."""
    from .encodings import decode_text
    return decode_text(data)


def left_out(st, line, why, money=False):
    """A line of the file that is neither a row nor a fact of the statement: named in the reply with `why`; one
    that carries an amount (`money`) keeps the rows from tying with the statement's balances."""
    st.problems.append((line, why))
    if money:
        st.unfiled_money.append(line)


def amount_marker(text):
    """The sign marker an amount text carries: "cr" (CR), "+" (a leading plus), "dr"
    (DR), "-" (minus, parentheses) or None for a plain number."""
    # The common cases first: a bare number, or one with a leading minus.
    if text[-1:].isdigit():
        if text[:1].isdigit():
            return None
        if text[:1] == "-" and text[1:2].isdigit():
            return "-"
    s = text.strip().upper()
    if not s:
        return None
    if s.endswith("CR"):
        return "cr"
    if s.startswith("+"):
        return "+"
    if s.endswith("DR"):
        return "dr"
    if s.startswith("-") or s.startswith("\u2212") or s.startswith("(") or s.endswith("-"):
        return "-"
    return None


# What may stand after an amount's digits: CR or DR, a currency, a sign or a bracket.
_AFTER_DIGITS = re.compile(r"\D+$")
_COMMA_DECIMAL = re.compile(r"\d,\d{1,2}$")
_DOT_DECIMAL = re.compile(r"\d\.\d{1,2}$|\d,\d{3}$")


def decimal_mark(values):
    """"," when the texts use a decimal comma, else ".". Looks at the first
    few thousand values."""
    values = values[:5000]
    if "," not in "".join(values):
        return "."  # only a comma can count for the decimal comma
    comma = dot = 0
    for v in values:
        v = _AFTER_DIGITS.sub("", v)
        if _COMMA_DECIMAL.search(v):
            comma += 1
        elif _DOT_DECIMAL.search(v):
            dot += 1
    return "," if comma > dot else "."


# Digits past the cents that are not all zero ("12.345", "0.001"; not "12.340"), after the decimal mark.
_PAST_CENTS = {".": re.compile(r"\.\d\d0*[1-9]"), ",": re.compile(r",\d\d0*[1-9]")}
# A currency an amount is written with, as the amount reader takes it: a sign other than a bare "$" (which
# says nothing of which dollar) or a code.
_CURRENCY_MARK = re.compile(r"(?<![A-Za-z])(R\$|US\$|CA\$|A\$)|([£€¥₹₩₽₺])|"
                            r"(?<![A-Za-z])(USD|EUR|GBP|CAD|AUD|CHF|NZD|JPY|BRL|SEK|NOK|DKK)(?![A-Za-z])",
                            re.IGNORECASE)
_MARK_CODES = {"R$": "BRL", "US$": "USD", "CA$": "CAD", "A$": "AUD", "£": "GBP", "€": "EUR", "¥": "JPY",
               "₹": "INR", "₩": "KRW", "₽": "RUB", "₺": "TRY"}
_NO_CURRENCY = "0123456789.,'()+-$ \u2212"


def note_currency(st, code):
    """Record a currency the file names: an ISO code, a sign the amount reader knows, or a name a bank writes for
    it ("人民币")."""
    from .words import CURRENCY_NAMES
    code = (code or "").strip()
    code = CURRENCY_NAMES.get(code.lower(), code).upper()
    code = _MARK_CODES.get(code, code)
    if re.fullmatch(r"[A-Z]{3}", code):
        st.currencies.add(code)


def note_amount_text(st, text, decimal):
    """Note what an amount's text held beyond what the ledger keeps: digits past the cents (with `decimal` the
    text's decimal mark, or None for a reading that takes two decimals only), a currency."""
    if decimal and len(text) - text.rfind(decimal) > 3 and _PAST_CENTS[decimal].search(text):
        st.past_cents += 1
    # Most texts are digits, marks and a "$": nothing there names a currency.
    if text.strip(_NO_CURRENCY):
        mark = _CURRENCY_MARK.search(text)
        if mark:
            note_currency(st, mark.group(mark.lastindex))
