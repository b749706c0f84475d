"""The transfer tool: one file with the person's data, never the bank link."""

import json
import os
import types
import unittest
import zipfile

import tools_support
from tools_support import last_line

TOOL = "data_transfer.py"

SUMMARY_KEYS = {"files": int, "transactions": int, "statements": int, "bytes": int,
                "has_budget": bool, "has_feed": bool}


def summary_of(status, output):
    """The application's reading: status 0 and the text from the first "{" is the summary."""
    if status != 0 or "{" not in output:
        return None
    reply = json.loads(output[output.find("{"):])
    for key, kind in SUMMARY_KEYS.items():
        if not isinstance(reply.get(key), kind) or (kind is int and isinstance(reply[key], bool)):
            return None
    return reply


class Pack(unittest.TestCase):
    def setUp(self):
        self.data = tools_support.DataFolder()
        self.out_dir = os.path.join(self.data.base, "out")
        os.mkdir(self.out_dir, 0o700)
        self.out = os.path.join(self.out_dir, "Purslet data from Den-Office 2025-03-14.purslet")

    def tearDown(self):
        self.data.cleanup()

    def fill(self, budget=True):
        d = self.data
        d.write("tav.json", '{"title": "Where the money is"}\n')
        d.write("accounts.json", '{"ACT-1": "Checking"}\n')
        d.write("cards.json", '{"cards": []}\n')
        d.write("rules.json", '{"rules": [{"match": "safeway", "category": "Groceries"}]}\n')
        d.write("holdings.json", '{"Brokerage": []}\n')
        if budget:
            d.write("budget.json", '{"lines": []}\n')
        d.write("ledger/transactions.csv",
                "key,date,account,amount,payee,memo,category,source,statement,feed_id\n"
                "k1,2025-03-01,Checking,-12.50,SAFEWAY,,,statement,s1,\n"
                "k2,2025-03-02,Checking,-3.00,CAFE,,,statement,s1,\n"
                "k3,2025-03-03,Visa,-40.00,SHOP,,,statement,s2,\n")
        d.write("ledger/statements.csv",
                "id,file,account,kind,start,end,rows,added,check,format,opening,closing,sha256,imported\n"
                "s1,a.csv,Checking,checking,2025-03-01,2025-03-02,2,2,ok,csv,,,x,2025-03-04\n"
                "s2,b.csv,Visa,credit,2025-03-03,2025-03-03,1,1,ok,csv,,,y,2025-03-04\n")
        d.write("ledger/balances.csv", "account,date,balance,kind,source\n")
        d.write("notes.txt", "not part of the data\n")
        d.write("ledger/.columns", "the ledger's kept columns: this machine's own\n")
        # The bank link and its state live in the home folder and never travel.
        link = os.path.join(d.home, ".config", "purslet")
        os.makedirs(link)
        with open(os.path.join(link, "access_url"), "w") as f:
            f.write("https://user:secret@bridge.example/simplefin\n")

    def test_packs_everything_but_the_bank_link(self):
        self.fill()
        status, out = self.data.run(TOOL, "pack", self.out, "--from", "Den-Office")
        summary = summary_of(status, out)
        self.assertIsNotNone(summary, out)
        self.assertEqual(summary["transactions"], 3)
        self.assertEqual(summary["statements"], 2)
        self.assertTrue(summary["has_budget"])
        self.assertFalse(summary["has_feed"])
        self.assertEqual(summary["bytes"], os.path.getsize(self.out))
        self.assertEqual(os.stat(self.out).st_mode & 0o777, 0o600)
        # Lines before the summary hold no "{", so the reader finds the summary.
        self.assertNotIn("{", out[:out.find("{")])
        with zipfile.ZipFile(self.out) as zf:
            names = set(zf.namelist())
            manifest = json.loads(zf.read("manifest.json"))
            with open(self.data.path("rules.json"), "rb") as f:
                self.assertEqual(zf.read("rules.json"), f.read())
            blob = b"".join(zf.read(n) for n in names)
        self.assertEqual(names, {"manifest.json", "tav.json", "accounts.json", "cards.json", "budget.json",
                                 "rules.json", "holdings.json", "ledger/transactions.csv",
                                 "ledger/statements.csv", "ledger/balances.csv"})
        self.assertEqual(summary["files"], len(names))
        self.assertEqual(manifest["from"], "Den-Office")
        self.assertNotIn(b"secret", blob)
        self.assertEqual([n for n in os.listdir(self.out_dir)], [os.path.basename(self.out)])

    def test_feed_and_empty_folder(self):
        self.data.write("ledger/inbox/20250301-simplefin-transactions.csv",
                        "key,date,account_id,account,amount,payee,memo,pending,feed_txn\n")
        status, out = self.data.run(TOOL, "pack", self.out, "--from", "Den")
        summary = summary_of(status, out)
        self.assertIsNotNone(summary, out)
        self.assertTrue(summary["has_feed"])
        self.assertFalse(summary["has_budget"])
        self.assertEqual((summary["transactions"], summary["statements"]), (0, 0))
        with zipfile.ZipFile(self.out) as zf:
            self.assertIn("ledger/inbox/20250301-simplefin-transactions.csv", zf.namelist())

    def test_refusals_leave_what_was_there(self):
        self.fill(budget=False)
        with open(self.out, "wb") as f:
            f.write(b"old file")
        cases = [
            (["pack", os.path.join(self.data.base, "missing", "x.purslet"), "--from", "Den"], "error: no such folder"),
            (["pack", self.out_dir, "--from", "Den"], "error: a folder is in the way"),
            (["pack", self.out], "usage:"),
            (["unpack", self.out, "--from", "Den"], "usage:"),
        ]
        for args, start in cases:
            with self.subTest(args=args):
                status, out = self.data.run(TOOL, *args)
                self.assertNotEqual(status, 0)
                self.assertTrue(last_line(out).startswith(start), out)
                self.assertNotIn("{", out)
                self.assertNotIn("Traceback", out)
        with open(self.out, "rb") as f:
            self.assertEqual(f.read(), b"old file")
        self.assertTrue(os.path.isdir(self.out_dir))

    def test_links_are_never_followed(self):
        self.fill()
        secret = os.path.join(self.data.home, ".config", "purslet", "access_url")
        # (what is made a link, where it points, the line that says it was skipped)
        links = [("rules.json", secret, "skipped rules.json"),
                 ("budget.json", secret, "skipped budget.json"),
                 ("tav.json", "/etc/passwd", "skipped tav.json"),
                 ("ledger/inbox/20250301-simplefin-{x}.csv", secret, "skipped ledger/inbox/20250301-simplefin-(x).csv")]
        for name, target, said in links:
            with self.subTest(name):
                path = self.data.path(name)
                os.makedirs(os.path.dirname(path), exist_ok=True)
                if os.path.lexists(path):
                    os.remove(path)
                os.symlink(target, path)
                status, out = self.data.run(TOOL, "pack", self.out, "--from", "Den", timeout=30)
                summary = summary_of(status, out)
                self.assertIsNotNone(summary, out)
                self.assertIn(said, out)
                self.assertNotIn("{", out[:out.find("{")])
                with zipfile.ZipFile(self.out) as zf:
                    self.assertNotIn(name, zf.namelist())
                    blob = b"".join(zf.read(n) for n in zf.namelist())
                self.assertNotIn(b"secret", blob)
                self.assertNotIn(b"root:", blob)
        # a ledger folder that is itself a link: nothing of it travels
        ledger = self.data.path("ledger")
        os.rename(ledger, os.path.join(self.data.base, "elsewhere"))
        os.symlink(os.path.join(self.data.base, "elsewhere"), ledger)
        status, out = self.data.run(TOOL, "pack", self.out, "--from", "Den", timeout=30)
        summary = summary_of(status, out)
        self.assertIsNotNone(summary, out)
        self.assertIn("skipped ledger/", out)
        self.assertEqual((summary["transactions"], summary["statements"]), (0, 0))
        with zipfile.ZipFile(self.out) as zf:
            self.assertEqual([n for n in zf.namelist() if n.startswith("ledger/")], [])

    def test_another_name_of_a_file_is_never_packed(self):
        """A hard link reads as the file it names, wherever that lies: the bank link, or any file outside the data
        folder. It is skipped and named as a symbolic link is; a file that is one of the bank feed's own is never
        packed, whatever its name and however many names it has."""
        def feed(name=""):
            return os.path.join(self.data.home, ".config", "purslet", name)

        def elsewhere():
            return os.path.join(self.data.base, "elsewhere.txt")

        def feed_file_made_there(path):
            # the feed's file is this very file, reached from the feed's folder by a symbolic link: one name only
            os.rename(feed("simplefin_access_url"), path)
            os.symlink(path, feed("simplefin_access_url"))

        # (the name in the data folder, how it is made, the line that names it)
        cases = [
            ("ledger/inbox/c.csv", lambda path: os.link(feed("simplefin_access_url"), path),
             "skipped ledger/inbox/c.csv: it is one of the bank feed's private files"),
            ("rules.json", lambda path: os.link(feed("simplefin_state.json"), path),
             "skipped rules.json: it is one of the bank feed's private files"),
            ("cards.json", lambda path: os.link(elsewhere(), path), "skipped cards.json: it is a hard link"),
            ("ledger/transactions.csv", lambda path: os.link(elsewhere(), path),
             "skipped ledger/transactions.csv: it is a hard link"),
            ("accounts.json", feed_file_made_there, "skipped accounts.json: it is one of the bank feed's private files"),
        ]
        for name, make, said in cases:
            with self.subTest(name):
                self.data.cleanup()
                self.setUp()
                self.fill()
                for secret in ("simplefin_access_url", "simplefin_state.json"):
                    with open(feed(secret), "w") as f:
                        f.write("https://user:secret@bridge.example/simplefin\n")
                with open(elsewhere(), "w") as f:
                    f.write("secret, from outside the data folder\n")
                path = self.data.path(name)
                os.makedirs(os.path.dirname(path), exist_ok=True)
                if os.path.lexists(path):
                    os.remove(path)
                make(path)
                status, out = self.data.run(TOOL, "pack", self.out, "--from", "Den", timeout=30)
                summary = summary_of(status, out)
                self.assertIsNotNone(summary, out)
                self.assertIn(said + ", and only what lies inside the data folder is packed", out.splitlines())
                self.assertNotIn("{", out[:out.find("{")])
                with zipfile.ZipFile(self.out) as zf:
                    self.assertNotIn(name, zf.namelist())
                    self.assertIn("tav.json", zf.namelist())
                    blob = b"".join(zf.read(n) for n in zf.namelist())
                self.assertNotIn(b"secret", blob)

    def test_a_target_inside_the_data_folder_is_refused(self):
        self.fill()
        os.symlink(self.data.root, os.path.join(self.out_dir, "data link"))
        for target in (self.data.path("tav.json"), self.data.path("ledger", "new.purslet"),
                       os.path.join(self.out_dir, "data link", "accounts.json")):
            with self.subTest(target):
                before = {n: self.data.read(n) for n in ("tav.json", "accounts.json")}
                status, out = self.data.run(TOOL, "pack", target, "--from", "Den", timeout=30)
                self.assertNotEqual(status, 0)
                self.assertIn("inside the data folder", last_line(out))
                self.assertNotIn("{", out)
                self.assertEqual({n: self.data.read(n) for n in before}, before)
                self.assertFalse(self.data.exists("ledger/new.purslet"))

    def test_gives_up_waiting_for_the_ledger_before_the_application_stops_it(self):
        # The lock is held by another open file; the clock runs at the speed of the tool's own waiting.
        import fcntl
        import data_transfer
        import tavlib
        import tavlib.commit as lock_module  # where the lock's waiting reads the clock
        os.makedirs(self.data.path("ledger"))
        held = os.open(self.data.path("ledger", ".lock"), os.O_RDWR | os.O_CREAT, 0o600)
        self.addCleanup(os.close, held)
        fcntl.flock(held, fcntl.LOCK_EX)
        clock = types.SimpleNamespace(now=0.0)
        clock.monotonic = lambda: clock.now
        clock.sleep = lambda seconds: setattr(clock, "now", clock.now + seconds)
        saved = (lock_module.time, os.environ.get("PURSLET_ROOT"))
        lock_module.time = clock
        os.environ["PURSLET_ROOT"] = self.data.root
        try:
            with self.assertRaisesRegex(tavlib.TavError, "busy"):
                data_transfer.pack(self.out, "Den", data_transfer.Skipped())
        finally:
            lock_module.time = saved[0]
            if saved[1] is None:
                del os.environ["PURSLET_ROOT"]
            else:
                os.environ["PURSLET_ROOT"] = saved[1]
        self.assertLess(clock.now, 57)
        self.assertFalse(os.path.exists(self.out))

    def test_help(self):
        status, out = self.data.run(TOOL, "--help")
        self.assertEqual(status, 0)
        self.assertTrue(out.startswith("usage: data_transfer.py pack"))


if __name__ == "__main__":
    unittest.main()
