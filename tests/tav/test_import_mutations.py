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

Every real OFX, QFX and QBO file (the fixtures and the shared samples) is mutated the ways a bank's download can
lie: one TRNAMT's sign flipped, the LEDGERBAL changed, one row moved to the next year, a record written again under
a new FITID, a record written again under its FITID with another amount. The same holds: "exact" or "tied" only with
the file's own figures, or the mutant stands in the short table of those the file cannot tell from the truth.

The reading runs in this process (statement_import.importer.read_file), as the dressings' does."""

import re
import unittest
from datetime import date

from test_import_dressings import Original, originals
from test_import_ofx import ofx_files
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


# ---------------------------------------------------------------------------------------------------- OFX mutations
# Each takes the OfxFile and gives a mutant's text, or None where it does not apply. The text is the file's bytes
# as Latin-1, so every byte it does not change stays as it was.

_RECORD_START = re.compile(r"<\s*STMTTRN\s*>", re.IGNORECASE)
_RECORD_END = re.compile(r"<\s*/\s*STMTTRN\s*>|<\s*STMTTRN\s*>|<\s*/\s*(?:BANKTRANLIST|STMTRS|CCSTMTRS)\s*>",
                         re.IGNORECASE)


def _value(tag):
    return re.compile(r"(<\s*%s\s*>\s*)([^<\r\n]*)" % tag, re.IGNORECASE)


_AMOUNT, _FITID, _POSTED, _USER, _BALAMT = map(_value, ("TRNAMT", "FITID", "DTPOSTED", "DTUSER", "BALAMT"))
_LEDGER = re.compile(r"<\s*LEDGERBAL\s*>", re.IGNORECASE)


class OfxFile:
    """A real OFX file as read, with the spans of its records (to its </STMTTRN>, or to what follows a record left
    open)."""

    def __init__(self, path):
        self.name = path.rsplit("/", 1)[-1]
        with open(path, "rb") as f:
            self.data = f.read()
        self.text = self.data.decode("latin-1")
        try:
            self.st, self.check = read_file(self.data, self.name)
        except ImportFailure:
            self.st = None
        self.spans = []
        for m in _RECORD_START.finditer(self.text):
            end = _RECORD_END.search(self.text, m.end())
            stop = len(self.text) if end is None else end.end() if "/" in end.group(0) and \
                re.search("STMTTRN", end.group(0), re.IGNORECASE) else end.start()
            self.spans.append((m.start(), stop))

    def middle(self):
        return self.spans[len(self.spans) // 2] if self.spans else None

    def with_record(self, span, change, again=False):
        """The text with the record at `span` changed by `change(record)` (None: the mutation does not apply);
        `again`: the changed record written after the record as it stands."""
        record = self.text[span[0]:span[1]]
        new = change(record)
        if new is None:
            return None
        return self.text[:span[0]] + (record if again else "") + new + self.text[span[1]:]


def _replace(pattern, record, change):
    m = pattern.search(record)
    if m is None or not m.group(2).strip():
        return None
    return record[:m.start(2)] + change(m.group(2).strip()) + record[m.end(2):]


def _flipped(amount):
    return amount[1:] if amount[0] == "-" else "-" + amount.lstrip("+")


def _other_digit(text):
    return _DIGIT.sub(lambda m: str((int(m.group(0)) + 3) % 10), text)


def ofx_flip_sign(o):
    return o.with_record(o.middle(), lambda r: _replace(_AMOUNT, r, _flipped)) if o.spans else None


def ofx_change_ledgerbal(o):
    m = _LEDGER.search(o.text)
    b = _BALAMT.search(o.text, m.end()) if m else None
    if b is None or not _DIGIT.search(b.group(2)):
        return None
    return o.text[:b.start(2)] + _other_digit(b.group(2)) + o.text[b.end(2):]


def ofx_move_year(o):
    if not o.spans:
        return None

    def move(record):
        for tag in (_POSTED, _USER):
            changed = _replace(tag, record, lambda d: str(int(d[:4]) + 1) + d[4:] if d[:4].isdigit() else d)
            record = changed or record
        return record
    return o.with_record(o.middle(), move)


def ofx_again_new_fitid(o):
    if not o.spans:
        return None
    return o.with_record(o.middle(), lambda r: _replace(_FITID, r, lambda f: f + "9") or r, again=True)


def ofx_again_other_amount(o):
    if not o.spans:
        return None

    def other(record):
        fitid = _FITID.search(record)
        return _replace(_AMOUNT, record, _other_digit) if fitid and fitid.group(2).strip() else None
    return o.with_record(o.middle(), other, again=True)


OFX_MUTATIONS = [ofx_flip_sign, ofx_change_ledgerbal, ofx_move_year, ofx_again_new_fitid, ofx_again_other_amount]

# The mutants a file cannot tell from its truth, which may read as written: (file, or "*" for any file that states
# no balance before its rows, the mutation) -> why.
NO_OPENING = "the file states no balance before its rows (no opening in a BALLIST): its closing and a second " \
             "purchase of the same day and amount are proven by nothing"
CANNOT_TELL = {
    ("*", "ofx_change_ledgerbal"): NO_OPENING,
    ("*", "ofx_again_new_fitid"): NO_OPENING,
    ("adelarcubs-ofxparser-santander-br.ofx", "ofx_flip_sign"): "every row is of type OTHER, which says no direction",
    ("rubyofx-santander-comma-amounts.ofx", "ofx_flip_sign"): "every row is of type OTHER, which says no direction",
    ("asgrim-ofxparser-oneline-fr.ofx", "ofx_flip_sign"):
        "the row flipped is a DIRECTDEP, which this bank writes for transfers out and in",
    ("ofxparser-oneline.ofx", "ofx_flip_sign"):
        "the row flipped is a DIRECTDEP, which this bank writes for transfers out and in",
    ("qfxparser-cc-no-ledgerbal.qfx", "ofx_flip_sign"):
        "a card's PAYMENT, which this issuer writes for its purchases, says no direction",
    ("ofxparse-checking.ofx", "ofx_move_year"):
        "its period runs from 2000-01-01 to 2013-05-25: the row a year on (2012-04-05) still lies in it",
}


class MutatedOfx(unittest.TestCase):
    """Every real OFX file, and every mutant the OFX mutations make of it."""

    def test_no_mutant_reads_as_proven_with_other_figures(self):
        paths = ofx_files()
        self.assertGreaterEqual(len(paths), 20)
        made, allowed, read = 0, set(), set()
        for path in paths:
            o = OfxFile(path)
            if o.st is None:
                continue
            read.add(o.name)
            for mutate in OFX_MUTATIONS:
                text = mutate(o)
                if text is None:
                    continue
                made += 1
                with self.subTest(file=o.name, mutation=mutate.__name__):
                    try:
                        st, check = read_file(text.encode("latin-1"), o.name)
                    except ImportFailure as e:
                        self.assertTrue(str(e))
                        continue
                    if check not in PROVEN or figures(st) == figures(o.st):
                        continue
                    key = (o.name, mutate.__name__)
                    general = ("*", mutate.__name__)
                    if key in CANNOT_TELL:
                        allowed.add(key)
                    elif general in CANNOT_TELL and not re.search(r"<\s*BALLIST\s*>", o.text, re.IGNORECASE):
                        allowed.add(general)
                    else:
                        self.fail("read as %s with other figures: %s" % (check, st.notes))
        self.assertGreater(made, 60)
        # an entry no mutant needs any more is taken out of the table (of the files read here: the shared samples may
        # be absent)
        self.assertEqual(sorted(set(k for k in CANNOT_TELL if k[0] in read) - allowed), [])


if __name__ == "__main__":
    unittest.main()
