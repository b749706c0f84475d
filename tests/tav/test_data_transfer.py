"""The transfer tool: one file with the person's data, never the bank link."""

import json
import os
import shutil
import subprocess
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

    def packed(self):
        """(the summary, {archive name: bytes}) of a pack that must succeed."""
        status, out = self.data.run(TOOL, "pack", self.out, "--from", "Den", timeout=30)
        summary = summary_of(status, out)
        self.assertIsNotNone(summary, out)
        with zipfile.ZipFile(self.out) as zf:
            return summary, {n: zf.read(n) for n in zf.namelist()}

    def refused(self, said):
        """A pack that must stop with the line `said`, leaving nothing at the output."""
        status, out = self.data.run(TOOL, "pack", self.out, "--from", "Den", timeout=30)
        self.assertEqual(status, 1, out)
        self.assertEqual(last_line(out), said)
        self.assertNotIn("{", out)
        self.assertEqual(os.listdir(self.out_dir), [])

    def test_links_to_files_and_folders_are_followed(self):
        """Files kept in a synced folder and linked into the data folder travel as if they lay there, and so does a
        ledger folder that is itself a link; the summary counts what they hold."""
        self.fill()
        synced = os.path.join(self.data.base, "synced")
        os.mkdir(synced)
        for name in ("tav.json", "budget.json"):
            os.rename(self.data.path(name), os.path.join(synced, name))
            os.symlink(os.path.join(synced, name), self.data.path(name))
        os.symlink("../rules.json", os.path.join(synced, "rules link"))     # a link to a link, relative
        os.rename(self.data.path("rules.json"), os.path.join(self.data.base, "rules.json"))
        os.symlink(os.path.join(synced, "rules link"), self.data.path("rules.json"))
        os.rename(self.data.path("ledger"), os.path.join(synced, "ledger"))
        os.symlink(os.path.join(synced, "ledger"), self.data.path("ledger"))
        os.remove(self.data.path("holdings.json"))
        os.symlink(os.path.join(synced, "not synced yet.json"), self.data.path("holdings.json"))
        os.remove(self.data.path("cards.json"))
        os.symlink(self.data.path("accounts.json"), self.data.path("cards.json"))
        summary, files = self.packed()
        self.assertEqual((summary["transactions"], summary["statements"]), (3, 2))
        self.assertTrue(summary["has_budget"])
        self.assertEqual(set(files), {"manifest.json", "tav.json", "accounts.json", "cards.json", "budget.json",
                                      "rules.json", "ledger/transactions.csv", "ledger/statements.csv",
                                      "ledger/balances.csv"})
        self.assertEqual(files["tav.json"], b'{"title": "Where the money is"}\n')
        self.assertIn(b"safeway", files["rules.json"])
        self.assertEqual(files["cards.json"], files["accounts.json"])

    def test_what_cannot_be_packed_whole_stops_the_pack_by_name(self):
        """A FIFO, a device, a loop or one of the bank feed's files where a file of the data should be: the pack
        stops at once and names it, instead of leaving it out under a summary that says it went."""
        def feed(name):
            return os.path.join(self.data.home, ".config", "purslet", name)

        def loop(path):
            os.symlink(path + ".b", path)
            os.symlink(path, path + ".b")

        def feed_file_made_there(path):
            # the feed's file is this very file, reached from the feed's folder by a symbolic link
            os.rename(feed("simplefin_access_url"), path)
            os.symlink(path, feed("simplefin_access_url"))

        private = "is one of the bank feed's private files, which never leave this computer; nothing was packed"
        # (the name in the data folder, how it is made, the last line)
        cases = [
            ("tav.json", os.mkfifo, "error: tav.json is not a regular file; nothing was packed"),
            ("tav.json", lambda p: os.symlink("/dev/zero", p), "error: tav.json is not a regular file; nothing was packed"),
            ("ledger/inbox/20250301-simplefin-{x}.csv", lambda p: os.symlink("/dev/zero", p),
             "error: ledger/inbox/20250301-simplefin-(x).csv is not a regular file; nothing was packed"),
            ("ledger/balances.csv", loop, "error: could not read ledger/balances.csv: Too many levels of symbolic "
             "links; nothing was packed"),
            ("rules.json", lambda p: os.symlink(feed("simplefin_access_url"), p), "error: rules.json " + private),
            ("budget.json", lambda p: os.link(feed("simplefin_state.json"), p), "error: budget.json " + private),
            ("ledger/inbox/c.csv", lambda p: os.link(feed("simplefin_access_url"), p),
             "error: ledger/inbox/c.csv " + private),
            ("accounts.json", feed_file_made_there, "error: accounts.json " + private),
            ("ledger", lambda p: os.symlink(feed("simplefin_state.json"), p), "error: ledger/ is not a folder; "
             "nothing was packed"),
        ]
        for name, make, said in cases:
            with self.subTest(name, said=said):
                self.data.cleanup()
                self.setUp()
                self.fill()
                for secret in ("simplefin_access_url", "simplefin_state.json"):
                    with open(feed(secret), "w") as f:
                        f.write("https://user:secret@bridge.example/simplefin\n")
                path = self.data.path(name)
                os.makedirs(os.path.dirname(path), exist_ok=True)
                if os.path.isdir(path) and not os.path.islink(path):
                    shutil.rmtree(path)
                elif os.path.lexists(path):
                    os.remove(path)
                make(path)
                self.refused(said)

    def test_a_hard_link_is_the_file_it_names(self):
        """Another name of a file that is not the bank feed's is packed as the file it is."""
        self.fill()
        elsewhere = os.path.join(self.data.base, "kept elsewhere.csv")
        os.rename(self.data.path("ledger", "transactions.csv"), elsewhere)
        os.link(elsewhere, self.data.path("ledger", "transactions.csv"))
        summary, files = self.packed()
        self.assertEqual(summary["transactions"], 3)
        with open(elsewhere, "rb") as f:
            self.assertEqual(files["ledger/transactions.csv"], f.read())

    def test_a_full_disk_says_so_and_leaves_no_piece(self):
        """The packed file is written onto a disk too small for it: the pack fails with the reason, and neither the
        file nor its temporary piece is left."""
        unshare = shutil.which("unshare")
        if unshare is None:
            self.skipTest("no unshare here to make a small disk")
        self.fill()
        self.data.write("ledger/inbox/20250301-simplefin-transactions.csv", "".join(
            "k%d,2025-03-01,A1,Checking,-1.00,%s,,false,t%d\n" % (i, os.urandom(16).hex(), i) for i in range(40000)))
        script = ("mount -t tmpfs -o size=256k none \"$1\" || exit 77; "
                  "/usr/bin/python3 -I \"$2\" pack \"$1/out.purslet\" --from Den; status=$?; "
                  "ls -A \"$1\"; exit $status")
        for command in ([unshare, "--mount"], [unshare, "--user", "--map-root-user", "--mount"]):
            p = subprocess.run(command + ["sh", "-c", script, "sh", self.out_dir,
                                          os.path.join(tools_support.BIN_DIR, TOOL)],
                               cwd=self.data.root, env=self.data.env(), stdin=subprocess.DEVNULL,
                               stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=120)
            if p.returncode != 77 and "unshare failed" not in p.stdout.decode(errors="replace"):
                break
        else:
            self.skipTest("no file system of a small size can be made here (a mount namespace needs privileges)")
        out = p.stdout.decode("utf-8", "replace")
        self.assertEqual(p.returncode, 1, out)
        self.assertEqual(out.rstrip("\n").splitlines()[-1], "error: could not write out.purslet: "
                         "No space left on device", out)
        self.assertNotIn("{", out)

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
                data_transfer.pack(self.out, "Den")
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
