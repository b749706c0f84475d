"""A bank's export read the same however it is dressed.

Every real delimited export (fixtures/exports and the shared samples) is dressed in the ways a person would not
notice: its header's words made neutral, put in a language the words' table lacks, or left out; its columns in
another order; another separator; another encoding; other line ends; empty cells at the ends of its rows; blank lines
between them; a currency code glued to every amount; whole numbers where it has no cents; its signed amount split
into money out and money in under neutral names; its sign moved into a column of two made-up words; its rows in the
other order; a title, a period and a total around its table. Each variant must give the same rows (day, signed
amount, and every word of the row's text) as the file itself, or be refused with a reason; never other rows, and
never a check of "tied" or "exact" the file itself does not earn. Where a variant leaves which way the money went to
a guess (the split, the made-up words), only a running balance that ties may settle it, and without one the file is
refused.

The reading runs in this process (statement_import.importer.read_file), not through the tool, so the hundreds of
variants take seconds."""

import csv
import io
import os
import re
import unittest
from datetime import date

from tools_support import BIN_DIR, FIXTURES, SAMPLES_DIR  # noqa: F401 - puts the tools on the path

from statement_import.delimited import _RawLines
from statement_import.encodings import LEGACY
from statement_import.importer import read_file
from statement_import.statement import ImportFailure

EXPORTS = os.path.join(FIXTURES, "exports")
MONTHS = ["January", "February", "March", "April", "May", "June", "July", "August", "September", "October",
          "November", "December"]
# Header words of a language the words' table does not hold (Swahili).
FOREIGN = ["Tarehe", "Maelezo", "Kiasi", "Salio", "Aina", "Mpokeaji", "Kumbukumbu", "Sarafu", "Nambari", "Hali",
           "Tawi", "Maoni", "Mtumaji", "Msimbo", "Muda", "Akaunti"]
NEW_SEPARATOR = {",": ";", ";": "\t", "\t": ",", "|": ","}
SIGNED = re.compile(r"-?\d[\d.,' ]*$")


def originals():
    """(name, path) of every real delimited export the tests hold or can read beside them."""
    found = [(n, os.path.join(EXPORTS, n)) for n in sorted(os.listdir(EXPORTS)) if n.endswith((".csv", ".tsv"))]
    folder = os.path.join(SAMPLES_DIR, "statements", "csv") if SAMPLES_DIR else ""
    if folder and os.path.isdir(folder):
        found += [(n, os.path.join(folder, n)) for n in sorted(os.listdir(folder)) if n.endswith((".csv", ".tsv"))]
    return found


def words_of(text):
    return set(re.findall(r"\w+", text.lower()))


def rows_of(st):
    """The rows as (day, cents, words of the row's text), sorted."""
    t = st.table
    return sorted(((d, c, frozenset(words_of(p + " " + m))) for d, c, p, m in zip(t.date, t.cents, t.payee, t.memo)),
                  key=lambda r: (r[0], r[1], sorted(r[2])))


def words_kept(want, have):
    """Whether every row of `want` has a row of `have` of its day and amount whose words hold all of its words (but
    those every row of `want` holds: a text on every row, such as the account's name, says nothing of a row)."""
    common = frozenset.intersection(*[w for _d, _c, w in want]) if len(want) >= 3 else frozenset()
    want = [(d, c, w - common) for d, c, w in want]
    left = {}
    for d, c, w in have:
        left.setdefault((d, c), []).append(w)
    for d, c, w in want:
        choices = left.get((d, c), [])
        match = next((i for i, h in enumerate(choices) if w <= h), None)
        if match is None:
            return False
        choices.pop(match)
    return True


class Original:
    """A real export as read: its records (a record is a line, or more where a quoted cell holds a line break), its
    reading, its rows. A record is named by its last line's number, as the reader numbers a row."""

    def __init__(self, name, data):
        self.name, self.data = name, data
        self.refused = None
        self.text = text = self._text()
        try:
            self.st, self.check = read_file(data, name)
        except ImportFailure as e:
            self.refused = str(e)   # a file refused as it stands is refused however it is dressed
            return
        r = self.st.reading
        self.reading = r
        self.delim = r.delimiter
        self.header = r.header_line           # the header's last line, or None
        self.rows = rows_of(self.st)
        self.records = self._records(text)
        self.row_lines = sorted(set(self.st.table.line))
        self.width = max(len(self.cells(n)) for n in self.row_lines)

    def _text(self):
        from statement_import.statement import decode
        return str(decode(self.data)).lstrip("\ufeff").replace("\r\n", "\n").replace("\r", "\n")

    def _records(self, text):
        """{last line: (its text, its cells)} of every record, in the file's order."""
        lines = text.split("\n")
        raw = _RawLines(text)
        reader = csv.reader(io.StringIO(text, newline=""), delimiter=self.delim)
        out = {}
        start = 1
        for row in reader:
            end = reader.line_num
            out[end] = ("\n".join(lines[start - 1:end]), raw.mended(row, end, self.delim) if end == start else row)
            start = end + 1
        return out

    def cells(self, n):
        return list(self.records[n][1]) if n in self.records else []

    def write(self, cells, delim=None):
        out = io.StringIO()
        # the line end the writer is given is what it quotes a cell for holding, as it quotes the delimiter
        csv.writer(out, delimiter=delim or self.delim, lineterminator="\r\n").writerow(cells)
        return out.getvalue()[:-2]

    def table_span(self):
        """The first and last record of the table: its header (or first row) to its last row."""
        first = self.header or self.row_lines[0]
        # a line left out among the rows or after them (a pending one) that is as wide as the header is the table's
        width = len(self.cells(self.header)) if self.header else 0
        named = [n for n, _why in self.st.problems if n > first and n in self.records and width and
                 len(self.cells(n)) >= width]
        return first, max([self.row_lines[-1]] + named)

    def in_table(self, n):
        first, last = self.table_span()
        return first <= n <= last and self.records[n][0].strip() != ""

    def money_columns(self):
        r = self.reading
        return [c for c in (r.amount, r.out, r.into, r.balance) if c is not None]

    def with_lines(self, change, everywhere=False, after=None):
        """The text with each table record's cells changed by `change(record, cells)` (None leaves it as written);
        `everywhere`: every record, not only the table's; `after(record)`: lines to put after it."""
        out = []
        for n, (raw, cells) in self.records.items():
            changed = change(n, list(cells)) if everywhere and raw.strip() or self.in_table(n) else None
            out.append(raw if changed is None else self.write(changed))
            out += after(n) if after else []
        return "\n".join(out) + ("\n" if self.text.endswith("\n") else "")


# ---------------------------------------------------------------------------------------------------- dressings
# Each takes the Original and gives (text or bytes, what is asked of the variant) or None where it does not apply.
# What is asked: "same" (the same rows; a refusal is not allowed), "same or refused", or ("settled", the columns
# the dressing made): the same rows where the file's balance ties or the file's other columns sign them, else a
# refusal.


def neutral_names(o):
    if o.header is None:
        return None
    return o.with_lines(lambda n, c: ["Column %d" % (j + 1) for j in range(len(c))] if n == o.header else None), \
        "same or refused"


def no_header(o):
    if o.header is None:
        return None
    return "\n".join(raw for n, (raw, _c) in o.records.items() if n != o.header), "same or refused"


def foreign_words(o):
    if o.header is None:
        return None
    return o.with_lines(lambda n, c: ["%s %d" % (FOREIGN[j % len(FOREIGN)], j // len(FOREIGN) + 1) if j >= len(
        FOREIGN) else FOREIGN[j] for j in range(len(c))] if n == o.header else None), "same or refused"


def shuffled(o):
    # Without names, a column's place is all that tells the day of the booking from the day of its value: only a
    # file with a header keeps what its columns are when they move.
    if o.header is None:
        return None
    width = len(o.cells(o.header))
    if any(any(c.strip() for c in o.cells(n)[width:]) for n in o.row_lines):
        return None   # a text run on past the header's last cell belongs after it
    order = list(range(width))[::-1]

    def change(n, cells):
        cells = cells + [""] * (width - len(cells))
        return [cells[j] for j in order] + cells[width:]
    return o.with_lines(change), "same"


def other_separator(o):
    delim = NEW_SEPARATOR[o.delim]
    out = []
    for raw, cells in o.records.values():
        out.append(o.write(cells, delim) if raw.strip() else raw)
    return "\n".join(out), "same"


def line_ends(ending):
    def dress(o):
        return o.text.replace("\n", ending), "same"
    dress.__name__ = "line ends %r" % ending
    return dress


def trailing_cells(o):
    return o.with_lines(lambda n, c: c + ["", ""]), "same"


def blank_lines(o):
    return o.with_lines(lambda n, c: None, after=lambda n: [""] if n in o.row_lines else []), "same"


def glued_currency(o):
    codes = sorted(o.st.currencies)
    code = codes[0] if len(codes) == 1 else "EUR"
    money = o.money_columns()

    def change(n, cells):
        if n not in o.row_lines:
            return None
        return [c.strip() + code if j in money and c.strip() and not re.search(r"[^\d.,' +\-()]", c.strip())
                else c for j, c in enumerate(cells)]
    return o.with_lines(change), "same"


def whole_numbers(o):
    money = o.money_columns()
    cells = [c.strip() for n in o.row_lines for j, c in enumerate(o.cells(n)) if j in money and c.strip()]
    if not cells or not all(re.search(r"[.,]00$", c) for c in cells):
        return None

    def change(n, cells):
        if n not in o.row_lines:
            return None
        return [re.sub(r"[.,]00$", "", c.strip()) if j in money and c.strip() else c for j, c in enumerate(cells)]
    return o.with_lines(change), "same"


def _signed_amounts(o):
    """The amount column's cells of the rows, where the file writes one signed amount a row with a plain minus."""
    r = o.reading
    if r.amount is None or r.direction is not None:
        return None
    texts = [o.cells(n)[r.amount].strip() if r.amount < len(o.cells(n)) else "" for n in o.row_lines]
    if not all(SIGNED.match(t) for t in texts):
        return None
    signs = {t.startswith("-") for t in texts}
    if len(signs) < 2:
        return None
    return texts


def _amount_spread(o, name, spread):
    """The signed amount column's cells given out over the cells `spread(text)` makes of them, under the header
    names `name(its name)`, where the file writes one signed amount a row with a plain minus; lines without such an
    amount keep theirs, with an empty cell beside it."""
    if _signed_amounts(o) is None:
        return None
    a = o.reading.amount

    def change(n, cells):
        cells = cells + [""] * (a + 1 - len(cells))
        t = cells[a].strip()
        if n == o.header:
            made = name(cells[a])
        elif SIGNED.match(t):
            made = spread(t)
        else:
            made = [cells[a], ""]
        return cells[:a] + made + cells[a + 1:]
    return o.with_lines(change)


def split_amount(o):
    text = _amount_spread(o, lambda _name: ["Column A", "Column B"],
                          lambda t: [t[1:], ""] if t.startswith("-") else ["", t])
    return None if text is None else (text, ("settled", {o.reading.amount, o.reading.amount + 1}))


def made_up_direction(o):
    text = _amount_spread(o, lambda name: [name, "Way"],
                          lambda t: [t.lstrip("-"), "Zib" if t.startswith("-") else "Quor"])
    return None if text is None else (text, ("settled", {o.reading.amount + 1}))


def reversed_rows(o):
    keys = list(o.records)
    first, last = keys.index(o.row_lines[0]), keys.index(o.row_lines[-1])
    # the last row's text may go on over the records after it, which start with empty cells
    while last + 1 < len(keys) and o.records[keys[last + 1]][0].strip() and \
            o.records[keys[last + 1]][0].startswith(o.delim):
        last += 1
    groups = []
    for n in keys[first:last + 1]:
        if n in o.row_lines or not groups:
            groups.append([n])
        else:
            groups[-1].append(n)
    order = keys[:first] + [n for g in reversed(groups) for n in g] + keys[last + 1:]
    return "\n".join(o.records[n][0] for n in order), "same"


def preamble_and_footer(o):
    days = [r[0] for r in o.rows]
    first, last = (date.fromisoformat(days[0]), date.fromisoformat(days[-1]))
    words = "%d %s %d to %d %s %d" % (first.day, MONTHS[first.month - 1], first.year, last.day,
                                      MONTHS[last.month - 1], last.year)
    total = sum(r[1] for r in o.rows)
    mark = o.reading.decimal
    text = "%s%d%s%02d" % ("-" if total < 0 else "", abs(total) // 100, mark, abs(total) % 100)
    body = o.text.rstrip("\n")
    head = ["Account statement", "Statement period: " + words, ""]
    return "\n".join(head + [body, "", o.write(["Total", text])]) + "\n", "same"


def header_repeated(o):
    """The header written again in the middle of the rows, as a bank's export does at a page break: the same
    rows, and the reply names the line."""
    if o.header is None or len(o.row_lines) < 2:
        return None
    middle = o.row_lines[len(o.row_lines) // 2 - 1]
    again = o.records[o.header][0]
    return o.with_lines(lambda n, c: None, after=lambda n: [again] if n == middle else []), "named"


def encodings(o):
    """The text in UTF-16 (with and without its byte-order mark) and in every legacy code page that holds it."""
    text = o.text
    out = [("UTF-16", text.encode("utf-16")), ("UTF-16LE", text.encode("utf-16-le"))]
    seen = {text.encode("utf-8")}
    for codec, name in LEGACY:
        try:
            data = text.encode(codec)
        except UnicodeEncodeError:
            continue
        if data in seen:
            continue
        seen.add(data)
        out.append((name, data))
    return out


DRESSINGS = [neutral_names, no_header, foreign_words, shuffled, other_separator, line_ends("\r"),
             line_ends("\r\n"), trailing_cells, blank_lines, glued_currency, whole_numbers, split_amount,
             made_up_direction, reversed_rows, preamble_and_footer, header_repeated]


class Dressed(unittest.TestCase):
    """Every real export, and every variant the dressings make of it."""

    def test_every_variant_reads_the_same_or_is_refused(self):
        files = originals()
        self.assertGreaterEqual(len(files), 20)
        for name, path in files:
            with open(path, "rb") as f:
                data = f.read()
            o = Original(name, data)
            variants = []
            for dress in DRESSINGS if o.refused is None else (line_ends("\r"), line_ends("\r\n")):
                made = dress(o)
                if made is not None:
                    variants.append((dress.__name__, made[0].encode("utf-8"), made[1]))
            for codec, encoded in encodings(o):
                variants.append(("encoded as " + codec, encoded, "same"))
            for what, variant, asked in variants:
                with self.subTest(file=name, dressing=what):
                    self.check_variant(o, variant, asked)

    def check_variant(self, o, data, asked):
        made = set()
        if isinstance(asked, tuple):
            asked, made = asked   # the columns the dressing made, which only a balance may read a sign from
        if o.refused is not None:
            with self.assertRaises(ImportFailure, msg="a file refused as it stands was read dressed"):
                read_file(data, o.name)
            return
        try:
            st, check = read_file(data, o.name)
        except ImportFailure as e:
            if asked == "same":
                self.fail("refused: %s" % e)
            self.assertTrue(str(e))
            if asked == "settled":
                self.assertNotEqual(o.check, "tied", "a balance that ties settles it, but: %s" % e)
            return
        if asked == "named":
            self.assertEqual(len(st.problems), len(o.st.problems) + 1, "the header written again went unnamed")
            asked = "same"
        got = rows_of(st)
        self.assertEqual(sorted((d, c) for d, c, _w in got), sorted((d, c) for d, c, _w in o.rows), "other rows")
        self.assertTrue(words_kept(o.rows, got), "words of a row were lost")
        if check in ("tied", "exact"):
            self.assertEqual(check, o.check, "a check the file does not earn")
        r = st.reading
        if asked == "settled" and made & {r.out, r.into, r.direction}:
            # only a balance that follows the rows may have said which way the money went, and the reply says so
            self.assertTrue(any("only so do the rows lead to the balances" in n for n in st.notes),
                            "which way the money went was guessed")


if __name__ == "__main__":
    unittest.main()
