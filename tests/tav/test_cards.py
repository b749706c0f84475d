"""Board cards: which rows land on a card, cards-summary.json in the form the
board decodes, the card pages, and a cards.json that cannot be read."""

import html
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

TAV = os.environ.get("PURSLET_TAV_DIR") or os.path.join(os.path.dirname(__file__), "..", "..", "tav")
BIN = os.path.join(TAV, "bin")
FIXTURE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fixtures", "today")
sys.path.insert(0, BIN)

import cardlib  # noqa: E402


def run_tool(folder, script="gen_cards.py"):
    env = {"PATH": "/usr/bin:/bin", "LANG": "en_US.UTF-8", "HOME": folder, "PURSLET_ROOT": folder,
           "PURSLET_THEME": "classic", "PURSLET_APP_BIN": ""}
    proc = subprocess.run(["/usr/bin/python3", "-I", os.path.join(BIN, script)], cwd=folder, env=env,
                          stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=60)
    return proc.returncode, proc.stdout.decode("utf-8")


def read_text(path):
    with open(path, encoding="utf-8") as fh:
        return fh.read()


def row(key, date, payee, amount, account="Checking", cat="Shopping"):
    return {"key": key, "date": date, "payee": payee, "amount": amount, "account": account, "cat": cat}


ROWS = [
    row("r1", "2026-01-05", "UBER *TRIP 4411", -12.5, cat="Transport"),
    row("r2", "2026-02-10", "Uber Eats", -30.0, account="Visa", cat="Dining"),
    row("r3", "2026-03-01", "Delta Air Lines", -420.0, cat="Travel"),
    row("r4", "2026-03-15", "Corner Cafe", -8.0, cat="Dining"),
    row("r5", "2026-04-02", "Hardware Store", -99.0, cat="Home"),
    row("r6", "2026-04-20", "Transfer to savings", -500.0, cat="Transfer"),
]


def card(**kw):
    base = {"id": "c", "name": "C", "match": [], "categories": [], "accounts": [], "since": "", "until": "",
            "groups": []}
    base.update(kw)
    return base


class Membership(unittest.TestCase):
    def test_table(self):
        cases = [
            # (name, card, tags, untags, keys on the card, keys taken off)
            ("match word anywhere in the payee, any case", card(match=["uber"]), {}, {}, ["r1", "r2"], []),
            ("match word typed in capitals still matches", card(match=["DELTA"]), {}, {}, ["r3"], []),
            ("a listed category catches its rows", card(categories=["Dining"]), {}, {}, ["r2", "r4"], []),
            ("categories are exact names", card(categories=["dining"]), {}, {}, [], []),
            ("words or categories, either one", card(match=["hardware"], categories=["Travel"]), {}, {},
             ["r3", "r5"], []),
            ("accounts narrow the rule", card(match=["uber"], accounts=["Visa"]), {}, {}, ["r2"], []),
            ("the window keeps both ends", card(categories=["Dining", "Travel", "Transport"],
                                               since="2026-02-10", until="2026-03-01"), {}, {}, ["r2", "r3"], []),
            ("an open end of the window", card(match=["uber"], since="2026-02-01"), {}, {}, ["r2"], []),
            ("a malformed window day is ignored", card(match=["uber"], since="soon"), {}, {}, ["r1", "r2"], []),
            ("a hand tag adds a row the rules miss, even outside the window",
             card(match=["uber"], since="2026-02-01"), {"r5": ["c"], "r1": ["c"]}, {}, ["r1", "r2", "r5"], []),
            ("a hand untag takes a caught row off", card(match=["uber"]), {}, {"r1": ["c"]}, ["r2"], ["r1"]),
            ("tags of another card do nothing here", card(match=["uber"]), {"r5": ["other"]}, {"r2": ["other"]},
             ["r1", "r2"], []),
            ("a note catches nothing but hand tags", card(), {"r4": ["c", "z"]}, {}, ["r4"], []),
            ("an untag wins over a tag", card(), {"r4": ["c"]}, {"r4": ["c"]}, [], ["r4"]),
            ("blank match words catch nothing", card(match=["", "  "]), {}, {}, [], []),
        ]
        for name, c, tags, untags, keys, off_keys in cases:
            with self.subTest(name):
                on, off = cardlib.card_rows(c, ROWS, tags, untags)
                self.assertEqual([r["key"] for r in on], keys)
                self.assertEqual([r["key"] for r in off], off_keys)

    def test_many_cards_at_once_agree_with_each_rule_row_by_row(self):
        # One index serves every card of a render; each card must still get exactly the rows its own rule, tags
        # and untags give when every row is tried in turn: words inside one another, words of one or two letters,
        # capitals on either side, a letter whose lower case is longer, one word on several cards.
        payees = ["UBER *TRIP 4411", "Uber Eats", "uBER", "Delta Air Lines", "DELTA", "Corner Cafe", "CAFÉ NOIR",
                  "İSTANBUL GRILL", "Hardware Store", "", "A", "Transfer to savings", "Tea & Co"]
        accounts, cats = ["Checking", "Visa", "Amex"], ["Dining", "Travel", "Transport", "Shopping", "Transfer"]
        rows = [row("k%d" % i, "2026-%02d-%02d" % (1 + i % 6, 1 + i % 27), payees[i % len(payees)], -1.0 - i,
                    account=accounts[i % 3], cat=cats[i % 5]) for i in range(240)]
        rows[7]["key"] = rows[8]["key"] = "twice"   # a key two rows share: a tag reaches both
        cards = [
            card(id="a", match=["uber", "UBER EATS", "eats"]),
            card(id="b", match=["de", "a"], accounts=["Visa"]),
            card(id="c", match=["caf", "i̇stan", "tea &"], categories=["Travel"], since="2026-02-01",
                 until="2026-04-30"),
            card(id="d", match=["uber"], categories=["Dining", "Transfer"], accounts=["Amex", "Checking"]),
            card(id="e", categories=["Shopping"], since="2026-03-05"),
            card(id="f", match=["zzz-nowhere", " ", ""]),
            card(id="g"),
        ]
        tags = {"k3": ["a", "g"], "twice": ["f"], "k40": ["e", "c"], "nokey": ["a"]}
        untags = {"k1": ["a"], "k4": ["b", "d"], "twice": ["a"], "k40": ["e"]}
        shared = cardlib.CardRows(rows, tags, untags)
        # the same rows as the pages' columns: a row's dict is made only when it lands on a card or comes off one
        from tavlib import columns as ledger_columns
        full = [dict(r, memo="", category="", source="statement", statement="s1", feed_id="", provisional=False,
                     pending=False, kind="bank") for r in rows]
        from_columns = cardlib.CardRows.of_columns(ledger_columns.from_rows(full), tags, untags)
        for c in cards:
            with self.subTest(c["id"]):
                catches = cardlib.rule_matcher(c)
                on, off = [], []
                for r in rows:
                    tagged, untagged = c["id"] in tags.get(r["key"], []), c["id"] in untags.get(r["key"], [])
                    if untagged:
                        if tagged or catches(r):
                            off.append((r["key"], None))
                    elif tagged or catches(r):
                        on.append((r["key"], tagged))
                got_on, got_off = shared.of(c)
                self.assertEqual([(r["key"], r["hand"]) for r in got_on], on)
                self.assertEqual([(r["key"], None) for r in got_off], off)
                self.assertEqual((got_on, got_off), cardlib.card_rows(c, rows, tags, untags))
                extra = dict(full[0], key="", date="", payee="", amount=0.0, account="", cat="")
                self.assertEqual(list(from_columns.of(c)), [[dict(extra, **r) for r in side]
                                                            for side in (got_on, got_off)])

    def test_figures_keep_transfers_apart_and_count_hand_rows(self):
        c = card(categories=["Travel"], budget=0.0, emoji="", color="#5cae83", note="")
        on, _ = cardlib.card_rows(c, ROWS + [row("r7", "2026-03-02", "Refund Delta", 20.0, cat="Travel")],
                                  {"r6": ["c"]}, {})
        s = cardlib.summary(dict(c, budget=0.0, until=""), cardlib.by_date(on), "cards/c.html")
        self.assertEqual((s["rows"], s["hand"]), (3, 1))
        self.assertEqual((s["out"], s["in"], s["net"], s["transfers"]), (420.0, 20.0, -400.0, -500.0))
        self.assertEqual((s["first"], s["last"]), ("2026-03-01", "2026-04-20"))
        self.assertEqual(s["months"], [{"month": "2026-03", "out": 420.0, "in": 20.0}])
        self.assertEqual(s["top_payees"], [{"name": "Delta Air Lines", "out": 420.0}])

    def test_slug(self):
        for name, expected in ((" Portugal, 2026!! ", "portugal-2026"), ("!!!", "card"), ("🚕🚕", "card"),
                               ("Café Crème", "café-crème"), ("The  business", "the-business")):
            with self.subTest(name=name):
                self.assertEqual(cardlib.slug(name), expected)

    def test_page_names_stay_in_the_cards_folder(self):
        names = set()
        for cid in ("trip", "../../etc/passwd", "a/b", "café", "caf", "x" * 300, ""):
            page = cardlib.page_name(cid)
            self.assertRegex(page, r"^cards/[a-z0-9-]+\.html$")
            names.add(page)
        self.assertEqual(len(names), 7)


# What the board decodes: every key but last_row required, with its JSON type.
SUMMARY_KEYS = {"id": str, "name": str, "emoji": str, "color": str, "note": str, "budget": "number",
                "since": str, "until": str, "rows": "integer", "hand": "integer", "provisional": "integer",
                "out": "number", "in": "number", "net": "number", "transfers": "number", "first": str,
                "last": str, "top_payees": list, "months": list, "page": str}


class SummaryFile(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="pu-cards-")
        self.folder = os.path.join(self.tmp, "data")
        shutil.copytree(FIXTURE, self.folder)

    def tearDown(self):
        shutil.rmtree(self.tmp, ignore_errors=True)

    def write_cards(self, obj):
        with open(os.path.join(self.folder, "cards.json"), "w", encoding="utf-8") as fh:
            json.dump(obj, fh) if not isinstance(obj, str) else fh.write(obj)

    def assert_type(self, value, kind, where):
        if kind == "number":
            self.assertTrue(isinstance(value, (int, float)) and not isinstance(value, bool), where)
        elif kind == "integer":
            self.assertTrue(isinstance(value, int) and not isinstance(value, bool), where)
        else:
            self.assertIsInstance(value, kind, where)

    def test_summary_elements_decode_strictly_and_pages_exist(self):
        self.write_cards({"cards": [
            {"name": "Rides <script>alert(1)</script>", "emoji": "🚕", "match": ["uber"], "budget": 50},
            {"name": "Plain note"},
            {"id": "../escape", "name": "Odd id", "categories": ["Travel"], "stack": "group",
             "groups": [{"label": "Air", "match": ["delta"]}]},
            {"name": ""},
        ], "tags": {"k5": ["plain-note"]}, "untags": {}})
        status, output = run_tool(self.folder)
        self.assertEqual(status, 0, output)
        with open(os.path.join(self.folder, "cards-summary.json"), encoding="utf-8") as fh:
            summaries = json.load(fh)
        self.assertEqual([s["id"] for s in summaries], ["rides-script-alert-1-script", "plain-note", "../escape"])
        for s in summaries:
            for key, kind in SUMMARY_KEYS.items():
                self.assertIn(key, s)
                self.assert_type(s[key], kind, "%s.%s" % (s["id"], key))
            self.assertTrue(s["last_row"] is None or set(s["last_row"]) == {"date", "payee", "amount"})
            for p in s["top_payees"]:
                self.assertEqual(set(p), {"name", "out"})
            for m in s["months"]:
                self.assertEqual(set(m), {"month", "out", "in"})
                self.assertRegex(m["month"], r"^\d{4}-\d{2}$")
            self.assertTrue(os.path.isfile(os.path.join(self.folder, s["page"])), s["page"])
            self.assertTrue(s["out"] >= 0)
            self.assertAlmostEqual(s["net"], s["in"] - s["out"], places=2)
        rides = summaries[0]
        self.assertEqual((rides["rows"], rides["first"], rides["last"]), (2, "2026-03-02", "2026-04-03"))
        self.assertEqual(summaries[1]["rows"], 1)
        self.assertEqual(summaries[1]["hand"], 1)
        page = read_text(os.path.join(self.folder, rides["page"]))
        self.assertNotIn("<script>alert", page)
        self.assertIn("&lt;script&gt;alert(1)", page)
        self.assertNotRegex(page, r"""(src|href)\s*=\s*["']?\s*(https?:)?//""")
        self.assertIn("'card-option'", page)

    def test_a_window_end_that_is_not_a_day_is_said_on_the_page_and_kept(self):
        # The rules read such a text as no bound; the page says so, and cards.json keeps the text for the person
        # to mend.
        for text, said in (("", False), ("2026-03-01", False), ("2026-03-01T09:30:00Z", False), ("12/9/26", True),
                           (" hello ", True), ("2026-3-1", True)):
            with self.subTest(text=text):
                problems = cardlib.window_problems(card(since=text, until=text))
                self.assertEqual(len(problems), 2 if said else 0)
                if said:
                    self.assertIn("From “%s” is not a day" % text.strip(), problems[0])
                    self.assertIn("no start", problems[0])
                    self.assertIn("To “%s” is not a day" % text.strip(), problems[1])
                    self.assertIn("no end", problems[1])
        self.write_cards({"cards": [{"name": "Rides", "match": ["uber"], "since": "12/9/26", "until": "hello"},
                                    {"name": "Later", "match": ["uber"], "since": "2026-04-01"}]})
        before = read_text(os.path.join(self.folder, "cards.json"))
        status, output = run_tool(self.folder)
        self.assertEqual(status, 0, output)
        page = read_text(os.path.join(self.folder, "cards", "rides.html"))
        for said in ("From “12/9/26” is not a day (yyyy-mm-dd), so this card's window has no start.",
                     "To “hello” is not a day (yyyy-mm-dd), so this card's window has no end."):
            self.assertTrue(html.escape(said) in page, said)
        self.assertFalse("12/9/26 →" in page)
        later = read_text(os.path.join(self.folder, "cards", "later.html"))
        self.assertFalse("is not a day" in later)
        self.assertTrue("1 Apr 2026 → now" in later)   # the day as the card editor shows it
        with open(os.path.join(self.folder, "cards-summary.json"), encoding="utf-8") as fh:
            rows = {s["id"]: s["rows"] for s in json.load(fh)}
        self.assertEqual(rows["rides"], 2)   # every row the words catch, as without a window
        self.assertEqual(read_text(os.path.join(self.folder, "cards.json")), before)

    def test_removed_cards_lose_their_pages(self):
        self.write_cards({"cards": [{"name": "One", "match": ["uber"]}, {"name": "Two"}]})
        self.assertEqual(run_tool(self.folder)[0], 0)
        self.write_cards({"cards": [{"name": "One", "match": ["uber"]}]})
        self.assertEqual(run_tool(self.folder)[0], 0)
        self.assertEqual(sorted(os.listdir(os.path.join(self.folder, "cards"))), ["one.html"])

    def test_unreadable_cards_file_keeps_the_last_figures(self):
        self.write_cards({"cards": [{"name": "One", "match": ["uber"]}]})
        self.assertEqual(run_tool(self.folder)[0], 0)
        path = os.path.join(self.folder, "cards-summary.json")
        before = read_text(path)
        for broken in ('{"cards": [', '{"cards": [{"name": "x", "budget": "lots"}]}', "[]"):
            with self.subTest(broken=broken):
                self.write_cards(broken)
                status, output = run_tool(self.folder)
                self.assertEqual(status, 1)
                self.assertIn("cards.json could not be read", output.strip().splitlines()[-1])
                self.assertEqual(read_text(path), before)

    def test_empty_data_folder(self):
        empty = os.path.join(self.tmp, "empty")
        os.mkdir(empty)
        status, output = run_tool(empty)
        self.assertEqual(status, 0, output)
        with open(os.path.join(empty, "cards-summary.json"), encoding="utf-8") as fh:
            self.assertEqual(json.load(fh), [])


if __name__ == "__main__":
    unittest.main()
