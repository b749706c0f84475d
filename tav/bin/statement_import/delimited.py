"""Reading CSV and TSV statements: a body without quotes a slice of lines at a time (plain_body), any other a
column at a time when every row is plain, else a cell at a time."""

import csv
import itertools
import operator
import re

from datetime import date

import tavlib

from .cells import cell_at, day_iso, day_parts, money_in
from .columns import (SAMPLE_ROWS, account_column, currency_named, card_header, carries_day_and_amount, column_name, day_marks,
                      file_day_order, find_header, find_table, fold, header_currencies, header_roles, is_day,
                      joined_memos, roles_of, sniff_delimiter, text_columns)
from .checks import day_order
from .days import read_day
from .evidence import weigh
from .fact_rows import balance_phrase, take_fact_rows
from .facts import note_heading
from .stated import note_totals, years_for
from .words import BALANCE_LABELS, STATUS_BOOKED, STATUS_NOT_BOOKED, TOTAL_LABELS, TOTAL_WORDS
from .stray import stray_quotes, other_separators
from .plain_body import plain_cents, plain_layout, read_plain_body, SIGN_MARK
from .statement import ImportFailure, Statement, Table, left_out, note_account_column, note_currency

# A number among marks that are not its own ("26851.95|").
_NUMBER_IN = re.compile(r"[-+\u2212]?\d[\d.,' ]*\d|\d")

# The letters of the languages whose money has no cents, found in a file's text: kana (yen), Hangul (won).
_WHOLE_MONEY_SCRIPTS = re.compile(r"([\u3040-\u30ff\uff66-\uff9f])|[\uac00-\ud7a3]")

# What a line below the table starts with when it is a fact of the statement, not a row.
_FOOTER_LABEL = re.compile(r"^(?:total|totals|sum|summe|totaal|totale|gesamt|balance|saldo|solde|closing|opening|"
                           r"ending|end|current|available|endsaldo|kontostand|suma|celkem|is viso|yhteensa|"
                           r"summa)\b", re.IGNORECASE)

_SEPARATOR_WORDS = {",": "commas", ";": "semicolons", "\t": "tabs", "|": "bars"}
# The most days a row's booking may stand from its own day (a card's purchase is booked within days of it)
BOOKED_WITHIN = 31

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


class _RawLines:
    """The lines of a file with quotes as it writes them, to mend a line whose quotes the CSV reader could not
    follow."""

    def __init__(self, text):
        self.text = text
        self.lines = None

    def mended(self, row, number, delim):
        """`row` read from line `number`; where a quote stands inside a quoted cell ("UAB "Naktida""), the cells
        of a line that quotes every one of them, split at each quote, delimiter, quote: the quote is the text's."""
        if not any('"' in c for c in row):
            return row
        if self.lines is None:
            self.lines = self.text.split("\n")
        line = self.lines[number - 1].strip() if 0 < number <= len(self.lines) else ""
        trail = line.endswith(delim)
        body = line[:-1] if trail else line
        if not (len(body) >= 2 and body[0] == '"' and body[-1] == '"'):
            return row
        try:
            next(csv.reader([line], delimiter=delim, strict=True))
            return row   # quotes doubled as they should be: the reading stands
        except csv.Error:
            pass
        cells = body[1:-1].split('"%s"' % delim)
        return cells + [""] * trail


_cell = cell_at


def _header_lines(table, head, first, header):
    """A header over several lines: the lines right above it whose names stand where it has none, and the lines
    below it before the first row that hold words and no figures (",Value date,..." over "date,,,"), joined a column
    at a time. Returns the index of its last line and its names."""
    names = [c.strip() for c in header]

    def words_only(row):
        texts = [c.strip() for c in row if c.strip()]
        return texts and not any(is_day(c) or money_in(c) is not None for c in texts)

    above = head - 1
    if above >= 0 and words_only(table[above]) and len(table[above]) <= len(names) + 1 and any(
            c.strip() and not (names[j] if j < len(names) else "") for j, c in enumerate(table[above])):
        names = [" ".join(filter(None, ((table[above][j].strip() if j < len(table[above]) else ""), n)))
                 for j, n in enumerate(names)]
    while head + 1 < first and words_only(table[head + 1]) and len(table[head + 1]) <= len(names) + 1:
        below = table[head + 1]
        names = [" ".join(filter(None, (n, below[j].strip() if j < len(below) else ""))) for j, n in enumerate(names)]
        head += 1
    return head, names


def _header_at(table, first, width):
    """The header above the table's first row (its index, its cells), or (None, None): the nearest line of names
    (words, no day and no amount) above it, past lines of the table's width (rows whose day cannot be read, such as
    "Pending" ones, and lines that name a balance)."""
    for j in range(first - 1, -1, -1):
        row = table[j]
        texts = [c.strip() for c in row if c.strip()]
        if not texts:
            continue
        if len(texts) >= 2 and not any(is_day(c) or money_in(c) is not None for c in texts) and \
                len(row) * 2 >= width:
            return j, row
        if abs(len(row) - width) <= 1 or len(texts) == 1 and first - j <= 2:
            continue   # a row whose day cannot be read, or a line of one note (the card and its holder)
        break
    return None, None


def parse_delimited(text, ext, by_columns=True, encoding=None):
    """Read a CSV/TSV statement; None when no line of it carries a day and an amount in cells of their own (a
    text statement, maybe). Raises ImportFailure for a table whose columns leave open what a row is."""
    text = text.lstrip("\ufeff").replace("\r\n", "\n").replace("\r", "\n")
    # The delimiter shows in the first lines that hold anything.
    lines = list(itertools.islice((l for l in map(operator.methodcaller("rstrip", "\n"), _text_lines(text))
                                   if l.strip()), 30))
    delim = sniff_delimiter(lines, prefer_tab=(ext == "tsv"))
    if delim is None:
        return None
    text, stray = stray_quotes(text, delim)
    text, others = other_separators(text, delim)
    reader = csv.reader(_text_lines(text), delimiter=delim)
    # The header and the first rows; the rest are read straight into the body.
    table = []
    line_no = []
    for row in reader:
        table.append(row)
        line_no.append(reader.line_num)
        if len(table) == SAMPLE_ROWS:
            break
    raw = _RawLines(text) if '"' in text else None
    if raw is not None:
        table = [raw.mended(r, n, delim) for r, n in zip(table, line_no)]
    st = Statement("tsv" if delim == "\t" else "csv")
    st.encoding = encoding
    if encoding:
        st.notes.append("the file's text was read as %s" % encoding)
    if stray:
        st.notes.append("line%s %s open%s a quote that %s never closed: the quote is read as part of the text" % (
            "" if len(stray) == 1 else "s", ", ".join(map(str, stray[:5])) + (" and more" if len(stray) > 5 else ""),
            "s" if len(stray) == 1 else "", "is" if len(stray) == 1 else "are"))
    for n, other in others[:5]:
        st.notes.append("line %d is written with %s between its cells, not %s: it was read so" % (
            n, _SEPARATOR_WORDS[other], _SEPARATOR_WORDS[delim]))
    if len(others) > 5:
        st.notes.append("%d more lines are written with another separator and were read so" % (len(others) - 5))
    found = find_table(table)
    if found is None:
        # Read to the end all the same: a file the CSV reader cannot read is reported as that.
        for _row in reader:
            pass
        if find_header(table)[0] is not None:
            return st   # a header and no rows: a statement of nothing
        return None
    _head, first, width, names = found
    head, header = _header_at(table, first, width)
    if head is None:
        head, header = first - 1, [""] * width
    else:
        head, header = _header_lines(table, head, first, header)
    header = _merged_header(header, [r for r in table[head + 1:] if carries_day_and_amount(r)], delim)
    words = header_roles(header)
    # Rows with nothing in them are left out ("".join of blank cells is blank).
    blank = lambda r: not (r and (r[0].strip() or "".join(r).strip()))  # noqa: E731
    sample = [r for r in table[head + 1:] if carries_day_and_amount(r) and not _label_of(r)
              and not _same_cells(r, header) and not any(balance_phrase(c) for c in r if c)]
    # rows wider than the header may hold a text with the delimiter in it: the others say where the columns are
    fitting = [r for r in sample if not any(c.strip() for c in r[len(header):])]
    if not (any(c.strip() for c in header) and fitting and len(fitting) * 2 >= len(sample)):
        fitting = sample
    reading = weigh(header, fitting, words, _stated_balances(table[:max(head, 0)]) if len(table) < SAMPLE_ROWS
                    else None)
    reading.delimiter = delim
    reading.header_line = line_no[head] if head >= 0 and any(c.strip() for c in header) else None
    c_status = _status_column(fitting, reading, len(header))
    roles = roles_of(header, sample, words, reading)
    st.notes += reading.notes
    above = [" ".join(c.strip() for c in r) for r in table[:max(head, 0)]]
    _balances_under_labels(st, table[:max(head, 0)])
    note_heading(st, table[:max(head, 0)])
    header_currencies(st, header, roles)
    body_rows = [r for i, r in enumerate(table) if i > head and not blank(r)]
    body_lines = [line_no[i] for i, r in enumerate(table) if i > head and not blank(r)]
    if '"' not in text:
        # Without quotes every row is one line: their numbers follow from
        # their places, and the rows are taken in one go.
        first = reader.line_num + 1
        if by_columns and head >= 0 and reading.amount is not None and reading.direction is None and \
                reading.fee is None and c_status is None and \
                plain_layout(header, roles):
            if read_plain_body(st, text, line_no[head], header, roles, delim, above):
                return _finished(st, reading, header)
            # Something in the file needs the reading below: start over.
            return parse_delimited(text, ext, by_columns=False, encoding=encoding)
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
                body_rows.append(raw.mended(r, reader.line_num, delim))
                body_lines.append(reader.line_num)
    c_date = reading.day
    texts = {j for role in ("payee", "description", "kind") for j in roles.get(role, [])}
    below = _footer(body_rows, body_lines, c_date, len(header), texts, reading.days)
    below_lines = body_lines[len(body_lines) - len(below):] if below else []
    if below:
        del body_rows[-len(below):], body_lines[-len(below):]
    # The header again (a file printed a page at a time writes it above each page) is named and taken out before
    # the columns are weighed: its words are no row's text.
    said = _cell(header, c_date) if c_date is not None else None
    if said:
        again = [i for i, r in enumerate(body_rows) if _cell(r, c_date) == said and _same_cells(r, header)]
        for i in reversed(again):
            left_out(st, body_lines[i], "the header again")
            del body_rows[i], body_lines[i]
    _balance_lines(st, body_rows, body_lines, reading)
    body = _Body(body_lines, body_rows)

    c_payee, c_memo = text_columns(roles, header, len(body), lambda j: [_cell(r, j) for r in body_rows],
                                   st.notes)
    # A column without a name whose cells say CR or DR marks credits and debits.
    c_flag = None
    for j in range(len(header)):
        if header[j].strip() or j in reading.used:
            continue
        vals = {(r[j].strip().upper() if j < len(r) else "") for _n, r in body}
        if vals and vals <= {"", "CR", "DR"} and vals != {""}:
            c_flag = j
    st.card_words = card_header(header)

    row_days = list(dict.fromkeys(_cell(r, c_date) for r in body_rows))
    comma = reading.decimal == ","
    below_texts = [" ".join(c.strip() for c in r) for r in below]
    dayfirst = file_day_order(st, row_days, [[_cell(r, j) for r in body_rows] for j in reading.days[1:]],
                              above, below_texts, day_marks(header, c_date, delim, comma))
    _footer_lines(st, below, below_lines, header, reading)
    note_totals(st, table[:max(head, 0)] + below)
    _read_cells(st, body, len(header), dayfirst, reading, c_payee, c_memo, c_flag,
                _currency_column(roles, reading, header), delim, header, c_status)
    _booked_order(st, body, reading, dayfirst)
    c_account = account_column(roles)
    if c_account is not None:
        note_account_column(st, {r[c_account] for r in body_rows if c_account < len(r)})
    if not st.currencies and st.table.cents and all(c % 100 == 0 for c in st.table.cents):
        # whole amounts in a file written in Japanese or Korean, which names no currency: yen or won
        script = _WHOLE_MONEY_SCRIPTS.search(text[:65536])
        if script:
            note_currency(st, "JPY" if script.group(1) else "KRW")
    return _finished(st, reading, header)


def _finished(st, reading, header):
    """The statement read, with what its reading says of it."""
    take_fact_rows(st, day_order(st.table.date) or 0)
    _total_row(st)
    st.reading = reading
    st.signs_fixed = st.signs_fixed or reading.signs_fixed
    if reading.unsigned and all(c >= 0 for c in st.table.cents):
        st.unsigned = column_name(header, reading.amount)
    return st


# A row's text that starts with a word for a total: the row may be the total of the rows above it.
_TOTAL_WORDS = re.compile(r"^(?:%s)(?:\b|(?<=[\u2e80-\uffff]))" % "|".join(map(re.escape, TOTAL_WORDS)), re.IGNORECASE)


def _total_row(st):
    """Take the table's last row out where it is the total of the rows above it (its text begins with a word for a
    total, and its amount is what they add up to, or what their money out or in does): a fact of the statement."""
    t = st.table
    if len(t) < 2:
        return
    last = len(t) - 1   # the rows stand in the file's order
    text = (t.payee[last] + " " + t.memo[last]).strip()
    if not _TOTAL_WORDS.search(fold(text)):
        return
    others = [c for i, c in enumerate(t.cents) if i != last]
    sums = (sum(others), sum(c for c in others if c < 0), sum(c for c in others if c > 0))
    if t.cents[last] not in sums and -t.cents[last] not in sums:
        return
    st.facts.total = t.cents[last] / 100
    st.table = t.taken([i for i in range(len(t)) if i != last])


def _stated_balances(rows):
    """(opening, closing) in cents that the lines above a table state ("Opening Balance,USD 51348.89"), either None
    where they state none."""
    from .text import note_balance
    probe = Statement("csv")
    _balances_under_labels(probe, rows)
    for r in rows:
        note_balance(probe, " ".join(c.strip() for c in r), False)
    return tuple(None if v is None else round(v * 100) for v in (probe.opening, probe.closing))


def _width(row):
    """A row's count of cells but the empty ones at its end."""
    n = len(row)
    while n and not row[n - 1].strip():
        n -= 1
    return n


def _merged_header(header, rows, delim):
    """The header over rows that are narrower than it by the same count of cells, where one cell of every row holds
    that many separators in its quotes (an address, its town and its country written as one cell under three
    names): those names joined over that cell, so the names after it stand over their cells."""
    extra = len(header) - (len(rows[0]) if rows else 0)
    if extra <= 0 or not rows or any(len(r) != len(rows[0]) for r in rows):
        return header
    for j in range(_width(rows[0])):
        if any(money_in(r[j].strip()) is not None or is_day(r[j]) for r in rows):
            continue
        for mark in dict.fromkeys((delim, ",", ";", "|")):
            if all(r[j].count(mark) == extra for r in rows):
                return header[:j] + [" ".join(c.strip() for c in header[j:j + extra + 1])] + header[j + extra + 1:]
    return header


def _same_cells(row, header):
    """Whether a line is the header again (a file printed a page at a time writes it above each page)."""
    return any(c.strip() for c in header) and [c.strip() for c in row if c.strip()] == \
        [c.strip() for c in header if c.strip()]


def _currency_column(roles, reading, header):
    """The column of the currency each row's amount is in: of several, the one the header's words name first
    (the account's own currency before that of a card's use abroad), else the one nearest the amount, the one
    after it before the one before it."""
    cols = roles.get("currency", [])
    if len(cols) <= 1:
        return cols[0] if cols else None
    ranked = [j for j in cols if header_roles([header[j] if j < len(header) else ""]).get("currency")]
    money = reading.amount if reading.amount is not None else reading.out
    return min(cols, key=lambda j: (j not in ranked[:1], abs(j - money), j < money))


def _footer_lines(st, rows, lines, header, reading):
    """Name the lines below the table that are rows of their own and no fact of the statement: a day and an amount,
    or an amount where the table's amounts stand on a line as wide as its rows, such as rows of another table under
    a heading ("Pending"), which are not the statement's."""
    heading = None
    width = len(header)
    money = [c for c in (reading.amount, reading.out, reading.into) if c is not None]
    for row, n in zip(rows, lines):
        if _label_of(row) or _same_cells(row, header):
            continue
        if carries_day_and_amount(row) or len(row) >= width - 1 and any(
                money_in(_cell(row, c)) is not None for c in money):
            where = 'under "%s", after the statement\'s rows' % heading if heading else "after the statement's rows"
            left_out(st, n, where, money=True)
        elif any(c.strip() for c in row) and not any(money_in(c.strip()) is not None for c in row):
            heading = " ".join(c.strip() for c in row if c.strip())[:60]


def _footer(rows, lines, c_date, width, texts=(), days=()):
    """The lines after the table's last row (a total, a closing balance, a notice, another table): from the first
    line after the last one whose day cell holds a day that stands apart from the table (after a blank line, with a
    text and no amount where the day goes, or starting with a label and with another count of cells or a label such
    as "Total"). A line whose words stand only in the table's text columns (`texts`) and that holds no amount goes
    on with the last row's text, over a blank line too; the other lines before the footer are rows that cannot be
    read, which the reading reports."""
    last = len(rows)
    while last and not any(is_day(_cell(rows[last - 1], c)) for c in (c_date,) + tuple(days)):
        last -= 1
    if not last:
        return []
    for i in range(last, len(rows)):
        row = rows[i]
        money = any(money_in(c.strip()) is not None for c in row if c.strip())
        filled = [j for j, c in enumerate(row) if c.strip()]
        labelled = _FOOTER_LABEL.search(" ".join(c.strip() for c in row))
        if not money and filled and all(j in texts or j >= width for j in filled) and not labelled and \
                not _label_of(row):
            continue
        # a text where the day goes and no amount (a heading, the header again) ends the table as a blank line
        # does; with an amount it is a row whose day cannot be read, which the reading reports
        heading = (_cell(row, c_date) or filled and filled[0] not in texts) and not money
        if lines[i] != lines[i - 1] + 1 or heading or row[0].strip() and (len(row) != width or labelled):
            return rows[i:]
    return []


def _label_of(row):
    """What a line names itself in one of its cells: "opening", "closing", "total", or None. (Chinese and Japanese
    write the label's word on: "合计金额".)"""
    filled = [c for c in row if c.strip()]
    if 0 < len(filled) <= 3:
        f = fold(filled[0]).strip("|:*-= #")
        if f in TOTAL_LABELS["out"] or f in TOTAL_LABELS["in"]:
            return "total"   # "Debits,600,00": a total that leads its line
    for c in row:
        f = fold(c).strip("|:*-= ")
        for label, words in BALANCE_LABELS.items():
            if f in words or f[:1] >= "\u2e80" and any(f.startswith(w) for w in words if w[:1] >= "\u2e80"):
                return label
    return None


def _balances_under_labels(st, rows):
    """The opening and closing balances a small table above the rows states: a line of labels ("Баланс на конец
    периода") and, on the next line that holds anything, the figures under them."""
    filled = [r for r in rows if any(c.strip() for c in r)]
    for labels, values in zip(filled, filled[1:]):
        for j, c in enumerate(labels):
            label = _label_of([c])
            number = _NUMBER_IN.search(_cell(values, j)) if label in ("opening", "closing") else None
            m = money_in(number.group(0).strip()) if number else None
            value = None if m is None else m.cents / 100
            if value is None or getattr(st, label) is not None:
                continue
            setattr(st, label, value)


def _balance_lines(st, rows, lines, reading):
    """Take out the lines before the first row and after the last that name themselves a balance or a total
    ("SALDO INIZIALE", "Likutis pabaigai", "Apyvarta"): the first opening and closing balance they state are the
    statement's, read from the money cells (money out, or a direction of money out, makes one negative)."""
    ends = []
    while len(ends) < len(rows) and _label_of(rows[len(ends)]):
        ends.append(len(ends))
    last = len(rows)
    while last > len(ends) and _label_of(rows[last - 1]):
        last -= 1
        ends.append(last)
    for i in sorted(ends):
        label = _label_of(rows[i])
        value = None
        for c, out in ((reading.amount, False), (reading.into, False), (reading.out, True)):
            number = _NUMBER_IN.search(_cell(rows[i], c))
            if c is not None and number:
                m = money_in(number.group(0).strip(), reading.decimal)
                if m is not None:
                    value = (-abs(m.cents) if out else m.cents) / 100
                    break
        if value is None and reading.balance is not None:
            m = money_in(_cell(rows[i], reading.balance), reading.decimal)
            value = None if m is None else m.cents / 100   # "Opening balance" with its figure under the balances
        if value is not None and reading.direction is not None and \
                fold(_cell(rows[i], reading.direction)) in reading.out_values:
            value = -abs(value)
        if value is not None and label == "opening" and st.opening is None:
            st.opening = value
        elif value is not None and label == "closing" and st.closing is None:
            st.closing = value
        elif value is not None and label == "total" and st.facts.total is None:
            st.facts.total = value
    note_totals(st, [rows[i] for i in ends])
    for i in sorted(ends, reverse=True):
        del rows[i], lines[i]


def _joined(row, width, delim, c_date, money, texts):
    """A row of more cells than the header with the cells of one text column joined again, or None where not
    exactly one column can have held the delimiter: the one join that leaves a day in the day's cell and an
    amount (or nothing) in each money cell, at a text column."""
    extra = len(row) - width
    fits = []
    for j in range(width):
        merged = row[:j] + [delim.join(row[j:j + extra + 1])] + row[j + extra + 1:]
        if is_day(_cell(merged, c_date)) and all(
                not _cell(merged, c) or money_in(_cell(merged, c)) is not None for c in money):
            fits.append((j, merged))
    if len(fits) > 1 and all(j in texts for j, _m in fits) and \
            len({tuple(_cell(m, c) for c in (c_date,) + tuple(money)) for _j, m in fits}) == 1:
        return fits[0][1]   # joined at one text or the one beside it: the same day and money either way
    if len(fits) != 1 or fits[0][0] not in texts:
        return None
    return fits[0][1]


def _read_cells(st, body, width, dayfirst, reading, c_payee, c_memo, c_flag, c_currency, delim, header,
                c_status=None):
    """Read the body a cell at a time into st.table with the reading taken; a line that is no row is joined to the
    row before as its text, or left out with its reason. `c_status`: a column of the rows' state, whose rows that
    did not move money are named and left out."""
    if reading.amount is not None and reading.direction is None and c_flag is None and reading.decimal != "," and \
            reading.fee is None and c_status is None and \
            (c_currency is None or len({_cell(r, c_currency) for r in body.rows} - {""}) <= 1) and \
            read_columns(st, body, width, reading.day, reading.amount, reading.balance, c_payee, c_memo, dayfirst):
        if c_currency is not None:
            for code in {_cell(r, c_currency) for r in body.rows} - {""}:
                note_currency(st, code)
        st.signs_fixed = reading.signs_fixed
        return
    decimal = reading.decimal
    c_date, c_amount, c_out, c_in, c_balance = reading.day, reading.amount, reading.out, reading.into, \
        reading.balance
    c_direction = reading.direction
    money = reading.money_columns()
    parts_of = {}   # each distinct day text is read once
    days, amounts, payees, memos, lines, markers, bals, currencies = [], [], [], [], [], [], [], []
    amount_texts = []
    garbled = []   # lines whose money holds a replacement character where a group mark stood
    mended = []    # (line, how) of lines of another count of cells than the header's, read where that is settled
    yearless = []   # (place in the rows, (month, day), text) of days written without a year
    going_on = []   # (place of the row, text, line) of the lines that go on with the row before
    for n, r in body:
        if _same_cells(r, header):
            left_out(st, n, "the header again")   # one the day's column did not show
            continue
        size = len(r)
        if size > width and any(c.strip() for c in r[width:]) and not _reads(r, c_date, money, decimal, width):
            # A text with the delimiter in it, unquoted, spreads over more cells: joined where only one text
            # column can have held it. An unquoted "1,234.56" splits into two cells too: taking the first
            # would file the wrong amount.
            joined = _joined(r, width, delim, c_date, money, (c_payee,) + tuple(c_memo))
            if joined is None:
                left_out(st, n, "the line has %d cells but the header has %d (an amount with a comma needs quotes)"
                         % (size, width), money=True)
                continue
            r, size = joined, width
            mended.append((n, "one cell more than the header: a text holding the separator unquoted, read as one "
                              "cell"))
        elif size == width - 1 and c_balance is not None and c_amount is not None and c_direction is None and \
                bals and bals[-1] is not None:
            short = _short_row(r, c_date, c_amount, c_balance, decimal, (c_payee,) + tuple(c_memo), bals[-1],
                               amounts[-1])
            if short is not None:
                r, size = short
                mended.append((n, "one cell fewer than the header: read with the empty cell where only so does "
                                  "the balance follow"))
        if c_status is not None and fold(_cell(r, c_status)) in STATUS_NOT_BOOKED:
            left_out(st, n, "its state is %r: no money moved" % _cell(r, c_status))
            continue
        dtext = _cell(r, c_date)
        for other in reading.days[1:] if not dtext else ():
            dtext = _cell(r, other)   # the day the row's own column leaves empty, as the next column of days has it
            if dtext:
                break
        has_money = any(_cell(r, c) for c in money if c != c_balance)
        if not dtext and memos and not any(_cell(r, c) for c in money):
            # A line with no day and no amount goes on with the row before: its text is that row's memo (once the
            # blocks a page break repeats are known).
            more = " ".join(filter(None, map(str.strip, r)))
            if more:
                going_on.append((len(memos) - 1, more, n))
            continue
        if dtext in parts_of:
            parts = parts_of[dtext]
        else:
            parts = parts_of[dtext] = day_parts(dtext) if dtext else None
        d = day_iso(parts, dayfirst) if parts is not None else None
        if d is None and parts is not None and parts[0] is None:
            _y, a, b, orders = parts
            order = next(iter(orders)) if len(orders) == 1 else dayfirst
            if order in orders:
                yearless.append((len(days), (b, a) if order else (a, b), dtext))
                d = ""
        if d is None:
            left_out(st, n, ("%r is not a date" % dtext) if dtext else "no date", money=has_money)
            continue
        currency = None
        if c_amount is not None:
            atext = r[c_amount].strip() if c_amount < size else ""
            m = money_in(atext, decimal) if atext else None
            if m is None:
                left_out(st, n, _not_an_amount(atext) if atext else "no amount", money=bool(atext))
                continue
            amt, marker, currency = m.cents, m.marker, m.currency
            st.past_cents += m.past
            if c_direction is not None:
                way = fold(_cell(r, c_direction))
                if way in reading.out_values:
                    amt, marker = -abs(amt), "="
                elif way in reading.in_values:
                    amt, marker = abs(amt), "="
                elif not way and not reading.in_values:
                    amt, marker = abs(amt), "="   # a column that marks money out alone: the rest came in
                elif not way and not reading.out_values:
                    amt, marker = -abs(amt), "="
                elif amt:
                    left_out(st, n, "%s does not say which way the money went (%r)" % (
                        _quoted_name(header, c_direction), _cell(r, c_direction)), money=True)
                    continue
            if c_flag is not None:
                flag = r[c_flag].strip().upper() if c_flag < size else ""
                if flag == "CR":
                    marker = "cr"
                elif flag == "DR":
                    marker = "dr"
        else:
            ot, it = _cell(r, c_out), _cell(r, c_in)
            om = money_in(ot, decimal) if ot else None
            im = money_in(it, decimal) if it else None
            if (ot and om is None) or (it and im is None):
                left_out(st, n, "%r is not an amount" % (ot if ot and om is None else it), money=True)
                continue
            if om is None and im is None:
                left_out(st, n, "no amount")
                continue
            amt = 0
            if om is not None:
                st.past_cents += om.past
                amt += om.cents if reading.out_signed else -om.cents
                currency = om.currency
            if im is not None:
                st.past_cents += im.past
                amt += im.cents
                currency = currency or im.currency
            marker = "="
        if reading.fee is not None:
            fee = money_in(_cell(r, reading.fee), decimal)
            amt -= abs(fee.cents) if fee is not None else 0   # the fee goes out with the row's money
        if currency is None and c_currency is not None:
            currency = currency_named(_cell(r, c_currency)) or _cell(r, c_currency).upper() or None
        bal = None
        if c_balance is not None:
            btext = r[c_balance].strip() if c_balance < size else ""
            if btext:
                bm = money_in(btext, decimal)
                if bm is not None:
                    st.past_cents += bm.past
                    bal = bm.cents
        days.append(d)
        amounts.append(amt)
        payees.append(_cell(r, c_payee))
        memos.append(" ".join(filter(None, (_cell(r, c) for c in c_memo))))
        lines.append(n)
        markers.append(marker)
        bals.append(bal)
        currencies.append(currency)
        amount_texts.append(_cell(r, c_amount) if c_amount is not None else _cell(r, c_out) or _cell(r, c_in))
        if any("\ufffd" in _cell(r, c) for c in money):
            garbled.append(n)
    for i, more in _going_on(st, going_on, len(memos)):
        memos[i] = (memos[i] + " " + more).strip()
    for n, how in mended:
        st.notes.append("line %d has %s" % (n, how))
    if garbled:
        st.notes.append("%s: a garbled mark (\ufffd) between the digit groups of an amount was read as a thousands "
                        "mark" % _lines_named(garbled))
    if yearless:
        years = years_for(st, [md for _i, md, _t in yearless], yearless[0][2])
        for (i, (month, day), _t), year in zip(yearless, years):
            days[i] = _iso_day(year, month, day)
    keep = _one_currency(st, currencies, lines, amount_texts)
    if len(keep) != len(days) and any(b is not None for b in bals):
        _pockets_tie(st, [i for i in range(len(days)) if i not in set(keep)], currencies, days, amounts, bals, lines)
    if yearless:
        for i in keep:
            if not days[i]:
                left_out(st, lines[i], "not a day of the year", money=True)
        keep = [i for i in keep if days[i]]
    if len(keep) != len(days):
        pick = lambda column: [column[i] for i in keep]  # noqa: E731
        days, amounts, payees, memos, lines, markers, bals = map(
            pick, (days, amounts, payees, memos, lines, markers, bals))
    st.signs_fixed = reading.signs_fixed
    st.table = Table(days, amounts, payees, memos, lines, markers,
                     bals if any(b is not None for b in bals) else None)


def _booked_order(st, body, reading, dayfirst):
    """Where the rows' days run in no one order, the way the file lists them by another column of their days (the
    day a card's purchase was booked beside the day it was made), which the running balance then follows."""
    t = st.table
    if len(reading.days) < 2 or day_order(t.date) is not None:
        return
    cells = dict(zip(body.lines, body.rows))
    for j in reading.days[1:]:
        days = []
        for n in t.line:
            parts = day_parts(_cell(cells.get(n, ()), j))
            days.append(day_iso(parts, dayfirst) if parts is not None else None)
        if None in days or day_order(days) is None:
            continue
        # a row booked long before or after its day is not that row: the day is what the balance cannot prove
        if all(abs((date.fromisoformat(a) - date.fromisoformat(b)).days) <= BOOKED_WITHIN for a, b in zip(t.date, days)):
            st.booked_order = day_order(days)
            return


def _not_an_amount(text):
    """Why a money cell's text files no row."""
    digits = sum(ch.isdigit() for ch in text)
    if digits > 15 and money_in(text) is None and not any(ch.isalpha() for ch in text):
        return "%r has %d digits: more than any amount has" % (text, digits)
    return "%r is not an amount" % text


def _lines_named(lines):
    """"line 4", "lines 4 and 9", "lines 4, 9, 12 and 3 more"."""
    if len(lines) == 1:
        return "line %d" % lines[0]
    shown = [str(n) for n in lines[:3]]
    if len(lines) > 3:
        return "lines %s and %d more" % (", ".join(shown), len(lines) - 3)
    return "lines %s and %s" % (", ".join(shown[:-1]), shown[-1])


def _status_column(rows, reading, width):
    """The column of the rows' state (every value a word of the states' table, "COMPLETED", "DECLINED"), or None."""
    states = STATUS_BOOKED | STATUS_NOT_BOOKED
    for j in range(width):
        if j in reading.used or j in reading.money:
            continue
        values = {cell_at(r, j).strip().lower() for r in rows} - {""}
        # most columns show at once they are none: a value of them that is no state as it stands (folded where it
        # needs it)
        if values and all(v in states or not v.isascii() and fold(v) in states for v in values):
            return j
    return None


def _short_row(row, c_date, c_amount, c_balance, decimal, texts, prev_balance, prev_amount):
    """A row one cell short read with an empty cell put in at the one text column where its amount and balance read
    and the balance follows the row before (oldest first) or leads to it (newest first): (its cells, their count),
    or None where no one place does."""
    fits = []
    for j in sorted(t for t in texts if t is not None):
        cells = row[:j] + [""] + row[j:]
        if not is_day(_cell(cells, c_date)):
            continue
        amount, balance = money_in(_cell(cells, c_amount), decimal), money_in(_cell(cells, c_balance), decimal)
        if amount is None or balance is None:
            continue
        if prev_balance + amount.cents == balance.cents or prev_balance - prev_amount == balance.cents:
            fits.append((amount.cents, balance.cents, cells))
    # places between two texts give the same money: the first of them is taken
    return (fits[0][2], len(fits[0][2])) if fits and len({f[:2] for f in fits}) == 1 else None


def _reads(row, c_date, money, decimal, width):
    """Whether a row's own cells read where they stand: a day in the day's cell, an amount (or nothing) in every
    money cell, and words, not figures, past the header's last cell, which are then a text run on. (An unquoted
    "1,234.56" splits into two cells: "1" reads as an amount, but the "234.56" after it says what it was.)"""
    extra = next((c.strip() for c in row[width:] if c.strip()), "")
    return is_day(_cell(row, c_date)) and any(_cell(row, c) for c in money) and all(
        not _cell(row, c) or money_in(_cell(row, c), decimal) is not None for c in money) and \
        money_in(extra) is None


def _iso_day(year, month, day):
    try:
        return date(year, month, day).isoformat()
    except ValueError:
        return ""


def _one_currency(st, currencies, lines, amount_texts):
    """The places of the rows in the account's currency: that of most rows, where the rows name more than one. A
    row in another is left out with its currency named: its money is not the account's."""
    named = [c for c in currencies if c]
    if len(set(named)) <= 1:
        for code in set(named):
            note_currency(st, code)
        return list(range(len(currencies)))
    counts = {}
    for c in named:
        counts[c] = counts.get(c, 0) + 1
    ranked = sorted(counts, key=lambda c: (-counts[c], c))
    if counts[ranked[0]] == counts[ranked[1]]:
        raise ImportFailure("the rows are in %s, as many in each: an account keeps its money in one currency" %
                            " and ".join(sorted(counts)))
    main = ranked[0]
    st.currencies.clear()
    note_currency(st, main)
    keep = []
    for i, c in enumerate(currencies):
        if c and c != main:
            left_out(st, lines[i], "%s in %s, while the account's rows are in %s: not added to its money" % (
                amount_texts[i], c, main), money=True)
        else:
            keep.append(i)
    return keep


def _pockets_tie(st, places, currencies, days, amounts, bals, lines):
    """Rows in other currencies than the account's, left out: where each currency's rows run with their own
    balances (an export of several pockets), they are another pocket's money, not money the account's rows miss."""
    pockets = {}
    for i in places:
        pockets.setdefault(currencies[i], []).append(i)
    for rows in pockets.values():
        if len(rows) < 2 or any(bals[i] is None for i in rows):
            return
        if day_order([days[i] for i in rows if days[i]]) == -1:
            rows = rows[::-1]
        if any(bals[b] != bals[a] + amounts[b] for a, b in zip(rows, rows[1:])):
            return
    gone = {lines[i] for i in places}
    st.unfiled_money[:] = [n for n in st.unfiled_money if n not in gone]
    st.notes.append("the rows in %s run with their own balances: another pocket of the account, left out" %
                    " and ".join(sorted(pockets)))


def _quoted_name(header, j):
    return '"%s"' % column_name(header, j)


def _going_on(st, lines, rows):
    """The lines that go on with a row, (place of the row, text), but for the blocks a page break repeats (the
    signatories, the branch's address under every page): a block of two lines or more that follows more than one
    of the `rows` rows the same, each time after fewer than a fourth of them, is named and left out."""
    blocks = {}
    for i, text, n in lines:
        blocks.setdefault(i, []).append((text, n))
    seen = {}
    for i, block in blocks.items():
        seen.setdefault(tuple(t for t, _n in block), []).append(i)
    repeated = {texts for texts, places in seen.items()
                if len(texts) >= 2 and len(places) >= 2 and len(places) * 4 <= rows}
    out, left = [], []
    for i, block in sorted(blocks.items()):
        texts = tuple(t for t, _n in block)
        if texts in repeated:
            left.append((block[0][1], block[-1][1], texts[0]))
            continue
        out.extend((i, t) for t in texts)
    if left:
        one = len(left) == 1
        st.notes.append("%d block%s of lines that stand at page breaks (%s) %s left out: lines %s" % (
            len(left), "" if one else "s", tavlib.short_text(left[0][2]), "was" if one else "were",
            ", ".join("%d to %d" % (a, b) for a, b, _t in left[:5]) + (" and more" if len(left) > 5 else "")))
    return out


def read_columns(st, body, width, c_date, c_amount, c_balance, c_payee, c_memo, dayfirst):
    """Read the body a column at a time when every row is plain: as many cells
    as the header, readable dates, and every amount and balance a plain
    number with two decimals. Fills st.table as the reading a cell at a time
    would and returns True; returns False, with nothing read, for any other
    file."""
    rows_in = body.rows
    n = len(rows_in)
    if not n or set(map(len, rows_in)) != {width}:
        return False
    get = operator.itemgetter
    strip = str.strip
    texts = list(map(strip, map(get(c_date), rows_in)))
    dates = {t: read_day(t, dayfirst) for t in set(texts)}
    if None in dates.values():
        return False
    dates = list(map(dates.__getitem__, texts))
    texts = list(map(strip, map(get(c_amount), rows_in)))
    amounts = plain_cents(texts)
    if amounts is None:
        return False
    markers = list(map(SIGN_MARK.get, map(get(0), texts)))
    if c_balance is not None:
        balances = plain_cents(list(map(strip, map(get(c_balance), rows_in))))
        if balances is None:
            return False
    else:
        balances = None
    del texts
    payees = list(map(strip, map(get(c_payee), rows_in))) if c_payee is not None else [""] * n
    memos = joined_memos([list(map(strip, map(get(c), rows_in))) for c in c_memo], n)
    st.table = Table(dates, amounts, payees, memos, body.lines, markers, balances)
    return True
