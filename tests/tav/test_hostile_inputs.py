"""Hostile and broken input to the ingesting tools: each is refused with a
clear last line or read the one right way, never ends in a traceback, and
leaves what was saved as it was."""

import base64
import csv
import http.server
import io
import json
import os
import shutil
import stat
import struct
import threading
import time
import unittest
import zipfile

import tools_support
from tools_support import rule_b, last_line, strict_import_result

IMPORT = "import_statements.py"
THIS_YEAR = time.gmtime().tm_year
DEEP = "[" * 100000 + "]" * 100000
# A tool that backtracks on a hostile line, or reads a device, runs far past this.
QUICK = 10


def statement(*lines, header="Date,Description,Amount"):
    return header + "\n" + "\n".join(lines) + "\n"


class HostileCase(unittest.TestCase):
    def setUp(self):
        self.data = tools_support.DataFolder()

    def tearDown(self):
        self.data.cleanup()

    def run_tool(self, script, *args, **kw):
        status, out = self.data.run(script, *args, **kw)
        self.assertNotIn("Traceback", out)
        return status, out

    def imp(self, path, *args):
        status, out = self.run_tool(IMPORT, path, "--json", "--account", "Checking", *args, timeout=30)
        reply = rule_b(out)
        self.assertIsNotNone(reply, out)
        result = reply["results"][0]
        strict_import_result(self, result)
        return status, result

    def ledger_rows(self):
        path = self.data.path("ledger", "transactions.csv")
        if not os.path.exists(path):
            return []
        with open(path, encoding="utf-8", newline="") as f:
            return list(csv.DictReader(f))

    def snapshot(self):
        """Every file of the data folder with its bytes."""
        out = {}
        for folder, _dirs, files in os.walk(self.data.root):
            for name in files:
                p = os.path.join(folder, name)
                if name == ".lock" or not stat.S_ISREG(os.lstat(p).st_mode):
                    continue
                with open(p, "rb") as f:
                    out[os.path.relpath(p, self.data.root)] = f.read()
        return out


class Statements(HostileCase):
    # (name, statement text, rows filed as (payee, amount), a text the note must hold)
    ROWS_LEFT_OUT = [
        ("an unquoted thousands comma splits the amount",
         statement("2024-01-05,Rent,1,234.56", "2024-01-06,Tea,-3.00"),
         [("Tea", "-3.00")], "line 2: the line has 4 cells but the header has 3"),
        ("a decimal comma in a file whose amounts use a point",
         statement("2024-01-05,Tea,-3.50", '2024-01-06,Cake,"-12,34"', "2024-01-07,Bun,-1.25"),
         [("Tea", "-3.50"), ("Bun", "-1.25")], "line 3: '-12,34' is not an amount"),
        ("grouping that fits no reading",
         statement("2024-01-05,Tea,-3.50", '2024-01-06,Cake,"1,234.5.6"'),
         [("Tea", "-3.50")], "line 3"),
        ("year zero", statement("0000-01-01,Old,-1.00", "2024-01-06,Tea,-3.00"),
         [("Tea", "-3.00")], "line 2: '0000-01-01' is not a date"),
        ("a four-digit year below 100 stays that year",
         statement("0024-01-05,Old,-1.00", "2024-01-06,Tea,-3.00"),
         [("Tea", "-3.00")], "line 2: the date 0024-01-05 is outside 1900 to %d" % (THIS_YEAR + 1)),
        ("the last day there is", statement("9999-12-31,Late,-1.00", "2024-01-06,Tea,-3.00"),
         [("Tea", "-3.00")], "line 2: the date 9999-12-31 is outside"),
        ("before 1900", statement("1899-12-31,Old,-1.00", "2024-01-06,Tea,-3.00"),
         [("Tea", "-3.00")], "line 2: the date 1899-12-31 is outside"),
        ("an amount of ten to the fifteenth", statement("2024-01-05,Big,1000000000000000.00", "2024-01-06,Tea,-3.00"),
         [("Tea", "-3.00")], "line 2"),
        ("a 25-digit amount", statement("2024-01-05,Big,-" + "1" * 25, "2024-01-06,Tea,-3.00"),
         [("Tea", "-3.00")], "line 2"),
        # a currency sign belongs before or after the digits, never among them
        ("a dollar sign inside the whole part", statement("2024-01-05,Cake,1$2.00", "2024-01-06,Tea,-3.00"),
         [("Tea", "-3.00")], "line 2: '1$2.00' is not an amount"),
        ("a dollar sign inside the cents", statement("2024-01-05,Tea,-3.00", "2024-01-06,Cake,12.3$4"),
         [("Tea", "-3.00")], "line 3: '12.3$4' is not an amount"),
        ("a euro sign inside a group", statement('2024-01-05,Cake,"1,0€00.00"', "2024-01-06,Tea,-3.00"),
         [("Tea", "-3.00")], "line 2: '1,0€00.00' is not an amount"),
    ]

    def test_bad_rows_are_left_out_with_their_lines(self):
        for name, text, filed, note in self.ROWS_LEFT_OUT:
            with self.subTest(name):
                self.data.cleanup()
                self.data = tools_support.DataFolder()
                path = self.data.write("in/statement.csv", text)
                # a line left out with an amount in it: the rows cannot tie, and go in only when forced
                status, result = self.imp(path)
                self.assertEqual((status, result.get("needs_force"), result.get("check")), (1, True, "failed"),
                                 result)
                self.assertEqual(self.ledger_rows(), [])
                status, result = self.imp(path, "--force")
                self.assertEqual(status, 0, result)
                self.assertIn(note, result.get("note", ""))
                self.assertEqual([(r["payee"], r["amount"]) for r in self.ledger_rows()], filed)

    def test_good_readings(self):
        # (name, amount cell, amount filed)
        cases = [("thousands and decimals", '"1,234.56"', "1234.56"),
                 ("lakh grouping", '"1,23,456.78"', "123456.78"),
                 ("just under the bound", "-999999999999.99", "-999999999999.99"),
                 ("a dollar sign before the digits", '"-$1,234.56"', "-1234.56"),
                 ("a dollar sign after the digits", "12.50$", "12.50")]
        for name, cell, want in cases:
            with self.subTest(name):
                self.data.cleanup()
                self.data = tools_support.DataFolder()
                path = self.data.write("in/s.csv", statement("2024-01-05,Pay," + cell))
                status, result = self.imp(path)
                self.assertEqual(status, 0, result)
                self.assertEqual([r["amount"] for r in self.ledger_rows()], [want])

    def test_control_characters_leave_payees(self):
        path = self.data.write("in/s.csv", statement("2024-01-05,\"Cof\x00fee\x1b[31m\tShop\x7f\",-3.00",
                                                      "2024-01-06,Tea\x0bTime,-1.00"))
        status, result = self.imp(path)
        self.assertEqual(status, 0, result)
        payees = [r["payee"] for r in self.ledger_rows()]
        self.assertEqual(payees, ["Cof fee [31m Shop", "Tea Time"])

    def test_refused_files_change_nothing(self):
        nines = "9" * 400
        ofx = ("OFXHEADER:100\n<OFX><BANKMSGSRSV1><STMTTRNRS><STMTRS><BANKACCTFROM><ACCTID>1234</BANKACCTFROM>"
               "<BANKTRANLIST><STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20240105<TRNAMT>-5.00<FITID>A1<NAME>Tea"
               "</STMTTRN></BANKTRANLIST><LEDGERBAL><BALAMT>%s<DTASOF>20240131</LEDGERBAL></STMTRS>"
               "</STMTTRNRS></BANKMSGSRSV1></OFX>\n")
        first = self.data.write("in/first.csv", statement("2024-01-02,Seed,-1.00"))
        self.assertEqual(self.imp(first)[0], 0)
        os.mkfifo(self.data.path("in", "x.csv"))
        os.symlink("/dev/zero", self.data.path("in", "zero.csv"))
        # (name, file, expected error)
        cases = [
            ("a closing balance of 400 nines", self.data.write("in/big.ofx", ofx % nines), "closing balance"),
            ("a closing balance written as infinity", self.data.write("in/inf.ofx", ofx % "1e999"),
             "closing balance"),
            ("a FIFO", self.data.path("in", "x.csv"), "not a regular file"),
            ("a link to /dev/zero", self.data.path("in", "zero.csv"), "not a regular file"),
        ]
        before = self.snapshot()
        for name, path, error in cases:
            with self.subTest(name):
                status, result = self.imp(path)
                self.assertNotEqual(status, 0)
                self.assertFalse(result["ok"])
                self.assertIn(error, result["error"])
                self.assertEqual(self.snapshot(), before)

    def test_an_ofx_year_one_is_not_widened(self):
        ofx = ("<OFX><BANKMSGSRSV1><STMTTRNRS><STMTRS><BANKTRANLIST>"
               "<STMTTRN><DTPOSTED>00010101<TRNAMT>-5.00<FITID>A1<NAME>Old</STMTTRN>"
               "<STMTTRN><DTPOSTED>20240105<TRNAMT>-6.00<FITID>A2<NAME>Tea</STMTTRN>"
               "</BANKTRANLIST></STMTRS></STMTTRNRS></BANKMSGSRSV1></OFX>\n")
        status, result = self.imp(self.data.write("in/s.ofx", ofx))
        self.assertEqual(status, 0, result)
        self.assertIn("the date 0001-01-01 is outside", result["note"])
        self.assertEqual([r["date"] for r in self.ledger_rows()], ["2024-01-05"])

    def test_a_ledger_file_that_cannot_be_read_is_not_rewritten(self):
        first = self.data.write("in/first.csv", statement("2024-01-02,Seed,-1.00"))
        self.assertEqual(self.imp(first)[0], 0)
        with open(self.data.path("ledger", "transactions.csv"), "ab") as f:
            f.write(b"k9,2024-01-03,Checking,-2.00,Caf\xe9,,,statement,x,\n")
        second = self.data.write("in/second.csv", statement("2024-01-09,Tea,-1.00"))
        before = self.snapshot()
        status, result = self.imp(second)
        self.assertNotEqual(status, 0)
        self.assertIn("ledger/transactions.csv cannot be read (not UTF-8 text", result["error"])
        with open(self.data.path("ledger", "statements.csv"), encoding="utf-8") as f:
            sid = next(csv.DictReader(f))["id"]
        status, out = self.run_tool(IMPORT, "--remove", sid)
        self.assertNotEqual(status, 0)
        self.assertIn("cannot be read", last_line(out))
        self.assertEqual(self.snapshot(), before)

    def test_typed_balances(self):
        # (amount typed, saved balance or None when refused)
        cases = [("1.2.3", None), ("1.234.5", None), ("12,34,5", None), ("9" * 400, None), ("inf", None),
                 ("1" * 25, None), ("1e308", None), ("1,234.56", "1234.56"), ("1.234,56", None),
                 ("0,99", None), ("1650.5", "1650.50")]
        for typed, saved in cases:
            with self.subTest(typed[:20]):
                status, out = self.run_tool(IMPORT, "balance", "Checking", typed, "--as-of", "2024-01-31")
                rows = list(csv.DictReader(self.data.read("ledger/balances.csv").splitlines())) \
                    if self.data.exists("ledger/balances.csv") else []
                if saved is None:
                    self.assertNotEqual(status, 0)
                    self.assertIn("is not an amount", last_line(out))
                    self.assertNotIn(typed, [r["balance"] for r in rows])
                else:
                    self.assertEqual(status, 0, out)
                    self.assertEqual(rows[-1]["balance"], saved)
        for day in ("0024-01-05", "9999-12-31"):
            status, out = self.run_tool(IMPORT, "balance", "Checking", "5", "--as-of", day)
            self.assertNotEqual(status, 0)
            self.assertIn("is outside 1900", last_line(out))


class Rules(HostileCase):
    BROKEN = [
        ("a trailing comma", b'{"rules": [{"match": "tea", "category": "Coffee"},]}'),
        ("truncated", b'{"rules": [{"match": "tea", "category": "Cof'),
        ("an invalid UTF-8 byte", b'{"rules": [{"match": "caf\xe9", "category": "Coffee"}]}'),
        ("UTF-16", '{"rules": [{"match": "tea", "category": "Coffee"}]}'.encode("utf-16")),
        ("nested too deeply", ('{"rules": ' + DEEP + "}").encode()),
        ("rules that are not a list", b'{"rules": 5}'),
    ]

    def test_a_rules_file_that_cannot_be_read_is_not_replaced(self):
        for name, raw in self.BROKEN:
            with self.subTest(name):
                with open(self.data.path("rules.json"), "wb") as f:
                    f.write(raw)
                for args in (("set", "blue bottle", "Coffee"), ("remove", "tea")):
                    status, out = self.run_tool("categorize_cli.py", *args)
                    self.assertNotEqual(status, 0)
                    self.assertIn("rules.json cannot be read", last_line(out))
                    with open(self.data.path("rules.json"), "rb") as f:
                        self.assertEqual(f.read(), raw)
                for args in (("rules", "--json"), ("categories", "--json")):
                    self.assertEqual(self.run_tool("categorize_cli.py", *args)[0], 0)

    def test_a_change_keeps_what_the_tool_does_not_know(self):
        doc = {"rules": [{"match": "tea", "category": "Coffee", "note": "mine"}, "a stray text"], "version": 2}
        self.data.write("rules.json", json.dumps(doc))
        self.assertEqual(self.run_tool("categorize_cli.py", "set", "blue bottle", "Coffee")[0], 0)
        saved = json.loads(self.data.read("rules.json"))
        self.assertEqual(saved["version"], 2)
        self.assertEqual(saved["rules"][:2], doc["rules"])
        self.assertEqual(saved["rules"][2], {"match": "blue bottle", "category": "Coffee"})

    def test_deep_account_names_are_no_traceback(self):
        self.data.write("accounts.json", '{"a": ' + DEEP + "}")
        for script, args in [("ingest.py", ()), ("ingest.py", ("--dry-run",)), ("simplefin_pull.py", ("status",)),
                             (IMPORT, ("--list", "--json"))]:
            self.run_tool(script, *args)


XLSX_NS = 'xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"'
XLSX_HEADER = '<row r="1"><c r="A1" t="inlineStr"><is><t>Name</t></is></c><c r="B1" t="inlineStr"><is><t>Amount</t></is></c></row>'
DATE_STYLE = ('<styleSheet %s><cellXfs count="2"><xf numFmtId="0"/><xf numFmtId="14"/></cellXfs></styleSheet>'
              % XLSX_NS)


def xlsx(rows, styles=None, shared=None, declaration=""):
    """A workbook of one sheet whose rows are given as their XML (after the sheet's XML `declaration`)."""
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("xl/worksheets/sheet1.xml", "%s<worksheet %s><sheetData>%s</sheetData></worksheet>"
                   % (declaration, XLSX_NS, rows))
        if styles:
            z.writestr("xl/styles.xml", styles)
        if shared is not None:
            z.writestr("xl/sharedStrings.xml", "<sst %s>%s</sst>" % (
                XLSX_NS, "".join("<si><t>%s</t></si>" % t for t in shared)))
    return out.getvalue()


def xlsx_row(n, name, cell, first=""):
    """Row n: an optional first cell, the name in a text cell, then `cell` (its XML, %(r)d the row)."""
    return '<row r="%d">%s<c t="inlineStr"><is><t>%s</t></is></c>%s</row>' % (n, first % {"r": n}, name, cell % {"r": n})


def rent_of(amount_cell):
    return xlsx(XLSX_HEADER + xlsx_row(2, "Rent", amount_cell))


def damaged(data, local, central, fmt, value):
    """The archive with one field of its first member's local and central headers overwritten."""
    out = bytearray(data)
    struct.pack_into(fmt, out, out.find(b"PK\x03\x04") + local, value)
    struct.pack_into(fmt, out, out.find(b"PK\x01\x02") + central, value)
    return bytes(out)


GOOD_XLSX = rent_of('<c r="B%(r)d"><v>1650</v></c>')
DATED = ('<c r="A%(r)d" s="1"><v>45292</v></c>', '<c r="A%(r)d"><v>45292</v></c>')


class Budgets(HostileCase):
    SAVED = {"lines": [{"name": "Phone", "kind": "spend", "saving": False, "monthly": 40, "categories": ["Phone"]}],
             "income": 0, "source": "typed in the app"}
    # (name, file name, content, the lines read {name: monthly}, or the text of the refusal)
    IMPORTS = [
        ("a run of blanks in an amount cell", "b.csv", "Name,Amount\nRent,1" + " " * 2000 + "x\nFood,50\n",
         'line 2 of b.csv: the amount of Rent is "1 x", which does not read as an amount'),
        ("a run of blanks in a typed line", "b.txt", "Rent" + " " * 300 + "1x\nFood" + " " * 300 + "50\n",
         {"Food": 50}),
        ("a name of thousands of words", "b.txt", "Rent" + " a" * 3000 + " 50\n", {"Rent" + " a" * 3000: 50}),
        ("a split thousands comma under a header", "b.csv", "Name,Amount\nRent,1,650\n",
         "line 2 of b.csv has 3 cells but the header has 2"),
        ("a split thousands comma without a header", "b.csv", "Rent,1,650\nFood,50\n",
         "line 1 of b.csv has more than one amount for Rent (1 and 650)"),
        ("a quoted thousands comma", "b.csv", 'Name,Amount\nRent,"1,650"\n', {"Rent": 1650}),
        ("a typed amount past the limits", "b.txt", "Rent 99999999999999999\n",
         "line 1 of b.txt: the amount of Rent is too large"),
        ("a typed amount that fits no reading", "b.txt", "Rent 1.2.3\n", "the amount of Rent does not read"),
        ("a currency sign inside a typed amount", "b.txt", "Food 50\nRent 1,200$.50\n",
         "line 2 of b.txt: the amount of Rent does not read as a number (1,200$.50)"),
        ("a currency sign inside an amount cell", "b.csv", 'Name,Amount\nRent,"1,200$.50"\n',
         "line 2 of b.csv: the amount of Rent does not read as a number (1,200$.50)"),
        ("a currency sign inside a spreadsheet's text", "b.xlsx", rent_of('<c r="B%(r)d" t="inlineStr"><is><t>'
                                                                           '1,200$.50</t></is></c>'),
         "row 2 of b.xlsx: the amount of Rent does not read as a number (1,200$.50)"),
        ("currency signs before and after amounts", "b.txt", "Rent: $1,650\nGym 30$\nTea 5 \u20ac\n",
         {"Rent": 1650, "Gym": 30, "Tea": 5}),
        ("a cell longer than the csv module takes", "b.csv", 'Name,Amount\nRent,"' + "x" * 200000 + '"\n',
         "b.csv cannot be read (line 2: field larger than field limit"),
        ("a text larger than any budget", "b.csv", "Name,Amount\n" + "x1," * 1000000,
         "b.csv is too large to be a budget"),
        ("1e300", "b.xlsx", rent_of('<c r="B%(r)d"><v>1e300</v></c>'), "row 2 of b.xlsx: the amount of Rent is too large"),
        ("1e400", "b.xlsx", rent_of('<c r="B%(r)d"><v>1e400</v></c>'), "the amount of Rent is too large (inf)"),
        ("NaN", "b.xlsx", rent_of('<c r="B%(r)d"><v>NaN</v></c>'), "the amount of Rent is not a number"),
        ("minus infinity", "b.xlsx", rent_of('<c r="B%(r)d"><v>-inf</v></c>'), "the amount of Rent is too large"),
        ("400 digits", "b.xlsx", rent_of('<c r="B%(r)d"><v>' + "9" * 400 + "</v></c>"), "too large"),
        ("TRUE", "b.xlsx", rent_of('<c r="B%(r)d" t="b"><v>1</v></c>'), "the amount of Rent is TRUE, not an amount"),
        ("a formula without its result", "b.xlsx", rent_of('<c r="B%(r)d"><f>B3*2</f></c>'),
         "the amount of Rent is a formula whose result was never saved"),
        ("a formula with its result", "b.xlsx", rent_of('<c r="B%(r)d"><f>1600+50</f><v>1650</v></c>'),
         {"Rent": 1650}),
        ("a shared text of index -1", "b.xlsx",
         xlsx(XLSX_HEADER + '<row r="2"><c r="A2" t="s"><v>-1</v></c><c r="B2"><v>5</v></c></row>', shared=["Rent"]),
         "cell A2 refers to a text that is not in the file"),
        ("date serials in the first column", "b.xlsx",
         xlsx(xlsx_row(1, "Rent", '<c><v>1650</v></c>', DATED[0]) + xlsx_row(2, "Groceries", '<c><v>600</v></c>',
                                                                             DATED[0]), styles=DATE_STYLE),
         {"Rent": 1650, "Groceries": 600}),
        ("numbers in the first column that nothing marks as dates", "b.xlsx",
         xlsx(xlsx_row(1, "Rent", '<c><v>1650</v></c>', DATED[1])),
         "row 1 of b.xlsx has more than one amount for Rent (45292 and 1650)"),
        ("a bad CRC", "b.xlsx", damaged(GOOD_XLSX, 14, 16, "<I", 0xDEADBEEF), "it is damaged: Bad CRC-32"),
        ("a size smaller than the member", "b.xlsx", damaged(GOOD_XLSX, 22, 24, "<I", 10), "it is damaged"),
        ("an encrypted member", "b.xlsx", damaged(GOOD_XLSX, 6, 8, "<H", 1), "protected by a password"),
        ("compression method 98", "b.xlsx", damaged(GOOD_XLSX, 8, 10, "<H", 98), "cannot read (method 98)"),
        # the encoding a sheet declares picks the codec its text is read with
        ("an unknown encoding", "b.xlsx", xlsx(XLSX_HEADER, declaration='<?xml version="1.0" encoding="UTF-9"?>'),
         "the spreadsheet's contents could not be read (unknown encoding: UTF-9)"),
        ("a codec that is no text encoding", "b.xlsx",
         xlsx(XLSX_HEADER, declaration='<?xml version="1.0" encoding="rot13"?>'),
         "the spreadsheet's contents could not be read ('rot13' is not a text encoding"),
        ("a multi-byte encoding the reader does not take", "b.xlsx",
         xlsx(XLSX_HEADER, declaration='<?xml version="1.0" encoding="utf-7"?>'),
         "the spreadsheet's contents could not be read (multi-byte encodings are not supported)"),
        # a line's amount in the period the file gives it
        ("a period column", "b.tsv", "Name\tAmount\tPeriod\nHoliday\t2400\tyearly\nGym\t10\tweekly\n"
                                     "Rent\t1650\t\nTea\t5\tper week\n",
         {"Holiday": 200, "Gym": 43.33, "Rent": 1650, "Tea": 21.67}),
        ("a period in a row without a header", "b.tsv", "Holiday\t2400\tyearly\nFood\t50\n",
         {"Holiday": 200, "Food": 50}),
        ("a spreadsheet's period column", "b.xlsx",
         xlsx('<row r="1"><c t="inlineStr"><is><t>Name</t></is></c><c t="inlineStr"><is><t>Amount</t></is></c>'
              '<c t="inlineStr"><is><t>Frequency</t></is></c></row>'
              + xlsx_row(2, "Holiday", '<c><v>2400</v></c><c t="inlineStr"><is><t>Annually</t></is></c>')),
         {"Holiday": 200}),
        ("a period no line has", "b.csv", "Name,Amount,Period\nHoliday,2400,quarterly\n",
         'line 2 of b.csv: the period of Holiday is "quarterly"; give it as a month, a year or a week'),
        # a period the amount's cell names: the line's period column may repeat it, not contradict it; it stands
        # before the amount column's heading
        ("a cell's period against the period column", "b.csv",
         "Name,Amount,Period\nCar insurance,1650 a year,monthly\n",
         'line 2 of b.csv: the amount of Car insurance is "1650 a year" but its period is "monthly"; give the line '
         'one period'),
        ("a spreadsheet cell's period against the period column", "b.xlsx",
         xlsx('<row r="1"><c t="inlineStr"><is><t>Name</t></is></c><c t="inlineStr"><is><t>Amount</t></is></c>'
              '<c t="inlineStr"><is><t>Period</t></is></c></row>'
              + xlsx_row(2, "Holiday", '<c t="inlineStr"><is><t>50/wk</t></is></c>'
                                       '<c t="inlineStr"><is><t>Annually</t></is></c>')),
         'row 2 of b.xlsx: the amount of Holiday is "50/wk" but its period is "Annually"; give the line one period'),
        ("a cell's period against a period of its row without a header", "b.tsv",
         "Food\t50\nCar insurance\t1650 a year\tmonthly\n",
         'line 2 of b.tsv: the amount of Car insurance is "1650 a year" but its period is "monthly"; give the line '
         'one period'),
        ("a cell's period that the period column repeats", "b.csv",
         "Name,Amount,Period\nCar insurance,1650 a year,yearly\nGym,10 a week,\n",
         {"Car insurance": 137.5, "Gym": 43.33}),
        ("cells' periods under a yearly heading", "b.csv", "Name,Yearly\nCar insurance,1200 a year\nGym,50 a month\n"
                                                          "Holiday,2400\n",
         {"Car insurance": 100, "Gym": 50, "Holiday": 200}),
    ]

    def test_imports_are_read_right_or_refused_by_line(self):
        saved = json.dumps(self.SAVED)
        for name, file_name, content, want in self.IMPORTS:
            with self.subTest(name):
                self.data.write("budget.json", saved)
                path = os.path.join(self.data.base, file_name)
                with open(path, "wb") as f:
                    f.write(content.encode("utf-8") if isinstance(content, str) else content)
                status, out = self.run_tool("budget_cli.py", "import", path, timeout=QUICK)
                if isinstance(want, str):
                    self.assertNotEqual(status, 0)
                    self.assertTrue(last_line(out).startswith("error: "), out)
                    self.assertIn(want, last_line(out))
                    self.assertEqual(self.data.read("budget.json"), saved)
                else:
                    self.assertEqual(status, 0, out)
                    lines = {l["name"]: l["monthly"] for l in json.loads(self.data.read("budget.json"))["lines"]}
                    self.assertEqual(lines, dict(want, Phone=40))

    def test_the_longest_list_over_a_large_ledger_ends_in_seconds(self):
        # every line is guessed from the ledger's payees: the ledger is read once, not once a line
        self.data.write("ledger/transactions.csv", "key,date,account,amount,payee,memo,category,source,statement,"
                        "feed_id\n" + "".join("k%d,2025-03-%02d,Checking,-%d.00,SHOP %d,,,statement,s1,\n"
                                              % (i, i % 28 + 1, i % 90 + 1, i % 3000) for i in range(30000)))
        path = self.data.write("in/b.txt", "".join("Qzx%d %d\n" % (i, i + 1) for i in range(500)))
        status, out = self.run_tool("budget_cli.py", "import", path, timeout=QUICK)
        self.assertEqual(status, 0, out)
        self.assertIn("Read 500 lines", out)

    def test_only_a_regular_file_is_read(self):
        os.mkfifo(os.path.join(self.data.base, "fifo.csv"))
        os.symlink("/dev/zero", os.path.join(self.data.base, "zero.csv"))
        for name in ("fifo.csv", "zero.csv"):
            with self.subTest(name):
                status, out = self.run_tool("budget_cli.py", "import", os.path.join(self.data.base, name),
                                            timeout=QUICK)
                self.assertNotEqual(status, 0)
                self.assertEqual(last_line(out), "error: %s is not a regular file; choose a spreadsheet, a CSV or a "
                                                 "text list" % name)
                self.assertFalse(self.data.exists("budget.json"))


BROKEN_STORES = [
    ("NaN", '{"A": [{"date": "2026-01-02", "source": "typed", "positions": [{"symbol": "X", "value": NaN}]}]}',
     "it holds NaN"),
    ("1e400", '{"A": [{"date": "2026-01-02", "source": "typed", "positions": [{"symbol": "X", "value": 1e400}]}]}',
     "it holds the number 1e400"),
    ("400 digits", '{"A": [{"date": "2026-01-02", "positions": [{"value": %s}]}]}' % ("9" * 400), "it holds the number 999999999999… (400 digits)"),
    ("nested too deeply", '{"A": %s}' % DEEP, "nested too deeply"),
]

# What the holdings tool says of the same stores, where it names the position whose number is not finite.
HOLDINGS_WHY = {
    "NaN": "is not as the holdings tool writes it: the value of X in the snapshot of A on 2026-01-02 is NaN, not a "
           "finite number",
    "1e400": "is not as the holdings tool writes it: the value of X in the snapshot of A on 2026-01-02 is infinite "
             "or past a double, not a finite number",
    "400 digits": "is not as the holdings tool writes it: the value of position 1 in the snapshot of A on "
                  "2026-01-02 is infinite or past a double, not a finite number",
}


class Stores(HostileCase):
    def test_a_broken_budget_is_named_and_kept(self):
        text_list = self.data.write("in/b.txt", "Rent 1650\n")
        for name, text, why in BROKEN_STORES:
            text = text.replace('"A"', '"lines"', 1)
            for args in (("add", "Food", "Coffee"), ("import", text_list)):
                with self.subTest(name, command=args[0]):
                    self.data.write("budget.json", text)
                    status, out = self.run_tool("budget_cli.py", *args, timeout=QUICK)
                    self.assertNotEqual(status, 0)
                    self.assertIn("error: budget.json could not be read (" + why, last_line(out))
                    self.assertEqual(self.data.read("budget.json"), text)

    def test_broken_holdings_are_named_and_kept(self):
        body = json.dumps({"account": "B", "date": "2026-01-03", "positions": []})
        positions = os.path.join(tools_support.FIXTURES, "positions_no_date.csv")
        for name, text, why in BROKEN_STORES:
            for args, stdin in ((("list", "--json"), None), (("positions",), None), (("save",), body),
                                (("import", positions, "--json", "--map", "positions_no_date=A"), None),
                                (("import", positions, "--json", "--dry-run"), None)):
                with self.subTest(name, command=args[0], dry_run="--dry-run" in args):
                    self.data.write("holdings.json", text)
                    status, out = self.run_tool("holdings_cli.py", *args, stdin=stdin, timeout=QUICK)
                    self.assertNotEqual(status, 0)
                    said = rule_b(out)["error"] if args[0] == "import" else last_line(out)
                    self.assertIn("holdings.json " + HOLDINGS_WHY.get(name, "could not be read (" + why), said)
                    self.assertEqual(self.data.read("holdings.json"), text)

    def test_a_ledger_cell_past_the_csv_modules_limit_is_read_by_every_reader(self):
        # A filed memo of 200,000 characters (longer than the csv module's own limit of 128 KiB), in the ledger and
        # in the statements list: every reader takes it, and the row stays.
        long = "x" * 200000
        ledger = ("key,date,account,amount,payee,memo,category,source,statement,feed_id\n"
                  "k1,2026-01-05,Checking,-4.50,Coffee,%s,,statement,s1,\n" % long)
        listing = ("id,file,account,kind,start,end,rows,added,check,format,opening,closing,sha256,imported,number,"
                   "note,held\ns1,old.csv,Checking,bank,2026-01-05,2026-01-05,1,1,tied,csv,,,abc,2026-01-06,,%s,\n"
                   % long)
        statement = self.data.write("in/jan.csv", "Date,Description,Amount\n2026-01-07,Deli,-9.00\n")
        runs = [("budget_cli.py", ("suggest",)), ("budget_cli.py", ("guess", "Zzyzx Place", "")),
                ("budget_cli.py", ("import", self.data.write("in/b.txt", "Zzyzx Place 50\n"))),
                ("ingest.py", ("--dry-run",)), ("ingest.py", ()), ("import_statements.py", ("--list", "--json")),
                ("import_statements.py", (statement, "--json", "--account", "Checking", "--dry-run")),
                ("import_statements.py", (statement, "--json", "--account", "Checking")),
                ("data_transfer.py", ("pack", os.path.join(self.data.base, "pack.zip"), "--from", "Here"))]
        self.data.write("ledger/transactions.csv", ledger)
        self.data.write("ledger/statements.csv", listing)
        for script, args in runs:
            with self.subTest(command=" ".join((script,) + args[:1])):
                status, out = self.run_tool(script, *args, timeout=QUICK)
                self.assertEqual(status, 0, out[-300:])
                self.assertNotIn("field larger", out)
        self.assertIn('"transactions": 2', out)
        status, out = self.run_tool("import_statements.py", "--list", "--json", timeout=QUICK)
        sid = [r["id"] for r in json.loads(out) if r["id"] != "s1"][0]
        status, out = self.run_tool("import_statements.py", "--remove", sid, timeout=QUICK)
        self.assertEqual(status, 0, out[-300:])
        self.assertEqual(self.data.read("ledger/transactions.csv"), ledger)


POSITIONS_HEADER = "Symbol,Description,Quantity,Price,Value\n"
DEEP_OFX = "OFXHEADER:100\n<OFX>" + "<INVSTMTRS>" * 5000


class Positions(HostileCase):
    # (name, file name, content, the one position read, or the text of the error)
    FILES = [
        ("an account heading with a run of blanks", "p.csv", "Account: a" + " " * 100000 + "b\n",
         "no positions found"),
        ("decimal commas throughout", "p.csv", POSITIONS_HEADER + 'VTI,Total,"1,5","200,00","300,00"\n',
         {"symbol": "VTI", "description": "Total", "shares": 1.5, "price": 200, "value": 300}),
        ("a point for thousands and a decimal comma", "p.csv", POSITIONS_HEADER + 'VTI,Total,"1.234,56",,\n',
         {"symbol": "VTI", "description": "Total", "shares": 1234.56}),
        ("thousands commas that the value confirms", "p.csv", POSITIONS_HEADER + 'VTI,Total,"1,500",200,"300,000"\n',
         {"symbol": "VTI", "description": "Total", "shares": 1500, "price": 200, "value": 300000}),
        ("a value of 1e20", "p.csv", POSITIONS_HEADER + "VTI,Total,1,,100000000000000000000\n",
         "line 2 of p.csv: the value of VTI is too large"),
        ("a value of 400 digits", "p.csv", POSITIONS_HEADER + "VTI,Total,1,," + "9" * 400 + "\n",
         "line 2 of p.csv: the value of VTI is too large"),
        ("a cell longer than the csv module takes", "p.csv", POSITIONS_HEADER + 'VTI,"' + "x" * 200000 + '",1,,\n',
         "p.csv cannot be read (line 2: field larger than field limit"),
        ("an OFX nested too deeply", "p.ofx", DEEP_OFX, "nested too deeply"),
        ("an OFX of unclosed comments", "p.ofx", "OFXHEADER:100\n<OFX>" + "<!--" * 200000,
         "no investment statement"),
    ]

    def imports(self, path):
        """The dry run's and the import's (status, reply)."""
        out = []
        for extra in (("--dry-run",), ("--map", "p=Brokerage")):
            status, text = self.run_tool("holdings_cli.py", "import", path, "--json", *extra, timeout=QUICK)
            reply = rule_b(text)
            self.assertIsNotNone(reply, text)
            out.append((status, reply))
        return out

    def test_files_are_read_right_or_refused_alike_in_the_dry_run(self):
        for name, file_name, content, want in self.FILES:
            with self.subTest(name):
                if self.data.exists("holdings.json"):
                    os.remove(self.data.path("holdings.json"))
                path = self.data.write("in/" + file_name, content)
                (dry_status, dry), (status, reply) = self.imports(path)
                if isinstance(want, str):
                    self.assertEqual((dry_status, status), (1, 1))
                    self.assertIn(want, reply["error"])
                    self.assertEqual(dry["error"], reply["error"])
                    self.assertFalse(self.data.exists("holdings.json"))
                else:
                    self.assertEqual((dry_status, status), (0, 0), reply)
                    self.assertEqual(dry["accounts"][0]["total"], reply["accounts"][0]["total"])
                    stored = json.loads(self.data.read("holdings.json"))["Brokerage"][0]["positions"]
                    self.assertEqual(stored, [want])

    def test_only_a_regular_file_is_read(self):
        os.mkfifo(self.data.path("fifo.csv"))
        os.symlink("/dev/zero", self.data.path("zero.csv"))
        for name in ("fifo.csv", "zero.csv"):
            with self.subTest(name):
                for status, reply in self.imports(self.data.path(name)):
                    self.assertEqual(status, 1)
                    self.assertIn("%s is not a regular file" % name, reply["error"])
        self.assertFalse(self.data.exists("holdings.json"))

    def test_a_typed_number_past_the_limits_is_refused(self):
        body = {"account": "A", "date": "2026-01-02",
                "positions": [{"symbol": "X", "description": "", "shares": 1, "price": 1e300}]}
        status, out = self.run_tool("holdings_cli.py", "save", stdin=json.dumps(body))
        self.assertEqual(status, 1)
        self.assertEqual(last_line(out), "error: position 1: price is too large (1e+300)")
        self.assertFalse(self.data.exists("holdings.json"))


class DataFiles(HostileCase):
    INBOX = "ledger/inbox/2026-01-01-simplefin-"
    # (a file of the data folder, the tools that read it, each as its command line)
    READERS = [
        ("rules.json", [("gen_ledger.py",), ("budget_cli.py", "suggest"), ("categorize_cli.py", "rules", "--json")]),
        ("tav.json", [("gen_today.py",), ("gen_accounts.py",)]),
        ("accounts.json", [("gen_ledger.py",), ("ingest.py",)]),
        ("budget.json", [("gen_budget.py",), ("categorize_cli.py", "categories", "--json")]),
        ("cards.json", [("gen_cards.py",)]),
        ("holdings.json", [("holdings_cli.py", "list", "--json"), ("gen_today.py",), ("gen_accounts.py",),
                           ("gen_holdings.py",)]),
        ("ledger/transactions.csv", [("gen_spend_calendar.py",), ("cards_cli.py", "suggest", "--json")]),
        ("ledger/statements.csv", [("gen_ledger.py",), ("ingest.py",)]),
        ("ledger/balances.csv", [("gen_accounts.py",)]),
        (INBOX + "transactions.csv", [("budget_cli.py", "suggest")]),
        (INBOX + "balances.csv", [("gen_today.py",)]),
    ]

    def test_only_a_regular_file_of_a_bounded_size_is_read(self):
        """A FIFO would keep a reader waiting for ever, a device would fill the memory, and so would a file far
        larger than any the person or the tools write: each is named and refused at once."""
        def fifo(path):
            os.mkfifo(path)

        def zero(path):
            os.symlink("/dev/zero", path)

        def huge(path):
            with open(path, "wb") as f:
                f.truncate(1 << 30)   # sparse: it takes no room

        for name, readers in self.READERS:
            for kind, make, said in (("a FIFO", fifo, "is not a regular file"),
                                     ("a link to /dev/zero", zero, "is not a regular file"),
                                     ("a file of 1 GiB", huge, "is larger than")):
                self.data.cleanup()
                self.data = tools_support.DataFolder()
                self.data.write("ledger/transactions.csv", "key,date,account,amount,payee,memo,category,source,"
                                "statement,feed_id\nk1,2026-01-02,Checking,-5.00,SHOP,,,statement,s1,\n")
                path = self.data.path(name)
                os.makedirs(os.path.dirname(path), exist_ok=True)
                if os.path.lexists(path):
                    os.remove(path)
                make(path)
                for args in readers:
                    with self.subTest(name, kind=kind, tool=" ".join(args)):
                        status, out = self.run_tool(*args, timeout=QUICK)
                        self.assertNotEqual(status, 0, out)
                        self.assertIn(name, last_line(out))
                        self.assertIn(said, last_line(out))


class FeedAndPageFiles(HostileCase):
    """The bank feed's own files in the home folder and the rendered pages: a FIFO or a link to /dev/zero in their
    place is never waited on or read, and the tool answers at once as it does for a missing or broken file."""

    def test_no_file_kind_keeps_a_reader_waiting(self):
        feed = os.path.join(self.data.home, ".config", "purslet")
        # (the file, the tool run, what it answers)
        readers = [
            (os.path.join(feed, "simplefin_state.json"), ("simplefin_pull.py", "status"), 0, "access URL: configured"),
            (os.path.join(feed, "simplefin_access_url"), ("simplefin_pull.py", "pull"), 1,
             "error: the access link file cannot be read"),
            (self.data.path("today.html"), ("theme_lib.py", "apply"), 0, None),
        ]
        for path, args, status_wanted, said in readers:
            for kind, make in (("a FIFO", os.mkfifo), ("a link to /dev/zero", lambda p: os.symlink("/dev/zero", p))):
                with self.subTest(os.path.basename(path), kind=kind):
                    shutil.rmtree(feed, ignore_errors=True)
                    os.makedirs(feed)
                    with open(os.path.join(feed, "simplefin_access_url"), "w") as f:
                        f.write("https://user:pw@127.0.0.1:9/simplefin\n")
                    if os.path.lexists(path):
                        os.remove(path)
                    make(path)
                    status, out = self.run_tool(*args, timeout=QUICK)
                    self.assertEqual(status, status_wanted, out)
                    if said:
                        self.assertIn(said, out)
                    os.remove(path)


class Help(HostileCase):
    def test_every_tool_answers_help_with_its_usage(self):
        for script in (IMPORT, "categorize_cli.py", "simplefin_pull.py", "ingest.py"):
            with self.subTest(script):
                status, out = self.run_tool(script, "--help")
                self.assertEqual(status, 0, out)
                self.assertTrue(out.startswith("usage: " + script), out)


class Bridge(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def do_GET(self):
        srv = self.server
        if srv.trickle:
            self.send_response(200)
            self.send_header("Content-Length", "1000")
            self.end_headers()
            try:
                for _ in range(1000):
                    self.wfile.write(b" ")
                    self.wfile.flush()
                    time.sleep(0.2)
            except OSError:
                pass
            return
        body = srv.body
        self.send_response(200)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)


def feed_reply(**transaction):
    t = {"id": "T1", "posted": 1709700000, "amount": "-4.50", "description": "TEA"}
    t.update(transaction)
    return {"errors": [], "accounts": [{"id": "ACT-1", "name": "Checking", "balance": "10.00",
                                        "balance-date": 1709900000, "transactions": [t]}]}


class Feed(HostileCase):
    def setUp(self):
        super().setUp()
        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Bridge)
        self.server.daemon_threads = True
        self.server.trickle = False
        self.server.body = b"{}"
        threading.Thread(target=self.server.serve_forever, daemon=True).start()
        folder = os.path.join(self.data.home, ".config", "purslet")
        os.makedirs(folder)
        with open(os.path.join(folder, "simplefin_access_url"), "w") as f:
            f.write("http://u:secret-pass@127.0.0.1:%d/simplefin\n" % self.server.server_address[1])

    def tearDown(self):
        self.server.shutdown()
        self.server.server_close()
        super().tearDown()

    def test_malformed_replies_are_refused_and_file_nothing(self):
        reply = feed_reply()
        cases = [
            ("transactions is a number", dict(reply, accounts=[dict(reply["accounts"][0], transactions=5)])),
            ("errors is a number", dict(reply, errors=5)),
            ("a description that is a number", feed_reply(description=5)),
            ("a description that is a list", feed_reply(description=["a"])),
            ("a description that is an object", feed_reply(description={"a": 1})),
        ]
        for name, body in cases + [("nested too deeply", None)]:
            with self.subTest(name):
                self.server.body = json.dumps(body).encode() if body is not None else DEEP.encode()
                status, out = self.run_tool("simplefin_pull.py", "pull")
                self.assertNotEqual(status, 0)
                self.assertRegex(last_line(out), r"^error: SimpleFIN's reply is (malformed|not valid JSON)")
                self.assertFalse(self.data.exists("ledger/inbox"))

    def test_pending_rows_without_a_date_are_kept(self):
        self.server.body = json.dumps(feed_reply(posted=0, pending=True)).encode()
        status, out = self.run_tool("simplefin_pull.py", "pull")
        self.assertEqual(status, 0, out)
        inbox = self.data.path("ledger", "inbox")
        name = [n for n in os.listdir(inbox) if n.endswith("-simplefin-transactions.csv")][0]
        with open(os.path.join(inbox, name), encoding="utf-8") as f:
            rows = list(csv.DictReader(f))
        self.assertEqual([(r["payee"], r["pending"]) for r in rows], [("TEA", "true")])
        self.assertRegex(rows[0]["date"], r"^\d{4}-\d\d-\d\d$")

    def test_a_trickling_server_meets_an_overall_deadline(self):
        self.server.trickle = True
        os.environ["PURSLET_ROOT"] = self.data.root
        old_home = os.environ.get("HOME")
        os.environ["HOME"] = self.data.home
        try:
            import simplefin_pull
            started = time.monotonic()
            with self.assertRaises(simplefin_pull.FeedError) as ctx:
                simplefin_pull.cmd_pull([], timeout=1.0)
            self.assertLess(time.monotonic() - started, 5)
            self.assertIn("timed out", str(ctx.exception))
        finally:
            del os.environ["PURSLET_ROOT"]
            os.environ["HOME"] = old_home

    def test_a_token_whose_address_holds_a_control_character_stays_secret(self):
        claim = "/claim/very-secret-claim-path"
        url = "http://127.0.0.1:%d%s\x01x" % (self.server.server_address[1], claim)
        token = base64.b64encode(url.encode()).decode()
        status, out = self.run_tool("simplefin_pull.py", "claim", "--token-stdin", stdin=token + "\n")
        self.assertNotEqual(status, 0)
        self.assertNotIn("very-secret", out)
        self.assertNotIn(token, out)


if __name__ == "__main__":
    unittest.main()
