"""The categorization tool: payee keys, rules and the category list."""

import json
import os
import stat
import unittest

import tools_support
from tools_support import rule_a, last_line

import tavlib

TOOL = "categorize_cli.py"


class Rules(unittest.TestCase):
    def setUp(self):
        self.data = tools_support.DataFolder()

    def tearDown(self):
        self.data.cleanup()

    def rules(self):
        status, out = self.data.run(TOOL, "rules", "--json")
        reply = rule_a(status, out)
        self.assertIsInstance(reply, list, out)
        for r in reply:
            self.assertEqual(set(r), {"match", "category"})
            self.assertTrue(all(isinstance(v, str) for v in r.values()))
        return reply

    def test_key_replies(self):
        for payee, want in [("SAFEWAY #1234 OAKLAND", "safeway"), ("-DASH CAFE 12", "dash cafe"),
                            ("SQ *BLUE BOTTLE COFFEE", "blue bottle")]:
            with self.subTest(payee):
                status, out = self.data.run(TOOL, "key", payee)
                self.assertEqual(rule_a(status, out), {"key": want})
                self.assertEqual(out.strip(), out.strip()[out.find("{"):])

    def test_set_change_remove(self):
        self.assertEqual(self.rules(), [])
        for match, category in [("  Delta Air  ", "Travel"), ("SAFEWAY", "Food"), ("-odd start", "-Odd")]:
            status, out = self.data.run(TOOL, "set", match, category)
            self.assertEqual(status, 0, out)
        self.assertEqual(self.rules(), [{"match": "delta air", "category": "Travel"},
                                        {"match": "safeway", "category": "Food"},
                                        {"match": "-odd start", "category": "-Odd"}])
        status, out = self.data.run(TOOL, "set", "Safeway", "Groceries")
        self.assertEqual(status, 0, out)
        self.assertEqual(self.rules()[1], {"match": "safeway", "category": "Groceries"})
        status, out = self.data.run(TOOL, "remove", "safeway")
        self.assertEqual(status, 0, out)
        self.assertEqual([r["match"] for r in self.rules()], ["delta air", "-odd start"])
        status, out = self.data.run(TOOL, "remove", "safeway")
        self.assertNotEqual(status, 0)
        self.assertEqual(last_line(out), "error: no such rule")
        for bad in (["set", "x", "Travel"], ["set", "ab", "   "]):
            status, out = self.data.run(TOOL, *bad)
            self.assertNotEqual(status, 0)
            self.assertTrue(last_line(out).startswith("error:"))

    def test_a_link_is_written_through_as_the_application_does(self):
        # (case, the links to make: name -> where it points, the file the rules end up in, what rules.json is after)
        cases = [("a link to a file", {"rules.json": "kept/rules.json"}, "kept/rules.json", "link"),
                 ("a chain of links", {"rules.json": "hop.json", "hop.json": "kept/rules.json"}, "kept/rules.json",
                  "link"),
                 ("a link to a file not there yet", {"rules.json": "kept/new.json"}, "kept/new.json", "link")]
        for what, links, holder, after in cases:
            with self.subTest(what):
                data = tools_support.DataFolder()
                self.addCleanup(data.cleanup)
                os.makedirs(data.path("kept"))
                with open(data.path("kept", "rules.json"), "w", encoding="utf-8") as f:
                    f.write('{"rules": [{"match": "old shop", "category": "Food"}]}\n')
                for name, points in links.items():
                    os.symlink(points, data.path(name))
                status, out = data.run(TOOL, "set", "CORNER SHOP", "Groceries")
                self.assertEqual(status, 0, out)
                self.assertEqual(os.path.islink(data.path("rules.json")), after == "link")
                with open(data.path(holder), encoding="utf-8") as f:
                    self.assertIn('"corner shop"', f.read())
                self.assertEqual([n for n in os.listdir(data.path("kept")) if n.startswith(".")], [])
        # A loop leads to no file, and a FIFO (as a device) or a folder is no file to write: the write replaces the
        # link itself, as the application's does, and what it led to stays as it was.
        for what, points in (("a loop", "loop.json"), ("a FIFO", "kept/pipe"), ("a folder", "kept")):
            with self.subTest(what):
                data = tools_support.DataFolder()
                self.addCleanup(data.cleanup)
                os.makedirs(data.path("kept"))
                os.mkfifo(data.path("kept", "pipe"))
                os.symlink(points, data.path("rules.json"))
                os.symlink("rules.json", data.path("loop.json"))
                tavlib.write_atomic(data.path("rules.json"), "{}\n")
                self.assertFalse(os.path.islink(data.path("rules.json")))
                self.assertEqual(data.read("rules.json"), "{}\n")
                self.assertTrue(os.path.isdir(data.path("kept")))
                self.assertTrue(stat.S_ISFIFO(os.stat(data.path("kept", "pipe")).st_mode))

    def test_a_rule_changes_categories_at_the_next_reading(self):
        os.environ["PURSLET_ROOT"] = self.data.root
        try:
            row = {"payee": "SAFEWAY #55", "amount": -3.0}
            self.assertEqual(tavlib.categorize(row, tavlib.load_rules()), "Groceries")
            self.data.run(TOOL, "set", "safeway", "Household")
            self.assertEqual(tavlib.categorize(row, tavlib.load_rules()), "Household")
            self.assertEqual(tavlib.categorize(dict(row, category="Gifts"), tavlib.load_rules()), "Gifts")
        finally:
            del os.environ["PURSLET_ROOT"]

    def test_categories_gather_every_source(self):
        self.data.run(TOOL, "set", "gym", "Fitness")
        self.data.write("ledger/transactions.csv", ",".join(tavlib.TRANSACTION_FIELDS) + "\n"
                        "k1,2024-01-01,Checking,-5.00,X,,Pet food,statement,s1,\n")
        self.data.write("budget.json", json.dumps({"lines": [
            {"name": "Fun", "monthly": 50, "categories": ["Hobbies"]},
            {"name": "Home", "parts": [{"name": "Garden", "monthly": 10, "categories": ["Garden"]}]}]}))
        status, out = self.data.run(TOOL, "categories", "--json")
        cats = rule_a(status, out)
        self.assertIsInstance(cats, list, out)
        self.assertTrue(all(isinstance(c, str) for c in cats))
        for c in ("Groceries", "Gas", "Transfer", "Income", "Fitness", "Pet food", "Hobbies", "Garden"):
            self.assertIn(c, cats)
        self.assertEqual(len(cats), len(set(cats)))


if __name__ == "__main__":
    unittest.main()
