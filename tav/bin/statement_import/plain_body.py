"""Reading a CSV body without quotes (one row a line) a slice of lines at a time, into columns."""

import csv
import itertools
import operator
import re

from .columns import account_column, card_header, day_marks, file_day_order, joined_memos, pick_columns, text_columns
from .days import read_day
from .statement import Statement, Table, decimal_mark, note_account_column, note_currency

# The marker of an amount by its first character: a minus sign, or a plain number.
SIGN_MARK = {"-": "-"}

# A body without quotes is cut into slices of lines: the first of at least
# this many lines (it also gives the decimal mark, which looks at the first
# 5000 values), the others of about this many characters.
PLAIN_SLICE = 8192
PLAIN_SLICE_CHARS = 1 << 18


# A column of plain numbers, one a line: at most twelve digits (eleven after a minus sign in front) and two decimals
# after a point. (No possessive repeat: the interpreter of Debian 12 can miss a match with one.)
_PLAIN_COLUMN = re.compile(r"(?:(?:\d{1,12}|-\d{1,11})\.\d\d\n)*(?:\d{1,12}|-\d{1,11})\.\d\d")


def plain_cents(texts):
    """The amounts of a column in cents when every text is a plain number
    with two decimals and at most twelve digits before them ("-12.50",
    "1234.56"), checked for the whole column at once; else None."""
    joined = "\n".join(texts)
    if not _PLAIN_COLUMN.fullmatch(joined):
        return None
    return list(map(int, joined.replace(".", "").split("\n")))


def plain_layout(header, roles):
    """True when a body without quotes can be read a slice at a time: one
    amount column, no type column and a name on every header cell (so no
    column of CR/DR marks)."""
    c_date, c_amount, _d, _c, _b, c_type, _p = pick_columns(roles)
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
    """plain_cents of the texts (stripped when they need it) and the texts
    it read; the cents are None when the texts are not plain."""
    cents = plain_cents(texts)
    if cents is None:
        # A plain number holds no blank: only texts that fail may need stripping.
        texts = list(map(str.strip, texts))
        cents = plain_cents(texts)
    return cents, texts


def read_plain_body(st, text, start, header, roles, delim, above=()):
    """Read a body without quotes (one row a line, after the first `start`
    lines of `text`) a slice of lines at a time into columns: dates and texts
    shared by the rows that repeat them, amounts in cents. Cells are cut with
    str.split, which gives what the CSV reader gives for a line without
    quotes. Fills st exactly as the reading a cell at a time would and returns
    True; False, with st untouched, when the file needs that reading. `above`: the lines above the header, as
    texts, for the days they write."""
    c_date, c_amount, _d, _c, c_balance, _t, text_cols = pick_columns(roles)
    width = len(header)
    # the columns no role takes may hold texts the memo keeps (text_columns)
    used = {j for columns in roles.values() for j in columns}
    text_cols += [j for j in range(width) if j not in used and j not in text_cols]
    # Each column of texts keeps the first of the equal cells it meets, so
    # that rows share them; cells are stripped once each distinct text.
    seen = {j: {} for j in text_cols}
    columns = {j: [] for j in text_cols}
    c_currency = roles.get("currency", [None])[0]
    currency_cells = set()
    c_account = account_column(roles)
    account_cells = set()
    day_cells, dates, amounts, markers, balances, numbers = {}, [], [], [], [], []
    other_days = {j: set() for j in roles.get("date", [])[1:]}
    get, strip, repeat = operator.itemgetter, str.strip, itertools.repeat
    blank = lambda r: not (r and (r[0].strip() or "".join(r).strip()))  # noqa: E731
    limit = csv.field_size_limit()
    gaps = width - 1
    for number, lines, more in _plain_slices(text, start):
        count = len(lines)
        taken = range(number, number + count)
        if max(map(len, lines)) > limit:
            # A cell too long for the CSV reader: the reading a cell at a time
            # gives the reader's own complaint.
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
        markers += map(SIGN_MARK.get, map(get(0), t))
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
        for j, seen_days in other_days.items():
            seen_days.update(column(j))
        if c_account is not None:
            account_cells.update(column(c_account))
        if type(taken) is range and numbers and type(numbers[-1]) is range and numbers[-1].stop == taken.start:
            numbers[-1] = range(numbers[-1].start, taken.stop)
        else:
            numbers.append(taken)
    n = len(dates)
    if not n or len(set(map(str.upper, map(str.strip, currency_cells))) - {""}) > 1:
        return False   # rows in several currencies: the reading a cell at a time names those not the account's
    lines = numbers[0] if len(numbers) == 1 else list(itertools.chain.from_iterable(numbers))
    texts = {}
    for j in text_cols:
        texts[j] = {t: t.strip() for t in seen[j]}
    stripped = {}

    def cells(j):
        """Column j's cells, stripped (rows that repeat a text share it)."""
        if j not in stripped:
            stripped[j] = list(map(texts[j].__getitem__, columns[j]))
        return stripped[j]
    # notes go in only once the file has been read this way
    reading_notes = []
    c_payee, c_memo = text_columns(roles, header, n, cells, reading_notes)
    payees = cells(c_payee) if c_payee is not None else [""] * n
    day_texts = dict.fromkeys(map(strip, day_cells))
    probe = Statement(st.format)   # st stays untouched until the file is read this way
    dayfirst = file_day_order(probe, list(day_texts), [list(map(strip, days)) for days in other_days.values()],
                              list(above), [], day_marks(header, c_date, delim, False))
    for v in day_texts:
        day_texts[v] = read_day(v, dayfirst)
    if None in day_texts.values():
        return False
    for v in day_cells:
        day_cells[v] = day_texts[v.strip()]
    dates[:] = map(day_cells.__getitem__, dates)
    st.card_words = card_header(header)
    st.notes += reading_notes + probe.notes
    st.period_start, st.period_end = probe.period_start, probe.period_end
    for code in currency_cells:
        note_currency(st, code)
    st.table = Table(dates, amounts, payees,
                     joined_memos([cells(j) for j in c_memo], n),
                     lines, markers, balances if c_balance is not None else None)
    if c_account is not None:
        note_account_column(st, account_cells)
    return True
