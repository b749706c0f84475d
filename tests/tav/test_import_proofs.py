"""What a delimited statement proves, and what it does not: small files in the shapes that were read wrongly under a
check of "tied", or refused though a person reads them without doubt.

- A running balance proves a reading only in the file's own order of days (or its exact reverse where the days run
  newest first), and only where no other reading ties as well with other figures.
- Opening, closing, daily-balance and total lines are facts checked against the rows, never rows; a card's balance
  column is what is owed.
- The structure is read by the cells' evidence: a preamble's numbers, a headerless file, unsigned out and in
  columns, a row with a cell too many or too few, direction letters the header explains, a balance on some rows,
  several currencies, a status column, a garbled group mark.
- A refusal names what the file leaves open and the line.

The reading runs in this process (statement_import.importer.read_file)."""

import unittest

from tools_support import BIN_DIR  # noqa: F401 - puts the tools on the path

from statement_import.importer import read_file
from statement_import.statement import ImportFailure


def d(text):
    return text.encode("utf-8")


# name, file name, bytes, kind, what is asked:
#   rows: the (day, cents) of the rows filed, in the file's order; check / check_not: the check's word, or one it
#   must not be; opening / closing: the balances; closing_if_proven: the closing wherever the check is "tied" or
#   "exact"; not_proven: the check is neither; problem_or_note: words a note or a line named holds; refused: words
#   the refusal holds; refused_or_rows: refused, or read with these rows; named_lines: the lines the refusal, or
#   the lines left out, name (and the check is not a proof)
CASES = [
    # ---- proofs
    ("a balance that ties only with the rows taken newest first, though their days run oldest first", "order.csv",
     d("Date,Description,Amount,Balance\n10/03/2026,A,-50.00,850.00\n10/04/2026,B,-50.00,900.00\n"
       "10/05/2026,C,-50.00,950.00\n"), "bank",
     {"closing_if_proven": 950.0}),
    ("the same with the days newest first: the file's own order", "order-newest.csv",
     d("Date,Description,Amount,Balance\n10/05/2026,C,-50.00,850.00\n10/04/2026,B,-50.00,900.00\n"
       "10/03/2026,A,-50.00,950.00\n"), "bank",
     {"check": "tied", "rows": [("2026-10-05", -5000), ("2026-10-04", -5000), ("2026-10-03", -5000)],
      "opening": 1000.0, "closing": 850.0}),
    ("rows of one day in another order than the balance gives them", "day-order.csv",
     d("Date,Description,Amount,Balance\n10/03/2026,A,100.00,1100.00\n10/04/2026,B,-30.00,1050.00\n"
       "10/04/2026,C,-20.00,1080.00\n10/05/2026,D,-10.00,1040.00\n"), "bank",
     {"not_proven": True, "problem_or_note": "line"}),
    ("a row whose day stands out of the file's order of days", "moved.csv",
     d("Date,Description,Amount,Balance\n2026-10-03,A,-10.00,990.00\n2027-10-04,B,-20.00,970.00\n"
       "2026-10-05,C,-30.00,940.00\n2026-10-06,D,-40.00,900.00\n"), "bank",
     {"not_proven": True, "problem_or_note": "line 3"}),
    ("two amount columns that both tie with the balance, under no words: refused naming both", "two-ways.csv",
     d("Date,Text,Column A,Column B,Column C\n2026-10-03,A,10.00,10.00,110.00\n2026-10-04,B,5.00,5.00,115.00\n"
       "2026-10-05,C,7.00,7.00,122.00\n"), "bank",
     {"refused_or_rows": [("2026-10-03", 1000), ("2026-10-04", 500), ("2026-10-05", 700)]}),
    # ---- facts
    ("opening and closing balance lines among the rows", "facts.csv",
     d("Date,Description,Amount\n10/01/2026,Opening Balance,2450.00\n10/05/2026,Coffee,-5.00\n"
       "10/09/2026,Salary,200.00\n10/20/2026,Rent,-13.70\n10/31/2026,Closing Balance,2631.30\n"), "bank",
     {"check": "tied", "rows": [("2026-10-05", -500), ("2026-10-09", 20000), ("2026-10-20", -1370)],
      "opening": 2450.0, "closing": 2631.30}),
    ("an opening balance line with its balance among the rows", "facts-bal.csv",
     d("Date,Description,Amount,Balance\n10/01/2026,Opening Balance,2450.00,2450.00\n"
       "10/05/2026,Coffee,-5.00,2445.00\n10/09/2026,Salary,200.00,2645.00\n"), "bank",
     {"check": "tied", "rows": [("2026-10-05", -500), ("2026-10-09", 20000)], "opening": 2450.0,
      "closing": 2645.0}),
    ("a bank's daily balance lines in the amount column", "saldo-dia.csv",
     d("Data;Lan\u00e7amento;Valor\n01/10/2026;SALDO ANTERIOR;1.000,00\n02/10/2026;PIX ENVIADO MARIA;-100,00\n"
       "02/10/2026;SALDO TOTAL DISPON\u00cdVEL DIA;900,00\n03/10/2026;SAL\u00c1RIO;2.000,00\n"
       "03/10/2026;COMPRA NO D\u00c9BITO PADARIA;-50,00\n03/10/2026;SALDO TOTAL DISPON\u00cdVEL DIA;2.850,00\n"), "bank",
     {"check": "tied", "rows": [("2026-10-02", -10000), ("2026-10-03", 200000), ("2026-10-03", -5000)],
      "opening": 1000.0, "closing": 2850.0}),
    ("a daily balance line by its figure alone: the running balance the rows lead to", "daily-figure.csv",
     d("Date,Description,Amount\n10/01/2026,Opening Balance,500.00\n10/02/2026,Shop,-20.00\n"
       "10/02/2026,Balance of the day,480.00\n10/03/2026,Pay,100.00\n10/03/2026,Balance of the day,580.00\n"), "bank",
     {"check": "tied", "rows": [("2026-10-02", -2000), ("2026-10-03", 10000)], "closing": 580.0}),
    ("subtotals among the rows, checked and never filed; a shop named Total is a row", "subtotals.csv",
     d("Date,Description,Amount\n2026-10-01,Shop,-10.00\n2026-10-02,Pay,100.00\n2026-10-05,Total,90.00\n"
       "2026-10-06,Total Wine & More,-25.00\n2026-10-07,Cafe,-5.00\n2026-10-31,Total October,-30.00\n"
       "2026-11-01,Bar,-1.00\n"), "bank",
     {"rows": [("2026-10-01", -1000), ("2026-10-02", 10000), ("2026-10-06", -2500), ("2026-10-07", -500),
               ("2026-11-01", -100)], "problem_or_note": "line 7: a total of the rows above it"}),
    ("a card's owed balance settles its signs", "card.csv",
     d("date,text,charge,payment,owed balance\n2026-10-02,COFFEE,17.79,,1017.79\n2026-10-05,PAYMENT THANK YOU,,733.65,"
       "284.14\n2026-10-07,BOOKS,20.00,,304.14\n"), "card",
     {"check": "tied", "rows": [("2026-10-02", -1779), ("2026-10-05", 73365), ("2026-10-07", -2000)],
      "opening": -1000.0, "closing": -304.14}),
    ("the same under words the table lacks", "card-words.csv",
     d("Tarehe,Maelezo,Kiasi 1,Kiasi 2,Salio\n2026-10-02,COFFEE,17.79,,1017.79\n2026-10-05,PAYMENT THANK YOU,,733.65,"
       "284.14\n2026-10-07,BOOKS,20.00,,304.14\n"), "card",
     {"check": "tied", "rows": [("2026-10-02", -1779), ("2026-10-05", 73365), ("2026-10-07", -2000)],
      "opening": -1000.0, "closing": -304.14}),
    # ---- structure
    ("a preamble's numbers above the table", "preamble.csv",
     d(";;Saldo contabile iniziale al:;01.11.2025;111\n;;Saldo contabile finale al:;30.11.2025;150\n"
       ";;Saldo disponibile al:;30.11.2025;150\n\nData contabile;Data valuta;Importo;Descrizione\n"
       "03.11.2025;03.11.2025;50,00;BONIFICO\n10.11.2025;10.11.2025;-11,00;POS BAR\n"),
     "bank", {"check": "tied", "rows": [("2025-11-03", 5000), ("2025-11-10", -1100)], "opening": 111.0,
              "closing": 150.0}),
    ("a broker's cash history: the amount, not the quantity", "broker.csv",
     d("Date,Action,Symbol,Description,Quantity,Price,Fees & Comm,Amount ($)\n10/01/2026,Buy,AAPL,APPLE INC,10,"
       "$150.00,,-$1500.00\n10/03/2026,Dividend,MSFT,MICROSOFT,,,,$12.34\n10/05/2026,Sell,AAPL,APPLE INC,5,$160.00,"
       "$1.00,$799.00\n10/06/2026,MoneyLink Transfer,,Tfr BANK,,,,$1000.00\n"), "bank",
     {"rows": [("2026-10-01", -150000), ("2026-10-03", 1234), ("2026-10-05", 79900), ("2026-10-06", 100000)]}),
    ("a balance brought forward", "brought.csv",
     d("Date,Description,Amount,Balance\n10/01/2026,BALANCE BROUGHT FORWARD,,2450.00\n10/05/2026,Coffee,-5.00,"
       "2445.00\n10/09/2026,Salary,200.00,2645.00\n"), "bank",
     {"check": "tied", "rows": [("2026-10-05", -500), ("2026-10-09", 20000)], "opening": 2450.0,
      "closing": 2645.0}),
    ("unsigned out and in columns under words the table lacks, a balance that ties one way", "inn-ut.csv",
     d("Dato;Tekst;Inn;Ut;Saldo\n01.10.2026;L\u00f8nn;1000,00;;1500,00\n02.10.2026;Butikk;;200,00;1300,00\n"
       "03.10.2026;Kaffe;;50,00;1250,00\n"), "bank",
     {"check": "tied", "rows": [("2026-10-01", 100000), ("2026-10-02", -20000), ("2026-10-03", -5000)]}),
    ("a headerless file whose fifth column is the running balance of the fourth", "headerless.csv",
     d("2026-10-01,REF1,SHOP A,-12.50,987.50\n2026-10-02,REF2,SHOP B,-7.50,980.00\n"
       "2026-10-03,REF3,SALARY,100.00,1080.00\n"), "bank",
     {"check": "tied", "rows": [("2026-10-01", -1250), ("2026-10-02", -750), ("2026-10-03", 10000)]}),
    ("a headerless file of unsigned amounts whose balance says each one's way but the first's: the refusal says so",
     "headerless-unsigned.csv",
     d("01/10/2026;1001;SHOP A;12,50;987,50\n02/10/2026;1002;SHOP B;7,50;980,00\n03/10/2026;1003;SALARY;100,00;1080,00\n"
       "04/10/2026;1004;RENT;500,00;580,00\n"), "bank",
     {"refused": "which way the money of the table's first row went"}),
    ("a comma in an unquoted description, settled by the balance", "comma.csv",
     d("Date,Description,Amount,Balance\n2026-10-01,SHOP A,-10.00,990.00\n2026-10-02,SMITH, JOHN,-20.00,970.00\n"
       "2026-10-03,SHOP C,-30.00,940.00\n"), "bank",
     {"check": "tied", "rows": [("2026-10-01", -1000), ("2026-10-02", -2000), ("2026-10-03", -3000)],
      "problem_or_note": "line 3"}),
    ("a comma in an unquoted text beside another text: the same money however it is joined", "comma2.csv",
     d("Date,Description,Memo,Amount,Balance\n2026-10-01,SHOP A,x,-10.00,990.00\n2026-10-02,SMITH, JOHN,rent,-20.00,"
       "970.00\n2026-10-03,SHOP C,y,-30.00,940.00\n"), "bank",
     {"check": "tied", "rows": [("2026-10-01", -1000), ("2026-10-02", -2000), ("2026-10-03", -3000)],
      "problem_or_note": "line 3"}),
    ("a row one cell short whose balance moves by its amount", "short.csv",
     d("Date,Description,Reference,Amount,Balance\n2026-10-01,SHOP A,R1,-10.00,990.00\n2026-10-02,SHOP B,-20.00,970.00\n"
       "2026-10-03,SHOP C,R3,-30.00,940.00\n"), "bank",
     {"check": "tied", "rows": [("2026-10-01", -1000), ("2026-10-02", -2000), ("2026-10-03", -3000)],
      "problem_or_note": "line 3"}),
    ("direction letters the header explains", "tipo.csv",
     d("Fecha;Concepto;Tipo (C=Cargo A=Abono);Importe\n01/10/2026;NOMINA;A;1.000,00\n02/10/2026;SUPER;C;45,10\n"
       "03/10/2026;LUZ;C;30,00\n"), "bank",
     {"rows": [("2026-10-01", 100000), ("2026-10-02", -4510), ("2026-10-03", -3000)]}),
    ("a balance filled only on the balance rows", "sparse.csv",
     d("Date,Description,Amount,Balance\n2026-10-01,A,-10.00,\n2026-10-01,B,-5.00,985.00\n2026-10-02,C,100.00,\n"
       "2026-10-02,D,-20.00,1065.00\n2026-10-03,E,-65.00,1000.00\n"), "bank",
     {"check": "tied", "closing": 1000.0, "opening": 1000.0}),
    ("three currencies, each tying on its own", "multi.csv",
     d("Date,Description,Amount,Currency,Balance\n2026-10-01,A,-10.00,EUR,90.00\n2026-10-01,B,-5.00,USD,195.00\n"
       "2026-10-02,C,-1.00,GBP,49.00\n2026-10-03,D,-20.00,EUR,70.00\n2026-10-03,E,-5.00,USD,190.00\n"
       "2026-10-04,F,-2.00,EUR,68.00\n2026-10-04,G,-4.00,GBP,45.00\n"), "bank",
     {"check": "tied", "rows": [("2026-10-01", -1000), ("2026-10-03", -2000), ("2026-10-04", -200)],
      "closing": 68.0}),
    ("a status column's declined row is named and not summed", "status.csv",
     d("Date,Description,Amount,Status\n2026-10-01,SHOP A,-10.00,APPROVED\n2026-10-02,SHOP B,-99.00,NOT APPROVED\n"
       "2026-10-03,SHOP C,-30.00,APPROVED\n"), "bank",
     {"rows": [("2026-10-01", -1000), ("2026-10-03", -3000)], "problem_or_note": "line 3"}),
    ("a garbled group mark between digit groups", "garbled.csv",
     d("Date,Description,Amount,Balance\n2026-10-01,A,-10.00,3\ufffd456.54\n2026-10-02,B,-6.54,3\ufffd450.00\n"
       "2026-10-03,C,1\ufffd000.00,4\ufffd450.00\n"), "bank",
     {"check": "tied", "rows": [("2026-10-01", -1000), ("2026-10-02", -654), ("2026-10-03", 100000)],
      "problem_or_note": "\ufffd"}),
    # ---- messages
    ("a line that cannot be read is named, not the balance after it", "unread.csv",
     d("Date,Description,Amount,Balance\n2026-10-01,A,-10.00,990.00\n2026-10-02,B,-2O.00,970.00\n"
       "2026-10-03,C,-30.00,940.00\n2026-10-04,D,-5.00,935.00\n"), "bank",
     {"not_proven": True, "problem_or_note": "line 3 could not be read"}),
    ("two amounts of 21 digits: the two rows named", "huge.csv",
     d("Date,Description,Amount,Balance\n2026-10-01,A,-10.00,990.00\n2026-10-02,B,123456789012345678901,5.00\n"
       "2026-10-03,C,123456789012345678901,7.00\n2026-10-04,D,-20.00,970.00\n"), "bank",
     {"named_lines": [3, 4]}),
]


class Proofs(unittest.TestCase):
    """Each file read as a person reads it, or refused naming what it leaves open."""

    def test_each_file(self):
        for name, file_name, data, kind, asked in CASES:
            with self.subTest(name):
                self.check(file_name, data, kind, asked)

    def check(self, file_name, data, kind, asked):
        try:
            st, check = read_file(data, file_name, kind)
        except ImportFailure as e:
            said = str(e)
            self.assertNotIn("Error", said)
            if "refused_or_rows" in asked:
                return
            if "named_lines" in asked:
                for n in asked["named_lines"]:
                    self.assertIn("line %d" % n, said)
                return
            if "refused" in asked:
                self.assertIn(asked["refused"], said)
                return
            self.fail("refused: %s" % said)
        self.assertNotIn("refused", asked, "read, though the file leaves it open")
        t = st.table
        rows = list(zip(t.date, t.cents))
        told = " | ".join(st.notes + ["line %d: %s" % p for p in st.problems])
        if "refused_or_rows" in asked:
            self.assertEqual(rows, asked["refused_or_rows"], told)
        if "rows" in asked:
            self.assertEqual(rows, asked["rows"], told)
        if "check" in asked:
            self.assertEqual(check, asked["check"], told)
        if "check_not" in asked:
            self.assertNotEqual(check, asked["check_not"], told)
        if asked.get("not_proven"):
            self.assertNotIn(check, ("tied", "exact"), told)
        if "closing_if_proven" in asked and check in ("tied", "exact"):
            self.assertEqual(st.closing, asked["closing_if_proven"], told)
        for key in ("opening", "closing"):
            if key in asked:
                self.assertEqual(getattr(st, key), asked[key], told)
        if "problem_or_note" in asked:
            self.assertIn(asked["problem_or_note"], told)
        if "named_lines" in asked:
            for n in asked["named_lines"]:
                self.assertIn("line %d" % n, told)
            self.assertNotIn(check, ("tied", "exact"), told)


if __name__ == "__main__":
    unittest.main()
