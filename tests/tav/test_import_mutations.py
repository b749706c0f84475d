"""A bank's export whose truth is broken never reads as proven.

Every real delimited export (fixtures/exports and the shared samples) is mutated the ways its truth can break while
it still looks like the bank's file: one row's sign flipped, two rows' amounts swapped, one balance changed, one
row moved to another year, an "Opening Balance" row put before the rows with the opening as its amount, a row
written twice, two rows swapped against their days. A mutant may be refused, or checked as "failed" or "unchecked";
it may read "tied" or "exact" only with the file's own figures (every row's day and amount, the opening and the
closing), as where the rows it swapped stand again in the order of their days. With the dressings (the same truth
dressed: the same reading), this says the proof is sound as well as complete on every real file.

Only mutants that break what the file proves are made: the oldest row's amount and the opening it gives are
proven by nothing before them, so its sign is not the one flipped.

The reading runs in this process (statement_import.importer.read_file), as the dressings' does."""

import re
import unittest
from datetime import date

from test_import_dressings import Original, originals
from statement_import.importer import read_file
from statement_import.statement import ImportFailure

PROVEN = ("tied", "exact")
_YEAR = re.compile(r"(?<!\d)(\d{4}|\d{2})(?!\d)")
_DIGIT = re.compile(r"\d(?=\D*$)")


def figures(st):
    """What a reading files: its rows' days and amounts, and the opening and closing."""
    t = st.table
    return sorted(zip(t.date, t.cents)), st.opening, st.closing


class Mutable(Original):
    """A real export as the mutations see it: its rows in the order of their days (oldest first), each with its
    record's line."""

    def __init__(self, name, data):
        super().__init__(name, data)
        if self.refused is not None:
            return
        t = self.st.table
        by_line = {}
        for d, c, n in zip(t.date, t.cents, t.line):
            by_line.setdefault(n, (d, c))
        self.dated = sorted(((d, c, n) for n, (d, c) in by_line.items()), key=lambda r: (r[0], r[2]))
        if len(t) >= 2 and t.date[0] > t.date[-1]:
            # a file that runs newest first: rows of a day stand newest first too
            self.dated = sorted(self.dated, key=lambda r: (r[0], -r[2]))

    def middle(self):
        """The lines of two rows after the oldest: the one in the middle and the one after it in time."""
        rows = self.dated
        if len(rows) < 3:
            return None
        k = max(1, len(rows) // 2)
        return rows[k], rows[k + 1] if k + 1 < len(rows) else None

    def amount_cells(self):
        r = self.reading
        return [c for c in (r.amount, r.out, r.into) if c is not None]

    def changed(self, lines):
        """The text with the records of `lines` ({line: cells}) written anew."""
        return self.with_lines(lambda n, c: lines.get(n), everywhere=True)


# ---------------------------------------------------------------------------------------------------- mutations
# Each takes the Mutable and gives a mutant's text, or None where it does not apply.


def flip_sign(o):
    picked = o.middle()
    if picked is None:
        return None
    _d, c, n = picked[0]
    cells = o.cells(n)
    r = o.reading
    if not c:
        return None
    if r.amount is not None and r.direction is None:
        t = cells[r.amount].strip()
        if not re.match(r"^[-+\u2212]?\d", t):
            return None
        cells[r.amount] = t[1:] if t[0] in "-\u2212" else "-" + t.lstrip("+")
    elif r.out is not None and r.into is not None and not r.out_signed:
        cells[r.out], cells[r.into] = cells[r.into], cells[r.out]
    else:
        return None
    return o.changed({n: cells})


def swap_amounts(o):
    picked = o.middle()
    if picked is None or picked[1] is None:
        return None
    (_d1, c1, n1), (_d2, c2, n2) = picked
    if c1 == c2 or n1 == n2:
        return None
    a, b = o.cells(n1), o.cells(n2)
    for j in o.amount_cells() + ([o.reading.direction] if o.reading.direction is not None else []):
        while len(a) <= j or len(b) <= j:
            (a if len(a) <= j else b).append("")
        a[j], b[j] = b[j], a[j]
    return o.changed({n1: a, n2: b})


def change_balance(o):
    r = o.reading
    picked = o.middle()
    if r.balance is None or picked is None:
        return None
    n = picked[0][2]
    cells = o.cells(n)
    t = cells[r.balance] if r.balance < len(cells) else ""
    if not _DIGIT.search(t):
        return None
    cells[r.balance] = _DIGIT.sub(lambda m: str((int(m.group(0)) + 3) % 10), t)
    return o.changed({n: cells})


def move_year(o):
    picked = o.middle()
    if picked is None:
        return None
    d, _c, n = picked[0]
    if d[5:] == "02-29" or not any(row[0] > d for row in o.dated):
        return None   # a row whose day a year on would still stand in its place
    cells = o.cells(n)
    j = o.reading.day
    t = cells[j] if j < len(cells) else ""
    found = list(_YEAR.finditer(t))
    year = next((m for m in found if len(m.group(1)) == 4), None) or (found[-1] if found else None)
    if year is None or len(year.group(1)) == 2 and not str(date.fromisoformat(d).year).endswith(year.group(1)):
        return None
    cells[j] = t[:year.start()] + str(int(year.group(1)) + 1).zfill(len(year.group(1))) + t[year.end():]
    return o.changed({n: cells})


def opening_row(o):
    """An "Opening Balance" row with the first day and the opening as its amount (and its balance), before the
    oldest row."""
    if o.st.opening is None or o.reading.amount is None or o.reading.direction is not None:
        return None
    _d, _c, n = o.dated[0]
    cells = o.cells(n)
    r = o.reading
    value = "%.2f" % o.st.opening
    if r.decimal == ",":
        value = value.replace(".", ",")
    texts = [j for j in range(len(cells)) if j not in (r.amount, r.balance, *r.days) and
             j not in r.money and cells[j].strip()]
    new = list(cells)
    for j in texts:
        new[j] = ""
    if texts:
        new[texts[0]] = "Opening Balance"
    else:
        return None
    new[r.amount] = value
    if r.balance is not None and r.balance < len(new):
        new[r.balance] = value
    written = o.write(new)
    newest_first = o.st.table.date[0] > o.st.table.date[-1]
    return o.with_lines(lambda _n, _c: None, everywhere=True,
                        after=lambda k: [written] if k == n and newest_first else []) if newest_first else \
        _before(o, n, written)


def _before(o, line, written):
    out = []
    for n, (raw, _cells) in o.records.items():
        if n == line:
            out.append(written)
        out.append(raw)
    return "\n".join(out) + ("\n" if o.text.endswith("\n") else "")


def duplicate_row(o):
    picked = o.middle()
    if picked is None or not picked[0][1]:
        return None
    n = picked[0][2]
    return o.with_lines(lambda _n, _c: None, everywhere=True, after=lambda k: [o.records[n][0]] if k == n else [])


def swap_against_days(o):
    picked = o.middle()
    if picked is None or picked[1] is None:
        return None
    (d1, _c1, n1), (d2, _c2, n2) = picked
    if d1 == d2 or n1 == n2:
        return None
    out = []
    for n, (raw, _cells) in o.records.items():
        out.append(o.records[n2][0] if n == n1 else o.records[n1][0] if n == n2 else raw)
    return "\n".join(out) + ("\n" if o.text.endswith("\n") else "")


MUTATIONS = [flip_sign, swap_amounts, change_balance, move_year, opening_row, duplicate_row, swap_against_days]


class Mutated(unittest.TestCase):
    """Every real export, and every mutant the mutations make of it."""

    def test_no_mutant_reads_as_proven_with_other_figures(self):
        files = originals()
        self.assertGreaterEqual(len(files), 20)
        made = 0
        for name, path in files:
            with open(path, "rb") as f:
                o = Mutable(name, f.read())
            if o.refused is not None:
                continue
            for mutate in MUTATIONS:
                text = mutate(o)
                if text is None:
                    continue
                made += 1
                with self.subTest(file=name, mutation=mutate.__name__):
                    self.check_mutant(o, text.encode("utf-8"))
        self.assertGreater(made, 50)

    def check_mutant(self, o, data):
        try:
            st, check = read_file(data, o.name)
        except ImportFailure as e:
            self.assertTrue(str(e))
            return
        if check in PROVEN:
            self.assertEqual(figures(st), figures(o.st), "read as %s with other figures: %s" % (check, st.notes))


if __name__ == "__main__":
    unittest.main()
