"""Reading CSV and TSV statements: a body without quotes a slice of lines at a time (plain_body), any other a
column at a time when every row is plain, else a cell at a time."""

import csv
import itertools
import operator
import re

import tavlib

from .columns import (DIRECTION_IN, DIRECTION_OUT, SAMPLE_ROWS, account_column, card_header, carries_day_and_amount,
                      cell_roles, day_marks, file_day_order, find_header, find_table, fold, header_currencies,
                      header_roles, is_day,
                      joined_memos, pick_columns, sniff_delimiter, text_columns)
from .days import read_day
from .facts import note_heading
from .words import BALANCE_LABELS
from .plain_body import SIGN_MARK, plain_cents, plain_layout, read_plain_body
from .statement import (Statement, Table, amount_marker, decimal_mark, note_account_column, note_amount_text,
                        note_currency)

_PLAIN_AMOUNT = re.compile(r"-?\d{1,12}(?:\.\d{1,2})?")
# A number among marks that are not its own ("26851.95|").
_NUMBER_IN = re.compile(r"[-+\u2212]?\d[\d.,' ]*\d|\d")

# What a line below the table starts with when it is a fact of the statement, not a row.
_FOOTER_LABEL = re.compile(r"^(?:total|totals|sum|summe|totaal|totale|gesamt|balance|saldo|solde|closing|opening|"
                           r"ending|end|current|available|endsaldo|kontostand|suma|celkem|is viso|yhteensa|"
                           r"summa)\b", re.IGNORECASE)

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


def _cell(r, j):
    return r[j].strip() if j is not None and j < len(r) else ""


def parse_delimited(text, ext, by_columns=True):
    """Read a CSV/TSV statement; None when no line of it carries a day and an amount in cells of their own (a
    text statement, maybe). Raises ImportFailure for a table whose columns leave open what a row is."""
    text = text.lstrip("\ufeff").replace("\r\n", "\n").replace("\r", "\n")
    # The delimiter shows in the first lines that hold anything.
    lines = list(itertools.islice((l for l in map(operator.methodcaller("rstrip", "\n"), _text_lines(text))
                                   if l.strip()), 30))
    delim = sniff_delimiter(lines, prefer_tab=(ext == "tsv"))
    if delim is None:
        return None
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
    head, roles = find_header(table)
    header = None
    if head is None:
        # No header names a day and an amount: the table is where the lines carry them.
        found = find_table(table)
        if found is None:
            # Read to the end all the same: a file the CSV reader cannot read is reported as that.
            for _row in reader:
                pass
            return None
        head, first, width = found
        if head is None:
            head, header = first - 1, [""] * width
        roles = header_roles(table[head] if header is None else header)
    if header is None:
        header = table[head]
    st = Statement("tsv" if delim == "\t" else "csv")
    # Rows with nothing in them are left out ("".join of blank cells is blank).
    blank = lambda r: not (r and (r[0].strip() or "".join(r).strip()))  # noqa: E731
    sample = [r for i, r in enumerate(table) if i > head and carries_day_and_amount(r) and not _label_of(r)]
    roles = cell_roles(header, sample, roles)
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
        if by_columns and plain_layout(header, roles):
            if read_plain_body(st, text, line_no[head], header, roles, delim, above):
                return st
            # Something in the file needs the reading below: start over.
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
                body_rows.append(raw.mended(r, reader.line_num, delim))
                body_lines.append(reader.line_num)
    c_date = pick_columns(roles)[0]
    below = _footer(body_rows, body_lines, c_date, len(header))
    if below:
        del body_rows[-len(below):], body_lines[-len(below):]
    _balance_lines(st, body_rows, body_lines, roles)
    body = _Body(body_lines, body_rows)
    c_currency = roles.get("currency", [None])[0]
    if c_currency is not None:
        for code in {r[c_currency] for r in body_rows if c_currency < len(r)}:
            note_currency(st, code)

    c_date, c_amount, c_debit, c_credit, c_balance, c_type, _texts = pick_columns(roles)
    c_payee, c_memo = text_columns(roles, header, len(body), lambda j: [_cell(r, j) for r in body_rows],
                                   st.notes)
    # A column without a name whose cells say CR or DR marks credits and debits.
    c_flag = None
    for j in range(len(header)):
        if header[j].strip():
            continue
        vals = {(r[j].strip().upper() if j < len(r) else "") for _n, r in body}
        if vals and vals <= {"", "CR", "DR"} and vals != {""}:
            c_flag = j
    st.card_words = card_header(header)

    money_cols = [c for c in (c_amount, c_debit, c_credit, c_balance) if c is not None]
    dec = {c: decimal_mark(list(itertools.islice((r[c] for _n, r in body if c < len(r)), 5000)))
           for c in money_cols}

    comma = any(dec.get(c) == "," for c in (c_amount, c_debit, c_credit))
    row_days = list(dict.fromkeys(_cell(r, c_date) for r in body_rows))
    dayfirst = file_day_order(st, row_days, [[_cell(r, j) for r in body_rows] for j in roles["date"][1:]],
                              above, [" ".join(c.strip() for c in r) for r in below],
                              day_marks(header, c_date, delim, comma))

    directions = DIRECTION_OUT | DIRECTION_IN | {""}
    type_signs = c_type is not None and c_amount is not None and all(
        fold(_cell(r, c_type)) in directions for _n, r in body) and any(fold(_cell(r, c_type)) for _n, r in body)
    if type_signs and _signed_both_ways(body_rows, c_amount, dec.get(c_amount)):
        # The amounts carry their signs already: the type column says the same, and the file's signs stand.
        type_signs = False
        st.signs_fixed = True
    else:
        st.signs_fixed = (c_debit is not None or c_credit is not None) or type_signs

    width = len(header)
    if not (c_amount is not None and c_flag is None and not type_signs and dec[c_amount] != "," and
            (c_balance is None or dec[c_balance] != ",") and
            read_columns(st, body, width, c_date, c_amount, c_balance, c_payee, c_memo, dayfirst)):
        _read_cells(st, body, width, dayfirst, dec, c_date, c_amount, c_debit, c_credit, c_balance, c_type, c_flag,
                    c_payee, c_memo, type_signs, delim)
    c_account = account_column(roles)
    if c_account is not None:
        note_account_column(st, {r[c_account] for r in body_rows if c_account < len(r)})
    return st


def _footer(rows, lines, c_date, width):
    """The lines after the table's last row (a total, a closing balance, a notice): from the first line after the
    last one whose day cell holds a day that stands apart from the table (after a blank line, with a text and no
    amount where the day goes, or starting with a label and with another count of cells or a label such as "Total"); the lines
    before it go on with the last row's text, or are rows that cannot be read, which the reading reports."""
    last = len(rows)
    while last and not is_day(_cell(rows[last - 1], c_date)):
        last -= 1
    if not last:
        return []
    for i in range(last, len(rows)):
        # a text where the day goes and no amount (a heading, the header again) ends the table as a blank line
        # does; with an amount it is a row whose day cannot be read, which the reading reports
        heading = _cell(rows[i], c_date) and not any(
            tavlib.parse_amount(c, default=None) is not None for c in rows[i] if c.strip())
        if lines[i] != lines[i - 1] + 1 or heading or rows[i][0].strip() and (
                len(rows[i]) != width or _FOOTER_LABEL.search(" ".join(c.strip() for c in rows[i]))):
            return rows[i:]
    return []


def _label_of(row):
    """What a line names itself in one of its cells: "opening", "closing", "total", or None."""
    for c in row:
        f = fold(c).strip("|:*-= ")
        for label, words in BALANCE_LABELS.items():
            if f in words:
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
            value = tavlib.parse_amount(number.group(0).strip(), default=None) if number else None
            if value is None or getattr(st, label) is not None:
                continue
            setattr(st, label, value)


def _balance_lines(st, rows, lines, roles):
    """Take out the lines before the first row and after the last that name themselves a balance or a total
    ("SALDO INIZIALE", "Likutis pabaigai", "Apyvarta"): the first opening and closing balance they state are the
    statement's, read from the money cells (a debit or a direction of money out makes one negative)."""
    _d, c_amount, c_debit, c_credit, _b, c_type, _t = pick_columns(roles)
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
        for c, sign in ((c_amount, 1), (c_credit, 1), (c_debit, -1)):
            number = _NUMBER_IN.search(_cell(rows[i], c))
            if c is not None and number:
                value = tavlib.parse_amount(number.group(0).strip(), default=None)
                if value is not None:
                    value *= sign
                    break
        if value is not None and c_type is not None and fold(_cell(rows[i], c_type)) in DIRECTION_OUT:
            value = -abs(value)
        if value is not None and label == "opening" and st.opening is None:
            st.opening = value
        elif value is not None and label == "closing" and st.closing is None:
            st.closing = value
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
                not _cell(merged, c) or tavlib.parse_amount(_cell(merged, c), default=None) is not None
                for c in money):
            fits.append((j, merged))
    if len(fits) != 1 or fits[0][0] not in texts:
        return None
    return fits[0][1]


def _signed_both_ways(rows, c_amount, decimal):
    """Whether an amount column holds money both ways: a minus on some amounts, none on others."""
    minus = plain = False
    for r in rows:
        t = _cell(r, c_amount)
        if not t:
            continue
        if amount_marker(t) == "-":
            minus = True
        else:
            plain = True
        if minus and plain:
            return True
    return False


def _read_cells(st, body, width, dayfirst, dec, c_date, c_amount, c_debit, c_credit, c_balance, c_type, c_flag,
                c_payee, c_memo, type_signs, delim):
    """Read the body a cell at a time into st.table; a row that cannot be read is left out with its reason."""
    parse_amount, money_cents = tavlib.parse_amount, tavlib.cents
    parse_date = read_day
    money = [c for c in (c_amount, c_debit, c_credit, c_balance) if c is not None]
    dates = {}  # each distinct date text is read once
    # Plain amounts ("-12.5", "1234.56") are read straight into cents, digits
    # and all, without a detour through float; any other text goes through
    # the full reader.
    plain = _PLAIN_AMOUNT.fullmatch
    dec_amount = dec.get(c_amount)
    plain_amount = dec_amount != ","
    plain_balance = c_balance is not None and dec[c_balance] != ","
    days, amounts, payees, memos, lines, markers, bals = [], [], [], [], [], [], []
    # Cells past the header's last that the cells' roles made texts of the row: the text runs on over them.
    spill_texts = {c for c in (c_payee,) + tuple(c_memo) if c is not None and c >= width}
    for n, r in body:
        size = len(r)
        if size > width and any(c.strip() for j, c in enumerate(r[width:], width) if j not in spill_texts):
            # A text with the delimiter in it, unquoted, spreads over more cells: joined where only one text
            # column can have held it. An unquoted "1,234.56" splits into two cells too: taking the first
            # would file the wrong amount.
            joined = _joined(r, width, delim, c_date, money, (c_payee,) + tuple(c_memo))
            if joined is None:
                st.problems.append((n, "the line has %d cells but the header has %d (an amount with a comma "
                                       "needs quotes)" % (size, width)))
                continue
            r, size = joined, width
        dtext = r[c_date].strip() if c_date < size else ""
        if not dtext and memos and not any(_cell(r, c) for c in money):
            # A line with no date and no amount goes on with the row before: its text is that row's memo.
            more = " ".join(filter(None, map(str.strip, r)))
            memos[-1] = (memos[-1] + " " + more).strip()
            continue
        d = dates.get(dtext)
        if d is None:
            d = dates[dtext] = parse_date(dtext, dayfirst)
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
                t = fold(r[c_type].strip() if c_type < size else "")
                if t in DIRECTION_OUT:
                    amt, marker = -abs(amt), "="
                elif t in DIRECTION_IN:
                    amt, marker = abs(amt), "="
            if c_flag is not None:
                flag = r[c_flag].strip().upper() if c_flag < size else ""
                if flag == "CR":
                    marker = "cr"
                elif flag == "DR":
                    marker = "dr"
        else:
            dt, ct = _cell(r, c_debit), _cell(r, c_credit)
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
        days.append(d)
        amounts.append(amt)
        payees.append(_cell(r, c_payee))
        memos.append(" ".join(filter(None, (_cell(r, c) for c in c_memo))))
        lines.append(n)
        markers.append(marker)
        bals.append(bal)
    st.table = Table(days, amounts, payees, memos, lines, markers,
                     bals if any(b is not None for b in bals) else None)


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
