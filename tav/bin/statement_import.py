"""The statement importer behind import_statements.py (see it for the command lines)."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import csv  # noqa: E402
import gc  # noqa: E402
import hashlib  # noqa: E402
import io  # noqa: E402
import itertools  # noqa: E402
import operator  # noqa: E402
import re  # noqa: E402
import unicodedata  # noqa: E402
from datetime import datetime, timezone  # noqa: E402

import tavlib  # noqa: E402
from tavlib.files import _clean_cell  # noqa: E402
from tavlib.outside import _why  # noqa: E402

PDF_SEPARATOR = "\x0c--purslet: another reading of the same pages--\x0c"
MAX_NOTED_PROBLEMS = 5
# The ledger's one currency: the pages show every amount with "$". A statement in another is filed as it stands
# (nothing converts it), and its note says so.
LEDGER_CURRENCY = "USD"


class ImportFailure(Exception):
    """A reason the file cannot be read or imported, for the reply's `error`."""


# ---------------------------------------------------------------------------
# The statement as read from a file


class Row:
    """One statement row. Money is kept in whole cents (`cents`, `bal`): each
    amount is read once and the checks and sums that follow stay exact."""
    __slots__ = ("date", "cents", "payee", "memo", "line", "fitid", "marker", "bal")

    def __init__(self, date, cents, payee, memo="", line=0, fitid="", marker=None, bal=None):
        self.date = date
        self.cents = cents
        self.payee = payee
        self.memo = memo
        self.line = line
        self.fitid = fitid
        self.marker = marker      # "cr"/"dr" marked, "-" minus sign, "=" sign fixed by the file, None plain
        self.bal = bal            # running balance after this row in cents, when the file prints one

    @property
    def amount(self):
        return self.cents / 100

    @amount.setter
    def amount(self, value):
        self.cents = tavlib.cents(value)

    @property
    def balance(self):
        return None if self.bal is None else self.bal / 100


class Table:
    """Statement rows kept as columns (lists, or a range for the line
    numbers), with no object per row: the plain CSV reading fills one and the
    import's every step reads it a column at a time. `bal` is None when the
    file has no balance column. Iterating gives Row objects."""
    __slots__ = ("date", "cents", "payee", "memo", "line", "marker", "bal")

    def __init__(self, date, cents, payee, memo, line, marker, bal):
        self.date = date
        self.cents = cents
        self.payee = payee
        self.memo = memo
        self.line = line
        self.marker = marker
        self.bal = bal

    def __len__(self):
        return len(self.date)

    def __iter__(self):
        return map(Row, self.date, self.cents, self.payee, self.memo, self.line, itertools.repeat(""),
                   self.marker, itertools.repeat(None) if self.bal is None else self.bal)

    def taken(self, order):
        """The rows at the places `order` gives, as a new table."""
        pick = lambda column: list(map(column.__getitem__, order))  # noqa: E731
        return Table(pick(self.date), pick(self.cents), pick(self.payee), pick(self.memo), pick(self.line),
                     pick(self.marker), None if self.bal is None else pick(self.bal))

    def by_date(self):
        """The rows in date order, rows of one date in the file's order (as a
        stable sort gives them)."""
        dates = self.date
        if all(map(operator.le, dates, itertools.islice(dates, 1, None))):
            return self
        return self.taken(sorted(range(len(dates)), key=dates.__getitem__))


class Statement:
    def __init__(self, fmt):
        self.format = fmt
        self.table = None         # the rows as columns, until something asks for `rows`
        self.rows = []
        self.problems = []        # (line, reason)
        self.opening = None
        self.closing = None
        self.balance_date = None
        self.exact = False        # the bank's machine-made download (OFX)
        self.kind_hint = None     # "card" / "bank"
        self.number = ""          # last digits of the account number
        self.accounts_in_file = 1
        self.notes = []
        self.card_words = False
        self.signs_fixed = False  # debit/credit columns or a type column gave every sign
        self.period_start = None
        self.period_end = None
        self.past_cents = 0       # amounts read with digits past the cents, which the ledger rounds away
        self.currencies = set()   # the currencies the file names (ISO codes)

    @property
    def rows(self):
        if self.table is not None:
            self._rows = list(self.table)
            self.table = None
        return self._rows

    @rows.setter
    def rows(self, rows):
        self.table = None
        self._rows = rows

    def count(self):
        return len(self.table if self.table is not None else self._rows)


# ---------------------------------------------------------------------------
# Decoding


def decode(data):
    """Bytes to text: UTF-8 (with or without a BOM), else Windows-1252."""
    if data.startswith(b"\xef\xbb\xbf"):
        data = data[3:]
    try:
        return data.decode("utf-8")
    except UnicodeDecodeError:
        return data.decode("cp1252", errors="replace")


def amount_marker(text):
    """The sign marker an amount text carries: "cr" (CR, a leading plus), "dr"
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
    if s.endswith("CR") or s.startswith("+"):
        return "cr"
    if s.endswith("DR"):
        return "dr"
    if s.startswith("-") or s.startswith("\u2212") or s.startswith("(") or s.endswith("-"):
        return "-"
    return None


_CRDR_END = re.compile(r"\s*(?:CR|DR)$", re.IGNORECASE)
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
        v = _CRDR_END.sub("", v.strip().rstrip("-").rstrip(")").strip())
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
_CODE_IN_HEADER = re.compile(r"\(([a-z]{3})\)")
_NO_CURRENCY = "0123456789.,'()+-$ \u2212"


def note_currency(st, code):
    """Record a currency the file names: an ISO code, or a sign the amount reader knows."""
    code = (code or "").strip().upper()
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


def _ofx_decimal(text):
    return "," if re.search(r"\d,\d{1,2}\s*$", text) else "."


# ---------------------------------------------------------------------------
# OFX / QFX / QBO (SGML and XML)

_TAG_RE = re.compile(r"<(/?)([A-Za-z0-9_.]+)\s*>([^<]*)")


class Node:
    __slots__ = ("name", "text", "children")

    def __init__(self, name, text=None):
        self.name = name
        self.text = text
        self.children = []

    def find(self, name):
        for c in self.children:
            if c.name == name:
                return c
        return None

    def value(self, name, default=""):
        c = self.find(name)
        return c.text if c is not None and c.text is not None else default

    def iter(self, name):
        for c in self.children:
            if c.name == name:
                yield c
            yield from c.iter(name)


def _replace_spans(text, opening, closing, replace):
    """`text` with every span from `opening` to the next `closing` replaced by replace(what lies between), as
    re.sub with a lazy ".*?" would, in one pass: such a pattern looks for the end again from every opening
    that has none, which takes quadratic time on a file of openings."""
    out, pos = [], 0
    while True:
        i = text.find(opening, pos)
        j = text.find(closing, i + len(opening)) if i >= 0 else -1
        if j < 0:
            out.append(text[pos:])
            return "".join(out)
        out.append(text[pos:i])
        out.append(replace(text[i + len(opening):j]))
        pos = j + len(closing)


def ofx_tree(text):
    """Parse the body of an OFX file, SGML (leaf tags left open) or XML, into
    a tree of Nodes."""
    start = re.search(r"<OFX\s*>", text, re.IGNORECASE)
    if not start:
        raise ImportFailure("not an OFX file: there is no <OFX> element")
    import html  # only OFX needs it
    body = text[start.start():]
    body = _replace_spans(body, "<![CDATA[", "]]>", lambda inner: html.escape(inner, quote=False))
    body = _replace_spans(body, "<!--", "-->", lambda inner: "")
    body = _replace_spans(body, "<?", "?>", lambda inner: "")
    root = Node("#root")
    stack = [root]
    for m in _TAG_RE.finditer(body):
        closing, name, text_after = m.group(1), m.group(2).upper(), m.group(3)
        if closing:
            for i in range(len(stack) - 1, 0, -1):
                if stack[i].name == name:
                    del stack[i:]
                    break
            continue
        value = text_after.strip()
        if value:
            stack[-1].children.append(Node(name, html.unescape(value)))
        else:
            node = Node(name)
            stack[-1].children.append(node)
            stack.append(node)
    return root


def parse_ofx(text):
    st = Statement("ofx")
    st.exact = True
    root = ofx_tree(text)
    statements = list(root.iter("STMTRS")) + list(root.iter("CCSTMTRS"))
    if not statements:
        problems = []
        for status in root.iter("STATUS"):
            if status.value("SEVERITY").upper() == "ERROR":
                problems.append(status.value("MESSAGE") or ("error code " + status.value("CODE")))
        if problems:
            raise ImportFailure("the bank's file reports an error instead of a statement: " + "; ".join(problems))
        raise ImportFailure("the file holds no bank or card statement")
    st.accounts_in_file = len(statements)
    numbers = []
    for s in statements:
        note_currency(st, s.value("CURDEF"))
        if s.name == "CCSTMTRS":
            st.kind_hint = "card"
        elif st.kind_hint is None:
            st.kind_hint = "bank"
        acct = s.find("BANKACCTFROM") or s.find("CCACCTFROM")
        if acct is not None:
            number = acct.value("ACCTID").strip()
            numbers.append(number)
            if acct.value("ACCTTYPE").upper() in ("CREDITLINE",):
                st.kind_hint = "card"
        tranlist = s.find("BANKTRANLIST")
        if tranlist is not None:
            ps = tavlib.parse_date(tranlist.value("DTSTART"), default=None)
            pe = tavlib.parse_date(tranlist.value("DTEND"), default=None)
            if ps and (st.period_start is None or ps < st.period_start):
                st.period_start = ps
            if pe and (st.period_end is None or pe > st.period_end):
                st.period_end = pe
            for n, t in enumerate(tranlist.iter("STMTTRN")):
                _ofx_row(st, t, n + 1)
        ledger = s.find("LEDGERBAL")
        if ledger is not None and len(statements) == 1:
            bal_text = ledger.value("BALAMT")
            bal = tavlib.parse_amount(bal_text, default=None)
            if bal is None and bal_text.strip():
                raise ImportFailure("the statement's closing balance %r is not an amount this can file"
                                    % _short(bal_text))
            if bal is not None:
                note_amount_text(st, bal_text, _ofx_decimal(bal_text))
                st.closing = bal
                st.balance_date = tavlib.parse_date(ledger.value("DTASOF"), default=None)
    digits = [re.sub(r"\D", "", n)[-4:] for n in numbers if re.sub(r"\D", "", n)]
    if len(statements) == 1 and digits:
        st.number = digits[0]
    if len(statements) > 1:
        st.notes.append("the file holds %d accounts; their rows are all filed under one account and "
                        "no ending balance is taken" % len(statements))
    return st


def _ofx_row(st, t, n):
    raw_date = t.value("DTPOSTED") or t.value("DTUSER")
    d = tavlib.parse_date(raw_date, default=None)
    amt_text = t.value("TRNAMT")
    decimal = _ofx_decimal(amt_text)
    amt = tavlib.parse_amount(amt_text, default=None, decimal=decimal)
    name = (t.value("NAME") or "").strip()
    memo = (t.value("MEMO") or "").strip()
    payee = name or memo
    if name and memo and memo.startswith(name) and len(memo) > len(name):
        payee = memo
        memo = ""
    elif memo == name:
        memo = ""
    if not payee:
        payee = (t.value("TRNTYPE") or "").strip().title()
        if t.value("CHECKNUM"):
            payee = ("Check " + t.value("CHECKNUM")).strip()
    if d is None:
        st.problems.append((n, "transaction %d has no readable date (%r)" % (n, raw_date)))
        return
    if amt is None:
        st.problems.append((n, "transaction %d has no readable amount (%r)" % (n, amt_text)))
        return
    note_amount_text(st, amt_text, decimal)
    st.rows.append(Row(d, tavlib.cents(amt), payee, memo, n, t.value("FITID").strip(), "="))


# ---------------------------------------------------------------------------
# CSV / TSV

HEADER_WORDS = {
    "date": ["transaction date", "trans date", "trans. date", "date", "booking date", "buchungstag",
             "buchungsdatum", "date processed", "posting date", "posted date", "post date", "fecha",
             "fecha operacion", "datum", "date operation", "date de valeur", "value date", "valuta",
             "wertstellung", "data", "date de transaction", "date de comptabilisation"],
    "payee": ["payee", "merchant", "name", "counterparty name", "auftraggeber/empfanger",
              "auftraggeber / empfanger", "empfanger", "beguenstigter/zahlungspflichtiger",
              "description", "transaction description", "details", "desc", "narrative",
              "original description", "description 1", "beschreibung", "verwendungszweck",
              "concepto", "descripcion", "libelle", "memo", "reference", "counterparty"],
    "memo": ["memo", "notes", "note", "reference", "description 2", "buchungstext", "category"],
    "amount": ["amount", "transaction amount", "betrag", "importe", "montant", "amount (usd)",
               "amount (gbp)", "amount (eur)", "value", "bedrag", "umsatz", "sum"],
    "debit": ["debit", "debits", "withdrawal", "withdrawals", "debit amount", "money out", "paid out",
              "soll", "cargo", "outflow", "amount debit", "ausgang", "charges", "charge"],
    "credit": ["credit", "credits", "deposit", "deposits", "credit amount", "money in", "paid in",
               "haben", "abono", "inflow", "amount credit", "eingang", "payments", "payment"],
    "balance": ["balance", "running balance", "runningbalance", "running bal.", "kontostand", "saldo",
                "solde", "available balance", "balance (usd)", "closing balance"],
    "type": ["transaction type", "type", "debit/credit", "dr/cr", "cr/dr", "credit/debit"],
    "currency": ["currency", "ccy", "currency code", "curr", "wahrung", "monn.", "monnaie", "devise", "moneda",
                 "divisa"],
}


def _fold(text):
    s = unicodedata.normalize("NFKD", str(text)).encode("ascii", "ignore").decode("ascii")
    return " ".join(s.strip().strip('"').lower().split())


def _role_of(cell):
    f = _fold(cell)
    best = None
    for role, words in HEADER_WORDS.items():
        for rank, w in enumerate(words):
            if f == w:
                if best is None or (rank, 0) < best[1]:
                    best = (role, (rank, 0))
    return best


def sniff_delimiter(lines, prefer_tab=False):
    best, best_score = ",", -1
    candidates = ["\t", ",", ";", "|"] if prefer_tab else [",", ";", "\t", "|"]
    for d in candidates:
        counts = []
        for row in csv.reader(lines[:30], delimiter=d):
            if row and any(c.strip() for c in row):
                counts.append(len(row))
        if not counts:
            continue
        common = max(set(counts), key=counts.count)
        if common < 2:
            continue
        score = counts.count(common) * 10 + common
        if score > best_score:
            best, best_score = d, score
    return best if best_score >= 0 else None


HEADER_SEARCH_ROWS = 25


def find_header(rows):
    """The index of the header row among the first rows and its column roles."""
    for i, row in enumerate(rows[:HEADER_SEARCH_ROWS]):
        roles = {}
        for j, cell in enumerate(row):
            r = _role_of(cell)
            if r is None:
                continue
            role, rank = r
            roles.setdefault(role, []).append((rank, j))
        has_amount = "amount" in roles or ("debit" in roles and "credit" in roles) or "debit" in roles
        if "date" in roles and has_amount:
            return i, {k: [j for _r, j in sorted(v)] for k, v in roles.items()}
    return None, None


class _Body:
    """The statement's rows after the header with their line numbers; iterates
    as (line number, cells)."""
    __slots__ = ("lines", "rows")

    def __init__(self, lines, rows):
        self.lines = lines
        self.rows = rows

    def __iter__(self):
        return zip(self.lines, self.rows)

    def __len__(self):
        return len(self.rows)


def _pick_columns(roles):
    """The columns of date, amount, debit, credit, balance and type (None
    where there is none) and the candidates for the payee."""
    def pick(role):
        cols = roles.get(role, [])
        return cols[0] if cols else None

    c_date = pick("date")
    c_amount = pick("amount")
    c_debit = pick("debit") if c_amount is None else None
    c_credit = pick("credit") if c_amount is None else None
    if c_amount is None and c_debit is not None and c_credit is None:
        c_amount, c_debit = c_debit, None
    c_balance = pick("balance")
    c_type = pick("type")
    payee_cols = [j for j in roles.get("payee", []) if j not in (c_date, c_amount, c_debit, c_credit, c_balance)]
    return c_date, c_amount, c_debit, c_credit, c_balance, c_type, payee_cols


def _memo_column(roles, taken):
    for j in roles.get("memo", []):
        if j not in taken:
            return j
    return None


def _card_header(header):
    return any("card" in _fold(h).split() or _fold(h) in ("card no.", "card number", "card member")
               for h in header)


_SLASHED_DATE = re.compile(r"(\d{1,2})[/-](\d{1,2})[/-]\d{2,4}$")
_PLAIN_AMOUNT = re.compile(r"-?\d{1,12}(?:\.\d{1,2})?")


# Lines are cut from the text this many characters at a time, so that a large
# file is never held as a list of all its lines.
TEXT_SLICE = 1 << 18


def _text_lines(text):
    """The lines of `text` as a text stream gives them: each with its line
    break, the last without one when the text does not end with one."""
    start, size = 0, len(text)
    add, brk = operator.add, itertools.repeat("\n")
    while start < size:
        end = text.find("\n", start + TEXT_SLICE)
        end = size if end < 0 else end + 1
        pieces = text[start:end].split("\n")
        last = pieces.pop()
        yield from map(add, pieces, brk)
        if last:
            yield last
        start = end


def parse_delimited(text, ext, by_columns=True):
    """Read a CSV/TSV statement; None when no header with a date and an amount
    column is found."""
    text = text.lstrip("\ufeff").replace("\r\n", "\n").replace("\r", "\n")
    # The delimiter shows in the first lines that hold anything.
    lines = list(itertools.islice((l for l in map(operator.methodcaller("rstrip", "\n"), _text_lines(text))
                                   if l.strip()), 30))
    delim = sniff_delimiter(lines, prefer_tab=(ext == "tsv"))
    if delim is None:
        return None
    reader = csv.reader(_text_lines(text), delimiter=delim)
    # The header is among the first rows; the rest are read straight into the body.
    table = []
    line_no = []
    for row in reader:
        table.append(row)
        line_no.append(reader.line_num)
        if len(table) == HEADER_SEARCH_ROWS:
            break
    head, roles = find_header(table)
    if head is None:
        for _row in reader:  # a file that cannot be read says so, as before
            pass
        return None
    st = Statement("tsv" if delim == "\t" else "csv")
    header = table[head]
    _header_currencies(st, header, roles)
    # Rows with nothing in them are left out ("".join of blank cells is blank).
    blank = lambda r: not (r and (r[0].strip() or "".join(r).strip()))  # noqa: E731
    body_rows = [r for i, r in enumerate(table) if i > head and not blank(r)]
    body_lines = [line_no[i] for i, r in enumerate(table) if i > head and not blank(r)]
    if '"' not in text:
        # Without quotes every row is one line: their numbers follow from
        # their places, and the rows are taken in one go.
        first = reader.line_num + 1
        if by_columns and _plain_layout(header, roles):
            if _read_plain_body(st, text, line_no[head], header, roles, delim):
                return st
            # Something in the file needs the row by row reading: start over.
            return parse_delimited(text, ext, by_columns=False)
        rest = list(reader)
        if [] not in rest and all(map(str.strip, map(operator.itemgetter(0), rest))):
            body_rows += rest
            body_lines += range(first, first + len(rest))
        else:
            for i, r in enumerate(rest):
                if not blank(r):
                    body_rows.append(r)
                    body_lines.append(first + i)
        del rest
    else:
        for r in reader:
            if r and (r[0].strip() or "".join(r).strip()):
                body_rows.append(r)
                body_lines.append(reader.line_num)
    body = _Body(body_lines, body_rows)
    c_currency = roles.get("currency", [None])[0]
    if c_currency is not None:
        for code in {r[c_currency] for r in body_rows if c_currency < len(r)}:
            note_currency(st, code)

    c_date, c_amount, c_debit, c_credit, c_balance, c_type, payee_cols = _pick_columns(roles)
    # The payee: the first candidate column that tells rows apart.
    c_payee = None
    for j in payee_cols:
        values = set()
        for _n, r in body:
            values.add(r[j].strip() if j < len(r) else "")
            if len(values) > 1:
                break
        if len(body) > 1 and len(values) <= 1:
            continue
        c_payee = j
        break
    if c_payee is None and payee_cols:
        c_payee = payee_cols[0]
    c_memo = _memo_column(roles, (c_payee, c_date, c_amount, c_debit, c_credit, c_balance, c_type))
    # A column without a name whose cells say CR or DR marks credits and debits.
    c_flag = None
    for j in range(len(header)):
        if header[j].strip():
            continue
        vals = {(r[j].strip().upper() if j < len(r) else "") for _n, r in body}
        if vals and vals <= {"", "CR", "DR"} and vals != {""}:
            c_flag = j
    st.card_words = _card_header(header)

    money_cols = [c for c in (c_amount, c_debit, c_credit, c_balance) if c is not None]
    dec = {c: decimal_mark(list(itertools.islice((r[c] for _n, r in body if c < len(r)), 5000)))
           for c in money_cols}

    # Slashed dates: day first when some first field is over twelve.
    dayfirst = False
    slashed = _SLASHED_DATE.match
    if body.rows and min(map(len, body.rows)) > c_date:
        # Only the first row of each date text can decide.
        texts = dict.fromkeys(map(str.strip, map(operator.itemgetter(c_date), body.rows)))
    else:
        texts = (r[c_date].strip() if c_date < len(r) else "" for r in body.rows)
    for v in texts:
        m = slashed(v)
        if m and int(m.group(1)) > 12:
            dayfirst = True
            break
        if m and int(m.group(2)) > 12:
            break

    def cell(r, j):
        return r[j].strip() if j is not None and j < len(r) else ""

    type_signs = c_type is not None and c_amount is not None and all(
        _fold(cell(r, c_type)) in ("debit", "credit", "dr", "cr", "d", "c", "")
        for _n, r in body) and any(_fold(cell(r, c_type)) for _n, r in body)
    st.signs_fixed = (c_debit is not None or c_credit is not None) or type_signs

    width = len(header)
    parse_amount, money_cents = tavlib.parse_amount, tavlib.cents
    parse_date = tavlib.parse_date
    dates = {}  # each distinct date text is read once
    # Plain amounts ("-12.5", "1234.56") are read straight into cents, digits
    # and all, without a detour through float; any other text goes through
    # the full reader.
    plain = _PLAIN_AMOUNT.fullmatch
    dec_amount = dec.get(c_amount)
    plain_amount = dec_amount != ","
    plain_balance = c_balance is not None and dec[c_balance] != ","
    rows = st.rows
    if c_amount is not None and c_flag is None and not type_signs and plain_amount and \
            (c_balance is None or plain_balance) and \
            _read_columns(st, body, width, c_date, c_amount, c_balance, c_payee, c_memo, dayfirst):
        return st
    for n, r in body:
        size = len(r)
        if size > width and any(c.strip() for c in r[width:]):
            # An unquoted "1,234.56" splits into two cells: taking the first
            # would file the wrong amount.
            st.problems.append((n, "the line has %d cells but the header has %d (an amount with a comma "
                                   "needs quotes)" % (size, width)))
            continue
        dtext = r[c_date].strip() if c_date < size else ""
        d = dates.get(dtext)
        if d is None:
            d = dates[dtext] = parse_date(dtext, default=None, dayfirst=dayfirst)
        if d is None:
            st.problems.append((n, "%r is not a date" % dtext if dtext else "no date"))
            continue
        if c_amount is not None:
            atext = r[c_amount].strip() if c_amount < size else ""
            if plain_amount and plain(atext):
                whole, _dot, frac = atext.partition(".")
                amt = int(whole + (frac + "00")[:2])
                marker = "-" if atext[0] == "-" else None
            else:
                amt = parse_amount(atext, default=None, decimal=dec_amount)
                if amt is None:
                    st.problems.append((n, "%r is not an amount" % atext if atext else "no amount"))
                    continue
                note_amount_text(st, atext, dec_amount or ".")
                amt = money_cents(amt)
                marker = amount_marker(atext)
            if type_signs:
                t = _fold(r[c_type].strip() if c_type < size else "")
                if t in ("debit", "dr", "d"):
                    amt, marker = -abs(amt), "="
                elif t in ("credit", "cr", "c"):
                    amt, marker = abs(amt), "="
            if c_flag is not None:
                flag = r[c_flag].strip().upper() if c_flag < size else ""
                if flag == "CR":
                    marker = "cr"
                elif flag == "DR":
                    marker = "dr"
        else:
            dt, ct = cell(r, c_debit), cell(r, c_credit)
            dv = parse_amount(dt, default=None, decimal=dec.get(c_debit, ".")) if dt else None
            cv = parse_amount(ct, default=None, decimal=dec.get(c_credit, ".")) if ct else None
            if (dt and dv is None) or (ct and cv is None):
                st.problems.append((n, "%r is not an amount" % (dt if dt and dv is None else ct)))
                continue
            if dv is None and cv is None:
                st.problems.append((n, "no amount"))
                continue
            for t, decimal in ((dt, dec.get(c_debit, ".")), (ct, dec.get(c_credit, "."))):
                if t:
                    note_amount_text(st, t, decimal)
            amt = (abs(money_cents(cv)) if cv is not None else 0) - (abs(money_cents(dv)) if dv is not None else 0)
            marker = "="
        bal = None
        if c_balance is not None:
            btext = r[c_balance].strip() if c_balance < size else ""
            if btext:
                if plain_balance and plain(btext):
                    whole, _dot, frac = btext.partition(".")
                    bal = int(whole + (frac + "00")[:2])
                else:
                    bal = parse_amount(btext, default=None, decimal=dec[c_balance])
                    if bal is not None:
                        note_amount_text(st, btext, dec[c_balance])
                        bal = money_cents(bal)
        payee = r[c_payee].strip() if c_payee is not None and c_payee < size else ""
        memo = r[c_memo].strip() if c_memo is not None and c_memo < size else ""
        if not payee:
            payee, memo = memo, ""
        # Runs of blanks become one blank; every blank but " " is unprintable.
        if "  " in payee or not payee.isprintable():
            payee = " ".join(payee.split())
        if memo and ("  " in memo or not memo.isprintable()):
            memo = " ".join(memo.split())
        rows.append(Row(d, amt, payee, memo, n, "", marker, bal))
    return st


_SIGN = {"-": "-"}


def _header_currencies(st, header, roles):
    """A money column named with its currency: "Amount (GBP)"."""
    for role in ("amount", "debit", "credit", "balance"):
        for j in roles.get(role, []):
            code = _CODE_IN_HEADER.search(_fold(header[j]))
            if code:
                note_currency(st, code.group(1))


def _plain_cents(texts):
    """The amounts of a column in cents when every text is a plain number
    with two decimals and at most twelve digits before them ("-12.50",
    "1234.56"), checked for the whole column at once; else None."""
    if min(map(len, texts)) < 4 or max(map(len, texts)) > 15:
        return None
    if not all(map(".".__eq__, map(operator.itemgetter(-3), texts))):
        return None
    joined = "\n".join(texts)
    # One mark each, the one before the cents; a minus only in front.
    if joined.count(".") != len(texts) or "-." in joined or \
            joined.count("-") != joined.count("\n-") + (joined[0] == "-"):
        return None
    digits = joined.replace(".", "")
    if not digits.replace("\n", "").replace("-", "").isdecimal():
        return None
    return list(map(int, digits.split("\n")))


def _read_columns(st, body, width, c_date, c_amount, c_balance, c_payee, c_memo, dayfirst):
    """Read the body a column at a time when every row is plain: as many cells
    as the header, readable dates, and every amount and balance a plain
    number with two decimals. Fills st.table as the row by row reading fills st.rows
    would and returns True; returns False, with nothing read, for any other
    file."""
    rows_in = body.rows
    n = len(rows_in)
    if not n or set(map(len, rows_in)) != {width}:
        return False
    get = operator.itemgetter
    strip = str.strip
    texts = list(map(strip, map(get(c_date), rows_in)))
    parse_date = tavlib.parse_date
    dates = {t: parse_date(t, default=None, dayfirst=dayfirst) for t in set(texts)}
    if None in dates.values():
        return False
    dates = list(map(dates.__getitem__, texts))
    texts = list(map(strip, map(get(c_amount), rows_in)))
    amounts = _plain_cents(texts)
    if amounts is None:
        return False
    markers = list(map(_SIGN.get, map(get(0), texts)))
    if c_balance is not None:
        balances = _plain_cents(list(map(strip, map(get(c_balance), rows_in))))
        if balances is None:
            return False
    else:
        balances = None
    del texts
    payees = list(map(strip, map(get(c_payee), rows_in))) if c_payee is not None else [""] * n
    memos = list(map(strip, map(get(c_memo), rows_in))) if c_memo is not None else [""] * n
    _fill_rows(st, dates, amounts, markers, balances, payees, memos, body.lines)
    return True


def _fill_rows(st, dates, amounts, markers, balances, payees, memos, lines):
    """st.table from the columns of a plain body (dates read, cells stripped;
    `balances` None without a balance column)."""
    if "" in payees:
        for i, p in enumerate(payees):
            if not p:
                payees[i], memos[i] = memos[i], ""
    # Runs of blanks become one blank; every blank but " " is unprintable.
    # Rows share their texts, so each distinct text is looked at once.
    for cells in (payees, memos):
        joined = " ".join(set(cells))
        if "  " in joined or not joined.isprintable():
            cells[:] = [" ".join(c.split()) if c and ("  " in c or not c.isprintable()) else c for c in cells]
    st.table = Table(dates, amounts, payees, memos, lines, markers, balances)


# A body without quotes is cut into slices of lines: the first of at least
# this many lines (it also gives the decimal mark, which looks at the first
# 5000 values), the others of about this many characters.
PLAIN_SLICE = 8192
PLAIN_SLICE_CHARS = 1 << 18


def _plain_layout(header, roles):
    """True when a body without quotes can be read a slice at a time: one
    amount column, no type column and a name on every header cell (so no
    column of CR/DR marks)."""
    c_date, c_amount, _d, _c, _b, c_type, _p = _pick_columns(roles)
    return c_date is not None and c_amount is not None and c_type is None and all(map(str.strip, header))


def _plain_slices(text, start):
    """The body of a text without quotes after its first `start` lines, as
    (first line number, lines, whether more follow) a slice at a time."""
    pos = 0
    for _ in range(start):
        pos = text.find("\n", pos) + 1
        if not pos:
            return
    size = len(text)
    end = pos
    for _ in range(PLAIN_SLICE):
        end = text.find("\n", end) + 1
        if not end:
            end = size
            break
    number = start + 1
    while pos < size:
        lines = text[pos:end].split("\n")
        if not lines[-1]:
            lines.pop()  # the slice ends with a line break
        yield number, lines, end < size
        number += len(lines)
        pos = end
        end = text.find("\n", pos + PLAIN_SLICE_CHARS)
        end = size if end < 0 else end + 1


def _plain_cents_of(texts):
    """_plain_cents of the texts (stripped when they need it) and the texts
    it read; the cents are None when the texts are not plain."""
    cents = _plain_cents(texts)
    if cents is None:
        # A plain number holds no blank: only texts that fail may need stripping.
        texts = list(map(str.strip, texts))
        cents = _plain_cents(texts)
    return cents, texts


def _read_plain_body(st, text, start, header, roles, delim):
    """Read a body without quotes (one row a line, after the first `start`
    lines of `text`) a slice of lines at a time into columns: dates and texts
    shared by the rows that repeat them, amounts in cents. Cells are cut with
    str.split, which gives what the CSV reader gives for a line without
    quotes. Fills st exactly as the row by row reading would and returns True;
    False, with st untouched, when the file needs that reading."""
    c_date, c_amount, _d, _c, c_balance, _t, payee_cols = _pick_columns(roles)
    width = len(header)
    text_cols = payee_cols + [j for j in roles.get("memo", []) if j not in payee_cols]
    # Each column of texts keeps the first of the equal cells it meets, so
    # that rows share them; cells are stripped once each distinct text.
    seen = {j: {} for j in text_cols}
    columns = {j: [] for j in text_cols}
    c_currency = roles.get("currency", [None])[0]
    currency_cells = set()
    day_cells, dates, amounts, markers, balances, numbers = {}, [], [], [], [], []
    get, strip, repeat = operator.itemgetter, str.strip, itertools.repeat
    blank = lambda r: not (r and (r[0].strip() or "".join(r).strip()))  # noqa: E731
    limit = csv.field_size_limit()
    gaps = width - 1
    for number, lines, more in _plain_slices(text, start):
        count = len(lines)
        taken = range(number, number + count)
        if max(map(len, lines)) > limit:
            # A cell too long for the CSV reader: its complaint comes from
            # the row by row reading, as it always has.
            return False
        cells = None
        # Lines of one row's width each, none blank, are cut all in one go:
        # the slice's cells, a row after another.
        if set(map(str.count, lines, repeat(delim))) == {gaps}:
            cells = delim.join(lines).split(delim)
            if not all(map(strip, set(cells[0::width]))):
                cells = None  # a row may be blank
        if cells is not None:
            column = lambda j: cells[j::width]  # noqa: E731
        else:
            rows = list(map(str.split, lines, repeat(delim)))
            if not all(map(strip, map(get(0), rows))):
                taken = [n for n, r in zip(taken, rows) if not blank(r)]
                rows = [r for r in rows if not blank(r)]
            if rows and set(map(len, rows)) != {width}:
                return False
            count = len(rows)
            column = lambda j: list(map(get(j), rows))  # noqa: E731
        if not count:
            if not dates:
                return False
            continue
        if not dates:
            # Blank lines may have left too few rows for the decimal mark.
            if count < 5000 and more or \
                    decimal_mark(column(c_amount)[:5000]) == "," or \
                    c_balance is not None and decimal_mark(column(c_balance)[:5000]) == ",":
                return False
        t = column(c_date)
        dates += map(day_cells.setdefault, t, t)
        cents, t = _plain_cents_of(column(c_amount))
        if cents is None:
            return False
        amounts += cents
        markers += map(_SIGN.get, map(get(0), t))
        if c_balance is not None:
            cents, t = _plain_cents_of(column(c_balance))
            if cents is None:
                return False
            balances += cents
        for j in text_cols:
            t = column(j)
            columns[j] += map(seen[j].setdefault, t, t)
        if c_currency is not None:
            currency_cells.update(column(c_currency))
        if type(taken) is range and numbers and type(numbers[-1]) is range and numbers[-1].stop == taken.start:
            numbers[-1] = range(numbers[-1].start, taken.stop)
        else:
            numbers.append(taken)
    n = len(dates)
    if not n:
        return False
    lines = numbers[0] if len(numbers) == 1 else list(itertools.chain.from_iterable(numbers))
    texts = {}
    for j in text_cols:
        texts[j] = {t: t.strip() for t in seen[j]}
    c_payee = None
    for j in payee_cols:
        if n > 1 and len(set(texts[j].values())) <= 1:
            continue
        c_payee = j
        break
    if c_payee is None and payee_cols:
        c_payee = payee_cols[0]
    c_memo = _memo_column(roles, (c_payee, c_date, c_amount, c_balance))
    # Slashed dates: day first when some first field is over twelve.
    day_texts = dict.fromkeys(map(strip, day_cells))
    dayfirst = False
    for v in day_texts:
        m = _SLASHED_DATE.match(v)
        if m and int(m.group(1)) > 12:
            dayfirst = True
            break
        if m and int(m.group(2)) > 12:
            break
    parse_date = tavlib.parse_date
    for v in day_texts:
        day_texts[v] = parse_date(v, default=None, dayfirst=dayfirst)
    if None in day_texts.values():
        return False
    for v in day_cells:
        day_cells[v] = day_texts[v.strip()]
    dates[:] = map(day_cells.__getitem__, dates)
    st.card_words = _card_header(header)
    for code in currency_cells:
        note_currency(st, code)
    _fill_rows(st, dates, amounts, markers, balances if c_balance is not None else None,
               list(map(texts[c_payee].__getitem__, columns[c_payee])) if c_payee is not None else [""] * n,
               list(map(texts[c_memo].__getitem__, columns[c_memo])) if c_memo is not None else [""] * n, lines)
    return True


# ---------------------------------------------------------------------------
# Plain text and a PDF's text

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
        st.rows.append(Row(d, tavlib.cents(amt), desc or "(no description)", "", n, "", marker,
                           None if bal is None else tavlib.cents(bal)))
    if use_balance:
        _signs_from_balances(st)
    return st


def _signs_from_balances(st):
    """Text statements print withdrawals and deposits in columns that the text
    loses: take each row's sign from the change of the running balance."""
    prev = None if st.opening is None else tavlib.cents(st.opening)
    for r in st.rows:
        if r.bal is None:
            prev = None
            continue
        if prev is not None:
            change = r.bal - prev
            if abs(change) == abs(r.cents) and change != 0:
                r.cents = change
                r.marker = "="
        prev = r.bal


# ---------------------------------------------------------------------------
# Reading a file


def _read_pdf_text(pdf_text_path):
    try:
        return tavlib.read_regular_file(pdf_text_path)
    except tavlib.TavError as e:
        raise ImportFailure(str(e))
    except OSError:
        raise ImportFailure("the PDF's text file %s is missing" % os.path.basename(pdf_text_path))


def _short(text, limit=40):
    text = tavlib.clean_text(text)
    return text if len(text) <= limit else text[:limit] + "\u2026"


def screen(st):
    """Leave out rows whose date or amount cannot be real (with their lines),
    take control characters out of payees and memos, and forget balances and
    dates of the statement that are not plausible."""
    kept = []
    first, last = "%04d-01-01" % tavlib.MIN_YEAR, "%04d-12-31" % (datetime.now().year + 1)
    bound = tavlib.MAX_AMOUNT * 100
    clean = tavlib.clean_text
    table = st.table
    if table is not None and _all_fit(table.date, table.cents, table.bal or (), table.payee, table.memo,
                                      first, last, bound):
        rows = ()
    else:
        get = operator.attrgetter
        rows = st.rows
        if _all_fit(list(map(get("date"), rows)), list(map(get("cents"), rows)),
                    [b for b in map(get("bal"), rows) if b is not None], list(map(get("payee"), rows)),
                    list(map(get("memo"), rows)), first, last, bound):
            rows = ()
    for r in rows:
        if not first <= r.date <= last:
            st.problems.append((r.line, "the date %s is outside %s" % (r.date, tavlib.date_range_text())))
            continue
        if not -bound < r.cents < bound:
            st.problems.append((r.line, "the amount is too large to file"))
            continue
        if r.bal is not None and not -bound < r.bal < bound:
            r.bal = None
        r.payee = clean(r.payee)
        r.memo = clean(r.memo) if r.memo else ""
        if not r.payee:
            r.payee, r.memo = r.memo, ""
        kept.append(r)
    if rows:
        st.rows = kept
    for name in ("opening", "closing"):
        v = getattr(st, name)
        if v is not None and not tavlib.plausible_amount(v):
            raise ImportFailure("the statement's %s balance is too large to file" % name)
    for name in ("balance_date", "period_start", "period_end"):
        if getattr(st, name) is not None and not tavlib.plausible_date(getattr(st, name)):
            setattr(st, name, None)


def _all_fit(dates, amounts, balances, payees, memos, first, last, bound):
    """True when screen() would leave every row as it is: dates from `first`
    to `last`, amounts and balances within `bound`, payees and memos already
    clean text (no control characters or runs of blanks, trimmed) and no
    row without a payee. Checked a column at a time (`balances` only those
    the rows have)."""
    if not dates:
        return True
    dates = set(dates)
    if not first <= min(dates) <= max(dates) <= last:
        return False
    if not -bound < min(amounts) <= max(amounts) < bound:
        return False
    if balances and not -bound < min(balances) <= max(balances) < bound:
        return False
    if "" in payees:
        return False
    # Each distinct text once (rows often share them).
    for texts in (set(payees), set(memos)):
        texts.discard("")
        # Every character clean_text changes is unprintable but " ", and
        # one text ending or starting with " " shows as a run of two.
        joined = " ".join(texts)
        if "  " in joined or not joined.isprintable() or joined[:1] == " " or joined[-1:] == " ":
            return False
    return True


def detect_and_parse(path, data, pdf_text_path, ext, text=None):
    """Read the file's rows (from `text` when the caller decoded `data`
    already); returns the Statement."""
    if ext == "pdf":
        text = None
        if pdf_text_path:
            text = _read_pdf_text(pdf_text_path).decode("utf-8", errors="replace")
        else:
            text = run_pdf_reader(path)
        second, first = pdf_second_reading(text)
        st = parse_text(second, "pdf")
        if not st.rows and first.strip():
            alt = parse_text(first, "pdf")
            if alt.rows:
                st = alt
        return st
    if text is None:
        text = decode(data)
    del data
    head = text.lstrip()[:4096].upper()
    if ext in ("ofx", "qfx", "qbo") or head.startswith("OFXHEADER") or "<OFX>" in head:
        return parse_ofx(text)
    st = parse_delimited(text, ext)
    if st is not None:
        return st
    if ext in ("csv", "tsv"):
        raise ImportFailure("no header with a date and an amount column was found")
    return parse_text(text, "txt")


def run_pdf_reader(path):
    import subprocess  # only a PDF without its text needs it
    app = os.environ.get("PURSLET_APP_BIN", "")
    if not app:
        raise ImportFailure("a PDF needs its text: pass --pdf-text")
    try:
        proc = subprocess.run([app, "--pdf-text", path], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL, timeout=60)
    except (OSError, subprocess.TimeoutExpired) as e:
        raise ImportFailure("could not read the PDF's text (%s)" % e.__class__.__name__)
    if proc.returncode != 0:
        raise ImportFailure("not a readable PDF")
    return proc.stdout.decode("utf-8", errors="replace")


# ---------------------------------------------------------------------------
# Signs, the balance check and guesses


def orient(st, kind):
    """Give every row its sign from the account's point of view (money out
    negative). In files that mark credits with CR, plain numbers are money
    out; card files often list charges as plain positive numbers."""
    if st.exact or st.signs_fixed:
        return
    table = st.table
    if table is not None and set(table.marker) <= {"-", None}:
        # No marks, no signs fixed by the file: only a card's charges may turn.
        if kind == "card":
            cents = table.cents
            if sum(map((0).__lt__, cents)) > sum(map((0).__gt__, cents)):
                table.cents = list(map(operator.neg, cents))
                st.notes.append("charges were listed as positive numbers and count as money out")
        return
    if any(r.marker in ("cr", "dr") for r in st.rows):
        for r in st.rows:
            if r.marker == "cr":
                r.cents = abs(r.cents)
            elif r.marker in ("dr", None):
                r.cents = -abs(r.cents)
        st.notes.append("amounts without CR were taken as money out")
        return
    if kind == "card":
        pos = sum(1 for r in st.rows if r.marker != "=" and r.cents > 0)
        neg = sum(1 for r in st.rows if r.marker != "=" and r.cents < 0)
        if pos > neg:
            for r in st.rows:
                if r.marker != "=":
                    r.cents = -r.cents
            st.notes.append("charges were listed as positive numbers and count as money out")


def balance_check(st, kind, flip):
    """Compare the rows with the balances the file prints. Returns the check
    word ("exact", "tied", "unchecked", "failed") and sets opening/closing."""
    if st.exact:
        return "exact"
    if st.table is not None:
        amounts, bals = st.table.cents, st.table.bal
    else:
        amounts = [r.cents for r in st.rows]
        bals = [r.bal for r in st.rows]
    if amounts and bals is not None and None not in bals:
        return _chain_check(st, kind, flip, amounts, bals)
    if st.opening is not None and st.closing is not None:
        o, c = tavlib.cents(st.opening), tavlib.cents(st.closing)
        s = sum(amounts)
        if o + s == c:
            return "tied"
        if o - s == c:
            if kind == "card":
                st.opening, st.closing = -st.opening, -st.closing
                st.notes.append("the statement's balances are what is owed")
                return "tied"
            if not flip:
                _flip(st)
                st.notes.append("signs flipped so the rows add up to the statement's balances")
                return "tied"
        st.notes.append("the rows add up to %s, but the statement goes from %s to %s (off by %s)" % (
            tavlib.fmt_amount(s / 100.0), tavlib.fmt_amount(st.opening), tavlib.fmt_amount(st.closing),
            tavlib.fmt_amount(abs(c - o - s) / 100.0)))
        st.opening = st.closing = None
        return "failed"
    if st.closing is not None and kind == "card" and st.format in ("pdf", "txt"):
        st.closing = -st.closing
    return "unchecked"


def _days(st):
    """The rows in date order, a day at a time, for _chain: the first day's
    (amount cents, balance cents) and [(net amount, the balances, line and
    balance of the day's last row)] for every day. A newest-first file is
    read backwards first, so rows of one day keep their real order where the
    file gives it."""
    if st.table is not None:
        t = st.table
        dates, cents, bals, lines = t.date, t.cents, t.bal, t.line
    else:
        get = operator.attrgetter
        rows = st.rows
        dates, cents, bals, lines = (list(map(get(name), rows)) for name in ("date", "cents", "bal", "line"))
    n = len(dates)
    order = range(n)
    if n and dates[0] > dates[-1]:
        order = order[::-1]
    if not all(map(operator.le, map(dates.__getitem__, order), map(dates.__getitem__, order[1:]))):
        order = sorted(order, key=dates.__getitem__)
    if order != range(n):
        dates, cents, bals, lines = ([column[i] for i in order] for column in (dates, cents, bals, lines))
    cuts = [0] + list(itertools.compress(range(1, n), map(operator.ne, dates, itertools.islice(dates, 1, None))))
    cuts.append(n)
    # A day's balances stay a list: a set for each day would cost more
    # memory than the look-ups it saves.
    days = [(sum(cents[a:b]), bals[a:b], lines[b - 1], bals[b - 1]) for a, b in zip(cuts, cuts[1:])]
    return list(zip(cents[:cuts[1]], bals[:cuts[1]])), days


def _chain(days, sign):
    """Follow the running balances day by day (rows of one day may stand in
    any order). Returns (opening, closing) in cents, or (None, break) where
    break is (line, expected, found) of the first day that does not follow."""
    first, days = days
    candidates = [b - sign * a for a, b in first]
    best_break = None
    for start in dict.fromkeys(candidates):
        prev = start
        broke = None
        for net, bals, line, bal in days:
            want = prev + sign * net
            if want not in bals:
                broke = (line, want, bal)
                break
            prev = want
        if broke is None:
            return start, prev
        if best_break is None:
            best_break = broke
    return None, best_break


def _chain_check(st, kind, flip, amounts, bals):
    n = len(amounts)
    if n == 1:
        st.opening = tavlib.money((bals[0] - amounts[0]) / 100.0)
        st.closing = tavlib.money(bals[0] / 100.0)
        if kind == "card":
            st.opening, st.closing = -st.opening, -st.closing
        return "unchecked"
    days = _days(st)
    opening, closing = _chain(days, 1)
    negated = False
    if opening is None:
        broke = closing
        o2, c2 = _chain(days, -1)
        if o2 is None:
            line, want, found = broke
            st.notes.append("the balance column does not follow the rows (line %d: %s expected, the file says %s)"
                            % (line, tavlib.fmt_amount(want / 100.0), tavlib.fmt_amount(found / 100.0)))
            return "failed"
        opening, closing, negated = o2, c2, True
    st.opening, st.closing = tavlib.money(opening / 100.0), tavlib.money(closing / 100.0)
    if negated:
        if kind == "card":
            st.opening, st.closing = -st.opening, -st.closing
            st.notes.append("the balance column shows what is owed")
        else:
            _flip(st)
            st.notes.append("signs flipped to follow the balance column")
    return "tied"


def _flip(st):
    if st.table is not None:
        st.table.cents = list(map(operator.neg, st.table.cents))
        return
    for r in st.rows:
        r.cents = -r.cents


def known_accounts():
    names = set()
    for path in (tavlib.balances_path(), tavlib.statements_path()):
        for r in tavlib.read_csv(path):
            if r.get("account"):
                names.add(r["account"])
    names.update(v for v in tavlib.load_accounts().values() if v.strip())
    return names


def guess_account(st, file_name, records):
    if st.number:
        for r in reversed(records):
            if r.get("number") == st.number and r.get("account"):
                return r["account"]
    stem = _fold(os.path.splitext(file_name)[0]).replace("_", " ").replace("-", " ")
    best = None
    for name in known_accounts():
        f = _fold(name)
        if len(f) >= 3 and re.search(r"(?<![a-z0-9])" + re.escape(f) + r"(?![a-z0-9])", stem):
            if best is None or len(name) > len(best):
                best = name
    if best:
        return best
    if st.number:
        for name in known_accounts():
            if st.number in name:
                return name
    return None


def guess_kind(st, account, file_name, records):
    if st.kind_hint == "card":
        return "card"
    if account:
        for r in reversed(records):
            if r.get("account") == account and r.get("kind") in ("card", "bank"):
                return r["kind"]
        if account in tavlib.card_names():
            return "card"
        if tavlib.account_kind(account) == "credit":
            return "card"
    if st.kind_hint == "bank":
        return "bank"
    if st.card_words:
        return "card"
    stem = _fold(file_name)
    if re.search(r"visa|mastercard|amex|american express|discover|credit ?card|\bcard\b", stem):
        return "card"
    return "bank"


# ---------------------------------------------------------------------------
# The import


def _problem_note(problems):
    if not problems:
        return ""
    problems = sorted(problems)
    parts = ["line %d: %s" % (n, why) for n, why in problems[:MAX_NOTED_PROBLEMS]]
    more = len(problems) - MAX_NOTED_PROBLEMS
    text = "%d line%s left out (%s" % (len(problems), "" if len(problems) == 1 else "s", "; ".join(parts))
    if more > 0:
        text += "; and %d more" % more
    return text + ")"


def _kept_as_filed_notes(st):
    """What the ledger keeps other than the file wrote it: amounts rounded to the cent, and a currency other
    than the ledger's, whose amounts go in unconverted."""
    notes = []
    if st.past_cents:
        n = st.past_cents
        notes.append("%d amount%s had more than two decimals and %s rounded to the cent"
                     % (n, "" if n == 1 else "s", "was" if n == 1 else "were"))
    foreign = sorted(st.currencies - {LEDGER_CURRENCY})
    if foreign:
        notes.append("the statement is in %s, the ledger in %s: its amounts are filed as they are, not converted"
                     % (" and ".join(foreign), LEDGER_CURRENCY))
    return notes


def row_keys(rows, account):
    """Stable keys: from the bank's transaction id when it is unique in the
    file, else from the row's content and its place among equal rows."""
    if isinstance(rows, Table):
        return _table_keys(rows, account)
    fitids = {}
    for fitid in filter(None, map(operator.attrgetter("fitid"), rows)):
        fitids[fitid] = fitids.get(fitid, 0) + 1
    seen = {}
    keys = []
    # The same text and hash as tavlib.make_key("st", account, date, cents,
    # folded payee, place), spelled out: keys filed before must match again.
    sha256 = hashlib.sha256
    lead = str(account) + "\x1f"
    folded = {}
    if fitids:
        for r in rows:
            if r.fitid and fitids[r.fitid] == 1:
                keys.append(tavlib.make_key("ofx", account, r.fitid))
                continue
            payee = r.payee
            fold = folded.get(payee)
            if fold is None:
                fold = folded[payee] = " ".join(payee.casefold().split())
            sig = (r.date, r.cents, fold)
            place = seen[sig] = seen.get(sig, 0) + 1
            keys.append("st:" + sha256(("%s%s\x1f%d\x1f%s\x1f%d" % (lead, r.date, r.cents, fold, place))
                                       .encode("utf-8")).hexdigest()[:20])
        return keys
    # No bank ids: every key comes from the row's content, its payee folded
    # once for all the rows that share it.
    get = operator.attrgetter
    payees = list(map(get("payee"), rows))
    folded = {p: " ".join(p.casefold().split()) for p in set(payees)}
    add = keys.append
    seen_get = seen.get
    lead = lead.replace("%", "%%") + "%s\x1f%d\x1f%s\x1f%d"
    dates = list(map(get("date"), rows))
    # Rows in date order (as an import files them) count their places one
    # day at a time: a day's rows are never met again once the next begins.
    by_day = all(map(operator.le, dates, itertools.islice(dates, 1, None)))
    day = None
    for d, c, fold in zip(dates, map(get("cents"), rows), map(folded.__getitem__, payees)):
        if by_day and d != day:
            seen.clear()
            day = d
        sig = (d, c, fold)
        place = seen[sig] = seen_get(sig, 0) + 1
        add("st:" + sha256((lead % (d, c, fold, place)).encode("utf-8")).hexdigest()[:20])
    return keys


class _Keys(list):
    """Row keys that are known to be all different."""
    unique = True


def _table_keys(table, account):
    """row_keys of a table (which has no bank ids), a column at a time."""
    dates, cents, payees = table.date, table.cents, table.payee
    folded = {p: " ".join(p.casefold().split()) for p in set(payees)}
    folds = list(map(folded.__getitem__, payees))
    n = len(dates)
    places = None
    if all(map(operator.le, dates, itertools.islice(dates, 1, None))):
        # Rows of one date follow one another: only a day's rows can repeat
        # one another, and each day is looked at on its own.
        cuts = list(itertools.compress(range(1, n), map(operator.ne, dates, itertools.islice(dates, 1, None))))
        for a, b in zip([0] + cuts, cuts + [n]):
            sigs = list(zip(cents[a:b], folds[a:b]))
            if len(set(sigs)) < b - a:
                places = places or [1] * n
                seen = {}
                for i, sig in enumerate(sigs, a):
                    seen[sig] = places[i] = seen.get(sig, 0) + 1
    else:
        seen = {}
        places = [1] * n
        for i, sig in enumerate(zip(dates, cents, folds)):
            seen[sig] = places[i] = seen.get(sig, 0) + 1
    text = (str(account) + "\x1f").replace("%", "%%") + "%s\x1f%d\x1f%s\x1f%d"
    hexdigest = operator.methodcaller("hexdigest")
    keys = list(map("st:%.20s".__mod__, map(hexdigest, map(hashlib.sha256, map(str.encode, map(
        text.__mod__, zip(dates, cents, folds, places or itertools.repeat(1))))))))
    # Only two texts with one hash could give one key twice.
    return _Keys(keys) if len(set(keys)) == n else keys


def import_one(args):
    path = args["path"]
    file_name = os.path.basename(path)
    result = {"file": file_name, "ok": False}
    ext = os.path.splitext(file_name)[1].lower().lstrip(".")
    try:
        try:
            data = tavlib.read_regular_file(path)
        except FileNotFoundError:
            if ext == "pdf" and args.get("pdf_text"):
                data = b""
            else:
                raise ImportFailure("no such file: %s" % file_name)
        except tavlib.TavError as e:
            raise ImportFailure(str(e))
        except OSError as e:
            raise ImportFailure("could not open %s (%s)" % (file_name, e.strerror or e))
        if ext == "pdf":
            st = detect_and_parse(path, data, args.get("pdf_text"), ext)
            if not data:
                data = _read_pdf_text(args["pdf_text"])
            digest = hashlib.sha256(data).hexdigest()
        else:
            # Only the text is kept while the file is read.
            digest = hashlib.sha256(data).hexdigest()
            text = decode(data)
            del data
            st = detect_and_parse(path, None, None, ext, text)
            del text
        screen(st)
    except ImportFailure as e:
        result["error"] = str(e)
        return result, 1
    result["format"] = st.format
    if not st.count() and st.closing is None:
        why = "no transactions could be read"
        if st.format == "pdf" and not st.problems:
            why += " from the PDF's text (a scanned statement has no text to read)"
        result["error"] = why + (": " + _problem_note(st.problems) if st.problems else "")
        result["rows"] = 0
        return result, 1

    records = tavlib.read_csv(tavlib.statements_path())
    account = (args.get("account") or "").strip()
    if not account:
        account = guess_account(st, file_name, records) or ""
    kind = args.get("kind") or guess_kind(st, account, file_name, records)
    orient(st, kind)
    if args.get("flip"):
        _flip(st)
    check = balance_check(st, kind, args.get("flip"))
    if st.table is not None:
        st.table.bal = None  # nothing after the check reads the balances

    if st.table is not None:
        rows = st.table.by_date()
        dates, cents = rows.date, rows.cents
    else:
        rows = sorted(st.rows, key=lambda r: r.date)
        dates, cents = [r.date for r in rows], [r.cents for r in rows]
    result.update({
        "kind": kind,
        "rows": len(rows),
        "check": check,
    })
    if rows:
        result["start"], result["end"] = dates[0], dates[-1]
    if st.opening is not None:
        result["opening"] = tavlib.money(st.opening)
    if st.closing is not None:
        result["closing"] = tavlib.money(st.closing)
    if args.get("flip"):
        result["flipped"] = True
    elif any(n.startswith("signs flipped") for n in st.notes):
        result["flipped"] = True
    result["out"] = tavlib.money(-sum(filter((0).__gt__, cents)) / 100)
    result["in"] = tavlib.money(sum(filter((0).__lt__, cents)) / 100)
    if st.number:
        result["hint"] = "account number ending " + st.number
    if account:
        result["account"] = account
    notes = [n for n in st.notes]
    problem_note = _problem_note(st.problems)
    if problem_note:
        notes.append(problem_note)
    notes += _kept_as_filed_notes(st)
    if notes:
        result["note"] = "; ".join(notes)

    for r in records:
        if r.get("sha256") == digest:
            result["ok"] = True
            result["skipped"] = True
            result["note"] = "already imported on %s into %s" % ((r.get("imported") or "?")[:10], r.get("account") or "?")
            result["added"] = 0
            return result, 0

    if not account:
        result["needs_account"] = True
        result["error"] = "which account is this? type its name"
        if args.get("dry_run"):
            result["ok"] = True
            return result, 0
        return result, 1
    if check == "failed" and not args.get("force"):
        result["needs_force"] = True
        result["error"] = "the rows don't add up to the statement's balances; import anyway to file them"
        if args.get("dry_run"):
            result["ok"] = True
            return result, 0
        return result, 1

    keys = row_keys(rows, account)
    if args.get("dry_run"):
        result["duplicates"] = len(rows) - len(_new_rows(rows, keys, account, LedgerIndex(account, rows, keys)))
        result["ok"] = True
        return result, 0

    with tavlib.ledger_lock():
        # Read again under the lock: another import may have just finished.
        records = tavlib.read_csv(tavlib.statements_path(), strict=True)
        for r in records:
            if r.get("sha256") == digest:
                result.update({"ok": True, "skipped": True, "added": 0,
                               "note": "already imported on %s into %s" % (
                                   (r.get("imported") or "?")[:10], r.get("account") or "?")})
                return result, 0
        index = LedgerIndex(account, rows, keys)
        sid = digest[:12]
        taken = {r.get("id") for r in records}
        while sid in taken:
            sid = hashlib.sha256((sid + digest).encode()).hexdigest()[:12]
        new_rows = _new_rows(rows, keys, account, index)
        added = len(new_rows)
        dups = len(rows) - added
        stamped = "forced" if check == "failed" else check
        result.update({"ok": True, "added": added, "duplicates": dups, "check": stamped})
        tavlib.json_dumps(result)  # the reply must be sure to print before anything counts
        commit = tavlib.LedgerCommit()
        try:
            if new_rows:
                add_rows(commit, index, new_rows, account, sid)
            if st.closing is not None:
                bdate = st.balance_date if st.balance_date and (not rows or st.balance_date >= dates[-1]) else \
                    (dates[-1] if rows else (st.balance_date or st.period_end or tavlib.today_iso()))
                balances = tavlib.read_csv(tavlib.balances_path(), strict=True)
                balances.append({"account": account, "date": bdate, "balance": tavlib.fmt_amount(st.closing),
                                 "kind": tavlib.account_kind(account, kind), "source": "statement " + sid})
                commit.replace_csv(tavlib.balances_path(), tavlib.BALANCE_FIELDS, balances)
            records.append({
                "id": sid, "file": file_name, "account": account, "kind": kind,
                "start": result.get("start", ""), "end": result.get("end", ""), "rows": str(len(rows)),
                "added": str(added), "check": stamped, "format": st.format,
                "opening": "" if st.opening is None else tavlib.fmt_amount(st.opening),
                "closing": "" if st.closing is None else tavlib.fmt_amount(st.closing),
                "sha256": digest, "imported": datetime.now(timezone.utc).strftime("%Y-%m-%dT%H:%M:%SZ"),
                "number": st.number,
            })
            commit.replace_csv(tavlib.statements_path(), STATEMENT_COLUMNS, records)
            commit.commit()
        finally:
            commit.abandon()
    return result, 0


class LedgerIndex:
    """What an import needs to know of transactions.csv, from one pass over it
    that parses only the rows that can matter: which of the statement's keys
    are filed already, and the filed rows of the same account on the
    statement's dates (or with one of its keys) for the duplicate finder. The
    file is read strictly: one that is not UTF-8 text is not added to."""

    def __init__(self, account, rows, keys):
        self.path = tavlib.transactions_path()
        self.filed_keys = set()
        self.candidates = []
        self.appendable = False
        self.ends_with_newline = True
        self.exists = False
        try:
            raw = tavlib.read_regular_file(self.path)
        except FileNotFoundError:
            return
        except (OSError, tavlib.TavError) as e:
            raise tavlib.TavError("ledger/transactions.csv cannot be read (%s); nothing was changed" % _why(e))
        self.exists = bool(raw)
        self.ends_with_newline = raw.endswith(b"\n")
        if raw.isascii():
            # Plain ASCII is UTF-8 as it stands: the lines are looked for in
            # the bytes and only those taken are decoded.
            text, nl, decoded = raw, b"\n", False
        else:
            try:
                text, nl, decoded = raw.decode("utf-8"), "\n", True
            except UnicodeDecodeError as e:
                raise tavlib.TavError("ledger/transactions.csv cannot be read (%s); nothing was changed"
                                      % _why(e))
        del raw
        try:
            first = text.find(nl)
            header = text[:first] if first >= 0 else text
            header = next(csv.reader([header if decoded else header.decode("ascii")]), None)
            if not header:
                return
            header = [h.strip().lstrip("\ufeff") for h in header]
            self.appendable = header == tavlib.TRANSACTION_FIELDS
            col = {name: i for i, name in reversed(list(enumerate(header)))}
            ck, cd, ca = col.get("key"), col.get("date"), col.get("account")
            cf, camt, cp = col.get("feed_id"), col.get("amount"), col.get("payee")
            if ck is None or cd is None or ca is None:
                return
            want_keys = set(keys)
            dates = set(rows.date) if isinstance(rows, Table) else {r.date for r in rows}
            width = max(ck, cd, ca)
            fast = ck == 0 and cd == 1
            rx = _line_filter(want_keys, dates, decoded) if fast else None
            if rx is not None:
                # The filter finds every line the test below could take (and
                # a few more); the test then decides, as for every line.
                picked = []
                for m in rx.finditer(text):
                    start = m.start() + 1
                    end = text.find(nl, start)
                    line = text[start:end] if end >= 0 else text[start:]
                    picked.append(line if decoded else line.decode("ascii"))
                picked = _lines_that_matter(picked, want_keys, dates)
            else:
                if not decoded:
                    text = text.decode("ascii")
                lines = text.split("\n")
                del lines[0]
                # Keys and dates never hold a comma or a quote: the first two
                # cells of a line can be cut out without a CSV reader, and
                # only the lines that can matter are read in full.
                picked = _lines_that_matter(lines, want_keys, dates) if fast else lines
            del text
            accounts = None
            for cells in csv.reader(picked):
                if len(cells) <= width:
                    continue
                key = cells[ck]
                keyed = key in want_keys
                if keyed:
                    self.filed_keys.add(key)
                if not keyed and cells[cd] not in dates:
                    continue
                name = cells[ca]
                feed_id = cells[cf] if cf is not None and cf < len(cells) else ""
                if feed_id:
                    if accounts is None:
                        accounts = tavlib.load_accounts()
                    name = tavlib.feed_account_name(feed_id, name, accounts)
                if name != account:
                    continue
                self.candidates.append({
                    "key": key, "account": name, "date": cells[cd],
                    "amount": tavlib.parse_amount(cells[camt] if camt is not None and camt < len(cells) else "",
                                                  default=0.0),
                    "payee": cells[cp] if cp is not None and cp < len(cells) else ""})
        except csv.Error as e:
            raise tavlib.TavError("ledger/transactions.csv cannot be read (%s); nothing was changed" % e)


# Beyond these sizes building the filter costs more than reading every line.
FILTER_MAX_KEYS = 5000
FILTER_MAX_DATES = 2000
FILTER_KEY_PREFIX = 8


def _trie_pattern(words):
    """A regular expression matching exactly `words` (a set of texts), with
    common beginnings shared so that a failing match stops early."""
    root = {}
    for w in words:
        node = root
        for ch in w:
            node = node.setdefault(ch, {})
        node[""] = None

    def walk(node):
        alts = ["" if ch == "" else re.escape(ch) + walk(sub) for ch, sub in sorted(node.items())]
        return alts[0] if len(alts) == 1 else "(?:" + "|".join(alts) + ")"
    return walk(root)


def _lines_that_matter(lines, want_keys, dates):
    """The ledger lines (key and date first) whose key is one of `want_keys`,
    whose date is one of `dates` or whose key is quoted."""
    picked = []
    for line in lines:
        head = line.split(",", 2)
        if len(head) < 3:
            continue
        key = head[0]
        if key in want_keys or head[1] in dates or key.startswith('"'):
            picked.append(line)
    return picked


def _line_filter(keys, dates, text=True):
    """A pattern whose matches in transactions.csv's text start at the line
    break before every line whose first cell is one of `keys`, whose second
    cell is one of `dates` or whose first cell is quoted (more lines may
    match: the caller tests each). None when the sets are too large for it."""
    if len(keys) > FILTER_MAX_KEYS or len(dates) > FILTER_MAX_DATES or not dates:
        return None
    alts = ['"', "[^,\n]*+,%s," % _trie_pattern(dates)]
    if keys:
        alts.append("%s[^,\n]*," % _trie_pattern({k[:FILTER_KEY_PREFIX] for k in keys}))
    pattern = "\n(?:%s)" % "|".join(alts)
    if not text:
        if not pattern.isascii():
            return None
        pattern = pattern.encode("ascii")
    return re.compile(pattern)


def _new_rows(rows, keys, account, index):
    """The statement's rows that are not in the ledger yet, as (row, key)
    pairs. With an empty ledger nothing needs looking up."""
    if not index.candidates and not index.filed_keys and \
            (getattr(keys, "unique", False) or len(set(keys)) == len(keys)):
        return _Pairs(rows, keys)
    finder = tavlib.DuplicateFinder(index.candidates) if index.candidates else None
    seen = set(index.filed_keys)
    out = []
    for r, key in zip(rows, keys):
        if finder is not None:
            if key in seen:
                finder.take({"key": key, "account": account, "date": r.date, "amount": r.amount, "payee": r.payee})
                continue
            if finder.take({"key": key, "account": account, "date": r.date,
                            "amount": r.amount, "payee": r.payee}) is not None:
                continue
        elif key in seen:
            continue
        seen.add(key)
        out.append((r, key))
    return out


class _Pairs:
    """Every row with its key, as (row, key) pairs."""
    __slots__ = ("rows", "keys")

    def __init__(self, rows, keys):
        self.rows = rows
        self.keys = keys

    def __iter__(self):
        return zip(self.rows, self.keys)

    def __len__(self):
        return len(self.rows)


def _ledger_cells(new, account, sid):
    """New rows (from _new_rows) as lists of cells in the ledger's column order."""
    # Payees and memos were cleaned of line breaks when the file was read;
    # the account name is cleaned once here.
    account_cell = _clean_cell(account)
    return [[key, r.date, account_cell, "-%d.%02d" % divmod(-r.cents, 100) if r.cents < 0 else
             "%d.%02d" % divmod(r.cents, 100), r.payee, r.memo, "", "statement", sid, ""] for r, key in new]


def _csv_lines(rows):
    """CSV lines of rows of cells, written as tavlib.csv_text writes them."""
    out = io.StringIO()
    csv.writer(out, lineterminator="\n").writerows(rows)
    return out.getvalue()


# New ledger lines are written this many at a time.
LINES_SLICE = 8192


def _ledger_lines(new, account, sid):
    """The CSV lines of new rows (from _new_rows), a slice of rows at a time.
    Keys, dates, amounts and statement ids never need quotes, and no cell
    holds a line break, so a row needs the CSV writer only when its account,
    payee or memo holds a comma or a quote."""
    account_cell = _clean_cell(account)
    if "," in account_cell or '"' in account_cell:
        yield _csv_lines(_ledger_cells(new, account, sid))
        return
    if isinstance(new, _Pairs) and isinstance(new.rows, Table):
        yield from _table_lines(new.rows, new.keys, account_cell, sid)
        return
    line = "%s,%s," + account_cell.replace("%", "%%") + ",%s,%s,%s,,statement," + sid.replace("%", "%%") + ",\n"
    out = []
    add = out.append
    for r, key in new:
        payee, memo, c = r.payee, r.memo, r.cents
        if "," in payee or '"' in payee or "," in memo or '"' in memo:
            add(_csv_lines(_ledger_cells([(r, key)], account, sid)))
        else:
            add(line % (key, r.date, "-%d.%02d" % divmod(-c, 100) if c < 0 else "%d.%02d" % divmod(c, 100),
                        payee, memo))
        if len(out) == LINES_SLICE:
            yield "".join(out)
            out.clear()
    if out:
        yield "".join(out)


def _table_lines(table, keys, account_cell, sid):
    """_ledger_lines of every row of a table, a column at a time."""
    line = "%s,%s," + account_cell.replace("%", "%%") + ",%s%d.%02d,%s,%s,,statement," + sid.replace("%", "%%") + ",\n"
    payees, memos = table.payee, table.memo
    # Texts with a comma or a quote are few: their rows go through the CSV writer.
    quoted = {t for t in itertools.chain(set(payees), set(memos)) if "," in t or '"' in t}
    dates, cents = table.date, table.cents
    repeat, compress = itertools.repeat, itertools.compress
    for start in range(0, len(keys), LINES_SLICE):
        part = slice(start, start + LINES_SLICE)
        c = cents[part]
        size = list(map(abs, c))
        lines = list(map(line.__mod__, zip(keys[part], dates[part], map(("", "-").__getitem__, map((0).__gt__, c)),
                                           map(operator.floordiv, size, repeat(100)),
                                           map(operator.mod, size, repeat(100)), payees[part], memos[part])))
        if quoted:
            places = range(len(lines))
            for i in sorted(set(compress(places, map(quoted.__contains__, payees[part]))).union(
                    compress(places, map(quoted.__contains__, memos[part])))):
                r = start + i
                lines[i] = _csv_lines([[keys[r], dates[r], account_cell, "-%d.%02d" % divmod(-cents[r], 100)
                                        if cents[r] < 0 else "%d.%02d" % divmod(cents[r], 100), payees[r],
                                        memos[r], "", "statement", sid, ""]])
        yield "".join(lines)


def add_rows(commit, index, new, account, sid):
    """Add rows to transactions.csv in `commit`: appended when the file has
    today's header, written with the header when there is no ledger yet, else
    the whole file written anew."""
    path = tavlib.transactions_path()
    fields = tavlib.TRANSACTION_FIELDS
    if index.exists and index.appendable:
        body = _ledger_lines(new, account, sid)
        commit.append(path, body if index.ends_with_newline else itertools.chain(["\n"], body))
    elif not index.exists:
        commit.replace(path, itertools.chain([_csv_lines([fields])], _ledger_lines(new, account, sid)))
    else:
        ledger = tavlib.read_csv(path, strict=True)
        commit.replace_csv(path, fields, ledger + [dict(zip(fields, cells))
                                                   for cells in _ledger_cells(new, account, sid)])


STATEMENT_COLUMNS = tavlib.STATEMENT_FIELDS + ["number"]


# ---------------------------------------------------------------------------
# The other commands


def list_statements():
    tavlib.settle_commit_if_needed()
    out = []
    for r in tavlib.read_csv(tavlib.statements_path()):
        out.append({k: str(v if v is not None else "") for k, v in r.items() if k})
    print(tavlib.json_dumps(out))
    return 0


def remove_statement(sid):
    sid = sid.strip()
    with tavlib.ledger_lock():
        records = tavlib.read_csv(tavlib.statements_path(), strict=True)
        match = [r for r in records if r.get("id") == sid]
        if not sid or not match:
            print("error: no imported statement has the id %r" % sid)
            return 1
        rec = match[0]
        ledger = tavlib.read_csv(tavlib.transactions_path(), strict=True)
        kept = [r for r in ledger if r.get("statement") != sid]
        removed_rows = len(ledger) - len(kept)
        balances = tavlib.read_csv(tavlib.balances_path(), strict=True)
        kept_b = [b for b in balances if b.get("source") != "statement " + sid]
        rest = [r for r in records if r.get("id") != sid]
        # The record goes last: until the commit counts, the statement stays whole.
        commit = tavlib.LedgerCommit()
        try:
            if removed_rows:
                commit.replace_csv(tavlib.transactions_path(), tavlib.TRANSACTION_FIELDS, kept)
            if len(kept_b) != len(balances):
                if kept_b:
                    commit.replace_csv(tavlib.balances_path(), tavlib.BALANCE_FIELDS, kept_b)
                else:
                    commit.remove(tavlib.balances_path())
            if rest:
                commit.replace_csv(tavlib.statements_path(), STATEMENT_COLUMNS, rest)
            else:
                commit.remove(tavlib.statements_path())
            commit.commit()
        finally:
            commit.abandon()
    print("removed %s from %s: %d row%s%s" % (
        rec.get("file", "?"), rec.get("account", "?"), removed_rows, "" if removed_rows == 1 else "s",
        " and its balance" if len(kept_b) != len(balances) else ""))
    return 0


def save_balance(account, amount_text, as_of, card):
    account = account.strip()
    if not account:
        print("error: the account name is empty")
        return 1
    text = amount_text.strip()
    amount = tavlib.parse_amount(text, default=None)
    if amount is None:
        print("error: %r is not an amount" % text)
        return 1
    d = tavlib.parse_date((as_of or "").strip(), default=None) if as_of else tavlib.today_iso()
    if d is None:
        print("error: %r is not a date (yyyy-MM-dd)" % as_of)
        return 1
    if not tavlib.plausible_date(d):
        print("error: the date %s is outside %s" % (d, tavlib.date_range_text()))
        return 1
    if card:
        amount = tavlib.money(-amount)
        kind = "credit"
    else:
        kind = tavlib.account_kind(account, "bank")
        if kind == "credit":
            kind = "checking"
    with tavlib.ledger_lock():
        balances = tavlib.read_csv(tavlib.balances_path(), strict=True)
        balances = [b for b in balances
                    if not (b.get("account") == account and b.get("date") == d and b.get("source") == "typed")]
        balances.append({"account": account, "date": d, "balance": tavlib.fmt_amount(amount),
                         "kind": kind, "source": "typed"})
        tavlib.write_csv(tavlib.balances_path(), tavlib.BALANCE_FIELDS, balances)
    print("saved %s's balance %s as of %s" % (account, tavlib.fmt_amount(amount), d))
    return 0


# ---------------------------------------------------------------------------
# Command line

USAGE = ("usage: import_statements.py <file> [--json] [--account NAME] [--card|--bank] [--flip] [--force] "
         "[--dry-run] [--pdf-text FILE] | --list --json | --remove ID | balance ACCOUNT AMOUNT --as-of DATE [--card]")


def parse_import_args(argv):
    args = {}
    i = 0
    while i < len(argv):
        a = argv[i]
        if a == "--json":
            args["json"] = True
        elif a in ("--account", "--pdf-text"):
            if i + 1 >= len(argv):
                raise ValueError("%s needs a value" % a)
            args["account" if a == "--account" else "pdf_text"] = argv[i + 1]
            i += 1
        elif a == "--card":
            args["kind"] = "card"
        elif a == "--bank":
            args["kind"] = "bank"
        elif a == "--flip":
            args["flip"] = True
        elif a == "--force":
            args["force"] = True
        elif a == "--dry-run":
            args["dry_run"] = True
        elif "path" not in args:
            args["path"] = a
        else:
            raise ValueError("unexpected argument %r" % a)
        i += 1
    if "path" not in args:
        raise ValueError("no statement file given")
    return args


def main(argv):
    tavlib.setup_stdout()
    if not argv:
        print(USAGE)
        return 2
    if argv[0] in ("--help", "-h"):
        print(USAGE)
        return 0
    try:
        if argv[0] == "--list":
            return list_statements()
        if argv[0] == "--remove":
            if len(argv) < 2:
                print("error: --remove needs a statement id")
                return 2
            return remove_statement(argv[1])
        if argv[0] == "balance":
            if len(argv) < 3:
                print("error: balance needs an account and an amount")
                return 2
            account, amount = argv[1], argv[2]
            as_of, card = None, False
            rest = argv[3:]
            i = 0
            while i < len(rest):
                if rest[i] == "--as-of" and i + 1 < len(rest):
                    as_of = rest[i + 1]
                    i += 1
                elif rest[i] == "--card":
                    card = True
                else:
                    print("error: unexpected argument %r" % rest[i])
                    return 2
                i += 1
            return save_balance(account, amount, as_of, card)
    except tavlib.TavError as e:
        print("error: %s" % e)
        return 1
    except OSError as e:
        print("error: could not change the ledger (%s)" % (e.strerror or e.__class__.__name__))
        return 1
    try:
        args = parse_import_args(argv)
    except ValueError as e:
        print("error: %s" % e)
        print(USAGE)
        return 2
    # One short run that builds a few objects per statement row and leaves no
    # cycles behind: the collector's passes over them would only cost time.
    gc.disable()
    try:
        result, status = import_one(args)
    except tavlib.TavError as e:
        result, status = {"file": os.path.basename(args["path"]), "ok": False, "error": str(e)}, 1
    except Exception as e:  # a reply the sheet can show beats a traceback
        result, status = {"file": os.path.basename(args["path"]), "ok": False,
                          "error": "could not read the file (%s: %s)" % (e.__class__.__name__, e)}, 1
    if args.get("json"):
        print(tavlib.json_dumps({"results": [result]}))
    else:
        for k, v in result.items():
            print("%s: %s" % (k, v))
    return status

