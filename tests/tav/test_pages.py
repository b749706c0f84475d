"""The page generators: every page on an empty and on a small data folder, self-contained pages, escaping of text
from the data, the budget page's messages, failures with a readable last line."""
import glob
import html.parser
import json
import os
import re
import shutil
import stat
import subprocess
import sys
import tempfile
import unittest

from tools_support import MONEY_FORMS

TAV_DIR = os.environ.get("PURSLET_TAV_DIR") or os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tav")
BIN = os.path.join(TAV_DIR, "bin")
FIXTURE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fixtures", "pages")
if BIN not in sys.path:
    sys.path.insert(0, BIN)

TODAY = "2026-12-14"
GENERATORS = {"gen_spend_calendar.py": "spend-calendar.html", "gen_ledger.py": "ledger.html",
              "gen_holdings.py": "holdings.html", "gen_accounts.py": "accounts.html", "gen_budget.py": "budget.html"}


class Folder:
    def __init__(self, fixture=None):
        self.base = tempfile.mkdtemp(prefix="purslet-pages-")
        self.root = os.path.join(self.base, "data")
        if fixture:
            shutil.copytree(fixture, self.root)
        else:
            os.mkdir(self.root, 0o700)

    def run(self, script, *args, theme="classic", money=None):
        env = {"HOME": os.path.join(self.base, "home"), "PATH": "/usr/bin:/bin", "LANG": "en_US.UTF-8",
               "PURSLET_ROOT": self.root, "PURSLET_THEME": theme, "PURSLET_APP_BIN": "", "PURSLET_TODAY": TODAY}
        if money:
            env["PURSLET_MONEY"] = money
        p = subprocess.run(["/usr/bin/python3", "-I", os.path.join(BIN, script), *args], cwd=self.root, env=env,
                           stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=60)
        return p.returncode, p.stdout.decode("utf-8", "replace")

    def render(self, theme="classic"):
        for g in GENERATORS:
            rc, out = self.run(g, theme=theme)
            if rc != 0:
                raise AssertionError("%s failed: %s" % (g, out))

    def read(self, name):
        with open(os.path.join(self.root, name), encoding="utf-8") as f:
            return f.read()

    def cleanup(self):
        shutil.rmtree(self.base, ignore_errors=True)


class Elements(html.parser.HTMLParser):
    """Every start tag with its attributes, and the text of inline scripts and styles."""

    def __init__(self, text):
        super().__init__(convert_charrefs=True)
        self.tags, self.code, self._in = [], [], None
        self.feed(text)

    def handle_starttag(self, tag, attrs):
        self.tags.append((tag, dict(attrs)))
        self._in = tag if tag in ("script", "style") else None

    def handle_endtag(self, tag):
        self._in = None

    def handle_data(self, data):
        if self._in:
            self.code.append(data)


def last_line(out):
    lines = [l for l in out.split("\n") if l]
    return lines[-1] if lines else ""


class EmptyDataFolder(unittest.TestCase):
    def setUp(self):
        self.f = Folder()

    def tearDown(self):
        self.f.cleanup()

    def test_every_page_is_written_with_an_empty_state(self):
        for script, page in GENERATORS.items():
            with self.subTest(script=script):
                rc, out = self.f.run(script)
                self.assertEqual(rc, 0, out)
                text = self.f.read(page)
                self.assertTrue('class="pu-empty"' in text or "No budget yet" in text, page)
                self.assertTrue('<style id="pu-theme">' in text, page)
                mode = stat.S_IMODE(os.stat(os.path.join(self.f.root, page)).st_mode)
                self.assertEqual(mode, 0o600)
        # nothing left behind but the pages (no temporary files)
        self.assertEqual(sorted(os.listdir(self.f.root)), sorted(GENERATORS.values()))

    def test_the_empty_budget_names_dollars_only_to_a_person_who_counts_in_them(self):
        told = {"en_US": MONEY_FORMS["en_US"], "de_DE": MONEY_FORMS["de_DE"], "ja_JP": MONEY_FORMS["ja_JP"],
                "pt_BR": json.dumps({"code": "BRL", "symbol": "R$", "decimal": ",", "group": ".", "before": True,
                                     "gap": "\u00a0"}),
                "en_CA": json.dumps({"code": "CAD", "symbol": "$", "decimal": ".", "group": ",", "before": True,
                                     "gap": ""}),
                "unset": None}
        for locale, money in told.items():
            with self.subTest(locale=locale):
                rc, out = self.f.run("gen_budget.py", money=money)
                self.assertEqual(rc, 0, out)
                text = self.f.read("budget.html")
                self.assertIn("No budget yet", text)
                dollars = locale in ("en_US", "en_CA", "unset")
                self.assertEqual("Give every dollar a line" in text, dollars)
                self.assertEqual("dollar" in text.lower(), dollars)
                if not dollars:
                    self.assertIn("Give all your money a line", text)


class FixtureFolder(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.f = Folder(FIXTURE)
        cls.f.render()
        cls.pages = {p: cls.f.read(p) for p in GENERATORS.values()}

    @classmethod
    def tearDownClass(cls):
        cls.f.cleanup()

    def drawn_guide(self):
        """The guide (tav/help/index.html) as the build draws it, here while the pages are drawn in another theme."""
        folder = tempfile.mkdtemp(prefix="purslet-guide-")
        self.addCleanup(shutil.rmtree, folder, True)
        path = os.path.join(folder, "help", "index.html")
        subprocess.run(["/usr/bin/python3", "-I", os.path.join(BIN, "guide_page.py"), path], check=True,
                       env={"PATH": "/usr/bin:/bin", "PURSLET_THEME": "midnight"}, stdout=subprocess.DEVNULL)
        # an installed guide is read by every person of the computer
        self.assertEqual(stat.S_IMODE(os.stat(path).st_mode), 0o644)
        self.assertEqual(os.listdir(os.path.dirname(path)), ["index.html"])
        with open(path, encoding="utf-8") as fh:
            return fh.read()

    def test_the_guide_has_the_style_and_script_of_every_page(self):
        import pagelib
        import theme_lib
        guide = self.drawn_guide()
        for part in (pagelib.BASE_CSS, pagelib.BASE_JS, theme_lib.theme_block("classic"), "<h1>Purslet \u2014 the guide"):
            self.assertIn(part, guide)

    def test_pages_load_nothing_from_outside(self):
        guide = self.drawn_guide()
        for name, text in list(self.pages.items()) + [("help/index.html", guide)]:
            with self.subTest(page=name):
                self.assertIsNone(re.search(r"(?i)https?:|//[a-z0-9.-]+\.[a-z]{2,}/", text))
                self.assertNotIn("@import", text)
                self.assertIsNone(re.search(r"(?i)url\(", text))
                for tag, attrs in Elements(text).tags:
                    self.assertNotIn("src", attrs, "%s loads %s" % (tag, attrs.get("src")))
                    self.assertNotEqual(tag, "link")
                    self.assertNotEqual(tag, "iframe")
                    href = attrs.get("href")
                    if href is not None:
                        self.assertTrue(href.startswith("#"), "%s links out: %s" % (name, href))

    def test_markup_in_the_data_stays_text(self):
        raw = ["<b>Bold</b>", "<script>alert(1)</script>", "<i>Odd</i>", "<i>", "Coffee <run>",
               "Total <Market>", "Brokerage <x>", "Food <&>"]
        for name, text in self.pages.items():
            for r in raw:
                with self.subTest(page=name, text=r):
                    self.assertNotIn(r, text)
            # exactly the page's own script elements, none from the data
            scripts = [a for t, a in Elements(text).tags if t == "script"]
            self.assertLessEqual(len(scripts), 3, name)
        self.assertTrue("&lt;b&gt;Bold&lt;/b&gt; Cafe &amp; &lt;script&gt;" in self.pages["spend-calendar.html"])
        self.assertTrue("&lt;i&gt;Odd&lt;/i&gt; &amp; Co" in self.pages["accounts.html"])
        self.assertTrue("Food &lt;&amp;&gt;" in self.pages["budget.html"])

    def test_ledger_data_round_trips(self):
        # the page names its data file and the token the file must carry
        text = self.pages["ledger.html"]
        m = re.search(r'<div id="lg-src" hidden data-src="ledger-data.json" data-v="([0-9a-f]+)"></div>', text)
        data = json.loads(self.f.read("ledger-data.json"))
        self.assertEqual(data["v"], m.group(1))
        from test_page_figures import ledger_rows
        shown = ledger_rows(data)
        self.assertEqual(len(shown), 11)
        payees = [r["payee"] for r in shown]
        self.assertIn("<b>Bold</b> Cafe & <script>alert(1)</script>", payees)
        # newest first; the hand-tagged row and the matched row are on the card
        self.assertEqual(shown[0]["date"], "2026-12-01")
        # card membership agrees with the card pages' own reckoning (hand tags, untags, accounts, window)
        import cardlib
        import tavlib
        os.environ["PURSLET_ROOT"] = self.f.root
        try:
            rows = [dict(r, cat=tavlib.categorize(r, tavlib.load_rules())) for r in tavlib.read_transactions()]
            _top, cards, tags, untags = cardlib.read_cards_file(os.path.join(self.f.root, "cards.json"))
        finally:
            del os.environ["PURSLET_ROOT"]
        for k, card in enumerate(cards):
            want = {r["key"] for r in cardlib.card_rows(card, rows, tags, untags)[0]}
            got = {r["key"] for r in shown if r["cards"] and k in r["cards"]}
            self.assertEqual(got, want, card["id"])
        self.assertEqual({r["key"] for r in shown if r["cards"] and 1 in r["cards"]}, {"st1:0007", "st2:0002"})
        cats = {r["key"]: r["cat"] for r in shown}
        self.assertEqual(cats["st1:0004"], "Transfer")
        self.assertEqual(cats["st1:0006"], "CC Payment")
        self.assertEqual(cats["st1:0002"], "Rent")

    def test_calendar_leaves_out_transfers_and_card_payments(self):
        text = self.pages["spend-calendar.html"]
        self.assertIn('data-day="2026-11-02"', text)
        day = lambda d: re.search(r'<a class="day[^"]*" data-day="%s"' % d, text)  # noqa: E731
        self.assertIsNotNone(day("2026-11-03"))          # rent is spending
        self.assertIsNone(day("2026-11-06"))             # transfer only
        self.assertIsNone(day("2026-11-20"))             # card payment only
        self.assertIsNone(day("2026-11-15"))             # money in only

    def test_budget_page_messages_fit_the_app(self):
        text = self.pages["budget.html"]
        el = Elements(text)
        msgs = [json.loads(a["data-msg"]) for _t, a in el.tags if "data-msg" in a]
        types = {m["type"] for m in msgs}
        self.assertTrue({"edit-budget", "pick-category", "import", "statements"} <= types, types)
        for m in msgs:
            with self.subTest(msg=m):
                t = m["type"]
                for k, v in m.items():
                    self.assertIsInstance(v, str)
                if t == "edit-budget":
                    self.assertLessEqual(set(m), {"type", "line"})
                    self.assertLessEqual(len(m.get("line", "")), 60)
                elif t == "pick-category":
                    self.assertEqual(set(m), {"type", "payee", "current"})
                    self.assertTrue(1 <= len(m["payee"]) <= 299)
                elif t in ("import", "import-budget", "statements"):
                    self.assertEqual(set(m), {"type"})
                elif t == "open":
                    self.assertIn(m["tab"], ("today", "plans", "budget", "calendar", "board", "ledger", "accounts",
                                             "holdings"))
                    self.assertRegex(m.get("hash", ""), r"^[A-Za-z0-9%&=\-_.!~*'(),]*$")
                else:
                    self.fail("unexpected message %r" % m)
        # the long line name opens the editor without a line; the others name theirs
        lines = [m.get("line") for m in msgs if m["type"] == "edit-budget"]
        self.assertIn("Food <&>", lines)
        self.assertIn(None, lines)
        # categorize and budget-map are built from these attributes by the page's script
        matches = [a["data-match"] for _t, a in el.tags if "data-match" in a]
        self.assertIn("mystery vendor", matches)
        self.assertTrue(all(2 <= len(x) <= 80 for x in matches), matches)
        self.assertNotIn("z", matches)      # a one-letter payee key cannot become a rule
        targets = [json.loads(a["value"]) for t, a in el.tags if t == "option" and a.get("value", "").startswith("{")]
        self.assertIn({"line": "Food <&>", "part": "Cafés"}, targets)
        for t in targets:
            self.assertLessEqual(len(t["line"]), 60)
            self.assertTrue(1 <= len(t.get("part", "x")) <= 60)
        cats = [a["data-cat"] for _t, a in el.tags if "data-cat" in a]
        self.assertTrue(all(len(c) <= 40 for c in cats))
        self.assertIn("'budget-map'", "".join(el.code))
        self.assertIn("'categorize'", "".join(el.code))

    def test_budget_shows_months_a_statement_is_missing_for(self):
        text = self.pages["budget.html"]
        self.assertTrue("<b>Checking</b> <span class=\"ok\">✓ every month covered" in text)
        self.assertTrue("<b>Visa</b> <span class=\"ok\">✓ every month covered" in text)

    def test_missing_months_are_told_as_runs(self):
        import budget_page
        cases = [(["2026-03", "2026-04"], "Mar 2026, Apr 2026"),
                 (["2024-12", "2025-01", "2025-02", "2025-05"], "Dec 2024 – Feb 2025 (3 months), May 2025"),
                 (["2025-11", "2025-12", "2026-01"], "Nov 2025 – Jan 2026 (3 months)")]
        for months, text in cases:
            self.assertEqual(budget_page.month_runs(months), text)

    def test_holdings_split_the_change(self):
        import holdings_page
        prev = {"positions": [{"symbol": "VTI", "shares": 10, "price": 100, "value": 1000},
                              {"symbol": "CASH", "value": 50}]}
        cur = {"positions": [{"symbol": "VTI", "shares": 12, "price": 110, "value": 1320},
                             {"symbol": "CASH", "value": 80}]}
        self.assertEqual(holdings_page.split_change(prev, cur), (350.0, 100.0, 250.0))
        no_prices = {"positions": [{"symbol": "X", "value": 10}]}
        self.assertEqual(holdings_page.split_change(no_prices, {"positions": [{"symbol": "X", "value": 15}]}),
                         (5.0, None, None))
        self.assertTrue("+$100.00" in self.pages["holdings.html"])


class SharedRows(unittest.TestCase):
    """The categorized rows one generator keeps for the next ones of the same render."""

    def setUp(self):
        self.f = Folder(FIXTURE)
        os.environ["PURSLET_ROOT"] = self.f.root

    def tearDown(self):
        del os.environ["PURSLET_ROOT"]
        self.f.cleanup()

    def test_kept_rows_equal_fresh_rows_and_follow_a_new_rule(self):
        import pagelib
        import tavlib
        fresh = pagelib.ledger_rows()
        self.assertEqual(pagelib.ledger_rows(), fresh)
        self.assertEqual(fresh, pagelib.categorized(tavlib.read_transactions()))
        # a categorize message writes a rule; the next render must show it
        tavlib.save_rules([{"match": "mystery vendor", "category": "Hobbies"}])
        cats = {r["key"]: r["cat"] for r in pagelib.ledger_rows()}
        self.assertEqual(cats["st2:0002"], "Hobbies")
        rc, out = self.f.run("gen_budget.py")
        self.assertEqual(rc, 0, out)
        self.assertFalse('data-match="mystery vendor"' in self.f.read("budget.html"))


class Failures(unittest.TestCase):
    def setUp(self):
        self.f = Folder(FIXTURE)

    def tearDown(self):
        self.f.cleanup()

    def test_broken_plan_file_is_reported_after_the_page_is_drawn(self):
        with open(os.path.join(self.f.root, "tav.json"), "w", encoding="utf-8") as fh:
            fh.write('{"title": "x",\n "cards": [}\n')
        rc, out = self.f.run("gen_accounts.py")
        self.assertEqual(rc, 1)
        self.assertIn("tav.json has a JSON error", last_line(out))
        self.assertIn("line 2", last_line(out))
        self.assertTrue("Checking" in self.f.read("accounts.html"))
        rc, out = self.f.run("gen_budget.py")      # pages that do not read the plan file still draw
        self.assertEqual(rc, 0, out)

    def test_holdings_not_known_is_a_warning_on_every_page(self):
        """Where holdings.json cannot be read, Holdings says so as Today and Accounts do: drawn as a warning."""
        with open(os.path.join(self.f.root, "holdings.json"), "w", encoding="utf-8") as fh:
            fh.write('{"Brokerage": [')
        for script, page in (("gen_holdings.py", "holdings.html"), ("gen_today.py", "today.html"),
                             ("gen_accounts.py", "accounts.html")):
            with self.subTest(page=page):
                self.f.run(script)
                text = self.f.read(page)
                warnings = re.findall(r'<span class="warnline">Not known: holdings\.json could not be read \(', text)
                self.assertTrue(warnings, page)
                self.assertIn(".warnline{color:var(--down)", text)

    def test_two_feed_accounts_with_one_name(self):
        with open(os.path.join(self.f.root, "accounts.json"), "w", encoding="utf-8") as fh:
            json.dump({"A-1": "Checking", "A-2": "Checking"}, fh)
        rc, out = self.f.run("gen_accounts.py")
        self.assertEqual(rc, 1)
        self.assertIn("two feed accounts share the same name", out)
        self.assertTrue("share the name" in self.f.read("accounts.html"))

    def test_amounts_that_are_not_numbers_count_as_nothing(self):
        with open(os.path.join(self.f.root, "ledger", "transactions.csv"), "a", encoding="utf-8") as fh:
            fh.write("x:1,2026-11-09,Checking,nan,NAN SHOP,,,statement,st1,\n"
                     "x:2,2026-11-10,Checking,-inf,INF SHOP,,,statement,st1,\n")
        for script, page in GENERATORS.items():
            with self.subTest(script=script):
                rc, out = self.f.run(script)
                self.assertEqual(rc, 0, out)
                text = self.f.read(page)
                self.assertFalse("NaN" in text or "Infinity" in text, page)

    def test_unwritable_page_gives_a_readable_last_line(self):
        os.mkdir(os.path.join(self.f.root, "ledger.html"))      # a folder where the page should go
        rc, out = self.f.run("gen_ledger.py")
        self.assertNotEqual(rc, 0)
        line = last_line(out)
        self.assertTrue(line.startswith("gen_ledger could not draw its page"), line)
        self.assertNotIn("Traceback", out)
        for marker in ("timed out", "no balances yet", "fetch failed", "HTTP 403"):
            self.assertNotIn(marker, out)
        self.assertEqual(glob.glob(os.path.join(self.f.root, ".ledger.html*")), [])


if __name__ == "__main__":
    unittest.main()
