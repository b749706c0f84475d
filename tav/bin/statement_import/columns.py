"""What a CSV's lines and columns say: the delimiter, the table and its header, the role of each column (by its cells,
with the header words as hints), the payee's column, the order of the file's days, the currency a money column
names."""

import csv
import re

from .cells import cell_at, day_parts, fold, money_in
from .statement import note_currency
from .words import (CURRENCY_CODES, CURRENCY_NAMES, ENGLISH_DATES, HEADER_WORDS, PERIOD_FROM, PERIOD_TO,
                    OTHER_PARTY as _OTHER_PARTY)


def _folded_words():
    """The header words as fold gives them (a Japanese word loses the marks of its voiced sounds, as a header does)."""
    return {role: [fold(w) for w in words] for role, words in HEADER_WORDS.items()}


# The least number of rows for a column with the same text on every row to be taken for a column of one text.
SAME_TEXT_ROWS = 3
# A time of day, as an export writes it in a column of its own ("05:08 PM")
_TIME_TEXT = re.compile(r"\d{1,2}[:.]\d{2}(?:[:.]\d{2})?\s*(?:[AaPp]\.?[Mm]\.?)?$")
# A text column whose values repeat this many times each on average is a kind of booking, not the other party
KIND_REPEATS = 4
HEADER_SEARCH_ROWS = 25

_CODE_IN_HEADER = re.compile(r"\(([a-z]{3})\)")
_CODE_AFTER_NAME = re.compile(r"\s*\([a-z]{3}\)$")




_IN_BRACKETS = re.compile(r"\s*\(([^()]{1,12})\)$")


def currency_named(text):
    """The ISO code a column name's part or a cell names as a currency ("EUR", "€", "円", "人民币"), or None."""
    from .cells import CURRENCY_SIGNS
    t = text.strip()
    if t.upper() in CURRENCY_CODES:
        return t.upper()
    return CURRENCY_SIGNS.get(t) or CURRENCY_NAMES.get(t.lower())


_FOLDED_WORDS = _folded_words()
_WORD_ROLES = frozenset(w for words in _FOLDED_WORDS.values() for w in words)


def _without_currency(name):
    """A folded column name without the currency it names: "amount (eur)", "debit chf", "betrag in eur",
    "出金金額(円)"."""
    m = _IN_BRACKETS.search(name)
    bare = name[:m.start()] if m and currency_named(m.group(1)) else name
    words = bare.split()
    if len(words) >= 2 and words[-1].upper() in CURRENCY_CODES:
        words = words[:-2] if len(words) >= 3 and words[-2] in ("in", "en", "em", "v", "w") else words[:-1]
    elif len(words) >= 2 and words[0].upper() in CURRENCY_CODES:
        words = words[1:]
    return " ".join(words) or name


def _role_of(cell):
    # "Amount (EUR)", "Debit CHF" are an amount and a debit column; "交易金额(收入)" the money coming in
    folded = fold(cell)
    f = _without_currency(folded) or folded
    for mark, role in _SIGN_IN_HEADER.items():
        # "Withdrawal (-)", "Deposit (+)": the sign says which way the money goes
        if f.endswith(mark) and f not in _WORD_ROLES:
            return role, (0, 0)
    tries = [f, f.replace(" / ", "/")]
    inner = _IN_BRACKETS.search(f)
    best = None
    for role, words in _FOLDED_WORDS.items():
        for rank, w in enumerate(words):
            if w in tries:
                if best is None or (rank, 0) < best[1]:
                    best = (role, (rank, 0))
    if best is None and inner:
        # the way the money went, in brackets after the amount's name
        way = _role_of(inner.group(1))
        if way and way[0] in ("debit", "credit"):
            return way
    return best


def sniff_delimiter(lines, prefer_tab=False):
    """The delimiter of the first lines: the one that cuts most of them into the same count of cells (lines it
    leaves whole, a title or a note, say nothing)."""
    best, best_score = ",", None
    candidates = ["\t", ",", ";", "|"] if prefer_tab else [",", ";", "\t", "|"]
    for d in candidates:
        counts = []
        for row in csv.reader(lines[:30], delimiter=d):
            if len(row) >= 2 and any(c.strip() for c in row):
                counts.append(len(row))
        if not counts:
            continue
        # the cells of the lines it cuts alike (a table's rows are many cells each), then the lines it cuts
        score = (max(counts.count(v) * v for v in set(counts)), len(counts))
        if best_score is None or score > best_score:
            best, best_score = d, score
    return best if best_score is not None else None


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
    candidates = [j for j in payees + descriptions if not blank(j) and not same_text(j)]
    c_payee = _naming_column(candidates, texts, cells)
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
    # the descriptions left, and a column named for the payee that names none (a kind of booking)
    rest = sorted(j for j in descriptions + payees
                  if j != c_payee and (j not in payees or j in candidates) and adds(j))
    memo = [j for j in rest if not same_text(j)] or rest[:1]
    if not memo:
        memo = [j for j in roles.get("kind", []) if j != c_payee and adds(j) and not same_text(j)][:1]
    # a text column no word names says something of the row too, where its texts differ: it is not dropped
    used = {j for columns in roles.values() for j in columns} | set(memo) | {c_payee}
    memo += [j for j in range(len(header)) if j not in used and len(texts(j) - {""}) >= 2 and adds(j)
             and _words_not_ids(texts(j))]
    return c_payee, sorted(memo)


def _naming_column(candidates, texts, cells):
    """Of the text columns that may hold the payee (the named ones first), the one whose values name the other party:
    the first, unless its values are a few that repeat (the kind of booking: "Compra no débito", "Pix enviado") and
    another holds at least three times as many different ones."""
    if not candidates:
        return None
    first = candidates[0]

    def distinct(j):
        return len(texts(j) - {""})

    def filled(j):
        return sum(1 for v in cells(j) if v)
    if filled(first) < KIND_REPEATS * 2 or distinct(first) * KIND_REPEATS > filled(first):
        return first
    best = max(candidates[1:], key=distinct, default=None)
    if best is not None and distinct(best) >= 3 * distinct(first):
        return best
    return first


def _words_not_ids(values):
    """Whether a column's texts are words that say something (a note, a kind of transaction: most of them two words
    or more), not numbers, days, times, codes or ids."""
    values = [v for v in values if v]
    words = [v for v in values if len(v.split()) >= 2 and any(ch.isalpha() for ch in v) and not _TIME_TEXT.match(v)
             and money_in(v) is None and day_parts(v) is None]
    return len(words) * 2 > len(values)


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
    """A money column named with its currency: "Amount (GBP)", "Debit CHF", "利用額(円)"."""
    for role in ("amount", "debit", "credit", "balance"):
        for j in roles.get(role, []):
            name = fold(header[j]) if j < len(header) else ""
            inner = _IN_BRACKETS.search(name)
            words = name.split()
            parts = ([inner.group(1)] if inner else []) + (words[-1:] + words[:1] if len(words) > 1 else [])
            # a currency's Chinese or Japanese name at the head of the column's: "人民币金额"
            parts += [n for n in CURRENCY_NAMES if len(n) > 1 and n[0] >= "\u2e80" and name.startswith(n)]
            for part in parts:
                code = currency_named(part)
                if code:
                    note_currency(st, code)
                    break


def day_marks(header, c_date, delim, comma_decimal):
    """What in a delimited file points to dates written day first: decimal commas, and a date column named by a
    word of another language than English. (The separator is the file's layout, which says nothing of its days.)"""
    marks = []
    if comma_decimal:
        marks.append("decimal commas")
    name = fold(header[c_date]) if c_date is not None and c_date < len(header) else ""
    if name and name not in ENGLISH_DATES and any(name == w for w in _FOLDED_WORDS["date"]):
        marks.append("%s header" % _quoted(header[c_date]))
    return marks


def _quoted(text):
    return '"%s"' % " ".join(str(text).split())


# What the cells of a column are: the rows read to tell, at most.
SAMPLE_ROWS = 400
# A column of this many or fewer distinct short values that splits the rows is a direction or a kind.
FEW_VALUES = 6
_CODE = re.compile(r"[A-Za-z]{1,4}$")
_ID = re.compile(r"(?=\S*\d)\S+(?: (?=\S*\d)\S+)*$")   # "302DIN4USD 00001": each part with a digit
_NUMBER_ID = re.compile(r"\d[\d /-]*\d$")   # an account's number in groups: "192 69 56-2"
_BIC = re.compile(r"[A-Z]{6}[A-Z0-9]{2}(?:[A-Z0-9]{3})?$")
_MASKED = re.compile(r"[*xX#\u2022.]{2,}[ -]?\d{2,6}$")
_TIME = re.compile(r"\d{1,2}:\d{2}(?::\d{2})?(?:[:.,]\d{1,6})?(?:\s*[AaPp][Mm])?$")
_SIGN_IN_HEADER = {"(-)": "debit", "(+)": "credit"}


def is_day(text):
    """Whether a cell holds a day, in either order of its numbers, with its year or without one."""
    return day_parts(text) is not None


def _stamp(text):
    """Whether a cell is a day and a time of day after it ("28.06.2013 00:00:30:989")."""
    day, _sep, time = text.partition(" ")
    return bool(time) and is_day(day) and bool(_TIME.match(time.strip()))


def carries_day_and_amount(row):
    """Whether a line's cells hold a day and, in another cell, an amount: what makes a line a row of the table."""
    day = next((j for j, c in enumerate(row) if is_day(c)), None)
    if day is None:
        return False
    return any(j != day and money_in(c.strip()) is not None for j, c in enumerate(row))


def _names(row):
    """Whether a line reads as a line of column names: two or more cells of words, and few of figures."""
    texts = [c.strip() for c in row if c.strip()]
    if len(texts) < 2:
        return False
    figures = sum(1 for c in texts if is_day(c) or money_in(c) is not None)
    return figures * 2 < len(texts)


def find_table(rows):
    """The table in the first rows of a file, found by its shape: the lines that carry a day and an amount, of the
    cell count most of them have, and those right above them. Returns (the index of its header's last line, or
    None when no line of names stands right above it; the index of its first row; its cell count; the header's
    cells, the names of a header over two lines joined), or None when no line carries a day and an amount."""
    data = [i for i, r in enumerate(rows) if carries_day_and_amount(r)]
    if not data:
        return None
    widths = [len(rows[i]) for i in data]

    def headed(w):
        # whether a line of names stands right above the first line of that width (a preamble's lines, "Saldo
        # iniziale al:;01.11.2025;111", carry a day and a figure too, but no header stands over them)
        at = next(i for i in data if len(rows[i]) == w)
        above = next((j for j in range(at - 1, -1, -1) if any(c.strip() for c in rows[j])), None)
        return above is not None and _names(rows[above])
    width = max(sorted(set(widths)), key=lambda w: (headed(w), widths.count(w)) if len(set(widths)) > 1
                else widths.count(w))
    first = next(i for i in data if len(rows[i]) == width)
    at = data.index(first)
    # rows right above it of another cell count (a trailing cell fewer) belong to the table too
    while at and all(not any(c.strip() for c in rows[k]) for k in range(data[at - 1] + 1, first)):
        at -= 1
        first = data[at]
    above = next((j for j in range(first - 1, -1, -1) if any(c.strip() for c in rows[j])), None)
    if above is None or not _names(rows[above]):
        return None, first, width, [""] * width
    header = list(rows[above])
    upper = above - 1
    if upper >= 0 and _names(rows[upper]) and len(rows[upper]) == len(header):
        # a header over two lines: the lower names a column where it names one, the upper where it does not
        lower, top = header, rows[upper]
        if any(not lower[j].strip() and top[j].strip() for j in range(len(lower))) and \
                any(lower[j].strip() and not top[j].strip() for j in range(len(lower))):
            header = [lower[j] if lower[j].strip() else top[j] for j in range(len(lower))]
    return above, first, width, header


def column_name(header, j):
    name = " ".join(header[j].split()) if j < len(header) else ""
    return name or "column %d" % (j + 1)


def roles_of(header, rows, words, reading):
    """The roles of a table's columns: the day, money and direction columns of the `reading` taken, and the roles
    of the other columns, from their words (`words`, header_roles) and their cells: the other party's name, the
    descriptions (every column of text no role was found for, so its words reach the memo), a kind of booking, the
    currency, the account; ids, times, constants and numbers are no text."""
    width = max([len(header)] + [len(r) for r in rows]) if rows else len(header)
    roles = {"date": list(reading.days)}
    if reading.amount is not None:
        roles["amount"] = [reading.amount]
    else:
        if reading.out is not None:
            roles["debit"] = [reading.out]
        if reading.into is not None:
            roles["credit"] = [reading.into]
    if reading.balance is not None:
        roles["balance"] = [reading.balance]
    if reading.direction is not None:
        roles["type"] = [reading.direction]
    taken = set(reading.days) | set(reading.used) | set(reading.money)

    def cells(j):
        return [cell_at(r, j) for r in rows]

    placed = set(taken)
    for role in ("payee", "description", "kind", "currency", "account", "type"):
        cols = [j for j in words.get(role, []) if j not in taken or role == "account"]
        if role == "payee":
            cols = [j for j in cols if not any(cells(j)) or any(ch.isalpha() for v in cells(j) for ch in v)]
        if role == "type":
            placed.update(cols)
            continue   # a kind of transaction the header names ("Transaction type") that says nothing of its way
        if cols:
            roles.setdefault(role, []).extend(j for j in cols if j not in roles.get(role, []))
            placed.update(cols)
    for j in range(width):
        if j in placed:
            continue
        values = cells(j)
        filled = [v for v in values if v]
        if not filled:
            continue
        distinct = set(filled)
        folded = {fold(v) for v in distinct}
        if folded <= {"cr", "dr"} and not (header[j].strip() if j < len(header) else ""):
            continue   # CR or DR beside the amounts under no name: the amounts' own marks, which the reading takes
        if all(currency_named(v) for v in filled) and all(len(v) <= 4 for v in filled):
            roles.setdefault("currency", []).append(j)
            continue
        if j >= len(header) or not header[j].strip() and j >= len([c for c in header if c.strip()]) and \
                len(header) < width:
            roles.setdefault("description", []).append(j)   # a text run on past the header's last column
            continue
        if all(_ID.match(v) or _BIC.match(v) or _MASKED.match(v) or _NUMBER_ID.match(v) for v in filled):
            continue   # an id: an account number, a reference, a bank's code, a card's hidden number
        if all(_TIME.match(v) or _stamp(v) for v in filled):
            continue   # the time of day, or a day and its time: when the bank wrote the row
        if len(rows) >= SAME_TEXT_ROWS and len(distinct) == 1:
            continue   # one text on every row that has one: the holder, the account, a status
        if len(rows) >= 3 and len(distinct) < len(filled) and all(_CODE.match(v) for v in distinct):
            roles.setdefault("kind", []).append(j)   # a bank's few codes of a kind of booking ("BA", "OV")
            continue
        roles.setdefault("description", []).append(j)
    return roles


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
    lines above and below the table (`above`, `below`, texts) write, and the period or statement's day those lines
    state in a form read one way only ("1 March 2026 to 31 March 2026"); what those lines state of the period is
    noted in `st` by the order taken."""
    from .days import days_in_line, settle_order
    from .stated import bounds, note_facts, span_and_day
    from .text import note_balance, note_stated_period, period_texts
    texts = list(row_days)
    for column in other_days:
        texts += dict.fromkeys(column)
    for line in above + below:
        texts += days_in_line(line)
    period = period_texts(above + below)
    limits = bounds(*span_and_day(above + below))
    dayfirst = settle_order(texts, st.notes, rows=[t for t in row_days if t], period=period, marks=marks,
                            bounds=limits, read=_bounded_reader(limits))
    if above or below:
        note_stated_period(st, above + below, dayfirst=dayfirst, bare=len(above))
        for line in above + below:
            note_balance(st, line, dayfirst)
        if st.period_start is None:
            span = _two_days(above + below, dayfirst)
            if span:
                st.period_start, st.period_end = span[0], st.period_end or span[1]
        note_facts(st, above + below, dayfirst)
    return dayfirst


def _bounded_reader(limits):
    """How a row's day is read under an order for the bounds a statement states: a day without a year takes the
    year of the last day the rows may fall on, or the one before where that would put it after it."""
    from .cells import day_iso
    last = limits[1] if limits else None

    def read(text, dayfirst):
        parts = day_parts(text)
        if parts is None:
            return None
        if parts[0] is not None or last is None:
            return day_iso(parts, dayfirst)
        iso = day_iso(parts, dayfirst, int(last[:4]))
        if iso and iso > last:
            iso = day_iso(parts, dayfirst, int(last[:4]) - 1)
        return iso
    return read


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
