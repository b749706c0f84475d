"""Work shared between the generators of a render: a warm render (an earlier run's pages and stamp present) writes
every page byte for byte as a cold one does, a damaged stamp is never trusted, and the start-up status check loads no network
module."""
import glob
import os
import shutil
import subprocess
import tempfile
import unittest
from tools_support import RENDER, make_demo

HERE = os.path.dirname(os.path.abspath(__file__))
TAV_DIR = os.environ.get("PURSLET_TAV_DIR") or os.path.join(HERE, "..", "..", "tav")
BIN = os.path.join(TAV_DIR, "bin")
TODAY = "2025-06-20"
STAMP = os.path.join("ledger", ".pages-stamp.json")


class Demo:
    def __init__(self):
        self.base, self.env = make_demo("purslet-share-", TODAY, PURSLET_THEME="classic")
        self.root = os.path.join(self.base, "data")

    def render(self):
        for g, (status, output) in self.replies(RENDER).items():
            if status != 0:
                raise AssertionError("%s: %s" % (g, output))

    def replies(self, generators, run=None, sequence=None):
        """Each generator run as the engine runs it, in order: its status and reply. With `run`, as one run of the
        sequence `sequence` (the generators themselves unless given)."""
        env = dict(self.env, PURSLET_ROOT=self.root)
        if run is not None:
            env.update(PURSLET_RENDER_RUN=run, PURSLET_RENDER_SEQUENCE=" ".join(sequence or generators))
        out = {}
        for g in generators:
            p = subprocess.run(["/usr/bin/python3", "-I", os.path.join(BIN, g)], cwd=self.root, env=env,
                               stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=120)
            out[g] = (p.returncode, p.stdout.decode("utf-8", "replace"))
        return out

    def pages(self):
        """Every file a render writes but the summary (which records when it was written)."""
        out = {}
        for pattern in ("*.html", "cards/*.html", "*.json"):
            for path in glob.glob(os.path.join(self.root, pattern)):
                name = os.path.relpath(path, self.root)
                if name in ("today.json",) or not name.endswith((".html", "ledger-data.json", "cards-summary.json")):
                    continue
                with open(path, "rb") as f:
                    out[name] = f.read()
        return out

    def cleanup(self):
        shutil.rmtree(self.base, ignore_errors=True)


class WarmEqualsCold(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.demo = Demo()

    @classmethod
    def tearDownClass(cls):
        cls.demo.cleanup()

    def cold(self):
        try:
            os.remove(os.path.join(self.demo.root, STAMP))
        except FileNotFoundError:
            pass
        self.demo.render()
        return self.demo.pages()

    def test_warm_and_damaged_stamps_give_the_cold_bytes(self):
        cold = self.cold()
        self.assertIn("ledger.html", cold)
        self.assertIn("ledger-data.json", cold)
        # warm: the pages and the stamp of an earlier run are there, as the application renders
        self.demo.replies(RENDER, run="warm-1")
        self.assertTrue(os.path.exists(os.path.join(self.demo.root, STAMP)))
        self.demo.replies(RENDER, run="warm-2")
        self.assertEqual(self.demo.pages(), cold, "warm render")

        path = os.path.join(self.demo.root, STAMP)
        with open(path, "rb") as f:
            good = f.read()
        damaged = {
            "truncated": good[: len(good) // 2],
            "not text": b"\x00\xff garbage",
            "empty": b"",
            "a line cut short": good.replace(b"\npage gen_ledger.py ", b"\npage gen_ledger.py", 1),
            "a reply that is not hex": good.replace(b"\npage gen_ledger.py 0 ", b"\npage gen_ledger.py 0 zz", 1),
            "a status that is not a number": good.replace(b"\npage gen_ledger.py 0 ", b"\npage gen_ledger.py x ", 1),
        }
        for name, data in damaged.items():
            with self.subTest(name):
                self.assertNotEqual(data, good)
                with open(path, "wb") as f:
                    f.write(data)
                # the later generators of the stamp's own run decide on what they find
                got = self.demo.replies(RENDER[1:], run="warm-2", sequence=RENDER)
                self.assertEqual(self.demo.pages(), cold, name)
                self.assertTrue(all(status == 0 for status, _out in got.values()), got)

    def test_rows_and_page_are_a_matched_pair(self):
        pages = self.cold()
        import json
        import re
        token = re.search(rb'data-v="([0-9a-f]+)"', pages["ledger.html"]).group(1).decode()
        self.assertEqual(json.loads(pages["ledger-data.json"])["v"], token)
        # the demo has cards, so the rows carry the keys a tag needs; without cards they stay out
        data = json.loads(pages["ledger-data.json"])
        self.assertTrue(data["key"] and all(data["key"]) and len(data["key"]) == len(data["amt"]))
        cards = os.path.join(self.demo.root, "cards.json")
        saved = cards + ".saved"
        os.rename(cards, saved)
        try:
            self.demo.render()
            data = json.loads(self.demo.pages()["ledger-data.json"])
            self.assertEqual(data["key"], [])
            self.assertTrue(data["amt"])
        finally:
            os.rename(saved, cards)


class OneProcessForASequence(unittest.TestCase):
    """The first generator of a sequence draws the pages of the ones after it; they reply as they would have."""

    SEQUENCES = {
        "render": RENDER,
        "cards": ["gen_ledger.py", "gen_cards.py"],
        "budget": ["gen_budget.py", "gen_today.py"],
        "today": ["gen_today.py"],
        "categories": ["gen_ledger.py", "gen_spend_calendar.py", "gen_cards.py", "gen_budget.py"],
    }

    def setUp(self):
        self.demo = Demo()
        self.addCleanup(self.demo.cleanup)
        self.stamp = os.path.join(self.demo.root, "ledger", ".pages-stamp.json")

    def inodes(self):
        return {name: os.stat(os.path.join(self.demo.root, name)).st_ino for name in self.demo.pages()}

    def cold(self, generators):
        replies = self.demo.replies(generators)
        return replies, self.demo.pages()

    def test_every_sequence_gives_the_cold_pages_and_replies(self):
        for name, generators in self.SEQUENCES.items():
            with self.subTest(name):
                replies, pages = self.cold(generators)
                got = self.demo.replies(generators[:1], run="run-" + name, sequence=generators)
                drawn = self.inodes()
                got.update(self.demo.replies(generators[1:], run="run-" + name, sequence=generators))
                self.assertEqual(got, replies)
                self.assertEqual(self.demo.pages(), pages)
                # the later generators found their pages fresh and wrote nothing
                self.assertEqual(self.inodes(), drawn)
        # a failing generator replies the same way too: no checking balance makes the today page fail
        tav = os.path.join(self.demo.root, "tav.json")
        with open(tav, encoding="utf-8") as f:
            plan = f.read()
        with open(tav, "w", encoding="utf-8") as f:
            f.write(plan.replace('"Checking"', '"No such account"'))
        replies, pages = self.cold(RENDER)
        self.assertNotEqual(replies["gen_today.py"][0], 0)
        self.assertEqual(self.demo.replies(RENDER, run="run-failing"), replies)
        self.assertEqual(self.demo.pages(), pages)

    def test_a_page_is_skipped_only_when_drawn_in_this_run_from_these_inputs(self):
        cards = os.path.join(self.demo.root, "cards.json")
        with open(cards, encoding="utf-8") as f:
            text = f.read()
        renamed = text.replace("Portland", "Seattle", 1)
        self.assertNotEqual(renamed, text)

        def changed_before_cards():
            with open(cards, "w", encoding="utf-8") as f:
                f.write(renamed)

        def touched_page():
            with open(os.path.join(self.demo.root, "ledger.html"), "a", encoding="utf-8") as f:
                f.write("<!-- edited -->")

        def damaged_stamp():
            with open(self.stamp, "r+b") as f:
                f.write(b"{[")

        def stamp_of_another_run():
            pass   # the later generators run under another run id below

        cases = [("an input changes between two generators", changed_before_cards, "run-a"),
                 ("a page written since", touched_page, "run-a"),
                 ("a stamp that cannot be read", damaged_stamp, "run-a"),
                 ("another run", stamp_of_another_run, "run-b")]
        for name, act, later_run in cases:
            with self.subTest(name):
                with open(cards, "w", encoding="utf-8") as f:
                    f.write(text)
                seq = ["gen_ledger.py", "gen_cards.py", "gen_budget.py"]
                self.demo.replies(seq[:1], run="run-a", sequence=seq)
                self.assertTrue(os.path.exists(self.stamp))
                act()
                later = self.demo.replies(seq[1:], run=later_run, sequence=seq)
                got = self.demo.pages()
                # what the later generators would have written on their own from the inputs as they are now
                self.assertEqual(later, self.demo.replies(seq[1:]))
                self.assertEqual(got, self.demo.pages())
                if act is changed_before_cards:
                    self.assertIn(b"Seattle", got["ledger-data.json"] + b"".join(
                        v for k, v in got.items() if k.startswith("cards/")))

    def test_a_stamp_names_only_the_generators_after_the_first(self):
        self.demo.replies(["gen_budget.py"], run="r", sequence=["gen_budget.py", "gen_today.py"])
        with open(self.stamp, encoding="utf-8") as f:
            lines = f.read().splitlines()
        self.assertIn("run " + b"r".hex(), lines)
        self.assertEqual([line.split()[1] for line in lines if line.startswith("page ")], ["gen_today.py"])
        # a sequence naming a tool that is no generator is not one: every generator draws its own pages
        os.remove(self.stamp)
        self.demo.replies(["gen_ledger.py"], run="r", sequence=["gen_ledger.py", "import_statements.py"])
        self.assertFalse(os.path.exists(self.stamp))


class AnotherThemeTakesUpTheLastPages(unittest.TestCase):
    """A render in another theme, nothing else changed since the pages were drawn, swaps their theme block rather
    than drawing them again, and gives what a cold render in that theme gives; anything else changed and they are
    drawn."""

    def setUp(self):
        self.demo = Demo()
        self.addCleanup(self.demo.cleanup)
        self.runs = 0

    def run_in(self, theme, generators=RENDER):
        self.runs += 1
        self.demo.env["PURSLET_THEME"] = theme
        return self.demo.replies(generators, run="theme-%d" % self.runs)

    def cold_in(self, theme):
        os.remove(os.path.join(self.demo.root, STAMP))
        self.demo.env["PURSLET_THEME"] = theme
        return self.demo.replies(RENDER), self.demo.pages()

    def inode(self, name):
        return os.stat(os.path.join(self.demo.root, name)).st_ino

    def test_the_pages_are_restyled_and_match_a_cold_render(self):
        self.run_in("classic")
        data = self.inode("ledger-data.json")
        page = self.inode("ledger.html")
        replies = self.run_in("midnight")
        # the rows were kept as they were, the page got the new block
        self.assertEqual(self.inode("ledger-data.json"), data)
        self.assertNotEqual(self.inode("ledger.html"), page)
        pages = self.demo.pages()
        self.assertIn(b"color-scheme:dark", pages["ledger.html"])
        self.assertEqual((replies, pages), self.cold_in("midnight"))
        # so does a narrower sequence's page, for the full render after it
        self.run_in("sage", ["gen_ledger.py", "gen_cards.py"])
        data = self.inode("ledger-data.json")
        replies = self.run_in("ember")
        self.assertEqual(self.inode("ledger-data.json"), data)
        self.assertEqual((replies, self.demo.pages()), self.cold_in("ember"))

    def test_pages_are_drawn_again_when_anything_else_changed(self):
        root = self.demo.root

        def edit_cards():
            path = os.path.join(root, "cards.json")
            with open(path, encoding="utf-8") as f:
                text = f.read()
            with open(path, "w", encoding="utf-8") as f:
                f.write(text.replace("Portland", "Seattle", 1))

        def edit_page():
            with open(os.path.join(root, "ledger.html"), "a", encoding="utf-8") as f:
                f.write("<!-- edited -->")

        def stray_card_page():
            with open(os.path.join(root, "cards", "stray.html"), "w", encoding="utf-8") as f:
                f.write("<p>not a card</p>")

        def lone_run():
            self.demo.env["PURSLET_THEME"] = "classic"
            self.demo.replies(["gen_cards.py"])

        def damaged_stamp():
            path = os.path.join(root, STAMP)
            with open(path, encoding="utf-8") as f:
                text = f.read()
            with open(path, "w", encoding="utf-8") as f:
                f.write(text.replace("\ndrawn gen_ledger.py ", "\ndrawn gen_ledger.py zz", 1))

        for name, act in [("an input changed", edit_cards), ("a page edited", edit_page),
                          ("a page that is no card's in the cards folder", stray_card_page),
                          ("a generator run on its own since", lone_run), ("a damaged stamp", damaged_stamp)]:
            with self.subTest(name):
                self.run_in("sage")
                act()
                replies = self.run_in("harbor")
                self.assertEqual((replies, self.demo.pages()), self.cold_in("harbor"))
        self.assertNotIn("cards/stray.html", self.demo.pages())


class StatusCheck(unittest.TestCase):
    def test_status_loads_no_network_module(self):
        home = tempfile.mkdtemp(prefix="purslet-status-")
        self.addCleanup(shutil.rmtree, home, True)
        p = subprocess.run(["/usr/bin/python3", "-I", "-X", "importtime", os.path.join(BIN, "simplefin_pull.py"),
                            "status"], cwd=home, env={"HOME": home, "PATH": "/usr/bin:/bin", "PURSLET_ROOT": home},
                           stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
        self.assertEqual(p.stdout.decode().strip(), "no access URL configured")
        loaded = {line.rsplit("|", 1)[-1].strip() for line in p.stderr.decode().splitlines()}
        self.assertIn("tavlib", loaded)
        for module in ("urllib.request", "http.client", "ssl"):
            self.assertNotIn(module, loaded)


class ForcedDay(unittest.TestCase):
    def test_a_forced_day_is_read_as_the_datetime_module_reads_it(self):
        import datetime
        import sys
        sys.path.insert(0, BIN)
        import render_stamp
        clock = datetime.date.today().isoformat()
        for forced in ("2026-12-14", "2024-02-29", "2000-02-29", "1900-02-29", "2023-02-29", "0001-01-01",
                       "0000-01-01", "9999-12-31", "2026-04-31", "2026-13-01", "2026-00-10", "2026-12-00",
                       "20261214", "2026-W50-1", "2026-1-01", "\uff12026-12-14", "2026-12-1x", " 2026-12-14 ",
                       "2026_12_14", "2026-12-14T00:00"):
            with self.subTest(forced=forced):
                try:
                    want = datetime.date.fromisoformat(forced.strip()).isoformat()
                except ValueError:
                    want = clock
                old = os.environ.get("PURSLET_TODAY")
                os.environ["PURSLET_TODAY"] = forced
                try:
                    got = render_stamp.today()
                finally:
                    if old is None:
                        del os.environ["PURSLET_TODAY"]
                    else:
                        os.environ["PURSLET_TODAY"] = old
                self.assertEqual(got, want)


if __name__ == "__main__":
    unittest.main()
