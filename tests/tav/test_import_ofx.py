"""OFX, QFX and QBO files as banks write them: aggregates and records left open, XML or SGML, stray whitespace and
header variants all read the same rows; a file whose transactions cannot all be read is refused with both numbers."""

import glob
import os
import re
import sys
import unittest

import tools_support
from test_import_statements import ImportCase, fixture
from tools_support import FIXTURES, SAMPLES_DIR

if tools_support.BIN_DIR not in sys.path:
    sys.path.insert(0, tools_support.BIN_DIR)

from statement_import.importer import detect_and_parse  # noqa: E402
from statement_import.statement import ImportFailure  # noqa: E402


def _without_ends(*names):
    pattern = re.compile(r"</\s*(?:%s)\s*>" % "|".join(names), re.IGNORECASE)
    return lambda text: pattern.sub("", text)


def _header_after(text, header):
    """The file with `header` in place of whatever stood before its <OFX>."""
    at = re.search(r"<OFX\s*>", text, re.IGNORECASE)
    return header + text[at.start():] if at else text


# Ways banks write a file that change nothing of what it holds: each must read the rows the file reads as it is.
DRESSINGS = [
    ("the records' end tags left out", _without_ends("STMTTRN")),
    ("the transaction list never closed", _without_ends("BANKTRANLIST")),
    ("neither lists nor records closed", _without_ends("STMTTRN", "BANKTRANLIST")),
    ("the statement's aggregates left open", _without_ends(
        "STMTTRN", "BANKTRANLIST", "LEDGERBAL", "AVAILBAL", "BANKACCTFROM", "CCACCTFROM", "STMTRS", "CCSTMTRS",
        "STMTTRNRS", "CCSTMTTRNRS", "STATUS", "SONRS")),
    ("no end tag but the last", lambda text: re.sub(r"</\s*(?!OFX\s*>)[A-Za-z0-9_.]+\s*>", "", text)),
    ("XML values left open as SGML leaves them", _without_ends(
        "TRNTYPE", "DTPOSTED", "DTUSER", "TRNAMT", "FITID", "NAME", "MEMO", "CHECKNUM", "BALAMT", "DTASOF",
        "ACCTID", "BANKID", "ACCTTYPE", "CURDEF", "DTSTART", "DTEND", "CODE", "SEVERITY", "MESSAGE")),
    ("a line and an indent between all tags", lambda text: re.sub(r">\s*<", ">\n\t  <", text)),
    ("blanks inside the tags", lambda text: re.sub(r"<(/?)([A-Za-z0-9_.]+)>", r"< \1 \2 >", text)),
    ("blanks after every value", lambda text: re.sub(r">([^<\s][^<]*?)\s*<", r">\1   <", text)),
    ("CR LF line ends", lambda text: text.replace("\r\n", "\n").replace("\n", "\r\n")),
    ("tags in lower case", lambda text: re.sub(r"<(/?)([A-Za-z0-9_.]+)>", lambda m: "<" + m.group(1)
                                               + m.group(2).lower() + ">", text)),
    ("no header at all", lambda text: _header_after(text, "")),
    ("an SGML header written with blanks", lambda text: _header_after(
        text, "OFXHEADER: 100\r\nDATA: OFXSGML\r\nVERSION: 102\r\nSECURITY: NONE\r\nENCODING: USASCII\r\n"
        "CHARSET: 1252\r\nCOMPRESSION: NONE\r\nOLDFILEUID: NONE\r\nNEWFILEUID: NONE\r\n\r\n")),
    ("an XML prolog", lambda text: _header_after(
        text, '<?xml version="1.0" encoding="UTF-8"?>\n<?OFX OFXHEADER="200" VERSION="220" SECURITY="NONE" '
        'OLDFILEUID="NONE" NEWFILEUID="NONE"?>\n')),
    ("blank lines and a byte order mark before the header", lambda text: "\ufeff\n\n\n" + text.lstrip("\ufeff")),
]


def ofx_files():
    """Every OFX, QFX and QBO file of the fixtures (the real exports among them) and of the shared samples."""
    paths = [p for p in glob.glob(os.path.join(FIXTURES, "**", "*"), recursive=True)
             if p.lower().endswith((".ofx", ".qfx", ".qbo"))]
    if SAMPLES_DIR:
        for ext in ("ofx", "qfx", "qbo"):
            paths += glob.glob(os.path.join(SAMPLES_DIR, "statements", "*", "*." + ext))
    return sorted(paths)


def reading(path, text):
    """What the importer reads of a file's text, or the refusal."""
    ext = os.path.splitext(path)[1].lower().lstrip(".")
    try:
        st = detect_and_parse(path, None, None, ext, text)
    except ImportFailure as e:
        return "refused: %s" % e
    t = st.table
    return {"rows": list(zip(t.date, t.cents, t.payee, t.memo)), "repeated": st.repeated, "closing": st.closing,
            "kind": st.kind_hint, "number": st.number, "problems": st.problems, "notes": st.notes}


class Dressed(unittest.TestCase):
    def test_every_file_reads_the_same_rows_however_it_is_dressed(self):
        from statement_import.statement import decode
        paths = ofx_files()
        self.assertGreaterEqual(len(paths), 5, paths)
        samples = os.path.join(SAMPLES_DIR, "statements") if SAMPLES_DIR else ""
        if samples and os.path.isdir(samples):
            self.assertTrue(any(SAMPLES_DIR in p for p in paths), "the shared samples were not found")
        else:
            print("real-world samples not found: %s; the fixtures' OFX files only" % (samples or "(PURSLET_SAMPLES_DIR "
                  "not set)"), file=sys.stderr)
        for path in paths:
            with open(path, "rb") as f:
                text = decode(f.read())
            plain = reading(path, text)
            if not isinstance(plain, str):
                records = len(re.findall(r"<STMTTRN>", text, re.IGNORECASE))
                self.assertEqual(len(plain["rows"]) + plain["repeated"], records, path)
            for name, dress in DRESSINGS:
                with self.subTest(file=os.path.basename(path), dressing=name):
                    self.assertEqual(reading(path, dress(text)), plain)


def card(transactions, end_list=True, end_records=True):
    """A card statement of purchases (yyyymmdd, amount, FITID, name), with its lists and records closed or not."""
    rows = "".join("<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>%s<TRNAMT>%s<FITID>%s<NAME>%s%s\n"
                   % (day, amount, fitid, name, "</STMTTRN>" if end_records else "")
                   for day, amount, fitid, name in transactions)
    return ("OFXHEADER:100\nDATA:OFXSGML\nVERSION:102\n\n<OFX><CREDITCARDMSGSRSV1><CCSTMTTRNRS><TRNUID>1"
            "<STATUS><CODE>0<SEVERITY>INFO</STATUS><CCSTMTRS><CURDEF>USD<CCACCTFROM><ACCTID>4111222233334444"
            "</CCACCTFROM><BANKTRANLIST><DTSTART>20260301<DTEND>20260331\n" + rows
            + ("</BANKTRANLIST>" if end_list else "")
            + "<LEDGERBAL><BALAMT>-108.30<DTASOF>20260331</LEDGERBAL></CCSTMTRS></CCSTMTTRNRS>"
            "</CREDITCARDMSGSRSV1></OFX>\n")


PURCHASES = [("20260302", "-12.50", "A1", "CORNER CAFE"), ("20260305", "-40.00", "A2", "FUEL STOP"),
             ("20260309", "-8.80", "A3", "BOOKSHOP"), ("20260314", "-19.99", "A4", "STREAMING CO"),
             ("20260320", "-21.01", "A5", "MARKET HALL"), ("20260327", "-6.00", "A6", "PARKING")]


def statement(rows, period=("20240301", "20240331"), ledger="575.00", ballist="", card=False):
    """A bank's (or card's) statement, one line a record: rows (type, yyyymmdd, amount, FITID)."""
    records = "".join("<STMTTRN><TRNTYPE>%s<DTPOSTED>%s<TRNAMT>%s<FITID>%s<NAME>Payee %d</STMTTRN>\n"
                      % (kind, day, amount, fitid, k) for k, (kind, day, amount, fitid) in enumerate(rows))
    head, acct = ("CREDITCARDMSGSRSV1><CCSTMTTRNRS><CCSTMTRS", "<CCACCTFROM><ACCTID>4111222233334444</CCACCTFROM>") \
        if card else ("BANKMSGSRSV1><STMTTRNRS><STMTRS",
                      "<BANKACCTFROM><BANKID>111<ACCTID>123456789<ACCTTYPE>CHECKING</BANKACCTFROM>")
    tail = "CCSTMTRS></CCSTMTTRNRS></CREDITCARDMSGSRSV1" if card else "STMTRS></STMTTRNRS></BANKMSGSRSV1"
    return ("OFXHEADER:100\nDATA:OFXSGML\nVERSION:102\n\n<OFX>\n<%s><CURDEF>USD\n%s\n"
            "<BANKTRANLIST><DTSTART>%s<DTEND>%s\n%s</BANKTRANLIST>\n"
            "<LEDGERBAL><BALAMT>%s<DTASOF>%s</LEDGERBAL>\n%s</%s>\n</OFX>\n"
            % (head, acct, period[0], period[1], records, ledger, period[1], ballist, tail))


SPEND = [("DEBIT", "20240305", "-25.00", "1"), ("CREDIT", "20240310", "100.00", "2"),
         ("DEBIT", "20240312", "-5.00", "3")]
OPENING = "<BALLIST><BAL><NAME>Opening balance<BALTYPE>DOLLAR<VALUE>%s<DTASOF>20240301</BAL></BALLIST>\n"


class Contradicted(unittest.TestCase):
    """A bank's download reads "exact" only where nothing in it contradicts its rows; what does is named with its
    line, and the check is "failed" (the import needs force). A bank's own convention is no contradiction."""

    def test_what_contradicts_the_rows_and_what_is_the_banks_convention(self):
        from statement_import.importer import read_file
        cases = [
            # (what, text, check, words the note names)
            ("nothing contradicts", statement(SPEND), "exact", None),
            ("a DEBIT written as money in", statement(SPEND[:2] + [("DEBIT", "20240312", "5.00", "3")]), "failed",
             "transaction 3 (line 11) is of type DEBIT"),
            ("the only record, a CHECK written as money in", statement([("CHECK", "20240305", "25.00", "1")]),
             "failed", "type CHECK"),
            ("every DEBIT written as a positive number: the bank's way",
             statement([("DEBIT", d, "10.00", f) for d, f in (("20240305", "1"), ("20240306", "2"))]), "exact", None),
            ("a record of no direction's type", statement([("OTHER", "20240305", "25.00", "1")]), "exact", None),
            ("a card's PAYMENT for a purchase", statement([("PAYMENT", "20240305", "-25.00", "1")], card=True),
             "exact", None),
            ("a card's CREDIT written as a charge", statement([("DEBIT", "20240305", "-25.00", "1"),
                                                              ("CREDIT", "20240306", "-5.00", "2")], card=True),
             "failed", "transaction 2 (line 10) is of type CREDIT"),
            ("a record after the period", statement(SPEND[:2] + [("DEBIT", "20250312", "-5.00", "3")]), "failed",
             "dated 2025-03-12, outside the statement's period 2024-03-01 to 2024-03-31"),
            ("a record a day past the period (a time zone apart)",
             statement(SPEND[:2] + [("DEBIT", "20240401", "-5.00", "3")]), "exact", None),
            ("every record before a period that is the download's day",
             statement(SPEND, period=("20240401", "20240401")), "exact", None),
            ("one FITID with two amounts", statement(SPEND + [("DEBIT", "20240312", "-6.00", "3")]), "failed",
             "transaction 4 (line 12) has the FITID 3 of transaction 3 (line 11)"),
            ("one FITID given twice as it was", statement(SPEND + [SPEND[2]]), "exact", None),
            ("an opening the rows lead to the ledger balance from", statement(SPEND, ballist=OPENING % "505.00"),
             "exact", None),
            ("an opening the rows do not lead to the ledger balance from",
             statement(SPEND, ballist=OPENING % "500.00"), "failed",
             "the balance on line 13 (575.00) is not what the opening on line 14 (500.00) and the rows lead to "
             "(570.00)"),
        ]
        for what, text, check, said in cases:
            with self.subTest(what):
                st, got = read_file(text.encode(), "statement.ofx")
                self.assertEqual(got, check, st.notes)
                if said:
                    self.assertIn(said, "; ".join(st.notes))
                self.assertEqual(len(st.table), len(text.split("<STMTTRN>")) - 1 - st.repeated)
                if check == "exact" and "<BALLIST>" in text:
                    self.assertEqual((st.opening, st.closing), (505.0, 575.0))


class AsBanksWriteThem(ImportCase):
    def test_a_card_whose_transaction_list_is_never_closed(self):
        for name, text in [("list never closed", card(PURCHASES, end_list=False)),
                           ("records never closed", card(PURCHASES, end_records=False)),
                           ("neither closed", card(PURCHASES, end_list=False, end_records=False))]:
            with self.subTest(name):
                self.afresh()
                path = self.data.write("card.qfx", text)
                _s, r, out = self.imp(path, "--account", "Visa")
                self.assertTrue(r["ok"], out)
                self.assertEqual((r["rows"], r["added"], r["check"], r["kind"], r.get("closing")),
                                 (6, 6, "exact", "card", -108.3), out)
                self.assertAlmostEqual(r["out"], 108.30, places=2)
                self.assertEqual(len(self.ledger()), 6)

    def test_transactions_that_cannot_all_be_read_are_refused_with_both_numbers(self):
        cases = [
            ("an amount that is no number", card(PURCHASES[:2] + [("20260309", "abc", "A3", "BOOKSHOP")]),
             "the file holds 3 transactions, but 2 could be read (transaction 3 has no readable amount ('abc'))"),
            ("a record without a day", card(PURCHASES[:1]).replace("<DTPOSTED>20260302", ""),
             "the file holds 1 transaction, but 0 could be read (transaction 1 has no readable date (''))"),
        ]
        for name, text, error in cases:
            with self.subTest(name):
                self.afresh()
                path = self.data.write("card.qfx", text)
                for args in (["--dry-run"], []):
                    status, r, out = self.imp(path, "--account", "Visa", *args)
                    self.assertFalse(r["ok"], out)
                    self.assertNotEqual(status, 0)
                    self.assertEqual(r["error"], error)
                    self.assertNotIn("check", r)
                self.assertEqual(self.ledger(), [])


if __name__ == "__main__":
    unittest.main()
