"""Printed statements (PDF and text) read by their layout, as a person reads them: a number by the column it stands
in, balance lines as facts checked against the rows, a description wrapped onto a second line, a card's CR and
days without their year, in English, French, German, Spanish and Dutch.

Each statement is written here as its page looks. It is read twice: as the text the application's PDF reader
hands the tool (each piece at its character column), and from a PDF made of the same page, drawn in two sizes, read
by the application itself (where the test knows its executable)."""

import os
import re
import subprocess
import unittest

from test_import_statements import ImportCase
from tools_support import FIXTURES

APP = os.environ.get("PURSLET_APP_BINARY", "")
SEPARATOR = "\x0c--purslet: another reading of the same pages--\x0c"
# A page break in a statement written here
PAGE = "\x0c"

# ---------------------------------------------------------------------------------------------------------------
# The statements: (name, the page(s) as printed, arguments, the dry run's fields, the rows filed as (date, amount,
# payee, memo)).

STATEMENTS = [
    ("English bank: withdrawals, deposits and a running balance; a description wrapped onto a second line", """
First Example Bank
Statement period 03/01/2026 to 03/31/2026
Beginning balance                                              1,000.00
Ending balance                                                 2,045.55
Date    Description                   Withdrawals      Deposits       Balance
03/02   SAFEWAY #1234                       54.45                      945.55
        OAKLAND CA
03/05   ACME PAYROLL                                   1,250.00      2,195.55
03/09   PG&E WEB ONLINE                    150.00                    2,045.55
Page 1 of 1
""", ["--bank"], {"check": "tied", "opening": 1000.0, "closing": 2045.55, "start": "2026-03-01",
                  "end": "2026-03-31", "out": 204.45, "in": 1250.0},
     [("2026-03-02", "-54.45", "SAFEWAY #1234", "OAKLAND CA"), ("2026-03-05", "1250.00", "ACME PAYROLL", ""),
      ("2026-03-09", "-150.00", "PG&E WEB ONLINE", "")]),

    ("English bank: money out and money in without a balance column, its opening and closing balances tell "
     "them apart; days without a year in a period in words", """
Example Building Society
Period 1 March 2026 to 31 March 2026
Opening balance     500.00
Date      Description                  Money out      Money in
02 Mar    CARD PAYMENT TESCO               45.00
03 Mar    SALARY ACME LTD                                800.00
10 Mar    DIRECT DEBIT GYM                 60.00
Closing balance   1,195.00
""", ["--bank"], {"check": "tied", "opening": 500.0, "closing": 1195.0, "start": "2026-03-01",
                  "end": "2026-03-31", "out": 105.0, "in": 800.0},
     [("2026-03-02", "-45.00", "CARD PAYMENT TESCO", ""), ("2026-03-03", "800.00", "SALARY ACME LTD", ""),
      ("2026-03-10", "-60.00", "DIRECT DEBIT GYM", "")]),

    ("English bank: paid out and paid in with no balance printed at all: the words over the columns tell", """
Example Savings
Date        Description               Paid out       Paid in
04/02/2026  WATER BILL                   31.20
04/06/2026  TRANSFER FROM JOINT                       250.00
""", ["--bank"], {"check": "unchecked", "out": 31.2, "in": 250.0},
     [("2026-04-02", "-31.20", "WATER BILL", ""), ("2026-04-06", "250.00", "TRANSFER FROM JOINT", "")]),

    ("English bank: money in whose numbers happen to follow the money out is no running balance", """
Example Savings
Date        Description               Paid out       Paid in
04/02/2026  TRANSFER FROM JOINT                       100.00
04/03/2026  WATER BILL                   50.00
04/04/2026  TRANSFER FROM JOINT                       150.00
""", ["--bank"], {"check": "unchecked", "out": 50.0, "in": 250.0},
     [("2026-04-02", "100.00", "TRANSFER FROM JOINT", ""), ("2026-04-03", "-50.00", "WATER BILL", ""),
      ("2026-04-04", "150.00", "TRANSFER FROM JOINT", "")]),

    ("French bank: Débit and Crédit, blanks between thousands, decimal commas, balances in the Crédit column", """
Banque Exemple                                          Relevé de compte
Période du 1er janvier 2026 au 31 janvier 2026
Date     Libellé                                   Débit          Crédit
         SOLDE PRÉCÉDENT AU 31/12/2025                          1 000,00
05/01    CB CARREFOUR MARKET 03/01                 54,30
12/01    VIR SALAIRE JANVIER                                    2 100,00
20/01    PRLV EDF ABONNEMENT                       80,50
         NOUVEAU SOLDE AU 31/01/2026                            2 965,20
""", ["--bank"], {"check": "tied", "opening": 1000.0, "closing": 2965.2, "start": "2026-01-01",
                  "end": "2026-01-31", "out": 134.8, "in": 2100.0},
     [("2026-01-05", "-54.30", "CB CARREFOUR MARKET 03/01", ""), ("2026-01-12", "2100.00", "VIR SALAIRE JANVIER", ""),
      ("2026-01-20", "-80.50", "PRLV EDF ABONNEMENT", "")]),

    ("German bank: Soll and Haben, days without their year, a statement date in words", """
Musterbank AG                                    Kontoauszug vom 31. Januar 2026
Buchung  Valuta   Vorgang                               Soll           Haben
                  Alter Kontostand vom 31.12.2025                   1.500,00
02.01.   02.01.   Lastschrift Stadtwerke               85,20
15.01.   15.01.   Gehalt Firma GmbH                                 2.340,00
                  Januar 2026
28.01.   28.01.   Miete Januar                        950,00
                  Neuer Kontostand vom 31.01.2026                   2.804,80
""", ["--bank"], {"check": "tied", "opening": 1500.0, "closing": 2804.8, "end": "2026-01-31", "out": 1035.2,
                  "in": 2340.0},
     [("2026-01-02", "-85.20", "Lastschrift Stadtwerke", ""),
      ("2026-01-15", "2340.00", "Gehalt Firma GmbH", "Januar 2026"),
      ("2026-01-28", "-950.00", "Miete Januar", "")]),

    ("Spanish bank: Cargo, Abono and Saldo, a period in words", """
Banco Ejemplo
Periodo: del 1 de enero de 2026 al 31 de enero de 2026
Fecha        Concepto                        Cargo         Abono          Saldo
             Saldo anterior                                           3.000,00
02/01/2026   COMPRA SUPERMERCADO DIA         42,15                    2.957,85
10/01/2026   TRANSFERENCIA NOMINA                       1.850,00      4.807,85
25/01/2026   RECIBO LUZ IBERDROLA            97,40                    4.710,45
""", ["--bank"], {"check": "tied", "opening": 3000.0, "closing": 4710.45, "start": "2026-01-01",
                  "end": "2026-01-31", "out": 139.55, "in": 1850.0},
     [("2026-01-02", "-42.15", "COMPRA SUPERMERCADO DIA", ""), ("2026-01-10", "1850.00", "TRANSFERENCIA NOMINA", ""),
      ("2026-01-25", "-97.40", "RECIBO LUZ IBERDROLA", "")]),

    ("Dutch bank: Af and Bij, a starting and an ending balance, a period in words", """
Voorbeeldbank N.V.
Rekeningafschrift   Periode: 1 januari 2026 t/m 31 januari 2026
Beginsaldo   € 1.200,00
Eindsaldo   € 2.377,65
Datum        Omschrijving                           Af          Bij
03-01-2026   Albert Heijn 1234                   45,10
05-01-2026   Salaris Werkgever BV                          2.500,00
14-01-2026   Huur januari                     1.277,25
""", ["--bank"], {"check": "tied", "opening": 1200.0, "closing": 2377.65, "start": "2026-01-01",
                  "end": "2026-01-31", "out": 1322.35, "in": 2500.0},
     [("2026-01-03", "-45.10", "Albert Heijn 1234", ""), ("2026-01-05", "2500.00", "Salaris Werkgever BV", ""),
      ("2026-01-14", "-1277.25", "Huur januari", "")]),

    ("English card: CR payments, previous and new balance, days without their year across the new year", """
Example Card Services                             Visa Signature credit card
Statement closing date: January 14, 2026          Payment due date: February 8, 2026
Previous balance                                            $500.00
New balance                                                 $612.34
Trans   Post    Description                                  Amount
12/20   12/21   AMAZON MKTPLACE PMTS                         112.34
12/28   12/29   SHELL OIL 12345                               50.00
01/02   01/02   PAYMENT - THANK YOU                        100.00 CR
01/10   01/11   DELTA AIR LINES                               50.00
""", [], {"check": "tied", "kind": "card", "closing": -612.34, "end": "2026-01-14", "out": 212.34, "in": 100.0},
     [("2025-12-20", "-112.34", "AMAZON MKTPLACE PMTS", ""), ("2025-12-28", "-50.00", "SHELL OIL 12345", ""),
      ("2026-01-02", "100.00", "PAYMENT - THANK YOU", ""), ("2026-01-10", "-50.00", "DELTA AIR LINES", "")]),

    ("English bank over two pages: a balance carried forward and brought forward again", """
Example Bank                                Statement period 04/01/2026 - 04/30/2026
Date    Description                   Withdrawals      Deposits       Balance
04/01   Balance brought forward                                         800.00
04/03   GROCER                              62.10                       737.90
04/07   PAYROLL                                        1,500.00       2,237.90
        Balance carried forward                                       2,237.90
Page 1 of 2
""" + PAGE + """
Date    Description                   Withdrawals      Deposits       Balance
        Balance brought forward                                       2,237.90
04/15   RENT                               900.00                     1,337.90
04/28   INTEREST                                           1.25       1,339.15
        Closing balance                                               1,339.15
Page 2 of 2
""", ["--bank"], {"check": "tied", "opening": 800.0, "closing": 1339.15, "start": "2026-04-01", "end": "2026-04-30",
                  "out": 962.1, "in": 1501.25},
     [("2026-04-03", "-62.10", "GROCER", ""), ("2026-04-07", "1500.00", "PAYROLL", ""),
      ("2026-04-15", "-900.00", "RENT", ""), ("2026-04-28", "1.25", "INTEREST", "")]),

    ("English bank: a summary box down the page's left side sharing the rows' lines, the running balance marked S "
     "as a sub-total, the year only in the box's statement date", """
Example Mutual Bank
                                            Current Account
                   Summary     Date      Description                  Money out      Money in       Balance
              Account name     02 Mar    BROUGHT FORWARD                                             200.00
               MS A SAMPLE     02 Mar    CARD PAYMENT TESCO               45.00
          Sort code 00-00-00   03 Mar    SALARY ACME LTD                               800.00        955.00 S
  Statement date 10 Mar 26     05 Mar    DIRECT DEBIT GYM                 60.00                      895.00 S
                                         Statement closing balance                                   895.00 S
           Opening balance
                    200.00
                 Money out
                    105.00
""", ["--bank"], {"check": "tied", "opening": 200.0, "closing": 895.0, "out": 105.0, "in": 800.0},
     [("2026-03-02", "-45.00", "CARD PAYMENT TESCO", ""), ("2026-03-03", "800.00", "SALARY ACME LTD", ""),
      ("2026-03-05", "-60.00", "DIRECT DEBIT GYM", "")]),

    ("English bank: one column of plain amounts under Withdrawals, the Deposits beside it empty, no balance", """
Example Savings
Date        Description               Withdrawals     Deposits
04/02/2026  WATER BILL                      31.20
04/06/2026  ELECTRICITY                     45.00
""", ["--bank"], {"check": "unchecked", "out": 76.2, "in": 0.0},
     [("2026-04-02", "-31.20", "WATER BILL", ""), ("2026-04-06", "-45.00", "ELECTRICITY", "")]),

    ("English bank: a running balance marked OD while overdrawn", """
Example Mutual Bank
Period 1 March 2026 to 31 March 2026
Date      Description                  Money out      Money in       Balance
01 Mar    BROUGHT FORWARD                                              50.00
04 Mar    CARD PAYMENT ARGOS               80.00                    30.00 OD
09 Mar    SALARY ACME LTD                                100.00        70.00
          Statement closing balance                                    70.00
""", ["--bank"], {"check": "tied", "opening": 50.0, "closing": 70.0, "out": 80.0, "in": 100.0},
     [("2026-03-04", "-80.00", "CARD PAYMENT ARGOS", ""), ("2026-03-09", "100.00", "SALARY ACME LTD", "")]),
]

# Statements the rows do not add up to, or that leave open what a number is: refused or failed, never guessed.
REFUSED = [
    ("a balance brought forward that the rows before it do not reach", """
Example Bank                                Statement period 04/01/2026 - 04/30/2026
Opening balance                                                         800.00
Date    Description                   Withdrawals
04/03   GROCER                              62.10
        Balance carried forward                                         737.90
""" + PAGE + """
        Balance brought forward                                         773.90
04/15   RENT                               700.00
        Closing balance                                                  37.90
""", {"ok": True, "check": "failed", "needs_force": True},
     "the balance on line 6 (773.90) is not what the rows before it add up to (737.90)"),
    ("two columns of amounts that nothing names, and no balance", """
Example Bank
04/02/2026  WATER BILL                   31.20
04/06/2026  TRANSFER FROM JOINT                       250.00
""", {"ok": False}, "nothing in it tells which is money out"),
    ("an overdrawn balance printed without its OD", """
Example Mutual Bank
Period 1 March 2026 to 31 March 2026
Date      Description                  Money out      Money in       Balance
01 Mar    BROUGHT FORWARD                                              50.00
04 Mar    CARD PAYMENT ARGOS               80.00                       30.00
09 Mar    SALARY ACME LTD                                100.00        70.00
          Statement closing balance                                    70.00
""", {"ok": True, "check": "failed", "needs_force": True}, "the balance column does not follow the rows"),
]


# ---------------------------------------------------------------------------------------------------------------
# The page as the application's reader gives it, and as a PDF

_CELL = re.compile(r"\S+(?: \S+)*")
_AMOUNT = re.compile(r"(?:CR |DR )?[-+(]?[$€£]?\s?\d[\d,. ']*\d(?:\s?(?:CR|DR|S|H|C|D))?[-+]?\)?")


def pages_of(statement):
    return [page.strip("\n").split("\n") for page in statement.strip("\n").split(PAGE)]


def reader_text(statement):
    """The text the application's PDF reader hands the tool: the library's text of each page (its pieces a line
    each), the separator, and each page's lines with every piece at its column."""
    pages = pages_of(statement)
    first = "\n".join("\n".join(m.group(0) for line in page for m in _CELL.finditer(line)) for page in pages)
    return first + "\n" + SEPARATOR + "\n".join("\n".join(line.rstrip() for line in page) for page in pages)


def stretched(statement, margin=7, scale=1.3):
    """The statement with every column moved right and the columns further apart: a text set flush left at its
    new column, an amount flush right."""
    out = []
    for line in statement.split("\n"):
        new = ""
        for m in _CELL.finditer(line):
            text = m.group(0)
            if _AMOUNT.fullmatch(text):
                at = margin + round(m.end() * scale) - len(text)
            else:
                at = margin + round(m.start() * scale)
            new += " " * max(at - len(new), 3 if new else 0) + text
        out.append(new)
    return "\n".join(out)


def narrow_spaces(statement):
    """The statement with the blanks between an amount's thousands printed as narrow no-break spaces."""
    return re.sub(r"(?<=\d) (?=\d{3},\d\d\b)", "\u202f", statement)


# Helvetica's widths (in thousandths of the type size) of what an amount is written with
_WIDTHS = dict({c: 556 for c in "0123456789$€£"}, **{" ": 278, ",": 278, ".": 278, "'": 191, "-": 333, "+": 584,
                                                      "(": 333, ")": 333, "C": 722, "R": 722, "D": 722, "S": 667, "H": 722})


# Letters outside the Windows code page (Polish), each given a code the code page leaves free and its glyph's name
_MORE_LETTERS = {"ą": (0x81, "aogonek"), "ż": (0x8D, "zdotaccent"), "ń": (0x8F, "nacute"), "ł": (0x90, "lslash"),
                 "ę": (0x9D, "eogonek"), "ś": (0xA4, "sacute"), "ć": (0xA6, "cacute"), "ź": (0xA8, "zacute")}


def _encoded(text):
    return b"".join(bytes([_MORE_LETTERS[c][0]]) if c in _MORE_LETTERS else c.encode("cp1252") for c in text)


def make_pdf(statement, size, column, margin):
    """A PDF of the statement's pages: every piece of a line in Helvetica of `size` points, a text at `margin` +
    its column × `column` points, an amount set flush right at the column after its last character, as a printed
    table sets it."""
    objects = [b"<< /Type /Catalog /Pages 2 0 R >>", None,
               b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding << /Type /Encoding /BaseEncoding "
               b"/WinAnsiEncoding /Differences [%s] >> >>" % b" ".join(
                   b"%d /%s" % (code, name.encode()) for code, name in _MORE_LETTERS.values())]
    kids = []
    for page in pages_of(statement):
        content = []
        for row, line in enumerate(page):
            y = 760 - row * size * 1.45
            for m in _CELL.finditer(line):
                text = m.group(0)
                if _AMOUNT.fullmatch(text):
                    x = margin + m.end() * column - sum(_WIDTHS.get(c, 556) for c in text) * size / 1000
                else:
                    x = margin + m.start() * column
                escaped = _encoded(text).replace(b"\\", b"\\\\").replace(b"(", b"\\(").replace(b")", b"\\)")
                content.append(b"BT /F1 %.2f Tf %.2f %.2f Td (%s) Tj ET" % (size, x, y, escaped))
        stream = b"\n".join(content)
        objects.append(b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >> "
                       b"/Contents %d 0 R >>" % (len(objects) + 2))
        kids.append(len(objects))
        objects.append(b"<< /Length %d >>\nstream\n%s\nendstream" % (len(stream), stream))
    objects[1] = b"<< /Type /Pages /Kids [%s] /Count %d >>" % (b" ".join(b"%d 0 R" % k for k in kids), len(kids))
    out = bytearray(b"%PDF-1.4\n")
    offsets = []
    for n, body in enumerate(objects, 1):
        offsets.append(len(out))
        out += b"%d 0 obj\n%s\nendobj\n" % (n, body)
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    out += b"".join(b"%010d 00000 n \n" % o for o in offsets)
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
    return bytes(out)


# The ways a PDF of a statement is drawn: (type size, points per column, left margin)
DRAWINGS = [("9-point type", 9, 5.0, 30), ("smaller type, further right", 7.5, 4.4, 64)]


def pdf_readings(case, name, statement, drawings):
    """(how it was drawn, the --pdf-text file) for a PDF of the statement drawn each of the ways of `drawings`, read
    by the application; nothing where the test does not know the application's executable."""
    if not APP:
        return
    for drawing, size, column, margin in drawings:
        pdf = case.data.path(name + ".pdf")
        with open(pdf, "wb") as f:
            f.write(make_pdf(statement, size, column, margin))
        proc = subprocess.run([APP, "--pdf-text", pdf], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              timeout=60, env={"PATH": "/usr/bin:/bin", "QT_QPA_PLATFORM": "offscreen"})
        case.assertEqual(proc.returncode, 0, proc.stderr)
        yield "a PDF in " + drawing, case.data.write(name + ".%s.txt" % size, proc.stdout.decode("utf-8"))


class Printed(ImportCase):
    def readings(self, name, statement):
        """(how it was read, the --pdf-text file) for each way the statement reaches the tool."""
        yield "the reader's text", self.data.write(name + ".pdftext.txt", reader_text(statement))
        yield "its columns further apart and to the right", self.data.write(
            name + ".wide.txt", reader_text(stretched(statement)))
        if narrow_spaces(statement) != statement:
            yield "narrow spaces between thousands", self.data.write(
                name + ".narrow.txt", reader_text(narrow_spaces(statement)))
        yield from pdf_readings(self, name, statement, DRAWINGS)

    def test_statements_read_as_printed(self):
        if not APP:
            print("\nPURSLET_APP_BINARY is not set: the statements are read from their text only")
        for name, statement, args, fields, rows in STATEMENTS:
            self.afresh()
            for how, text_file in list(self.readings("statement", statement)):
                with self.subTest(name, reading=how):
                    self.afresh_ledger()
                    pdf = self.data.write("statement.pdf", "%PDF-1.4 stand-in")
                    _s, r, out = self.imp(pdf, "--account", "Everyday", *args, "--dry-run", "--pdf-text", text_file)
                    self.assertTrue(r["ok"], out)
                    self.assertEqual({k: r.get(k) for k in fields}, fields, out)
                    self.assertEqual(r["rows"], len(rows), out)
                    self.assertNotIn("left out", r.get("note", ""), out)
                    _s, r, out = self.imp(pdf, "--account", "Everyday", *args, "--pdf-text", text_file)
                    self.assertEqual(r["added"], len(rows), out)
                    self.assertEqual([(t["date"], t["amount"], t["payee"], t["memo"]) for t in self.ledger()], rows)

    def test_what_does_not_add_up_or_is_left_open(self):
        for name, statement, want, words in REFUSED:
            with self.subTest(name):
                self.afresh()
                pdf = self.data.write("statement.pdf", "%PDF-1.4 stand-in")
                text_file = self.data.write("statement.pdftext.txt", reader_text(statement))
                _s, r, out = self.imp(pdf, "--account", "Everyday", "--bank", "--dry-run", "--pdf-text", text_file)
                self.assertEqual({k: r.get(k) for k in want}, want, out)
                self.assertIn(words, r.get("note", "") + r.get("error", ""), out)

    def test_a_text_without_columns_leaves_a_grouped_amount_open(self):
        """In a line written with single blanks, "VIR 2 100,00" may be 2 100,00 or a 2 and 100,00: the line is
        named as left out, never read one way; where the amount stands apart, it is one amount."""
        cases = [
            ("single blanks", "Solde précédent 1 000,00\n15/01/2026 CB CARREFOUR -54,30\n"
             "22/01/2026 VIR SALAIRE 2 100,00\n",
             {"rows": 1, "out": 54.3, "in": 0.0, "opening": 1000.0},
             "1 line left out (line 3: '2 100,00' may be one amount or a number and an amount)"),
            ("an amount that stands apart", "Solde précédent  1 000,00\n15/01/2026  CB CARREFOUR  -54,30\n"
             "22/01/2026  VIR SALAIRE  2 100,00\nNouveau solde  3 045,70\n",
             {"rows": 2, "out": 54.3, "in": 2100.0, "check": "tied"}, None),
        ]
        for name, text, want, note in cases:
            with self.subTest(name):
                self.afresh()
                _s, r, out = self.imp(self.data.write("releve.txt", text), "--account", "Compte", "--bank",
                                      "--dry-run")
                self.assertEqual({k: r.get(k) for k in want}, want, out)
                if note:
                    self.assertIn(note, r.get("note", ""), out)
                else:
                    self.assertNotIn("left out", r.get("note", ""), out)

    def test_real_statements_read_the_same_dressed(self):
        """The real PDF statements (fixtures/printed) read the same from their text with every column moved right
        and further apart, or closer together, as another page size or type would set it."""
        if not APP:
            self.skipTest("the application is needed to read the PDFs' text: PURSLET_APP_BINARY is not set to it")
        printed = os.path.join(FIXTURES, "printed")
        names = sorted(n for n in os.listdir(printed) if n.endswith(".pdf"))
        self.assertGreaterEqual(len(names), 5, names)
        keys = ("ok", "rows", "start", "end", "opening", "closing", "check", "out", "in", "kind", "error")
        for name in names:
            with self.subTest(name):
                self.afresh()
                path = os.path.join(printed, name)
                text = subprocess.run([APP, "--pdf-text", path], stdout=subprocess.PIPE, check=True, timeout=120,
                                      env={"PATH": "/usr/bin:/bin", "QT_QPA_PLATFORM": "offscreen"}).stdout
                first, second = text.decode("utf-8").split(SEPARATOR, 1)
                readings = []
                for dressed in (second, stretched(second), stretched(second, margin=0, scale=0.85)):
                    text_file = self.data.write("statement.pdftext.txt", first + SEPARATOR + dressed)
                    _s, r, out = self.imp(path, "--account", "Acct", "--dry-run", "--pdf-text", text_file)
                    readings.append({k: r.get(k) for k in keys})
                self.assertEqual(readings[1], readings[0])
                self.assertEqual(readings[2], readings[0])

    def afresh_ledger(self):
        """No ledger, for the next reading of the same statement."""
        import shutil
        shutil.rmtree(self.data.path("ledger"), ignore_errors=True)


if __name__ == "__main__":
    unittest.main()
