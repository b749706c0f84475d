"""The statement import tool, run as the application runs it."""

import csv
import datetime
import fcntl
import json
import os
import subprocess
import time
import unittest
import zlib

import tools_support
from tools_support import FIXTURES, SAMPLES_DIR, needs_samples, rule_a, rule_b, last_line, strict_import_result

import tavlib

TOOL = "import_statements.py"


def fixture(name):
    return os.path.join(FIXTURES, name)


class ImportCase(unittest.TestCase):
    def setUp(self):
        self.data = tools_support.DataFolder()

    def tearDown(self):
        self.data.cleanup()

    def afresh(self):
        """A new, empty data folder in place of the test's, for the next case of a table."""
        self.data.cleanup()
        self.data = tools_support.DataFolder()

    def imp(self, path, *args):
        """Run one import (or dry run) and return (status, result, output),
        checking the reply's shape as the import sheet decodes it."""
        status, out = self.data.run(TOOL, path, "--json", *args, timeout=120)
        reply = rule_b(out)
        self.assertIsNotNone(reply, out)
        self.assertEqual(list(reply.keys()), ["results"])
        self.assertEqual(len(reply["results"]), 1)
        result = reply["results"][0]
        strict_import_result(self, result)
        return status, result, out

    def ledger(self, name="transactions.csv"):
        path = self.data.path("ledger", name)
        if not os.path.exists(path):
            return []
        with open(path, encoding="utf-8", newline="") as f:
            return list(csv.DictReader(f))

    def filed(self):
        """The ledger's rows as (payee, memo, category), the category as the pages give a bank account's row."""
        return [(t["payee"], t["memo"], tavlib.categorize(dict(t, kind="bank"), [])) for t in self.ledger()]

    def listing(self):
        status, out = self.data.run(TOOL, "--list", "--json")
        records = rule_a(status, out)
        self.assertIsInstance(records, list, out)
        for r in records:
            self.assertTrue(all(isinstance(v, str) for v in r.values()), r)
        return records


class Formats(ImportCase):
    """Each small fixture mapped to what its dry run must say."""

    CASES = [
        # name, file, extra args, expected fields
        ("comma csv, equal purchases kept", "comma_signed.csv", [],
         {"ok": True, "format": "csv", "rows": 4, "check": "unchecked", "start": "2024-03-01",
          "end": "2024-03-05", "out": 54.1, "in": 1500.0, "needs_account": True}),
        ("semicolon csv with decimal comma and balance", "semicolon_balance.csv", ["--account", "Girokonto"],
         {"ok": True, "format": "csv", "rows": 3, "check": "tied", "opening": 2000.0, "closing": 3607.63,
          "account": "Girokonto"}),
        ("debit and credit columns, newest first", "debit_credit_newest_first.csv", ["--account", "Checking"],
         {"ok": True, "rows": 3, "check": "tied", "opening": 1100.0, "closing": 1300.0, "out": 300.0, "in": 500.0}),
        ("bom, crlf and parentheses", "bom_crlf_parens.csv", ["--account", "Checking"],
         {"ok": True, "rows": 2, "out": 12.5, "in": 1000.0, "start": "2024-03-01"}),
        ("tab separated", "tabs.tsv", ["--account", "Checking"],
         {"ok": True, "format": "tsv", "rows": 2, "out": 23.25}),
        ("ofx sgml bank", "bank_sgml.ofx", ["--account", "Checking"],
         {"ok": True, "format": "ofx", "kind": "bank", "rows": 3, "check": "exact", "closing": 3120.76,
          "start": "2024-03-01", "end": "2024-03-31"}),
        ("ofx xml card", "card_xml.qfx", ["--account", "Visa"],
         {"ok": True, "format": "ofx", "kind": "card", "rows": 2, "check": "exact", "closing": -82.1}),
        ("plain text with balances", "plain_statement.txt", ["--account", "Checking"],
         {"ok": True, "format": "txt", "rows": 3, "check": "tied", "opening": 250.0, "closing": 600.0}),
        ("text that does not add up", "does_not_add_up.txt", ["--account", "Checking"],
         {"ok": True, "check": "failed", "needs_force": True}),
        ("flip turns the signs", "tabs.tsv", ["--account", "Checking", "--flip"],
         {"ok": True, "flipped": True, "in": 23.25, "out": 0.0}),
        ("csv without a header", "no_header.csv", ["--account", "Checking"], {"ok": False}),
        ("ofx without a statement", "empty.ofx", ["--account", "Checking"], {"ok": False}),
        ("qfx that is not ofx", "broken.qfx", ["--account", "Checking"], {"ok": False}),
        ("missing file", "no-such-file.csv", ["--account", "Checking"], {"ok": False}),
    ]

    def test_dry_runs(self):
        for name, fname, args, want in self.CASES:
            with self.subTest(name):
                status, result, out = self.imp(fixture(fname), *args, "--dry-run")
                for k, v in want.items():
                    self.assertEqual(result.get(k), v, (k, out))
                self.assertEqual(result["file"], fname)
                if not want["ok"]:
                    self.assertNotEqual(status, 0)
                    self.assertTrue(result.get("error"))
        self.assertFalse(self.data.exists("ledger"), "a dry run wrote something")

    def test_error_reply_is_reported(self):
        status, result, _o = self.imp(fixture("error_reply.ofx"), "--account", "Checking", "--dry-run")
        self.assertNotEqual(status, 0)
        self.assertFalse(result["ok"])
        self.assertIn("Statement not available, try again later", result["error"])

    def test_unreadable_rows_are_reported_with_their_lines(self):
        _s, result, _o = self.imp(fixture("bad_rows.csv"), "--account", "Checking", "--dry-run")
        self.assertEqual(result["rows"], 2)
        self.assertIn("line 3", result["note"])
        self.assertIn("line 4", result["note"])

    def test_pdf_text_both_readings(self):
        pdf = self.data.path("statement.pdf")
        with open(pdf, "wb") as f:
            f.write(b"%PDF-1.4 stand-in")
        cases = [
            ("bank statement with a running balance", "bank_statement.pdftext.txt",
             {"ok": True, "format": "pdf", "rows": 3, "check": "tied", "opening": 1000.0, "closing": 1795.55,
              "out": 204.45, "in": 1000.0, "kind": "bank"}),
            ("card statement across the new year", "card_statement.pdftext.txt",
             {"ok": True, "rows": 4, "check": "tied", "kind": "card", "start": "2023-12-20", "end": "2024-01-14",
              "closing": -612.34, "out": 212.34, "in": 100.0}),
            ("section headings give the signs", "sections.pdftext.txt",
             {"ok": True, "rows": 4, "check": "tied", "opening": 2000.0, "closing": 2310.0, "out": 700.0,
              "in": 1010.0}),
            ("scanned pages have no text", "scanned.pdftext.txt", {"ok": False}),
        ]
        for name, text, want in cases:
            with self.subTest(name):
                _s, result, out = self.imp(pdf, "--account", "Acct", "--dry-run", "--pdf-text", fixture(text))
                self.assertEqual(result["file"], "statement.pdf")
                for k, v in want.items():
                    self.assertEqual(result.get(k), v, (k, out))
        status, result, _o = self.imp(pdf, "--dry-run", "--pdf-text", self.data.path("ledger", ".pdftext-gone.txt"))
        self.assertFalse(result["ok"])
        self.assertIn("missing", result["error"])


class StatedPeriods(unittest.TestCase):
    """A statement's span, and the day of its closing balance, are the period it prints where it prints one; only
    where it states none do its rows decide."""

    JANUARY_PDF = ("Example Bank\nAccount summary   Statement period 01/01/2026 - 01/31/2026\n"
                   "Beginning balance   $1,000.00\nEnding balance   $1,290.00\n"
                   "Date   Description   Amount   Balance\n"
                   "01/05   ZZQ SHOP   -10.00   990.00\n01/25   ZZQ PAY   300.00   1,290.00\nPage 1 of 1\n")
    CASES = [
        # (name, file, its text, {start, end, closing}, the closing balance's day)
        ("a PDF's printed period", "january.pdf", JANUARY_PDF,
         {"start": "2026-01-01", "end": "2026-01-31", "closing": 1290.0}, "2026-01-31"),
        ("a period printed in words, the first day without its year", "words.txt",
         "For the period Jan 1 to Jan 31, 2026\nOpening balance 1,000.00\n01/05/2026 ZZQ SHOP -10.00\n"
         "01/25/2026 ZZQ PAY 300.00\nClosing balance 1,290.00\n",
         {"start": "2026-01-01", "end": "2026-01-31", "closing": 1290.0}, "2026-01-31"),
        ("a closing balance printed with its day", "closing-day.txt",
         "Opening balance 1.000,00\n05.01.2026 ZZQ SHOP -10,00\n25.01.2026 ZZQ PAY 300,00\n"
         "Closing balance on 31.01.2026 1.290,00\n",
         {"start": "2026-01-05", "end": "2026-01-31", "closing": 1290.0}, "2026-01-31"),
        ("a card's closing date", "card.txt",
         "ZZQ Card Services   credit card\nStatement closing date 01/14/2024   Payment due date 02/08/2024\n"
         "Previous balance   $500.00\nNew balance   $540.00\n12/20   ZZQ SHOP   50.00\n01/10   ZZQ CAFE   -10.00\n",
         {"start": "2023-12-20", "end": "2024-01-14"}, "2024-01-14"),
        ("a due date after the new balance is not its day", "due.txt",
         "ZZQ Card Services   credit card\nPrevious balance   $500.00\n"
         "New balance   $540.00   Payment due date 02/08/2024\n12/20/2023   ZZQ SHOP   50.00\n"
         "01/10/2024   ZZQ CAFE   -10.00\n",
         {"start": "2023-12-20", "end": "2024-01-10"}, "2024-01-10"),
        ("a CSV's lines above its header", "period.csv",
         "Account,Joint\nStatement period,01/01/2026 - 01/31/2026\nDate,Description,Amount,Balance\n"
         "01/05/2026,ZZQ SHOP,-10.00,990.00\n01/25/2026,ZZQ PAY,300.00,1290.00\n",
         {"start": "2026-01-01", "end": "2026-01-31", "closing": 1290.0}, "2026-01-31"),
        ("a CSV's balance lines above its header", "summary.csv",
         'Description,,Summary Amt.\nBeginning balance as of 01/01/2026,,"1,000.00"\n'
         'Ending balance as of 01/31/2026,,"1,290.00"\n\nDate,Description,Amount,Running Bal.\n'
         "01/05/2026,ZZQ SHOP,-10.00,990.00\n01/25/2026,ZZQ PAY,300.00,1290.00\n",
         {"start": "2026-01-01", "end": "2026-01-31", "closing": 1290.0}, "2026-01-31"),
        ("an OFX file's DTSTART and DTEND", "bank_sgml.ofx", None,
         {"start": "2024-03-01", "end": "2024-03-31", "closing": 3120.76}, "2024-03-31"),
        ("no period stated: the rows decide", "rows.csv",
         "Date,Description,Amount,Balance\n01/05/2026,ZZQ SHOP,-10.00,990.00\n01/25/2026,ZZQ PAY,300.00,1290.00\n",
         {"start": "2026-01-05", "end": "2026-01-25", "closing": 1290.0}, "2026-01-25"),
        ("a row past the printed period widens it", "late.csv",
         "Statement period,01/01/2026 - 01/31/2026\nDate,Description,Amount,Balance\n"
         "01/05/2026,ZZQ SHOP,-10.00,990.00\n02/01/2026,ZZQ PAY,300.00,1290.00\n",
         {"start": "2026-01-01", "end": "2026-02-01", "closing": 1290.0}, "2026-02-01"),
    ]

    def test_cases(self):
        for name, fname, text, want, balance_day in self.CASES:
            with self.subTest(name):
                data = tools_support.DataFolder()
                self.addCleanup(data.cleanup)
                path = fixture(fname) if text is None else data.write(fname, text)
                args = ["--account", "Joint"]
                if fname.endswith(".pdf"):
                    args += ["--pdf-text", data.write("january.pdftext.txt", text)]
                status, out = data.run(TOOL, path, "--json", *args, timeout=120)
                result = rule_b(out)["results"][0]
                self.assertTrue(result["ok"], out)
                self.assertEqual({k: result.get(k) for k in want}, want, out)
                with open(data.path("ledger", "statements.csv"), encoding="utf-8", newline="") as f:
                    record = next(csv.DictReader(f))
                self.assertEqual((record["start"], record["end"]), (want["start"], want["end"]))
                with open(data.path("ledger", "balances.csv"), encoding="utf-8", newline="") as f:
                    self.assertEqual([r["date"] for r in csv.DictReader(f)], [balance_day])


def balance_column(rows):
    """A CSV statement of (date, payee, amount, balance) rows in the order given."""
    return "Date,Description,Amount,Balance\n" + "".join("%s,%s,%.2f,%.2f\n" % r for r in rows)


class BalanceCheck(ImportCase):
    """The rows against the balances the statement prints: the signs turned when the rows run against them, and
    a running balance whose rows of one day stand in another order than the bank counted them in, which proves
    nothing."""

    # From 1,000.00 to 1,150.00, with the rows' signs the other way round: +50 and -200.
    OPPOSITE = ("Opening balance 1,000.00\n2024-05-01 GROCER 50.00\n2024-05-03 PAYROLL -200.00\n"
                "Closing balance 1,150.00\n")
    AGREEING = OPPOSITE.replace(" 50.00", " -50.00").replace("-200.00", "200.00")
    # From 100.00 the bank counted A (-10), B (+50), C (-5) on the first day and D (-20) on the next; the file
    # lists the first day as B, A, C, so only the middle row's balance less its amount is where the day began.
    SHUFFLED = [("2024-05-01", "B", 50, 140), ("2024-05-01", "A", -10, 90), ("2024-05-01", "C", -5, 135),
                ("2024-05-02", "D", -20, 115)]
    # The same as a newest-first download, whose first day read backwards is again B, A, C.
    NEWEST_FIRST = [SHUFFLED[3], SHUFFLED[2], SHUFFLED[1], SHUFFLED[0]]
    # A card's column of what is owed from 100.00: charges raise it, the payment B lowers it.
    OWED = [("2024-05-01", "B", 50, 60), ("2024-05-01", "A", -10, 110), ("2024-05-01", "C", -5, 65),
            ("2024-05-02", "D", -20, 85)]
    # The bank's balances with every amount printed the other way round.
    BACKWARDS = [(d, p, -a, b) for d, p, a, b in SHUFFLED]

    CASES = [
        # name, statement file, its text, extra arguments, fields of the dry run, words the note holds
        ("rows against the opening and closing balances are turned", "opposite.txt", OPPOSITE, [],
         {"check": "tied", "flipped": True, "opening": 1000.0, "closing": 1150.0, "out": 50.0, "in": 200.0},
         "signs flipped"),
        ("rows that agree keep their signs", "agreeing.txt", AGREEING, [],
         {"check": "tied", "flipped": None, "opening": 1000.0, "closing": 1150.0, "out": 50.0, "in": 200.0}, None),
        ("a card's balances against its rows are what is owed", "opposite-card.txt", OPPOSITE, ["--card"],
         {"check": "tied", "flipped": None, "opening": -1000.0, "closing": -1150.0, "out": 200.0, "in": 50.0},
         "what is owed"),
        # a running balance proves the rows only in the order the file lists them (or its exact reverse, newest
        # first): one whose rows of a day stand in another order proves nothing, and the check names the line
        ("one day's rows in another order than the balances", "shuffled.csv", balance_column(SHUFFLED), [],
         {"check": "failed", "opening": None, "closing": None, "out": 35.0, "in": 50.0}, "line 3"),
        ("the same, newest first", "newest.csv", balance_column(NEWEST_FIRST), [],
         {"check": "failed", "opening": None, "closing": None, "out": 35.0, "in": 50.0}, "line 4"),
        ("a card's column of what is owed, one day shuffled", "owed.csv", balance_column(OWED), ["--card"],
         {"check": "failed", "opening": None, "closing": None, "out": 35.0, "in": 50.0}, "line 3"),
        ("a card's column of what is owed, in the order the bank counted", "owed-in-order.csv",
         balance_column([OWED[1], OWED[0], OWED[2], OWED[3]]), ["--card"],
         {"check": "tied", "flipped": None, "opening": -100.0, "closing": -85.0, "out": 35.0, "in": 50.0},
         "what is owed"),
        ("amounts against the balance column are turned", "backwards.csv",
         balance_column([BACKWARDS[1], BACKWARDS[0], BACKWARDS[2], BACKWARDS[3]]), [],
         {"check": "tied", "flipped": True, "opening": 100.0, "closing": 115.0, "out": 35.0, "in": 50.0},
         "signs flipped"),
    ]

    def test_dry_runs(self):
        for name, fname, text, args, want, note in self.CASES:
            with self.subTest(name):
                path = self.data.write(fname, text)
                _s, result, out = self.imp(path, "--account", "Acct", *args, "--dry-run")
                self.assertEqual({k: result.get(k) for k in want}, want, out)
                if note:
                    self.assertIn(note, result["note"])
                else:
                    self.assertNotIn("note", result)


class KeptAsFiled(ImportCase):
    """What the ledger cannot keep as the file wrote it is said in the dry run's note, after whatever the note
    says already: amounts finer than a cent (rounded), and a currency other than the ledger's dollars (not
    converted)."""

    OFX = ("OFXHEADER:100\n\n<OFX><BANKMSGSRSV1><STMTTRNRS><STMTRS>%s<BANKACCTFROM><ACCTID>99</BANKACCTFROM>"
           "<BANKTRANLIST><STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20240105<TRNAMT>%s<FITID>1<NAME>SHOP</STMTTRN>"
           "<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20240106<TRNAMT>-3.00<FITID>2<NAME>SHOP 2</STMTTRN>"
           "</BANKTRANLIST></STMTRS></STMTTRNRS></BANKMSGSRSV1></OFX>\n")
    ROUNDED = "2 amounts had more than two decimals and were rounded to the cent"
    CASES = [
        # name, file name, text, the dry run's out, the note (None: no note)
        ("thousandths are rounded, and said so", "mills.csv",
         "Date,Payee,Amount\n2024-01-02,A,-12.345\n2024-01-03,B,-0.001\n2024-01-04,C,-5.00\n", 17.35, ROUNDED),
        ("a zero past the cents loses nothing", "zeros.csv",
         "Date,Payee,Amount\n2024-01-02,A,-12.340\n2024-01-03,B,-5.00\n", 17.34, None),
        ("a decimal comma's thousandths", "komma.csv",
         "Datum;Text;Betrag\n02.01.2024;A;-1.234,5678\n03.01.2024;B;-0,0015\n04.01.2024;C;-12,50\n"
         "05.01.2024;D;-3,10\n", 1250.17, ROUNDED),
        ("added to what the note says already", "marked.csv",
         "Date,Payee,Amount,\n2024-01-02,A,12.345,DR\n2024-01-03,B,0.001,CR\n", 12.35,
         "amounts without CR were taken as money out; 2 amounts had more than two decimals and were rounded to the "
         "cent"),
        ("a bank download in pounds", "pounds.ofx", OFX % ("<CURDEF>GBP", "-12.00"), 15.0,
         "the statement is in GBP, the ledger in USD: its amounts are filed as they are, not converted"),
        ("a bank download in dollars", "dollars.ofx", OFX % ("<CURDEF>USD", "-12.00"), 15.0, None),
        ("both at once", "reais.ofx", OFX % ("<CURDEF>BRL", "-12.3456"), 15.35,
         "1 amount had more than two decimals and was rounded to the cent; the statement is in BRL, the ledger in "
         "USD: its amounts are filed as they are, not converted"),
        ("a currency column", "euros.csv",
         "Date,Payee,Amount,Currency\n2024-01-02,A,-12.00,EUR\n2024-01-03,B,-3.00,EUR\n", 15.0,
         "the statement is in EUR, the ledger in USD: its amounts are filed as they are, not converted"),
        ("a row in another currency than the rest, quoted cells", "two.csv",
         'Date,Payee,Amount,Currency\n2024-01-02,"A, Ltd",-12.00,EUR\n2024-01-03,B,-3.00,CHF\n'
         '2024-01-04,C,-3.00,EUR\n', 15.0,
         "1 line with an amount was left out, so the rows cannot be said to add up; 1 line left out "
         "(line 3: -3.00 in CHF, while the account's rows are in EUR: not added to its money); the statement is in EUR, "
         "the ledger in USD: its amounts are filed as they are, not converted"),
        ("the amount column named with its currency", "header.csv",
         "Date,Payee,Amount (GBP)\n2024-01-02,A,-12.00\n2024-01-03,B,-3.00\n", 15.0,
         "the statement is in GBP, the ledger in USD: its amounts are filed as they are, not converted"),
        ("amounts written with a pound sign", "signs.csv",
         "Date,Payee,Amount\n2024-01-02,A,-£12.00\n2024-01-03,B,-£3.00\n", 15.0,
         "the statement is in GBP, the ledger in USD: its amounts are filed as they are, not converted"),
        ("amounts written with a dollar sign", "dollar-signs.csv",
         "Date,Payee,Amount\n2024-01-02,A,-$12.00\n2024-01-03,B,-$3.00\n", 15.0, None),
        ("a statement's text in euros", "euro.txt",
         "Opening balance 100.00\n2024-01-02 SHOP A -€12.00\n2024-01-03 SHOP B -€3.00\nClosing balance 85.00\n",
         15.0, "the statement is in EUR, the ledger in USD: its amounts are filed as they are, not converted"),
    ]

    def test_notes(self):
        for name, fname, text, out, note in self.CASES:
            with self.subTest(name):
                path = self.data.write(fname, text)
                _s, result, raw = self.imp(path, "--account", "Acct", "--dry-run")
                self.assertTrue(result["ok"], raw)
                self.assertEqual(result["out"], out)
                self.assertEqual(result.get("note"), note)

    def test_the_note_speaks_of_the_persons_currency(self):
        # one file read again under each locale: the reading the first run kept does not carry its note over
        path = self.data.write("pounds.ofx", self.OFX % ("<CURDEF>GBP", "-12.00"))
        for money, note in [("en_GB", None), ("de_DE", "the statement is in GBP, the ledger in EUR: its amounts are "
                                                      "filed as they are, not converted"),
                            (None, "the statement is in GBP, the ledger in USD: its amounts are filed as they are, "
                                   "not converted")]:
            with self.subTest(money=money):
                self.data.money = money
                _s, result, raw = self.imp(path, "--account", "Acct", "--dry-run")
                self.assertTrue(result["ok"], raw)
                self.assertEqual(result.get("note"), note)


@needs_samples("statements")
class RealSamples(ImportCase):
    """Real bank exports against the figures a correct importer gives."""

    # file, args, rows, start, end, closing, sum; start and end are the period the file states (an OFX file's
    # DTSTART and DTEND), widened to its rows, else its first and last rows' days. (The files of several accounts
    # are refused: KnownByWhatTheyAre.)
    GOLDEN = [
        ("ofx/ofxparse-checking.ofx", [], 3, "2000-01-01", "2013-05-25", 100.99, -59.50),
        ("ofx/ofxparse-v102-empty-tags.ofx", [], 1, "2018-05-06", "2018-08-04", None, 12.34),
        ("ofx/ofxparse-suncorp-xml200.ofx", [], 1, "2013-06-18", "2013-12-15", 1234.12, -16.85),
        ("ofx/ofxparse-anzcc-xml203-unclosed.ofx", [], 1, "2017-03-11", "2017-05-09", -123.45, -5.50),
        ("ofx/ofxparser-oneline.ofx", [], 8, "2016-02-08", "2016-07-20", 100.00, -1977.10),
        ("ofx/ofxparser-cc-memo-ampersand.ofx", [], 16, "2018-09-13", "2018-10-13", -734.05, 393.82),
        ("ofx/rubyofx-creditcard-closedtags.ofx", [], 3, "2007-05-09", "2007-06-08", -1111.01, -20.16),
        ("ofx/rubyofx-santander-comma-amounts.ofx", [], 4, "2017-09-01", "2017-09-04", 348.29, 0.00),
        ("qfx/ofxparse-chase-cc.qfx", [], 1, "2020-01-01", "2020-01-02", -10.00, -10.00),
        ("qfx/qfxparser-special-chars-cp1252.qfx", [], 2, "2020-02-29", "2020-03-30", 1725.04, -1231.36),
        ("qfx/qfxparser-cc-no-ledgerbal.qfx", [], 2, "2018-04-27", "2018-05-25", None, -52.18),
        ("csv/csv2ofx-capitalone.csv", [], 2, "2015-12-31", "2015-12-31", None, 0.00),
        ("csv/csv2ofx-schwab-checking.csv", [], 4, "2022-08-04", "2022-08-17", 878.47, -215.27),
        ("csv/csv2ofx-ingesp.csv", [], 10, "2022-03-24", "2022-12-31", None, 350.21),
        ("csv/csv2ofx-gls.csv", [], 1, "2017-10-10", "2017-10-10", 1234.56, -98.76),
        # the samples' notes call its balances unreconciled: as the file lists the rows each balance follows the
        # one before it (11373.94 + 240.00, then - 200.00), but their days (31.03, 28.02, 27.04) run in no one
        # order, and a balance proves the rows only in the order of their days: no closing is taken
        ("csv/csv2ofx-ubs-ch-fr_trimmed.csv", [], 3, "2019-02-28", "2019-04-27", None, 30.00),
        ("csv/csv2ofx-mint.csv", [], 4, "2015-06-12", "2015-06-14", None, -3000.00),
        ("csv/bank2ynab-amex-uk-bom.csv", ["--card"], 10, "2019-12-02", "2019-12-12", None, -285.80),
        ("csv/bank2ynab-bunq-decimal-comma.csv", [], 7, "2018-12-06", "2018-12-17", None, -23.82),
    ]

    def test_golden_figures(self):
        base = os.path.join(SAMPLES_DIR, "statements")
        for rel, args, rows, start, end, closing, total in self.GOLDEN:
            with self.subTest(rel):
                _s, r, out = self.imp(os.path.join(base, rel), "--account", "Acct", *args, "--dry-run")
                self.assertTrue(r["ok"], out)
                self.assertEqual((r["rows"], r["start"], r["end"]), (rows, start, end))
                self.assertEqual(r.get("closing"), closing)
                self.assertAlmostEqual(round(r["in"] - r["out"], 2), total, places=2)

    def test_error_download_is_reported(self):
        _s, r, _o = self.imp(os.path.join(SAMPLES_DIR, "statements", "ofx", "ofxparse-error-message-xml211.ofx"),
                             "--dry-run")
        self.assertFalse(r["ok"])
        self.assertIn("General Server Error", r["error"])

    def test_refunds_next_to_purchases_are_all_filed(self):
        path = os.path.join(SAMPLES_DIR, "statements", "csv", "bank2ynab-bunq-decimal-comma.csv")
        _s, r, _o = self.imp(path, "--account", "Bunq")
        self.assertEqual((r["added"], r["duplicates"]), (7, 0))
        # Name is the payee and Description the memo; the memo's refund words make the two refunds Refund.
        filed = self.filed()
        self.assertEqual({payee for payee, _m, _c in filed}, {"CLOUDFLARE", "NETFLIX.COM"})
        self.assertTrue(all(memo for _p, memo, _c in filed), filed)
        self.assertIn(("CLOUDFLARE", "Refund: CLOUDFLARE (650-3198939, US) 1 USD = 1.133257403189066 EUR", "Refund"),
                      filed)
        self.assertEqual([(t["amount"], c) for t, (_p, _m, c) in zip(self.ledger(), filed) if c != "Uncategorized"],
                         [("8.78", "Refund"), ("7.08", "Refund"), ("-7.99", "Subscriptions")])

    def test_a_statement_held_twice_is_filed_once(self):
        with open(os.path.join(SAMPLES_DIR, "statements", "ofx", "ofxparse-checking.ofx"), "rb") as f:
            text = f.read()
        path = self.data.path("twice.ofx")
        with open(path, "wb") as f:
            f.write(text + b"\n" + text)
        _s, r, out = self.imp(path, "--account", "Checking")
        # the second copy's rows repeat the first's: none of them was in the ledger before
        self.assertEqual((r["rows"], r["added"], r["duplicates"], r["repeated"], r.get("closing")),
                         (6, 3, 0, 3, 100.99), out)
        self.assertAlmostEqual(r["in"] - r["out"], -59.50, places=2)
        self.assertNotIn("accounts", r["note"])
        self.assertEqual(len(self.ledger()), 3)

    def test_the_accounts_of_a_csv_are_told(self):
        _s, r, out = self.imp(os.path.join(SAMPLES_DIR, "statements", "csv", "csv2ofx-mint.csv"), "--account",
                              "Everyday", "--dry-run")
        self.assertEqual(r.get("note"), TWO_ACCOUNTS, out)


TWO_ACCOUNTS = "the file holds 2 accounts; their rows are all filed under one account and no ending balance is taken"


class TextColumns(ImportCase):
    """A file with a name and a description: one is the payee, the other the memo, whose words count."""

    ROWS = [("2024-05-01", "-8.78", "CLOUDFLARE", "CLOUDFLARE 650-3198939 US 9.95 USD"),
            ("2024-05-01", "8.78", "CLOUDFLARE", "Refund: CLOUDFLARE 650-3198939 US"),
            ("2024-05-02", "-7.99", "NETFLIX.COM", "NETFLIX.COM 14087249160 NL")]
    FILED = [("CLOUDFLARE", "CLOUDFLARE 650-3198939 US 9.95 USD", "Uncategorized"),
             ("CLOUDFLARE", "Refund: CLOUDFLARE 650-3198939 US", "Refund"),
             ("NETFLIX.COM", "NETFLIX.COM 14087249160 NL", "Subscriptions")]

    def rows(self, cell, header="Date,Amount,Name,Description", extra=""):
        return header + "\n" + "".join(",".join(map(cell, r)) + extra + "\n" for r in self.ROWS)

    def test_no_text_column_is_dropped(self):
        quoted = '"%s"'.__mod__
        cases = [
            # name, file's text, (payee, memo, category) of each row
            ("without quotes, read a slice of lines at a time", self.rows(str), self.FILED),
            ("quoted, read a column at a time", self.rows(quoted), self.FILED),
            ("decimal commas, read a cell at a time", self.rows(lambda c: quoted(c.replace(".", ",", 1)
                                                                        if c[-3:-2] == "." else c)), self.FILED),
            ("an empty notes column beside the description",
             self.rows(str, "Date,Amount,Name,Description,Notes", ","), self.FILED),
            ("a description that repeats the name says nothing more",
             "Date,Amount,Name,Description\n2024-05-01,-4.50,COFFEE BAR,COFFEE BAR\n2024-05-02,6.00,BAKERY,BAKERY\n",
             [("COFFEE BAR", "", "Coffee"), ("BAKERY", "", "Income")]),
        ]
        for name, text, want in cases:
            with self.subTest(name):
                self.afresh()
                _s, r, out = self.imp(self.data.write("texts.csv", text), "--account", "Checking")
                self.assertEqual(r.get("added"), len(want), out)
                self.assertEqual(self.filed(), want)


def ofx_file(*statements):
    """An OFX file of bank statements, each (account number, [(yyyymmdd, amount, FITID or "", name)]) or
    (account number, rows, bank id) for a bank id other than the usual one ("" for none)."""
    out = ["OFXHEADER:100\nDATA:OFXSGML\nVERSION:102\n\n<OFX><BANKMSGSRSV1>"]
    for number, rows, *bank in statements:
        bank_id = bank[0] if bank else "121000358"
        out.append("<STMTTRNRS><STMTRS><CURDEF>USD<BANKACCTFROM>%s<ACCTID>%s<ACCTTYPE>CHECKING"
                   "</BANKACCTFROM><BANKTRANLIST>" % ("<BANKID>" + bank_id if bank_id else "", number))
        for day, amount, fitid, name in rows:
            out.append("<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>%s<TRNAMT>%s%s<NAME>%s</STMTTRN>\n"
                       % (day, amount, "<FITID>" + fitid if fitid else "", name))
        out.append("</BANKTRANLIST></STMTRS></STMTTRNRS>\n")
    return "".join(out) + "</BANKMSGSRSV1></OFX>\n"


class RepeatedRows(ImportCase):
    """A transaction of an account is its id, day and amount: the same one again in a file is a repeat in the file,
    which is neither filed again nor said to be in the ledger already."""

    def test_rows_a_file_holds_twice(self):
        with open(fixture("bank_sgml.ofx"), encoding="utf-8") as f:
            statement = f.read()
        coffee = ("20240303", "-4.50", "", "COFFEE BAR")
        deli, bakery = ("20240304", "-9.00", "", "DELI"), ("20240402", "-5.00", "", "BAKERY")
        t1, t2 = ("20240303", "-4.50", "T1", "COFFEE BAR"), ("20240304", "-9.00", "T2", "DELI")
        t3 = ("20240402", "-5.00", "T3", "BAKERY")

        def repeats(n):
            return "%d row%s in the file and %s counted as %s in the file" % (
                n, " repeats a transaction of the same account given before" if n == 1 else
                "s repeat a transaction of the same account given before", "is" if n == 1 else "are",
                "a repeat" if n == 1 else "repeats")

        no_bank = ("a statement in the file names no bank for its account: it was taken for the account of the "
                   "same number and type")
        cases = [
            # name, file's text, (rows, repeats in the file, already in the ledger, rows filed, closing), the note
            ("one statement twice", statement + "\n" + statement, (6, 3, 0, 3, 3120.76), repeats(3)),
            ("the account's statements of two months", ofx_file(("555", [t1, t2]), ("555", [t2, t3])),
             (4, 1, 0, 3, None), repeats(1)),
            ("two coffees on one day without ids", ofx_file(("555", [coffee, coffee])), (2, 0, 0, 2, None), None),
            ("one id for two amounts is not taken for one row", ofx_file(
                ("555", [("20240303", "-4.50", "1", "COFFEE BAR"), ("20240303", "-5.50", "1", "COFFEE BAR")])),
             (2, 0, 0, 2, None), None),
            ("one id the bank gave two days, the second given twice", ofx_file(
                ("555", [("20240303", "-4.50", "1", "COFFEE BAR"), ("20240305", "-7.00", "1", "DELI"),
                         ("20240305", "-7.00", "1", "DELI")])),
             (3, 1, 0, 2, None), repeats(1)),
            ("two statements without ids that overlap", ofx_file(("555", [coffee, coffee, deli]),
                                                                 ("555", [coffee, deli, bakery])),
             (6, 2, 0, 4, None), repeats(2)),
            ("three overlapping statements without ids", ofx_file(("555", [coffee, deli]), ("555", [coffee, deli]),
                                                                  ("555", [deli, bakery])),
             (6, 3, 0, 3, None), repeats(3)),
            ("one statement of the account names no bank", ofx_file(("555", [t1, t2]), ("555", [t2, t3], "")),
             (4, 1, 0, 3, None), no_bank + "; " + repeats(1)),
            ("a row whose posted day moved between the two downloads", ofx_file(
                ("555", [t1, t2]), ("555", [("20240305", "-9.00", "T2", "DELI"), t3])),
             (4, 1, 0, 3, None), repeats(1)),
        ]
        # one id given to rows of other figures in one statement contradicts the file: the rows are read, and filed
        # only with force
        contradicted = {"one id for two amounts is not taken for one row",
                        "one id the bank gave two days, the second given twice"}
        for name, text, (rows, repeated, dups, filed, closing), note in cases:
            with self.subTest(name):
                self.afresh()
                path = self.data.write("download.ofx", text)
                if name in contradicted:
                    _s, r, out = self.imp(path, "--account", "Checking", "--bank", "--dry-run")
                    self.assertTrue(r.get("needs_force"), out)
                    self.assertIn("has the FITID 1 of transaction 1", r.get("note", ""), out)
                    note = r["note"]
                for args in (["--dry-run"], []) if name not in contradicted else (["--force"],):
                    _s, r, out = self.imp(path, "--account", "Checking", "--bank", *args)
                    self.assertEqual((r["rows"], r.get("repeated", 0), r["duplicates"], r.get("closing"),
                                      r.get("note")), (rows, repeated, dups, closing, note), (args, out))
                self.assertEqual(r["added"], filed)
                self.assertEqual(r["check"], "forced" if name in contradicted else "exact")
                self.assertEqual(len(self.ledger()), filed)
                self.assertEqual(self.listing()[0]["rows"], str(rows))
        # The statement alone after it twice: every row is there already.
        self.afresh()
        self.imp(self.data.write("download.ofx", statement + statement), "--account", "Checking")
        _s, r, out = self.imp(fixture("bank_sgml.ofx"), "--account", "Checking")
        self.assertEqual((r["added"], r["duplicates"], r.get("repeated")), (0, 3, None), out)

    def test_statements_in_one_file_file_what_they_file_as_files(self):
        coffee = ("20240303", "-4.50", "", "COFFEE BAR")
        deli, bakery = ("20240304", "-9.00", "", "DELI"), ("20240402", "-5.00", "", "BAKERY")
        cases = [
            ("overlapping", [coffee, deli], [deli, bakery]),
            ("two coffees, then one", [coffee, coffee, deli], [coffee, deli, bakery]),
            ("one coffee, then two", [coffee, deli], [coffee, coffee, bakery]),
        ]
        for name, first, second in cases:
            with self.subTest(name):
                self.afresh()
                self.imp(self.data.write("both.ofx", ofx_file(("555", first), ("555", second))),
                         "--account", "Checking", "--bank")
                together = sorted((t["date"], t["amount"], t["payee"]) for t in self.ledger())
                self.afresh()
                for n, rows in enumerate((first, second)):
                    self.imp(self.data.write("part%d.ofx" % n, ofx_file(("555", rows))), "--account", "Checking",
                             "--bank")
                self.assertEqual(together, sorted((t["date"], t["amount"], t["payee"]) for t in self.ledger()))

    def test_an_empty_element_is_a_leaf(self):
        head = ("OFXHEADER:100\nDATA:OFXSGML\nVERSION:102\n\n<OFX><BANKMSGSRSV1><STMTTRNRS><STMTRS><CURDEF>USD\n"
                "<BANKACCTFROM><BANKID>121000358<ACCTID>555<ACCTTYPE>CHECKING</BANKACCTFROM><BANKTRANLIST>\n")
        tail = "</BANKTRANLIST></STMTRS></STMTTRNRS></BANKMSGSRSV1></OFX>\n"
        cases = [
            # name, the transaction's elements, (payee, memo, amount) filed
            ("an empty memo before the amount",
             "<TRNTYPE>DEBIT\n<DTPOSTED>20240303\n<MEMO>\n<TRNAMT>-4.50\n<FITID>1\n<NAME>COFFEE BAR\n",
             ("COFFEE BAR", "", "-4.50")),
            ("an empty name before the memo",
             "<TRNTYPE>DEBIT\n<DTPOSTED>20240303\n<TRNAMT>-4.50\n<FITID>1\n<NAME>\n<MEMO>CARD 1234 COFFEE BAR\n",
             ("CARD 1234 COFFEE BAR", "CARD 1234 COFFEE BAR", "-4.50")),
            ("two empty elements in a row",
             "<TRNTYPE>DEBIT\n<NAME>\n<MEMO>\n<DTPOSTED>20240303\n<TRNAMT>-4.50\n<FITID>1\n",
             ("Debit", "", "-4.50")),
            ("an empty element closed as XML closes it",
             "<TRNTYPE>DEBIT<DTPOSTED>20240303<TRNAMT>-4.50<FITID>1<NAME>COFFEE BAR<MEMO></MEMO>",
             ("COFFEE BAR", "", "-4.50")),
        ]
        for name, elements, want in cases:
            with self.subTest(name):
                self.afresh()
                text = head + "<STMTTRN>\n" + elements + "</STMTTRN>\n" + tail
                _s, r, out = self.imp(self.data.write("empty.ofx", text), "--account", "Checking", "--bank")
                self.assertEqual((r["added"], r.get("note")), (1, None), out)
                self.assertEqual([(t["payee"], t["memo"], t["amount"]) for t in self.ledger()], [want])


class AccountColumns(ImportCase):
    """A CSV's account column that names more than one account says so, as a download of several accounts does."""

    def test_the_accounts_a_file_holds_are_told(self):
        two = [("2024-05-01", "Transfer to Savings", "-100.00", "900.00", "Checking"),
               ("2024-05-01", "Transfer from Checking", "100.00", "600.00", "Savings"),
               ("2024-05-03", "Grocer", "-20.00", "880.00", "Checking")]

        def csv_text(rows, header="Date,Description,Amount,Balance,Account Name", quote=""):
            return header + "\n" + "".join(",".join(quote + c + quote for c in r) + "\n" for r in rows)
        cases = [
            # name, file's text, the note, check
            ("without quotes", csv_text(two), TWO_ACCOUNTS, "unchecked"),
            ("quoted", csv_text(two, quote='"'), TWO_ACCOUNTS, "unchecked"),
            ("an account number column", csv_text(two, "Date,Description,Amount,Balance,Account"), TWO_ACCOUNTS,
             "unchecked"),
            ("one account", csv_text([r[:4] + ("NL26BUNQ2025126409",) for r in two[::2]]), None, "tied"),
            ("one account and blank cells", csv_text([two[0], two[2][:4] + ("",)]), None, "tied"),
        ]
        for name, text, note, check in cases:
            with self.subTest(name):
                self.afresh()
                path = self.data.write("export.csv", text)
                for args in (["--dry-run"], []):
                    _s, r, out = self.imp(path, "--account", "Everyday", "--bank", *args)
                    self.assertEqual((r.get("note"), r["check"]), (note, check), (args, out))
                self.assertEqual(r["added"], len(text.splitlines()) - 1)
                self.assertEqual(bool(self.ledger("balances.csv")), note is None)


class Importing(ImportCase):
    def test_refunds_beside_purchases_are_all_filed(self):
        # A purchase, its refund and the same purchase again, all on one day: none is a duplicate of another.
        _s, r, out = self.imp(fixture("refund_beside_purchase.csv"), "--account", "Bunq")
        self.assertEqual((r["ok"], r["added"], r["duplicates"]), (True, 4, 0), out)
        self.assertEqual(len(self.ledger()), 4)

    def test_a_row_without_a_payee_takes_its_memo(self):
        # Payee cells that hold nothing a person reads, in a file read a slice of lines at a time and in one read
        # a column at a time (it has quotes).
        rows = [("", "ATM 42"), ("   ", "Card  fee"), ("\x07\x1b", "Wire\tin"), ("Shop", "")]
        want = [("ATM 42", ""), ("Card fee", ""), ("Wire in", ""), ("Shop", "")]
        for name, quote in (("plain", ""), ("quoted", '"')):
            with self.subTest(name):
                self.afresh()
                path = self.data.write("blank-payees.csv", "Date,Payee,Memo,Amount\n" + "".join(
                    "2024-05-0%d,%s%s%s,%s,-%d.00\n" % (i + 1, quote, payee, quote, memo, i + 1)
                    for i, (payee, memo) in enumerate(rows)))
                _s, r, out = self.imp(path, "--account", "Checking")
                self.assertEqual(r["added"], 4, out)
                self.assertEqual([(t["payee"], t["memo"]) for t in self.ledger()], want)

    def test_import_list_skip_remove_and_again(self):
        # A dry run first: it guesses and writes nothing.
        _s, dry, _o = self.imp(fixture("debit_credit_newest_first.csv"), "--dry-run")
        self.assertTrue(dry["needs_account"])
        self.assertFalse(self.data.exists("ledger"))

        status, r, out = self.imp(fixture("debit_credit_newest_first.csv"), "--account", "Checking", "--bank")
        self.assertEqual(status, 0, out)
        self.assertEqual((r["ok"], r["added"], r["duplicates"], r["account"]), (True, 3, 0, "Checking"))
        self.assertEqual(len(self.ledger()), 3)
        balances = self.ledger("balances.csv")
        self.assertEqual([(b["account"], b["date"], b["balance"]) for b in balances],
                         [("Checking", "2024-03-09", "1300.00")])
        with open(self.data.path("ledger", "statements.csv"), encoding="utf-8") as f:
            self.assertIn("account", f.readline().rstrip("\n").split(","))

        records = self.listing()
        self.assertEqual(len(records), 1)
        rec = records[0]
        for k, v in {"file": "debit_credit_newest_first.csv", "account": "Checking", "kind": "bank",
                     "start": "2024-03-04", "end": "2024-03-09", "rows": "3", "added": "3", "check": "tied"}.items():
            self.assertEqual(rec[k], v)

        status, again, _o = self.imp(fixture("debit_credit_newest_first.csv"), "--account", "Checking")
        self.assertTrue(again["skipped"])
        self.assertEqual(len(self.ledger()), 3)

        status, out = self.data.run(TOOL, "--remove", rec["id"])
        self.assertEqual(status, 0, out)
        self.assertEqual(self.ledger(), [])
        self.assertFalse(self.data.exists("ledger/statements.csv"))
        self.assertEqual(self.ledger("balances.csv"), [])
        self.assertEqual(self.listing(), [])

        status, r, _o = self.imp(fixture("debit_credit_newest_first.csv"), "--account", "Checking")
        self.assertEqual(r["added"], 3)

    def test_a_file_imported_before_names_the_day_in_the_persons_form(self):
        for locale in (None, "de_DE", "ja_JP"):
            with self.subTest(locale=locale):
                self.afresh()
                self.data.money = locale
                forms = tavlib.day_forms(tools_support.DAY_FORMS[locale] if locale else "")
                _s, r, out = self.imp(fixture("comma_signed.csv"), "--account", "Checking")
                self.assertEqual(r["added"], 4, out)
                today = datetime.date.today()
                _s, again, _o = self.imp(fixture("comma_signed.csv"), "--account", "Checking")
                self.assertTrue(again["skipped"])
                self.assertIn(again["note"], ["already imported on %s into Checking" % tavlib.write_day(d, "medium", forms)
                                              for d in (today, datetime.date.today())])
                self.assertNotIn(today.isoformat(), again["note"])

    def test_removing_a_statement_keeps_what_another_holds(self):
        card = ("2024-12-02,COFFEE BAR,-4.50\n2024-12-05,GROCER,-61.20\n2024-12-09,COFFEE BAR,-4.50\n"
                "2024-12-14,BOOKSHOP,-18.00\n")
        part, whole = "december-card.csv", "december.csv"
        texts = {part: "Date,Description,Amount\n" + card,
                 whole: "Date,Description,Amount\n" + card + "2024-12-20,PHARMACY,-12.35\n2024-12-28,RESTAURANT,-48.00\n"}
        cases = [
            # name, files removed in turn, (ledger rows, files listed) after each removal
            ("the first", [part], [(6, ["december.csv"])]),
            ("the second", [whole], [(4, ["december-card.csv"])]),
            ("the first, then the second", [part, whole], [(6, ["december.csv"]), (0, [])]),
            ("the second, then the first", [whole, part], [(4, ["december-card.csv"]), (0, [])]),
        ]
        for name, removals, after in cases:
            with self.subTest(name):
                self.afresh()
                paths = {name: self.data.write(name, text) for name, text in texts.items()}
                for name, added in ((part, 4), (whole, 2)):
                    _s, r, out = self.imp(paths[name], "--account", "Visa", "--card")
                    self.assertEqual(r["added"], added, out)
                ids = {r["file"]: r["id"] for r in self.listing()}
                for name, (rows, listed) in zip(removals, after):
                    status, out = self.data.run(TOOL, "--remove", ids[name])
                    self.assertEqual(status, 0, out)
                    self.assertEqual(len(self.ledger()), rows, out)
                    records = self.listing()
                    self.assertEqual([r["file"] for r in records], listed)
                    # the rows a listed statement counts as added are the ledger's rows of it
                    self.assertEqual([int(r["added"]) for r in records],
                                     [sum(t["statement"] == r["id"] for t in self.ledger()) for r in records])
                    self.assertNotIn("held", records[0] if records else {})
                # a removed file imports again, and the ledger is whole again
                for name in removals:
                    _s, r, out = self.imp(paths[name], "--account", "Visa", "--card")
                    self.assertFalse(r.get("skipped"), out)
                self.assertEqual(len(self.ledger()), 6)

    def test_remove_unknown_id_fails_with_a_last_line(self):
        status, out = self.data.run(TOOL, "--remove", "nope")
        self.assertNotEqual(status, 0)
        self.assertIn("no imported statement", last_line(out))

    def test_rows_already_in_the_ledger_are_counted_not_added(self):
        self.imp(fixture("comma_signed.csv"), "--account", "Checking")
        overlap = self.data.write("overlap.csv", "Date,Description,Amount\n"
                                  "2024-03-02,COFFEE BAR,-4.50\n2024-03-02,COFFEE BAR,-4.50\n"
                                  "2024-03-02,COFFEE BAR,-4.50\n2024-03-09,NEW SHOP,-9.00\n")
        _s, dry, _o = self.imp(overlap, "--account", "Checking", "--dry-run")
        self.assertEqual(dry["duplicates"], 2)
        _s, r, _o = self.imp(overlap, "--account", "Checking")
        # Two of the three equal coffees were there; the third and the new shop go in.
        self.assertEqual((r["added"], r["duplicates"]), (2, 2))
        coffees = [t for t in self.ledger() if t["payee"] == "COFFEE BAR"]
        self.assertEqual(len(coffees), 3)
        self.assertEqual(len({t["key"] for t in self.ledger()}), 6)
        # The same file again is the same statement, whatever the account.
        _s, r, _o = self.imp(fixture("comma_signed.csv"), "--account", "Savings")
        self.assertTrue(r["skipped"])
        # Another account's rows are never duplicates.
        with open(fixture("comma_signed.csv"), encoding="utf-8") as f:
            copy = self.data.write("copy.csv", f.read() + "\n")
        _s, r, _o = self.imp(copy, "--account", "Savings")
        self.assertEqual((r["added"], r["duplicates"]), (4, 0))

    # Ledger lines as earlier versions of the importer filed them: the keys
    # must come out the same so a statement filed long ago is still found as
    # the same rows, and amounts keep their cents (one decimal, minus zero).
    FILED_STATEMENT = ("Date,Description,Amount,Balance,Memo\n"
                       "2024-01-02,Corner  Deli,-0.05,99.95,\n"
                       "2024-01-02,corner deli,-0.05,99.90,second\n"
                       "2024-01-03,\"ACME, Inc.\",12.5,112.40,\"say \"\"hi\"\"\"\n"
                       "2024-01-04,Big Payroll,1234567.89,1234680.29,\n"
                       "2024-01-05,Refund,-0,1234680.29,\n")
    FILED_LINES_DATA = [
        ("Checking", [
            "st:9a9a5f5e8dfbb1fb746d,2024-01-02,Checking,-0.05,Corner Deli,,,statement,e9e18a85c98e,",
            "st:840206b437ffd8693334,2024-01-02,Checking,-0.05,corner deli,second,,statement,e9e18a85c98e,",
            "st:0d87054048f3305d1398,2024-01-03,Checking,12.50,\"ACME, Inc.\",\"say \"\"hi\"\"\",,statement,"
            "e9e18a85c98e,",
            "st:49fb1009b63195d969f7,2024-01-04,Checking,1234567.89,Big Payroll,,,statement,e9e18a85c98e,",
            "st:1bc11737cc34d7370b45,2024-01-05,Checking,0.00,Refund,,,statement,e9e18a85c98e,"]),
        ('Joint, "Main"', [
            "st:907d0ad598f57f3937c6,2024-01-02,\"Joint, \"\"Main\"\"\",-0.05,Corner Deli,,,statement,e9e18a85c98e,",
            "st:1310129747fe72307979,2024-01-02,\"Joint, \"\"Main\"\"\",-0.05,corner deli,second,,statement,"
            "e9e18a85c98e,",
            "st:c5f4d46b0c78c6c8dd79,2024-01-03,\"Joint, \"\"Main\"\"\",12.50,\"ACME, Inc.\",\"say \"\"hi\"\"\",,"
            "statement,e9e18a85c98e,",
            "st:3b9c5e7a08912ac1fed6,2024-01-04,\"Joint, \"\"Main\"\"\",1234567.89,Big Payroll,,,statement,"
            "e9e18a85c98e,",
            "st:719b8244984a7d2df0dc,2024-01-05,\"Joint, \"\"Main\"\"\",0.00,Refund,,,statement,e9e18a85c98e,"]),
    ]

    def test_filed_lines_and_keys_stay_as_earlier_versions_wrote_them(self):
        header = "key,date,account,amount,payee,memo,category,source,statement,feed_id"
        for account, lines in self.FILED_LINES_DATA:
            with self.subTest(account=account):
                self.afresh()
                path = self.data.write("s.csv", self.FILED_STATEMENT)
                _s, r, _o = self.imp(path, "--account", account)
                self.assertEqual((r["added"], r["check"], r["out"], r["in"]), (5, "tied", 0.1, 1234580.39))
                with open(self.data.path("ledger", "transactions.csv"), encoding="utf-8", newline="") as f:
                    self.assertEqual(f.read(), "\n".join([header] + lines) + "\n")
                # Appended to an existing ledger, the same rows are found again.
                with open(path, "a", encoding="utf-8") as f:
                    f.write("2024-01-06,New Shop,-1.00,1234679.29,\n")
                _s, r, _o = self.imp(path, "--account", account)
                self.assertEqual((r["added"], r["duplicates"]), (1, 5))
        # An OFX row's key is its id, day and amount (a bank may number its ids afresh in every file); the rows
        # filed under the id alone still match (KnownByWhatTheyAre).
        _s, r, _o = self.imp(fixture("bank_sgml.ofx"), "--account", "Checking")
        self.assertEqual([t["key"] for t in self.ledger() if t["key"].startswith("ofx:")],
                         ["ofx:251250208424c7662263", "ofx:8c5b6533d4f4c8302e1a", "ofx:433213b6d4ce2d5387ff"])

    def test_failed_check_needs_force_and_is_stamped(self):
        status, r, _o = self.imp(fixture("does_not_add_up.txt"), "--account", "Checking")
        self.assertNotEqual(status, 0)
        self.assertFalse(r["ok"])
        self.assertTrue(r["needs_force"])
        self.assertFalse(self.data.exists("ledger/transactions.csv"))
        status, r, _o = self.imp(fixture("does_not_add_up.txt"), "--account", "Checking", "--force")
        self.assertTrue(r["ok"])
        self.assertIn("forced", self.listing()[0]["check"])
        self.assertEqual(self.ledger("balances.csv"), [])

    def test_values_that_begin_with_a_dash_are_values(self):
        _s, r, _o = self.imp(fixture("tabs.tsv"), "--account", "-Savings", "--dry-run")
        self.assertEqual(r["account"], "-Savings")
        status, out = self.data.run(TOOL, "balance", "-Odd name", "-50", "--as-of", "2024-02-01")
        self.assertEqual(status, 0, out)
        self.assertEqual(self.ledger("balances.csv")[0]["account"], "-Odd name")

    def test_account_is_guessed_from_the_last_statement_of_that_number(self):
        self.imp(fixture("bank_sgml.ofx"), "--account", "Everyday")
        with open(fixture("bank_sgml.ofx"), encoding="utf-8") as f:
            text = f.read()
        other = self.data.write("next.ofx", text.replace("<FITID>A3", "<FITID>A4").replace("20240315", "20240415"))
        _s, r, _o = self.imp(other, "--dry-run")
        self.assertEqual(r["account"], "Everyday")
        self.assertNotIn("needs_account", r)

    def test_typed_balances(self):
        cases = [
            ("plain", "1234.56", [], "1234.56"),
            ("thousands", "1,234.56", [], "1234.56"),
            ("blanks around", "  1,234.56 ", [], "1234.56"),
            ("minus", "-50", [], "-50.00"),
            ("dollars as the US writes them", "$1,234.56", [], "1234.56"),
            ("the plain form the application sends", "1650.5", [], "1650.50"),
            ("card owes", "300", ["--card"], "-300.00"),
        ]
        for i, (name, text, extra, stored) in enumerate(cases):
            with self.subTest(name):
                account = "Acct%d" % i
                status, out = self.data.run(TOOL, "balance", account, text, "--as-of", "2024-02-01", *extra)
                self.assertEqual(status, 0, out)
                row = [b for b in self.ledger("balances.csv") if b["account"] == account]
                self.assertEqual([(b["date"], b["balance"]) for b in row], [("2024-02-01", stored)])
        for bad in (["balance", "Checking", "lots", "--as-of", "2024-02-01"],
                    # the text around an amount, a guessed decimal comma, fractions of a cent: none is read
                    ["balance", "Checking", "1,234.56 $", "--as-of", "2024-02-01"],
                    ["balance", "Checking", "(50)", "--as-of", "2024-02-01"],
                    ["balance", "Checking", "1650,50", "--as-of", "2024-02-01"],
                    ["balance", "Checking", "12.345", "--as-of", "2024-02-01"],
                    ["balance", "Checking", "5", "--as-of", "Feb 31"],
                    ["balance", "Checking", "5", "--as-of", "2024-02-01 garbage"],
                    ["balance", "Checking", "5", "--as-of", ""],
                    ["balance", "Checking", "5", "--as-of", "1899-12-31"],
                    ["balance", "  ", "5", "--as-of", "2024-02-01"]):
            with self.subTest(bad=bad):
                status, out = self.data.run(TOOL, *bad)
                self.assertNotEqual(status, 0)
                self.assertTrue(last_line(out).startswith("error:"), out)
                self.assertNotIn("Checking", [b["account"] for b in self.ledger("balances.csv")])

    def test_replies_print_nothing_else(self):
        status, out = self.data.run(TOOL, fixture("comma_signed.csv"), "--json", "--account", "Checking")
        self.assertEqual(out.strip(), out.strip()[out.find("{"):])
        self.assertTrue(out.rstrip().endswith("}"))
        status, out = self.data.run(TOOL, "--list", "--json")
        self.assertEqual(json.loads(out)[0]["rows"], "4")


class TypedBalanceDays(unittest.TestCase):
    """A balance is what an account held on a day that has come: a typed balance dated after today is refused with a
    message and nothing is written. Today is fixed through PURSLET_TODAY."""

    class Folder(tools_support.DataFolder):
        def env(self):
            return dict(super().env(), PURSLET_TODAY="2026-06-15")

    def setUp(self):
        self.data = self.Folder()
        self.addCleanup(self.data.cleanup)
        self.data.run(TOOL, "balance", "Savings", "10", "--as-of", "2026-01-31")

    def test_a_balance_after_today_is_refused(self):
        cases = [  # (name, arguments after the amount, the day saved or None when refused)
            ("the day before", ["--as-of", "2026-06-14"], "2026-06-14"),
            ("today", ["--as-of", "2026-06-15"], "2026-06-15"),
            ("no day: today", [], "2026-06-15"),
            ("tomorrow", ["--as-of", "2026-06-16"], None),
            ("next year", ["--as-of", "2027-06-01"], None),
            ("a card, tomorrow", ["--as-of", "2026-06-16", "--card"], None),
        ]
        for i, (name, extra, saved) in enumerate(cases):
            with self.subTest(name):
                account = "Acct%d" % i
                before = self.data.read("ledger/balances.csv")
                status, out = self.data.run(TOOL, "balance", account, "42", *extra)
                if saved is None:
                    self.assertNotEqual(status, 0, out)
                    self.assertTrue(last_line(out).startswith("error: %s is after today (2026-06-15)" % extra[1]), out)
                    self.assertEqual(self.data.read("ledger/balances.csv"), before)
                else:
                    self.assertEqual(status, 0, out)
                    rows = list(csv.DictReader(self.data.read("ledger/balances.csv").splitlines()))
                    self.assertEqual([(r["date"], r["balance"]) for r in rows if r["account"] == account],
                                     [(saved, "42.00")])


class DryRunThenImport(ImportCase):
    """The import takes the rows a dry run of the same bytes kept, for the same account, kind and flip only."""

    KEPT = os.path.join(".cache", "statement-rows.bin")

    def mark_kept(self):
        """Put a hint into the kept reply, which only a reply made from the kept reading carries."""
        path = self.data.path(self.KEPT)
        with open(path, "rb") as f:
            data = f.read()
        data = data[:data.rindex(b"\n", 0, len(data) - 1) + 1]   # the sum is the last line, the header before it
        end = data.rindex(b"\n", 0, len(data) - 1)
        header = json.loads(data[end + 1:])
        header["result"]["hint"] = "from the dry run"
        data = data[:end + 1] + json.dumps(header).encode() + b"\n"
        with open(path, "wb") as f:
            # a hint the sum covers, as the dry run would have written it
            f.write(data + b"crc32 %08x\n" % zlib.crc32(data))

    def test_the_kept_reading_is_taken_only_for_what_it_was_made_for(self):
        cases = [
            # (name, the import's arguments, a change to the file between the two runs, taken)
            ("same account and kind", ["--account", "Checking", "--bank"], None, True),
            ("no kind given", ["--account", "Checking"], None, False),
            ("another account", ["--account", "Savings", "--bank"], None, False),
            ("another kind", ["--account", "Checking", "--card"], None, False),
            ("signs flipped", ["--account", "Checking", "--bank", "--flip"], None, False),
            ("the file changed", ["--account", "Checking", "--bank"], "2024-03-06,LATE SHOP,-1.00\n", False),
            ("a damaged kept file", ["--account", "Checking", "--bank"], "damage", False),
            # a ledger there before the dry run, its last line break missing; one that changed after it, holding
            # a row of the statement now
            ("a ledger before, no line break at its end", ["--account", "Checking", "--bank"], "no line break", True),
            ("rows filed after the dry run", ["--account", "Checking", "--bank"], "filed", True),
            # a file not changed for a while is known by its size, times and inode
            ("a file not changed for a while", ["--account", "Checking", "--bank"], "still", True),
            # the file rewritten with its size and modification time kept, or another file of the same name, size
            # and times reached through a linked folder pointed elsewhere
            ("the file rewritten in place, its size and time kept", ["--account", "Checking", "--bank"],
             "in place", False),
            ("another file through a linked folder", ["--account", "Checking", "--bank"], "relinked", False),
            # kept files that pass their sum but fail everything else, and what is not a file at all
            ("a kept file whose header is 100,000 deep", ["--account", "Checking", "--bank"], "deep", False),
            ("a kept file that is a pipe", ["--account", "Checking", "--bank"], "pipe", False),
        ]
        rewritten = ("SAFEWAY #1234 OAKLAND,-45.10", "SAFEWAY #1234 OAKLAND,-95.10")
        with open(fixture("comma_signed.csv"), encoding="utf-8") as f:
            statement = f.read()
        other = "Date,Description,Amount\n2024-03-02,COFFEE BAR,-4.50\n2024-02-01,RENT,-900.00\n"

        def file_other(change, account):
            self.imp(self.data.write("other.csv", other), "--account", account, "--bank")
            if change == "no line break":
                with open(self.data.path("ledger", "transactions.csv"), "rb+") as f:
                    f.truncate(os.path.getsize(f.name) - 1)

        for name, args, change, taken in cases:
            with self.subTest(name):
                self.afresh()
                path = self.data.write("statement.csv", statement)
                if change == "relinked":
                    first = self.data.write("in-a/statement.csv", statement)
                    self.data.write("in-b/statement.csv", statement.replace(*rewritten))
                    os.symlink("in-a", self.data.path("in"))
                    path = self.data.path("in", "statement.csv")
                if change == "no line break":
                    file_other(change, "Savings")
                elif change == "still":
                    time.sleep(3.2)
                _s, dry, _o = self.imp(path, "--dry-run", "--account", "Checking")
                self.assertEqual((dry["ok"], dry["kind"]), (True, "bank"))
                self.assertEqual(self.data.exists("ledger"), change == "no line break")
                self.mark_kept()
                if change == "filed":
                    file_other(change, "Checking")
                if change == "damage":
                    with open(self.data.path(self.KEPT), "r+b") as f:
                        f.seek(os.path.getsize(f.name) // 3)
                        f.write(b"\xff")
                elif change and "\n" in change:
                    with open(path, "a", encoding="utf-8") as f:
                        f.write(change)
                elif change == "in place":
                    st = os.stat(path)
                    with open(path, "r+", encoding="utf-8") as f:
                        f.write(statement.replace(*rewritten))
                    os.utime(path, ns=(st.st_atime_ns, st.st_mtime_ns))
                elif change == "relinked":
                    st = os.stat(first)
                    os.utime(self.data.path("in-b", "statement.csv"), ns=(st.st_atime_ns, st.st_mtime_ns))
                    os.remove(self.data.path("in"))
                    os.symlink("in-b", self.data.path("in"))
                elif change == "deep":
                    data = b"purslet-statement 4\n" + b"[" * 100000 + b"]" * 100000 + b"\n"
                    with open(self.data.path(self.KEPT), "wb") as f:
                        f.write(data + b"crc32 %08x\n" % zlib.crc32(data))
                elif change == "pipe":
                    os.remove(self.data.path(self.KEPT))
                    os.mkfifo(self.data.path(self.KEPT))
                status, got, _o = self.imp(path, *args)
                self.assertEqual(status, 0)
                self.assertEqual(got.get("hint") == "from the dry run", taken)
                # what is filed is what an import with no dry run before it files
                filed = self.ledger()
                statements = [{k: v for k, v in r.items() if k != "imported"} for r in self.listing()]
                self.afresh()
                path = self.data.write("statement.csv", statement.replace(*rewritten)
                                       if change in ("in place", "relinked")
                                       else statement + (change if change and "\n" in change else ""))
                if change in ("no line break", "filed"):
                    file_other(change, "Checking" if change == "filed" else "Savings")
                status, cold, _o = self.imp(path, *args)
                self.assertEqual(dict(cold, hint=None), dict(got, hint=None))
                self.assertEqual(self.ledger(), filed)
                self.assertEqual([{k: v for k, v in r.items() if k != "imported"} for r in self.listing()],
                                 statements)


class NewRows(unittest.TestCase):
    """Which of a statement's rows the ledger lacks, given what it holds of the statement's account and keys."""

    def test_rows_the_ledger_holds_are_left_out(self):
        from statement_import.ledger import new_rows
        from statement_import.statement import Table

        class Index:
            def __init__(self, candidates, filed_keys):
                self.candidates, self.filed_keys = candidates, set(filed_keys)

        def filed(key, day, amount, payee):
            return {"key": key, "account": "Checking", "date": day, "amount": amount, "payee": payee}

        rows = [("k1", "2024-03-01", -450, "COFFEE BAR"), ("k2", "2024-03-01", -450, "COFFEE BAR"),
                ("k3", "2024-03-02", -1000, "SHOP"), ("k4", "2024-03-03", -2000, "GARAGE")]
        cases = [
            ("nothing filed", [], [], ["k1", "k2", "k3", "k4"]),
            ("one of two equal purchases filed under another key", [filed("x1", "2024-03-01", -4.5, "Coffee Bar")],
             ["x1"], ["k2", "k3", "k4"]),
            ("a key filed, its row as filed", [filed("k3", "2024-03-02", -10.0, "SHOP")], ["k3"],
             ["k1", "k2", "k4"]),
            # a key the ledger holds under another account: never filed twice, even on a day the finder looks at
            ("a key filed elsewhere, on a day and amount of this account's", [filed("x3", "2024-03-02", -10.0, "X")],
             ["x3", "k3"], ["k1", "k2", "k4"]),
            ("a key filed elsewhere, on a day the finder does not look at", [], ["k4"], ["k1", "k2", "k3"]),
        ]
        table = Table([r[1] for r in rows], [r[2] for r in rows], [r[3] for r in rows], [""] * 4, list(range(4)),
                      [None] * 4)
        for name, candidates, filed_keys, want in cases:
            with self.subTest(name):
                got_table, got = new_rows(table, [r[0] for r in rows], "Checking", Index(candidates, filed_keys))
                self.assertEqual(got, want)
                self.assertEqual(got_table.date, [r[1] for r in rows if r[0] in want])


class Concurrency(ImportCase):
    def _start(self, path, account):
        return subprocess.Popen(
            ["/usr/bin/python3", "-I", os.path.join(tools_support.BIN_DIR, TOOL), path, "--json", "--account",
             account], cwd=self.data.root, env=self.data.env(), stdin=subprocess.DEVNULL,
            stdout=subprocess.PIPE, stderr=subprocess.STDOUT)

    def test_import_waits_for_the_lock_and_overlapping_imports_lose_nothing(self):
        os.makedirs(self.data.path("ledger"), mode=0o700)
        fd = os.open(self.data.path("ledger", ".lock"), os.O_RDWR | os.O_CREAT, 0o600)
        fcntl.flock(fd, fcntl.LOCK_EX)
        first = self._start(fixture("comma_signed.csv"), "Checking")
        time.sleep(0.6)
        self.assertIsNone(first.poll(), "the import did not wait for the lock")
        self.assertFalse(self.data.exists("ledger/transactions.csv"))
        fcntl.flock(fd, fcntl.LOCK_UN)
        os.close(fd)
        first.communicate(timeout=60)

        files = []
        for i in range(6):
            p = self.data.write("s%d.csv" % i, "Date,Description,Amount\n" + "".join(
                "2024-01-%02d,SHOP %d-%d,-%d.00\n" % (j + 1, i, j, i * 100 + j + 1) for j in range(20)))
            files.append(p)
        procs = [self._start(p, "Acct") for p in files]
        for p in procs:
            out = p.communicate(timeout=60)[0].decode()
            self.assertEqual(p.returncode, 0, out)
        self.assertEqual(len(self.ledger()), 124)
        self.assertEqual(len(self.listing()), 7)


if __name__ == "__main__":
    unittest.main()


class KnownByWhatTheyAre(ImportCase):
    """An OFX row already filed is one of the same account, id, day and amount; a file of several accounts is
    refused with them named."""

    JAN = [("20240105", "-4.50", "1", "COFFEE BAR"), ("20240110", "-9.00", "2", "DELI")]
    FEB = [("20240205", "-5.00", "1", "BAKERY"), ("20240210", "-7.00", "2", "BOOKSHOP")]

    def test_ids_numbered_afresh_in_every_file(self):
        old_key = tavlib.make_key("ofx", "Checking", "1")
        stored = ("key,date,account,amount,payee,memo,category,source,statement,feed_id\n"
                  "%s,2024-01-05,Checking,-4.50,COFFEE BAR #12,,,statement,old,\n" % old_key)
        cases = [
            # name, ledger before, files imported in turn, (added, already there) of the last
            ("January, then February numbered from 1 again", None, [self.JAN, self.FEB], (2, 0)),
            ("January, then a download of both months", None, [self.JAN, self.JAN + [
                ("20240205", "-5.00", "3", "BAKERY")]], (1, 2)),
            ("a row filed with its id alone matches its id, day and amount", stored, [self.JAN], (1, 1)),
            ("a row filed with its id alone on another day is another row", stored, [self.FEB], (2, 0)),
            ("a posted day moved by one day between two downloads is the row filed", None,
             [self.JAN, [("20240106", "-4.50", "1", "COFFEE BAR")] + self.JAN[1:]], (0, 2)),
            ("a row filed with its id alone, its posted day moved two days", stored,
             [[("20240107", "-4.50", "1", "COFFEE BAR")] + self.JAN[1:]], (1, 1)),
            ("the same id and amount a week later is another row", None,
             [self.JAN, [("20240112", "-4.50", "1", "COFFEE BAR")]], (1, 0)),
            ("the same id a day later with another amount is another row", None,
             [self.JAN, [("20240106", "-4.60", "1", "COFFEE BAR")]], (1, 0)),
        ]
        for name, ledger, files, (added, dups) in cases:
            with self.subTest(name):
                self.afresh()
                if ledger:
                    self.data.write("ledger/transactions.csv", ledger)
                for n, rows in enumerate(files):
                    path = self.data.write("month%d.ofx" % n, ofx_file(("555", rows)))
                    for args in (["--dry-run"], []):
                        _s, r, out = self.imp(path, "--account", "Checking", "--bank", *args)
                        self.assertTrue(r["ok"], out)
                self.assertEqual((r["added"], r["duplicates"]), (added, dups), out)
                self.assertEqual(len(self.ledger()), sum(1 for _ in ledger.splitlines()[1:]) + added
                                 if ledger else sum(len(f) for f in files) - dups)
                self.assertEqual(len({t["key"] for t in self.ledger()}), len(self.ledger()))

    def test_a_file_of_several_accounts_is_refused_with_them_named(self):
        cases = [
            ("two bank accounts", ofx_file(("1234555", self.JAN), ("98777", self.FEB)),
             ["checking ending 4555", "checking ending 8777"]),
            ("ids that meet in two accounts", ofx_file(("555", self.JAN), ("777", self.JAN)),
             ["checking ending 555", "checking ending 777"]),
        ]
        for name, text, named in cases:
            with self.subTest(name):
                self.afresh()
                path = self.data.write("both.ofx", text)
                for args in (["--dry-run"], []):
                    status, r, out = self.imp(path, "--account", "Checking", "--bank", *args)
                    self.assertFalse(r["ok"], out)
                    self.assertNotEqual(status, 0)
                    for words in named:
                        self.assertIn(words, r["error"])
                    self.assertNotIn("check", r)
                self.assertEqual(self.ledger(), [])

    def test_the_banks_transfer_type_is_kept(self):
        text = ofx_file(("555", [("20240105", "-300.00", "1", "ONLINE BANKING 4411")])).replace(
            "<TRNTYPE>DEBIT", "<TRNTYPE>XFER")
        _s, r, out = self.imp(self.data.write("xfer.ofx", text), "--account", "Checking", "--bank")
        self.assertEqual(r["added"], 1, out)
        self.assertEqual(self.filed(), [("ONLINE BANKING 4411", "XFER", "Transfer")])

    @needs_samples("statements")
    def test_real_files_of_several_accounts(self):
        for rel, count in (("ofx/ofxparser-multiple-accounts-xml200.ofx", 3),
                           ("ofx/rubyofx-v211-spec-bank-and-cc.ofx", 2)):
            with self.subTest(rel):
                _s, r, out = self.imp(os.path.join(SAMPLES_DIR, "statements", rel), "--account", "Acct", "--dry-run")
                self.assertFalse(r["ok"], out)
                self.assertIn("holds the statements of %d accounts" % count, r["error"])

    def test_an_account_without_rows_beside_one_with_rows(self):
        """The rows and the closing balance are the one account's; the other is named and nothing of it filed."""
        cases = [
            # file, rows, closing, what the note names
            (self.data.write("one.ofx", ofx_file(("555", self.JAN), ("777", []))), 2, None,
             "the file also names checking ending 777 with no rows: it is not filed"),
        ]
        if SAMPLES_DIR and os.path.isdir(os.path.join(SAMPLES_DIR, "statements", "ofx")):
            cases.append((os.path.join(SAMPLES_DIR, "statements", "ofx", "ofxparser-bb-two-stmtrs-cp1252.ofx"), 36,
                          4555.28, "the file also names checking ending 0005 (balance 0.00) with no rows"))
        for path, rows, closing, named in cases:
            with self.subTest(os.path.basename(path)):
                _s, r, out = self.imp(path, "--account", os.path.basename(path), "--bank")
                self.assertTrue(r["ok"], out)
                self.assertEqual((r["added"], r.get("closing")), (rows, closing), out)
                self.assertIn(named, r.get("note", ""), out)


class RemovalWithAnOlderList(ImportCase):
    """A statements.csv written before it recorded which filed rows each statement holds as well: a removed
    statement's rows within the days of another statement of the account stay with it, and the reply says so. The
    removal's preview tells the rows that leave and those that stay, and changes nothing."""

    CARD = ("2024-12-02,COFFEE BAR,-4.50\n2024-12-05,GROCER,-61.20\n2024-12-09,COFFEE BAR,-4.50\n"
            "2024-12-14,BOOKSHOP,-18.00\n")
    MORE = "2024-12-20,PHARMACY,-12.35\n2024-12-28,RESTAURANT,-48.00\n"

    def setup_two(self):
        part = self.data.write("december-card.csv", "Date,Description,Amount\n" + self.CARD)
        whole = self.data.write("december.csv", "Date,Description,Amount\n" + self.CARD + self.MORE)
        for path in (part, whole):
            self.imp(path, "--account", "Visa", "--card")
        return {r["file"]: r["id"] for r in self.listing()}

    def drop_held(self):
        path = self.data.path("ledger", "statements.csv")
        with open(path, encoding="utf-8", newline="") as f:
            rows = list(csv.DictReader(f))
        fields = [k for k in rows[0] if k != "held"]
        with open(path, "w", encoding="utf-8", newline="") as f:
            w = csv.DictWriter(f, fields, extrasaction="ignore", lineterminator="\n")
            w.writeheader()
            w.writerows(rows)

    def preview(self, sid):
        before = {name: self.data.read("ledger/" + name) for name in ("transactions.csv", "statements.csv")}
        status, out = self.data.run(TOOL, "--remove", sid, "--dry-run")
        self.assertEqual(status, 0, out)
        self.assertEqual({name: self.data.read("ledger/" + name) for name in before}, before)
        reply = json.loads(out)
        return reply["leave"], reply["stay"]

    def test_rows_in_another_statements_days_stay(self):
        cases = [
            # name, how statements.csv lost its column, removed, (leave, stay), rows left, words of the reply
            ("held known", None, "december-card.csv", (0, 4), 6, "4 rows another statement holds stayed"),
            ("held known, the other way", None, "december.csv", (2, 0), 4, None),
            ("an older list", "drop", "december-card.csv", (0, 4), 6, "4 rows within the days of another"),
            ("an older list an import has written since", "drop+import", "december-card.csv", (0, 4), 6,
             "4 rows within the days of another"),
        ]
        for name, older, removed, counts, rows, words in cases:
            with self.subTest(name):
                self.afresh()
                ids = self.setup_two()
                if older:
                    self.drop_held()
                if older == "drop+import":
                    self.imp(self.data.write("checking.csv", "Date,Description,Amount\n2024-12-03,RENT,-900.00\n"),
                             "--account", "Checking", "--bank")
                self.assertEqual(self.preview(ids[removed]), counts)
                status, out = self.data.run(TOOL, "--remove", ids[removed])
                self.assertEqual(status, 0, out)
                self.assertEqual(len([t for t in self.ledger() if t["account"] == "Visa"]), rows, out)
                if words:
                    self.assertIn(words, out)
                records = [r for r in self.listing() if r["account"] == "Visa"]
                self.assertEqual([int(r["added"]) for r in records],
                                 [sum(t["statement"] == r["id"] for t in self.ledger()) for r in records])

    def test_preview_of_an_unknown_id(self):
        status, out = self.data.run(TOOL, "--remove", "nope", "--dry-run")
        self.assertNotEqual(status, 0)
        self.assertIn("no imported statement", last_line(out))
