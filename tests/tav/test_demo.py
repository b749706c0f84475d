"""The demo folder maker: a first run fills a folder whose pages and summary
the application can show at once; a later run leaves it alone; a tool that
fails stops it loudly without leaving a half-made data folder."""

import json
import os
import shutil
import subprocess
import tempfile
import unittest

TAV_DIR = os.environ.get("PURSLET_TAV_DIR") or os.path.join(
    os.path.dirname(os.path.abspath(__file__)), "..", "..", "tav")
MAKE_DEMO = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "make-demo.sh")
PAGES = ["today.html", "plans.html", "spend-calendar.html", "ledger.html", "accounts.html",
         "holdings.html", "budget.html"]


def make_demo(root, tav=TAV_DIR):
    env = dict(os.environ, PURSLET_TAV_DIR=tav, PURSLET_TODAY="2026-06-15")
    return subprocess.run([MAKE_DEMO, root], env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, timeout=60)


@unittest.skipUnless(os.path.exists(os.path.join(TAV_DIR, "bin", "import_statements.py")),
                     "the statement import tool is not there")
class DemoFolder(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.base = tempfile.mkdtemp(prefix="purslet-demo-")
        cls.root = os.path.join(cls.base, "demo")
        cls.data = os.path.join(cls.root, "data")
        cls.first = make_demo(cls.root)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.base, ignore_errors=True)

    def read_json(self, name):
        with open(os.path.join(self.data, name), encoding="utf-8") as f:
            return json.load(f)

    def test_first_run_renders_every_page(self):
        self.assertEqual(self.first.returncode, 0, self.first.stdout.decode())
        self.assertEqual(self.first.stdout, b"", "the maker is quiet when all goes well")
        for page in PAGES:
            self.assertGreater(os.path.getsize(os.path.join(self.data, page)), 1000, page)
        self.assertEqual(os.stat(self.data).st_mode & 0o777, 0o700)
        self.assertTrue(os.path.isdir(os.path.join(self.root, "home")))
        self.assertEqual(sorted(os.path.splitext(n)[1] for n in os.listdir(os.path.join(self.root, "statements"))),
                         [".csv", ".ofx"])

    def test_summary_has_the_checking_balance(self):
        today = self.read_json("today.json")
        self.assertEqual(today["checking_account"], "Checking")
        self.assertIsInstance(today["checking"], (int, float))
        self.assertGreater(today["checking"], 0)
        self.assertEqual(set(today["accounts"]) >= {"Checking", "Visa", "Savings"}, True, today["accounts"])
        self.assertLess(today["accounts"]["Visa"], 0, "a card owes")

    def test_plan_keeps_the_seeded_keys(self):
        plan = self.read_json("tav.json")
        for key in ["title", "checking_account", "spark_order", "cards", "watch", "monthly", "daily_subs",
                    "daily_variable", "incomes", "recurring_income", "milestones", "horizon_days", "scenarios",
                    "estimates"]:
            self.assertIn(key, plan)
        self.assertEqual(plan["scenarios"]["A"]["label"], "as things are")
        self.assertTrue(any(s["events"] for s in plan["scenarios"].values()), "a plan has one-time steps")

    def test_board_cards_catch_rows(self):
        summary = self.read_json("cards-summary.json")
        ruled = {c["id"] for c in self.read_json("cards.json")["cards"] if c.get("match") or c.get("categories")}
        self.assertGreaterEqual(len(ruled), 2)
        for card in summary:
            if card["id"] in ruled:
                self.assertGreater(card["rows"], 0, card["name"])
        # Plain notes stand on the board too: no rules, so nothing lands on them by itself.
        self.assertTrue(any(card["id"] not in ruled for card in summary))

    def test_second_run_leaves_the_folder_alone(self):
        path = os.path.join(self.data, "today.json")
        before = os.stat(path).st_mtime_ns
        again = make_demo(self.root)
        self.assertEqual(again.returncode, 0, again.stdout.decode())
        self.assertEqual(os.stat(path).st_mtime_ns, before)


@unittest.skipUnless(os.path.isdir(TAV_DIR), "no tav folder")
class DemoToolFailure(unittest.TestCase):
    def test_failing_import_stops_and_leaves_no_data_folder(self):
        base = tempfile.mkdtemp(prefix="purslet-demo-")
        self.addCleanup(shutil.rmtree, base, True)
        tav = os.path.join(base, "tav")
        shutil.copytree(TAV_DIR, tav)
        with open(os.path.join(tav, "bin", "import_statements.py"), "w", encoding="utf-8") as f:
            f.write("import sys\nprint('error: the disk is on fire')\nsys.exit(1)\n")
        root = os.path.join(base, "demo")
        done = make_demo(root, tav)
        self.assertNotEqual(done.returncode, 0)
        self.assertIn("the disk is on fire", done.stdout.decode())
        self.assertFalse(os.path.exists(os.path.join(root, "data")), "nothing half-made is left")
        # The next run with working tools starts over and succeeds.
        if os.path.exists(os.path.join(TAV_DIR, "bin", "import_statements.py")):
            again = make_demo(root)
            self.assertEqual(again.returncode, 0, again.stdout.decode())
            self.assertTrue(os.path.isdir(os.path.join(root, "data", "ledger")))


if __name__ == "__main__":
    unittest.main()
