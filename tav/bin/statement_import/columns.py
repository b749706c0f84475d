"""What a CSV's lines and columns say: the delimiter, the table and its header, the role of each column (by its cells,
with the header words as hints), the payee's column, the order of the file's days, the currency a money column
names."""

import csv
import re
import unicodedata

from .statement import note_currency

from .words import (CURRENCY_CODES, DIRECTION_IN, DIRECTION_OUT, ENGLISH_DATES, HEADER_WORDS, PERIOD_FROM,
                    PERIOD_TO, OTHER_PARTY as _OTHER_PARTY)

_WORD_ROLES = frozenset(w for words in HEADER_WORDS.values() for w in words)
# The least number of rows for a column with the same text on every row to be taken for a column of one text.
SAME_TEXT_ROWS = 3
HEADER_SEARCH_ROWS = 25

_CODE_IN_HEADER = re.compile(r"\(([a-z]{3})\)")
_CODE_AFTER_NAME = re.compile(r"\s*\([a-z]{3}\)$")


# Letters that carry no accent to drop but are written as plain letters in the words' table.
_PLAIN_LETTERS = str.maketrans({"ø": "o", "æ": "ae", "ß": "ss", "ł": "l", "đ": "d", "œ": "oe", "ı": "i"})


def fold(text):
    """Text folded for comparing with words: accents dropped, lower case, blanks made single; letters of other
    scripts kept (a Russian header folds to its words, without the marks of й and ё)."""
    s = "".join(ch for ch in unicodedata.normalize("NFKD", str(text).lower()) if not unicodedata.combining(ch))
    return " ".join(s.translate(_PLAIN_LETTERS).strip().strip('"').split())


def _role_of(cell):
    # "Amount (EUR)" is an amount column
    f = _CODE_AFTER_NAME.sub("", fold(cell)) or fold(cell)
    for mark, role in _SIGN_IN_HEADER.items():
        # "Withdrawal (-)", "Deposit (+)": the sign says which way the money goes
        if f.endswith(mark) and f not in _WORD_ROLES:
            return role, (0, 0)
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


def header_roles(row):
    """The roles the header words of `row` hint at: column lists by role, the likeliest first."""
    roles = {}
    for j, cell in enumerate(row):
        r = _role_of(cell)
        if r is None:
            continue
        role, rank = r
        roles.setdefault(role, []).append((rank, j))
    return {k: [j for _r, j in sorted(v)] for k, v in roles.items()}


def find_header(rows):
    """The index of the header row among the first rows whose words name a date and an amount column, and its
    column roles; (None, None) when no row's words do."""
    for i, row in enumerate(rows[:HEADER_SEARCH_ROWS]):
        roles = header_roles(row)
        has_amount = "amount" in roles or ("debit" in roles and "credit" in roles) or "debit" in roles
        if "date" in roles and has_amount:
            return i, roles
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


# What the cells of a column are: the rows read to tell, at most.
SAMPLE_ROWS = 400
# A column of this many or fewer distinct short values that splits the rows is a direction or a kind.
FEW_VALUES = 6
SHORT_VALUE = 24
_INTEGER = re.compile(r"\d+$")
_CODE = re.compile(r"[A-Za-z]{1,4}$")
_ID = re.compile(r"(?=\S*\d)\S+$")
_NUMBER_ID = re.compile(r"\d[\d /-]*\d$")   # an account's number in groups: "192 69 56-2"
_BIC = re.compile(r"[A-Z]{6}[A-Z0-9]{2}(?:[A-Z0-9]{3})?$")
_MASKED = re.compile(r"[*xX#\u2022.]{2,}[ -]?\d{2,6}$")
_TIME = re.compile(r"\d{1,2}:\d{2}(?::\d{2})?(?:[:.,]\d{1,6})?(?:\s*[AaPp][Mm])?$")
_SIGN_IN_HEADER = {"(-)": "debit", "(+)": "credit"}


def is_day(text):
    """Whether a cell holds a day, in either order of its numbers."""
    t = text.strip()
    if not t or not any(ch.isdigit() for ch in t):
        return False
    import tavlib
    return any(tavlib.parse_date(t, default=None, dayfirst=o) is not None for o in (False, True))


def _stamp(text):
    """Whether a cell is a day and a time of day after it ("28.06.2013 00:00:30:989")."""
    day, _sep, time = text.partition(" ")
    return bool(time) and is_day(day) and bool(_TIME.match(time.strip()))


def _amount_of(text, decimal=None):
    import tavlib
    t = text.strip()
    if not t or is_day(t):
        return None
    return tavlib.parse_amount(t, default=None, decimal=decimal)


def carries_day_and_amount(row):
    """Whether a line's cells hold a day and, in another cell, an amount: what makes a line a row of the table."""
    day = next((j for j, c in enumerate(row) if is_day(c)), None)
    if day is None:
        return False
    return any(j != day and _amount_of(c) is not None for j, c in enumerate(row))


def find_table(rows):
    """The table in the first rows of a file that no header word placed, found by its shape: the lines that carry
    a day and an amount, of the cell count most of them have. Returns (the header's index or None when the first
    row of the table has no line of names above it, the index of its first row, its cell count), or None when no
    line carries a day and an amount."""
    data = [i for i, r in enumerate(rows) if carries_day_and_amount(r)]
    if not data:
        return None
    widths = [len(rows[i]) for i in data]
    width = max(sorted(set(widths)), key=widths.count)
    first = next(i for i in data if len(rows[i]) == width)
    above = next((j for j in range(first - 1, -1, -1) if any(c.strip() for c in rows[j])), None)
    if above is not None and (len(rows[above]) > width + 1 or sum(1 for c in rows[above] if c.strip()) < 2):
        above = None
    return above, first, width


def column_name(header, j):
    name = " ".join(header[j].split()) if j < len(header) else ""
    return name or "column %d" % (j + 1)


def _quoted_names(header, cols):
    return ", ".join(column_name(header, j) for j in cols)


def _ties(amounts, balances):
    """Whether `balances` is the running balance of `amounts` (cents or None a row), row by row, in the file's
    order or the other way round, moving with the amounts or against them (what a card owes)."""
    pairs = [(a0, a1, b0, b1) for a0, a1, b0, b1 in zip(amounts, amounts[1:], balances, balances[1:])
             if None not in (a0, a1, b0, b1)]
    if not pairs:
        return False
    for sign in (1, -1):
        for forward in (True, False):
            fit = sum(1 for a0, a1, b0, b1 in pairs if b1 - b0 == sign * (a1 if forward else -a0))
            if fit * 2 > len(pairs) and fit >= 1:
                return True
    return False


def cell_roles(header, rows, roles):
    """The roles of the columns the header words left without one, from what their cells hold, added to `roles`
    (the words' roles, column lists by role, the likeliest first). A column of days is a date column; of a few
    direction words, the type; of currency codes, the currency; a column of numbers that ties as a running balance
    with the amounts is the balance, a pair where each row fills one is money out and in, a single one the amount;
    ids (one word with digits) and constants (one text on every row) are nothing; every other column of text is a
    description, so its words reach the memo. Raises ImportFailure naming what the file lacks or leaves open."""
    from .statement import ImportFailure, decimal_mark
    import tavlib
    width = max([len(header)] + [len(r) for r in rows]) if rows else len(header)
    roles = {k: list(v) for k, v in roles.items()}

    def cells(j):
        return [r[j].strip() if j < len(r) else "" for r in rows]

    # A column a word names a date ("Valuta") whose cells hold no day is what its cells say it is; one named for
    # the other party whose cells hold no letter is an account's number, not a name.
    if rows and roles.get("date"):
        roles["date"] = [j for j in roles["date"] if any(map(is_day, cells(j)))]
    if rows and roles.get("payee"):
        roles["payee"] = [j for j in roles["payee"]
                          if not any(cells(j)) or any(ch.isalpha() for v in cells(j) for ch in v)]
    placed = {j for cols in roles.values() for j in cols}

    numbers = []   # (column, cents a row) of the columns of numbers nothing placed
    for j in range(width):
        if j in placed:
            continue
        values = cells(j)
        filled = [v for v in values if v]
        if not filled:
            continue
        distinct = set(filled)
        if all(map(is_day, filled)):
            roles.setdefault("date", []).append(j)
            continue
        folded = {fold(v) for v in distinct}
        if folded <= {"cr", "dr"} and not (header[j].strip() if j < len(header) else ""):
            continue   # CR or DR beside the amounts under no name: the amounts' own marks, which the reading takes
        if folded <= (DIRECTION_OUT | DIRECTION_IN) and len(folded) <= FEW_VALUES:
            roles.setdefault("type", []).append(j)
            continue
        dec = decimal_mark(filled)
        amounts = [_amount_of(v, dec) if v else None for v in values]
        if all(a is not None for a, v in zip(amounts, values) if v):
            if all(_INTEGER.match(v) for v in filled) and not any(a < 0 for a in amounts if a is not None):
                continue   # whole numbers without a sign: a count, a code, an id
            numbers.append((j, [None if a is None else tavlib.cents(a) for a in amounts]))
            continue
        if all(v in CURRENCY_CODES for v in filled):
            roles.setdefault("currency", []).append(j)
            continue
        if j >= len(header):
            roles.setdefault("description", []).append(j)   # a text run on past the header's last column
            continue
        if all(_ID.match(v) or _BIC.match(v) or _MASKED.match(v) or _NUMBER_ID.match(v) for v in filled):
            continue   # an id: an account number, a reference, a bank's code, a card's hidden number
        if all(_TIME.match(v) or _stamp(v) for v in filled):
            continue   # the time of day, or a day and its time: when the bank wrote the row
        if len(rows) >= 2 and len(distinct) == 1:
            continue   # one text on every row that has one: the holder, the account, a status
        if len(rows) >= 3 and len(distinct) < len(filled) and all(_CODE.match(v) for v in distinct):
            roles.setdefault("kind", []).append(j)   # a bank's few codes of a kind of booking ("BA", "OV")
            continue
        roles.setdefault("description", []).append(j)
    if len(roles.get("type", [])) > 1:
        # of the columns named for a type, the one whose cells all say which way the money went comes first
        directions = DIRECTION_OUT | DIRECTION_IN
        roles["type"].sort(key=lambda j: not all(fold(v) in directions for v in cells(j) if v))
    if not roles.get("date"):
        raise ImportFailure("no column of days")
    if numbers:
        _place_numbers(header, rows, roles, numbers)
    if not (roles.get("amount") or roles.get("debit") or roles.get("credit")):
        raise ImportFailure("no column of amounts")
    return roles


def _column_cents(rows, j):
    from .statement import decimal_mark
    import tavlib
    values = [r[j].strip() if j < len(r) else "" for r in rows]
    dec = decimal_mark([v for v in values if v])
    out = []
    for v in values:
        a = _amount_of(v, dec) if v else None
        out.append(None if a is None else tavlib.cents(a))
    return out


def _place_numbers(header, rows, roles, numbers):
    """Roles for the columns of numbers no header word placed (`numbers`: (column, cents a row)): a running
    balance by its tie with the amounts, money out and in by a pair that never shares a row, else the amount."""
    from .statement import ImportFailure
    has_amount = bool(roles.get("amount") or roles.get("debit") or roles.get("credit"))
    if has_amount:
        if not roles.get("balance"):
            amounts = _amounts_by_roles(rows, roles)
            tied = [j for j, c in numbers if _ties(amounts, c)]
            if tied:
                roles["balance"] = tied[:1]
        return
    free = dict(numbers)
    hinted_balance = roles.get("balance", [])
    # a balance the words name, or one that ties with another column
    for j in list(free):
        for k in list(free):
            if j != k and k in free and j in free and _ties(free[j], free[k]):
                roles["amount"], roles["balance"] = [j], [k]
                return
    for k in hinted_balance:
        for j in list(free):
            if _ties(free[j], _column_cents(rows, k)):
                roles["amount"] = [j]
                return
    cols = list(free)
    if len(cols) == 1:
        roles["amount"] = cols
        return
    if len(cols) == 2:
        a, b = cols
        if not any(x is not None and y is not None for x, y in zip(free[a], free[b])):
            negative = [j for j in cols if any(v is not None and v < 0 for v in free[j])]
            if len(negative) == 1:
                roles["debit"], roles["credit"] = negative, [j for j in cols if j not in negative]
                return
            raise ImportFailure("two columns could be money out and money in, and the file does not say which "
                                "is which: %s" % _quoted_names(header, cols))
    raise ImportFailure("%s columns could be the amount: %s" % (
        {2: "two", 3: "three"}.get(len(cols), str(len(cols))), _quoted_names(header, cols)))


def _amounts_by_roles(rows, roles):
    if roles.get("amount"):
        return _column_cents(rows, roles["amount"][0])
    debit = _column_cents(rows, roles["debit"][0]) if roles.get("debit") else [None] * len(rows)
    credit = _column_cents(rows, roles["credit"][0]) if roles.get("credit") else [None] * len(rows)
    return [None if d is None and c is None else (abs(c or 0) - abs(d or 0)) for d, c in zip(debit, credit)]


def what_is_missing(text):
    """Why no line of a delimited file is a row, in the words a person looks for: no day in any cell, or days
    but no amount beside them."""
    rows = list(csv.reader(text.splitlines()[:SAMPLE_ROWS], delimiter=sniff_delimiter(text.splitlines()[:30]) or ","))
    if not any(is_day(c) for r in rows for c in r):
        return "no column of days: no line holds a day in a cell of its own"
    return "no column of amounts: no line holds an amount beside its day"


def file_day_order(st, row_days, other_days, above, below, marks):
    """The order of the file's numeric days (True: day first), settled by all of them: the rows' days
    (`row_days`, each text once), the other date columns' (`other_days`, a list of texts each), and the days the
    lines above and below the table (`above`, `below`, texts) write; what those lines state of the period is
    noted in `st` by the order taken."""
    from .days import days_in_line, settle_order
    from .text import note_balance, note_stated_period, period_texts
    texts = list(row_days)
    for column in other_days:
        texts += dict.fromkeys(column)
    for line in above + below:
        texts += days_in_line(line)
    period = period_texts(above + below)
    dayfirst = settle_order(texts, st.notes, rows=[t for t in row_days if t], period=period, marks=marks)
    if above or below:
        note_stated_period(st, above + below, dayfirst=dayfirst)
        for line in above + below:
            note_balance(st, line, dayfirst)
        if st.period_start is None:
            span = _two_days(above + below, dayfirst)
            if span:
                st.period_start, st.period_end = span[0], st.period_end or span[1]
    return dayfirst


_ISO_DAY_IN = re.compile(r"(?<![\d/.-])\d{4}[-/.]\d{1,2}[-/.]\d{1,2}(?![\d/.-])")
# a day written with points, as German, Austrian, Swiss and Nordic banks write it: "01.09.2026" (always day first)
_POINTED_DAY_IN = re.compile(r"(?<![\d.,])\d{1,2}\.\d{1,2}\.\d{4}(?![\d.,]*\d)")
_AMOUNT_IN = re.compile(r"\d[.,]\d{2}(?!\d)")


def _days_of(line):
    from .days import days_in_line
    return _ISO_DAY_IN.findall(line) or days_in_line(line) or _POINTED_DAY_IN.findall(line)


def _two_days(lines, dayfirst):
    """The span a line outside the table states with two days and no amount ("Datum: 2016-03-01 - 2016-03-31",
    "Adatok,01N00560920,2016/03/01,2016/03/31 23:59:59", "Zeitraum: 01.09.2026 - 30.09.2026"), or two lines one
    after the other, each a label and a day, the first labelled as the first day and the second as the last
    ("Von: 01.09.2026", "Bis: 30.09.2026"): (first day, last day), or None."""
    from .days import read_day
    alone = []
    for line in lines:
        texts = _days_of(line)
        rest = line
        for t in texts:
            rest = rest.replace(t, " ")
        if _AMOUNT_IN.search(rest):
            alone.append(None)
            continue
        days = [read_day(t, dayfirst) for t in texts]
        if len(texts) == 2 and None not in days and days[0] <= days[1]:
            return days[0], days[1]
        alone.append((fold(rest).strip(" :.-"), days[0]) if len(texts) == 1 and days[0] else None)
    for first, last in zip(alone, alone[1:]):
        if first and last and first[0] in PERIOD_FROM and last[0] in PERIOD_TO and first[1] <= last[1]:
            return first[1], last[1]
    return None
