"""Statements read whole and filed so that every reader reads them back: an OFX row's identity bound by the
periods its downloads cover, days written in every language the C library knows, every text column kept with the
payee the column that names the other party, and files of any shape or size refused or read in words."""

import unittest

import os

import tools_support
from tools_support import FIXTURES, rule_b
from test_import_exports import Says, Shows, euros, foreign, read_as_a_person_reads
from test_import_statements import ImportCase

import tavlib
from statement_import.cells import day_parts
from statement_import.month_table import MONTHS_BY_LANGUAGE

TOOL = "import_statements.py"


def ofx(*statements):
    """An OFX file of statements of one checking account, each (first day, last day, [(yyyymmdd, amount, FITID,
    name)], closing balance); a statement whose first day is None states no period."""
    out = ["OFXHEADER:100\nDATA:OFXSGML\nVERSION:102\n\n<OFX><BANKMSGSRSV1>"]
    for start, end, rows, balance in statements:
        out.append("<STMTTRNRS><STMTRS><CURDEF>USD<BANKACCTFROM><BANKID>121000358<ACCTID>555<ACCTTYPE>CHECKING"
                   "</BANKACCTFROM><BANKTRANLIST>")
        if start:
            out.append("<DTSTART>%s<DTEND>%s" % (start, end))
        for day, amount, fitid, name in rows:
            out.append("<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>%s<TRNAMT>%s<FITID>%s<NAME>%s</STMTTRN>\n"
                       % (day, amount, fitid, name))
        out.append("</BANKTRANLIST><LEDGERBAL><BALAMT>%s<DTASOF>%s</LEDGERBAL></STMTRS></STMTTRNRS>\n"
                   % (balance, end or rows[-1][0]))
    return "".join(out) + "</BANKMSGSRSV1></OFX>\n"


OCTOBER = ("20261001", "20261031", [("20261010", "-20.00", "1", "GROCER"), ("20261029", "-5.85", "3", "COFFEE")],
           "974.15")
NOVEMBER = ("20261101", "20261130", [("20261102", "-5.85", "3", "COFFEE"), ("20261110", "-9.00", "4", "DELI")],
            "959.30")
# a pending charge of -50.00 posted six days later as -60.00, a tip added to a diner's -12.00, in a later download
# of the same days
EARLY = ("20261001", "20261005", [("20261003", "-50.00", "P1", "GAS STATION"), ("20261004", "-12.00", "P2", "DINER")],
         "938.00")
LATE = ("20261001", "20261012", [("20261009", "-60.00", "P1", "GAS STATION"), ("20261010", "-14.40", "P2", "DINER"),
                                 ("20261011", "-3.00", "P3", "CAFE")], "922.60")


class OfxDownloads(ImportCase):
    def rows(self):
        return sorted((t["date"], t["amount"], t["payee"]) for t in self.ledger())

    def test_a_row_is_one_transaction_only_within_downloads_of_the_same_days(self):
        coffees = [("2026-10-10", "-20.00", "GROCER"), ("2026-10-29", "-5.85", "COFFEE"),
                   ("2026-11-02", "-5.85", "COFFEE"), ("2026-11-10", "-9.00", "DELI")]
        posted = [("2026-10-09", "-60.00", "GAS STATION"), ("2026-10-10", "-14.40", "DINER"),
                  ("2026-10-11", "-3.00", "CAFE")]
        cases = [
            # name, files imported in turn, rows filed at the end, words of the last reply's note
            ("October and November in one file", [ofx(OCTOBER, NOVEMBER)], coffees, None),
            ("October, then November", [ofx(OCTOBER), ofx(NOVEMBER)], coffees, None),
            ("November, then October", [ofx(NOVEMBER), ofx(OCTOBER)], coffees, None),
            ("two downloads of the same days in one file", [ofx(EARLY, LATE)], posted,
             "2 transactions changed their amount between the downloads the file holds"),
            ("the earlier download, then the later", [ofx(EARLY), ofx(LATE)], posted,
             "2 rows filed from an earlier download have another amount in this one (GAS STATION: -50.00 on "
             "2026-10-03, now -60.00 on 2026-10-09)"),
            ("the later download, then the earlier", [ofx(LATE), ofx(EARLY)], posted,
             "2 rows of this download have another amount in the ledger, filed from a later download"),
        ]
        for name, files, rows, note in cases:
            with self.subTest(name):
                self.afresh()
                for n, text in enumerate(files):
                    path = self.data.write("download%d.ofx" % n, text)
                    for args in (["--dry-run"], []):
                        _s, r, out = self.imp(path, "--account", "Checking", "--bank", *args)
                        self.assertTrue(r["ok"], out)
                        self.assertEqual(r["check"], "exact", out)
                        if note and n == len(files) - 1:
                            self.assertIn(note, r.get("note", ""))
                self.assertEqual(self.rows(), sorted(rows))
                self.assertEqual(len({t["key"] for t in self.ledger()}), len(self.ledger()))

    def test_the_earlier_download_removed_leaves_the_later_amounts(self):
        for text in (ofx(EARLY), ofx(LATE)):
            self.imp(self.data.write("d.ofx", text), "--account", "Checking", "--bank")
        first = [s for s in self.listing() if s["file"] == "d.ofx" and s["end"] == "2026-10-05"][0]
        status, out = self.data.run(TOOL, "--remove", first["id"])
        self.assertEqual(status, 0, out)
        self.assertEqual(self.rows(), [("2026-10-09", "-60.00", "GAS STATION"), ("2026-10-10", "-14.40", "DINER"),
                                       ("2026-10-11", "-3.00", "CAFE")])
        # the later download again: nothing new
        _s, r, out = self.imp(self.data.write("again.ofx", ofx(LATE) + "\n"), "--account", "Checking", "--bank")
        self.assertEqual((r["added"], r["duplicates"]), (0, 3), out)


class DaysInEveryLanguage(unittest.TestCase):
    def test_a_day_written_in_every_language_of_the_table_reads(self):
        self.assertGreater(len(MONTHS_BY_LANGUAGE), 150)
        for language, names in MONTHS_BY_LANGUAGE.items():
            with self.subTest(language):
                for name, month in names.items():
                    for text in ("7 %s 2024" % name, "7 %s 2024" % name.title(), "07-%s-2024" % name,
                                 "7 %s 2024. 02:59:45" % name, "%s 7, 2024" % name):
                        self.assertEqual(day_parts(text)[:3], (2024, 7, month), (text, name))

    def test_statements_of_days_in_words_read(self):
        cases = [
            ("ro.csv", "Data;Descriere;Suma;Sold\n28 iunie 2021;Plata card Mega Image;-45,20;1954,80\n"
                       "30 iunie 2021;Salariu;3000,00;4954,80\n2 iulie 2021;Chirie;-1500,00;3454,80\n",
             ("2021-06-28", "2021-07-02", 3, "tied")),
            ("it.csv", 'Data,Descrizione,Importo\n"24 lug 2024. 02:59:45",Esselunga,-12.50\n'
                       '"25 lug 2024. 10:00:00",Bar Roma,-3.20\n"1 ago 2024. 08:00:00",Stipendio,1500.00\n',
             ("2024-07-24", "2024-08-01", 3, "unchecked")),
            ("cz.csv", "Datum;Popis;Částka\n5. května 2024;Albert;-250,00\n12. června 2024;Výplata;30000,00\n",
             ("2024-05-05", "2024-06-12", 2, "unchecked")),
        ]
        for name, text, want in cases:
            with self.subTest(name):
                data = tools_support.DataFolder()
                try:
                    status, out = data.run(TOOL, data.write(name, text), "--json", "--dry-run", "--account", "A")
                    r = rule_b(out)["results"][0]
                    self.assertEqual((r.get("start"), r.get("end"), r.get("rows"), r.get("check")), want, out)
                finally:
                    data.cleanup()


class TextColumns(ImportCase):
    def test_every_text_column_is_kept_and_the_payee_names_the_other_party(self):
        kinds = ["Compra no débito"] * 5 + ["Pix enviado"]
        shops = ["Padaria Central", "Uber Trip", "Mercado Livre", "Farmácia São João", "Posto Shell", "iFood",
                 "Restaurante Sabor", "Netflix", "Drogasil", "Amazon", "Renner", "Kalunga"]
        lines, balance = ["Data Lançamento;Histórico;Descrição;Valor;Saldo"], 500000
        for i in range(36):
            balance -= 100 + i
            lines.append("%02d/10/2025;%s;%s;-%d,%02d;%d,%02d" % (1 + i // 2, kinds[i % 6], shops[i % 12],
                                                                  (100 + i) // 100, (100 + i) % 100,
                                                                  balance // 100, balance % 100))
        brazil = "\n".join(lines) + "\n"
        app = ("ID,Datetime,Type,Status,Note,From,Amount (total)\n"
               "3001,2025-10-01T10:00:00,Payment,Complete,pizza night,Ann,- $5.00\n"
               "3002,2025-10-02T10:00:00,Charge,Complete,rent share,Bob,- $6.00\n"
               "3003,2025-10-03T10:00:00,Payment,Complete,concert tickets,Cy,- $7.00\n")
        cases = [
            # name, file name, text, (payee, memo) of the first row
            ("a booking kind beside the merchant", "br.csv", brazil, ("Padaria Central", "Compra no débito")),
            ("a payment app's note and its counterpart", "app.csv", app, ("Ann", "pizza night")),
        ]
        for name, file_name, text, first in cases:
            with self.subTest(name):
                self.afresh()
                _s, r, out = self.imp(self.data.write(file_name, text), "--account", "A", "--bank")
                self.assertTrue(r["ok"], out)
                t = self.ledger()[0]
                self.assertEqual((t["payee"], t["memo"]), first)

    def test_a_block_repeated_at_page_breaks_is_named_and_left_out(self):
        out, balance = ["Data,Descriere,Suma,Sold"], 100000
        for page in range(3):
            for i in range(8):
                balance -= 1000
                out.append("%02d.06.2021,Plata %d,-10.00,%d.00" % (page * 8 + i + 1, page * 8 + i, balance // 100))
                if i % 3 == 0:
                    out.append(",Referinta %d,," % i)
            out += [",Semnatura autorizata: Ion Popescu,,", ",Sucursala Centru Bucuresti,,",
                    "Data,Descriere,Suma,Sold"]
        _s, r, text = self.imp(self.data.write("footer.csv", "\n".join(out) + "\n"), "--account", "A", "--bank")
        self.assertEqual((r["rows"], r["check"]), (24, "tied"), text)
        self.assertIn("3 blocks of lines that stand at page breaks (Semnatura autorizata: Ion Popescu) were left out: "
                      "lines 13 to 14, 27 to 28, 41 to 42", r["note"])
        memos = [t["memo"] for t in self.ledger()]
        self.assertFalse([m for m in memos if "Semnatura" in m or "Sucursala" in m])
        self.assertIn("Referinta 0", memos)


class WhatReadersTake(ImportCase):
    def test_shapes_and_sizes_are_read_or_refused_in_words(self):
        deep = "OFXHEADER:100\n\n<OFX>" + "<A>" * 1000 + "x" + "</A>" * 1000 + "</OFX>\n"
        rows = ["<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20260105<TRNAMT>-1.00<FITID>%d<NAME>SHOP</STMTTRN>" % i
                for i in range(200001)]
        many = ofx((None, None, [("20260105", "-1.00", "0", "SHOP")], "1.00")).replace(
            "<STMTTRN>", "\n".join(rows) + "<STMTTRN>", 1)
        cases = [
            # name, file name, text, (ok, rows, check) or the error's words, words of the note
            ("an OFX nested 1,000 deep", "deep.ofx", deep, "the file is nested too deeply", None),
            ("an OFX of more records than a file is read with", "many.ofx", many,
             "the file holds 200,002 transactions, more than the 200,000 one file is read with", None),
            ("an unclosed quote", "q.csv", 'Date,Description,Amount,Balance\n01/02/2026,"OPEN QUOTE,-1.00,999.00\n'
                                          "01/03/2026,Shop,-2.00,997.00\n01/04/2026,Shop2,-3.00,994.00\n",
             (True, 3, "tied"), "line 2 opens a quote that is never closed"),
            ("a first and a last row written with semicolons", "s.csv",
             "Date,Description,Amount,Balance\n01/02/2026;Coffee;-1.00;999.00\n01/03/2026,Shop,-2.00,997.00\n"
             "01/04/2026,Shop2,-3.00,994.00\n01/05/2026;Bakery;-4.00;990.00\n",
             (True, 4, "tied"), "line 5 is written with semicolons between its cells, not commas"),
            ("lines of mixed separators", "m.csv",
             "Date;Description;Amount;Balance\n01/02/2026;Coffee;-1.00;999.00\n01/03/2026,Shop,-2.00,997.00\n"
             "01/04/2026;Shop2;-3.00;994.00\n01/05/2026,Bakery,-4.00,990.00\n",
             (True, 4, "tied"), "line 3 is written with commas between its cells, not semicolons"),
            ("a line of two cells of 70,000 characters", "w.csv",
             "Date,Description,Amount\n2026-01-02,%s,%s\n2026-01-03,Shop,-2.00\n" % ("a" * 70000, "b" * 70000),
             (True, 1, "failed"), "1 line left out (line 2: 'bbbb"),
        ]
        for name, file_name, text, want, note in cases:
            with self.subTest(name):
                self.afresh()
                _s, r, out = self.imp(self.data.write(file_name, text), "--account", "A", "--bank", "--dry-run")
                self.assertNotIn("Error", out)
                if isinstance(want, str):
                    self.assertFalse(r["ok"], out[:300])
                    self.assertIn(want, r["error"])
                else:
                    self.assertEqual((r["ok"], r["rows"], r["check"]), want, out[:500])
                    self.assertLess(len(r.get("note", "")), 1000)
                    self.assertIn(note, r.get("note", ""))
                    self.assertTrue(all(t.get("payee") for t in self.ledger()))

    def test_a_long_memo_is_cut_when_filed_and_every_reader_reads_the_ledger(self):
        text = ofx(("20261001", "20261031", [("20261005", "-5.00", "1", "COFFEE")], "100.00")).replace(
            "<NAME>COFFEE", "<NAME>COFFEE<MEMO>" + "m" * 200000)
        _s, r, out = self.imp(self.data.write("long.ofx", text), "--account", "A", "--bank")
        self.assertTrue(r["ok"], out[:300])
        self.assertIn("1 memo longer than 2000 characters was cut", r["note"])
        self.assertEqual(len(self.ledger()[0]["memo"]), 2000)
        # a memo of continuation lines, however many
        lines = "Date,Description,Amount\n2026-01-02,Shop,-2.00\n" + ",more words here,\n" * 20000
        _s, r, out = self.imp(self.data.write("lines.csv", lines), "--account", "B", "--bank")
        self.assertTrue(r["ok"], out[:300])
        self.assertLessEqual(max(len(t["memo"]) for t in self.ledger()), 2000)
        for tool, args in (("ingest.py", ()), ("budget_cli.py", ("suggest",)), (TOOL, ("--list", "--json"))):
            status, out = self.data.run(tool, *args)
            self.assertEqual(status, 0, out[-300:])


class MoreRealExports(ImportCase):
    """More real exports and OFX files (fixtures/exports/README.md gives each one's source and the figures worked out
    from it by hand): rows, first and last day (or the span the statement states), closing, sum, note, a few rows."""

    GOLDEN = [
        # file, arguments, rows, first day, last day, closing, sum, note, {row: text}, {opening, check}
        ("asgrim-ofxparser-creditmutuel-fr.ofx", [], 42, "2016-06-01", "2016-06-27", 10000.00, -13491.59, euros(),
         {0: "OPERATION NAME DISCLOSED"}, {"check": "exact"}),
        ("asgrim-ofxparser-banquepopulaire-fr.ofx", [], 6, "2016-04-21", "2016-04-30", 10000.00, -53.49, euros(),
         {("2016-04-22", "-9.99"): ("OPERATION NAME DISCLOSED", "OPERATION MEMO DISCLOSED")}, {"check": "exact"}),
        ("asgrim-ofxparser-oneline-fr.ofx", [], 8, "2016-02-08", "2016-07-20", 100.00, -1977.10, euros(),
         {("2016-07-19", "-1.55"): ("FRAIS TRIMESTRIELS", "")}, {"check": "exact"}),
        ("asgrim-ofxparser-card-gb.ofx", [], 1, "2016-08-23", "2016-08-23", -500.00, -100.00, foreign("GBP"),
         {0: ("VENDOR", "")}, {"check": "exact"}),
        ("asgrim-ofxparser-snipped-za.ofx", [], None, None, None, None, None,
         Says("1 transaction", "transaction 1 has no readable date"), {}),
        ("ofxparse-bank-ca.ofx", [], 3, "2009-04-01", "2009-05-23", 382.34, -345.27, foreign("CAD"),
         {0: ("MCDONALD'S #112", "POS MERCHANDISE;MCDONALD'S #112"), 1: Shows("Joe's Bald Hairstyles")},
         {"check": "exact"}),
        ("ofxparse-npbs-au.ofx", [], 1, "2018-05-06", "2018-08-04", None, 12.34, None, {0: Shows("CBA:Transfer")},
         {"check": "exact"}),
        ("ofxparse-chase-us.qfx", [], 1, "2020-01-01", "2020-01-02", -10.00, -10.00, None,
         {0: Shows("ECCO UN POCO")}, {"check": "exact"}),
        ("double-entry-generator-abc-cn-debit.csv", [], 5, "2024-01-01", "2024-01-04", None, -2355.88, None,
         {0: ("哈哈", "超级网银 转账"), ("2024-01-03", "-12345.89"): "12341234123412341"}),
        ("drola-delavska-si.csv", ["--force"], 2, "2022-09-28", "2022-12-24", None, 50.00,
         Says("1250", "20250.00", "20050.00"),
         {("2022-12-13", "-100.00"): ("DELAVSKA HRANILNICA d.d. LJUBLJANA", "PRILIVNA PROVIZIJA"),
          ("2022-12-13", "150.00"): ("PayPal", "San Francisco, CA")}, {"check": "not tied"}),
        ("double-entry-generator-cgb-cn-credit.csv", ["--card"], 4, "2024-12-25", "2025-01-05", None, 824.56,
         Says("CNY", "charges"), {("2025-01-05", "-15.90"): "（消费）示例商户A"}),
    ]

    def test_golden_figures(self):
        for fname, args, rows, start, end, closing, total, note, texts, *more in self.GOLDEN:
            with self.subTest(fname):
                self.afresh()
                read_as_a_person_reads(self, os.path.join(FIXTURES, "exports", fname), [], args,
                                       (rows, start, end, closing, total), note, texts, more[0] if more else {})


if __name__ == "__main__":
    unittest.main()
