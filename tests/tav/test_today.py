"""gen_today.py: the summary's strict form, the projection worked by hand, the
failure markers, and the pages on an empty data folder."""

import datetime as dt
import html
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

TAV = os.environ.get("PURSLET_TAV_DIR") or os.path.join(os.path.dirname(__file__), "..", "..", "tav")
BIN = os.path.join(TAV, "bin")
FIXTURES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fixtures")
FIXTURE = os.path.join(FIXTURES, "today")
sys.path.insert(0, BIN)

import planlib  # noqa: E402

TODAY = "2026-04-29"  # April has 30 days: a bill on the 31st falls on the 30th


def run_tool(folder, script="gen_today.py", today=TODAY):
    env = {"PATH": "/usr/bin:/bin", "LANG": "en_US.UTF-8", "HOME": folder, "PURSLET_ROOT": folder,
           "PURSLET_THEME": "classic", "PURSLET_APP_BIN": "", "PURSLET_TODAY": today}
    proc = subprocess.run(["/usr/bin/python3", "-I", os.path.join(BIN, script)], cwd=folder, env=env,
                          stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=60)
    return proc.returncode, proc.stdout.decode("utf-8")


# The summary as the application decodes it: every required key with its JSON
# type; a missing key or a wrong type makes the whole summary absent.
REQUIRED = {"generated": str, "checking_account": str, "checking": "number", "effective": "number",
            "networth": "number", "assets": "number", "debts": "number", "stale_days": "integer",
            "balance_date": str, "accounts": "number map"}
OPTIONAL = {"account_dates": "text map", "scenario_lows": "number map", "scenario_ends": "number map",
            "source": str}


def is_number(v):
    return isinstance(v, (int, float)) and not isinstance(v, bool)


def check_value(test, key, kind, value):
    if kind is str:
        test.assertIsInstance(value, str, key)
    elif kind == "number":
        test.assertTrue(is_number(value), key)
    elif kind == "integer":
        test.assertTrue(isinstance(value, int) and not isinstance(value, bool), "%s must be a JSON integer" % key)
    elif kind == "number map":
        test.assertIsInstance(value, dict, key)
        for k, v in value.items():
            test.assertTrue(is_number(v), "%s[%s]" % (key, k))
    elif kind == "text map":
        test.assertIsInstance(value, dict, key)
        for k, v in value.items():
            test.assertTrue(isinstance(v, str) and re.fullmatch(r"\d{4}-\d{2}-\d{2}", v), "%s[%s]" % (key, k))


class DataFolder(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="pu-today-")
        self.folder = os.path.join(self.tmp, "data")

    def tearDown(self):
        shutil.rmtree(self.tmp, ignore_errors=True)

    def fixture(self):
        shutil.copytree(FIXTURE, self.folder)
        return self.folder

    def edit_tav(self, **changes):
        path = os.path.join(self.folder, "tav.json")
        with open(path, encoding="utf-8") as fh:
            tav = json.load(fh)
        tav.update(changes)
        with open(path, "w", encoding="utf-8") as fh:
            json.dump(tav, fh)

    def read(self, name):
        with open(os.path.join(self.folder, name), encoding="utf-8") as fh:
            return fh.read()

    def words(self, name):
        """A page's text as it reads: no styles, scripts or tags, entities decoded, runs of blanks as one."""
        page = re.sub(r"<(style|script)\b.*?</\1>", " ", self.read(name), flags=re.S)
        return re.sub(r"\s+", " ", html.unescape(re.sub(r"<[^>]+>", " ", page)))


class Summary(DataFolder):
    def test_summary_has_the_strict_shape_and_the_figures_worked_by_hand(self):
        folder = self.fixture()
        status, output = run_tool(folder)
        self.assertEqual(status, 0, output)
        text = self.read("today.json")
        summary = json.loads(text)
        for key, kind in REQUIRED.items():
            self.assertIn(key, summary)
            check_value(self, key, kind, summary[key])
        for key, kind in OPTIONAL.items():
            if key in summary:
                check_value(self, key, kind, summary[key])
        self.assertNotRegex(text, r'"stale_days":\s*\d+\.\d')
        self.assertNotIn("NaN", text)
        self.assertNotIn("Infinity", text)

        # Balances on 28 April from statements; today the 29th.
        self.assertEqual(summary["checking_account"], "Checking")
        self.assertEqual(summary["checking"], 3000.0)
        self.assertEqual(summary["stale_days"], 1)
        self.assertEqual(summary["balance_date"], "2026-04-28")
        self.assertEqual(summary["source"], "statements")
        self.assertEqual(summary["accounts"], {"Checking": 3000.0, "Savings": 4200.0, "Visa": -80.0})
        self.assertEqual((summary["assets"], summary["debts"], summary["networth"]), (7200.0, 80.0, 7120.0))
        # Walked by hand over 60 days from 3000 at 20 a day: rent 1200 on 30 April (the 31st pulled into a
        # 30-day month) and 31 May; phone 85.50 and the Visa autopay 35 (min payment, at most the 80 owed)
        # on the 5th; the 2400 paycheck on 15 May; the 999 income dated before today is not counted again.
        # Lowest point before the paycheck, 14 May: 3000 - 16*20 - 1200 - 85.50 - 35 = 1379.50.
        self.assertEqual(summary["effective"], 1379.5)
        self.assertEqual(summary["scenario_lows"], {"A": 1379.5, "B": 629.5})
        # End, 28 June: 1379.50 + 2400 - 45*20 - 1200 - 85.50 - 35 = 1559.00; plan B also pays its
        # past-due 500 (owed since 20 April, so it falls on the first day) and 250 on 10 May.
        self.assertEqual(summary["scenario_ends"], {"A": 1559.0, "B": 809.0})

    def test_pages_escape_texts_and_load_nothing_from_the_network(self):
        folder = self.fixture()
        self.assertEqual(run_tool(folder)[0], 0)
        for name in ("today.html", "plans.html"):
            page = self.read(name)
            self.assertNotRegex(page, r"""(src|href)\s*=\s*["']?\s*(https?:)?//""", name)
            self.assertNotIn("@import", page)
        today = self.read("today.html")
        self.assertIn("Phone &amp; &lt;internet&gt;", today)
        self.assertNotIn("<internet>", today)
        self.assertIn("below floor", today)  # Savings 4200 under its floor of 5000
        self.assertIn('class="chart', today)
        self.assertIn("past due since", self.read("plans.html"))


class Projection(unittest.TestCase):
    """The day-by-day walk, one row per fault it guards."""

    TODAY = dt.date(2026, 4, 29)

    def walk(self, tav, balances=None, start=1000.0):
        plan = planlib.read_plan(dict({"horizon_days": 45}, **tav))
        proj = planlib.project(plan, start, self.TODAY, balances or {})
        at = {d.isoformat(): i for i, d in enumerate(proj["dates"])}
        return proj, at

    def test_cases(self):
        cases = [
            # (name, tav, balances, {(line, date): balance})
            ("bill on the 31st in a 30-day month falls on the 30th",
             {"monthly": [[31, 100, "Rent"]]}, {},
             {("base", "2026-04-30"): 900.0, ("base", "2026-05-30"): 900.0, ("base", "2026-05-31"): 800.0}),
            ("bill on the 30th in February-like short months is clamped, not skipped",
             {"monthly": [[30, 10, "x"]], "horizon_days": 70}, {},
             {("base", "2026-04-30"): 990.0, ("base", "2026-05-30"): 980.0, ("base", "2026-06-30"): 970.0}),
            ("past-due money out fires on the first day, not on its old date",
             {"scenarios": {"B": {"label": "b", "events": [["2026-03-01", -300, "late bill"]]}}}, {},
             {("B", "2026-04-29"): 1000.0, ("B", "2026-04-30"): 700.0, ("base", "2026-04-30"): 1000.0}),
            ("a plan step dated today is still to come and falls on the first day",
             {"scenarios": {"A": {"label": "a", "events": [["2026-04-29", -50, "today"]]}}}, {},
             {("A", "2026-04-29"): 1000.0, ("A", "2026-04-30"): 950.0}),
            ("a past income in a plan is not counted again",
             {"scenarios": {"A": {"label": "a", "events": [["2026-04-01", 500, "old check"]]}}}, {},
             {("A", "2026-04-30"): 1000.0, ("A", "2026-06-13"): 1000.0}),
            ("a future plan step lands on its day",
             {"scenarios": {"C": {"label": "c", "events": [["2026-05-10", 250, "refund"]]}}}, {},
             {("C", "2026-05-09"): 1000.0, ("C", "2026-05-10"): 1250.0}),
            ("card autopay pays the minimum and stops when the card is paid off",
             {"cards": [{"name": "Visa", "autopay_day": 5, "min_payment": 35}], "horizon_days": 75}, {"Visa": -80.0},
             {("base", "2026-05-04"): 1000.0, ("base", "2026-05-05"): 965.0, ("base", "2026-06-05"): 930.0,
              ("base", "2026-07-05"): 920.0}),
            ("card autopay without a minimum pays the whole balance once",
             {"cards": [{"name": "Amex", "autopay_day": 1, "min_payment": 0}], "horizon_days": 40}, {"Amex": -212.34},
             {("base", "2026-05-01"): 787.66, ("base", "2026-06-01"): 787.66}),
            ("card autopay of a card with no balance on file pays the minimum each month",
             {"cards": [{"name": "Store", "autopay_day": 31, "min_payment": 20}]}, {},
             {("base", "2026-04-30"): 980.0, ("base", "2026-05-31"): 960.0}),
            ("everyday spending is taken every day after today, not today",
             {"daily_subs": 1.5, "daily_variable": 8.5}, {},
             {("base", "2026-04-29"): 1000.0, ("base", "2026-05-01"): 980.0}),
            ("a known income lands on its date",
             {"incomes": [["2026-05-02", 400, "pay"]]}, {},
             {("base", "2026-05-01"): 1000.0, ("base", "2026-05-02"): 1400.0}),
            ("a monthly income from recurring_income lands each month, clamped like a bill",
             {"recurring_income": [[31, 1000, "salary"]]}, {},
             {("base", "2026-04-30"): 2000.0, ("base", "2026-05-31"): 3000.0}),
            ("malformed records are skipped, not fatal",
             {"monthly": [[5, "x", "bad"], [5, 10]], "incomes": [["soon", 5, "bad"]],
              "scenarios": {"A": {"label": "a", "events": [["2026-13-45", -5, "bad"]]}}}, {},
             {("A", "2026-06-13"): 1000.0, ("base", "2026-06-13"): 1000.0}),
        ]
        for name, tav, balances, expected in cases:
            with self.subTest(name):
                proj, at = self.walk(tav, balances)
                for (line, day), value in expected.items():
                    series = proj["base"] if line == "base" else proj["lines"][line]
                    self.assertAlmostEqual(series[at[day]], value, places=2, msg="%s on %s" % (line, day))

    def test_from_a_balance_of_an_earlier_day(self):
        """A balance of an earlier day than today: what the plan had due after that day up to today is counted
        into today's point, once, and what the ledger holds already is not counted again."""
        D = dt.date.fromisoformat
        since = D("2026-04-20")
        rent = {"monthly": [[21, 700, "Rent"]]}
        cases = [
            # (name, tav, the ledger's rows of checking up to the balance's day, {line: today's point},
            #  the bills and incomes counted, those held by the ledger)
            ("a bill due after the balance's day is counted today", rent, [],
             {"base": 300.0}, ["Rent"], []),
            ("a bill due on the balance's day is in the balance", {"monthly": [[20, 700, "Rent"]]}, [],
             {"base": 1000.0}, [], []),
            ("a bill due today is counted", {"monthly": [[29, 700, "Rent"]]}, [],
             {"base": 300.0}, ["Rent"], []),
            ("a bill booked three days early is not counted again", rent, [("2026-04-18", -700.0)],
             {"base": 1000.0}, [], ["Rent"]),
            ("a row of the amount eight days before is another", rent, [("2026-04-13", -700.0)],
             {"base": 300.0}, ["Rent"], []),
            ("a row of another amount is another", rent, [("2026-04-19", -699.99)],
             {"base": 300.0}, ["Rent"], []),
            ("one row holds one bill of two of its amount", {"monthly": [[21, 50, "Gym"], [23, 50, "Music"]]},
             [("2026-04-19", -50.0)], {"base": 950.0}, ["Music"], ["Gym"]),
            ("incomes since count too", {"recurring_income": [[25, 400, "Pay"]], "incomes": [["2026-04-22", 30, "Gift"]]},
             [], {"base": 1430.0}, ["Gift", "Pay"], []),
            ("a plan's step since counts in its plan only, an income step too",
             {"scenarios": {"A": {"label": "as things are", "events": [["2026-04-24", -120, "Dentist"]]},
                            "B": {"label": "b", "events": [["2026-04-24", 80, "Sold the bike"],
                                                           ["2026-04-10", -90, "owed"]]}}},
             [], {"base": 1000.0, "A": 880.0, "B": 1080.0}, [], []),
        ]
        for name, tav, booked, points, counted, held in cases:
            with self.subTest(name):
                plan = planlib.read_plan(dict({"horizon_days": 45}, **tav))
                proj = planlib.project(plan, 1000.0, self.TODAY, {}, since,
                                       [(D(day), amount) for day, amount in booked])
                for line, value in points.items():
                    series = proj["base"] if line == "base" else proj["lines"][line]
                    self.assertEqual(series[0], value, line)
                self.assertEqual(sorted(label for _d, _a, label, _k in proj["caught"]), counted)
                self.assertEqual([label for _d, _a, label, _k, _on in proj["in_ledger"]], held)
        # two months behind: each month's bill once, and a step past due before the balance is still owed tomorrow
        plan = planlib.read_plan({"horizon_days": 45, "monthly": [[1, 100, "Rent"]], "scenarios": {
            "A": {"label": "as things are", "events": [["2026-02-20", -40, "owed"]]}}})
        proj = planlib.project(plan, 1000.0, self.TODAY, {}, D("2026-02-25"))
        self.assertEqual([d.isoformat() for d, _a, _l, _k in proj["caught"]], ["2026-03-01", "2026-04-01"])
        self.assertEqual(proj["lines"]["A"][:3], [800.0, 760.0, 660.0])
        self.assertEqual(planlib.effective_balance(proj, plan, self.TODAY), 660.0)

    def test_lows_and_ends_match_the_lines(self):
        proj, _ = self.walk({"monthly": [[1, 700, "big"]], "incomes": [["2026-05-20", 900, "pay"]],
                             "scenarios": {"A": {"label": "a", "events": []},
                                           "B": {"label": "b", "events": [["2026-05-03", -400, "x"]]}}})
        self.assertEqual(proj["lows"], {"A": 300.0, "B": -100.0})
        self.assertEqual(proj["ends"], {"A": 500.0, "B": 100.0})  # the big bill again on 1 June

    def test_one_line_for_safe_to_spend(self):
        """Safe to spend (and the menu bar, which shows it) follows the plan that is "as things are", or, without
        one, the shared base with the steps every plan has: never a line without a step the person added to every
        plan."""
        laptop = ["2026-05-10", -1500, "Laptop"]
        cases = [
            # (name, plans, the line followed, the low of safe to spend)
            ("a step in every plan, A as things are", {"A": ("as things are", [laptop]),
                                                       "B": ("move", [laptop, ["2026-05-03", -50, "van"]])}, "A", -500.0),
            ("the step in the other plan only", {"A": ("As Things  Are", []), "B": ("buy", [laptop])}, "A", 1000.0),
            ("no plan as things are: the steps every plan has", {"A": ("car", [laptop, ["2026-05-01", -200, "x"]]),
                                                                 "B": ("bike", [laptop])}, None, -500.0),
            ("a step twice in one plan and once in the other counts once",
             {"A": ("car", [laptop, laptop]), "B": ("bike", [laptop])}, None, -500.0),
            ("no plans: the shared base", {}, None, 1000.0),
        ]
        for name, plans, key, low in cases:
            with self.subTest(name):
                tav = {"scenarios": {k: {"label": label, "events": events} for k, (label, events) in plans.items()}}
                proj, _ = self.walk(tav)
                plan = planlib.read_plan(dict({"horizon_days": 45}, **tav))
                self.assertEqual(proj["committed_key"], key)
                if key:
                    self.assertEqual(proj["committed"], proj["lines"][key])
                self.assertEqual(planlib.effective_balance(proj, plan, self.TODAY), low)

    def test_horizon_is_kept_within_reason(self):
        for value, days in ((None, 150), ("150", 150), (0, 1), (10 ** 9, planlib.MAX_HORIZON), (float("inf"), planlib.MAX_HORIZON), (30.0, 30)):
            with self.subTest(value=value):
                self.assertEqual(planlib.read_plan({"horizon_days": value})["horizon_days"], days)


class OddNumbers(DataFolder):
    def test_non_finite_numbers_in_the_files_are_skipped_not_written(self):
        folder = self.fixture()
        with open(os.path.join(folder, "tav.json"), encoding="utf-8") as fh:
            text = fh.read()
        text = text.replace('"daily_subs": 2', '"daily_subs": NaN').replace('"horizon_days": 60', '"horizon_days": Infinity')
        with open(os.path.join(folder, "tav.json"), "w", encoding="utf-8") as fh:
            fh.write(text)
        with open(os.path.join(folder, "holdings.json"), "w", encoding="utf-8") as fh:
            fh.write('{"Brokerage": [{"date": "2026-04-01", "source": "typed", "positions": ['
                     '{"symbol": "X", "description": "x", "value": NaN}, {"symbol": "Y", "description": "y", '
                     '"shares": 2, "price": 50.5}]}]}')
        status, output = run_tool(folder)
        self.assertEqual(status, 1, output)   # the holdings are named on the last line

        def refuse(token):
            raise ValueError(token)
        summary = json.loads(self.read("today.json"), parse_constant=refuse)
        self.assertEqual(summary["assets"], 7200.0)   # without the investments, whose worth is not known
        self.assertIn("the value of X in the snapshot of Brokerage on 2026-04-01 is NaN", summary["networth_problem"])
        self.assertNotIn("Brokerage", summary["accounts"])  # not a ledger account: the menu bar cannot jump there


class Failures(DataFolder):
    def test_empty_data_folder_writes_honest_pages_and_says_no_balances_yet(self):
        os.mkdir(self.folder)
        status, output = run_tool(self.folder)
        self.assertEqual(status, 1)
        self.assertIn("no balances yet", output.strip().splitlines()[-1])
        self.assertEqual(output.strip().splitlines()[-2], "code: no-balances")  # the application reads the code
        for name in ("today.html", "plans.html"):
            page = self.read(name)
            self.assertIn("Nothing to draw yet", page)
            self.assertIn('id="pu-theme"', page)
        self.assertFalse(os.path.exists(os.path.join(self.folder, "today.json")))

    def test_checking_without_a_balance_still_draws_and_names_the_marker(self):
        folder = self.fixture()
        with open(os.path.join(folder, "today.json"), "w") as fh:
            fh.write("{}")
        self.edit_tav(checking_account="Chequing")
        status, output = run_tool(folder)
        self.assertEqual(status, 1)
        self.assertIn("balances file has no", output)
        self.assertNotIn("no balances yet", output)
        self.assertIn("Savings", self.read("today.html"))
        # no figure is better than a checking balance of zero in the menu bar
        self.assertFalse(os.path.exists(os.path.join(folder, "today.json")))

    def test_two_feed_accounts_with_one_name(self):
        folder = self.fixture()
        with open(os.path.join(folder, "accounts.json"), "w") as fh:
            json.dump({"_comment": "x", "acct-1": "Checking", "acct-2": "Checking "}, fh)
        status, output = run_tool(folder)
        self.assertEqual(status, 1)
        self.assertIn("two feed accounts share the same name", output)

    def test_broken_plan_file_names_the_marker_and_keeps_the_pages(self):
        folder = self.fixture()
        self.assertEqual(run_tool(folder)[0], 0)
        before = self.read("today.html")
        with open(os.path.join(folder, "tav.json"), "w") as fh:
            fh.write('{"title": "x",\n "monthly": [}\n')
        status, output = run_tool(folder)
        self.assertEqual(status, 1)
        self.assertIn("tav.json has a JSON error", output)
        self.assertIn("line 2", output)
        self.assertEqual(self.read("today.html"), before)

    def test_holdings_that_cannot_be_read_leave_net_worth_unknown_and_say_why(self):
        """A missing holdings.json is no holdings; one that is there but cannot be read makes net worth unknown,
        not smaller: Today and Accounts say so in its place, naming the file, and both tools fail with it."""
        def fifo(path):
            os.mkfifo(path)

        def loop(path):
            os.symlink("holdings.json", path)

        def nowhere(path):
            os.symlink("gone.json", path)

        def huge(path):
            with open(path, "wb") as fh:
                fh.truncate(1 << 30)   # sparse: it takes no room

        def broken(path):
            with open(path, "w") as fh:
                fh.write('{"Brokerage": [')

        def unreadable(path):
            broken(path)
            os.chmod(path, 0)

        def written(text):
            def make(path):
                with open(path, "w", encoding="utf-8") as fh:
                    fh.write(text)
            return make

        cases = [("a FIFO", fifo, "is not a regular file"), ("a link loop", loop, "could not be read ("),
                 ("a link to nothing", nowhere, "could not be read ("), ("a file of 1 GiB", huge, "is larger than"),
                 ("broken JSON", broken, "could not be read (JSON error")]
        if os.geteuid() != 0:   # the superuser reads a file of mode 0
            cases.append(("a file no one may read", unreadable, "could not be read (Permission denied)"))
        # JSON that is not what the holdings tool writes is no more known than a file that cannot be read
        with open(os.path.join(FIXTURES, "holdings_not_as_written.json"), encoding="utf-8") as fh:
            cases += [(c["case"], written(c["file"]), "is not as the holdings tool writes it: " + c["reason"])
                      for c in json.load(fh)["cases"]]
        for kind, make, said in cases:
            with self.subTest(kind):
                shutil.rmtree(self.folder, ignore_errors=True)
                folder = self.fixture()
                make(os.path.join(folder, "holdings.json"))
                for script, page in (("gen_today.py", "today.html"), ("gen_accounts.py", "accounts.html"),
                                     ("gen_holdings.py", "holdings.html")):
                    status, output = run_tool(folder, script)   # a FIFO would keep a reader waiting: it must not
                    last = output.strip().splitlines()[-1]
                    self.assertEqual(status, 1, output)
                    self.assertIn("holdings.json", last)
                    self.assertIn(said, last)
                    words = self.words(page)
                    self.assertIn("Not known: holdings.json", words)
                    self.assertIn(said, words)
                    if page != "holdings.html":
                        self.assertRegex(words, r"Net worth — Not known: holdings\.json")
                        self.assertNotIn("7,120.00", words)   # the figure without the investments
                    else:
                        self.assertNotIn("No investment accounts yet", words)
                summary = json.loads(self.read("today.json"))
                self.assertIn("holdings.json", summary["networth_problem"])
                self.assertIn(said, summary["networth_problem"])
                self.assertEqual(summary["effective"], 1379.5)   # the checking figures stand as they are

        shutil.rmtree(self.folder, ignore_errors=True)
        folder = self.fixture()
        for script in ("gen_today.py", "gen_accounts.py"):
            self.assertEqual(run_tool(folder, script)[0], 0)   # no holdings.json: no holdings, and no word
        self.assertNotIn("networth_problem", json.loads(self.read("today.json")))
        self.assertIn("7,120.00", self.words("today.html"))


class Wording(DataFolder):
    """What today.html and plans.html say agrees with the figures and the lines they stand beside."""

    def test_wording_says_what_the_chart_shows(self):
        # Checking 3000 on 28 April, today 29 April, 20 a day of everyday spending, no card.
        no_plans = {"scenarios": {}}
        a_dips_first = {"scenarios": {"A": {"label": "as things are", "events": [["2026-05-10", -2800, "car"]]},
                                      "B": {"label": "sell the bike", "events": [["2026-05-02", 900, "bike"]]}}}
        cases = [
            # (name, tav changes, texts on today.html, texts not on it)
            ("an income in sight bounds the safe-to-spend figure", {},
             ["the lowest point of plan A (as things are) before the next income, 15 May"], ["no income in sight"]),
            ("without an income the figure covers the next 30 days", {"incomes": []},
             ["the lowest point of plan A (as things are) in the next 30 days (no income in sight)"],
             ["before the next income"]),
            ("a shorter chart is the whole window", {"incomes": [], "horizon_days": 12},
             ["the lowest point of plan A (as things are) in the next 12 days (no income in sight)"],
             ["before the next income"]),
            ("without plans the figure is the projected balance's", dict(no_plans, incomes=[]),
             ["the lowest point of the next 30 days (no income in sight)"], ["plan", "shared base"]),
            ("without plans the sentence is the projected balance's",
             dict(no_plans, incomes=[], monthly=[[1, 2900, "Rent"]]),
             ["With the bills and spending as they are, Checking goes below zero on Tue 5 May 2026."], ["On plan"]),
            ("with plans each solid line that dips has its sentence, the dashed base none",
             dict(a_dips_first, incomes=[], monthly=[[1, 2900, "Rent"]]),
             ["On plan A (as things are), Checking goes below zero on Tue 5 May 2026.",
              "On plan B (sell the bike), Checking goes below zero on Mon 1 Jun 2026."],
             ["With the bills and spending as they are"]),
            ("only the plan that dips is named while the base stays above zero", dict(a_dips_first, incomes=[]),
             ["On plan A (as things are), Checking goes below zero on Sun 10 May 2026."],
             ["On plan B", "With the bills and spending as they are"]),
        ]
        for name, changes, present, absent in cases:
            with self.subTest(name):
                shutil.rmtree(self.folder, ignore_errors=True)
                self.fixture()
                self.edit_tav(**dict({"monthly": [], "cards": [], "daily_subs": 0, "daily_variable": 20}, **changes))
                status, output = run_tool(self.folder)
                self.assertEqual(status, 0, output)
                page = self.words("today.html")
                for text in present:
                    self.assertIn(text, page)
                for text in absent:
                    self.assertNotIn(text, page)

    def test_a_balance_watched_on_any_account(self):
        """A watched balance reads the account's balance wherever it comes from; an investment account has none in
        the ledger, and its positions' worth stands in."""
        holdings = {"Depot": [{"date": "2026-04-28", "positions": [{"symbol": "VWRL", "description": "World",
                                                                    "shares": 100, "price": 75}]}]}
        cases = [
            # (name, watched account, floor, holdings.json, texts on today.html)
            ("a savings account from statements", "Savings", 5000, None,
             ["Savings $4,200.00 below floor by $800.00 · floor $5,000.00"]),
            ("an investment account", "Depot", 8000, holdings,
             ["Depot $7,500.00 below floor by $500.00 · floor $8,000.00"]),
            ("an account with no figures yet", "Depot", 8000, None, ["Depot — no balance for Depot yet"]),
        ]
        for name, account, floor, held, present in cases:
            with self.subTest(name):
                shutil.rmtree(self.folder, ignore_errors=True)
                self.fixture()
                self.edit_tav(watch=[{"account": account, "floor": floor, "label": account}])
                if held is not None:
                    with open(os.path.join(self.folder, "holdings.json"), "w", encoding="utf-8") as fh:
                        json.dump(held, fh)
                status, output = run_tool(self.folder)
                self.assertEqual(status, 0, output)
                page = self.words("today.html")
                for text in present:
                    self.assertIn(text, page)

    def test_the_page_names_the_line_safe_to_spend_follows(self):
        laptop = ["2026-05-10", -2800, "Laptop"]
        cases = [
            # (name, plans, texts on today.html)
            ("plan A as things are: the dashed line is the base alone",
             {"A": {"label": "as things are", "events": [laptop]}, "B": {"label": "b", "events": [laptop]}},
             ["Safe to spend $200.00 the lowest point of plan A (as things are) before the next income, 15 May",
              "shared base: bills, incomes and spending, no plan steps A as things are · low $200.00"]),
            ("no plan as things are: the dashed line carries the step every plan has, and its low",
             {"A": {"label": "car", "events": [laptop]}, "B": {"label": "bike", "events": [laptop]}},
             ["Safe to spend $200.00 the lowest point of the shared base before the next income, 15 May",
              "shared base: bills, incomes, spending and the step every plan has · low $200.00"]),
        ]
        for name, plans, present in cases:
            with self.subTest(name):
                shutil.rmtree(self.folder, ignore_errors=True)
                self.fixture()
                self.edit_tav(monthly=[], cards=[], daily_subs=0, daily_variable=0, scenarios=plans)
                status, output = run_tool(self.folder)
                self.assertEqual(status, 0, output)
                page = self.words("today.html")
                for text in present:
                    self.assertIn(text, page)
                self.assertEqual(json.loads(self.read("today.json"))["effective"], 200.0)

    def test_only_a_step_planned_before_today_is_past_due(self):
        folder = self.fixture()
        self.edit_tav(scenarios={"A": {"label": "a", "events": [
            ["2026-04-28", -40, "yesterday's bill"], ["2026-04-29", -30, "today's bill"],
            ["2026-04-29", 25, "today's refund"], ["2026-04-30", -20, "tomorrow's bill"]]}})
        status, output = run_tool(folder)
        self.assertEqual(status, 0, output)
        for page in ("today.html", "plans.html"):
            with self.subTest(page):
                text = self.words(page)
                self.assertIn("yesterday's bill (past due since 28 Apr)", text)
                self.assertIn("today's bill", text)
                self.assertNotIn("today's bill (past due", text)
                self.assertNotIn("tomorrow's bill (past due", text)
        # today's steps, the refund too, are still to come: they count on the chart's first day
        summary = json.loads(self.read("today.json"))
        self.assertEqual(summary["scenario_ends"]["A"], 1559.0 - 40 - 30 + 25 - 20)


if __name__ == "__main__":
    unittest.main()
