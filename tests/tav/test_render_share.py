"""Work shared between the generators of a render: a warm render (caches present) writes every page byte for byte
as a cold one does, a damaged cache is rebuilt and never trusted, and the start-up status check loads no network
module."""
import glob
import os
import shutil
import subprocess
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
TAV_DIR = os.environ.get("PURSLET_TAV_DIR") or os.path.join(HERE, "..", "..", "tav")
BIN = os.path.join(TAV_DIR, "bin")
MAKE_DEMO = os.path.join(HERE, "..", "..", "scripts", "make_demo.py")
TODAY = "2025-06-20"
RENDER = ["gen_today.py", "gen_spend_calendar.py", "gen_ledger.py", "gen_cards.py", "gen_holdings.py",
          "gen_accounts.py", "gen_budget.py"]
CACHE = os.path.join("ledger", ".pages-rows.json")


class Demo:
    def __init__(self):
        self.base = tempfile.mkdtemp(prefix="purslet-share-")
        self.env = {"HOME": self.base, "PATH": "/usr/bin:/bin", "LANG": "C.UTF-8", "PURSLET_TODAY": TODAY,
                    "PURSLET_THEME": "classic", "PURSLET_APP_BIN": ""}
        subprocess.run(["/usr/bin/python3", "-I", MAKE_DEMO, self.base, TAV_DIR], env=self.env, check=True,
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.STDOUT, timeout=300)
        self.root = os.path.join(self.base, "data")

    def render(self):
        env = dict(self.env, PURSLET_ROOT=self.root)
        for g in RENDER:
            p = subprocess.run(["/usr/bin/python3", "-I", os.path.join(BIN, g)], cwd=self.root, env=env,
                               stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=120)
            if p.returncode != 0:
                raise AssertionError("%s: %s" % (g, p.stdout.decode("utf-8", "replace")))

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
            os.remove(os.path.join(self.demo.root, CACHE))
        except FileNotFoundError:
            pass
        self.demo.render()
        return self.demo.pages()

    def test_warm_and_damaged_caches_give_the_cold_bytes(self):
        cold = self.cold()
        self.assertIn("ledger.html", cold)
        self.assertIn("ledger-data.json", cold)
        self.assertTrue(os.path.exists(os.path.join(self.demo.root, CACHE)))
        self.demo.render()
        self.assertEqual(self.demo.pages(), cold, "warm render")

        path = os.path.join(self.demo.root, CACHE)
        with open(path, "rb") as f:
            good = f.read()
        head, body = good.split(b"\n", 1)
        damaged = {
            "truncated": good[: len(good) // 2],
            "one byte changed in the rows": head + b"\n" + body.replace(b"Checking", b"Checkinh", 1),
            "digest of other rows": head.replace(b'"sha256":"', b'"sha256":"0', 1) + b"\n" + body,
            "not JSON": b"\x00\xff garbage",
            "empty": b"",
            "deeply nested": b"[" * 100000 + b"\n",
        }
        for name, data in damaged.items():
            with self.subTest(name):
                with open(path, "wb") as f:
                    f.write(data)
                self.demo.render()
                self.assertEqual(self.demo.pages(), cold, name)

    def test_rows_and_page_are_a_matched_pair(self):
        pages = self.cold()
        import json
        import re
        token = re.search(rb'data-v="([0-9a-f]+)"', pages["ledger.html"]).group(1).decode()
        self.assertEqual(json.loads(pages["ledger-data.json"])["v"], token)
        # the demo has cards, so the rows carry the keys a tag needs; without cards they stay out
        self.assertTrue(all(r[5] for r in json.loads(pages["ledger-data.json"])["rows"]))
        cards = os.path.join(self.demo.root, "cards.json")
        saved = cards + ".saved"
        os.rename(cards, saved)
        try:
            self.demo.render()
            data = json.loads(self.demo.pages()["ledger-data.json"])
            self.assertFalse(any(r[5] for r in data["rows"]))
        finally:
            os.rename(saved, cards)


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


if __name__ == "__main__":
    unittest.main()
