"""The statement import's quick paths against the plain ones they stand in
for: a CSV read a column at a time must give the rows the reading a cell at a
time gives, the keys spelled out a column at a time must be the keys filed
before, and the pattern that finds the ledger lines an import needs must find
what reading every line finds."""

import itertools
import os
import re
import shutil
import tempfile
import unittest
from unittest import mock

import tools_support  # noqa: F401  (puts the tools on sys.path)
import tavlib
from statement_import import delimited, importer, ledger, ofx, plain_body
from statement_import.keys import row_keys
from statement_import.statement import Table


def rows_of(st):
    """The rows a reading gives, a tuple a row (a column no row has reads as blanks)."""
    t = st.table
    return list(zip(t.date, t.cents, t.payee, t.memo, t.line, t.marker, t.bal or itertools.repeat(None),
                    t.fitid or itertools.repeat("")))


def refused(*a):
    return False


class ColumnReading(unittest.TestCase):
    # name, CSV text, whether the column reading takes it
    CASES = [
        ("plain with balances", "Date,Description,Amount,Balance\n2024-01-02,SHOP A,-12.50,87.50\n"
         "2024-01-03,PAY,100.00,187.50\n2024-01-03,SHOP B,-0.05,187.45\n", True),
        ("no final line break, no balance", "Date,Payee,Amount\n01/02/2024,A,-1.00\n01/13/2024,B,2.00", True),
        ("blank lines and padded cells", "Date,Payee,Amount\n\n 2024-01-02 , A ,  -1.00 \n,,\n2024-01-05,B,3.10\n",
         True),
        ("empty payees take the memo", "Date,Payee,Memo,Amount\n2024-01-02,,ATM 12,-20.00\n2024-01-02,X,y,1.00\n",
         True),
        ("lines of blanks and delimiters", "Date,Payee,Amount\n2024-01-02,A,-1.00\n  \n , , \n2024-01-03,B,2.00\n",
         True),
        ("control characters", "Date,Payee,Amount\n2024-01-02,A\x00B,-1.00\n2024-01-02,C\x0bD\x1c,-2.00\n", True),
        ("runs of blanks and tabs", "Date,Payee,Amount\n2024-01-02,A  B,-1.00\n2024-01-02,C\tD,-2.00\n", True),
        ("day first dates", "Date,Payee,Amount\n13/01/2024,A,-1.00\n02/01/2024,B,-2.00\n", True),
        ("other digits", "Date,Payee,Amount\n2024-01-02,A,-\u0661\u0662.50\n2024-01-02,B,1.00\n", True),
        ("one decimal", "Date,Payee,Amount\n2024-01-02,A,-1.5\n2024-01-02,B,1.00\n", False),
        ("no cents before the mark", "Date,Payee,Amount\n2024-01-02,A,-.50\n2024-01-02,B,1.00\n", False),
        ("plus sign", "Date,Payee,Amount\n2024-01-02,A,+1.50\n2024-01-02,B,1.00\n", False),
        ("underscore", "Date,Payee,Amount\n2024-01-02,A,1_0.50\n2024-01-02,B,1.00\n", False),
        ("minus inside", "Date,Payee,Amount\n2024-01-02,A,1-0.50\n2024-01-02,B,1.00\n", False),
        ("thirteen digits", "Date,Payee,Amount\n2024-01-02,A,1234567890123.45\n2024-01-02,B,1.00\n", False),
        ("twelve digits", "Date,Payee,Amount\n2024-01-02,A,123456789012.45\n2024-01-02,B,1.00\n", True),
        ("a minus and eleven digits", "Date,Payee,Amount\n2024-01-02,A,-12345678901.45\n2024-01-02,B,1.00\n", True),
        ("a minus and twelve digits", "Date,Payee,Amount\n2024-01-02,A,-123456789012.45\n2024-01-02,B,1.00\n",
         False),
        ("an amount over two lines", 'Date,Payee,Amount\n2024-01-02,A,"1\n2.50"\n2024-01-02,B,1.00\n', False),
        ("blank balance", "Date,Payee,Amount,Balance\n2024-01-02,A,-1.00,\n2024-01-03,B,1.00,5.00\n", False),
        ("unquoted thousands", "Date,Payee,Amount\n2024-01-02,A,1,234.00\n2024-01-02,B,1.00\n", False),
        ("bad date", "Date,Payee,Amount\n2024-01-02,A,-1.00\nsoon,B,1.00\n", False),
        ("quoted cells over two lines", 'Date,Payee,Amount\n2024-01-02,"A\nB",-1.00\n2024-01-02,C,1.00\n', True),
        ("CR marks", "Date,Payee,Amount,\n2024-01-02,A,1.00,CR\n2024-01-02,B,1.00,DR\n", False),
        ("type column", "Date,Payee,Amount,Type\n2024-01-02,A,1.00,debit\n2024-01-02,B,1.00,credit\n", False),
        ("a currency column", "Date,Payee,Amount,Currency\n2024-01-02,A,-1.00,EUR\n2024-01-02,B,1.00,EUR\n", True),
        ("a row in another currency", "Date,Payee,Amount,Currency\n2024-01-02,A,-1.00,EUR\n2024-01-02,B,1.00,gbp\n"
         "2024-01-03,C,2.00,EUR\n", False),
        ("thousandths", "Date,Payee,Amount\n2024-01-02,A,-1.005\n2024-01-02,B,1.00\n", False),
        ("many rows, blank lines late", "Date,Payee,Amount,Balance\n" + "".join(
            "2024-%02d-%02d,SHOP %d,-%d.%02d,%d.%02d\n%s" % (1 + i // 900 % 12, 1 + i % 28, i % 7, i % 90, i % 100,
                                                           i, i % 100, "\n" if i % 4001 == 4000 else "")
            for i in range(9000)), True),
        ("many rows", "Date,Payee,Amount\n" + "".join(
            "2024-%02d-%02d,SHOP %d,-%d.%02d\n" % (1 + i // 900 % 12, 1 + i % 28, i % 7, i % 90, i % 100)
            for i in range(9000)), True),
    ]

    def test_columns_read_as_cells_are_read(self):
        for name, text, quick in self.CASES:
            for slice_rows, slice_chars in ((plain_body.PLAIN_SLICE, plain_body.PLAIN_SLICE_CHARS),
                                            (plain_body.PLAIN_SLICE, 1), (1, 1)):
                with self.subTest(name, slice_rows=slice_rows, slice_chars=slice_chars):
                    taken = []

                    def spy(real):
                        def call(*args):
                            taken.append(real(*args))
                            return taken[-1]
                        return call
                    with mock.patch.object(delimited, "read_columns", spy(delimited.read_columns)), \
                            mock.patch.object(delimited, "read_plain_body", spy(delimited.read_plain_body)), \
                            mock.patch.object(plain_body, "PLAIN_SLICE", slice_rows), \
                            mock.patch.object(plain_body, "PLAIN_SLICE_CHARS", slice_chars):
                        fast = delimited.parse_delimited(text, "csv")
                    with mock.patch.object(delimited, "read_plain_body", refused):
                        by_columns = delimited.parse_delimited(text, "csv")
                    with mock.patch.object(delimited, "read_columns", refused), \
                            mock.patch.object(delimited, "read_plain_body", refused):
                        slow = delimited.parse_delimited(text, "csv")
                    self.assertEqual(any(taken), quick)
                    for other in (fast, by_columns):
                        self.assertEqual(rows_of(other), rows_of(slow))
                        self.assertEqual(other.problems, slow.problems)
                        self.assertEqual(other.signs_fixed, slow.signs_fixed)
                        self.assertEqual(other.card_words, slow.card_words)
                        self.assertEqual((other.currencies, other.past_cents), (slow.currencies, slow.past_cents))
                    self.assertTrue(rows_of(slow))


def _statement(header, rows):
    return header + "\n" + "\n".join(rows) + "\n"


def _balanced(rows, newest_first=False, sign=1):
    """(date, payee, cents) rows with a running balance column (that moves
    the other way with sign -1)."""
    bal, lines = 100000, []
    for d, payee, cents in rows:
        bal += sign * cents
        lines.append("%s,%s,%.2f,%.2f" % (d, payee, cents / 100, bal / 100))
    return _statement("Date,Description,Amount,Balance", lines[::-1] if newest_first else lines)


TWINS = [("2024-02-%02d" % (1 + i // 6), ["Caf\u00e9  Nord", "CAF\u00c9 NORD", "Shop"][i % 3], -250 - 100 * (i % 2))
         for i in range(60)]


class ColumnImport(unittest.TestCase):
    """A whole import of a statement read by the quick readings (a column at a
    time, or a body without quotes a slice at a time) against the same import
    read a cell at a time: the replies and the files written must be the
    same."""

    # name, statement, import arguments, a second statement imported after it
    CASES = [
        ("balanced", _balanced(TWINS), {}, None),
        ("newest first", _balanced(TWINS, newest_first=True), {}, None),
        ("newest first, signs from the balances", _balanced(TWINS, True, -1), {}, None),
        ("a card owing what the balances show", _balanced(TWINS, sign=-1), {"kind": "card"}, None),
        ("a card's charges as positive numbers", _statement("Date,Description,Amount", [
            "2024-03-%02d,SHOP %d,%d.%02d" % (1 + i % 20, i % 4, i % 9 + 1, i % 100) for i in range(40)]),
         {"kind": "card"}, None),
        ("flipped by hand", _balanced(TWINS), {"flip": True}, None),
        ("a broken balance, forced", _balanced(TWINS).replace("997.50", "1.00"), {"force": True}, None),
        ("commas and quotes in payees", 'Date,Payee,Memo,Amount\n' + "".join(
            '2024-03-%02d,"Shop, %d","say ""hi""",-%d.50\n' % (1 + i % 9, i % 3, i % 5) for i in range(30)), {}, None),
        ("semicolons and commas", "Date;Payee;Amount\n" + "".join(
            "2024-03-%02d;A,%d;-%d.00\n" % (1 + i % 9, i % 2, i % 3) for i in range(30)), {}, None),
        ("a dry run", _balanced(TWINS), {"dry_run": True}, None),
        ("all duplicates again", _balanced(TWINS), {}, _balanced(TWINS) + "\n"),
        ("some duplicates", _balanced(TWINS[:40]), {}, _balanced(TWINS[20:])),
        ("a dry run of duplicates", _balanced(TWINS), {}, (_balanced(TWINS) + "\n", {"dry_run": True})),
        ("out of range rows", _balanced(TWINS).replace("2024-02-03", "1800-02-03"), {"force": True}, None),
    ]

    def import_all(self, case, by_cells):
        _name, text, args, then = case
        folder = tempfile.mkdtemp(prefix="purslet-columns-")
        self.addCleanup(shutil.rmtree, folder, True)
        steps = [(text, args)]
        if then is not None:
            steps.append(then if isinstance(then, tuple) else (then, {}))
        replies = []
        with mock.patch.dict(os.environ, {"PURSLET_ROOT": folder, "HOME": folder}):
            for i, (statement, extra) in enumerate(steps):
                path = os.path.join(folder, "statement-%d.csv" % i)
                with open(path, "w", encoding="utf-8") as f:
                    f.write(statement)
                with mock.patch.object(delimited, "read_columns", refused if by_cells else delimited.read_columns), \
                        mock.patch.object(delimited, "read_plain_body",
                                          refused if by_cells else delimited.read_plain_body):
                    replies.append(importer.import_one(dict({"path": path, "account": "Checking"}, **extra)))
        files = {}
        for name in ("transactions.csv", "statements.csv", "balances.csv"):
            path = os.path.join(folder, "ledger", name)
            if os.path.exists(path):
                with open(path, encoding="utf-8") as f:
                    files[name] = re.sub(r"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ", "(time)", f.read())
        return replies, files

    def test_columns_import_as_cells_do(self):
        for case in self.CASES:
            with self.subTest(case[0]):
                fast = self.import_all(case, False)
                slow = self.import_all(case, True)
                self.assertEqual(fast, slow)
                self.assertTrue(all(reply["ok"] for reply, _status in fast[0]), fast[0])
                if case[0] == "all duplicates again":
                    self.assertEqual(fast[0][1][0]["duplicates"], len(TWINS))

    def test_repeated_rows_count_their_places(self):
        ids = ["T1", "T2", "T2", "", "T3"] * 12  # unique, repeated and missing ids of the bank
        tables = []
        for newest_first in (False, True):
            st = delimited.parse_delimited(_balanced(TWINS, newest_first), "csv")
            tables += [("newest first" if newest_first else "oldest first", st.table),
                       ("in date order", st.table.by_date())]
        with_ids = st.table.by_date()
        with_ids.fitid = ids[:len(with_ids)]
        tables.append(("bank ids", with_ids))
        st = ofx.parse_ofx("<OFX><BANKMSGSRSV1><STMTTRNRS><STMTRS><BANKTRANLIST>" + "".join(
            "<STMTTRN><DTPOSTED>2024020%d<TRNAMT>-2.50<FITID>%s<NAME>%s</STMTTRN>" % (1 + i % 3, ids[i], p)
            for i, (_d, p, _c) in enumerate(TWINS[:20])) + "</BANKTRANLIST></STMTRS></STMTTRNRS></BANKMSGSRSV1></OFX>")
        tables.append(("an OFX file", st.table.by_date()))
        for name, table in tables:
            with self.subTest(name):
                found = row_keys(table, "Checking")
                self.assertEqual(found, reference_keys(table, "Checking"))
                self.assertEqual(len(set(found)), len(found))


def reference_keys(table, account):
    """Each row's key as tavlib.make_key spells it: from the bank's id, the day and the amount where no other row
    has all three, else from the date, the amount, the payee folded and the row's place among the rows that share
    them."""
    ids = table.fitid or [""] * len(table)
    rows = list(zip(ids, table.date, table.cents))
    seen, out = {}, []
    for d, c, payee, fitid in zip(table.date, table.cents, table.payee, ids):
        if fitid and rows.count((fitid, d, c)) == 1:
            out.append(tavlib.make_key("ofx", account, fitid, d, c))
            continue
        sig = (d, c, " ".join(payee.casefold().split()))
        seen[sig] = place = seen.get(sig, 0) + 1
        out.append(tavlib.make_key("st", account, *sig, place))
    return out


class LedgerLines(unittest.TestCase):
    HEADER = "key,date,account,amount,payee,memo,category,source,statement,feed_id\n"
    LINES = [
        "st:aaaaaaaaaaaaaaaaaaaa,2024-01-02,Checking,-12.50,SHOP A,,,statement,s1,",
        "st:aaaaaaaaaaaaaaaaaaab,2024-01-02,Checking,-12.50,SHOP A,,,statement,s1,",   # the same purchase twice
        "st:bbbbbbbbbbbbbbbbbbbb,2024-01-02,Savings,-12.50,SHOP A,,,statement,s1,",
        "st:cccccccccccccccccccc,2023-12-31,Checking,-3.00,MOVED BY HAND,,,statement,s1,",  # a key, another date
        "st:cccccccccccccccccccd,2023-12-31,Checking,-3.00,OTHER DAY,,,statement,s1,",
        '"st:dddd,quoted",2024-01-03,Checking,5.00,QUOTED,,,statement,s1,',
        "sf:acct:1,2024-01-03,Old name,5.00,FEED,,,feed,,acct",
        "st:eeeeeeeeeeeeeeeeeeee,2024-01-03,Checking,7.00,CAF\u00c9 {},,,statement,s1,",
        "st:ffffffffffffffffffff,2024-01-03,2024-01-02,1.00,DATE LOOKALIKE,,,statement,s1,",
        "short,2024-01-02",
    ]

    def index(self, text, keys, dates, filtered):
        folder = tempfile.mkdtemp(prefix="purslet-index-")
        os.makedirs(os.path.join(folder, "ledger"))
        with open(os.path.join(folder, "ledger", "transactions.csv"), "w", encoding="utf-8") as f:
            f.write(text)
        rows = Table(list(dates), [100] * len(dates), ["X"] * len(dates), [""] * len(dates), list(range(len(dates))),
                     [None] * len(dates))
        env = {"PURSLET_ROOT": folder, "HOME": folder}
        with mock.patch.dict(os.environ, env), \
                mock.patch.object(ledger, "FILTER_MAX_KEYS", ledger.FILTER_MAX_KEYS if filtered else -1):
            found = ledger.LedgerIndex("Checking", rows, keys)
        return found.filed_keys, found.candidates, found.appendable, found.ends_with_newline

    def test_the_pattern_finds_what_every_line_finds(self):
        keys = ["st:aaaaaaaaaaaaaaaaaaaa", "st:cccccccccccccccccccc", "st:dddd,quoted", "st:zzzzzzzzzzzzzzzzzzzz",
                "sf:acct:1"]
        cases = [
            ("ascii", [l for l in self.LINES if "\u00c9" not in l], keys, ["2024-01-02"]),
            ("not ascii", self.LINES, keys, ["2024-01-02", "2024-01-03"]),
            ("no keys of the statement", self.LINES, [], ["2024-01-03"]),
            ("dates only in other cells", self.LINES, ["st:none"], ["2099-01-01"]),
        ]
        for name, lines, want, dates in cases:
            for ending in ("\n", ""):
                with self.subTest(name, ending=repr(ending)):
                    text = self.HEADER + "\n".join(lines) + ending
                    fast = self.index(text, want, dates, True)
                    slow = self.index(text, want, dates, False)
                    self.assertEqual(fast, slow)
            if name == "ascii":
                self.assertIn("st:cccccccccccccccccccc", fast[0])
                self.assertEqual(len([c for c in fast[1] if c["date"] == "2024-01-02"]), 2)


if __name__ == "__main__":
    unittest.main()
