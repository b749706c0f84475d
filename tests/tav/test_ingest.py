"""Filing the bank feed's provisional rows."""

import csv
import json
import os
import unittest

import tools_support
from tools_support import last_line

import tavlib

TOOL = "ingest.py"


def would_add(output):
    """The row count of the ingest alert: the last line's first word."""
    line = last_line(output.strip())
    if "would be added" not in line:
        return 0
    word = line.split()[0]
    return int(word) if word.isdigit() else 0


class Filing(unittest.TestCase):
    def setUp(self):
        self.data = tools_support.DataFolder()
        self.data.write("accounts.json", json.dumps({"_comment": "names", "ACT-1": "Checking"}))

    def tearDown(self):
        self.data.cleanup()

    def inbox(self, stamp, rows):
        text = tavlib.csv_text(tavlib.INBOX_TRANSACTION_FIELDS, rows)
        self.data.write("ledger/inbox/%s%s" % (stamp, tavlib.TRANSACTIONS_SUFFIX), text)

    def ledger(self):
        with open(self.data.path("ledger", "transactions.csv"), encoding="utf-8", newline="") as f:
            return list(csv.DictReader(f))

    def test_empty_inbox(self):
        status, out = self.data.run(TOOL, "--dry-run")
        self.assertEqual(status, 0, out)
        self.assertEqual(would_add(out), 0)
        self.assertFalse(self.data.exists("ledger"))

    def test_preview_then_file_keeps_keys_and_skips_pending_and_statement_rows(self):
        # A statement already brought the grocery row in.
        self.data.write("ledger/transactions.csv", tavlib.csv_text(tavlib.TRANSACTION_FIELDS, [
            {"key": "st:abc", "date": "2024-03-02", "account": "Checking", "amount": "-45.10",
             "payee": "SAFEWAY STORE 1234 OAKLAND CA", "source": "statement", "statement": "s1"}]))
        self.inbox("20240301T000000000000Z", [
            {"key": "sf:ACT-1:t1", "date": "2024-03-01", "account_id": "ACT-1", "account": "Bank chk",
             "amount": "-12.00", "payee": "NETFLIX"},
        ])
        self.inbox("20240303T000000000000Z", [
            {"key": "sf:ACT-1:t1", "date": "2024-03-01", "account_id": "ACT-1", "amount": "-12.00", "payee": "NETFLIX"},
            {"key": "sf:ACT-1:t2", "date": "2024-03-02", "account_id": "ACT-1", "amount": "-45.10",
             "payee": "SAFEWAY #1234"},
            {"key": "sf:ACT-1:t3", "date": "2024-03-03", "account_id": "ACT-1", "amount": "-3.00",
             "payee": "COFFEE", "pending": "true"},
            {"key": "sf:ACT-2:t9", "date": "2024-03-03", "account_id": "ACT-2", "account": "Savings at bank",
             "amount": "100.00", "payee": "TRANSFER FROM CHECKING"},
        ])
        status, out = self.data.run(TOOL, "--dry-run")
        self.assertEqual(status, 0, out)
        self.assertEqual(would_add(out), 2)
        self.assertEqual(len(self.ledger()), 1, "the preview wrote the ledger")

        status, out = self.data.run(TOOL)
        self.assertEqual(status, 0, out)
        rows = {r["key"]: r for r in self.ledger()}
        self.assertEqual(set(rows), {"st:abc", "sf:ACT-1:t1", "sf:ACT-2:t9"})
        self.assertEqual(rows["sf:ACT-1:t1"]["account"], "Checking")
        self.assertEqual(rows["sf:ACT-2:t9"]["account"], "Savings at bank")
        self.assertEqual(rows["sf:ACT-1:t1"]["source"], "feed")

        os.environ["PURSLET_ROOT"] = self.data.root
        try:
            provisional = [r["key"] for r in tavlib.read_transactions() if r["provisional"]]
        finally:
            del os.environ["PURSLET_ROOT"]
        self.assertEqual(provisional, ["sf:ACT-1:t3"])  # the pending row stays in the inbox

        status, out = self.data.run(TOOL, "--dry-run")
        self.assertEqual(would_add(out), 0)
        status, out = self.data.run(TOOL)
        self.assertEqual(len(self.ledger()), 3)


if __name__ == "__main__":
    unittest.main()
