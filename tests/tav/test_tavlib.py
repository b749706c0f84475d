"""The shared module of the engine tools: money, dates, files, categories."""

import decimal
import json
import os
import shutil
import stat
import subprocess
import unittest

import tools_support
import tavlib


class InFolder(unittest.TestCase):
    def setUp(self):
        self.data = tools_support.DataFolder()
        self._old = os.environ.get("PURSLET_ROOT")
        os.environ["PURSLET_ROOT"] = self.data.root

    def tearDown(self):
        if self._old is None:
            os.environ.pop("PURSLET_ROOT", None)
        else:
            os.environ["PURSLET_ROOT"] = self._old
        self.data.cleanup()


class Amounts(unittest.TestCase):
    def test_amount_texts(self):
        cases = [
            ("plain", "12.5", 12.5),
            ("thousands comma", "1,234.56", 1234.56),
            ("dollar sign", "$1,234.56", 1234.56),
            ("leading minus", "-50", -50.0),
            ("parentheses mean negative", "(50)", -50.0),
            ("trailing minus", "50-", -50.0),
            ("plus and pound", "+ £1,100.00", 1100.0),
            ("decimal comma with dot thousands", "1.234,56", 1234.56),
            ("decimal comma", "-8,78", -8.78),
            ("apostrophe thousands", "11'373.94", 11373.94),
            ("credit suffix", "12.00 CR", 12.0),
            ("debit suffix", "12.00 DR", -12.0),
            ("unicode minus", "\u22123.5", -3.5),
            ("padded", "   -11,76", -11.76),
            ("minus before dollar", "-$5.00", -5.0),
            ("dollar before minus", "$-5.00", -5.0),
            ("dollar after", "12.50$", 12.5),
            ("euro after a decimal comma", "1.234,56 €", 1234.56),
        ]
        for name, text, want in cases:
            with self.subTest(name):
                self.assertEqual(tavlib.parse_amount(text), want)

    def test_not_amounts(self):
        for text in ["", "abc", "1.2.3x", "--", "Pending",
                     # a currency sign inside the digits
                     "1$2.00", "12.3$4", "1,0€00.00", "1,200$.50", "12 USD 34", "-1£2"]:
            with self.subTest(text):
                with self.assertRaises(ValueError):
                    tavlib.parse_amount(text)
                self.assertIsNone(tavlib.parse_amount(text, default=None))

    def test_typed_amounts(self):
        """The application's table of typed amounts, read in each locale's money forms as the application tells
        them (every locale of the table the forms table has): stored as the application stores them, or refused."""
        with open(os.path.join(tools_support.FIXTURES, "typed_amounts.json"), encoding="utf-8") as f:
            cases = json.load(f)["cases"]
        with open(os.path.join(tools_support.FIXTURES, "money_forms.json"), encoding="utf-8") as f:
            told = json.load(f)
        cases = [c for c in cases if c["locale"] in told]
        self.assertTrue({"en_US", "de_DE", "fr_FR", "en_IN"} <= {c["locale"] for c in cases})
        for c in cases:
            forms = tavlib.money_forms(told[c["locale"]])
            with self.subTest(c["case"], locale=c["locale"], text=c["text"]):
                if c["stored"] is None:
                    with self.assertRaises(ValueError):
                        tavlib.typed_amount(c["text"], forms)
                else:
                    self.assertEqual(tavlib.typed_amount(c["text"], forms), c["stored"])
                    # what is kept prints back as the same number
                    self.assertEqual(float(repr(tavlib.typed_amount(c["text"], forms))), c["stored"])
                if c["locale"] == "en_US" and c["stored"] is not None:   # no forms told: the dollars
                    self.assertEqual(tavlib.typed_amount(c["text"]), c["stored"])
        for other in (None, 12, 12.5):
            with self.assertRaises(ValueError):
                tavlib.typed_amount(other)

    def test_ties_round_as_in_the_application_and_the_pages(self):
        """The shared table of ties: whole cents half away from zero on the decimal value, in the tools' money,
        cents and rounded, in every tool's figures (the budget and the cards round through them), and in the pages'
        script (run with node where it is installed), whose money text is the tools' in each locale's forms."""
        import cardlib
        import pagelib
        from tavlib import budget
        with open(os.path.join(tools_support.FIXTURES, "money_ties.json"), encoding="utf-8") as f:
            cases = json.load(f)["cases"]
        for c in cases:
            amount, want = float(c["amount"]), float(c["cents"])
            with self.subTest(amount=c["amount"]):
                self.assertEqual(tavlib.money(amount), want)
                self.assertEqual(tavlib.rounded(amount), decimal.Decimal(c["cents"]))
                self.assertEqual(tavlib.cents(amount), round(want * 100))
                self.assertEqual(cardlib.totals([{"amount": amount}])[2], want)
                line = {"name": "x", "kind": "spend", "monthly": amount}
                self.assertEqual(budget.tidy_line(line)["monthly"], want)
        node = shutil.which("node")
        if not node:
            self.skipTest("node is not installed: the pages' script is checked by the application's page tests")
        with open(os.path.join(tools_support.FIXTURES, "money_forms.json"), encoding="utf-8") as f:
            told = json.load(f)
        script = ("var L={addEventListener:function(){}},window=L,document=L;%s;"
                  "var out=[],T=JSON.parse(process.argv[1]),F=JSON.parse(process.argv[2]);"
                  "T.forEach(function(a){out.push(puRound(+a,2).join('.'))});"
                  "Object.keys(F).forEach(function(k){window.PU_MONEY=JSON.parse(F[k]);"
                  "T.forEach(function(a){out.push(puFmt(+a))});out.push(puCount(1000147))});"
                  "process.stdout.write(JSON.stringify(out))" % pagelib.frame.BASE_JS)
        done = subprocess.run([node, "-e", script, json.dumps([c["amount"] for c in cases]), json.dumps(told)],
                              capture_output=True, timeout=60)
        self.assertEqual(done.returncode, 0, done.stderr)
        shown = iter(json.loads(done.stdout))
        for c in cases:
            self.assertEqual(next(shown), c["cents"].lstrip("-"), c["amount"])
        for name, forms in told.items():
            for c in cases:
                self.assertEqual(next(shown), tavlib.money_text(float(c["amount"]), forms=tavlib.money_forms(forms)),
                                 (name, c["amount"]))
            self.assertEqual(next(shown), tavlib.digits_text(1000147, 0, tavlib.money_forms(forms)), name)

    def test_money_rounds_to_cents_without_negative_zero(self):
        self.assertEqual(tavlib.money(0.1 + 0.2), 0.3)
        self.assertEqual(str(tavlib.money(-0.001)), "0.0")

    def test_dates(self):
        cases = [
            ("iso", "2024-01-05", False, "2024-01-05"),
            ("ofx stamp", "20240105120000.000[-5:EST]", False, "2024-01-05"),
            ("us slashes", "01/05/2024", False, "2024-01-05"),
            ("short year", "6/12/15", False, "2015-06-12"),
            ("day first asked", "01/05/2024", True, "2024-05-01"),
            ("day over twelve", "31/12/2022", False, "2022-12-31"),
            ("dotted is day first", "05.01.2024", False, "2024-01-05"),
            ("month name", "05-Jan-2024", False, "2024-01-05"),
            ("month first name", "Jan 5, 2024", False, "2024-01-05"),
        ]
        for name, text, dayfirst, want in cases:
            with self.subTest(name):
                self.assertEqual(tavlib.parse_date(text, dayfirst=dayfirst), want)
        self.assertIsNone(tavlib.parse_date("2024-02-30", default=None))
        self.assertIsNone(tavlib.parse_date("Pending", default=None))


class Files(InFolder):
    def test_broken_tav_names_line_and_column(self):
        self.data.write("tav.json", '{\n  "title": "x",\n  oops\n}\n')
        with self.assertRaises(tavlib.TavError) as ctx:
            tavlib.load_tav()
        self.assertIn("tav.json has a JSON error", str(ctx.exception))
        self.assertIn("line 3", str(ctx.exception))
        self.assertIn("column 3", str(ctx.exception))
        self.assertEqual(ctx.exception.code, "plan-unreadable")

    def test_missing_tav_is_empty_and_accounts_skip_comment(self):
        self.assertEqual(tavlib.load_tav(), {})
        self.data.write("accounts.json", json.dumps({"_comment": "names", "a1": "Checking", "a2": 5}))
        self.assertEqual(tavlib.load_accounts(), {"a1": "Checking"})

    def test_write_atomic_is_private_and_leaves_no_temp(self):
        p = self.data.path("ledger", "x.csv")
        tavlib.write_atomic(p, "a,b\n")
        tavlib.write_atomic(p, "a,b\n1,2\n")
        self.assertEqual(stat.S_IMODE(os.stat(p).st_mode), 0o600)
        self.assertEqual(stat.S_IMODE(os.stat(os.path.dirname(p)).st_mode), 0o700)
        self.assertEqual(os.listdir(os.path.dirname(p)), ["x.csv"])

    def test_cells_never_hold_line_breaks(self):
        text = tavlib.csv_text(["account", "payee"], [{"account": "A", "payee": "two\nlines, \"q\""}])
        self.assertEqual(text.split("\n")[0], "account,payee")
        self.assertEqual(len(text.strip().split("\n")), 2)


class Ledger(InFolder):
    def _ledger(self):
        tavlib.write_csv(tavlib.transactions_path(), tavlib.TRANSACTION_FIELDS, [
            {"key": "st:1", "date": "2024-03-02", "account": "Checking", "amount": "-4.50",
             "payee": "SAFEWAY #12", "source": "statement", "statement": "s1"},
            {"key": "sf:acc1:t9", "date": "2024-03-01", "account": "Old name", "amount": "-9.00",
             "payee": "SHELL OIL", "category": "Car", "source": "feed", "feed_id": "acc1"},
        ])
        self.data.write("accounts.json", json.dumps({"acc1": "Checking"}))
        tavlib.write_csv(os.path.join(tavlib.inbox_dir(), "20240303T000000Z" + tavlib.TRANSACTIONS_SUFFIX),
                         tavlib.INBOX_TRANSACTION_FIELDS, [
            {"key": "sf:acc1:t9", "date": "2024-03-01", "account_id": "acc1", "amount": "-9.00", "payee": "SHELL OIL"},
            {"key": "sf:acc1:t10", "date": "2024-03-02", "account_id": "acc1", "amount": "-4.50",
             "payee": "SAFEWAY STORE 12"},
            {"key": "sf:acc1:t11", "date": "2024-03-03", "account_id": "acc1", "amount": "-2.00",
             "payee": "COFFEE", "pending": "true"},
        ])

    def test_read_transactions_files_names_and_provisional(self):
        self._ledger()
        rows = tavlib.read_transactions()
        self.assertEqual([r["key"] for r in rows], ["sf:acc1:t9", "st:1", "sf:acc1:t11"])
        by = {r["key"]: r for r in rows}
        self.assertEqual(by["sf:acc1:t9"]["account"], "Checking")  # follows accounts.json
        self.assertEqual(by["sf:acc1:t9"]["category"], "Car")
        self.assertTrue(by["sf:acc1:t11"]["provisional"] and by["sf:acc1:t11"]["pending"])
        self.assertEqual(len(tavlib.read_transactions(include_provisional=False)), 2)

    def test_hand_edited_ledger_shapes(self):
        """The ledger is a file a person may edit: the reader takes each column by its name wherever it stands, as a
        dict per row would."""
        full = "key,date,account,amount,payee,memo,category,source,statement,feed_id\n"
        base = {"key": "k1", "date": "2024-03-02", "account": "Checking", "amount": -4.5, "payee": "SAFEWAY",
                "memo": "", "category": "", "source": "statement", "statement": "", "feed_id": "",
                "provisional": False, "pending": False, "kind": "bank"}
        cases = [
            ("as written", full + "k1,2024-03-02,Checking,-4.50,SAFEWAY,,,statement,,\n", [base]),
            ("columns moved, a BOM, spaces in names",
             "\ufeffpayee , amount,date,key,account\nSAFEWAY,-4.50,2024-03-02,k1,Checking\n", [base]),
            ("columns missing and a short row", "key,date,account,amount,payee,memo\nk1,2024-03-02,Checking,-4.50\n",
             [dict(base, payee="")]),
            ("cells past the header are not read",
             "key,date,account,amount,payee\nk1,2024-03-02,Checking,-4.50,SAFEWAY,extra,more\n", [base]),
            ("a name twice: the last one counts",
             "key,date,account,amount,payee,payee\nk1,2024-03-02,Checking,-4.50,OLD,SAFEWAY\n", [base]),
            ("blank lines and odd amounts",
             full + "\n\nk1,2024-03-02,Checking,nan,SAFEWAY,,,statement,,\nk2,2024-03-02,Checking,\"1,234.50\",X\n",
             [dict(base, amount=0.0), dict(base, key="k2", amount=1234.5, payee="X")]),
            ("a feed row takes its account's name",
             full + "k1,2024-03-02,Old,-4.50,SAFEWAY,,Car,feed,,acc1\n",
             [dict(base, account="Checking", category="Car", source="feed", feed_id="acc1")]),
            ("only a header", full, []),
            ("empty", "", []),
        ]
        self.data.write("accounts.json", json.dumps({"acc1": "Checking"}))
        for name, text, want in cases:
            with self.subTest(name):
                os.makedirs(tavlib.ledger_dir(), exist_ok=True)
                with open(tavlib.transactions_path(), "w", encoding="utf-8", newline="") as f:
                    f.write(text)
                self.assertEqual(tavlib.read_filed_transactions(), want)

    def test_latest_balances_newest_wins(self):
        tavlib.write_csv(tavlib.balances_path(), tavlib.BALANCE_FIELDS, [
            {"account": "Visa", "date": "2024-01-31", "balance": "-120.00", "kind": "credit", "source": "statement a"},
            {"account": "Checking", "date": "2024-01-31", "balance": "100.00", "kind": "checking", "source": "typed"},
            {"account": "Checking", "date": "2024-02-29", "balance": "150.00", "kind": "checking", "source": "typed"},
        ])
        self.data.write("accounts.json", json.dumps({"acc1": "Checking"}))
        tavlib.write_csv(os.path.join(tavlib.inbox_dir(), "20240101T000000Z" + tavlib.BALANCES_SUFFIX),
                         tavlib.INBOX_BALANCE_FIELDS,
                         [{"id": "acc1", "name": "Bank chk", "balance": "1.00", "date": "2024-03-01"}])
        tavlib.write_csv(os.path.join(tavlib.inbox_dir(), "20240305T000000Z" + tavlib.BALANCES_SUFFIX),
                         tavlib.INBOX_BALANCE_FIELDS,
                         [{"id": "acc1", "name": "Bank chk", "balance": "200.00", "date": "2024-03-05"}])
        b = tavlib.latest_balances()
        self.assertEqual(b["Checking"], {"balance": 200.0, "date": "2024-03-05", "kind": "checking", "source": "feed"})
        self.assertEqual(b["Visa"]["balance"], -120.0)
        self.assertEqual(b["Visa"]["kind"], "credit")

    def test_rows_after_the_stated_balance_are_added(self):
        # Joint: a February statement closing at 345.20 on its last row's day, then a March export without a
        # balance column; Visa owes 80 on its statement's end; Savings has a typed balance later than its rows.
        balances = [
            {"account": "Joint", "date": "2026-02-07", "balance": "345.20", "kind": "checking",
             "source": "statement feb"},
            {"account": "Visa", "date": "2026-02-28", "balance": "-80.00", "kind": "credit", "source": "statement v"},
            {"account": "Savings", "date": "2026-03-20", "balance": "1000.00", "kind": "savings", "source": "typed"},
        ]
        feb = ["k1,2026-02-02,Joint,-54.80,ZZQ SHOP,,,statement,feb,",
               "k2,2026-02-07,Joint,400.00,ZZQ PAY,,,statement,feb,"]
        march = ["m1,2026-03-02,Joint,1200.00,ZZQ PAY,,,statement,mar,",
                 "m2,2026-03-09,Joint,-632.10,ZZQ RENT,,,statement,mar,",
                 "m3,2026-03-15,Joint,-100.00,ZZQ SHOP,,,statement,mar,"]
        cases = [
            # (name, ledger rows, today, {account: (balance, date)})
            ("a later export without a balance adds its rows and moves the date", feb + march, "2026-03-20",
             {"Joint": (813.1, "2026-03-15"), "Visa": (-80.0, "2026-02-28"), "Savings": (1000.0, "2026-03-20")}),
            ("the statement's own rows are in its balance already", feb, "2026-03-20",
             {"Joint": (345.2, "2026-02-07")}),
            ("a row on the balance's own day is in it", feb + ["x1,2026-02-28,Visa,-15.00,ZZQ CAFE,,,statement,v,"],
             "2026-03-20", {"Visa": (-80.0, "2026-02-28")}),
            ("a card's purchase after its balance adds to what is owed",
             ["x1,2026-03-03,Visa,-20.00,ZZQ CAFE,,,statement,w,", "x2,2026-03-04,Visa,5.00,ZZQ RETURN,,,statement,w,"],
             "2026-03-20", {"Visa": (-95.0, "2026-03-04")}),
            ("rows older than a typed balance stay out", ["s1,2026-03-02,Savings,50.00,ZZQ INTEREST,,,statement,s,"],
             "2026-03-20", {"Savings": (1000.0, "2026-03-20")}),
            ("rows after today wait for their day", feb + march, "2026-03-10", {"Joint": (913.1, "2026-03-09")}),
            ("an account with rows and no balance gets none", ["z1,2026-03-02,Other,-5.00,ZZQ,,,statement,o,"],
             "2026-03-20", {"Other": None}),
        ]
        tavlib.write_csv(tavlib.balances_path(), tavlib.BALANCE_FIELDS, balances)
        for name, rows, today, want in cases:
            with self.subTest(name):
                with open(tavlib.transactions_path(), "w", encoding="utf-8", newline="") as f:
                    f.write(",".join(tavlib.TRANSACTION_FIELDS) + "\n" + "".join(r + "\n" for r in rows))
                got = tavlib.latest_balances(today=today)
                for account, figure in want.items():
                    self.assertEqual((got[account]["balance"], got[account]["date"]) if account in got else None,
                                     figure, account)


class Categories(unittest.TestCase):
    def test_order_of_decisions(self):
        rules = [{"match": "safeway", "category": "Food"}, {"match": "safeway fuel", "category": "Car"}]
        cases = [
            ("hand category stands", {"payee": "SAFEWAY", "amount": -1, "category": "Gifts"}, "Gifts"),
            ("rule before built-in", {"payee": "SAFEWAY #1", "amount": -1}, "Food"),
            ("longer rule wins", {"payee": "SAFEWAY FUEL 12", "amount": -1}, "Car"),
            ("built-in merchant", {"payee": "SHELL OIL 5744", "amount": -1}, "Gas"),
            ("word boundary", {"payee": "SHELLFISH SHACK", "amount": -1}, "Uncategorized"),
            ("card payment", {"payee": "PAYMENT THANK YOU", "amount": 300}, "CC Payment"),
            ("own transfer", {"payee": "Online Transfer to SAV 1234", "amount": -100}, "Transfer"),
            ("money in", {"payee": "ACME CORP", "amount": 1000}, "Income"),
        ]
        for name, row, want in cases:
            with self.subTest(name):
                self.assertEqual(tavlib.categorize(row, rules), want)

    def test_money_back_is_a_refund_on_every_account(self):
        cases = [
            # (name, row, category)
            ("a bank account's refund", {"payee": "REFUND ONLINE STORE", "amount": 24.99, "kind": "bank"}, "Refund"),
            ("a web service's refund named in the memo",
             {"payee": "ZZQ CLOUD", "memo": "Refund: ZZQ CLOUD (650-3198939, US)", "amount": 8.78, "kind": "bank"},
             "Refund"),
            ("a return", {"payee": "ZZQ STORE RETURN", "amount": 12.5, "kind": "bank"}, "Refund"),
            ("a reversal", {"payee": "ACH REVERSAL ZZQ", "amount": 40, "kind": "bank"}, "Refund"),
            ("refunded, in lower case", {"payee": "order 1182 refunded", "amount": 3, "kind": "bank"}, "Refund"),
            ("the word inside another word", {"payee": "RETURNPATH INC", "amount": 900, "kind": "bank"}, "Income"),
            ("the word inside another word, again", {"payee": "ZZQ NONREFUNDABLE DEPOSIT", "amount": 50,
                                                      "kind": "bank"}, "Income"),
            ("pay is still income", {"payee": "ACME CORP", "amount": 1000, "kind": "bank"}, "Income"),
            ("money out naming a return is not a refund", {"payee": "ZZQ RETURN SHIPPING", "amount": -7.5,
                                                           "kind": "bank"}, "Uncategorized"),
            ("money in on a card", {"payee": "ZZQ STORE", "amount": 10, "kind": "card"}, "Refund"),
            ("a known merchant's refund stays with the merchant",
             {"payee": "SAFEWAY REFUND", "amount": 4, "kind": "bank"}, "Groceries"),
        ]
        for name, row, want in cases:
            with self.subTest(name):
                self.assertEqual(tavlib.categorize(row, []), want)

    def test_payee_keys(self):
        for payee, want in [("SAFEWAY #1234 OAKLAND", "safeway"), ("SQ *BLUE BOTTLE COFFEE", "blue bottle"),
                            ("POS DEBIT CORNER DELI 0423", "corner deli"), ("AMAZON.COM*AB12CD", "amazon")]:
            with self.subTest(payee):
                self.assertEqual(tavlib.payee_key(payee), want)


class ModulesByTopic(unittest.TestCase):
    """tavlib finds each name in the module of its topic, loading that module when a name of it is first asked for."""

    def test_every_name_the_tools_use_is_found(self):
        import ast
        files = [os.path.join(tools_support.TAV_DIR, "purslet")]
        for folder, dirs, names in os.walk(tools_support.BIN_DIR):
            dirs[:] = [d for d in dirs if d != "__pycache__"]
            files += [os.path.join(folder, n) for n in names if n.endswith(".py")]
        used = set()
        for path in files:
            with open(path, encoding="utf-8") as f:
                tree = ast.parse(f.read(), path)
            used |= {node.attr for node in ast.walk(tree) if isinstance(node, ast.Attribute)
                     and isinstance(node.value, ast.Name) and node.value.id == "tavlib"}
        self.assertIn("read_transactions", used)
        self.assertEqual(sorted(name for name in used if not hasattr(tavlib, name)), [])
        with self.assertRaises(AttributeError):
            tavlib.no_such_helper  # noqa: B018

    def test_a_tool_loads_only_the_modules_it_asks_for(self):
        import subprocess
        import sys
        probe = ("import sys; sys.path.insert(0, %r); import tavlib; tavlib.data_root(); tavlib.json_dumps({}); "
                 "print(sorted(m for m in sys.modules if m.startswith('tavlib')))" % tools_support.BIN_DIR)
        out = subprocess.run([sys.executable, "-I", "-c", probe], capture_output=True, text=True, check=True).stdout
        self.assertEqual(out.strip(), "['tavlib', 'tavlib.core']")


if __name__ == "__main__":
    unittest.main()
