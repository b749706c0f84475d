"""Delimited bank exports read as a person reads them, whatever the bank's language: the payee, the memo, the sign
and the day of each row, and a note wherever the reading had to choose. Small files in the shapes banks use, and a
table of real exports from other projects' public test data (fixtures/exports, README.md there)."""

import os
import unittest

from test_import_statements import ImportCase
from tools_support import FIXTURES

EXPORTS = os.path.join(FIXTURES, "exports")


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
         [("COLRUYT", "", "-16.52"), ("Betaling", "", "35.77")]),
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
         "2026-11-04,J SMITH,SHELL 0042,-35.00\n2026-11-05,J SMITH,ACME PAYROLL,1200.00\n", [], {"out": 55.0}, None,
         [("TESCO STORES 2231", "", "-20.00"), ("SHELL 0042", "", "-35.00"), ("ACME PAYROLL", "", "1200.00")]),
        ("lines above the header, currencies in the headers, rows continued on the next line", "history.csv",
         SINGAPORE, [], {"out": 12.30, "in": 500.0, "start": "2026-11-13", "end": "2026-11-25"},
         "the statement is in SGD, the ledger in USD: its amounts are filed as they are, not converted",
         [("DEBIT PURCHASE", "11/11/26 KOPI CORNER S", "-12.30"), ("FUND TRANSFER", "FROM J TAN", "500.00")]),
        ("the other party's account numbers are not the file's accounts", "n26.csv", N26, [],
         {"out": 673.45, "in": 2100.0}, euros(),
         [("Anna Schmidt", "Miete", "-650.00"), ("REWE", "", "-23.45"), ("Firma GmbH", "Gehalt", "2100.00")]),
        ("a Spanish file's days that fit both orders: its decimal commas decide", "movimientos.csv",
         "Fecha;Concepto;Importe\n02/11/2026;COMPRA SUPERMERCADO;-23,40\n05/11/2026;NOMINA;1.850,00\n", [],
         {"start": "2026-11-02", "end": "2026-11-05", "out": 23.40},
         MONTH_OR_DAY + 'day first (2026-11-02), as the file\'s decimal commas, semicolons and "Fecha" header '
                        "suggest", [("COMPRA SUPERMERCADO", "", "-23.40"), ("NOMINA", "", "1850.00")]),
        ("days that fit both orders and nothing else to go by: the note says which was taken", "either.csv",
         "Date,Description,Amount\n02/11/2026,SHOP,-5.00\n03/11/2026,CAFE,-3.00\n", [],
         {"start": "2026-02-11", "end": "2026-03-11"},
         MONTH_OR_DAY + "month first (2026-02-11): nothing in the file says whether the day or the month comes first",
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


if __name__ == "__main__":
    unittest.main()
