"""What a statement says of itself (its account's name and number, that it is a card's, the balance its heading
states) reaching the dry run's reply, and the account a statement goes to when the person names none."""

import os
import unittest

from test_import_statements import ImportCase
from tools_support import FIXTURES

GERMAN_CARD = os.path.join(FIXTURES, "de_card_preamble.csv")

# The rows under each heading below: a day, a text, an amount, in each language's own form.
DE_ROWS = "Buchungstag;Verwendungszweck;Betrag\n15.01.2026;DEUTSCHE BAHN;-89,00\n20.01.2026;REWE;-45,20\n"
EN_ROWS = "Date,Description,Amount\n2026-01-15,TRAIN,-89.00\n2026-01-20,GROCER,-45.20\n"
FR_ROWS = "Date;Libellé;Montant\n15/01/2026;SNCF;-89,00\n20/01/2026;CARREFOUR;-45,20\n"
NL_ROWS = "Datum;Omschrijving;Bedrag\n15-01-2026;NS REIZIGERS;-89,00\n20-01-2026;ALBERT HEIJN;-45,20\n"


def ofx(*statements):
    """An OFX file of statements, each (aggregate, account number, [(yyyymmdd, amount, FITID, name)], ledger balance
    or None); the aggregate "STMTRS" is a bank account's, "CCSTMTRS" a card's."""
    out = ["OFXHEADER:100\nDATA:OFXSGML\nVERSION:102\n\n<OFX>"]
    for aggregate, number, rows, balance in statements:
        account = ("<CCACCTFROM><ACCTID>%s</CCACCTFROM>" % number if aggregate == "CCSTMTRS" else
                   "<BANKACCTFROM><BANKID>121000358<ACCTID>%s<ACCTTYPE>CHECKING</BANKACCTFROM>" % number)
        out.append("<%s><CURDEF>USD%s<BANKTRANLIST>" % (aggregate, account))
        for day, amount, fitid, name in rows:
            out.append("<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>%s<TRNAMT>%s<FITID>%s<NAME>%s</STMTTRN>\n"
                       % (day, amount, fitid, name))
        out.append("</BANKTRANLIST>")
        if balance is not None:
            out.append("<LEDGERBAL><BALAMT>%s<DTASOF>20240131</LEDGERBAL>" % balance)
        out.append("</%s>\n" % aggregate)
    return "".join(out) + "</OFX>\n"


JAN = [("20240105", "-4.50", "1", "COFFEE BAR"), ("20240110", "-9.00", "2", "DELI")]
FEB = [("20240205", "-5.00", "1", "BAKERY"), ("20240210", "-7.00", "2", "BOOKSHOP")]
# a file of two accounts where the first holds only a balance: the rows and the closing balance are the second's
BALANCE_FIRST = ofx(("STMTRS", "455000-5", [], "0.00"), ("STMTRS", "655000-2", JAN, "812.40"))


def reencoded(path, encoding, bom=b""):
    """The fixture at `path` as the same bank might write it in another encoding, with Unix line ends."""
    with open(path, "rb") as f:
        text = f.read().decode("cp1252").replace("\r\n", "\n")
    return bom + text.encode(encoding)


class WhatTheFileSays(ImportCase):

    def write_bytes(self, name, data):
        path = self.data.path(name)
        with open(path, "wb") as f:
            f.write(data)
        return path

    # name, file name, the file's bytes, the reply's keys wanted (None: absent), words the note holds
    CASES = [
        ("German card export, Windows-1252 and CRLF as the bank writes it", "umsaetze.csv", None,
         {"kind": "card", "account_name": "Visa Gold", "account_number": "1234", "hint": "card ending 1234",
          "closing": -1234.56, "end": "2026-01-31", "account": "Visa Gold", "needs_account": True},
         "a new account? the file names it Visa Gold (card ending 1234)"),
        ("the same export in UTF-8 with a BOM", "umsaetze.csv", ("utf-8", b"\xef\xbb\xbf"),
         {"kind": "card", "account_name": "Visa Gold", "account_number": "1234", "closing": -1234.56,
          "end": "2026-01-31"}, None),
        ("German giro export: IBAN with the account's name beside it, a balance of a day",
         "giro.csv", "Kontonummer:;DE89 3704 0044 0532 0130 00 / Girokonto;\n\n"
                     "Kontostand vom 31.01.2026:;1.234,56 EUR;\n\n" + DE_ROWS,
         {"kind": "bank", "account_name": "Girokonto", "account_number": "3000",
          "hint": "account with IBAN ending 3000", "closing": 1234.56, "end": "2026-01-31"}, None),
        ("German: a card's first line, then its name and a balance written with a direction", "karte.csv",
         "Kreditkarte;\nKontoname;Reisekarte;\nKartennummer;5232 **** **** 9876;\nSaldo;1.234,56 S;\n\n" + DE_ROWS,
         {"kind": "card", "account_name": "Reisekarte", "account_number": "9876", "closing": -1234.56}, None),
        ("English: name and masked number, the closing balance beside its label", "export.csv",
         'Account name:,Everyday Checking\nAccount number:,****4321\nClosing balance:,"1,234.56"\n\n' + EN_ROWS,
         {"kind": "bank", "account_name": "Everyday Checking", "account_number": "4321",
          "hint": "account ending 4321", "closing": 1234.56}, None),
        ("English card: a title line and a card's number", "activity.csv",
         "Credit Card Statement\nCard number:,XXXX XXXX XXXX 9876\nNew balance:,-512.30\n\n" + EN_ROWS,
         {"kind": "card", "account_number": "9876", "closing": -512.30, "account_name": None}, None),
        ("French: account's title, IBAN, a balance of a day with space thousands", "releve.csv",
         "Intitulé du compte;Compte courant\nNuméro de compte;FR14 2004 1010 0505 0001 3M02 606\n"
         "Solde au 31/01/2026;1 234,56 €\n\n" + FR_ROWS,
         {"kind": "bank", "account_name": "Compte courant", "account_number": "2606", "closing": 1234.56,
          "end": "2026-01-31"}, None),
        ("Dutch: account's name, IBAN in one piece, a balance with the euro sign first", "mutaties.csv",
         "Rekeningnaam;Gezamenlijke rekening\nIBAN;NL91ABNA0417164300\nSaldo;€ 1.234,56\n\n" + NL_ROWS,
         {"kind": "bank", "account_name": "Gezamenlijke rekening", "account_number": "4300", "closing": 1234.56},
         None),
        ("an IBAN whose check digits fail is no number of the account", "giro.csv",
         "IBAN;DE89 3704 0044 0532 0130 01\n\n" + DE_ROWS,
         {"account_number": None, "hint": None}, None),
        ("a balance whose marks fit two readings is not taken, and the note says so", "giro.csv",
         "Kontoname;Girokonto\nSaldo:;1.234 EUR\n\n" + DE_ROWS,
         {"closing": None, "account_name": "Girokonto"}, "the balance \u201c1.234 EUR\u201d beside \u201cSaldo\u201d"),
        ("two balances under one kind of label: neither is taken", "export.csv",
         "Balance as of 01/01/2026:,100.00\nBalance as of 01/31/2026:,200.00\n\n" + EN_ROWS,
         {"closing": None}, "which is the closing balance is left open"),
        ("the available balance and the credit limit are not the balance", "card.csv",
         'Card number:,XXXX XXXX XXXX 9876\nAvailable credit:,"4,000.00"\nCredit limit:,"5,000.00"\n\n' + EN_ROWS,
         {"closing": None, "kind": "card"}, None),
        ("a year beside an account's label is no number", "export.csv",
         "Account opened:,2019\n\n" + EN_ROWS, {"account_number": None}, None),
        ("one account column: the account's number, when the heading gives none", "konto.csv",
         "Auftragskonto;Buchungstag;Verwendungszweck;Betrag\nDE89370400440532013000;15.01.2026;BAHN;-89,00\n"
         "DE89370400440532013000;20.01.2026;REWE;-45,20\n",
         {"account_number": "3000", "hint": "account with IBAN ending 3000"}, None),
        ("OFX whose first account holds only a balance: the second's number, rows and balance", "both.ofx",
         BALANCE_FIRST,
         {"kind": "bank", "account_number": "0002", "rows": 2, "closing": 812.40},
         "the file also names checking ending 0005 (balance 0.00) with no rows"),
        ("OFX whose first account is a card with only a balance: the bank account's kind", "both.ofx",
         ofx(("CCSTMTRS", "4111111111111111", [], "-50.00"), ("STMTRS", "655000-2", JAN, "812.40")),
         {"kind": "bank", "account_number": "0002"}, None),
        ("text statement: a card's first line, its name, number and balance", "statement.txt",
         "Kreditkarte\nKontoname: Visa Gold\nKartennummer: 4930 XXXX XXXX 1234\nSaldo: -1.234,56 EUR\n\n"
         "15.01.2026  DEUTSCHE BAHN  -89,00\n20.01.2026  REWE           -45,20\n",
         {"kind": "card", "account_name": "Visa Gold", "account_number": "1234", "closing": -1234.56}, None),
        ("text statement: an IBAN on a line of words, and words that name no account", "statement.txt",
         "First Example Bank\nAccount activity\nIBAN GB29 NWBK 6016 1331 9268 19\n\n"
         "2026-01-15  TRAIN  -89.00\n2026-01-20  GROCER  -45.20\n",
         {"kind": "bank", "account_number": "6819", "account_name": None}, None),
    ]

    def test_the_dry_run_replies_what_the_file_says(self):
        for name, fname, content, want, note in self.CASES:
            with self.subTest(name):
                self.afresh()
                if content is None:
                    path = GERMAN_CARD
                elif isinstance(content, tuple):
                    path = self.write_bytes(fname, reencoded(GERMAN_CARD, *content))
                else:
                    path = self.data.write(fname, content)
                _s, r, out = self.imp(path, "--dry-run")
                self.assertTrue(r["ok"], out)
                self.assertEqual({k: r.get(k) for k in want}, want, out)
                if note:
                    self.assertIn(note, r.get("note", ""), out)


class WhichAccount(ImportCase):
    """The account a statement goes to when the person names none: the one the ledger files that account's
    statements under; where the ledger cannot tell, the person is asked, and nothing is filed."""

    def dry(self, path):
        _s, r, out = self.imp(path, "--dry-run")
        self.assertTrue(r["ok"], out)
        return r, out

    def test_a_later_file_of_an_account_goes_to_it(self):
        with open(GERMAN_CARD, encoding="cp1252") as f:
            later_card = f.read().replace("2026", "2025")
        cases = [
            # name, the file imported into "Mine", a later file of the same account
            ("German card export", GERMAN_CARD, ("later.csv", later_card)),
            ("OFX whose first account holds only a balance", ("both.ofx", BALANCE_FIRST),
             ("feb.ofx", ofx(("STMTRS", "655000-2", FEB, "790.40")))),
            ("text statement", ("jan.txt", "Kontonummer: DE89 3704 0044 0532 0130 00\n\n15.01.2026  BAHN  -89,00\n"),
             ("feb.txt", "Kontonummer: DE89 3704 0044 0532 0130 00\n\n15.02.2026  REWE  -45,20\n")),
        ]
        for name, first, later in cases:
            with self.subTest(name):
                self.afresh()
                first = first if isinstance(first, str) else self.data.write(*first)
                _s, r, out = self.imp(first, "--account", "Mine")
                self.assertEqual(r.get("account"), "Mine", out)
                r, out = self.dry(self.data.write(*later))
                self.assertEqual(r.get("account"), "Mine", out)
                self.assertNotIn("needs_account", r, out)
                _s, r, out = self.imp(self.data.path(later[0]))
                self.assertTrue(r["ok"], out)
                self.assertEqual((r.get("account"), r.get("added")), ("Mine", r.get("rows")), out)

    def test_an_account_the_ledger_cannot_tell_is_asked_about(self):
        two_cards = [("Visa", "XXXX XXXX XXXX 1234"), ("Mastercard", "5232 **** **** 1234")]
        cases = [
            # name, files imported first ((file name, text, account)), the file, the account offered, note words
            ("a file naming an account the ledger does not know", [], ("new.csv", None), "Visa Gold",
             "a new account? the file names it Visa Gold (card ending 1234), and no statement in the ledger is of it"),
            ("the account an OFX only named the balance of", [("both.ofx", BALANCE_FIRST, "Everyday")],
             ("savings.ofx", ofx(("STMTRS", "455000-5", FEB, "10.00"))), None,
             "the file is of the account ending 0005, and no statement in the ledger is"),
            ("two accounts whose statements end in the same digits", [
                ("%s.csv" % account, "Card number:,%s\n\n%s" % (number, EN_ROWS), account)
                for account, number in two_cards],
             ("march.csv", "Card number:,4930 **** **** 1234\n\n" + EN_ROWS.replace("2026-01", "2026-03")), None,
             "statements ending 1234 went to Mastercard and Visa: which account is this one?"),
            ("a known name the ledger holds another number under",
             [("old.csv", "Kontoname;Girokonto\nIBAN;NL91ABNA0417164300\n\n" + DE_ROWS, "Girokonto")],
             ("new.csv", "Kontoname;Girokonto\nIBAN;DE89 3704 0044 0532 0130 00\n\n" + DE_ROWS), None,
             "the ledger's Girokonto holds statements ending 4300, but this file is of the account with IBAN "
             "ending 3000"),
            ("a file that says nothing of its account", [], ("plain.csv", EN_ROWS), None, None),
        ]
        for name, before, (fname, text), offered, note in cases:
            with self.subTest(name):
                self.afresh()
                for bname, btext, account in before:
                    _s, r, out = self.imp(self.data.write(bname, btext), "--account", account)
                    self.assertTrue(r["ok"], out)
                path = GERMAN_CARD if text is None else self.data.write(fname, text)
                filed = self.ledger()
                r, out = self.dry(path)
                self.assertTrue(r.get("needs_account"), out)
                self.assertEqual(r.get("account"), offered, out)
                if note:
                    self.assertIn(note, r.get("note", ""), out)
                # without an account named, the import files nothing
                status, r, out = self.imp(path)
                self.assertNotEqual(status, 0, out)
                self.assertFalse(r["ok"], out)
                self.assertTrue(r.get("needs_account"), out)
                self.assertEqual(self.ledger(), filed)


if __name__ == "__main__":
    unittest.main()
