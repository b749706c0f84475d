"""A newcomer in Germany (fixtures/newcomer, its README works every figure by hand): three months of a current
account, a credit card and a savings account, written as German banks write their statements, imported as the
import sheet imports them, then every page drawn in de_DE, en_US and fr_FR. Safe to spend, the projection's low,
the months the budget page finds covered and the side each category is listed on are what the person works out."""
import html
import json
import os
import re
import shutil
import subprocess
import tempfile
import unittest

from tools_support import BIN_DIR, MONEY_FORMS, RENDER

FIXTURE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fixtures", "newcomer")
TODAY = "2026-12-16"
GIRO = "Umsatzanzeige_DE27500105175407324931_2026%s.csv"
CARD = "4998________1234_2026%s.csv"
SAVINGS = "26-%s-30-Tagesgeld.csv"
MONTHS = ("09", "10", "11")
ENDS = {"09": "30", "10": "31", "11": "30"}


def run(root, argv, money):
    env = {"HOME": os.path.join(os.path.dirname(root), "home"), "PATH": "/usr/bin:/bin", "LANG": "C.UTF-8",
           "PURSLET_ROOT": root, "PURSLET_THEME": "classic", "PURSLET_APP_BIN": "", "PURSLET_TODAY": TODAY,
           "PURSLET_MONEY": MONEY_FORMS[money]}
    p = subprocess.run(["/usr/bin/python3", "-I", os.path.join(BIN_DIR, argv[0])] + list(argv[1:]), cwd=root,
                       env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                       timeout=120)
    return p.returncode, p.stdout.decode("utf-8", "replace")


def visible(page):
    """What a person reads on a page: its text without scripts, styles and tags."""
    page = re.sub(r"<(script|style)\b.*?</\1>", " ", page, flags=re.S)
    return re.sub(r"[ \t\r\n]+", " ", html.unescape(re.sub(r"<[^>]+>", " ", page)))


# Each figure as each locale writes it (the README has them in German).
NB, NNB = "\u00a0", "\u202f"
FIGURES = {
    # value: (de_DE, en_US, fr_FR)
    4587.56: ("4.587,56" + NB + "€", "$4,587.56", "4" + NNB + "587,56" + NB + "€"),
    3387.56: ("3.387,56" + NB + "€", "$3,387.56", "3" + NNB + "387,56" + NB + "€"),
    -1050.00: ("−1.050,00" + NB + "€", "−$1,050.00", "−1" + NNB + "050,00" + NB + "€"),
    -119.99: ("−119,99" + NB + "€", "−$119.99", "−119,99" + NB + "€"),
    -250.00: ("−250,00" + NB + "€", "−$250.00", "−250,00" + NB + "€"),
    0.00: ("0,00" + NB + "€", "$0.00", "0,00" + NB + "€"),
    3250.00: ("3.250,00" + NB + "€", "$3,250.00", "3" + NNB + "250,00" + NB + "€"),
    13.75: ("13,75" + NB + "€", "$13.75", "13,75" + NB + "€"),
    13.12: ("13,12" + NB + "€", "$13.12", "13,12" + NB + "€"),
    180.22: ("180,22" + NB + "€", "$180.22", "180,22" + NB + "€"),
    158.61: ("158,61" + NB + "€", "$158.61", "158,61" + NB + "€"),
}
LOCALES = ("de_DE", "en_US", "fr_FR")


class Newcomer(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        """The data folder as the person leaves it after the import sheet: each month's three statements, a dry
        run and then the import, the two balances the sheet asks for typed in."""
        cls.base = tempfile.mkdtemp(prefix="purslet-newcomer-")
        cls.root = os.path.join(cls.base, "data")
        os.makedirs(os.path.join(cls.root, "ledger", "inbox"))
        os.mkdir(os.path.join(cls.base, "home"))
        for name in os.listdir(FIXTURE):
            if name.endswith(".json"):
                shutil.copy(os.path.join(FIXTURE, name), cls.root)
        cls.imported = {}
        for month in MONTHS:
            for pattern, account, kind in ((GIRO, "Girokonto", "--bank"), (CARD, "Kreditkarte", "--card"),
                                           (SAVINGS, "Tagesgeld", "--bank")):
                path = os.path.join(FIXTURE, "statements", pattern % month)
                for extra in (["--dry-run"], []):
                    status, out = run(cls.root, ["import_statements.py", path, "--json", "--account", account, kind]
                                      + extra, "de_DE")
                    assert status == 0, out
                cls.imported[pattern % month] = json.loads(out[out.index("{"):])["results"][0]
        for argv in (["Kreditkarte", "282.29", "--as-of", "2026-11-30", "--card"],
                     ["Tagesgeld", "11539.37", "--as-of", "2026-11-30"]):
            status, out = run(cls.root, ["import_statements.py", "balance"] + argv, "de_DE")
            assert status == 0, out

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.base, ignore_errors=True)

    def drawn(self, money):
        """Every page drawn for a person of the locale `money`, in a copy of the folder: {page: text}."""
        copy = tempfile.mkdtemp(prefix="purslet-newcomer-%s-" % money)
        self.addCleanup(shutil.rmtree, copy, True)
        root = os.path.join(copy, "data")
        shutil.copytree(self.root, root)
        os.mkdir(os.path.join(copy, "home"))
        for g in RENDER:
            status, out = run(root, [g], money)
            self.assertEqual(status, 0, "%s: %s" % (g, out))
        pages = {}
        for name in ("today.html", "plans.html", "budget.html", "today.json"):
            with open(os.path.join(root, name), encoding="utf-8") as f:
                pages[name] = f.read()
        return pages

    def test_each_statement_spans_the_month_it_states(self):
        for month in MONTHS:
            for pattern, account, check in ((GIRO, "Girokonto", "tied"), (CARD, "Kreditkarte", "unchecked"),
                                            (SAVINGS, "Tagesgeld", "unchecked")):
                with self.subTest(pattern % month):
                    got = self.imported[pattern % month]
                    self.assertEqual((got["ok"], got["account"], got["start"], got["end"], got["check"]),
                                     (True, account, "2026-%s-01" % month, "2026-%s-%s" % (month, ENDS[month]),
                                      check))
                    self.assertNotIn("USD", got.get("note", ""))

    def test_the_figures_worked_by_hand_in_each_locale(self):
        for money in LOCALES:
            with self.subTest(money):
                m = {value: texts[LOCALES.index(money)] for value, texts in FIGURES.items()}
                pages = self.drawn(money)
                summary = json.loads(pages["today.json"])
                self.assertEqual((summary["checking"], summary["effective"], summary["networth"]),
                                 (6007.55, 4587.56, 18332.13))
                self.assertEqual(summary["scenario_lows"], {"A": 4587.56, "B": 3387.56})
                self.assertEqual(summary["scenario_ends"], {"A": 8867.57, "B": 7667.57})

                # safe to spend counts the rent and the phone bill since the statement of 30 November, and the
                # page says so
                today = visible(pages["today.html"])
                self.assertIn("Safe to spend %s the lowest point of plan A (as things are) before the next income, "
                              "30 Dec" % m[4587.56], today)
                counted = ("The balance is of 30 Nov. Counted since, up to today: Miete %s (1 Dec), Telekom %s "
                           "(15 Dec); plan A: Zahnarzt %s (10 Dec); plan B: Zahnarzt %s (10 Dec)."
                           % (m[-1050.00], m[-119.99], m[-250.00], m[-250.00]))
                self.assertIn(counted, today)
                plans = visible(pages["plans.html"])
                self.assertIn(counted, plans)
                self.assertIn("lowest point %s 16 Dec" % m[4587.56], plans)
                self.assertIn("lowest point %s 20 Dec" % m[3387.56], plans)

                # every month of every account is covered by a statement that states it
                budget = visible(pages["budget.html"])
                for account in ("Girokonto", "Kreditkarte", "Tagesgeld"):
                    self.assertIn("%s ✓ every month covered through Mon 30 Nov 2026" % account, budget)
                self.assertNotRegex(budget, r"(Girokonto|Kreditkarte|Tagesgeld) needs")

                # money in is listed apart from where the money went, never as a cost
                went = budget[budget.index("Where the money went"):budget.index("Where the money came from")]
                came = budget[budget.index("Where the money came from"):budget.index("What is this?")]
                self.assertIn("Lebensmittel %s %s %s" % (m[0.00], m[180.22], m[158.61]), went)
                self.assertNotIn("Gehalt", went)
                self.assertNotIn("Zinsen", went)
                self.assertIn("Gehalt %s %s %s" % (m[0.00], m[3250.00], m[3250.00]), came)
                self.assertIn("Zinsen %s %s %s" % (m[0.00], m[13.75], m[13.12]), came)
                for moved in ("Transfer", "CC Payment"):
                    self.assertNotIn(moved, went + came)


class OwnMovesAsAPersonSeesThem(unittest.TestCase):
    """Money between a person's own accounts as they count it, on the budget page drawn from a ledger: in Germany a
    card's payment seen only on the card's side ("AUSGLEICH KREDITKARTE") is a card payment, never a refund or
    income, while money back on the current account ("Rückerstattung") is a refund, never income; in Brazil a PIX
    to one's own savings, both sides filed ("Eu Mesmo - minha poupança" out, "PIX TRANSF RECEBIDO EU MESMO" in),
    is a transfer, while the same amount from a friend the same day stays income."""

    HEADER = "key,date,account,amount,payee,memo,category,source,statement,feed_id\n"
    GERMANY = [
        ("2026-11-03", "Girokonto", "-1050.00", "Hausverwaltung Schmidt", "Miete November"),
        ("2026-11-06", "DKB Visa", "-366.51", "ARAL TANKSTELLE", ""),
        ("2026-11-09", "DKB Visa", "366.51", "AUSGLEICH KREDITKARTE", ""),
        ("2026-11-12", "Girokonto", "59.90", "ZALANDO SE", "Rückerstattung Bestellung 10442"),
        ("2026-11-14", "DKB Visa", "-84.20", "REWE SAGT DANKE", ""),
        ("2026-11-30", "Girokonto", "3250.00", "ACME GmbH", "Lohn/Gehalt 11/2026"),
    ]
    BRAZIL = [
        ("2026-11-05", "Conta Corrente", "-500.00", "Eu Mesmo - minha poupança", ""),
        ("2026-11-05", "Poupanca", "500.00", "PIX TRANSF RECEBIDO EU MESMO", ""),
        ("2026-11-05", "Conta Corrente", "500.00", "PIX RECEBIDO JOAO SILVA", ""),
        ("2026-11-10", "Conta Corrente", "-212.35", "SUPERMERCADO DIA", ""),
        ("2026-11-28", "Conta Corrente", "4200.00", "SALARIO EMPRESA X", ""),
    ]

    def came_in(self, rows):
        """The budget page's "Where the money came from", as the person reads it, and the categories of the
        rows."""
        base = tempfile.mkdtemp(prefix="purslet-own-moves-")
        self.addCleanup(shutil.rmtree, base, True)
        root = os.path.join(base, "data")
        os.makedirs(os.path.join(root, "ledger"))
        os.mkdir(os.path.join(base, "home"))
        with open(os.path.join(root, "ledger", "transactions.csv"), "w", encoding="utf-8") as f:
            f.write(self.HEADER + "".join("k%d,%s,%s,%s,%s,%s,,statement,,\n" % ((i,) + row)
                                          for i, row in enumerate(rows)))
        status, out = run(root, ["gen_budget.py"], "en_US")
        self.assertEqual(status, 0, out)
        with open(os.path.join(root, "budget.html"), encoding="utf-8") as f:
            budget = visible(f.read())
        came = budget[budget.index("Where the money came from"):]
        came = came[:came.index("What is this?")] if "What is this?" in came else came
        return came, budget

    def test_a_card_payment_on_the_card_side_and_a_refund(self):
        came, budget = self.came_in(self.GERMANY)
        self.assertIn("Income $0.00 $3,250.00", came)
        self.assertIn("Refund $0.00 $59.90", came)
        self.assertNotIn("366.51", came)
        self.assertNotIn("CC Payment", budget[budget.index("Where the money went"):])

    def test_a_pix_to_ones_own_savings(self):
        came, _budget = self.came_in(self.BRAZIL)
        self.assertIn("Income $0.00 $4,700.00", came)   # the salary and the friend's PIX, not the own move
        self.assertNotIn("Transfer", came)


if __name__ == "__main__":
    unittest.main()
