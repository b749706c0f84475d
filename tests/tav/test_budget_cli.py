"""The budget tool: guesses, actual spending, mapping a category onto a line, and imports."""

import contextlib
import io
import json
import os
import stat
import unittest
import zipfile

import tools_support
from tools_support import rule_a, last_line

import tavlib

TOOL = "budget_cli.py"
FIELDS = tavlib.TRANSACTION_FIELDS


class Folder(tools_support.DataFolder):
    today = "2026-05-14"

    def env(self):
        env = super().env()
        env["PURSLET_TODAY"] = self.today
        return env

    def ledger(self, rows):
        lines = [",".join(FIELDS)]
        for i, (day, amount, payee, category) in enumerate(rows):
            lines.append(",".join(["k%d" % i, day, "Checking", "%.2f" % amount, payee, "", category,
                                   "statement", "s1", ""]))
        self.write("ledger/transactions.csv", "\n".join(lines) + "\n")

    def budget(self):
        return json.loads(self.read("budget.json"))


class ToolCase(unittest.TestCase):
    def setUp(self):
        self.data = Folder()

    def tearDown(self):
        self.data.cleanup()

    def run_tool(self, *args):
        return self.data.run(TOOL, *args)


class Guess(ToolCase):
    def test_guesses(self):
        cases = [
            # name, taken, income, categories, kind
            ("Groceries", "", False, ["Groceries"], "spend"),
            ("Groceries", "Groceries", False, [], "spend"),
            ("Eating out", "", False, ["Dining", "Coffee"], "spend"),
            ("Car Insurance", "", False, ["Insurance"], "spend"),
            ("Emergency fund", "", False, [], "saving"),
            ("Paycheck", "", False, ["Income"], "income"),
            ("Salary", "", True, ["Income"], "income"),
            ("Salary", "Income|Rent", True, ["Salary"], "income"),
            ("Netflix", "", False, ["Subscriptions"], "spend"),
            ("Zzyzx", "", False, [], "spend"),
        ]
        for name, taken, income, cats, kind in cases:
            with self.subTest(name=name, taken=taken):
                args = ["guess", name, taken] + (["--income"] if income else [])
                reply = rule_a(*self.run_tool(*args))
                self.assertEqual(reply, {"categories": cats, "saving": kind == "saving", "kind": kind})

    def test_a_payee_the_ledger_knows_tells_its_category(self):
        self.data.ledger([("2026-04-02", -49, "BLUE CEDAR YOGA", "Fitness")])
        reply = rule_a(*self.run_tool("guess", "Blue Cedar", ""))
        self.assertEqual(reply["categories"], ["Fitness"])

    def test_wrong_arguments_print_usage_not_json(self):
        status, out = self.run_tool("guess", "Groceries")
        self.assertNotEqual(status, 0)
        self.assertIn("usage", last_line(out))


class Suggest(ToolCase):
    def test_spending_over_complete_months(self):
        rows = []
        # January starts on the 10th: partial. February to April are complete; May is this month.
        rows.append(("2026-01-10", -999, "SAFEWAY", ""))
        for m in ("02", "03", "04"):
            rows += [("2026-%s-01" % m, 3000, "ACME PAYROLL", ""),
                     ("2026-%s-03" % m, -1650, "RENT PAYMENT", "Rent"),
                     ("2026-%s-05" % m, -100, "SAFEWAY", ""),
                     ("2026-%s-06" % m, -500, "TRANSFER TO SAVINGS", ""),
                     ("2026-%s-07" % m, -30, "MYSTERY SHOP 9", ""),
                     ("2026-%s-28" % m, 20, "SAFEWAY REFUND", "Groceries")]
        rows.append(("2026-05-02", -777, "SAFEWAY", ""))
        self.data.ledger(rows)
        reply = rule_a(*self.run_tool("suggest"))
        self.assertEqual((reply["months"], reply["complete"]), (5, 3))
        cats = {c["category"]: c["monthly"] for c in reply["categories"]}
        self.assertEqual(cats, {"Rent": 1650.0, "Groceries": 80.0})
        self.assertEqual([c["category"] for c in reply["categories"]], ["Rent", "Groceries"])
        self.assertEqual(reply["income_categories"], [{"category": "Income", "monthly": 3000.0}])
        self.assertAlmostEqual(reply["uncategorized"], 30.0)
        self.assertAlmostEqual(reply["income"], 3000.0)

    def test_months_without_data_count_for_nothing(self):
        # Statements of autumn 2024 and of February and March 2026, the bank feed's rows in April and May: five
        # whole months of data between September 2024 and May 2026, and May is this month.
        self.data.write("ledger/statements.csv", ",".join(tavlib.STATEMENT_FIELDS) + "\n" +
                        "old,old.csv,Checking,bank,2024-09-01,2024-10-29,6,6,tied,csv,,,a,2024-11-02T00:00:00Z\n"
                        "new,new.csv,Checking,bank,2026-02-02,2026-03-31,6,6,tied,csv,,,b,2026-04-02T00:00:00Z\n")
        lines = [",".join(FIELDS)]
        months = [("2024-09", "old"), ("2024-10", "old"), ("2026-02", "new"), ("2026-03", "new"), ("2026-04", "")]
        for ym, sid in months:
            source = "statement" if sid else "feed"
            for day, amount, payee, category in (("02", 3000, "ACME PAYROLL", "Income"),
                                                 ("05", -1650, "RENT PAYMENT", "Rent"),
                                                 ("27", -100, "SAFEWAY", "Groceries")):
                lines.append(",".join(["%s-%s" % (ym, day), "%s-%s" % (ym, day), "Checking", "%.2f" % amount, payee,
                                       "", category, source, sid, ""]))
        lines.append("2026-04-30,2026-04-30,Checking,-5.00,COFFEE,,Dining,feed,,")
        lines.append("2026-05-03,2026-05-03,Checking,-999.00,SAFEWAY,,Groceries,feed,,")
        self.data.write("ledger/transactions.csv", "\n".join(lines) + "\n")
        reply = rule_a(*self.run_tool("suggest"))
        self.assertEqual((reply["months"], reply["complete"]), (6, 5))
        self.assertEqual({c["category"]: c["monthly"] for c in reply["categories"]},
                         {"Rent": 1650.0, "Groceries": 100.0, "Dining": 1.0})
        self.assertEqual(reply["income_categories"], [{"category": "Income", "monthly": 3000.0}])

    def test_no_complete_month_averages_the_partial_ones(self):
        self.data.ledger([("2026-05-03", -90, "SAFEWAY", "")])
        reply = rule_a(*self.run_tool("suggest"))
        self.assertEqual((reply["months"], reply["complete"]), (1, 0))
        self.assertEqual(reply["categories"], [{"category": "Groceries", "monthly": 90.0}])

    def test_empty_ledger(self):
        reply = rule_a(*self.run_tool("suggest"))
        self.assertEqual(reply["months"], 0)
        self.assertEqual(reply["categories"], [])

    def test_the_kept_columns_give_the_figures_of_the_pages_reading(self):
        """suggest sums a few columns straight from ledger/.columns when they hold the ledger as it is and no bank
        feed row waits; its reply is the same bytes as from the pages' reading of the ledger, and anything the kept
        columns do not follow sends it to that reading."""
        import budget_cli
        import pagelib
        from tavlib import columns

        def inbox_row():
            self.data.write("ledger/inbox/2026-12-10-simplefin-transactions.csv",
                            ",".join(tavlib.INBOX_TRANSACTION_FIELDS) + "\n"
                            "sf:1,2026-11-20,ACT-1,Checking,-44.44,CORNER SHOP,,false,\n")

        cases = [
            # what changed after the columns were kept, whether they are still read straight
            ("nothing", None, True),
            ("a rule", lambda: tavlib.save_rules([{"match": "mystery", "category": "Hobbies"}]), False),
            ("a bank feed row waiting", inbox_row, False),
            ("a row added to the ledger", lambda: self.data.write(
                "ledger/transactions.csv", self.data.read("ledger/transactions.csv") +
                "n1,2026-10-09,Checking,-0.70,MYSTERY SHOP,,,statement,s1,\n"), False),
        ]
        # (a file kept right after the ledger changed is checked by the ledger's bytes)
        for name, change, straight in cases:
            with self.subTest(name):
                self.data.cleanup()
                self.data = Folder()
                os.environ.update(PURSLET_ROOT=self.data.root, PURSLET_TODAY="2026-12-14")
                self.addCleanup(os.environ.pop, "PURSLET_ROOT", None)
                self.addCleanup(os.environ.pop, "PURSLET_TODAY", None)
                rows = []
                # amounts whose sums depend on their order, rows of days no page shows, a day after today
                for m in range(6, 12):
                    for d in range(1, 29, 3):
                        rows += [("2026-%02d-%02d" % (m, d), -0.1 * d, "SAFEWAY", ""),
                                 ("2026-%02d-%02d" % (m, d), -0.3 - m / 7, "MYSTERY SHOP", "Dining"),
                                 ("2026-%02d-%02d" % (m, d), 1000 / 3, "ACME PAYROLL", "")]
                rows += [("9999-12-31", -5000, "SAFEWAY", ""), ("2026-10-32", -7000, "SAFEWAY", ""),
                         ("2026-12-20", -9000, "SAFEWAY", ""), ("2026-12-02", 0.1, "MYSTERY SHOP", "")]
                self.data.ledger(rows)
                with tavlib.ledger_lock():
                    tavlib.refresh_columns()
                if change:
                    change()
                today = pagelib.today()
                # read straight: only the columns it sums (else the pages' reading keeps the columns anew, and the
                # reply below is read straight from those)
                self.assertEqual(len(budget_cli.suggest_columns(today)[0].texts) == 3, straight)
                out = io.StringIO()
                with contextlib.redirect_stdout(out):
                    self.assertEqual(budget_cli.cmd_suggest(), 0)
                os.remove(columns.columns_path())
                want = budget_cli.spending(pagelib.ledger_columns(True), today,
                                           tavlib.read_csv(tavlib.statements_path()))
                self.assertEqual(out.getvalue(), tavlib.json_dumps(want) + "\n")
                self.assertGreater(want["complete"], 0)


class Add(ToolCase):
    BUDGET = {
        "lines": [
            {"name": "Food", "kind": "spend", "saving": False, "monthly": 600, "categories": ["Groceries", "Dining"]},
            {"name": "Auto", "kind": "spend", "saving": False, "monthly": 150, "categories": ["Gas", "Toll"],
             "parts": [{"name": "Gas", "monthly": 100, "categories": ["Gas"]},
                       {"name": "Toll", "monthly": 50, "categories": ["Toll"]}]},
            {"name": "Pay", "kind": "income", "saving": False, "monthly": 3000, "categories": ["Income"]},
            {"name": "Rainy day", "kind": "saving", "saving": True, "monthly": 200, "categories": []},
        ],
        "income": 3000,
        "colour": {"kept": True},
    }

    def setUp(self):
        super().setUp()
        self.data.write("budget.json", json.dumps(self.BUDGET))

    def lines(self):
        return {l["name"]: l for l in self.data.budget()["lines"]}

    def holders(self, category):
        """Where the category is counted: (line,) for a whole line, (line, part) for a part of a split line."""
        out = []
        for l in self.data.budget()["lines"]:
            if l.get("parts"):
                out += [(l["name"], p["name"]) for p in l["parts"] if category in p["categories"]]
            elif category in l["categories"]:
                out.append((l["name"],))
        return out

    def test_one_owner(self):
        cases = [
            # arguments, the one place the category is counted afterwards
            (["Auto", "Dining"], ("Auto", "Dining")),
            (["Auto", "Dining", "Toll"], ("Auto", "Toll")),
            (["Food", "Gas"], ("Food",)),
            (["Auto", "Groceries", "Parking"], ("Auto", "Parking")),
            (["Fun", "Cinema"], ("Fun",)),
            (["Pay", "Bonus"], ("Pay",)),
        ]
        for args, where in cases:
            with self.subTest(args=args):
                self.data.write("budget.json", json.dumps(self.BUDGET))
                status, out = self.run_tool("add", *args)
                self.assertEqual(status, 0, out)
                self.assertEqual(self.holders(args[1]), [where])
                budget = self.data.budget()
                auto = next(l for l in budget["lines"] if l["name"] == "Auto")
                # a split line's amount and categories are its parts'
                self.assertEqual(auto["monthly"], 150)
                self.assertEqual(auto["categories"], [c for p in auto["parts"] for c in p["categories"]])
                self.assertEqual(budget["colour"], {"kept": True})

    def test_empty_category_does_nothing(self):
        before = self.data.read("budget.json")
        status, out = self.run_tool("add", "Food", "")
        self.assertEqual(status, 0, out)
        self.assertEqual(self.data.read("budget.json"), before)

    def test_written_privately_and_whole(self):
        self.assertEqual(self.run_tool("add", "Food", "Coffee")[0], 0)
        mode = stat.S_IMODE(os.stat(self.data.path("budget.json")).st_mode)
        self.assertEqual(mode, 0o600)
        text = self.data.read("budget.json")
        self.assertEqual(json.loads(text), json.loads(json.dumps(json.loads(text), sort_keys=True)))
        self.assertEqual([n for n in os.listdir(self.data.root) if n.endswith(".tmp")], [])

    def test_unreadable_budget_is_not_overwritten(self):
        for text in ["{not json", "[1, 2]", '{"lines": [1, {"name": "Food"}]}']:
            with self.subTest(text=text):
                self.data.write("budget.json", text)
                status, out = self.run_tool("add", "Food", "Coffee")
                self.assertNotEqual(status, 0)
                self.assertTrue(last_line(out).startswith("error: budget.json"), out)
                self.assertEqual(self.data.read("budget.json"), text)

    def test_saving_line_takes_no_category(self):
        status, out = self.run_tool("add", "Rainy day", "Groceries")
        self.assertNotEqual(status, 0)
        self.assertIn("Groceries", self.lines()["Food"]["categories"])


def write_xlsx(path, rows, shared=True):
    """A minimal workbook: one sheet, text cells through the shared strings (or inline)."""
    strings = []
    sheet_rows = []
    for r, row in enumerate(rows, 1):
        cells = []
        for c, value in enumerate(row):
            ref = "%s%d" % (chr(65 + c), r)
            if isinstance(value, (int, float)):
                cells.append('<c r="%s"><v>%s</v></c>' % (ref, value))
            elif shared:
                strings.append(value)
                cells.append('<c r="%s" t="s"><v>%d</v></c>' % (ref, len(strings) - 1))
            else:
                cells.append('<c r="%s" t="inlineStr"><is><t>%s</t></is></c>' % (ref, value))
        sheet_rows.append('<row r="%d">%s</row>' % (r, "".join(cells)))
    ns = 'xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"'
    rel = 'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"'
    with zipfile.ZipFile(path, "w") as z:
        z.writestr("xl/workbook.xml", '<workbook %s %s><sheets><sheet name="Budget" sheetId="1" r:id="rId1"/>'
                   '</sheets></workbook>' % (ns, rel))
        z.writestr("xl/_rels/workbook.xml.rels",
                   '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
                   '<Relationship Id="rId1" Target="worksheets/budget.xml" Type="worksheet"/></Relationships>')
        z.writestr("xl/worksheets/budget.xml", '<worksheet %s><sheetData>%s</sheetData></worksheet>'
                   % (ns, "".join(sheet_rows)))
        if shared:
            z.writestr("xl/sharedStrings.xml", '<sst %s>%s</sst>' % (
                ns, "".join("<si><t>%s</t></si>" % s for s in strings)))


class Import(ToolCase):
    WANT = {"Salary": (4000.0, "income"), "Rent": (1650.0, "spend"), "Groceries": (600.0, "spend"),
            "Car insurance": (100.0, "spend"), "Rainy day fund": (250.0, "saving")}

    def imported(self, name, content=None, writer=None):
        path = os.path.join(self.data.base, name)
        if writer:
            writer(path)
        else:
            with open(path, "w", encoding="utf-8") as f:
                f.write(content)
        status, out = self.run_tool("import", path)
        return status, out

    def check(self, status, out):
        self.assertEqual(status, 0, out)
        lines = {l["name"]: (l["monthly"], l["kind"]) for l in self.data.budget()["lines"]}
        self.assertEqual(lines, self.WANT)
        budget = self.data.budget()
        self.assertEqual(budget["income"], 4000)
        self.assertIn("5 lines", out)

    def test_formats(self):
        rows = [["Budget 2026"], ["Category", "Monthly", "Type"], ["Salary", 4000, "Income"],
                ["Rent", 1650, "Expense"], ["Groceries", "$600.00", "Expense"], ["Car insurance", "1,200/yr", "Expense"],
                ["Rainy day fund", 250, "Savings"], ["Total", 7600, ""]]
        csv_text = "\n".join(",".join('"%s"' % c if "," in str(c) else str(c) for c in r) for r in rows)
        tsv_text = "\n".join("\t".join(str(c) for c in r) for r in rows)
        text_list = ("Income\nSalary 4,000\n\nExpenses\nRent: $1,650\nGroceries 600 a month\n"
                     "Car insurance 1200 a year\nSavings\nRainy day fund — 250\nTotal 7600\n")
        cases = [("budget.xlsx", None, lambda p: write_xlsx(p, rows)),
                 ("inline.xlsx", None, lambda p: write_xlsx(p, rows, shared=False)),
                 ("budget.csv", csv_text, None), ("budget.tsv", tsv_text, None), ("budget.txt", text_list, None)]
        for name, content, writer in cases:
            with self.subTest(name=name):
                if os.path.exists(self.data.path("budget.json")):
                    os.remove(self.data.path("budget.json"))
                self.check(*self.imported(name, content, writer))
                self.assertEqual(self.data.budget()["source"], "imported from %s" % name)

    def test_updates_existing_lines_and_keeps_the_rest(self):
        self.data.write("budget.json", json.dumps({"lines": [{"name": "rent", "kind": "spend", "monthly": 1500,
                                                              "categories": ["Rent"]}], "mine": [1]}))
        status, out = self.imported("b.txt", "Rent 1700\nGroceries 500\n")
        self.assertEqual(status, 0, out)
        budget = self.data.budget()
        self.assertEqual([(l["name"], l["monthly"], l["categories"]) for l in budget["lines"]],
                         [("rent", 1700, ["Rent"]), ("Groceries", 500, ["Groceries"])])
        self.assertEqual(budget["mine"], [1])
        self.assertIn("1 added, 1 updated", out)

    def sheets(self, rows):
        """The same table as a CSV, a TSV and an .xlsx workbook: (name, text or None, writer or None)."""
        csv_text = "\n".join(",".join('"%s"' % c if "," in str(c) else str(c) for c in r) for r in rows) + "\n"
        tsv_text = "\n".join("\t".join(str(c) for c in r) for r in rows) + "\n"
        return [("budget.csv", csv_text, None), ("budget.tsv", tsv_text, None),
                ("budget.xlsx", None, lambda p: write_xlsx(p, rows))]

    def test_every_line_with_an_amount_is_read_or_refused_by_name(self):
        """A period given twice (the amount column's heading and the period column) is refused, as a cell's own
        period against the period column is; "biweekly", "per annum" and "a day" are read; an amount in words no
        period reads refuses its line rather than passing for a section's heading."""
        cases = [
            ("a monthly column with a yearly period", [["Category", "Monthly", "Period"], ["Rent", 100, "Yearly"]],
             'the amount of Rent is in the column "Monthly" but its period is "Yearly"'),
            ("a yearly column with a monthly period", [["Category", "Yearly", "Period"], ["Rent", 1200, "Monthly"]],
             'the amount of Rent is in the column "Yearly" but its period is "Monthly"'),
            ("a per month column with a weekly period", [["Category", "Per month", "Period"], ["Food", 150, "weekly"]],
             'the amount of Food is in the column "Per month" but its period is "weekly"'),
            ("a yearly column with a yearly period", [["Category", "Yearly", "Period"], ["Rent", 1200, "yearly"]],
             {"Rent": 100.0}),
            ("an amount column with a weekly period", [["Category", "Amount", "Period"], ["Food", 150, "weekly"]],
             {"Food": 650.0}),
            ("periods of two weeks, a year and a day", [["Category", "Amount"], ["Car", "400 biweekly"],
                                                        ["Insurance", "1,200 per annum"], ["Coffee", "6 a day"],
                                                        ["Gym", "30 bi-weekly"]],
             {"Car": 866.67, "Insurance": 100.0, "Coffee": 182.5, "Gym": 65.0}),
            ("a period column of two weeks and of days", [["Category", "Amount", "Period"], ["Car", 400, "biweekly"],
                                                          ["Coffee", 6, "daily"]],
             {"Car": 866.67, "Coffee": 182.5}),
            ("an amount in a period no one reads", [["Category", "Amount"], ["Rent", 1650], ["Gym", "120 a quarter"]],
             'the amount of Gym is "120 a quarter", which does not read as an amount'),
            ("an amount in a period no one reads, without a header", [["Rent", 1650], ["Gym", "120 a quarter"]],
             'the amount of Gym is "120 a quarter", which does not read as an amount'),
        ]
        for case, rows, want in cases:
            for name, content, writer in self.sheets(rows):
                with self.subTest(case, file=name):
                    if self.data.exists("budget.json"):
                        os.remove(self.data.path("budget.json"))
                    status, out = self.imported(name, content, writer)
                    if isinstance(want, str):
                        self.assertEqual(status, 1, out)
                        self.assertIn(want, last_line(out))
                        self.assertFalse(self.data.exists("budget.json"))
                    else:
                        self.assertEqual(status, 0, out)
                        self.assertEqual({l["name"]: round(l["monthly"], 2) for l in self.data.budget()["lines"]},
                                         want)

    def test_amounts_written_the_european_way(self):
        """A file split by ";" writes "1.650" for 1,650 and "12,50" for 12.50; so does one saved as Windows-1252
        with a euro sign."""
        cases = [
            ("decimal commas", "Category;Amount\nRent;1.650\nFood;412,50\n".encode("utf-8"),
             {"Rent": 1650.0, "Food": 412.5}),
            ("Windows-1252, a euro sign and a year", "Category;Amount\nInsurance;€1.200 a year\nRent;1.650\n"
             .encode("cp1252"), {"Insurance": 100.0, "Rent": 1650.0}),
            ("points for cents", "Category;Amount\nRent;1650.00\nFood;412.50\n".encode("utf-8"),
             {"Rent": 1650.0, "Food": 412.5}),
        ]
        for case, raw, want in cases:
            with self.subTest(case):
                if self.data.exists("budget.json"):
                    os.remove(self.data.path("budget.json"))
                path = os.path.join(self.data.base, "budget.csv")
                with open(path, "wb") as f:
                    f.write(raw)
                status, out = self.run_tool("import", path)
                self.assertEqual(status, 0, out)
                self.assertEqual({l["name"]: round(l["monthly"], 2) for l in self.data.budget()["lines"]}, want)

    def test_broken_files(self):
        cases = [("broken.xlsx", "PK\x03\x04 not really a zip"), ("empty.csv", "Name,Note\nRent,soon\n"),
                 ("old.xls", "\xd0\xcf\x11\xe0"), ("nothing.txt", "just words\n")]
        for name, content in cases:
            with self.subTest(name=name):
                status, out = self.imported(name, content)
                self.assertNotEqual(status, 0)
                self.assertTrue(last_line(out).startswith("error:"), out)
                self.assertNotIn("Traceback", out)
                self.assertFalse(self.data.exists("budget.json"))


if __name__ == "__main__":
    unittest.main()
