"""A real printed statement whose truth is broken never reads as proven, and one dressed as a person would not
notice reads the same.

Every real PDF statement in fixtures/printed is taken as the application hands it to the import (`purslet
--pdf-text`), and its page text (the rebuilt lines after the separator) is changed. The rows are found where the
statement's own reading files them (the line of each row), and each row's amount where that line, or a line under
it, prints the row's amount; nothing here knows a file by its lines.

Mutants break the statement's truth while it still looks like the bank's page: one row's sign turned (a minus added
or taken away, CR for DR, parentheses taken off or put on, the amount moved under the column of the other
direction), the closing balance changed by a cent and by a round amount, the opening changed, either changed only
on the line that states it where a row's running balance prints it too, a row moved among another day's rows, a row
left out. A mutant may be refused, or read "failed" or "unchecked"; it may read "tied" only with the statement's own
figures (every row's day and amount, the opening and the closing), as where a moved row keeps its day. What the page
cannot tell from the truth stands in CANNOT_TELL with the reason. A balance changed on a page that ties is a page that
contradicts itself: it is refused or "failed", never "unchecked", and its rows go the ways they went.

Dressings keep the truth: spaces after every line, a page break with the letterhead and the column headings printed
again among the rows, CRLF line ends, the whole page further in, a blank line between rows. Each gives the same
reading (rows, sums, span, opening, closing, check and the rows filed) or a refusal that says why; never another
figure under "tied".

The import runs in this process through the tool's own entry (the arguments of a dry run with --pdf-text, then the
import itself where the dry run says "tied", to see the rows filed), so the hundred or so readings take seconds."""

import contextlib
import csv
import io
import json
import os
import re
import subprocess
import unittest
from unittest import mock

import test_import_exports
from tools_support import FIXTURES, DataFolder

from statement_import import commands
from statement_import.layout import read_printed
from statement_import.text import PDF_SEPARATOR

APP = os.environ.get("PURSLET_APP_BINARY", "")
PRINTED = os.path.join(FIXTURES, "printed")
# the arguments the statement is read with (a card's statement as a card's)
ARGUMENTS = {g[0]: g[1] for g in test_import_exports.RealPrinted.GOLDEN}
FIGURES = ("ok", "rows", "start", "end", "opening", "closing", "out", "in", "check")

# An amount with its cents: digits, thousands marked or not, a decimal mark and two digits (a blank before the mark
# where a scan's text layer put one there)
_NUMBER = re.compile(r"(?<![\w.,'])\d+(?:[.,' ]\d{3})* ?[.,]\d\d(?![\w])")
# What writes an amount's direction before it or after it
_BEFORE = re.compile(r"(?:(?P<paren>\()|(?P<sign>[-+\u2212])|(?P<word>\b(?:CR|DR)))( ?)$")
_AFTER = re.compile(r"^(?:(?P<paren>\))|(?P<sign>[-+])(?![\w])|(?P<word> ?(?:CR|DR)\b))")


def cents_of(token):
    return int(re.sub(r"\D", "", token))


def written(cents, like):
    """`cents` (not negative) written as the amount `like` is: its decimal mark, and its thousands' mark where it
    has one."""
    decimal = like[-3]
    marks = [c for c in like[:-3] if not c.isdigit()]
    whole = "{:,}".format(cents // 100).replace(",", marks[0] if marks else "")
    return whole + decimal + "%02d" % (cents % 100)


def put(line, start, end, text):
    """`line` with its characters start:end replaced by `text`, which ends where they ended: a longer text takes the
    blanks before it, a shorter one is led by blanks."""
    width = end - start
    if len(text) < width:
        text = " " * (width - len(text)) + text
    while len(text) > width and start > 0 and line[start - 1] == " " and (start < 2 or line[start - 2] == " "):
        start, width = start - 1, width + 1
    return line[:start] + text + line[end:]


class Amount:
    """An amount printed on a line: the number's span, and what writes its direction before and after it."""

    def __init__(self, line, m):
        self.start, self.end = m.start(), m.end()
        self.number = m.group(0)
        self.before = _BEFORE.search(line[:self.start])
        self.after = _AFTER.search(line[self.end:])

    def span(self):
        """The span of the amount with its signs."""
        return (self.before.start() if self.before else self.start,
                self.end + self.after.end() if self.after else self.end)

    def form(self):
        """How it writes a direction: "(", "-", "+", "CR", "DR", a trailing "-" or "+" ("-'", "+'"), or "" (none)."""
        for m, tail in ((self.before, ""), (self.after, "'")):
            if m is not None:
                if m.group("paren"):
                    return "("
                if m.group("sign"):
                    return m.group("sign").replace("\u2212", "-") + tail
                return m.group("word").strip()
        return ""


def amounts_on(line, cents=None):
    """The amounts printed on `line` (of `cents`, where given)."""
    found = [Amount(line, m) for m in _NUMBER.finditer(line)]
    return [a for a in found if cents is None or cents_of(a.number) == abs(cents)]


class Page:
    """A real statement as the application hands it to the import: its text's two readings, the page lines (the
    second, the one the import reads), the dry run's reply, the rows filed, and where each row stands."""

    def __init__(self, name, text):
        self.name = name
        self.path = os.path.join(PRINTED, name)
        self.args = ARGUMENTS.get(name, [])
        self.first, self.second = text.split(PDF_SEPARATOR, 1) if PDF_SEPARATOR in text else ("", text)
        self.lines = self.second.split("\n")
        self.reply, self.filed = reading(self, text)
        st = read_printed(self.second, "pdf")
        # the balances as the reading took them (a card's as what is owed)
        self.opening, self.closing = (self.reply.get(k, getattr(st, k)) for k in ("opening", "closing"))
        # (line index, day, cents) of each row, in the page's order; a row's lines run to the next row's
        by_line = {}
        for d, c, n in zip(st.table.date, st.table.cents, st.table.line):
            by_line.setdefault(n - 1, (d, c))
        self.rows = sorted((n, d, c) for n, (d, c) in by_line.items())
        self.row_lines = {n for n, _d, _c in self.rows}

    def text(self, lines):
        return self.first + PDF_SEPARATOR + "\n".join(lines) if self.first else "\n".join(lines)

    def block(self, k):
        """The lines of the k-th row: its own and those under it up to the next row (the last row's own line only: what
        follows it may be what follows the table)."""
        if k + 1 >= len(self.rows):
            return range(self.rows[k][0], self.rows[k][0] + 1)
        return range(self.rows[k][0], self.rows[k + 1][0])

    def amount(self, k):
        """(line index, Amount) of the k-th row's amount: on its line, else on a line under it."""
        n, _d, c = self.rows[k]
        for i in self.block(k):
            found = amounts_on(self.lines[i], c)
            if found:
                return i, found[0]
        return None

    def middle(self):
        """The index of a row in the middle of the page whose lines are its own (no page break among them) and whose
        amount is found."""
        able = [k for k in range(len(self.rows)) if (k + 1 < len(self.rows) or k == 0) and len(self.block(k)) <= 6
                and self.amount(k) is not None]
        return able[len(able) // 2] if able else None

    def printed(self, cents):
        """(line index, Amount) of every place the page prints `cents` (a running balance too), but as a row's
        amount."""
        amounts = {(i, a.start) for i, a in filter(None, map(self.amount, range(len(self.rows))))}
        return [(i, a) for i, line in enumerate(self.lines) for a in amounts_on(line, cents)
                if (i, a.start) not in amounts]

    def turnable(self):
        """The rows whose amount's sign the page proves: those whose amount is found, but the oldest day's where the
        page prints no opening balance (the first balance then gives the opening, whichever way they go). Without
        an opening, the balances prove a row's sign only beside another's: a page whose only proven row is turned
        reads as a page that writes every sign the other way round."""
        stated = self.opening is not None and self.printed(round(abs(self.opening) * 100))
        oldest = min(d for _n, d, _c in self.rows) if self.rows else None
        rows = [k for k in range(len(self.rows))
                if self.amount(k) is not None and (stated or self.rows[k][1] != oldest)]
        return rows if stated or len(rows) >= 2 else []

    def heading(self):
        """The column headings above the first row: the nearest line above it of two or more words' groups and no
        figure."""
        for i in range(self.rows[0][0] - 1, -1, -1):
            line = self.lines[i]
            if not re.search(r"\d", line) and len(re.findall(r"\S+(?: \S+)*", line)) >= 2:
                return line
        return None

    def column_beside(self, amount):
        """Where the amounts of the column beside the amount's would end, by the column headings: the heading after
        its own, else the one before it, under which no row prints a number."""
        heading = self.heading()
        if heading is None:
            return None
        cells = [m.span() for m in re.finditer(r"\S+(?: \S+)*", heading)]
        own = min(range(len(cells)), key=lambda j: max(cells[j][0] - amount.end, amount.start - cells[j][1], 0))
        for j in (own + 1, own - 1):
            if 0 <= j < len(cells) and not any(
                    cells[j][0] < a.end and a.start < cells[j][1] for n in self.row_lines
                    for a in amounts_on(self.lines[n])):
                return cells[j][1]
        return None


def reading(page, text):
    """(the dry run's reply, the rows filed as (day, amount) where it says "tied", else None) of `text` as the
    statement's PDF text."""
    data = DataFolder()
    try:
        text_file = os.path.join(data.base, "statement.pdftext.txt")
        with open(text_file, "w", encoding="utf-8", newline="") as f:
            f.write(text)
        argv = [page.path, "--json", "--account", "Acct", *page.args, "--pdf-text", text_file]
        reply = run(data, argv + ["--dry-run"])
        if reply.get("check") != "tied":
            return reply, None
        run(data, argv)
        return reply, sorted((t["date"], t["amount"]) for t in _ledger(data))
    finally:
        data.cleanup()


def run(data, argv):
    out = io.StringIO()
    with mock.patch.dict(os.environ, data.env(), clear=True), contextlib.redirect_stdout(out):
        commands.main(argv)
    text = out.getvalue()
    return json.loads(text[text.index("{"):])["results"][0]


def _ledger(data):
    path = data.path("ledger", "transactions.csv")
    if not os.path.exists(path):
        return []
    with open(path, encoding="utf-8", newline="") as f:
        return list(csv.DictReader(f))


# ---------------------------------------------------------------------------------------------------- mutations
# Each takes the Page and gives the changed page lines, or None where it does not apply.

_TURNED = {"-": "", "+": "-", "-'": "", "+'": "-'", "CR": "DR", "DR": "CR", "(": "", "": "-"}


# What a form writes before and after the number
_AROUND = {"": ("", ""), "-": ("-", ""), "+": ("+", ""), "-'": ("", "-"), "+'": ("", "+"), "(": ("(", ")"),
           "CR": ("", " CR"), "DR": ("", " DR")}


def _rewritten(line, amount, form):
    """`line` with the amount written in `form`, the number where it stood: its signs in the blanks beside it, or,
    where no blanks are left there, the whole ending where it ended."""
    start, end = amount.span()
    before, after = _AROUND[form]
    if form in ("CR", "DR") and amount.before is not None and amount.before.group("word"):
        before, after = form + " ", ""   # a word that stands before the number stays before it
    line = line[:start] + " " * (amount.start - start) + amount.number + " " * (end - amount.end) + line[end:]
    a, b = amount.start - len(before), amount.end + len(after)
    fits_before = not before or a >= 0 and not line[a:amount.start].strip() and line[a - 1:a] in ("", " ")
    fits_after = not after or not line[amount.end:b].strip() and line[b:b + 1] in ("", " ")
    if fits_before and fits_after:
        return (line[:a] + before + amount.number + after + line[b:]).rstrip()
    return put(line, amount.start, amount.end, before + amount.number + after).rstrip()


def _turned(page, form_of, k):
    if k is None:
        return None
    i, amount = page.amount(k)
    form = form_of(page, k, amount)
    if form is None:
        return None
    lines = list(page.lines)
    if isinstance(form, int):
        # the amount moved under another column: it ends where that column's amounts end
        start, end = amount.span()
        line = lines[i][:start] + " " * (end - start) + lines[i][end:]
        lines[i] = put(line.ljust(form), form - len(amount.number), form, amount.number).rstrip()
    else:
        lines[i] = _rewritten(lines[i], amount, form)
    return lines


def sign_turned(page, k):
    """A minus added or taken away, a plus made a minus, CR made DR and DR CR, parentheses taken off."""
    return _turned(page, lambda _p, _k, a: _TURNED[a.form()], k)


def as_the_other_rows(page, k):
    """An amount without a sign of its own written as the page writes the rows of the other direction: in their
    form, or under their column."""

    def other(p, k, amount):
        if amount.form():
            return None
        sign = p.rows[k][2] > 0
        others = [p.amount(j) for j in range(len(p.rows)) if (p.rows[j][2] > 0) != sign and p.rows[j][2]]
        others = [a for _i, a in filter(None, others)]
        forms = [f for f in sorted({a.form() for a in others}) if f]
        if forms:
            return forms[0]
        ends = sorted(a.end for a in others)
        end = ends[len(ends) // 2] if ends else p.column_beside(amount)
        return None if end is None or abs(end - amount.end) < 4 else end
    return _turned(page, other, k)


def of_row(turn, which):
    """The mutation `turn` of a row `which` picks among those whose sign the page proves: "middle", a row in the
    middle of the page; "other way", the first row that goes the other way from it (a card's payment among its
    charges)."""

    def mutate(page):
        rows = page.turnable()
        k = rows[len(rows) // 2] if rows else None
        if which == "other way" and k is not None:
            k = next((j for j in rows if page.rows[j][2] * page.rows[k][2] < 0), None)
        return turn(page, k)
    mutate.__name__ = "%s (%s)" % (turn.__name__, which)
    return mutate


def _balance_changed(which, by, alone=False):
    """The balance changed everywhere the page prints it; `alone`: only on the lines that state it on their own
    ("Solde (USD) au 31/07/2021 : 1,851.99"), where a row's running balance prints it too."""
    def mutate(page):
        value = getattr(page, which)
        if value is None:
            return None
        cents = round(abs(value) * 100)
        new = cents + by
        lines = list(page.lines)
        found = page.printed(cents)
        if alone:
            stated = [(i, a) for i, a in found if i not in page.row_lines]
            found = stated if len(stated) < len(found) else []
        if not found:
            return None
        for i, a in reversed(found):
            lines[i] = put(lines[i], a.start, a.end, written(new, a.number))
        return lines
    mutate.__name__ = "%s changed by %d.%02d%s" % (which, by // 100, by % 100, " where stated alone" if alone else "")
    return mutate


def row_moved(page):
    """The middle row's lines moved among the rows of another day, its day as printed."""
    k = page.middle()
    if k is None:
        return None
    day = page.rows[k][1]
    others = [j for j in (len(page.rows) - 1, 0) if page.rows[j][1] != day and abs(j - k) > 1]
    if not others:
        return None
    target = page.rows[others[0]][0]
    moved = [page.lines[i] for i in page.block(k)]
    lines = []
    for i, line in enumerate(page.lines):
        if i == target:
            lines += moved
        if i not in page.block(k):
            lines.append(line)
    return lines


def row_left_out(page):
    k = page.middle()
    if k is None or len(page.rows) < 2:
        return None
    return [line for i, line in enumerate(page.lines) if i not in page.block(k)]


# the mutations that change a balance the page prints
BALANCES = [_balance_changed("closing", 1), _balance_changed("closing", 10000), _balance_changed("opening", 1000),
            _balance_changed("closing", 1000, alone=True), _balance_changed("opening", 1000, alone=True)]
MUTATIONS = [of_row(turn, which) for turn in (sign_turned, as_the_other_rows) for which in ("middle", "other way")] + \
    BALANCES + [row_moved, row_left_out]

# The mutants a statement cannot tell from its truth, which may read "tied" as written: (file, mutation) -> why.
CANNOT_TELL = {}


# ---------------------------------------------------------------------------------------------------- dressings
# Each takes the Page and gives its whole PDF text dressed, or None where it does not apply.

def trailing_spaces(page):
    return page.text([line + "   " for line in page.lines])


def page_break(page):
    """A page break after a row in the middle: the letterhead and the column headings printed again."""
    k = page.middle()
    if k is None:
        return None
    head = [next(line for line in page.lines if line.strip())]
    heading = page.heading()
    if heading is not None and heading != head[0]:
        head.append(heading)
    head[0] = "\f" + head[0]
    after = page.block(k)[-1]
    lines = []
    for i, line in enumerate(page.lines):
        lines.append(line)
        if i == after:
            lines += head
    return page.text(lines)


def crlf(page):
    return page.text(page.lines).replace("\n", "\r\n")


def indented(page):
    return page.text([("    " + line) if line.strip() else line for line in page.lines])


def blank_between_rows(page):
    if len(page.rows) < 2:
        return None
    first = page.rows[0][0]
    lines = []
    for i, line in enumerate(page.lines):
        if i in page.row_lines and i != first:
            lines.append("")
        lines.append(line)
    return page.text(lines)


DRESSINGS = [trailing_spaces, page_break, crlf, indented, blank_between_rows]


def pages():
    """Every real printed statement as the application hands its text to the import."""
    names = sorted(n for n in os.listdir(PRINTED) if n.lower().endswith(".pdf"))
    for name in names:
        text = subprocess.run([APP, "--pdf-text", os.path.join(PRINTED, name)], stdout=subprocess.PIPE, check=True,
                              timeout=120, env={"PATH": "/usr/bin:/bin", "QT_QPA_PLATFORM": "offscreen"}).stdout
        yield Page(name, text.decode("utf-8"))


def figures(reply, filed):
    return {k: reply.get(k) for k in FIGURES}, filed


class PrintedMutations(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if not (APP and os.access(APP, os.X_OK)):
            raise unittest.SkipTest("the application is needed to read the PDFs' text: PURSLET_APP_BINARY is not "
                                    "set to it")
        cls.pages = list(pages())

    def test_no_mutant_reads_tied_with_other_figures(self):
        self.assertGreaterEqual(len(self.pages), 5)
        made, allowed = 0, set()
        for page in self.pages:
            for mutate in MUTATIONS:
                lines = mutate(page)
                if lines is None:
                    continue
                made += 1
                with self.subTest(file=page.name, mutation=mutate.__name__):
                    reply, filed = reading(page, page.text(lines))
                    if mutate in BALANCES and page.reply.get("check") == "tied":
                        self.assertTrue(reply.get("check") == "failed" or not reply.get("ok"),
                                        "a page that contradicts its balances: %s" % reply)
                        # and no row turns: money out and in stay the page's
                        if reply.get("ok"):
                            self.assertEqual((reply.get("out"), reply.get("in")),
                                             (page.reply.get("out"), page.reply.get("in")), reply)
                    if reply.get("check") != "tied":
                        continue
                    if page.reply.get("check") == "tied" and figures(reply, filed) == figures(page.reply,
                                                                                              page.filed):
                        continue
                    if (page.name, mutate.__name__) in CANNOT_TELL:
                        allowed.add((page.name, mutate.__name__))
                        continue
                    self.fail("read as tied with other figures: %s\nthe original: %s" % (reply, page.reply))
        self.assertGreater(made, 20)
        # an entry no mutant needs any more is taken out of the table (of the files held here)
        names = {p.name for p in self.pages}
        self.assertEqual(sorted(k for k in CANNOT_TELL if k[0] in names and k not in allowed), [])

    def test_every_dressing_reads_the_same_or_is_refused(self):
        for page in self.pages:
            for dress in DRESSINGS:
                text = dress(page)
                if text is None:
                    continue
                with self.subTest(file=page.name, dressing=dress.__name__):
                    reply, filed = reading(page, text)
                    if not reply.get("ok"):
                        self.assertTrue(reply.get("error"), reply)
                        self.assertNotEqual(reply.get("check"), "tied", reply)
                        continue
                    self.assertEqual(figures(reply, filed), figures(page.reply, page.filed),
                                     "read otherwise than the page itself")


if __name__ == "__main__":
    unittest.main()
