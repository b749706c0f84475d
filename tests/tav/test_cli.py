"""The assistant folder's tool `purslet`: suggestions and previews as clean JSON,
and `cards add` writing cards.json safely (free id, other cards untouched, the
lock, a backup and a rename)."""

import contextlib
import fcntl
import importlib.machinery
import importlib.util
import json
import os
import shutil
import stat
import subprocess
import sys
import tempfile
import time
import unittest

TAV = os.environ.get("PURSLET_TAV_DIR") or os.path.join(os.path.dirname(__file__), "..", "..", "tav")
TOOL = os.path.join(TAV, "purslet")
FIXTURE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fixtures", "today")
sys.path.insert(0, os.path.join(TAV, "bin"))

import cardlib  # noqa: E402
import tools_support  # noqa: E402


def compiled_locales(folder, names):
    """The C library's locales `names` compiled into `folder` (for LOCPATH), or a reason they cannot be."""
    if not shutil.which("localedef") or not os.path.isdir("/usr/share/i18n/locales"):
        return "the C library's locale sources are not installed"
    for name in names:
        language = name.split(".")[0]
        done = subprocess.run(["localedef", "-i", language, "-f", "UTF-8", os.path.join(folder, name)],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if not os.path.exists(os.path.join(folder, name, "LC_NUMERIC")):
            return "the locale %s could not be compiled (%d)" % (name, done.returncode)
    return None


class Tool(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="pu-cli-")
        self.folder = os.path.join(self.tmp, "data")
        shutil.copytree(FIXTURE, self.folder)
        self.cards = os.path.join(self.folder, "cards.json")

    def tearDown(self):
        shutil.rmtree(self.tmp, ignore_errors=True)

    def start(self, *args):
        env = {"PATH": "/usr/bin:/bin", "HOME": self.tmp, "PURSLET_ROOT": self.folder}
        return subprocess.Popen([TOOL] + list(args), cwd=self.tmp, env=env, stdin=subprocess.DEVNULL,
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT)

    @contextlib.contextmanager
    def data_folder_lock(self):
        """The data folder's lock, held as another tool or the application holds it."""
        os.makedirs(os.path.join(self.folder, "ledger"), mode=0o700, exist_ok=True)
        fd = os.open(os.path.join(self.folder, "ledger", ".lock"), os.O_RDWR | os.O_CREAT, 0o600)
        try:
            fcntl.flock(fd, fcntl.LOCK_EX)
            yield
        finally:
            os.close(fd)

    def run_tool(self, *args):
        proc = self.start(*args)
        out, _ = proc.communicate(timeout=60)
        return proc.returncode, out.decode("utf-8")

    def read_cards(self):
        with open(self.cards, encoding="utf-8") as fh:
            return json.load(fh)

    def test_tool_is_executable(self):
        self.assertTrue(os.stat(TOOL).st_mode & stat.S_IXUSR)

    def test_suggest_and_preview_print_only_json_with_integer_counts(self):
        status, out = self.run_tool("cards", "suggest", "--json")
        self.assertEqual(status, 0, out)
        reply = json.loads(out)  # the whole output, nothing around it
        self.assertEqual(set(reply), {"rows", "first", "last", "payees", "categories", "accounts"})
        self.assertIs(type(reply["rows"]), int)
        for item in reply["payees"] + reply["categories"] + reply["accounts"]:
            self.assertEqual(set(item), {"name", "rows", "out", "in"})
            self.assertIs(type(item["rows"]), int)
        uber = [p for p in reply["payees"] if p["name"] == "UBER"]
        self.assertEqual(uber, [{"name": "UBER", "rows": 2, "out": 87.3, "in": 0.0}])

        status, out = self.run_tool("cards", "preview", "--json", "--match", "Uber,delta", "--since", "2026-03-05")
        self.assertEqual(status, 0, out)
        reply = json.loads(out)
        self.assertEqual((reply["rows"], reply["out"], reply["first"], reply["last"]),
                         (2, 153.1, "2026-03-09", "2026-04-03"))
        self.assertEqual(reply["biggest"], {"date": "2026-03-09", "payee": "DELTA AIR 0062", "amount": -120.0})
        self.assertEqual(set(reply["sample"][0]), {"date", "payee", "account", "category", "amount"})

    def test_add_gives_free_ids_keeps_other_cards_and_backs_up(self):
        hand = {"cards": [{"id": "rides", "name": "Rides", "match": ["uber"], "x-extra": {"kept": True}}],
                "tags": {"k1": ["rides"]}, "untags": {}}
        with open(self.cards, "w", encoding="utf-8") as fh:
            json.dump(hand, fh)
        for expected in ("rides-2", "rides-3"):
            status, out = self.run_tool("cards", "add", " Rides! ", "--match", "Uber, LYFT ,", "--json")
            self.assertEqual(status, 0, out)
            self.assertEqual(json.loads(out)["card"]["id"], expected)
        data = self.read_cards()
        self.assertEqual([c["id"] for c in data["cards"]], ["rides", "rides-2", "rides-3"])
        self.assertEqual(data["cards"][0], hand["cards"][0])  # untouched, unknown key included
        self.assertEqual(data["tags"], {"k1": ["rides"]})
        new = data["cards"][1]
        self.assertEqual(len(new), 21)
        self.assertEqual((new["name"], new["match"], new["color"], new["stack"], new["shape"]),
                         ("Rides!", ["uber", "lyft"], cardlib.PALETTE[1], "category", "running"))
        self.assertRegex(new["created"], r"^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}Z$")
        self.assertEqual(new["created"], new["updated"])
        self.assertEqual(stat.S_IMODE(os.stat(self.cards).st_mode), 0o600)
        with open(self.cards + ".bak", encoding="utf-8") as fh:
            self.assertEqual(len(json.load(fh)["cards"]), 2)  # the file as it was before the last add
        self.assertEqual([n for n in os.listdir(self.folder) if n.startswith(".") and n.endswith(".tmp")], [])

    def test_add_keeps_what_the_board_does_not_show(self):
        # Keys the tools do not know at the top, a card without a name (typed by hand, its id still taken), and a
        # step's own keys all stay as they were written.
        hand = {"cards": [{"id": "trip", "name": "", "note": "name to come"},
                          {"id": "car", "name": "Car", "todo": [{"id": "S1", "text": "tyres", "due": "May"}]}],
                "tags": {}, "untags": {}, "layout": {"columns": 3}, "version": 2}
        with open(self.cards, "w", encoding="utf-8") as fh:
            json.dump(hand, fh)
        status, out = self.run_tool("cards", "add", "Trip", "--json")
        self.assertEqual(status, 0, out)
        self.assertEqual(json.loads(out)["card"]["id"], "trip-2")
        data = self.read_cards()
        self.assertEqual(data["cards"][:2], hand["cards"])
        self.assertEqual((data["layout"], data["version"]), ({"columns": 3}, 2))

    def test_add_waits_for_the_lock(self):
        with self.data_folder_lock():
            proc = self.start("cards", "add", "Trip", "--categories", "Travel")
            time.sleep(0.6)
            self.assertIsNone(proc.poll(), "cards add ran while another writer held the lock")
        out, _ = proc.communicate(timeout=60)
        self.assertEqual(proc.returncode, 0, out)
        self.assertEqual([c["id"] for c in self.read_cards()["cards"]], ["trip"])

    def test_add_refuses_bad_input_and_never_writes_over_an_unreadable_file(self):
        for args in (["cards", "add", "  "], ["cards", "add", "X", "--color", "red"],
                     ["cards", "add", "X", "--since", "2026-02-30"], ["cards", "add", "X", "--budget", "nan"],
                     ["cards", "add", "X", "--shape", "pie"]):
            with self.subTest(args=args):
                status, out = self.run_tool(*args)
                self.assertEqual(status, 2, out)
                self.assertFalse(os.path.exists(self.cards))
        broken = '{"cards": [{"name": "Kept", "budget": "lots"}]}'
        with open(self.cards, "w", encoding="utf-8") as fh:
            fh.write(broken)
        status, out = self.run_tool("cards", "add", "New", "--match", "x")
        self.assertEqual(status, 1)
        self.assertIn("cards.json could not be read", out)
        with open(self.cards, encoding="utf-8") as fh:
            self.assertEqual(fh.read(), broken)

    def test_empty_data_folder(self):
        empty = os.path.join(self.tmp, "empty")
        os.mkdir(empty)
        self.folder = empty
        status, out = self.run_tool("cards", "suggest", "--json")
        self.assertEqual(status, 0, out)
        self.assertEqual(json.loads(out), {"rows": 0, "first": "", "last": "", "payees": [], "categories": [],
                                           "accounts": []})
        status, out = self.run_tool("cards", "preview", "--json", "--match", "uber")
        self.assertEqual(status, 0, out)
        self.assertEqual(json.loads(out)["biggest"], None)


class LocaleAmounts(unittest.TestCase):
    """`purslet cards add --budget` reads an amount as the application reads one typed in the terminal's locale:
    the rows of the application's table of typed amounts in Germany and the US, and whole cents."""

    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix="pu-cli-locales-")
        missing = compiled_locales(cls.tmp, ("de_DE.UTF-8", "en_US.UTF-8"))
        if missing:
            shutil.rmtree(cls.tmp, ignore_errors=True)
            raise unittest.SkipTest(missing)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def env(self, lang):
        return {"PATH": "/usr/bin:/bin", "HOME": self.tmp, "LOCPATH": self.tmp, "LANG": lang}

    def test_the_table_of_typed_amounts(self):
        loader = importlib.machinery.SourceFileLoader("purslet_tool", TOOL)
        tool = importlib.util.module_from_spec(importlib.util.spec_from_loader(loader.name, loader))
        loader.exec_module(tool)
        with open(os.path.join(tools_support.FIXTURES, "typed_amounts.json"), encoding="utf-8") as f:
            cases = [c for c in json.load(f)["cases"] if c["locale"] in ("de_DE", "en_US")]
        saved = dict(os.environ)
        try:
            for c in cases:
                os.environ.clear()
                os.environ.update(self.env(c["locale"] + ".UTF-8"))
                stored = c["stored"]
                with self.subTest(c["case"], locale=c["locale"], text=c["text"]):
                    if stored is not None and stored >= 0 and round(stored, 2) == stored:
                        self.assertEqual(tool.amount(c["text"], "--budget"), stored)
                    elif stored is None or round(stored, 2) != stored:
                        with self.assertRaises(tool.UsageError) as refused:
                            tool.amount(c["text"], "--budget")
                        self.assertIn("--budget wants an amount", str(refused.exception))
        finally:
            os.environ.clear()
            os.environ.update(saved)

    def test_a_budget_typed_in_the_terminal(self):
        folder = os.path.join(self.tmp, "data")
        os.makedirs(folder, exist_ok=True)
        cases = [("de_DE.UTF-8", "1.234,50", 1234.5), ("de_DE.UTF-8", "12 €", 12.0), ("en_US.UTF-8", "$12", 12.0),
                 ("en_US.UTF-8", "1,234.50", 1234.5), ("de_DE.UTF-8", "$12", None), ("de_DE.UTF-8", "1.2345", None),
                 ("en_US.UTF-8", "1.234,50", None), ("C.UTF-8", "1.234,50", None)]
        for lang, text, stored in cases:
            with self.subTest(lang=lang, text=text):
                env = dict(self.env(lang), PURSLET_ROOT=folder)
                done = subprocess.run([TOOL, "cards", "add", "Trip", "--budget", text, "--json"], env=env,
                                      stdin=subprocess.DEVNULL, capture_output=True, timeout=60)
                out = done.stdout.decode("utf-8") + done.stderr.decode("utf-8")
                if stored is None:
                    self.assertEqual(done.returncode, 2, out)
                    self.assertIn("--budget wants an amount written like", out)
                    self.assertNotIn("Traceback", out)
                else:
                    self.assertEqual(done.returncode, 0, out)
                    self.assertEqual(json.loads(out)["card"]["budget"], stored)


if __name__ == "__main__":
    unittest.main()