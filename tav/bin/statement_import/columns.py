"""What a CSV header and its columns say: the delimiter, the header row and the role of each column, the payee's
column, whether slashed dates put the day first, the currency a money column names."""

import csv
import re
import unicodedata

from .statement import note_currency

HEADER_WORDS = {
    "date": ["transaction date", "trans date", "trans. date", "date", "booking date", "buchungstag",
             "buchungsdatum", "date processed", "posting date", "posted date", "post date", "fecha",
             "fecha operacion", "datum", "datum verrichting", "date operation", "date de valeur", "value date", "valuta",
             "wertstellung", "data", "date de transaction", "date de comptabilisation", "created"],
    # the other party's name
    "payee": ["payee", "payee name", "merchant", "merchant name", "counterparty name", "naam tegenpartij", "partner name",
              "beneficiary", "beneficiario", "beneficiaire", "auftraggeber/empfanger", "auftraggeber / empfanger",
              "auftraggeber/begunstigter", "auftraggeber / begunstigter", "begunstigter/zahlungspflichtiger",
              "beguenstigter/zahlungspflichtiger", "empfanger", "zahlungsempfanger", "handelaar", "counterparty",
              "name", "naam", "naam / omschrijving"],
    # what the row was for, in the bank's words: a column named for a part of it ("Omschrijving-2") is one line of it
    "description": ["description", "transaction description", "details", "desc", "narrative", "original description",
                    "omschrijving", "omschrijving-1", "omschrijving-2", "omschrijving-3", "mededelingen",
                    "vrije mededeling", "verwendungszweck", "beschreibung", "description 1", "description 2",
                    "description 3", "concepto", "descripcion", "libelle", "memo", "payment reference",
                    "transaction ref1", "transaction ref2", "transaction ref3", "toelichting"] +
                   ["vwz%d" % i for i in range(1, 15)],
    # a kind of booking or a category: a memo only where the file has no description
    "kind": ["buchungstext", "category", "kategorie", "notes", "note", "labels", "reference", "mutatiesoort",
             "transaktionstyp", "umsatzart"],
    "amount": ["amount", "transaction amount", "betrag", "importe", "montant", "amount (usd)",
               "amount (gbp)", "amount (eur)", "value", "bedrag", "umsatz", "sum"],
    "debit": ["debit", "debits", "withdrawal", "withdrawals", "debit amount", "money out", "paid out",
              "soll", "cargo", "outflow", "amount debit", "ausgang", "charges", "charge", "debet", "af"],
    "credit": ["credit", "credits", "deposit", "deposits", "credit amount", "money in", "paid in",
               "haben", "abono", "inflow", "amount credit", "eingang", "payments", "payment", "bij"],
    "balance": ["balance", "running balance", "runningbalance", "running bal.", "kontostand", "saldo",
                "solde", "available balance", "balance (usd)", "closing balance", "saldo na trn",
                "saldo na mutatie"],
    # a column that says which way the money went
    "type": ["transaction type", "type", "debit/credit", "dr/cr", "cr/dr", "credit/debit", "af bij", "af/bij",
             "bij/af", "d/c", "c/d", "s/h", "soll/haben", "direction"],
    "currency": ["currency", "ccy", "currency code", "curr", "wahrung", "waehrung", "monn.", "monnaie", "devise",
                 "moneda", "divisa", "munt"],
    # the account a row is of, in an export of several accounts
    "account": ["auftragskonto", "account", "account name", "account number", "account no.", "account no", "konto",
                "kontonummer", "iban", "iban/bban", "rekening", "rekeningnummer", "compte", "numero de compte",
                "cuenta"],
}
# The words of a direction column, and of the date columns of English files.
DIRECTION_OUT = frozenset(("debit", "dr", "d", "af", "soll", "s", "debet"))
DIRECTION_IN = frozenset(("credit", "cr", "c", "bij", "haben", "h"))
ENGLISH_DATES = frozenset(HEADER_WORDS["date"][:4] + ["booking date", "date processed", "posting date", "posted date",
                                                      "post date", "value date", "created"])
# A name column beside one of these is the account holder's, not the other party's.
_OTHER_PARTY = frozenset(("counterparty name", "naam tegenpartij", "partner name"))
# The least number of rows for a column with the same text on every row to be taken for a column of one text.
SAME_TEXT_ROWS = 3
HEADER_SEARCH_ROWS = 25

_CODE_IN_HEADER = re.compile(r"\(([a-z]{3})\)")
_CODE_AFTER_NAME = re.compile(r"\s*\([a-z]{3}\)$")
_SLASHED_DATE = re.compile(r"(\d{1,2})[/-](\d{1,2})[/-]\d{2,4}$")


def fold(text):
    """Text folded for comparing with words: accents dropped, lower case, blanks made single."""
    s = unicodedata.normalize("NFKD", str(text)).encode("ascii", "ignore").decode("ascii")
    return " ".join(s.strip().strip('"').lower().split())


def _role_of(cell):
    # "Amount (EUR)" is an amount column
    f = _CODE_AFTER_NAME.sub("", fold(cell)) or fold(cell)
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


def pick_columns(roles):
    """The columns of date, amount, debit, credit, balance and type (None
    where there is none) and the columns that may hold the payee or the memo."""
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
    money = (c_date, c_amount, c_debit, c_credit, c_balance)
    text_cols = [j for role in ("payee", "description", "kind") for j in roles.get(role, []) if j not in money]
    return c_date, c_amount, c_debit, c_credit, c_balance, c_type, list(dict.fromkeys(text_cols))


def text_columns(roles, header, n, cells, notes=None):
    """The payee's column (or None) and the memo's columns (their cells joined), as a person reads the file: the
    other party's name; else the first description that tells rows apart. The memo is the descriptions left, in the
    file's order; only a file with none left takes a kind of booking or a category. A column with the same text on
    every row names no payee, and is a memo only where no other description says more; a cell that repeats the
    payee's says nothing more. `cells(column)` are the column's stripped texts, `n` the number of rows; `notes` (a
    list) is told of a name column passed over as the account holder's."""
    distinct = {}

    def texts(j):
        if j not in distinct:
            distinct[j] = set(cells(j))
        return distinct[j]

    def blank(j):
        return texts(j) <= {""}

    def same_text(j):
        return n >= SAME_TEXT_ROWS and len(texts(j)) == 1 and "" not in texts(j)

    names = [fold(header[j]) for j in roles.get("payee", [])]
    holder = any(name in _OTHER_PARTY for name in names)
    payees = [j for j, name in zip(roles.get("payee", []), names) if not (holder and name in ("name", "naam"))]
    descriptions = roles.get("description", [])
    c_payee = next((j for j in payees + descriptions if not blank(j) and not same_text(j)), None)
    for j in payees:
        if j == c_payee:
            break
        if notes is not None and same_text(j):
            notes.append("the %s column holds %s on every row: taken for the account holder, not a payee"
                         % (_quoted(header[j]), _quoted(next(iter(texts(j))))))
    payee_cells = cells(c_payee) if c_payee is not None else None

    def adds(j):
        """Whether a cell of column j says something its row's payee does not."""
        if payee_cells is None:
            return not blank(j)
        return any(v and v != p for v, p in zip(cells(j), payee_cells))
    rest = sorted(j for j in descriptions if j != c_payee and j not in payees and adds(j))
    memo = [j for j in rest if not same_text(j)] or rest[:1]
    if not memo:
        memo = [j for j in roles.get("kind", []) if j != c_payee and adds(j) and not same_text(j)][:1]
    return c_payee, memo


def joined_memos(columns, n):
    """The memo of each row from its memo columns' cells (lists of stripped texts): the cells that say something,
    joined by a blank."""
    if not columns:
        return [""] * n
    if len(columns) == 1:
        return list(columns[0])
    return [" ".join(filter(None, texts)) for texts in zip(*columns)]


def account_column(roles):
    """The column of the account a row is of: not one right after the other party's name, which is that party's
    account ("Payee", "Account number")."""
    after_payee = {j + 1 for j in roles.get("payee", [])}
    return next((j for j in roles.get("account", []) if j not in after_payee), None)


def card_header(header):
    return any("card" in fold(h).split() or fold(h) in ("card no.", "card number", "card member")
               for h in header)


def header_currencies(st, header, roles):
    """A money column named with its currency: "Amount (GBP)"."""
    for role in ("amount", "debit", "credit", "balance"):
        for j in roles.get(role, []):
            code = _CODE_IN_HEADER.search(fold(header[j]))
            if code:
                note_currency(st, code.group(1))


def day_first(texts, notes=None, marks=()):
    """Whether slashed dates ("03/04/2024") put the day first: they do when a first field is over twelve before a
    second one is. `texts` are the stripped date texts in the file's order (each distinct one at least once). Where
    no date decides but some could be read both ways, the file's other marks (`marks`: what in the file points to
    a day-first country, such as its decimal commas) decide, and `notes` (a list) is told which order was taken."""
    either = None
    for v in texts:
        m = _SLASHED_DATE.match(v)
        if not m:
            continue
        first, second = int(m.group(1)), int(m.group(2))
        if first > 12:
            return True
        if second > 12:
            return False
        if either is None and first != second and first and second:
            either = v
    if either is None:
        return False
    import tavlib  # only a file whose dates fit both orders needs it here
    dayfirst = bool(marks)
    day = tavlib.parse_date(either, default=None, dayfirst=dayfirst)
    if notes is not None and day:
        if marks:
            said = marks[0] if len(marks) == 1 else ", ".join(marks[:-1]) + " and " + marks[-1]
            notes.append("dates such as %s were read day first (%s), as the file's %s suggest" % (either, day, said))
        else:
            notes.append("dates such as %s were read month first (%s): nothing in the file says whether the day "
                            "or the month comes first" % (either, day))
    return dayfirst


def day_marks(header, c_date, delim, comma_decimal):
    """What in a delimited file points to dates written day first: decimal commas, semicolons between the cells, a
    date column named in another language than English."""
    marks = []
    if comma_decimal:
        marks.append("decimal commas")
    if delim == ";":
        marks.append("semicolons")
    if c_date is not None and c_date < len(header) and fold(header[c_date]) not in ENGLISH_DATES:
        marks.append("%s header" % _quoted(header[c_date]))
    return marks


def _quoted(text):
    return '"%s"' % " ".join(str(text).split())
