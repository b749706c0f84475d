"""The card wizard's tool: suggestions and dry runs of a rule read from the
ledger exactly as the card pages read it, as one clean JSON object, kept
current when the ledger, the rules or the account names change."""

import json
import os
import shutil
import subprocess
import tempfile
import time
import unittest

TAV = os.environ.get("PURSLET_TAV_DIR") or os.path.join(os.path.dirname(__file__), "..", "..", "tav")
BIN = os.path.join(TAV, "bin")

HEADER = "key,date,account,amount,payee,memo,category,source,statement,feed_id\n"
LEDGER = [
    "k1,2026-01-05,Checking,-12.50,UBER *TRIP 4411,,,statement,st-1,",
    "k2,2026-02-10,Visa,-30.00,UBER *EATS 7781,,,statement,st-2,",
    "k3,2026-03-01,Checking,-420.00,DELTA AIR LINES,,,statement,st-1,",
    "k4,2026-03-15,Visa,-8.00,Corner Cafe,,Dining,statement,st-2,",
    "k5,2026-03-20,Checking,2500.00,ACME PAYROLL,,,statement,st-1,",
    "k6,2026-04-02,Checking,-500.00,Transfer to savings,,,statement,st-1,",
    "k7,2026-04-20,Visa,25.00,Uber refund,,Dining,statement,st-2,",
]
# The bank feed's inbox: a row not filed yet still counts, as on the card page.
INBOX_HEADER = "key,date,account_id,account,amount,payee,memo,pending,feed_txn\n"
INBOX = ["sf:acct-1:t9,2026-05-01,acct-1,Feed Checking,-18.25,UBER *TRIP 9,,false,t9"]

SUGGEST_KEYS = {"rows", "first", "last", "payees", "categories", "accounts"}
PREVIEW_KEYS = {"rows", "out", "in", "first", "last", "biggest", "top_payees", "sample"}


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as fh:
        fh.write(text)


class CardsTool(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="pu-cards-cli-")
        self.ledger = os.path.join(self.folder, "ledger", "transactions.csv")
        write(self.ledger, HEADER + "\n".join(LEDGER) + "\n")
        write(os.path.join(self.folder, "ledger", "inbox", "20260501T0900-simplefin-transactions.csv"),
              INBOX_HEADER + "\n".join(INBOX) + "\n")
        write(os.path.join(self.folder, "accounts.json"), json.dumps({"acct-1": "Checking"}))
        write(os.path.join(self.folder, "rules.json"),
              json.dumps({"rules": [{"match": "delta", "category": "Travel"}]}))

    def tearDown(self):
        shutil.rmtree(self.folder, ignore_errors=True)

    def run_tool(self, *args, script="cards_cli.py"):
        env = {"PATH": "/usr/bin:/bin", "LANG": "en_US.UTF-8", "HOME": self.folder, "PURSLET_ROOT": self.folder,
               "PURSLET_THEME": "classic", "PURSLET_APP_BIN": ""}
        proc = subprocess.run(["/usr/bin/python3", "-I", os.path.join(BIN, script)] + list(args), cwd=self.folder,
                              env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                              timeout=60)
        return proc.returncode, proc.stdout.decode("utf-8")

    def reply(self, *args):
        status, output = self.run_tool(*args)
        self.assertEqual(status, 0, output)
        return json.loads(output)   # the whole output: nothing before or after the object

    def test_suggest_counts_and_totals(self):
        reply = self.reply("suggest", "--json")
        self.assertEqual(set(reply), SUGGEST_KEYS)
        self.assertEqual((reply["rows"], reply["first"], reply["last"]), (8, "2026-01-05", "2026-05-01"))
        payees = {p["name"]: (p["rows"], p["out"], p["in"]) for p in reply["payees"]}
        cases = [
            # (name, rows, out, in): the feed's unfiled row joins the filed Uber trip; the refund's money is in
            ("UBER", 3, 60.75, 0.0),
            ("Uber refund", 1, 0.0, 25.0),
            ("DELTA AIR LINES", 1, 420.0, 0.0),
            ("ACME PAYROLL", 1, 0.0, 2500.0),
            ("Corner Cafe", 1, 8.0, 0.0),
        ]
        for name, rows, out, inn in cases:
            with self.subTest(payee=name):
                self.assertEqual(payees.get(name), (rows, out, inn))
        self.assertNotIn("Transfer to savings", payees, "moves between own accounts are not payees")
        self.assertEqual([p["name"] for p in reply["payees"][:2]], ["DELTA AIR LINES", "UBER"])
        cats = {c["name"]: (c["rows"], c["out"], c["in"]) for c in reply["categories"]}
        self.assertEqual(cats["Travel"], (1, 420.0, 0.0))          # a rule of rules.json
        self.assertEqual(cats["Dining"], (3, 38.0, 25.0))          # a hand category and a known merchant
        self.assertEqual(cats["Transfer"], (1, 500.0, 0.0))
        accounts = {a["name"]: a["rows"] for a in reply["accounts"]}
        self.assertEqual(accounts, {"Checking": 5, "Visa": 3})     # the feed account by its short name
        for entry in reply["payees"] + reply["categories"] + reply["accounts"]:
            self.assertEqual(set(entry), {"name", "rows", "out", "in"})

    def test_preview_flags(self):
        cases = [
            # (arguments, rows, out, in, first, last, biggest amount)
            (["--match", "uber"], 4, 60.75, 25.0, "2026-01-05", "2026-05-01", -30.0),
            (["--match", "eats,delta"], 2, 450.0, 0.0, "2026-02-10", "2026-03-01", -420.0),
            (["--match", " Uber ,,"], 4, 60.75, 25.0, "2026-01-05", "2026-05-01", -30.0),
            (["--categories", "Dining"], 3, 38.0, 25.0, "2026-02-10", "2026-04-20", -30.0),
            (["--match", "delta", "--categories", "Dining"], 4, 458.0, 25.0, "2026-02-10", "2026-04-20", -420.0),
            (["--match", "uber", "--since", "2026-02-01", "--until", "2026-04-30"], 2, 30.0, 25.0,
             "2026-02-10", "2026-04-20", -30.0),
            # a listed Transfer category counts its rows as money out, as the card page does
            (["--categories", "Transfer"], 1, 500.0, 0.0, "2026-04-02", "2026-04-02", -500.0),
        ]
        for args, rows, out, inn, first, last, big in cases:
            with self.subTest(args=args):
                reply = self.reply("preview", "--json", *args)
                self.assertEqual(set(reply), PREVIEW_KEYS)
                self.assertEqual((reply["rows"], reply["out"], reply["in"], reply["first"], reply["last"]),
                                 (rows, out, inn, first, last))
                self.assertEqual(reply["biggest"]["amount"], big)
                self.assertEqual(len(reply["sample"]), rows)
                self.assertEqual([r["date"] for r in reply["sample"]], sorted(r["date"] for r in reply["sample"]))
                for r in reply["sample"]:
                    self.assertEqual(set(r), {"date", "payee", "account", "category", "amount"})

    def test_a_rule_that_catches_nothing(self):
        for args in (["--match", "zebra"], ["--categories", "Nope"], [],
                     ["--match", "uber", "--since", "2027-01-01", "--until", "2027-12-31"]):
            with self.subTest(args=args):
                reply = self.reply("preview", "--json", *args)
                self.assertEqual(reply, {"rows": 0, "out": 0.0, "in": 0.0, "first": "", "last": "",
                                         "biggest": None, "top_payees": [], "sample": []})

    def test_preview_agrees_with_the_card_page(self):
        rules = [
            {"match": ["uber"]},
            {"categories": ["Dining", "Transfer"]},
            {"match": ["delta", "cafe"], "categories": ["Dining"], "since": "2026-03-01", "until": "2026-04-20"},
        ]
        cards = [dict(rule, id="c%d" % n, name="Card %d" % n) for n, rule in enumerate(rules)]
        write(os.path.join(self.folder, "cards.json"), json.dumps({"cards": cards}))
        status, output = self.run_tool(script="gen_cards.py")
        self.assertEqual(status, 0, output)
        with open(os.path.join(self.folder, "cards-summary.json"), encoding="utf-8") as fh:
            pages = {s["id"]: s for s in json.load(fh)}
        for card in cards:
            with self.subTest(card=card["id"]):
                args = ["preview", "--json"]
                if card.get("match"):
                    args += ["--match", ",".join(card["match"])]
                if card.get("categories"):
                    args += ["--categories", ",".join(card["categories"])]
                if card.get("since"):
                    args += ["--since", card["since"], "--until", card["until"]]
                reply = self.reply(*args)
                page = pages[card["id"]]
                self.assertGreater(page["rows"], 0)
                for key in ("rows", "out", "in", "first", "last"):
                    self.assertEqual(reply[key], page[key], key)
                self.assertEqual(reply["top_payees"], page["top_payees"])

    def test_changes_to_the_ledger_rules_and_names_are_seen(self):
        self.assertEqual(self.reply("preview", "--json", "--match", "uber")["rows"], 4)
        self.assertTrue(os.path.exists(os.path.join(self.folder, ".cache", "cards-rows.bin")))
        self.assertEqual(os.stat(os.path.join(self.folder, ".cache", "cards-rows.bin")).st_mode & 0o777, 0o600)

        with open(self.ledger, "a", encoding="utf-8") as fh:
            fh.write("k9,2026-06-01,Visa,-9.99,UBER *TRIP 1,,,statement,st-2,\n")
        self.assertEqual(self.reply("preview", "--json", "--match", "uber")["rows"], 5)

        write(os.path.join(self.folder, "rules.json"),
              json.dumps({"rules": [{"match": "cafe", "category": "Coffee"}, {"match": "delta", "category": "Air"}]}))
        self.assertEqual(self.reply("preview", "--json", "--categories", "Air")["rows"], 1)
        self.assertEqual(self.reply("preview", "--json", "--categories", "Travel")["rows"], 0)

        write(os.path.join(self.folder, "accounts.json"), json.dumps({"acct-1": "Joint"}))
        reply = self.reply("suggest", "--json")
        self.assertIn("Joint", {a["name"] for a in reply["accounts"]})

    def test_a_damaged_cache_is_read_again_from_the_ledger(self):
        self.reply("suggest", "--json")
        cache = os.path.join(self.folder, ".cache", "cards-rows.bin")
        with open(cache, "rb") as fh:
            head = fh.readline()
            body = fh.read()
        for damage in (b"not json\n" + body, head + body[:-3], head + body + b"x", b"", head):
            with self.subTest(damage=damage[:20]):
                with open(cache, "wb") as fh:
                    fh.write(damage)
                self.assertEqual(self.reply("preview", "--json", "--match", "uber")["rows"], 4)

    def test_command_lines_it_cannot_use(self):
        cases = [
            ["preview", "--json", "--since", "2026-13-01", "--until", "2026-12-31"],
            ["preview", "--json", "--since", "yesterday", "--until", "2026-12-31"],
            ["preview", "--json", "--match"],
            ["preview", "--json", "--accounts", "Visa"],
            ["preview", "--json", "--match", "a", "--match", "b"],
            ["preview", "--match", "uber"],
            ["suggest"],
            ["remove", "--json"],
            [],
        ]
        for args in cases:
            with self.subTest(args=args):
                status, output = self.run_tool(*args)
                self.assertEqual(status, 2)
                self.assertNotIn("{", output)
                self.assertNotIn("Traceback", output)
                self.assertEqual(len(output.strip().splitlines()), 1, output)

    def test_an_empty_data_folder(self):
        shutil.rmtree(os.path.join(self.folder, "ledger"))
        reply = self.reply("suggest", "--json")
        self.assertEqual(reply, {"rows": 0, "first": "", "last": "", "payees": [], "categories": [],
                                 "accounts": []})
        self.assertEqual(self.reply("preview", "--json", "--match", "uber")["rows"], 0)


if __name__ == "__main__":
    unittest.main()
