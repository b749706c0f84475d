"""What a CSV header and its columns say: the delimiter, the header row and the role of each column, the payee's
column, whether slashed dates put the day first, the currency a money column names."""

import csv
import re
import unicodedata

from .statement import note_currency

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
    # the account a row is of, in an export of several accounts
    "account": ["account", "account name", "account number", "account no.", "account no", "konto", "kontonummer",
                "iban", "rekening", "rekeningnummer", "compte", "numero de compte", "cuenta"],
}
HEADER_SEARCH_ROWS = 25

_CODE_IN_HEADER = re.compile(r"\(([a-z]{3})\)")
_SLASHED_DATE = re.compile(r"(\d{1,2})[/-](\d{1,2})[/-]\d{2,4}$")


def fold(text):
    """Text folded for comparing with words: accents dropped, lower case, blanks made single."""
    s = unicodedata.normalize("NFKD", str(text)).encode("ascii", "ignore").decode("ascii")
    return " ".join(s.strip().strip('"').lower().split())


def _role_of(cell):
    f = fold(cell)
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


def payee_column(candidates, varies):
    """The payee's column: the first candidate whose cells tell rows apart (`varies(column)`), else the first."""
    for j in candidates:
        if varies(j):
            return j
    return candidates[0] if candidates else None


def memo_column(roles, taken, spare, adds):
    """The memo's column: the first memo column (not taken) whose cells say something the payee's do not
    (`adds(column)`); else the first such column of the payee's other candidates (`spare`, in their order), so that
    a file with both a name and a description keeps the one that is not the payee as the memo."""
    for j in roles.get("memo", []):
        if j not in taken and adds(j):
            return j
    for j in spare:
        if j not in taken and adds(j):
            return j
    return None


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


def day_first(texts):
    """Whether slashed dates ("03/04/2024") put the day first: they do when a first field is over twelve before a
    second one is. `texts` are the stripped date texts in the file's order (each distinct one at least once)."""
    for v in texts:
        m = _SLASHED_DATE.match(v)
        if m and int(m.group(1)) > 12:
            return True
        if m and int(m.group(2)) > 12:
            return False
    return False
