"""Every refusal of the tools carries its code: the line "code: <code>" just before the sentence the person reads,
which stays the last line. The application tells failures apart by the code alone."""

import datetime
import json
import unittest

import tools_support
from tools_support import last_line

TOMORROW = (datetime.date.today() + datetime.timedelta(days=1)).isoformat()

# (tool, arguments, standard input, files in the data folder, code, the start of the sentence)
CASES = [
    ("import_statements.py", ["balance", " ", "10"], None, {}, "no-account", "error: the account name is empty"),
    ("import_statements.py", ["balance", "Checking", "ten"], None, {}, "bad-amount", "error: 'ten' is not an amount"),
    ("import_statements.py", ["balance", "Checking", "10.005"], None, {}, "bad-amount",
     "error: '10.005' is not an amount in cents"),
    ("import_statements.py", ["balance", "Checking", "10", "--as-of", "2026-02-30"], None, {}, "bad-date", "error: "),
    ("import_statements.py", ["balance", "Checking", "10", "--as-of", TOMORROW], None, {}, "date-ahead",
     "error: %s is after today" % TOMORROW),
    ("import_statements.py", ["--remove", "s-none"], None, {}, "no-such-statement",
     "error: no imported statement has the id 's-none'"),
    ("import_statements.py", ["--remove"], None, {}, "usage", "error: --remove needs a statement id"),
    ("import_statements.py", ["--remove", "s1", "--all"], None, {}, "usage", "error: unexpected argument '--all'"),
    ("import_statements.py", ["balance", "Checking"], None, {}, "usage",
     "error: balance needs an account and an amount"),
    ("import_statements.py", ["balance", "Checking", "10", "--fast"], None, {}, "usage",
     "error: unexpected argument '--fast'"),
    ("import_statements.py", [], None, {}, "usage", "usage: import_statements.py"),
    ("import_statements.py", ["a.csv", "b.csv"], None, {}, "usage", "error: unexpected argument 'b.csv'"),
    ("budget_cli.py", ["add", " ", "Food"], None, {}, "no-line-name", "error: the line has no name"),
    ("budget_cli.py", ["add", "Savings", "Food"], None,
     {"budget.json": {"lines": [{"name": "Savings", "kind": "saving", "monthly": 100}]}}, "saving-line",
     "error: Savings is a saving line"),
    ("budget_cli.py", ["add", "Pay", "Food", "Lunch"], None,
     {"budget.json": {"lines": [{"name": "Pay", "kind": "income", "monthly": 100}]}}, "income-line-parts",
     "error: only a spending line has parts"),
    ("budget_cli.py", ["add", "Rent", "Housing"], None, {"budget.json": []}, "budget-unreadable",
     "error: budget.json is not a JSON object"),
    ("budget_cli.py", ["import", "nothing.csv"], None, {}, "sheet-unreadable", "error: no such file: nothing.csv"),
    ("budget_cli.py", ["import", "empty.csv"], None, {"empty.csv": "\n"}, "no-budget-lines",
     "error: found no budget lines in empty.csv"),
    ("categorize_cli.py", ["set", "x", "Food"], None, {}, "match-too-short", "error: the words to match need"),
    ("categorize_cli.py", ["set", "coffee", " "], None, {}, "no-category", "error: the category is empty"),
    ("categorize_cli.py", ["remove", "coffee"], None, {}, "no-such-rule", "error: no such rule"),
    ("categorize_cli.py", ["set", "coffee", "Food"], None, {"rules.json": {"rules": 3}}, "rules-unreadable",
     "error: rules.json cannot be read"),
    ("holdings_cli.py", ["save"], "", {}, "bad-snapshot", "error: nothing to save"),
    ("holdings_cli.py", ["save"], json.dumps({"account": "Brokerage", "date": TOMORROW, "positions": []}), {},
     "date-ahead", "error: the snapshot's date"),
    ("holdings_cli.py", ["remove", "Brokerage"], None, {}, "no-such-account", "error: there is no investment account"),
    ("holdings_cli.py", ["list", "--json"], None, {"holdings.json": "{"}, "holdings-unreadable", "error: holdings.json"),
    ("holdings_cli.py", ["import", "nothing.csv", "--json"], None, {}, "unreadable-file", ""),
    ("holdings_cli.py", ["import", "empty.csv", "--json"], None, {"empty.csv": "Name,Note\nx,y\n"}, "no-positions",
     ""),
    ("theme_lib.py", ["apply"], None, {}, "unknown-theme", "unknown theme 'plaid'"),
    ("simplefin_pull.py", [], None, {}, "usage", "usage: simplefin_pull.py"),
    ("simplefin_pull.py", ["claim"], None, {}, "usage", "usage: simplefin_pull.py claim --token-stdin"),
    ("simplefin_pull.py", ["pull", "--slow"], None, {}, "usage", "usage: simplefin_pull.py pull [--fresh]"),
    ("simplefin_pull.py", ["push"], None, {}, "usage", "usage: simplefin_pull.py status"),
]


class ErrorCodes(unittest.TestCase):
    def test_every_refusal_carries_its_code_before_its_sentence(self):
        for tool, args, stdin, files, code, sentence in CASES:
            with self.subTest(tool=tool, args=args):
                folder = tools_support.DataFolder()
                self.addCleanup(folder.cleanup)
                for name, content in files.items():
                    folder.write(name, content if isinstance(content, str) else json.dumps(content))
                env = folder.env
                if tool == "theme_lib.py":
                    folder.env = lambda: dict(env(), PURSLET_THEME="plaid")
                status, out = folder.run(tool, *args, stdin=stdin)
                self.assertNotEqual(status, 0, out)
                if args[:1] == ["import"] and tool == "holdings_cli.py":  # a JSON reply, its code beside its error
                    reply = json.loads(out[out.find("{"):])
                    self.assertEqual(reply["code"], code, out)
                    continue
                lines = [l for l in out.split("\n") if l]
                # An argument refused by the import is followed by the usage line; any other sentence is the last.
                at = -3 if sentence.startswith("error: unexpected") and last_line(out).startswith("usage:") else -2
                self.assertEqual(lines[at], "code: " + code, out)
                self.assertTrue(lines[at + 1].startswith(sentence), out)
                self.assertNotIn("Traceback", out)


if __name__ == "__main__":
    unittest.main()
