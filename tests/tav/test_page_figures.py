"""What the pages count: refunds on cards, rows with dates no ledger can hold, which months are complete, and the
year on dates of another year."""
import html
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

TAV_DIR = os.environ.get("PURSLET_TAV_DIR") or os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tav")
BIN = os.path.join(TAV_DIR, "bin")
if BIN not in sys.path:
    sys.path.insert(0, BIN)

import tavlib  # noqa: E402

FIXTURES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fixtures")
with open(os.path.join(FIXTURES, "money_forms.json"), encoding="utf-8") as _f:
    MONEY_FORMS = json.load(_f)

TX_HEAD = "key,date,account,amount,payee,memo,category,source,statement,feed_id\n"
ST_HEAD = "id,file,account,kind,start,end,rows,added,check,format,opening,closing,sha256,imported,number\n"
# gen_today.py needs balances, which these folders leave out
PAGES = ["gen_spend_calendar.py", "gen_ledger.py", "gen_cards.py", "gen_holdings.py",
         "gen_accounts.py", "gen_budget.py"]


class Folder:
    def __init__(self, today):
        self.base = tempfile.mkdtemp(prefix="purslet-figures-")
        self.root = os.path.join(self.base, "data")
        os.makedirs(os.path.join(self.root, "ledger"))
        os.makedirs(os.path.join(self.root, "ledger", "inbox"))
        self.today = today

    def write(self, name, text):
        with open(os.path.join(self.root, name), "w", encoding="utf-8") as f:
            f.write(text)

    def run(self, script, *args, money=None):
        env = {"HOME": self.base, "PATH": "/usr/bin:/bin", "LANG": "C.UTF-8", "PURSLET_ROOT": self.root,
               "PURSLET_THEME": "classic", "PURSLET_APP_BIN": "", "PURSLET_TODAY": self.today}
        if money:
            env["PURSLET_MONEY"] = MONEY_FORMS[money]
        p = subprocess.run(["/usr/bin/python3", "-I", os.path.join(BIN, script), *args], cwd=self.root, env=env,
                           stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=120)
        return p.returncode, p.stdout.decode("utf-8", "replace")

    def render(self, test, pages=PAGES, money=None):
        """Every page drawn; the last line each generator printed, by generator."""
        said = {}
        for g in pages:
            rc, out = self.run(g, money=money)
            test.assertEqual(rc, 0, "%s: %s" % (g, out))
            said[g] = out.strip().splitlines()[-1]
        return said

    def read(self, name):
        with open(os.path.join(self.root, name), encoding="utf-8") as f:
            return f.read()

    def ledger_data(self):
        """The ledger page's rows as the page reads them: one dict per row with its category and date."""
        return ledger_rows(json.loads(self.read("ledger-data.json")))

    def cleanup(self):
        shutil.rmtree(self.base, ignore_errors=True)


def ledger_rows(data):
    """The ledger data file's columns as one dict per row: an index column travels as numbers or as text of a
    character a row (the index plus 93), the days as a count of rows per day."""
    col = lambda c: [ord(ch) - 93 for ch in c] if isinstance(c, str) else c  # noqa: E731
    days = [d for d, n in zip(data["days"], data["dayn"]) for _ in range(n)]
    return [{"date": day, "account": data["accts"][a], "payee": data["payees"][p], "cat": data["cats"][c],
             "cents": cents, "flags": f, "memo": data["memos"][m],
             "key": data["key"][i] if data["key"] else "", "cards": data["card"][i] if data["card"] else 0}
            for i, (day, a, p, c, cents, f, m) in enumerate(zip(days, col(data["acct"]), col(data["payee"]),
                                                                col(data["cat"]), data["amt"], col(data["flag"]),
                                                                col(data["memo"])))]


def text_of(page):
    return re.sub(r"\s+", " ", re.sub(r"<[^>]+>", "", page))


class Refunds(unittest.TestCase):
    def test_money_in_on_a_card_is_a_refund_on_every_page(self):
        f = Folder("2026-03-20")
        self.addCleanup(f.cleanup)
        f.write("ledger/statements.csv", ST_HEAD +
                "s1,card.ofx,Rewards,card,2026-02-01,2026-02-28,2,2,exact,ofx,,,x,2026-03-01T00:00:00Z,\n"
                "s2,bank.csv,Everyday,bank,2026-02-01,2026-02-28,1,1,tied,csv,,,y,2026-03-01T00:00:00Z,\n")
        f.write("ledger/transactions.csv", TX_HEAD +
                "k1,2026-02-03,Rewards,-40.00,ZZQ STORE,,,statement,s1,\n"
                "k2,2026-02-05,Rewards,12.50,ZZQ STORE RETURN,,,statement,s1,\n"
                "k3,2026-02-06,Everyday,900.00,ACME PAYROLL,,,statement,s2,\n")
        # the bank feed's row on a card account, not filed yet, has no statement: its account's kind counts
        f.write("accounts.json", json.dumps({"ACT-9": "Travel Visa"}))
        f.write("ledger/inbox/2026-03-01-simplefin-transactions.csv",
                ",".join(tavlib.INBOX_TRANSACTION_FIELDS) + "\n" +
                ",".join({"key": "sf:1", "date": "2026-02-20", "account_id": "ACT-9", "account": "Travel Visa",
                          "amount": "7.25", "payee": "ZZQ QQX RETURN"}.get(k, "") for k in
                         tavlib.INBOX_TRANSACTION_FIELDS) + "\n")
        f.render(self)
        cats = {r["payee"]: r["cat"] for r in f.ledger_data()}
        self.assertEqual(cats["ZZQ STORE RETURN"], "Refund")
        self.assertEqual(cats["ZZQ QQX RETURN"], "Refund")
        self.assertEqual(cats["ACME PAYROLL"], "Income")


class ImplausibleDates(unittest.TestCase):
    def test_rows_dated_where_no_ledger_reaches_are_left_off(self):
        f = Folder("2026-03-20")
        self.addCleanup(f.cleanup)
        rows = ["k0,2026-02-03,Everyday,-40.00,GOOD ROW,,,statement,,"]
        bad = ["9999-12-31", "0024-01-05", "1899-12-31", "2028-01-01", "2026-02-30", "20260203", ""]
        rows += ["k%d,%s,Everyday,-%d.00,BAD ROW %d,,,statement,," % (i + 1, d, i + 1, i) for i, d in enumerate(bad)]
        f.write("ledger/transactions.csv", TX_HEAD + "\n".join(rows) + "\n")
        f.render(self)
        self.assertEqual([r["payee"] for r in f.ledger_data()], ["GOOD ROW"])
        self.assertNotIn("BAD ROW", f.read("spend-calendar.html"))

    def test_plausible_day(self):
        for text, ok in [("2026-02-03", True), ("1900-01-01", True), ("2027-12-31", True), ("2028-01-01", False),
                         ("1899-12-31", False), ("0000-01-01", False), ("2026-13-01", False), (" 2026-02-03", False),
                         ("2026-02-03T10:00", False), (None, False)]:
            with self.subTest(text=text):
                self.assertEqual(tavlib.plausible_day(text, "2026-06-01"), ok)


class CompleteMonths(unittest.TestCase):
    CASES = [
        # (row dates, each alone or with the id of its statement, statements (start, end) with ids s0, s1, …,
        #  today, complete months newest first, months covered oldest first)
        ("statements from the 14th", ["2026-01-14", "2026-02-10", "2026-03-02"], [], "2026-03-20", ["2026-02"],
         ["2026-01", "2026-02", "2026-03"]),
        ("a statement's period covers the month", ["2026-01-03", "2026-01-29"], [("2026-01-01", "2026-01-31")],
         "2026-02-10", ["2026-01"], ["2026-01"]),
        ("this month is never complete", ["2026-03-01", "2026-03-31"], [], "2026-03-31", [], ["2026-03"]),
        ("data stops mid-month", ["2025-11-01", "2025-12-10", "2026-01-15"], [], "2026-06-01", ["2025-12", "2025-11"],
         ["2025-11", "2025-12", "2026-01"]),
        ("no rows", [], [], "2026-06-01", [], []),
        ("a month without a row parts the feed's months", ["2025-10-01", "2025-11-30", "2026-01-01", "2026-01-31"],
         [], "2026-06-01", ["2026-01", "2025-11", "2025-10"], ["2025-10", "2025-11", "2026-01"]),
        ("statements years apart", [("2010-01-05", "s0"), ("2026-03-09", "s1")],
         [("2010-01-01", "2010-02-28"), ("2026-02-01", "2026-04-30")], "2026-05-14",
         ["2026-04", "2026-03", "2026-02", "2010-02", "2010-01"],
         ["2010-01", "2010-02", "2026-02", "2026-03", "2026-04"]),
        ("a few quiet days between one statement and the next", [],
         [("2026-01-03", "2026-01-29"), ("2026-02-02", "2026-02-27"), ("2026-03-07", "2026-03-31")], "2026-05-14",
         ["2026-03", "2026-02", "2026-01"], ["2026-01", "2026-02", "2026-03"]),
        ("statements that start and end a week into the month", [],
         [("2026-01-08", "2026-01-24"), ("2026-02-09", "2026-03-25")], "2026-05-14", ["2026-03"],
         ["2026-01", "2026-02", "2026-03"]),
        ("weeks with no statement of any account", [],
         [("2026-01-01", "2026-01-31"), ("2026-02-20", "2026-03-31"), ("2026-02-10", "2026-02-11")], "2026-05-14",
         ["2026-03", "2026-01"], ["2026-01", "2026-02", "2026-03"]),
        ("the bank feed's rows go on where the statements stop", ["2026-02-03", "2026-03-31", "2026-04-02"],
         [("2026-01-01", "2026-01-31")], "2026-04-20", ["2026-03", "2026-02", "2026-01"],
         ["2026-01", "2026-02", "2026-03", "2026-04"]),
    ]

    def test_cases(self):
        for name, days, statements, today, complete, covered in self.CASES:
            with self.subTest(name):
                rows = [{"date": d} if isinstance(d, str) else {"date": d[0], "statement": d[1]} for d in days]
                sts = [{"id": "s%d" % i, "start": a, "end": b} for i, (a, b) in enumerate(statements)]
                self.assertEqual(tavlib.complete_months(rows, today, sts), complete)
                self.assertEqual(tavlib.covered_months(rows, today, sts), covered)

    def test_calendar_and_budget_average_only_complete_months(self):
        f = Folder("2026-03-20")
        self.addCleanup(f.cleanup)
        # January starts on the 14th; February is whole
        f.write("ledger/transactions.csv", TX_HEAD +
                "a,2026-01-14,Everyday,-100.00,ZZQ SHOP,,,statement,,\n"
                "b,2026-02-01,Everyday,-300.00,ZZQ SHOP,,,statement,,\n"
                "c,2026-02-28,Everyday,-100.00,ZZQ SHOP,,,statement,,\n"
                "d,2026-03-05,Everyday,-50.00,ZZQ SHOP,,,statement,,\n")
        f.render(self)
        cal = text_of(f.read("spend-calendar.html"))
        self.assertIn("over 1 complete month", cal)
        self.assertRegex(cal, r"Monthly average\s*\$400\.00")
        budget = text_of(f.read("budget.html"))
        # Uncategorized: this month $50, last month $400, average over the one whole month $400
        self.assertRegex(budget, r"Uncategorized\s*\$50\.00\s*\$400\.00\s*\$400\.00")

    def test_calendar_average_is_read_off_its_own_bars(self):
        f = Folder("2026-03-20")
        self.addCleanup(f.cleanup)
        # Statements of 2019 (before the chart's two years), of January to April 2025 and from September 2025 on;
        # the bank feed's rows in June 2025 alone. Each month spends a different amount.
        spans = [("old", "2019-01-01", "2019-06-30"), ("a", "2025-01-01", "2025-04-30"),
                 ("b", "2025-09-01", "2026-03-20")]
        f.write("ledger/statements.csv", ST_HEAD + "".join(
            "%s,%s.csv,Everyday,bank,%s,%s,1,1,tied,csv,,,%s,2026-03-20T00:00:00Z,\n" % (i, i, a, b, i)
            for i, a, b in spans))
        rows = []
        for sid, start, end in spans:
            ym = start[:7]
            while ym <= end[:7]:
                n = int(ym[2:4]) * 12 + int(ym[5:])
                rows.append("%s-a,%s-01,Everyday,-%d.00,ZZQ SHOP,,,statement,%s," % (ym, ym, 100 + n, sid))
                rows.append("%s-b,%s-20,Everyday,-%d.25,ZZQ SHOP,,,statement,%s," % (ym, ym, 7 * n % 90, sid))
                ym = "%04d-%02d" % (int(ym[:4]) + (ym[5:] == "12"), int(ym[5:]) % 12 + 1)
        rows += ["f1,2025-06-10,Everyday,-40.00,ZZQ FEED,,,feed,,", "f2,2025-06-25,Everyday,-60.00,ZZQ FEED,,,feed,,"]
        f.write("ledger/transactions.csv", TX_HEAD + "\n".join(rows) + "\n")
        f.render(self)
        page = f.read("spend-calendar.html")
        chart = page[page.index('<svg class="chart bars'):]
        bars = [float(v.replace(",", "")) for v in re.findall(r"<title>[^<]*: \$([0-9,.]+)</title>", chart)]
        # the bars run from April 2024 to this month
        months = ["%04d-%02d" % (2024 + (3 + i) // 12, (3 + i) % 12 + 1) for i in range(24)]
        self.assertEqual(len(bars), len(months))
        complete = [m for m in months if "2025-01" <= m <= "2025-04" or "2025-09" <= m <= "2026-02"]
        by_month = dict(zip(months, bars))
        average = sum(by_month[m] for m in complete) / len(complete)
        self.assertRegex(text_of(page), r"Monthly average\s*\$%s\s*over 10 complete months" %
                         re.escape("{:,.2f}".format(average)))

    def test_budget_average_does_not_reach_back_to_old_data(self):
        f = Folder("2026-03-20")
        self.addCleanup(f.cleanup)
        f.write("ledger/transactions.csv", TX_HEAD +
                "a,2022-01-01,Everyday,-100.00,ZZQ SHOP,,,statement,,\n"
                "b,2022-04-30,Everyday,-300.00,ZZQ SHOP,,,statement,,\n")
        f.render(self)
        budget = text_of(f.read("budget.html"))
        # before: the average of January and April 2022, $200.00, stood beside this month's nothing
        self.assertNotIn("$200.00", budget)
        self.assertNotRegex(budget, r"Uncategorized\s*\$0\.00\s*\$0\.00\s*\$")

    def test_spending_no_line_counts_is_averaged_over_the_complete_months(self):
        """A purchase of this month, or of a category bought only this month, counts in no average over the
        months before it: the section names those months and agrees with the page's own table of them."""
        f = Folder("2026-12-15")
        self.addCleanup(f.cleanup)
        f.write("budget.json", json.dumps({"lines": [{"name": "Food", "kind": "spend", "saving": False,
                                                       "monthly": 400, "categories": ["Groceries"]}]}))
        f.write("ledger/transactions.csv", TX_HEAD +
                "a,2026-09-01,Everyday,-90.00,ZZQ DINER,,Dining,statement,,\n"
                "b,2026-10-15,Everyday,-30.00,ZZQ DINER,,Dining,statement,,\n"
                "c,2026-11-30,Everyday,-60.00,ZZQ DINER,,Dining,statement,,\n"
                "d,2026-12-02,Everyday,-10.89,ZZQ BEANS,,Coffee,statement,,\n"
                "e,2026-12-13,Everyday,-249.99,ZZQ ELECTRONICS,,Shopping,statement,,\n")
        f.render(self)
        budget = text_of(f.read("budget.html"))
        section = budget[budget.index("Spending no line counts"):]
        self.assertIn("on average over Sep 2026 – Nov 2026 (3 months)", section)
        self.assertRegex(section, r"Dining\s*\$60\.00")   # (90 + 30 + 60) / 3
        for category, wrong in (("Shopping", "$83.33"), ("Coffee", "$3.63")):
            with self.subTest(category):
                self.assertNotIn(wrong, section)
                self.assertNotRegex(section, r"\b%s\s*\$" % category)


class AverageMonths(unittest.TestCase):
    """The budget's suggestion and the spending calendar average over one count of months: the complete months of
    the calendar's two years up to today, the newest twelve."""

    OLD = ("old", "Savings", "2019-10-02", "2019-12-30",
           [("2019-10-02", -50), ("2019-11-15", -50), ("2019-12-30", -50)])
    CASES = [
        # (name, statements (id, account, start, end, rows), complete months, a month's money out)
        ("a statement years old is left out",
         [("jan", "Checking", "2026-01-01", "2026-01-31", [("2026-01-05", -100), ("2026-01-25", -200)]), OLD],
         1, 300.0),
        ("the window's first month is in, the month before it out",
         [("w", "Checking", "2024-12-01", "2025-01-31", [("2024-12-10", -80), ("2025-01-10", -120)])], 1, 120.0),
        ("of two years of complete months the newest twelve",
         [("long", "Checking", "2025-01-01", "2026-11-30",
           [("%04d-%02d-10" % (2025 + i // 12, i % 12 + 1), -100 - (i >= 11) * 50) for i in range(23)])], 12, 150.0),
        ("no complete month in the window: none counts, however whole the old ones",
         [("nov", "Checking", "2026-11-10", "2026-11-20", [("2026-11-10", -60)]), OLD], 0, None),
    ]

    def test_cases(self):
        for name, statements, complete, monthly in self.CASES:
            with self.subTest(name):
                f = Folder("2026-12-15")
                self.addCleanup(f.cleanup)
                f.write("ledger/statements.csv", ST_HEAD + "".join(
                    "%s,%s.csv,%s,bank,%s,%s,%d,%d,tied,csv,,,%s,2026-12-01T00:00:00Z,\n"
                    % (sid, sid, account, start, end, len(rows), len(rows), sid)
                    for sid, account, start, end, rows in statements))
                f.write("ledger/transactions.csv", TX_HEAD + "".join(
                    "%s-%d,%s,%s,%.2f,ZZQ SHOP,,,statement,%s,\n" % (sid, i, day, account, amount, sid)
                    for sid, account, _s, _e, rows in statements for i, (day, amount) in enumerate(rows)))
                rc, out = f.run("budget_cli.py", "suggest")
                self.assertEqual(rc, 0, out)
                reply = json.loads(out.strip().splitlines()[-1])
                rc, out = f.run("gen_spend_calendar.py")
                self.assertEqual(rc, 0, out)
                calendar = text_of(f.read("spend-calendar.html"))
                self.assertEqual(reply["complete"], complete)
                if complete:
                    self.assertIn("over %d complete month%s" % (complete, "" if complete == 1 else "s"), calendar)
                    self.assertAlmostEqual(reply["uncategorized"], monthly, places=2)
                    self.assertRegex(calendar, r"Monthly average\s*\$%s" % re.escape("{:,.2f}".format(monthly)))
                else:
                    self.assertIn("no complete month yet", calendar)


class LastTwoYears(unittest.TestCase):
    def test_the_calendar_and_the_budget_page_speak_of_one_window(self):
        """"The last 24 months" are today's month and the 23 before it on every page: the calendar's bars, every
        figure drawn from the days they add up, and the months the budget page checks for statements."""
        f = Folder("2026-12-15")
        self.addCleanup(f.cleanup)
        f.write("ledger/statements.csv", ST_HEAD +
                "old,old.csv,Savings,bank,2019-12-01,2019-12-31,2,2,tied,csv,,,old,2026-12-01T00:00:00Z,\n"
                "now,now.csv,Checking,bank,2024-11-01,2026-11-30,3,3,tied,csv,,,now,2026-12-01T00:00:00Z,\n")
        f.write("ledger/transactions.csv", TX_HEAD +
                "o1,2019-12-12,Savings,-1306.11,ZZQ BIG DAY,,,statement,old,\n"
                "o2,2019-12-20,Savings,-10.00,ZZQ SHOP,,,statement,old,\n"
                "n0,2024-12-10,Checking,-900.00,ZZQ BEFORE,,,statement,now,\n"
                "n1,2025-01-07,Checking,-250.40,ZZQ SHOP,,,statement,now,\n"
                "n2,2026-06-03,Checking,-420.75,ZZQ SHOP,,,statement,now,\n"
                "n3,2026-12-02,Checking,-30.00,ZZQ SHOP,,,statement,now,\n")
        f.render(self)
        page = f.read("spend-calendar.html")
        chart = page[page.index('<svg class="chart bars'):]
        bars = re.findall(r"<title>([^<:]*): \$([0-9,.]+)</title>", chart)
        self.assertEqual(len(bars), 24)
        self.assertEqual(bars[0], ("Jan 25", "250.40"))   # December 2024 is not charted
        self.assertEqual(bars[-1], ("Dec", "30.00"))
        calendar = text_of(page)
        # the busiest day charted, not the busiest day ever nor the one of the month before the window
        self.assertRegex(calendar, r"Busiest day\s*\$420\.75\s*Wed 3 Jun 2026")
        self.assertNotRegex(calendar, r"Busiest day\s*\$(1,306\.11|900\.00)")
        budget = text_of(f.read("budget.html"))
        self.assertIn("Savings needs Jan 2025 – Nov 2026 (23 months)", budget)
        self.assertIn("Checking ✓ every month covered", budget)


class ByHand(unittest.TestCase):
    """Statements imported as a person imports them, and the figures the pages draw from them, worked by hand."""

    JOINT_FEB = ("Date,Description,Amount,Balance\n02/02/2026,ZZQ GROCER,-54.80,-54.80\n"
                 "02/07/2026,ZZQ PAY,400.00,345.20\n")
    # a March export with no balance column: +1200.00 - 632.10 - 100.00 = +467.90
    JOINT_MARCH = ("Date,Description,Amount\n03/02/2026,ZZQ PAY,1200.00\n03/09/2026,ZZQ RENT,-632.10\n"
                   "03/15/2026,ZZQ SHOP,-100.00\n")
    CHECKING_JANUARY = ("Example Bank\nAccount summary   Statement period 01/01/2026 - 01/31/2026\n"
                        "Beginning balance   $1,000.00\nEnding balance   $700.00\n"
                        "Date   Description   Amount   Balance\n"
                        "01/05   ZZQ HARDWARE   -100.00   900.00\n01/25   ZZQ HARDWARE   -200.00   700.00\n")
    OLD_SAVINGS = ("Date,Description,Amount\n10/02/2019,ZZQ SHOP,-50.00\n11/15/2019,ZZQ SHOP,-50.00\n"
                   "12/30/2019,ZZQ SHOP,-50.00\n")

    def test_balances_periods_and_months(self):
        f = Folder("2026-12-15")
        self.addCleanup(f.cleanup)
        f.write("tav.json", json.dumps({"checking_account": "Checking"}))
        imports = [("joint-feb.csv", self.JOINT_FEB, "Joint"), ("joint-march.csv", self.JOINT_MARCH, "Joint"),
                   ("checking-jan.pdf", self.CHECKING_JANUARY, "Checking"),
                   ("savings-2019.csv", self.OLD_SAVINGS, "Savings")]
        for name, text, account in imports:
            f.write(name, "%PDF-1.4 stand-in" if name.endswith(".pdf") else text)
            args = [os.path.join(f.root, name), "--json", "--account", account, "--bank"]
            if name.endswith(".pdf"):
                f.write("checking-jan.txt", text)
                args += ["--pdf-text", os.path.join(f.root, "checking-jan.txt")]
            rc, out = f.run("import_statements.py", *args)
            self.assertEqual(rc, 0, out)
        rc, out = f.run("gen_today.py")
        self.assertEqual(rc, 0, out)
        f.render(self)

        # Joint: 345.20 on 7 February, and the March rows after it
        summary = json.loads(f.read("today.json"))
        self.assertEqual(summary["accounts"]["Joint"], 813.1)
        self.assertEqual(summary["account_dates"]["Joint"], "2026-03-15")
        self.assertEqual(summary["networth"], 813.1 + 700.0)
        self.assertRegex(text_of(f.read("today.html")), r"Joint\s*15 Mar\s*\$813\.10")
        self.assertRegex(text_of(f.read("accounts.html")), r"Joint[^$]*\$813\.10\s*Sun 15 Mar 2026")

        # the January statement covers January whole
        budget = text_of(f.read("budget.html"))
        self.assertIn("Checking needs Feb 2026 – Nov 2026 (10 months)", budget)
        self.assertNotIn("Jan 2026", budget)

        # one count of complete months: January 2026, not the months of 2019
        rc, out = f.run("budget_cli.py", "suggest")
        self.assertEqual(rc, 0, out)
        reply = json.loads(out.strip().splitlines()[-1])
        self.assertEqual(reply["complete"], 1)
        self.assertIn("over 1 complete month", text_of(f.read("spend-calendar.html")))


class OtherYears(unittest.TestCase):
    def test_balance_date_of_another_year_shows_its_year(self):
        for today, want in [("2026-03-20", "as of 17 Aug 2025"), ("2025-09-01", "as of 17 Aug")]:
            with self.subTest(today=today):
                f = Folder(today)
                self.addCleanup(f.cleanup)
                f.write("ledger/balances.csv", "account,date,balance,kind,source\n"
                                               "Everyday,2025-08-17,1200.00,checking,statement\n")
                f.write("tav.json", json.dumps({"checking_account": "Everyday"}))
                rc, out = f.run("gen_today.py")
                self.assertEqual(rc, 0, out)
                plans = text_of(f.read("plans.html"))
                self.assertIn(want, plans)
                if want.endswith("Aug"):
                    self.assertNotIn("17 Aug 2025", plans)


def order_sensitive_columns():
    """Ledger columns in date order, six rows a day over three years: amounts whose sum depends on the order it is
    taken in, several payees a day, rows that are not spending and uncategorized rows."""
    from tavlib import columns as ledger_columns
    amounts = [-0.1, -0.2, -0.3, -0.7, 12.5, -0.0, -1e-3, -33.33, -0.01, -1.1]
    cats = ["Dining", "Dining", tavlib.TRANSFER, "Travel", tavlib.INCOME, "Dining", tavlib.CC_PAYMENT,
            tavlib.UNCATEGORIZED]
    rows = []
    for i in range(2400):
        d = i // 6
        day = "20%02d-%02d-%02d" % (24 + d // 150, 1 + d // 12 % 12, 1 + d % 12 * 2)
        rows.append({"key": "k%d" % i, "date": day, "account": "Checking", "amount": amounts[i % len(amounts)],
                     "payee": "P%d" % (i % 4), "memo": "", "category": "", "source": "statement",
                     "statement": "s1", "feed_id": "", "provisional": False, "pending": False, "kind": "bank",
                     "cat": cats[i % len(cats)]})
    rows.sort(key=lambda r: r["date"])
    return ledger_columns.from_rows(rows)


class DaySums(unittest.TestCase):
    def test_each_days_sums_are_those_of_its_rows_one_by_one(self):
        import spend_calendar_page as cal
        columns = order_sensitive_columns()
        one_by_one = cal._spending_rows(columns, range(columns.n), {})
        for today in (None, "2026-06-30", "2030-01-01"):
            with self.subTest(today=today):
                days = cal.spending(columns, today)
                self.assertEqual(list(days), list(one_by_one))
                self.assertEqual([e[:2] for e in days.values()], [e[:2] for e in one_by_one.values()])
                shown = {"%04d-%02d" % ym for ym in cal._months(days, today)[:cal.GRID_MONTHS]} if today else None
                for day, e in days.items():
                    want = one_by_one[day][2] if shown is None or day[:7] in shown else {}
                    self.assertEqual(list(e[2].items()), list(want.items()), day)


class BudgetMonths(unittest.TestCase):
    def test_the_months_from_one_on_are_summed_as_from_the_first_row(self):
        import budget_page
        columns = order_sensitive_columns()
        whole = budget_page.month_sums(columns)
        uncategorized = budget_page._uncategorized(columns)
        self.assertTrue(uncategorized)
        for since in ("2024-01", "2025-07", "2026-03", "2026-12", "2030-01"):
            with self.subTest(since=since):
                from_since = lambda sums: {(c, m): v for c, by in sums.items() for m, v in by.items()  # noqa: E731
                                           if m >= since}
                self.assertEqual(from_since(budget_page.month_sums(columns, since)), from_since(whole))
                self.assertEqual([r for r in budget_page._uncategorized(columns, since) if r[0][:7] >= since],
                                 [r for r in uncategorized if r[0][:7] >= since])


class OwnMoves(unittest.TestCase):
    """A card payment or a transfer between two of the person's own accounts is no spending on either side, even
    where one side's words say nothing of it: the other side, of the equal and opposite amount within a few days,
    tells."""

    # account, statement, day, amount, payee, hand category, the category every page gives it
    ROWS = [
        # a checking account's ACH payment of a card, whose own side reads as a payment
        ("Everyday", "s2", "2026-02-10", "-250.00", "CAPITAL ONE DES:CRCARDPMT ID:XXXXX4321", "", "CC Payment"),
        ("Venture", "s1", "2026-02-12", "250.00", "CAPITAL ONE MOBILE PYMT", "", "CC Payment"),
        # the card's side says nothing but the checking side does
        ("Everyday", "s2", "2026-02-03", "-120.00", "BK OF AMER VISA ONLINE PMT", "", "CC Payment"),
        ("Venture", "s1", "2026-02-06", "120.00", "PAYMENT - THANK YOU", "", "CC Payment"),
        # money put by into savings: the savings side is no income
        ("Everyday", "s2", "2026-02-14", "-500.00", "ONLINE TRANSFER TO SAV 9911", "", "Transfer"),
        ("Savings", "s3", "2026-02-15", "500.00", "DEPOSIT", "", "Transfer"),
        # a refund of the same amount as a transfer is still a refund
        ("Everyday", "s2", "2026-02-17", "-75.00", "ONLINE TRANSFER TO X", "", "Transfer"),
        ("Venture", "s1", "2026-02-18", "75.00", "ZZQ STORE REFUND", "", "Refund"),
        # too far apart, or in one account, or with a hand category: no move
        ("Everyday", "s2", "2026-02-01", "-300.00", "WITHDRAWAL ID:1", "", "Uncategorized"),
        ("Venture", "s1", "2026-02-20", "300.00", "CAPITAL ONE MOBILE PYMT", "", "CC Payment"),
        ("Everyday", "s2", "2026-02-21", "-60.00", "ZZQ CASH", "", "Uncategorized"),
        ("Everyday", "s2", "2026-02-22", "60.00", "TRANSFER FROM SAV", "", "Transfer"),
        ("Everyday", "s2", "2026-02-24", "-90.00", "ZZQ LANDLORD", "Rent", "Rent"),
        ("Savings", "s3", "2026-02-25", "90.00", "TRANSFER FROM CHK", "", "Transfer"),
        # spending on the card
        ("Venture", "s1", "2026-02-08", "-40.00", "ZZQ STORE", "", "Uncategorized"),
    ]

    def test_every_page_takes_the_other_side_for_the_same_move(self):
        f = Folder("2026-03-20")
        self.addCleanup(f.cleanup)
        f.write("ledger/statements.csv", ST_HEAD +
                "s1,card.ofx,Venture,card,2026-02-01,2026-02-28,1,1,exact,ofx,,,x,2026-03-01T00:00:00Z,\n"
                "s2,bank.csv,Everyday,bank,2026-02-01,2026-02-28,1,1,tied,csv,,,y,2026-03-01T00:00:00Z,\n"
                "s3,sav.csv,Savings,bank,2026-02-01,2026-02-28,1,1,tied,csv,,,z,2026-03-01T00:00:00Z,\n")
        f.write("ledger/transactions.csv", TX_HEAD + "".join(
            "k%d,%s,%s,%s,%s,,%s,statement,%s,\n" % (i, day, account, amount, payee, hand, sid)
            for i, (account, sid, day, amount, payee, hand, _cat) in enumerate(self.ROWS)))
        f.render(self)
        self.assertEqual({(r["account"], r["payee"], r["cat"]) for r in f.ledger_data()},
                         {(account, payee, cat) for account, _s, _d, _a, payee, _h, cat in self.ROWS})
        # February's spending: the money out that is neither a payment nor a transfer
        spent = sum(-float(a) for _acc, _s, _d, a, _p, _h, cat in self.ROWS
                    if float(a) < 0 and cat not in ("CC Payment", "Transfer"))
        self.assertEqual(spent, 490.0)
        page = f.read("spend-calendar.html")
        chart = page[page.index('<svg class="chart bars'):]
        bars = re.findall(r"<title>([^<]*): \$([0-9,.]+)</title>", chart)
        self.assertIn("{:,.2f}".format(spent), [v for m, v in bars if "Feb" in m], bars)
        budget = text_of(f.read("budget.html"))
        # Uncategorized last month: the cash and the two rows no other side tells
        self.assertRegex(budget, r"Uncategorized\s*\$0\.00\s*\$400\.00")


class MovesByEvidence(unittest.TestCase):
    """Two rows are the sides of a card payment or a transfer only where the ledger says so; an equal and opposite
    amount in another account within a few days changes no category on its own."""

    # name, rules, rows (account, kind, day, amount, payee), the category of each row
    CASES = [
        ("a salary against a transfer to a person", [],
         [("Everyday", "bank", "2026-02-27", "-2100.00", "ONLINE TRANSFER TO ANNA SMITH"),
          ("Savings", "bank", "2026-02-28", "2100.00", "SALARY ACME LTD")],
         ["Transfer", "Income"]),
        ("a friend's repayment against a card purchase", [],
         [("Visa", "card", "2026-03-10", "-180.00", "ZZQ BIKES"),
          ("Everyday", "bank", "2026-03-11", "180.00", "TRANSFER FROM TOM BAKER")],
         ["Uncategorized", "Transfer"]),
        ("one amount in three accounts, nothing naming one", [],
         [("Everyday", "bank", "2026-03-05", "-300.00", "ONLINE TRANSFER REF 5521"),
          ("Joint", "bank", "2026-03-05", "300.00", "TOM BAKER"),
          ("Savings", "bank", "2026-03-07", "300.00", "DEPOSIT")],
         ["Transfer", "Income", "Income"]),
        ("one amount in three accounts, the transfer naming one", [],
         [("Everyday", "bank", "2026-03-05", "-300.00", "ONLINE TRANSFER TO SAVINGS"),
          ("Joint", "bank", "2026-03-05", "300.00", "TOM BAKER"),
          ("Savings", "bank", "2026-03-07", "300.00", "DEPOSIT")],
         ["Transfer", "Income", "Transfer"]),
        ("a rule over the other side", [{"match": "acme", "category": "Income"}],
         [("Everyday", "bank", "2026-02-27", "-2100.00", "ONLINE TRANSFER"),
          ("Savings", "bank", "2026-02-28", "2100.00", "ACME LTD")],
         ["Transfer", "Income"]),
        ("a rule over the side that reads as a move", [{"match": "anna", "category": "Rent"}],
         [("Everyday", "bank", "2026-02-27", "-900.00", "ONLINE TRANSFER ANNA"),
          ("Savings", "bank", "2026-02-28", "900.00", "ZZQ LTD")],
         ["Rent", "Income"]),
        # what the ledger says still pairs
        ("a card payment said on the card's side", [],
         [("Everyday", "bank", "2026-02-03", "-120.00", "BK OF AMER VISA ONLINE PMT"),
          ("Venture", "card", "2026-02-06", "120.00", "PAYMENT - THANK YOU")],
         ["CC Payment", "CC Payment"]),
        ("a transfer said on one side, the other the one row it can be", [],
         [("Everyday", "bank", "2026-02-14", "-500.00", "ONLINE TRANSFER TO SAV 9911"),
          ("Savings", "bank", "2026-02-15", "500.00", "DEPOSIT")],
         ["Transfer", "Transfer"]),
        ("a row naming the other account, no move word on either side", [],
         [("Everyday", "bank", "2026-02-14", "-250.00", "TO JOINT ACCOUNT"),
          ("Joint", "bank", "2026-02-16", "250.00", "CREDIT")],
         ["Transfer", "Transfer"]),
        ("a card's row naming the account that paid it", [],
         [("Everyday", "bank", "2026-02-14", "-75.00", "DEBIT 4411"),
          ("Venture", "card", "2026-02-16", "75.00", "FROM EVERYDAY")],
         ["CC Payment", "CC Payment"]),
        # a row that names a payee of its own (a shop, an employer, a person) is never the other side by its amount
        ("a transfer from a person named like another account, beside a purchase of that amount there", [],
         [("Alex", "bank", "2026-03-12", "40.00", "ONLINE TRANSFER FROM SAM"),
          ("Sam", "bank", "2026-03-10", "-40.00", "BOOK SHOP")],
         ["Transfer", "Uncategorized"]),
        ("a transfer naming an account, beside an employer's payment of that amount there", [],
         [("Everyday", "bank", "2026-02-27", "-2100.00", "TRANSFER TO SAVINGS"),
          ("Savings", "bank", "2026-02-27", "2100.00", "ACME LTD")],
         ["Transfer", "Income"]),
        ("a transfer said on one side, the one row of its amount a person's", [],
         [("Everyday", "bank", "2026-02-14", "-500.00", "ONLINE TRANSFER"),
          ("Joint", "bank", "2026-02-15", "500.00", "TOM BAKER")],
         ["Transfer", "Income"]),
        ("a card settled from the current account, as German banks write both sides", [],
         [("Girokonto", "bank", "2026-11-04", "-139.60", "KREDITKARTENABRECHNUNG 4998 **** **** 1234"),
          ("Kreditkarte", "card", "2026-11-04", "139.60", "Einzahlung vom Girokonto")],
         ["CC Payment", "CC Payment"]),
        ("two said sides, one to one", [],
         [("Everyday", "bank", "2026-02-14", "-40.00", "TRANSFER TO SAVINGS"),
          ("Everyday", "bank", "2026-02-15", "-40.00", "ZZQ SHOP"),
          ("Savings", "bank", "2026-02-15", "40.00", "TRANSFER FROM EVERYDAY")],
         ["Transfer", "Uncategorized", "Transfer"]),
    ]

    def test_only_what_the_ledger_says_pairs(self):
        for name, rules, rows, cats in self.CASES:
            with self.subTest(name):
                f = Folder("2026-03-20")
                self.addCleanup(f.cleanup)
                accounts = {}
                for account, kind, *_r in rows:
                    accounts.setdefault(account, kind)
                f.write("ledger/statements.csv", ST_HEAD + "".join(
                    "s%d,%s.csv,%s,%s,2026-02-01,2026-03-31,1,1,tied,csv,,,h%d,2026-03-20T00:00:00Z,\n"
                    % (n, account, account, kind, n) for n, (account, kind) in enumerate(accounts.items())))
                sid = {account: "s%d" % n for n, account in enumerate(accounts)}
                f.write("ledger/transactions.csv", TX_HEAD + "".join(
                    "k%d,%s,%s,%s,%s,,,statement,%s,\n" % (i, day, account, amount, payee, sid[account])
                    for i, (account, _kind, day, amount, payee) in enumerate(rows)))
                f.write("rules.json", json.dumps({"rules": rules}))
                os.environ["PURSLET_ROOT"] = f.root
                try:
                    got = {r["key"]: r["cat"] for r in tavlib.ledger_columns(False).rows()}
                finally:
                    del os.environ["PURSLET_ROOT"]
                self.assertEqual([got["k%d" % i] for i in range(len(rows))], cats)


def person_folder(test):
    """Three months of one current account as a person keeps them: a statement from 14 September, groceries of
    100.00 and 139.99 in the two whole months, a 3.45 coffee twice on 3 December, 3,450.81 in the account, a laptop
    of 3,600 on 22 December in every plan (plan A is "as things are") with the salary after it on the 29th, and
    300 shares at 8.215."""
    f = Folder("2026-12-15")
    test.addCleanup(f.cleanup)
    shutil.rmtree(f.root)
    shutil.copytree(os.path.join(FIXTURES, "person"), f.root)
    os.makedirs(os.path.join(f.root, "ledger", "inbox"))
    return f


ALL_PAGES = ["gen_today.py"] + PAGES
PAGE_FILES = ["today.html", "plans.html", "spend-calendar.html", "ledger.html", "holdings.html", "accounts.html",
              "budget.html"]


def visible(page):
    """What a person reads on a page: its text without scripts, styles and tags."""
    page = re.sub(r"<(script|style)\b.*?</\1>", " ", page, flags=re.S)
    # only the blanks of the markup are folded: the no-break spaces are the locale's own
    return re.sub(r"[ \t\r\n]+", " ", html.unescape(re.sub(r"<[^>]+>", " ", page)))


class FiguresByHand(unittest.TestCase):
    """Each figure of the person's folder as they work it out: what the page shows is what the sum gives."""

    def test_each_figure(self):
        f = person_folder(self)
        f.render(self, ALL_PAGES)
        today, calendar = visible(f.read("today.html")), f.read("spend-calendar.html")
        holdings, budget = visible(f.read("holdings.html")), visible(f.read("budget.html"))
        # 3,450.81 - 3,600 on 22 December, before the salary: what safe to spend, the menu bar and the low say
        summary = json.loads(f.read("today.json"))
        self.assertEqual(summary["effective"], -149.19)
        self.assertEqual(summary["scenario_lows"], {"A": -149.19, "B": -149.19})
        self.assertIn("Safe to spend −$149.19 the lowest point of plan A (as things are) before the next income, "
                      "29 Dec", today)
        self.assertIn("On plan A (as things are), Current goes below zero on Tue 22 Dec 2026.", today)
        self.assertNotIn("3,450.81 the lowest", today)
        # two coffees of 3.45 on one day
        self.assertRegex(calendar, r'class="dn">3</span><span class="num amt">\$6\.90</span>')
        # 300 × 8.215: the price with its three decimals beside the value it makes
        self.assertRegex(holdings, r"ZZQX Index fund 300 \$8\.215 \$2,464\.50")
        # the two whole months before this one (September starts on the 14th): (100.00 + 139.99) / 2 = 119.995
        self.assertIn("2-month average", budget)
        self.assertNotIn("3-month average", budget)
        self.assertRegex(budget, r"Groceries \$0\.00 \$139\.99 \$120\.00")

    def test_money_texts(self):
        import pagelib
        cases = [
            # (name, function, value, text)
            ("a tie in decimal that binary holds below", pagelib.fmt_money, 19.995, "$20.00"),
            ("a tie in decimal that binary holds above", pagelib.fmt_money, 25.225, "$25.23"),
            ("the noise of a sum is no value", pagelib.fmt_money, (19.99 + 20.00) / 2, "$20.00"),
            ("half a cent below zero goes away from zero", pagelib.fmt_money, -0.005, "−$0.01"),
            ("less than half a cent is no amount", pagelib.fmt_money, -0.0049, "$0.00"),
            ("two decimals always", pagelib.fmt_money, 6.9, "$6.90"),
            ("a whole amount", lambda x: pagelib.fmt_money(x, cents=False), 1234.5, "$1,235"),
            ("a tight place keeps the cents below a thousand", pagelib.fmt_short, 6.9, "$6.90"),
            ("a tight place shortens thousands", pagelib.fmt_short, 2345.0, "$2.3k"),
            ("a price keeps its third decimal", pagelib.fmt_price, 8.215, "$8.215"),
            ("a price shows two at least", pagelib.fmt_price, 12.5, "$12.50"),
            ("a price to four decimals", pagelib.fmt_price, 0.123456, "$0.1235"),
            ("shares with the digits they have", pagelib.fmt_shares, 300, "300"),
            ("fractional shares to six decimals", pagelib.fmt_shares, 12.3456789, "12.345679"),
        ]
        for name, fn, value, text in cases:
            with self.subTest(name):
                self.assertEqual(fn(value), text)


class PersonsCurrency(unittest.TestCase):
    """The same folder drawn for a person in each locale: every page and the summary in that locale's money."""

    # (locale, the other currencies' symbols, safe to spend, the price, the holding, the coffees, the balance)
    CASES = [
        ("en_US", "£€", "−$149.19", "$8.215", "$2,464.50", "$6.90", "$3,450.81"),
        ("en_GB", "$€", "−£149.19", "£8.215", "£2,464.50", "£6.90", "£3,450.81"),
        ("de_DE", "$£", "−149,19\u00a0€", "8,215\u00a0€", "2.464,50\u00a0€", "6,90\u00a0€", "3.450,81\u00a0€"),
        ("fr_FR", "$£", "−149,19\u00a0€", "8,215\u00a0€", "2\u202f464,50\u00a0€", "6,90\u00a0€",
         "3\u202f450,81\u00a0€"),
    ]

    def test_each_locale(self):
        for money, others, safe, price, holding, coffees, balance in self.CASES:
            with self.subTest(money):
                f = person_folder(self)
                said = f.render(self, ALL_PAGES, money=money)
                pages = {name: f.read(name) for name in PAGE_FILES}
                for name, page in pages.items():
                    text = visible(page)
                    for symbol in others:
                        self.assertNotIn(symbol, text, name)
                    # the page's own script writes amounts (the ledger's totals) with the same forms
                    self.assertIn("var PU_MONEY=", page, name)
                forms = json.loads(MONEY_FORMS[money])
                script = re.search(r"var PU_MONEY=(\{.*?\});", pages["ledger.html"]).group(1)
                self.assertEqual(json.loads(script), {k: forms[k] for k in ("symbol", "decimal", "group", "before",
                                                                             "gap")})
                self.assertIn("Safe to spend %s" % safe, visible(pages["today.html"]))
                self.assertIn("%s %s" % (price, holding), visible(pages["holdings.html"]))
                self.assertIn('<span class="num amt">%s</span>' % coffees, pages["spend-calendar.html"])
                self.assertIn("Current checking %s" % balance, visible(pages["accounts.html"]))
                # the summary: what the tool says, and the figures the menu bar reads, alike in every locale
                self.assertEqual(said["gen_today.py"], "today: Current %s, 2 plan(s) over 40 days" % balance)
                self.assertEqual(json.loads(f.read("today.json"))["effective"], -149.19)

    def test_without_the_variable_the_tools_write_dollars(self):
        import tavlib
        for text in ("", "not json", "[]", '{"code": "GBP"}', MONEY_FORMS["en_GB"].replace('"."', '"12"')):
            with self.subTest(text=text):
                self.assertEqual(tavlib.money_forms(text), tavlib.DOLLARS)


if __name__ == "__main__":
    unittest.main()
