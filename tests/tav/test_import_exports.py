"""Delimited bank exports read as a person reads them, whatever the bank's language: the payee, the memo, the sign
and the day of each row, and a note wherever the reading had to choose. Small files in the shapes banks use, and a
table of real exports from other projects' public test data (fixtures/exports, README.md there)."""

import json
import os
import re
import subprocess
import unittest
from decimal import Decimal

from test_import_statements import ImportCase
from tools_support import FIXTURES, SAMPLES_DIR, needs_samples

EXPORTS = os.path.join(FIXTURES, "exports")
SEPARATOR = "\x0c--purslet: another reading of the same pages--\x0c"
PRINTED = os.path.join(FIXTURES, "printed")


def euros(note=None):
    """The note of a file in euros, after what else it says."""
    said = "the statement is in EUR, the ledger in USD: its amounts are filed as they are, not converted"
    return said if note is None else note + "; " + said


RABO = ('"IBAN/BBAN","Munt","BIC","Volgnr","Datum","Rentedatum","Bedrag","Saldo na trn","Tegenrekening IBAN/BBAN",'
        '"Naam tegenpartij","Omschrijving-1","Omschrijving-2","Omschrijving-3"\n'
        '"NL01RABO0123456789","EUR","RABONL2U","000001","2026-11-03","2026-11-03","-45,10","954,90",'
        '"NL55INGB0999999999","Shell Tilburg","Tankbeurt","pas 12",""\n'
        '"NL01RABO0123456789","EUR","RABONL2U","000002","2026-11-04","2026-11-04","+1.500,00","2.454,90",'
        '"NL66ABNA0888888888","Werkgever BV","Salaris november","",""\n')
ING = ('"Datum","Naam / Omschrijving","Rekening","Tegenrekening","Code","Af Bij","Bedrag (EUR)","Mutatiesoort",'
       '"Mededelingen"\n'
       '"20261103","Albert Heijn 1234","NL01INGB0001234567","","BA","Af","25,50","Betaalautomaat","Pasvolgnr: 001"\n'
       '"20261105","Werkgever BV","NL01INGB0001234567","NL03RABO0001112223","OV","Bij","2.500,00","Overschrijving",'
       '"Salaris november"\n'
       '"20261106","Albert Heijn 1234","NL01INGB0001234567","","BA","Af","12,10","Betaalautomaat","Pasvolgnr: 002"\n')
KBC = ("Rekeningnummer;Naam;Munt;Datum;Omschrijving;Bedrag;Saldo;Naam tegenpartij;Vrije mededeling\n"
       "BE11123456789012;JANSSENS AN;EUR;03/11/2026;OVERSCHRIJVING NAAR BE22;-60,00;940,00;Huisbaas NV;huur november\n"
       "BE11123456789012;JANSSENS AN;EUR;05/11/2026;BETALING BANCONTACT;-12,40;927,60;Bakkerij Peeters;\n"
       "BE11123456789012;JANSSENS AN;EUR;25/11/2026;OVERSCHRIJVING VAN BE33;2.100,00;3.027,60;Werkgever NV;loon\n")
SINGAPORE = ('Account details for:,360 Account 123-456789-001\nAvailable Balance,"1,234.56"\n\nTransaction History\n'
             "Transaction date,Value date,Description,Withdrawals (SGD),Deposits (SGD)\n"
             "13/11/2026,13/11/2026,DEBIT PURCHASE,12.30,\n,,11/11/26 KOPI CORNER S\n"
             "25/11/2026,25/11/2026,FUND TRANSFER,,500.00\n,,FROM J TAN\n")
N26 = ('"Date","Payee","Account number","Transaction type","Payment reference","Amount (EUR)"\n'
       '"2026-11-03","Anna Schmidt","DE89370400440532013000","Outgoing Transfer","Miete","-650.00"\n'
       '"2026-11-04","REWE","","MasterCard Payment","","-23.45"\n'
       '"2026-11-05","Firma GmbH","DE12500105170648489890","Income","Gehalt","2100.00"\n')
CARD_BE = ("kredietkaart;kaarthouder;datum verrichting;credit;debet;munt;Handelaar\n"
           "1234;SMITH JOHN;01/12/2026;;16,52;EUR;COLRUYT\n1234;SMITH JOHN;15/12/2026;35,77;;EUR;Betaling\n")
MONTH_OR_DAY = "dates such as 02/11/2026 were read "


class ReadingColumns(ImportCase):
    """Small files in the shapes of banks' exports: the dry run's figures and note, and the rows filed."""

    CASES = [
        # name, file name, text, extra arguments, fields of the dry run, its note, the rows filed (payee, memo,
        # amount)
        ("Dutch account: the other party, the description's three parts, amounts signed + and -", "rabo.csv", RABO,
         [], {"out": 45.10, "in": 1500.0, "check": "tied", "closing": 2454.90}, euros(),
         [("Shell Tilburg", "Tankbeurt pas 12", "-45.10"), ("Werkgever BV", "Salaris november", "1500.00")]),
        ("Dutch account: the sign in an Af Bij column", "ing.csv", ING, [],
         {"out": 37.60, "in": 2500.0, "start": "2026-11-03", "end": "2026-11-06"}, euros(),
         [("Albert Heijn 1234", "Pasvolgnr: 001", "-25.50"), ("Werkgever BV", "Salaris november", "2500.00"),
          ("Albert Heijn 1234", "Pasvolgnr: 002", "-12.10")]),
        ("Belgian account: the holder's name on every row names no payee", "kbc.csv", KBC, [],
         {"out": 72.40, "in": 2100.0, "closing": 3027.60, "start": "2026-11-03"}, euros(),
         [("Huisbaas NV", "OVERSCHRIJVING NAAR BE22 huur november", "-60.00"),
          ("Bakkerij Peeters", "BETALING BANCONTACT", "-12.40"),
          ("Werkgever NV", "OVERSCHRIJVING VAN BE33 loon", "2100.00")]),
        ("Belgian card: credit and debet columns, the day of the purchase", "kaart.csv", CARD_BE, ["--card"],
         {"out": 16.52, "in": 35.77, "start": "2026-12-01", "end": "2026-12-15"}, euros(),
         [("COLRUYT", "SMITH JOHN", "-16.52"), ("Betaling", "SMITH JOHN", "35.77")]),
        ("a description, an empty memo and notes: the description is the memo", "notes.csv",
         "Date,Name,Description,Memo,Notes,Amount\n2026-11-03,CORNER SHOP,CARD 1234 CORNER SHOP LONDON,,food,-5.00\n"
         "2026-11-04,ACME LTD,SALARY NOV ACME LTD,,pay,900.00\n", [], {"out": 5.0, "in": 900.0}, None,
         [("CORNER SHOP", "CARD 1234 CORNER SHOP LONDON", "-5.00"), ("ACME LTD", "SALARY NOV ACME LTD", "900.00")]),
        ("a German booking kind gives way to the purpose", "umsatz.csv",
         "Buchungstag;Buchungstext;Verwendungszweck;Auftraggeber / Empfänger;Betrag\n"
         "03.11.2026;Lastschrift;Stromabschlag November;Stadtwerke AG;-80,00\n"
         "04.11.2026;Gutschrift;Lohn November;Firma GmbH;2.000,00\n", [], {"out": 80.0, "in": 2000.0}, None,
         [("Stadtwerke AG", "Stromabschlag November", "-80.00"), ("Firma GmbH", "Lohn November", "2000.00")]),
        ("the holder's name on every row, a description beside it", "holder.csv",
         "Date,Name,Description,Amount\n2026-11-03,J SMITH,TESCO STORES 2231,-20.00\n"
         "2026-11-04,J SMITH,SHELL 0042,-35.00\n2026-11-05,J SMITH,ACME PAYROLL,1200.00\n", [], {"out": 55.0},
         'the "Name" column holds "J SMITH" on every row: taken for the account holder, not a payee',
         [("TESCO STORES 2231", "", "-20.00"), ("SHELL 0042", "", "-35.00"), ("ACME PAYROLL", "", "1200.00")]),
        ("lines above the header, currencies in the headers, rows continued on the next line", "history.csv",
         SINGAPORE, [], {"out": 12.30, "in": 500.0, "start": "2026-11-13", "end": "2026-11-25"},
         "the statement is in SGD, the ledger in USD: its amounts are filed as they are, not converted",
         [("DEBIT PURCHASE", "11/11/26 KOPI CORNER S", "-12.30"), ("FUND TRANSFER", "FROM J TAN", "500.00")]),
        ("the other party's account numbers are not the file's accounts", "n26.csv", N26, [],
         {"out": 673.45, "in": 2100.0}, euros(),
         [("Anna Schmidt", "Outgoing Transfer Miete", "-650.00"), ("REWE", "MasterCard Payment", "-23.45"),
          ("Firma GmbH", "Income Gehalt", "2100.00")]),
        ("a Spanish file's days that fit both orders: its decimal commas decide", "movimientos.csv",
         "Fecha;Concepto;Importe\n02/11/2026;COMPRA SUPERMERCADO;-23,40\n05/11/2026;NOMINA;1.850,00\n", [],
         {"start": "2026-11-02", "end": "2026-11-05", "out": 23.40},
         MONTH_OR_DAY + 'day first (2026-11-02), as the file\'s decimal commas and "Fecha" header suggest',
         [("COMPRA SUPERMERCADO", "", "-23.40"), ("NOMINA", "", "1850.00")]),
        ("days that fit both orders and nothing else to go by: the note says which was taken", "either.csv",
         "Date,Description,Amount\n02/11/2026,SHOP,-5.00\n03/11/2026,CAFE,-3.00\n", [],
         {"start": "2026-02-11", "end": "2026-03-11"},
         MONTH_OR_DAY + "month first (2026-02-11): nothing in the file says whether the day or the month comes first, "
                        "and the locale (en_US) writes the month first",
         [("SHOP", "", "-5.00"), ("CAFE", "", "-3.00")]),
        ("a day over twelve decides, and nothing need be said", "decided.csv",
         "Date,Description,Amount\n02/11/2026,SHOP,-5.00\n02/13/2026,CAFE,-3.00\n", [],
         {"start": "2026-02-11", "end": "2026-02-13"}, None, [("SHOP", "", "-5.00"), ("CAFE", "", "-3.00")]),
    ]

    # A direction column's header and its words for money out and in.
    DIRECTIONS = [("Debit/Credit", "Debit", "Credit"), ("D/C", "D", "C"), ("DR/CR", "DR", "CR"), ("S/H", "S", "H"),
                  ("Soll/Haben", "Soll", "Haben"), ("Af Bij", "Af", "Bij")]
    # Headers of the other party's name, beside a column of details.
    PAYEES = ["Beneficiary", "Beneficiario", "Payee Name", "Auftraggeber / Begünstigter",
              "Begünstigter/Zahlungspflichtiger", "Beguenstigter/Zahlungspflichtiger", "Empfänger"]

    def cases(self):
        yield from self.CASES
        for header, out, into in self.DIRECTIONS:
            yield ("a %s column signs the amounts" % header, "direction.csv",
                   "Date,Description,Amount,%s\n2026-11-03,SHOP,12.50,%s\n2026-11-04,PAY,100.00,%s\n"
                   % (header, out, into), [], {"out": 12.5, "in": 100.0}, None,
                   [("SHOP", "", "-12.50"), ("PAY", "", "100.00")])
        for header in self.PAYEES:
            yield ("the payee in a %s column" % header, "payees.csv",
                   "Date,Details,%s,Amount\n2026-11-03,CARD 1234 PURCHASE,ACME STORE,-5.00\n"
                   "2026-11-04,TRANSFER REF 99,JANE DOE,-7.00\n" % header, [], {"out": 12.0}, None,
                   [("ACME STORE", "CARD 1234 PURCHASE", "-5.00"), ("JANE DOE", "TRANSFER REF 99", "-7.00")])

    def test_each_shape_is_read_as_a_person_reads_it(self):
        for name, fname, text, args, want, note, filed in self.cases():
            with self.subTest(name):
                self.afresh()
                path = self.data.write(fname, text)
                _s, r, out = self.imp(path, "--account", "Everyday", *(args or ["--bank"]), "--dry-run")
                self.assertTrue(r["ok"], out)
                self.assertEqual(r["rows"], len(filed), out)
                self.assertEqual({k: r.get(k) for k in want}, want, out)
                self.assertEqual(r.get("note"), note, out)
                _s, r, out = self.imp(path, "--account", "Everyday", *(args or ["--bank"]))
                self.assertEqual(r.get("added"), len(filed), out)
                self.assertEqual([(t["payee"], t["memo"], t["amount"]) for t in self.ledger()], filed)



class ReadByTheCells(ImportCase):
    """What the cells and the file's own lines settle, where header words and guesses went wrong: the order of the
    days, the lines around the table, a card's Type column, columns no header word names, a text spread over cells,
    and a refusal that names what is missing."""

    PERIOD = "dates such as 10/11/2026 were read day first (2026-11-10), as only then do the rows lie in the " \
             "statement's period (2026-11-05 to 2026-12-06)"
    CASES = [
        # name, file name, text, extra arguments, fields of the dry run (an "error" is a part of it), its note,
        # the rows filed (payee, memo, amount), or None for a file that is refused
        ("a second date column settles the order of the days", "value.csv",
         "Date,Value date,Description,Amount\n02/11/2026,02/11/2026,SHOP,-5.00\n03/11/2026,13/11/2026,CAFE,-3.00\n",
         [], {"start": "2026-11-02", "end": "2026-11-03"}, None, [("SHOP", "", "-5.00"), ("CAFE", "", "-3.00")]),
        ("the period line's own day settles the order", "period.csv",
         "Account,Everyday\nStatement period,01/11/2026 - 30/11/2026\n\nDate,Description,Amount\n"
         "02/11/2026,SHOP,-5.00\n05/11/2026,CAFE,-3.00\n", [], {"start": "2026-11-01", "end": "2026-11-30"}, None,
         [("SHOP", "", "-5.00"), ("CAFE", "", "-3.00")]),
        ("days that fit both orders: the one that keeps the rows in the stated period", "inside.csv",
         "Statement period: 05/11/2026 - 06/12/2026\nDate,Description,Amount\n10/11/2026,SHOP,-5.00\n"
         "01/12/2026,CAFE,-3.00\n", [], {"start": "2026-11-05", "end": "2026-12-06"}, PERIOD,
         [("SHOP", "", "-5.00"), ("CAFE", "", "-3.00")]),
        ("a text statement's days settle their order together", "statement.txt",
         "Opening balance 100.00\n02/11/2026 SHOP -5.00 95.00\n15/11/2026 CAFE -3.00 92.00\n"
         "Closing balance 92.00\n", [], {"start": "2026-11-02", "end": "2026-11-15", "check": "tied"}, None,
         [("SHOP", "", "-5.00"), ("CAFE", "", "-3.00")]),
        ("a footer's closing balance is a fact of the statement, not a line left out", "footer.csv",
         "Date,Description,Amount\n2026-11-03,SHOP,-5.00\n2026-11-04,CAFE,-3.00\n\n"
         "Closing balance on 30.11.2026: 92.00\n", [], {"closing": 92.0, "end": "2026-11-30"}, None,
         [("SHOP", "", "-5.00"), ("CAFE", "", "-3.00")]),
        ("a total under the rows", "total.csv",
         "Datum;Omschrijving;Bedrag\n2026-11-03;Bakker;-5,00\n2026-11-04;Salaris;100,00\nTotaal;;95,00;2 regels\n",
         [], {"out": 5.0, "in": 100.0}, None, [("Bakker", "", "-5.00"), ("Salaris", "", "100.00")]),
        ("a card's Type column gives unsigned amounts their sign", "card.csv",
         "Transaction Date,Post Date,Description,Category,Type,Amount\n"
         "11/13/2026,11/14/2026,COFFEE,Food,Sale,4.50\n11/15/2026,11/15/2026,PAYMENT THANK YOU,,Payment,200.00\n"
         "11/16/2026,11/17/2026,SHOP,Shopping,Return,10.00\n11/18/2026,11/19/2026,BOOKS,Shopping,Sale,20.00\n",
         ["--card"], {"out": 24.5, "in": 210.0}, None,
         [("COFFEE", "Food", "-4.50"), ("PAYMENT THANK YOU", "", "200.00"), ("SHOP", "Shopping", "10.00"),
          ("BOOKS", "Shopping", "-20.00")]),
        ("a card's signed amounts stand beside its Type column", "signed.csv",
         "Transaction Date,Post Date,Description,Category,Type,Amount\n"
         "11/13/2026,11/14/2026,COFFEE,Food,Sale,-4.50\n11/15/2026,11/15/2026,PAYMENT THANK YOU,,Payment,200.00\n"
         "11/16/2026,11/17/2026,SHOP,Shopping,Return,10.00\n", ["--card"], {"out": 4.5, "in": 210.0}, None,
         [("COFFEE", "Food", "-4.50"), ("PAYMENT THANK YOU", "", "200.00"), ("SHOP", "Shopping", "10.00")]),
        ("header words the table does not hold: the cells and the balance's tie place the columns", "unknown.csv",
         "When;What;Code#;How much;Left\n03.11.2026;Bakery;AB12;-4,50;95,50\n"
         "04.11.2026;Salary;CD34;1.000,00;1.095,50\n", [], {"check": "tied", "closing": 1095.5, "opening": 100.0},
         None, [("Bakery", "", "-4.50"), ("Salary", "", "1000.00")]),
        ("words of other banks: Transaction Details, Withdrawal (-), Deposit (+), CURRENT BALANCE", "words.csv",
         "Date,Transaction Details,Withdrawal (-),Deposit (+),CURRENT BALANCE\n2026-11-03,SHOP,5.00,,95.00\n"
         "2026-11-04,SALARY,,100.00,195.00\n", [], {"check": "tied", "closing": 195.0}, None,
         [("SHOP", "", "-5.00"), ("SALARY", "", "100.00")]),
        ("a D/K column signs the amounts, a Text column is the payee", "dk.csv",
         "Datum;Text;Belopp;D/K\n2026-11-03;ICA Maxi;45,00;D\n2026-11-04;Lön;1 200,00;K\n", [],
         {"out": 45.0, "in": 1200.0}, None, [("ICA Maxi", "", "-45.00"), ("Lön", "", "1200.00")]),
        ("a column no word names reaches the memo", "memo.csv",
         "Date,Payee,Amount,Remarks\n2026-11-03,ACME,-5.00,order 1 of 2\n2026-11-04,ACME,-7.00,order 2 of 2\n",
         [], {"out": 12.0}, None, [("ACME", "order 1 of 2", "-5.00"), ("ACME", "order 2 of 2", "-7.00")]),
        ("a day written 2012:03:01", "colons.csv", "Date,Description,Amount\n2012:03:01,SHOP,-5.00\n", [],
         {"start": "2012-03-01"}, None, [("SHOP", "", "-5.00")]),
        ("a day written 13.11.2026 under a word no table holds", "dots.csv",
         "Tag;Wer;Wieviel\n13.11.2026;Laden;-5,00\n",
         [], {"start": "2026-11-13"}, None, [("Laden", "", "-5.00")]),
        ("a day written 2026/11/13 in a text statement", "slashes.txt", "2026/11/13 SHOP -5.00\n", [],
         {"start": "2026-11-13"}, None, [("SHOP", "", "-5.00")]),
        ("a text over more cells than the header is joined, and the line named", "spread.csv",
         "Date,Description,Amount\n2026-11-03,ACME, INC.,-5.00\n2026-11-04,CAFE,-3.00\n", [], {"out": 8.0},
         "line 2 has one cell more than the header: a text holding the separator unquoted, read as one cell",
         [("ACME, INC.", "", "-5.00"), ("CAFE", "", "-3.00")]),
        ("lines at the ends of the table that name a balance are its opening and closing", "saldi.csv",
         "Data,Addebiti,Accrediti,Descrizione\n31/10/26,,100.00|,SALDO INIZIALE\n03/11/26,5.00,,BAR\n"
         "13/11/26,,50.00,BONIFICO\n30/11/26,,145.00,|SALDO FINALE", [],
         {"check": "tied", "opening": 100.0, "closing": 145.0, "start": "2026-11-03"}, None,
         [("BAR", "", "-5.00"), ("BONIFICO", "", "50.00")]),
        ("a balance printed once a day, on the day's last row, ties day by day", "daily.csv",
         "Date;Amount;Name;Balance\n2026-11-04;-2,00;CAFE;93,00\n2026-11-04;-3,00;SHOP;\n2026-11-03;-5,00;BAR;98,00\n",
         [], {"check": "tied", "opening": 103.0, "closing": 93.0}, None,
         [("BAR", "", "-5.00"), ("CAFE", "", "-2.00"), ("SHOP", "", "-3.00")]),
        ("a text run on past the header's last column is the memo", "runon.csv",
         "Date;Amount;Kind;Text\n2026-11-03;-5,00;Card;SHOP;receipt 1;aisle 2\n2026-11-04;-3,00;Card;CAFE\n", [],
         {"out": 8.0}, None, [("SHOP", "Card receipt 1 aisle 2", "-5.00"), ("CAFE", "Card", "-3.00")]),
        ("a line with two days and no amount above the table states its span", "span.csv",
         "Konto,12345\nDatum: 2026-11-01 - 2026-11-30,\nDate,Description,Amount\n2026-11-03,SHOP,-5.00\n",
         [], {"start": "2026-11-01", "end": "2026-11-30"}, None, [("SHOP", "", "-5.00")]),
        ("a column of countries' codes is no currency; an amount in kr", "country.csv",
         "Date,Description,Country,Amount\n2026-11-03,SHOP,SWE,\"-25,00 kr\"\n2026-11-04,CAFE,SWE,\"1 300,00 kr\"\n",
         [], {"out": 25.0, "in": 1300.0}, None, [("SHOP", "SWE", "-25.00"), ("CAFE", "SWE", "1300.00")]),
        ("a quote inside a cell of a line that quotes every cell is the text's", "quotes.csv",
         '"Date","Description","Amount"\n"2026-11-03","UAB "Naktida"","-5.00"\n"2026-11-04","CAFE","-3.00"\n', [],
         {"out": 8.0}, None, [('UAB "Naktida"', "", "-5.00"), ("CAFE", "", "-3.00")]),
        ("a small table of labels and figures above the rows gives the closing balance", "summary.csv",
         "Currency;Closing balance;Money in\nUSD;92,00;0,00\n\nDate;Description;Amount\n2026-11-03;SHOP;-5,00\n"
         "2026-11-04;CAFE;-3,00\n", [], {"closing": 92.0}, None, [("SHOP", "", "-5.00"), ("CAFE", "", "-3.00")]),
        ("a heading after the last row ends the table", "pending.csv",
         "Date,Description,Amount\n2026-11-03,SHOP,-5.00\nPending items,,\nDate,Description,Amount\n", [],
         {"out": 5.0}, None, [("SHOP", "", "-5.00")]),
        ("of two columns named for a type, the one of directions signs the amounts", "types.csv",
         "Date;Type;(D/C);Amount;Description\n2026-11-03;MK;D;5,00;SHOP\n2026-11-04;TT;C;100,00;SALARY\n"
         "2026-11-05;MK;D;3,00;CAFE\n", [], {"out": 8.0, "in": 100.0}, None,
         [("SHOP", "", "-5.00"), ("SALARY", "", "100.00"), ("CAFE", "", "-3.00")]),
        ("no column of days", "nodays.csv", "Description,Amount\nSHOP,-5.00\nCAFE,-3.00\n", [],
         {"error": "no column of days"}, None, None),
        ("two columns could be the amount", "two.csv",
         "Tag,Wer,Wert,Gebühr\n2026-11-03,Laden,-5.00,-0.50\n2026-11-04,Cafe,-3.00,-0.25\n", [],
         {"error": "two columns could be the amount: Wert, Gebühr"}, None, None),
    ]

    def test_each_file_is_read_by_what_it_holds(self):
        for name, fname, text, args, want, note, filed in self.CASES:
            with self.subTest(name):
                self.afresh()
                path = self.data.write(fname, text)
                _s, r, out = self.imp(path, "--account", "Everyday", *(args or ["--bank"]), "--dry-run")
                if filed is None:
                    self.assertFalse(r["ok"], out)
                    self.assertIn(want["error"], r.get("error", ""), out)
                    continue
                self.assertTrue(r["ok"], out)
                self.assertEqual(r["rows"], len(filed), out)
                self.assertEqual({k: r.get(k) for k in want}, want, out)
                self.assertEqual(r.get("note"), note, out)
                _s, r, out = self.imp(path, "--account", "Everyday", *(args or ["--bank"]))
                self.assertEqual(r.get("added"), len(filed), out)
                self.assertEqual([(t["payee"], t["memo"], t["amount"]) for t in self.ledger()], filed)


JAPANESE = ("日付,摘要,お支払金額,お預り金額,差引残高\n2026/03/02,ｶ)ﾔﾏﾀﾞｼｮｳｼﾞ,1000,,99000\n"
            "2026/03/03,給与振込　株式会社テスト,,250000,349000\n2026/03/04,コンビニ　ローソン,540,,348460\n")
CZECH = "Datum;Příjemce;Zpráva;Částka\n02.03.2026;Potraviny Šťastný;nákup;-350,00\n05.03.2026;Žluťoučký kůň;úhrada;1200,00\n"
GERMAN = "Buchungstag;Empfänger;Verwendungszweck;Betrag\n02.03.2026;Bäckerei Müller;Brötchen für Grüße;-3,50\n"


class ReadByEvidence(ImportCase):
    """The faults of reading a file's columns by their header words first, each in the smallest file that shows it:
    the cells, a running balance that ties and the file's own lines decide; words only break ties; a line left out
    with an amount in it keeps the rows from tying; and what the file leaves open is refused by name."""

    CASES = [
        # name, file name, text, its encoding, extra arguments, fields of the dry run ("error": a part of the
        # refusal; "note": a part of the note), the rows filed (payee, amount) in date order, or None for a refusal
        ("out and in columns named with their currency", "chf.csv",
         "Date;Text;Debit CHF;Credit CHF;Balance CHF\n02.03.2026;Migros;45.50;;954.50\n"
         "05.03.2026;Salary ACME;;5000.00;5954.50\n10.03.2026;Refund Galaxus;;75.00;6029.50\n", "utf-8", [],
         {"check": "tied", "out": 45.5, "in": 5075.0, "closing": 6029.5},
         [("Migros", "-45.50"), ("Salary ACME", "5000.00"), ("Refund Galaxus", "75.00")]),
        ("out and in under names no table holds: the balance says which is which", "cols.csv",
         "Date,Details,Col A,Col B,Balance\n2026-03-02,Grocer,45.50,,954.50\n2026-03-05,Salary,,5000.00,5954.50\n"
         "2026-03-10,Refund,,75.00,6029.50\n", "utf-8", [],
         {"check": "tied", "out": 45.5, "in": 5075.0, "note": 'only so do the rows lead to the balances in "Balance"'},
         [("Grocer", "-45.50"), ("Salary", "5000.00"), ("Refund", "75.00")]),
        ("a balance that breaks between two rows of the first day does not tie", "break.csv",
         "Date,Description,Amount,Balance\n2026-03-02,A,-10.00,990.00\n2026-03-02,B,-5.00,900.00\n"
         "2026-03-02,C,-5.00,980.00\n2026-03-03,D,-5.00,975.00\n", "utf-8", [],
         {"check": "failed", "needs_force": True}, []),
        ("借 and 贷 say which way the money went", "jiedai.csv",
         "交易日期,摘要,交易金额,借贷标志,对方户名\n2026-03-02,消费,35.00,借,美团外卖\n2026-03-03,工资,8000.00,贷,某某科技有限公司\n"
         "2026-03-05,消费,120.00,借,京东商城\n", "utf-8", [], {"out": 155.0, "in": 8000.0},
         [("美团外卖", "-35.00"), ("某某科技有限公司", "8000.00"), ("京东商城", "-120.00")]),
        ("支出 and 收入 say which way the money went", "shouzhi.csv",
         "日期,摘要,金额,收支\n2026-03-02,超市,35.00,支出\n2026-03-03,工资,8000.00,收入\n2026-03-05,电费,120.00,支出\n",
         "utf-8", [], {"out": 155.0, "in": 8000.0},
         [("超市", "-35.00"), ("工资", "8000.00"), ("电费", "-120.00")]),
        ("a Shift-JIS file of yen in whole numbers, out and in columns and a balance", "meisai.csv", JAPANESE,
         "cp932", [], {"check": "tied", "out": 1540.0, "in": 250000.0, "closing": 348460.0, "note": "Shift-JIS"},
         [("ｶ)ﾔﾏﾀﾞｼｮｳｼﾞ", "-1000.00"), ("給与振込　株式会社テスト", "250000.00"), ("コンビニ　ローソン", "-540.00")]),
        ("whole yen with no marks at all: out, in and a balance", "yen.csv",
         "日付,内容,出金,入金,残高\n2026/03/02,スーパー,1200,,98800\n2026/03/03,給与,,250000,348800\n"
         "2026/03/04,電気代,8000,,340800\n", "utf-8", [], {"check": "tied", "out": 9200.0, "in": 250000.0,
                                                          "closing": 340800.0},
         [("スーパー", "-1200.00"), ("給与", "250000.00"), ("電気代", "-8000.00")]),
        ("a currency code glued to the amounts", "glued.csv",
         "Datum;Empfänger;Betrag\n02.03.2026;REWE;-50,00EUR\n05.03.2026;Gehalt;2.500,00EUR\n", "utf-8", [],
         {"out": 50.0, "in": 2500.0}, [("REWE", "-50.00"), ("Gehalt", "2500.00")]),
        ("a currency code, Dr or Cr glued to the amounts", "drcr.csv",
         "Date,Description,Amount\n2026-03-02,Coffee,0.80Dr\n2026-03-03,Fee,0.01USD\n2026-03-05,Refund,12.00Cr\n",
         "utf-8", [], {"out": 0.81, "in": 12.0}, [("Coffee", "-0.80"), ("Fee", "-0.01"), ("Refund", "12.00")]),
        ("rows ending in empty tab cells", "tabs.tsv",
         "When\tWhat\tHow much\n2026-03-02\tShop\t-5.00\t\t\n2026-03-03\tCafe\t-3.00\t\n2026-03-04\tBar\t-2.00\t\n",
         "utf-8", [], {"out": 10.0}, [("Shop", "-5.00"), ("Cafe", "-3.00"), ("Bar", "-2.00")]),
        ("an amount, its direction and a balance under Chinese names: the balance ties", "jiaoyi.csv",
         "交易日期,交易金额,借贷标志,联机余额,摘要\n2026-03-02,35.00,借,965.00,消费\n2026-03-03,8000.00,贷,8965.00,工资\n"
         "2026-03-05,120.00,借,8845.00,电费\n", "utf-8", [], {"check": "tied", "closing": 8845.0},
         [("消费", "-35.00"), ("工资", "8000.00"), ("电费", "-120.00")]),
        ("days without a year take the year of the title", "card.csv",
         "Card statement 2026\nDate,Description,Amount\n03/02,COFFEE,4.50\n03/15,BOOKS,20.00\n"
         "03/19,PAYMENT THANK YOU,-100.00\n", "utf-8", ["--card"], {"start": "2026-03-02", "end": "2026-03-19"},
         [("COFFEE", "-4.50"), ("BOOKS", "-20.00"), ("PAYMENT THANK YOU", "100.00")]),
        ("days without a year and no year anywhere", "noyear.csv",
         "Date,Description,Amount\n03/02,COFFEE,4.50\n03/15,BOOKS,20.00\n", "utf-8", ["--card"],
         {"error": "the days are written without a year"}, None),
        ("a Typ column of Polish directions", "typ.csv",
         "Data;Opis;Kwota;Typ\n02.03.2026;Biedronka;45,00;Obciążenie\n05.03.2026;Wynagrodzenie;5000,00;Uznanie\n"
         "06.03.2026;Orlen;120,00;Obciążenie\n", "utf-8", [], {"out": 165.0, "in": 5000.0},
         [("Biedronka", "-45.00"), ("Wynagrodzenie", "5000.00"), ("Orlen", "-120.00")]),
        ("a Tipo column of Spanish directions", "tipo.csv",
         "Fecha;Concepto;Importe;Tipo\n02/03/2026;Mercadona;45,00;Cargo\n05/03/2026;Nómina;2000,00;Abono\n"
         "13/03/2026;Repsol;60,00;Cargo\n", "utf-8", [], {"out": 105.0, "in": 2000.0},
         [("Mercadona", "-45.00"), ("Nómina", "2000.00"), ("Repsol", "-60.00")]),
        ("Czech direction words", "pohyby.csv",
         "Datum;Protistrana;Částka;Typ pohybu\n02.03.2026;Albert;450,00;Výdaj\n05.03.2026;Zaměstnavatel;35000,00;Příjem\n"
         "07.03.2026;Lidl;300,00;Výdaj\n", "utf-8", [], {"out": 750.0, "in": 35000.0},
         [("Albert", "-450.00"), ("Zaměstnavatel", "35000.00"), ("Lidl", "-300.00")]),
        ("Hungarian direction words and days written 2026.03.02.", "tetelek.csv",
         "Dátum;Partner;Összeg;Típus\n2026.03.02.;Tesco;4500;Terhelés\n2026.03.05.;Munkabér;450000;Jóváírás\n"
         "2026.03.09.;MOL;12000;Terhelés\n", "utf-8", [], {"out": 16500.0, "in": 450000.0, "start": "2026-03-02"},
         [("Tesco", "-4500.00"), ("Munkabér", "450000.00"), ("MOL", "-12000.00")]),
        ("a minus inside the debit column is money back", "reversal.csv",
         "Date,Description,Debit,Credit\n2026-03-02,Shop,50.00,\n2026-03-04,Shop reversal,-50.00,\n"
         "2026-03-05,Salary,,1000.00\n", "utf-8", [], {"out": 50.0, "in": 1050.0},
         [("Shop", "-50.00"), ("Shop reversal", "50.00"), ("Salary", "1000.00")]),
        ("a period written in words settles the order of the days", "period.csv",
         "Transactions from 1 March 2026 to 31 March 2026\nDate,Description,Amount,Balance\n"
         "02/03/2026,Shop,-5.00,995.00\n10/03/2026,Cafe,-3.00,992.00\n", "utf-8", [],
         {"start": "2026-03-01", "end": "2026-03-31", "check": "tied"}, [("Shop", "-5.00"), ("Cafe", "-3.00")]),
        ("a statement date written in words settles the order of the days", "dated.csv",
         "Statement date: 31 March 2026\nDate,Description,Amount\n02/03/2026,Shop,-5.00\n10/03/2026,Cafe,-3.00\n",
         "utf-8", [], {"start": "2026-03-02", "end": "2026-03-10"}, [("Shop", "-5.00"), ("Cafe", "-3.00")]),
        ("a dated total line is no row", "total.csv",
         "Date,Description,Amount\n2026-03-02,Shop,-5.00\n2026-03-03,Cafe,-3.00\n2026-03-31,Total for March,-8.00\n",
         "utf-8", [], {"out": 8.0}, [("Shop", "-5.00"), ("Cafe", "-3.00")]),
        ("an en dash for a minus", "dash.csv",
         "Date,Description,Amount\n2026-03-02,Shop,\u20135.00\n2026-03-03,Salary,100.00\n", "utf-8", [],
         {"out": 5.0, "in": 100.0}, [("Shop", "-5.00"), ("Salary", "100.00")]),
        ("a UTF-16 file", "utf16.csv", "Date,Description,Amount\n2026-03-02,Café,-5.00\n", "utf-16", [],
         {"out": 5.0, "note": "UTF-16"}, [("Café", "-5.00")]),
        ("a Windows-1250 file", "czech.csv", CZECH, "cp1250", [], {"out": 350.0, "in": 1200.0},
         [("Potraviny Šťastný", "-350.00"), ("Žluťoučký kůň", "1200.00")]),
        ("a Mac Roman file", "mac.csv", GERMAN, "mac_roman", [], {"out": 3.5},
         [("Bäckerei Müller", "-3.50")]),
        ("a row in another currency is named and not summed", "currencies.csv",
         "Date,Description,Amount,Currency\n2026-03-02,Shop,-5.00,EUR\n2026-03-03,Hotel,-100.00,USD\n"
         "2026-03-04,Cafe,-3.00,EUR\n", "utf-8", [], {"out": 8.0, "check": "failed", "note": "in USD"}, []),
        ("a currency's short sign before the amounts: kwacha", "kwacha.csv",
         "Date,Description,Debit,Credit,Balance\n02-Jan-2026,Shoprite,K 150.00,,\"K 9,850.00\"\n"
         "05-Jan-2026,Salary,,\"K 10,000.00\",\"K 19,850.00\"\n", "utf-8", [], {"check": "tied", "closing": 19850.0},
         [("Shoprite", "-150.00"), ("Salary", "10000.00")]),
        ("a wallet's row that went neither way is named and left out", "wallet.csv",
         "交易时间,交易类型,交易对方,收/支,金额(元)\n2026-03-02 12:01:02,商户消费,美团,支出,¥35.00\n"
         "2026-03-03 09:00:00,转账,张三,收入,¥200.00\n2026-03-04 10:00:00,零钱提现,招商银行,/,¥100.00\n",
         "utf-8", [], {"check": "failed", "out": 35.0, "in": 200.0, "note": "line 4"}, []),
        ("a line left out with an amount keeps the rows from tying", "pending.csv",
         "Date,Description,Amount,Balance\nPending,Shop,-5.00,\n2026-03-02,Cafe,-3.00,97.00\n"
         "2026-03-03,Bar,-2.00,95.00\n", "utf-8", [], {"check": "failed", "needs_force": True, "note": "line 2"}, []),
    ]

    def test_each_file_is_read_by_its_evidence(self):
        for name, fname, text, encoding, args, want, filed in self.CASES:
            with self.subTest(name):
                self.afresh()
                path = self.data.path(fname)
                with open(path, "wb") as f:
                    f.write(text.encode(encoding))
                _s, r, out = self.imp(path, "--account", "Everyday", *(args or ["--bank"]), "--dry-run")
                if filed is None:
                    self.assertFalse(r["ok"], out)
                    self.assertIn(want["error"], r.get("error", ""), out)
                    continue
                self.assertTrue(r["ok"], out)
                for key, value in want.items():
                    if key == "note":
                        self.assertIn(value, r.get("note", ""), out)
                    else:
                        self.assertEqual(r.get(key), value, (key, out))
                if not filed:
                    continue
                self.assertEqual(r["rows"], len(filed), out)
                _s, r, out = self.imp(path, "--account", "Everyday", *(args or ["--bank"]))
                self.assertEqual(r.get("added"), len(filed), out)
                self.assertEqual([(t["payee"], t["amount"]) for t in self.ledger()], filed)


TWO_ACCOUNTS = "the file holds 2 accounts; their rows are all filed under one account and no ending balance is taken"
CHARGES = "charges were listed as positive numbers and count as money out"


def foreign(code):
    return "the statement is in %s, the ledger in USD: its amounts are filed as they are, not converted" % code



class Says:
    """A reply that must name each of these words, in words of its own: where a file leaves its currency, its
    encoding, a line or an account open, the note (or the refusal) says so. A tuple is a choice of words, any one of
    which will do; the words are matched whatever their case. Says() is any note, or none."""

    def __init__(self, *words):
        self.words = words

    def check(self, case, said, out):
        for word in self.words:
            choices = word if isinstance(word, tuple) else (word,)
            case.assertTrue(any(c.lower() in (said or "").lower() for c in choices),
                            "the reply does not name %s: %s" % (" or ".join(choices), out))


class Shows(str):
    """A row's text wherever the row keeps it: in its payee or its memo."""


# The encodings a Shift-JIS file may be named by.
SHIFT_JIS = ("shift", "sjis", "932", "31j")
WIN_1250 = ("1250", "8859-2", "latin-2", "latin2", "central europe")
WIN_1251 = ("1251", "cyrillic")
WIN_1252 = ("1252", "8859-1", "8859-15", "latin-1", "latin1", "western")
BALTIC = ("8859-13", "1257", "latin-7", "latin7", "baltic")


def check_note(case, note, said, out):
    if isinstance(note, Says):
        note.check(case, said, out)
    else:
        case.assertEqual(said, note, out)


def check_texts(case, ledger, texts):
    """`texts` maps a row, by its place in date order or by its (day, amount), to what it says: (payee, memo), the
    payee alone, or Shows(text) somewhere in it."""
    for key, want in texts.items():
        if isinstance(key, tuple):
            day, amount = key
            found = [t for t in ledger if t["date"] == day and Decimal(t["amount"]) == Decimal(amount)]
            case.assertEqual(len(found), 1, (key, [(t["date"], t["amount"]) for t in ledger]))
            row = found[0]
        else:
            row = ledger[key]
        if isinstance(want, Shows):
            case.assertIn(want, row["payee"] + " " + row["memo"], key)
        elif isinstance(want, str):
            case.assertEqual(row["payee"], want, key)
        else:
            case.assertEqual((row["payee"], row["memo"]), want, key)


# The rows of the tables below whose figures the import does not yet give, with what it says of them today. They stay
# in the tables, as the reading to reach; the tests skip them, saying why, until the import reads them.
NOT_YET_READ = {
}


class RealExports(ImportCase):
    """Real exports and OFX files of banks in twenty-seven countries and of money apps (fixtures/exports/README.md gives
    each one's source and the figures worked out from it by hand): rows, first and last day (or the span the
    statement prints), sum, closing balance, note, and a few rows' payee and memo."""

    GOLDEN = [
        # file, extra arguments, rows, first day, last day, closing, sum, note,
        # {row in date order: (payee, memo)}
        ("bank2ynab-bunq-nl-transactieoverzicht.csv", [], 3, "2018-03-01", "2018-03-09", None, 728.54, None,
         {0: ("bunq", "invoice 410408"), 2: ("Quality Nuts", "Quality Nuts (EEMDIJK, NL)")}),
        ("bank2ynab-kbc-be-account.csv", [], 1, "2018-02-28", "2018-02-28", 219.95, -3.40, euros(),
         {0: ("BIJDRAGE 01-02-2018 - 28-02-2018 28-02 KBC-PLUSREKENING", "")}),
        ("bank2ynab-kbc-be-mastercard.csv", [], 3, "2020-01-01", "2020-02-01", None, 2.73, euros(),
         {0: ("More info", ""), 1: ("Payment from Checking account", "")}),
        ("bank2ynab-boi-ie.csv", [], 27, "2017-09-01", "2017-09-28", None, -419.61, None,
         {2: ("Random Bill", ""), 26: ("CU Lin SO", "")}),
        ("csv2ofx-dbs-sg.csv", [], 9, "2020-05-01", "2020-05-06", 13532.14, -16880.26, None,
         {0: ("CCC -XXX : I-BANK", ""), 8: ("COLD STORAGE NG 04MAY", "4628-4500-")}),
        ("bank2ynab-ocbc-sg.csv", [], 8, "2018-04-13", "2018-04-18", 6666.66, -173.28, foreign("SGD"),
         {0: ("CCY CONVERSION FEE", "FOR: 66.66 SGD"), 6: ("DEBIT PURCHASE", "15/04/18 66-6666 UBER EATS AN2GO HELP.UBERh"),
          7: ("CCY CONVERSION FEE", "FOR: 6.66 SGD")}),
        ("bank2ynab-n26-de-empfaenger.csv", [], 1, "2017-10-01", "2017-10-01", None, -59.99, euros(),
         {0: ("NINTENDO OF EUROPE", "Medien & Elektronik")}),
        ("bank2ynab-sparkasse-de.csv", [], 1, "2018-02-22", "2018-02-22", None, -36.99, euros(),
         {0: ("Vodafone Kabel DeutschlandGmbH", "EREF+RECHNR. 100532580591MREF+KD020007057822CRED+DE20KD000000058294"
                                                "SVWZ+02/2018 K-NR. 132587495 Ihre Rechnung online bei "
                                                "www.vodafone.de/meinkabel Umsatz gebucht")}),
        ("csv2ofx-sparkasse-de.csv", [], 1, "2020-11-04", "2020-11-04", None, -24.14, euros(),
         {0: ("PayPal (Europe) S.a.r.l. et Cie., S.C.A.", "EREF+1111111111111 PAYPALMREF+1ACB111ABCAVCCRAD+"
                                                          "AB00CDE0000000000000000011SVWZ+. PLACEHOLDER, Ihr Einkauf "
                                                          "bei PLACEHOLDER Umsatz gebucht")}),
        ("bank2ynab-commerzbank-de.csv", [], 1, "2018-03-02", "2018-03-02", None, -17.22, euros(),
         {0: ("Kartenzahlung REWE SAGT DANKE. 41400673//Hamburg 2018-03-01T11:33:59 KFN 1 VJ 1812", "")}),
        ("csv2ofx-c24-de.csv", [], 3, "2025-12-05", "2026-01-05", None, -50.00, TWO_ACCOUNTS + "; " + foreign("EUR"),
         {0: ("My savings account", "To be donated"),
          2: ("Ärzte ohne Grenzen", "Ihre Spendernummer 1234567 SEPA-Mandat 1234567-001 Vielen Dank für Ihre Spende "
                                    "Medecins Sans Frontieres (MSF) - Ärzte ohne Grenzen, Dt. Sektion")}),
        ("csv2ofx-n26-de.csv", [], 2, "2020-03-07", "2020-03-07", None, 0.00, euros(),
         {0: ("Compte courant", "Credit Transfer"), 1: ("Compte courant", "Debit Transfer")}),
        ("bank2ynab-monzo-uk.csv", [], 1, "2018-02-25", "2018-02-25", None, -10.00, foreign("GBP"),
         {0: ("Tesco", "general")}),
        ("csv2ofx-pcmastercard-ca.csv", [], 2, "2018-12-15", "2019-01-10", None, -50.31, CHARGES,
         {0: ("APL*ITUNES.COM/BILL", ""), 1: ("Mobil", "")}),
        # no header: the cells say which is the day, the amount and the text
        ("ofxstatement-austrian-easybank-at.csv", [], 10, "2014-01-01", "2015-10-07", None, -1562.86,
         Says("EUR"),
         {0: ("Einbehaltene KESt BG/000000001", ""),
          3: ("Abbuchung Einzugsermächtigung OG/000000004 Amazon *Mktplce EU-AT 01234 01234567890", ""),
          9: ("/INV/123456790 1.10.2015 MB/000000010 ABCDEF12345 AT098765432109876543 Some company", "")}),
        ("ofxstatement-austrian-raiffeisen-at.csv", [], 7, "2013-06-28", "2013-07-04", None, -157.89,
         Says("EUR"),
         {0: ("0,125 % p.a. Habenzinsen ab 01.04.13", ""),
          4: ("ELBA-INTERNET VOM 29.06 UM 09:16 Empfänger: A person Verwendungszweck: Invoice number 10", ""),
          6: ("Gutschrift Auftraggeber: A person Kundendaten: reason", "")}),
        ("ofxstatement-austrian-ingdiba-at.csv", [], 6, "2013-08-13", "2013-12-31", None, -992.03,
         Says("EUR"),
         {0: ("Prämie Foo", ""), 1: ("Auszahlung - XXX", ""), 3: ("Eingang: XXX", "")}),
        ("ofxstatement-austrian-livebank-at.csv", [], 6, "2013-05-03", "2013-07-03", None, 5050.00,
         Says("EUR"),
         {0: ("Änderungsmitteilung gemäß Paragraph 29 ZaDiG",
              "Bonuszins 0,60 % ab 01.05.2013 bis 31.05.2013 Basiszins 0,50 % ab 01.05.2013. Gesamtzinssatz (Basis + "
              "Bonus) 1,10 % Details siehe www.livebank.at/konditionenblatt"),
          2: ("A name", "A text REF: XXXXXXXXXXXXXXXXXXXXXXXXXXXX"), 3: ("A text", "A reference A text")}),
        ("ofxstatement-lithuanian-swedbank-lt.csv", ["--force"], 5, "2012-01-02", "2012-02-29", None, 1058.46,
         "the rows add up to 1058.46, but the statement goes from 2123.82 to 3917.30 (off by 735.02); "
         + foreign("LTL"),
         {0: ("McDonald's restoranas AKR Vilnius", "PIRKINYS 0000000000000000 2011.12.30 14.34 LTL (059553) "
                                                    "McDonald's restoranas AKR Vilnius 00000"),
          2: ("Company", "Salary"),
          3: ('UAB "Naktida"', 'PIRKINYS 0000000000000000 2012.01.25 12.2 LTL (288622) UAB "Naktida" Vilnius 00000')}),
        ("ofxstatement-bancoposta-it.csv", ["--force"], 4, "2018-01-03", "2018-01-23", None, -3.90,
         "the rows add up to -3.90, but the statement goes from 26851.95 to 28359.05 (off by 1511.00)",
         {0: ("IMPOSTA DI BOLLO", ""),
          3: ("BONIFICO A VOSTRO FAVORE TRN BBBBBBBB XXXXXXXXXXXXXXXXXXXXXXXXXXXXIT DA NOME_MITTENTE PER "
              "CAUSALE_BONIFICO", "")}),
        ("ofxstatement-ee-seb-ee.csv", [], 59, "2022-07-04", "2022-08-01", None, 995.65, euros(),
         {0: ("SEB", "1256846-SEB Super+ pakett - hooldustasu juuni eest"), 8: ("DORMIKOR OÜ", "Tellimus 458926-2INT1"),
          12: ("BORISS LEVITIN", "Inv"), 25: ("Lep. 2014020809/intress/L140009145", ""),
          46: ("TWILIO ESTONIA OU", "")}),
        ("banks2ledger-seb-se.csv", [], 21, "2016-03-01", "2016-03-31", 5800.86, -4199.14, None,
         {4: ("WWW IKEA SE /16-03-08", ""), 17: ("FKASSA", ""), 20: ("COOP KONSUM /16-03-29", "")}),
        ("banks2ledger-ica-se.csv", [], 17, "2016-03-01", "2016-03-30", 2926.08, -2156.71, None,
         {0: ("Avgift Bankkort", "Övrigt"), 4: ("Ica Supermarket", "Korttransaktion"),
          15: ("Never Seen This Before", "Korttransaktion")}),
        ("nordeacsv-nordea-se.csv", [], 23, "2022-01-03", "2022-05-12", 268434.65, -110101.40, foreign("SEK"),
         {0: ("BG INBETALNINGAR", "0755-0908 BM 00001"), 3: ("FASTIGHET ARNBOMSGATAN AB", "fr Metallen"),
          7: ("E C A Redovisning i Örebro AB", "2642")}),
        ("banks2ledger-budapestbank-hu.csv", [], 4, "2016-03-01", "2016-03-31", None, -30448.00, foreign("HUF"),
         {0: ("Társasház Jókai utca", "Lakatos Joe, Jókai utca 129/E/4 folyoszamla kiegyenlites 2016.03.02-i ertesito "
                                      "szerint"),
          1: ("Dijbeszedo Holding Zrt.", "Teho: 4692987384 Fiz.azon.: 5298738743")}),
        ("ofxstatement-french-banquepopulaire-fr.ofx", [], 69, "2022-08-02", "2022-08-28", 2655.11, 47.21,
         euros("the file also names savings ending 6572 (balance 9556.42) with no rows: it is not filed"),
         {3: ("VIR SAS PAULISSOFT", "frais kilometrique"),
          38: ("PRLV SEPA AVANSSUR", "Direct Assurance 965614915 965614915/2"),
          50: ("EVI DIAC LOCATION", "304583011 DLLTG36234702")}),
        # the pending row (В обработке) moved no money yet: named, not summed
        ("ofxstatement-russian-vtb-ru.csv", [], 3, "2019-07-05", "2019-07-06", 82604.01, -919.63,
         Says("RUR", "line 16"),
         {0: ("Карта *1234 PAY MTS RU TOPUP 1234", "Исполнено")}),
        ("ofxstatement-russian-alfabank-ru.csv", [], 3, "2017-05-03", "2017-05-31", None, 31573.56,
         Says("RUR"),
         {0: ("Комиссия за переводы в рублях за период с1МАЙ17 по 1МАЙ17 поруч.поданы ч/з ИнтернетБанк "
              "Согл.тариф.Банка Иванов Иван Иванович", ""),
          2: ("{VO11111} Перечисление ден. средств (зарплата за май 2017 г.)", "")}),
        ("ofxstatement-russian-sberbank-ru.csv", [], 11, "2019-04-01", "2019-10-31", None, 7338.83, None,
         {2: ("Rocketbank.ru Card2Card", "MOSCOW"), 4: ("Прочие выплаты", "Moscow"), 9: ("ATM 762019", "MOSKVA")}),
        # The later files: banks of China, Hong Kong, Japan, DR Congo, Zambia, Czechia, Australia, Indonesia and
        # Thailand, money apps, a Swiss and a Lithuanian bank, and OFX files of Brazilian and North American banks.
        # A tenth field gives the opening balance and the check where the file settles them (a check of "not tied"
        # is any but "tied" and "exact"); a row whose import takes --force is also refused without it; `rows` None
        # is a file a person cannot read to the end, and its note the words the refusal must say.
        ("double-entry-generator-cmb-cn-debit.csv", ["--force"], 5, "2024-01-01", "2024-01-27", None, -779.14,
         Says("CNY"), {("2024-01-01", "1234.00"): "北京住房公积金管理中心1111111111",
                       ("2024-01-27", "-3.00"): "国网电力有限公司99999999999999"}, {"check": "not tied"}),
        ("double-entry-generator-cmb-cn-credit.csv", ["--card"], 6, "2023-12-29", "2024-01-05", None, -7675.98,
         Says("CNY"), {("2024-01-05", "-8000.00"): "中国移动", ("2023-12-30", "345.67"): "财付通还款"}),
        ("double-entry-generator-bocom-cn-debit.csv", ["--force"], 6, "2024-02-02", "2025-01-01", None, -102.75,
         Says(), {("2024-06-06", "-100.79"): "京东肯特瑞基金销售有限公司", ("2024-04-04", "10.00"): "哈哈"},
         {"check": "not tied"}),
        ("double-entry-generator-boc-cn-debit.csv", [], 17, "2025-08-01", "2025-08-22", 3240.28, 426.70,
         Says("CNY"), {("2025-08-05", "5771.00"): "美金数据有限公司",
                       ("2025-08-12", "-2600.00"): "上海十企业管理顾问有限公司"},
         {"opening": 2813.58, "check": "tied"}),
        ("double-entry-generator-boc-cn-credit.csv", ["--force"], 13, "2024-12-13", "2024-12-30", None, -238.25,
         Says("CNY", "USD", "3.72"), {("2024-12-20", "361.19"): "曾三",
                                      ("2024-12-13", "-50.00"): "上海公共交通卡股份有限CHN"}, {"check": "not tied"}),
        ("double-entry-generator-icbc-cn-credit.csv", ["--force"], 9, "2023-03-20", "2023-05-05", None, 4257.88,
         Says("CNY"), {("2023-04-25", "4621.01"): "XX分行银行卡中心", ("2023-04-22", "-238.00"): "财付通-美团平台商户"},
         {"check": "not tied"}),
        ("double-entry-generator-hsbc-hk-debit.csv", ["--force"], 9, "2025-03-01", "2025-03-24", None, 9478.95,
         Says("HKD", "CNY"), {("2025-03-15", "-1000.00"): "ATM WITHDRAWAL CENTRAL BRANCH",
                              ("2025-03-20", "500.00"): "FUND TRANSFER FROM 12-345678-9 JOHN SMITH"},
         {"check": "not tied"}),
        ("double-entry-generator-hsbc-hk-credit.csv", ["--force"], 10, "2025-03-20", "2025-04-09", None, 1732.27,
         Says("CNY", "HKD"), {("2025-04-09", "-1099.14"): "UNIONPAY MERCHANT",
                              ("2025-03-24", "3266.16"): "PAYMENT - THANK YOU"}, {"check": "not tied"}),
        ("zaim-csv-converter-sbisumishin-jp.csv", [], 5, "2021-12-30", "2022-01-16", 190001.00, 190001.00,
         Says("JPY"), {("2022-01-16", "1.00"): ("利息", "")}, {"opening": 0.0, "check": "tied"}),
        ("zaim-csv-converter-mufg-jp.csv", ["--force"], 4, "2018-10-01", "2018-10-29", None, -29260.00,
         Says("JPY"), {("2018-10-29", "-59260.00"): "ＧＰマ－ケテイング",
                                  ("2018-10-20", "10000.00"): "リヨウギンコウ０２８８"}, {"check": "not tied"}),
        ("zaim-csv-converter-suica-jp.csv", [], 4, "2020-03-21", "2020-03-22", 1975.00, 1975.00,
         Says("JPY"), {}, {"opening": 0.0, "check": "tied"}),
        ("zaim-csv-converter-viewcard-jp.csv", ["--card"], 2, "2020-03-21", "2020-03-31", None, -3524.00,
         Says("JPY"), {("2020-03-31", "-524.00"): "カード年会費"}),
        ("ofxstatement-cd-tmb-cd.csv", [], 153, "2023-11-08", "2023-12-31", -6.10, 34.25, None,
         {("2023-11-24", "785.00"): ("GFI SAS N0 59AVENUE", "USOKE Q INDUSTRIEL C"),
          ("2023-11-10", "485.00"): ("CONGO ENERGY SPRL Q INDUSTRIEL", "LUBUMBASHI LUMUMBA,L")},
         {"opening": -40.35, "check": "tied"}),
        ("ofxstatement-cd-tmb-cd-sample.csv", ["--force"], 4, "2020-01-31", "2020-02-02", 51383.09, 34.20, Says(),
         {("2020-01-31", "-0.80"): "TVA COLLECTEE"}, {"opening": 51348.89, "check": "not tied"}),
        ("ofxstatement-zm-stanbic-zm.csv", ["--force"], 2, "2020-02-07", "2020-02-07", 58758.71, -500.00, Says(),
         {("2020-02-07", "-600.00"): "AT20038ZM0126671 INTERNAL TRANSFER Fact 226 - T.TE 200207 122017",
          ("2020-02-07", "100.00"): "AT20038ZADS26671 APPRO COMPTE"}, {"opening": 59258.71, "check": "not tied"}),
        ("bank2ynab-raiffeisen-cz.csv", [], 1, "2018-05-27", "2018-05-27", None, -1.00, Says("CZK"),
         {0: "Name Surname"}),
        # the two Pending lines moved no money yet: named, not summed, and nothing needs --force
        ("ofxstatement-woolworthsmoney-au.csv", [], 4, "2001-01-01", "2015-10-19", None, -74.88,
         Says("line 3", "line 4", "Pending"),
         {("2015-09-11", "3.14"): "Crocodile Dundee", ("2015-10-19", "-54.73"): "WOOLWORTHS MELBOURNE"},
         {"check": "not tied"}),
        ("indo2ynab-bca-id.csv", [], None, None, None, None, None, Says("year"), {}),
        ("ofxstatement-bkk-bangkokbank-th.csv", [], 20, "2025-05-01", "2025-05-22", 141225.18, -98796.95, None,
         {("2025-05-08", "80797.50"): "International Transfer",
          ("2025-05-13", "-25000.00"): "Cash Withdrawal - BBL ATM"},
         {"opening": 240022.13, "check": "tied"}),
        ("cvigo-zkb-ch.csv", [], 7, "2024-01-01", "2024-01-30", 4549.50, 4549.50, Says("CHF"),
         {("2024-01-01", "5000.00"): "Credit salary: Test Employer, Address, City"}, {"opening": 0.0, "check": "tied"}),
        ("cvigo-revolut-chf.csv", [], 7, "2024-01-01", "2024-04-01", 193.93, 193.93, Says("CHF"),
         {("2024-03-01", "-42.60"): "Online Store"}, {"opening": 0.0, "check": "tied"}),
        ("ofxstatement-revolut-eur.csv", [], 7, "2021-09-03", "2021-09-07", 580.83, 165.31, euros(),
         {("2021-09-03", "-9.50"): "company äöå", ("2021-09-06", "500.00"): "Auto Top-Up"},
         {"opening": 415.52, "check": "tied"}),
        ("ofxstatement-transferwise-usd.csv", ["--force"], 5, "2020-08-20", "2020-08-24", None, -223.73, Says(),
         {("2020-08-24", "-357.38"): "John Doe"}, {"check": "not tied"}),
        ("csv2ofx-payoneer-usd.csv", [], 2, "2021-05-03", "2021-05-03", 200.00, 20.00, Says("05/03/2021"), {},
         {"opening": 180.0, "check": "tied"}),
        ("ofxstatement-lithuanian-danske-lt.csv", [], 4, "2012-03-01", "2012-03-07", None, 0.00, Says(),
         {("2012-03-01", "889.81"): "ACME LLC", ("2012-03-07", "-881.55"): "John Doe"}),
        ("adelarcubs-ofxparser-caixa-br.ofx", [], 4, "2015-07-01", "2015-07-31", 207.70, -301.52, Says("BRL"),
         {("2015-07-27", "-244.95"): Shows("EMPRESTIMO")}),
        ("adelarcubs-ofxparser-card-br.ofx", [], 6, "2015-01-28", "2015-02-20", -392.12, -392.12, Says("BRL"),
         {("2015-02-10", "-136.90"): Shows("Pet shop")}),
        ("adelarcubs-ofxparser-itau-br.ofx", [], 48, "2016-08-02", "2016-09-26", 11.40, -2313.06, Says("BRL"), {}),
        ("adelarcubs-ofxparser-itau-iso-br.ofx", [], 1, "2018-01-02", "2018-02-09", -248.58, -1974.54, Says("BRL"),
         {0: Shows("ççççåADáéñ")}),
        ("adelarcubs-ofxparser-santander-br.ofx", [], 24, "2016-08-01", "2016-09-27", 11.54, -46.73, Says("BRL"), {}),
        ("beangulp-amex-us.ofx", [], 12, "2013-12-01", "2014-01-12", -2356.38, -352.82, None,
         {("2013-12-01", "-9.99"): ("SPOTIFY USA 28770130901", "2600720879 WWW.SPOTIFY.COM")}),
        ("beangulp-card-us.ofx", [], 17, "2013-12-06", "2013-12-17", -3609.07, -577.32, None, {}),
        ("beangulp-bank-ca.qbo", [], None, None, None, None, None, Says("8027", "9041", "6684"), {}),
        # a balance column that breaks once (the INS2 row's balance counts the row before it twice): read, named
        ("ofxstatement-lloyds-uk.csv", ["--force"], 12, "2023-12-01", "2024-01-15", None, -3881.99, Says("line 6"),
         {("2024-01-15", "-8.99"): "ACME STORE CD 1417 14JAN24", ("2023-12-01", "500.00"):
          Shows("CLIENT CO LTD 400000005566778899")}, {"check": "not tied"}),
        # newest first, a balance written with one decimal ("155,5"), the heading's Saldo its closing; the
        # statement's start is the period the heading states
        ("ofxstatement-de-ing-de.csv", [], 9, "2017-12-28", "2018-12-28", 150.0, -178.60, Says("EUR", "1252"),
         {("2018-12-28", "50.00"): "Karl Karlsen", ("2018-12-10", "-150.00"): "VISA Hotel XY"},
         {"opening": 328.60, "check": "tied"}),
        # a card's charges unsigned, its payment "+ £1,234.56" beside CR
        ("ofxstatement-jl-partnership-uk.csv", ["--card"], 8, "2020-03-28", "2020-04-22", None, 876.00, Says(),
         {("2020-04-21", "1234.56"): "DIRECT DEBIT TRANSACTION", ("2020-03-28", "-99.99"):
          Shows("Amazon.co.uk*3N8FF0AA5")}),
        ("ofxstatement-be-fintro-be.csv", [], 4, "2017-02-24", "2017-02-27", None, -7257.08, Says("EUR"),
         {("2017-02-24", "-7000.97"): Shows("CONSULTING")}),
        # the day a row was made runs in no one order (a dividend made on 11-09 listed after a change of 11-10); the
        # day it completed runs newest first, and the balance follows the rows in its exact reverse
        ("ofxstatement-betterment-us.csv", [], 12, "2015-10-29", "2015-11-11", 1254.43, -376.82, Says(),
         {("2015-11-09", "98.38"): "Dividend", ("2015-11-02", "206.74"): "Market Change"},
         {"opening": 1631.25, "check": "tied"}),
        # a small table of labels over values above the rows ("Umsätze ab", "Saldo" …): a day and a figure that
        # never decide the table; a footnote below it
        ("ofxstatement-spardabank-de.csv", [], 7, "2024-01-20", "2024-02-11", None, 1653.11, Says("EUR", "1252"),
         {("2024-01-29", "2432.10"): Shows("Musterarbeit GmbH"), ("2024-01-20", "-11.99"): Shows("MCDONALDS")}),
        # the same four rows as the shared Schwab sample, shuffled against their days: the balance follows them only
        # in another order than the file gives, which proves nothing; the check names the line out of order
        ("csv2ofx-schwab-baltest2-us.csv", ["--force"], 4, "2022-08-04", "2022-08-17", None, -215.27, Says("line 4"),
         {("2022-08-09", "-75.00"): "Check Paid #558"}, {"check": "not tied"}),
        # all four on one day: the balance follows them in the exact reverse of the file only, so that reading is
        # the one proof
        ("csv2ofx-schwab-baltest6-us.csv", [], 4, "2022-08-17", "2022-08-17", 878.47, -215.27, Says(),
         {("2022-08-17", "-103.00"): "BMO HARRIS BANK"}, {"opening": 1093.74, "check": "tied"}),
        # two rows of one day that the balance follows both ways, from other balances: left open, and named; the
        # check number is no money beside the withdrawal
        ("csv2ofx-schwab-baltest7-us.csv", ["--force"], 2, "2022-08-17", "2022-08-17", None, 0.00, Says("more than one way"),
         {("2022-08-17", "-20.00"): "Check Paid #558", ("2022-08-17", "20.00"): "Deposit Mobile Banking"},
         {"check": "not tied"}),
        # headerless; its balance column is each row's balance before it, which the rows then follow
        ("ofxstatement-dutch-asn-nl.csv", [], 11, "2022-06-17", "2022-07-11", 84.24, -46.20,
         Says("balance before", "EUR"), {("2022-06-27", "503.15"): "Optimal BV"},
         {"opening": 130.44, "check": "tied"}),
        # the sign in a CreditDebet column of D and C
        ("ofxstatement-dutch-knab-nl.csv", [], 28, "2019-01-07", "2019-06-21", None, 7.01, Says("EUR"),
         {("2019-06-19", "-2500.00"): Shows("Piscine"), ("2019-01-07", "7.02"): Shows("Rente")}),
    ]

    def test_golden_figures(self):
        for fname, args, rows, start, end, closing, total, note, texts, *more in self.GOLDEN:
            with self.subTest(fname):
                if fname in NOT_YET_READ:
                    self.skipTest("not yet read as a person reads it: " + NOT_YET_READ[fname])
                self.afresh()
                read_as_a_person_reads(self, os.path.join(EXPORTS, fname), [], args,
                                       (rows, start, end, closing, total), note, texts, more[0] if more else {})

    # Files in a code page other than UTF-8, and the words the reply may name it by: the import chose it from the
    # text, and says which it chose.
    ENCODINGS = [
        ("ofxstatement-austrian-easybank-at.csv", WIN_1252), ("ofxstatement-austrian-raiffeisen-at.csv", WIN_1252),
        ("ofxstatement-austrian-ingdiba-at.csv", WIN_1252), ("ofxstatement-austrian-livebank-at.csv", WIN_1252),
        ("ofxstatement-russian-vtb-ru.csv", WIN_1251), ("ofxstatement-russian-alfabank-ru.csv", WIN_1251),
        ("bank2ynab-raiffeisen-cz.csv", WIN_1250), ("ofxstatement-lithuanian-danske-lt.csv", BALTIC),
        ("zaim-csv-converter-sbisumishin-jp.csv", SHIFT_JIS), ("zaim-csv-converter-mufg-jp.csv", SHIFT_JIS),
        ("zaim-csv-converter-suica-jp.csv", SHIFT_JIS), ("zaim-csv-converter-viewcard-jp.csv", SHIFT_JIS),
    ]

    def test_the_code_page_chosen_is_named(self):
        for fname, words in self.ENCODINGS:
            with self.subTest(fname):
                if fname + ": its code page" in NOT_YET_READ:
                    self.skipTest("not yet named: " + NOT_YET_READ[fname + ": its code page"])
                self.afresh()
                _s, r, out = self.imp(os.path.join(EXPORTS, fname), "--account", "Acct", "--force", "--dry-run")
                Says(words).check(self, r.get("note") or r.get("error"), out)


def read_as_a_person_reads(case, path, extra, args, figures, note, texts, more):
    """The dry run's figures and note, then the rows filed with their texts. `extra` are arguments that name the
    file's text (a PDF's), `more` the opening balance and the check where the file settles them."""
    rows, start, end, closing, total = figures
    _s, r, out = case.imp(path, "--account", "Acct", *extra, *args, "--dry-run")
    if rows is None:
        case.assertFalse(r["ok"], out)
        check_note(case, note, r.get("error"), out)
        return
    case.assertTrue(r["ok"], out)
    case.assertEqual((r.get("rows"), r.get("start"), r.get("end"), r.get("closing")), (rows, start, end, closing), out)
    case.assertAlmostEqual(round(r["in"] - r["out"], 2), total, places=2)
    check_note(case, note, r.get("note"), out)
    if "opening" in more:
        case.assertEqual(r.get("opening"), more["opening"], out)
    if more.get("check") == "not tied":
        case.assertNotIn(r.get("check"), ("tied", "exact"), out)
    elif "check" in more:
        case.assertEqual(r.get("check"), more["check"], out)
    if more and "--force" in args:
        # what took --force to file is not filed without it
        _s, r, out = case.imp(path, "--account", "Acct", *extra, *[a for a in args if a != "--force"], "--dry-run")
        case.assertTrue(r.get("needs_force") or not r["ok"], out)
    _s, r, out = case.imp(path, "--account", "Acct", *extra, *args)
    case.assertEqual(r.get("added"), rows, out)
    check_texts(case, case.ledger(), texts)


class RealPrinted(ImportCase):
    """Real PDF statements (fixtures/printed/README.md gives each one's source and the figures worked out from its
    pages by hand), read through the text the application hands the import: the figures, the note and a few rows'
    texts, as for the exports above; and with a total they print changed, never tied."""

    GOLDEN = [
        # file, extra arguments, rows, first day, last day, closing, sum, note, {(day, amount): text}, more
        ("ofxstatement-cd-rawbank-cd.pdf", [], 1, "2021-07-28", "2021-07-31", 1851.99, -11.60,
         Says("totals the statement prints agree with its rows"),
         {("2021-07-30", "-11.60"): "FTC"}, {"opening": 1863.59, "check": "tied"}),
        ("monopoly-example-sg.pdf", ["--card"], 52, "2023-07-02", "2023-07-31", -702.10, -289.94, Says("SGD"),
         {("2023-07-02", "412.16"): "PAYMENT BY INTERNET", ("2023-07-18", "1.38"): "CASH REBATE"},
         {"opening": -412.16, "check": "tied"}),
        # the same statement with the text layer of an older scan: "07107" and "21 /07" where the page shows 07/07
        # and 21/07
        ("monopoly-ocbc365-sg.pdf", ["--card"], 52, "2023-07-02", "2023-07-31", -702.10, -289.94, Says("SGD"),
         {("2023-07-02", "412.16"): "PAYMENT BY INTERNET", ("2023-07-07", "-4.20"): Shows("MORNING BITES CAFE")},
         {"opening": -412.16, "check": "tied"}),
        ("cvigo-certoone-ch.pdf", ["--card"], 20, "2025-09-23", "2025-10-23", -540.15, -333.30, Says("CHF"),
         {("2025-10-07", "206.85"): "Ihre Zahlung", ("2025-10-23", "-0.02"): "Rundungskorrektur"},
         {"opening": -206.85, "check": "tied"}),
        ("cvigo-certoone-ch-2.pdf", ["--card"], 31, "2025-05-22", "2025-06-23", -1604.00, -176.75, Says("CHF"),
         {("2025-05-25", "18.14"): "Gutschrift Ersparnis", ("2025-06-06", "-331.00"): Shows("digitec Galaxus")},
         {"opening": -1427.25, "check": "tied"}),
        # a made-up statement that lists no transactions, only its balance
        ("beangulp-acme-statement.pdf", [], None, None, None, None, None, Says(), {}),
        # Postbank's demo account: days without a year, the balances in boxes above and below the table
        ("stan-postbank-demo-de.pdf", [], 11, "2020-01-01", "2020-02-02", 5314.05, 2460.23,
         Says("totals the statement prints agree with its rows"),
         {("2020-01-19", "154.00"): Shows("Gutschr. SEPA"), ("2020-01-25", "-75.00"): Shows("Inh. Scheck")},
         {"opening": 2853.82, "check": "tied"}),
        # United States, Canada, Asia, Africa, Oceania
        # a made-up one-page statement naming Citizens Bank: days with two-digit years, the period printed above
        ("alisimms-citizens-us.pdf", [], 2, "2024-01-01", "2024-01-31", 2200.25, 1154.33, Says(),
         {("2024-01-05", "-45.67"): "Grocery Store", ("2024-01-06", "1200.00"): "PAYROLL INC"},
         {"opening": 1045.92, "check": "tied"}),
        # SBI Card: amounts marked C and D, two amounts the contributor's edits left unreadable, and a summary
        # box, its labels over a line of units over its figures, that does not add up with the rows: owed 474.22,
        # less 5246.00 is 5720.22 owed, not the 804.00 printed
        ("paisa-sbicard-in.pdf", ["--card", "--force"], 28, "2023-09-09", "2023-10-08", None, -5246.00,
         Says("goes from 474.22 on line 20 to 804.00 on line 20 (off by 4916.22)"),
         {("2023-09-12", "774.00"): Shows("PAYMENT RECEIVED"), ("2023-10-01", "-2498.00"): Shows("ASON")},
         {"opening": None, "check": "failed"}),
        # a Mercury card statement with a made-up holder: the payments and credits under their heading, the
        # charges under "NEW TRANSACTIONS", a post day and a day of use on each row, the period two dates alone
        ("reds-mercury-us.pdf", ["--card"], 59, "2024-10-06", "2024-11-05", -2461.81, -9.58, Says(),
         {("2024-11-02", "2422.24"): Shows("Pymt - Thank You"), ("2024-10-07", "-35.30"): Shows("Car Wash")},
         {"opening": -2452.23, "check": "tied"}),
        # Germany, Austria, Switzerland, the Benelux, the Nordic and Baltic countries and Central Europe
        # ING Germany: one column of signed amounts, the value day under the booking day, the settlement box below
        ("stan-ing-de.pdf", [], 3, "2021-12-07", "2021-12-30", -717.36, -33.68, Says("EUR"),
         {("2021-12-07", "183.68"): Shows("RANDI IMAD ZAKARIA"), ("2021-12-30", "-11.46"): Shows("Abschluss"),
          # the lines beside the value day and under it are the direct debit's details
          ("2021-12-09", "-205.90"): Shows("Entgelt 5,90EUR Mandat: 175720")},
         {"opening": -683.68, "check": "tied"}),
        ("stan-ing-de-2.pdf", [], 2, "2022-02-14", "2022-02-28", -705.90, 11.46, Says("EUR"),
         {("2022-02-14", "217.36"): Shows("Gutschrift"), ("2022-02-28", "-205.90"): Shows("RHEINHESSEN SPARKASSE")},
         {"opening": -717.36, "check": "tied"}),
        # DKB: Belastung and Gutschrift columns, the balances below the table with "H" (Haben) after them
        ("dkbparser-dkb-de.pdf", [], 4, "2020-10-02", "2020-11-02", 1280.76, 49.00, Says("EUR"),
         {("2020-10-29", "-700.00"): Shows("Dauerauftrag"), ("2020-11-02", "50.00"): Shows("Zahlungseingang")},
         {"opening": 1231.76, "check": "tied"}),
        # Southern Europe and Latin America
        # BancoPosta: the amounts before the words, out and in told only by the balances standing in their columns
        ("movslib-bancoposta-it.pdf", [], 34, "2022-08-01", "2022-08-31", 350.85, -117.95, Says(),
         {("2022-08-01", "1500.00"): Shows("DA CHREIM ELENA"), ("2022-08-26", "-100.12"): Shows("FOREXCHANGE")},
         {"opening": 468.80, "check": "tied"}),
        # the same account a year before, over three pages, a row's words holding an amount ("Importo E 36,50")
        ("movslib-bancoposta-it-2.pdf", [], 40, "2021-08-03", "2021-08-31", 703.00, -863.17, Says(),
         {("2021-08-21", "1.09"): Shows("Importo E 36,50"), ("2021-08-11", "-1000.00"): Shows("HOTEL PORTO CONTE")},
         {"opening": 1566.17, "check": "tied"}),
        # and a later month, whose table ends with its totals out and in ("TOTALE USCITE", "TOTALE ENTRATE")
        ("movslib-bancoposta-it-3.pdf", [], 28, "2022-11-02", "2022-11-30", 375.83, 60.48, Says(),
         {("2022-11-02", "-167.00"): Shows("PIATTAFORMA PAGAMENTI"), ("2022-11-21", "-30.22"): Shows("Wind Tre")},
         {"opening": 315.35, "check": "tied"}),
        # Postepay's list of a prepaid card's movements, newest first, each description set around its amounts' line;
        # the balance at the top is the one after them all, and no opening balance is printed
        ("movslib-postepay-it.pdf", ["--bank"], 63, "2022-05-18", "2023-08-19", 829.06, 829.06, Says("EUR"),
         {("2023-08-19", "585.00"): Shows("PAYPAL *WIBROS"), ("2022-05-18", "250.00"): Shows("PER INITIAL")},
         {"opening": None, "check": "not tied"}),
        # the United Kingdom, Ireland, Canada, Australia, New Zealand, Japan, Korea, Kenya, Nigeria, South Africa
        # HSBC UK's layout with a made-up holder: Paid out and Paid in columns, a balance after the last row of each
        # day, the balances brought and carried forward as lines of the table, the period printed as words
        ("stillwaters-hsbc-gb.pdf", [], 9, "2025-04-11", "2025-05-10", 508.87, -147.17, Says("check digits"),
         {("2025-04-14", "-30.00"): Shows("Grace Kelly"), ("2025-05-06", "50.00"): Shows("STILLS/NASH")},
         {"opening": 656.04, "check": "tied"}),
        # a TD Canada Trust Visa statement, its holder blacked out: a day of use and a post day on each row, the
        # amounts with a dollar sign and the payments negative, the rows on pages 1 and 3 and the previous balance
        # and the new balance in the table
        ("tdextractor-td-visa-ca.pdf", ["--card"], 21, "2014-07-15", "2014-08-15", -6967.31, -347.83, Says("margin"),
         {("2014-07-15", "211.00"): Shows("PAYMENT - THANK YOU"), ("2014-08-06", "26.52"): Shows("Amazon.ca")},
         {"opening": -6619.48, "check": "tied"}),
        # an Access Bank (Nigeria) statement its holder published: Withdrawal, Deposit and Balance columns, the
        # period two days alone one over the other, and a first balance one kobo off the opening printed above
        ("ngbankparser-accessbank-ng.pdf", ["--force"], 5, "2015-07-01", "2015-09-16", 458353.29, 151830.27,
         Says("306523.02"),
         {("2015-07-31", "-101.53"): "TAX Deducted", ("2015-09-01", "150000.00"): Shows("TOTAL UPSTREAM")},
         {"opening": 306523.03, "check": "not tied"}),
    ]

    # The same pages with their truth broken, as the application's text gives them: never tied; where what was
    # changed is a total they print, the check fails naming it. (file, what is changed, the text, what it becomes,
    # what the note says or None)
    BROKEN = [
        ("movslib-bancoposta-it.pdf", "the closing balance a cent higher", "350,85   SALDO FINALE",
         "350,86   SALDO FINALE", None),
        ("movslib-bancoposta-it.pdf", "a credit moved under the debits",
         "10/08/22   10/08/22                                  400,00   BONIFICO",
         "10/08/22   10/08/22              400,00                       BONIFICO", None),
        ("movslib-bancoposta-it-2.pdf", "the cashback's amount changed", "1,09   ACCREDITO CASHBACK",
         "1,19   ACCREDITO CASHBACK", None),
        ("movslib-bancoposta-it-3.pdf", "the last row's digits swapped", "29,45                     PAGAMENTO POS 29",
         "29,54                     PAGAMENTO POS 29", None),
        ("stan-postbank-demo-de.pdf", "the total of money out", "- 2.304,47", "- 2.304,57",
         "the statement's total of money out on line 76 (\u201cSumme Zahlungsausgänge\u201d) is 2304.57, but its rows "
         "bring out 2304.47"),
        ("ofxstatement-cd-rawbank-cd.pdf", "the Total line", "11.60                0.00", "11.50                0.00",
         "the statement's total of money out on line 11 (\u201cTotal\u201d) is 11.50, but its rows bring out 11.60"),
    ]

    def app_text(self, fname):
        """The text the application hands the import for a file of ../printed; the test is skipped without the
        application."""
        binary = os.environ.get("PURSLET_APP_BINARY", "")
        if not (binary and os.access(binary, os.X_OK)):
            self.skipTest("the application is needed to read the PDFs' text: PURSLET_APP_BINARY is not set to it")
        return subprocess.run([binary, "--pdf-text", os.path.join(PRINTED, fname)], capture_output=True, check=True,
                              timeout=120, env=dict(os.environ, QT_QPA_PLATFORM="offscreen")).stdout.decode("utf-8")

    def read_text(self, fname, text, *args):
        """The dry run of a file of ../printed read as `text`."""
        with open(self.data.path("statement.pdftext.txt"), "w", encoding="utf-8", newline="") as f:
            f.write(text)
        return self.imp(os.path.join(PRINTED, fname), "--account", "Acct", "--pdf-text",
                        self.data.path("statement.pdftext.txt"), *args, "--dry-run")

    def test_a_broken_truth_never_ties(self):
        self.app_text(self.BROKEN[0][0])
        for fname, what, text, broken, said in self.BROKEN:
            with self.subTest(fname, broken=what):
                self.afresh()
                pages = self.app_text(fname)
                self.assertEqual(pages.split(SEPARATOR)[-1].count(text), 1, what)
                _s, r, out = self.read_text(fname, pages.replace(text, broken))
                self.assertNotIn(r.get("check") if r["ok"] else None, ("tied", "exact"), out)
                if said:
                    self.assertEqual(r.get("check"), "failed", out)
                    self.assertIn(said, r.get("note", ""), out)

    def test_golden_figures(self):
        self.app_text(self.GOLDEN[0][0])
        for fname, args, rows, start, end, closing, total, note, texts, *more in self.GOLDEN:
            with self.subTest(fname):
                if fname in NOT_YET_READ:
                    self.skipTest("not yet read as a person reads it: " + NOT_YET_READ[fname])
                self.afresh()
                text = self.app_text(fname)
                with open(self.data.path("statement.pdftext.txt"), "w", encoding="utf-8", newline="") as f:
                    f.write(text)
                read_as_a_person_reads(self, os.path.join(PRINTED, fname),
                                       ["--pdf-text", self.data.path("statement.pdftext.txt")], args,
                                       (rows, start, end, closing, total), note, texts, more[0] if more else {})

    def test_a_row_printed_otherwise_never_ties(self):
        """Every real statement that ties, with one of its rows' amounts printed otherwise (its first digit changed
        where the page prints it once, else where that figure first stands, which may be a balance of the same
        figure), does not tie."""
        self.app_text(self.GOLDEN[0][0])
        for fname, args, _rows, _start, _end, _closing, _total, _note, texts, *more in self.GOLDEN:
            if fname in NOT_YET_READ or not more or more[0].get("check") != "tied":
                continue
            with self.subTest(fname):
                self.afresh()
                text = self.app_text(fname)
                # the latest row first: where a page prints no opening, the first row's balance is all that
                # states it, so a change to that row alone can't be told from the page
                keys = sorted((key for key in texts if isinstance(key, tuple)), reverse=True)
                changed = one_amount_changed(text, [key[1] for key in keys])
                self.assertNotEqual(changed, text, fname)
                _s, r, out = self.read_text(fname, changed, *args)
                self.assertNotEqual(r.get("check"), "tied", out)


def amount_forms(amount):
    """The ways a page may print an amount ("1234.50"): with a point or a comma before the cents, its thousands
    parted by a comma, a point, an apostrophe, a blank or nothing."""
    whole, cents = ("%.2f" % abs(Decimal(amount))).split(".")
    forms = []
    for mark, group in ((".", ","), (",", "."), (".", "'"), (",", " "), (".", ""), (",", "")):
        grouped = "{:,}".format(int(whole)).replace(",", group)
        forms.append(grouped + mark + cents)
    return forms


def one_amount_changed(text, amounts):
    """The PDF's text with one row's amount printed otherwise in each of its readings: the first of `amounts` that
    the page prints once, else the first one where it first stands; its first digit changed."""
    readings = text.split(SEPARATOR)
    found = None
    for amount in amounts:
        for form in amount_forms(amount):
            rx = re.compile(r"(?<![\d.,'])" + re.escape(form) + r"(?!\d)")
            count = len(rx.findall(readings[-1]))
            if count == 1 or (count and found is None):
                found = rx
            if count == 1:
                break
        if found is not None and len(found.findall(readings[-1])) == 1:
            break
    if found is None:
        return text

    def change(m):
        digits = m.group(0)
        return ("2" if digits[0] == "1" else "1") + digits[1:]
    return SEPARATOR.join(found.sub(change, reading, count=1) for reading in readings)


@needs_samples("statements", "csv")
class SampleDescriptions(ImportCase):
    """The real samples whose description was lost to a category, a booking kind or a first part of it."""

    CASES = [
        # file, extra arguments, {row in date order: (payee, memo)}
        ("csv2ofx-mint.csv", [], {0: ("Transfer from Checking", "Account Transfer")}),
        ("csv2ofx-gls.csv", [], {0: ("Drillisch Online AG", "B4658645 U123456789 B123456 987 SIMply Rechnung")}),
        # a trimmed file whose balances do not follow its rows
        ("csv2ofx-ubs-ch-fr_trimmed.csv", ["--force"],
         {0: ("Virement postal", "ASSOCIATION FOO-BAR BVD DE QUELQUE-PART 1, 1201 GENEVE, CH"),
          1: ("Solde prix prestations", ""),
          2: ("Ordre e-banking", "REMB-CASH Quuz-baz SàrL, CH - 1203 GENEVE, E-Banking CHF intérieur")}),
    ]

    def test_the_description_is_the_memo(self):
        for fname, args, texts in self.CASES:
            with self.subTest(fname):
                self.afresh()
                _s, r, out = self.imp(os.path.join(SAMPLES_DIR, "statements", "csv", fname), "--account", "Acct",
                                      *args)
                self.assertTrue(r["ok"], out)
                filed = [(t["payee"], t["memo"]) for t in self.ledger()]
                self.assertEqual({i: filed[i] for i in texts}, texts)


class DiskFull(ImportCase):
    """A disk that fills while the import writes: the reply says the disk is full, and nothing is filed."""

    def test_a_full_disk_is_named(self):
        import errno
        from unittest import mock
        import io
        import contextlib
        from statement_import import commands
        path = self.data.write("full.csv", "Date,Description,Amount\n2026-11-03,SHOP,-5.00\n")

        def full(*_a, **_k):
            raise OSError(errno.ENOSPC, "No space left on device")
        out = io.StringIO()
        with mock.patch.dict(os.environ, self.data.env()), mock.patch("os.fsync", full), \
                contextlib.redirect_stdout(out):
            status = commands.main([path, "--json", "--account", "Everyday"])
        self.assertEqual(status, 1)
        reply = json.loads(out.getvalue()[out.getvalue().index("{"):])["results"][0]
        self.assertFalse(reply["ok"])
        self.assertEqual(reply["error"], commands.DISK_FULL)
        self.assertEqual(self.ledger(), [])


if __name__ == "__main__":
    unittest.main()
