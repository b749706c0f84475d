"""An import or a removal killed at any moment leaves the statement entirely
in the ledger or entirely out, and the next run finishes the job."""

import csv
import errno
import os
import subprocess
import sys
import tempfile
import unittest

import tools_support
from tools_support import BIN_DIR, rule_a

# Runs the import tool in a process that kills itself at its Nth file-system
# step (a sync, rename, removal, truncation, raw write or copy) once the lock is held.
DRIVER = r"""
import os, signal, sys
sys.path.insert(0, %(bin)r)
import tavlib
from statement_import import commands
limit = int(os.environ["KILL_AT"])
count = [0]
def wrap(name):
    real = getattr(os, name)
    def step(*a, **k):
        count[0] += 1
        if count[0] == limit:
            os.kill(os.getpid(), signal.SIGKILL)
        return real(*a, **k)
    setattr(os, name, step)
real_lock = tavlib.ledger_lock
def counting_lock(*a, **k):
    for name in ("fsync", "replace", "unlink", "ftruncate", "write", "copy_file_range"):
        wrap(name)
    return real_lock(*a, **k)
tavlib.ledger_lock = counting_lock
sys.exit(commands.main(sys.argv[1:]))
"""


def balanced_statement(rows, start_day, opening=500.0):
    lines = ["Date,Description,Amount,Balance"]
    bal = opening
    for i in range(rows):
        amount = -(i % 7 + 1.25) if i % 5 else 40.0 + i
        bal = round(bal + amount, 2)
        lines.append("2024-%02d-%02d,Shop %d,%.2f,%.2f" % (start_day[0], start_day[1] + i * 20 // rows, i, amount, bal))
    return "\n".join(lines) + "\n"


class KilledCommits(unittest.TestCase):
    # every how many file-system steps a kill falls
    STRIDE = 1

    def setUp(self):
        self.data = tools_support.DataFolder()
        self.first = self.data.write("in/march.csv", balanced_statement(30, (3, 1)))
        self.second = self.data.write("in/april.csv", balanced_statement(25, (4, 1), opening=900.0))

    def tearDown(self):
        self.data.cleanup()

    def run_killed(self, kill_at, *args):
        env = dict(self.data.env(), KILL_AT=str(kill_at))
        proc = subprocess.run(["/usr/bin/python3", "-I", "-c", DRIVER % {"bin": BIN_DIR}] + list(args),
                              cwd=self.data.root, env=env, stdin=subprocess.DEVNULL,
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=60)
        return proc.returncode

    def csv_rows(self, name):
        path = self.data.path("ledger", name)
        if not os.path.exists(path):
            return []
        with open(path, encoding="utf-8", newline="") as f:
            return list(csv.DictReader(f))

    def state(self, file_name):
        """'in' or 'out' for the statement of `file_name`, failing on anything between."""
        status, out = self.data.run("import_statements.py", "--list", "--json")
        records = [r for r in rule_a(status, out) if r["file"] == file_name]
        rows = self.csv_rows("transactions.csv")
        balances = self.csv_rows("balances.csv")
        if not records:
            ids = {r["statement"] for r in rows} - {r["id"] for r in rule_a(status, out)}
            self.assertEqual(ids, set(), "rows without a statement record")
            sources = {b["source"] for b in balances} - {"statement " + r["id"] for r in rule_a(status, out)}
            self.assertEqual(sources, set(), "a balance without a statement record")
            return "out"
        self.assertEqual(len(records), 1)
        sid = records[0]["id"]
        self.assertEqual(sum(r["statement"] == sid for r in rows), int(records[0]["added"]))
        self.assertEqual(sum(b["source"] == "statement " + sid for b in balances), 1)
        self.assertEqual(len({r["key"] for r in rows}), len(rows), "a row filed twice")
        return "in"

    def leftovers(self):
        return [n for n in os.listdir(self.data.path("ledger")) if n.startswith((".pending-", ".commit"))]

    def test_kills_during_an_import_and_a_removal(self):
        status, _out = self.data.run("import_statements.py", self.first, "--json", "--account", "Checking")
        self.assertEqual(status, 0)
        seeded = {n: open(self.data.path("ledger", n), "rb").read()
                  for n in ("transactions.csv", "balances.csv", "statements.csv")}
        outcomes = []
        kill_at = 1
        while True:
            with self.subTest(import_killed_at=kill_at):
                for n, raw in seeded.items():
                    with open(self.data.path("ledger", n), "wb") as f:
                        f.write(raw)
                code = self.run_killed(kill_at, self.second, "--json", "--account", "Checking")
                outcomes.append(self.state("april.csv"))
                # The next import finishes the job: the statement ends up in once.
                status, out = self.data.run("import_statements.py", self.second, "--json", "--account", "Checking")
                self.assertEqual(status, 0, out)
                self.assertEqual(self.state("april.csv"), "in")
                self.assertEqual(self.state("march.csv"), "in")
                self.assertEqual(self.leftovers(), [])
            if code != -9:
                break
            kill_at += self.STRIDE
        self.assertIn("in", outcomes[:-1], "no kill fell after the commit counted")
        self.assertIn("out", outcomes, "no kill fell before the commit counted")

        # Removal: both statements are in; kill the removal of the second.
        after_import = {n: open(self.data.path("ledger", n), "rb").read()
                        for n in ("transactions.csv", "balances.csv", "statements.csv")}
        status, out = self.data.run("import_statements.py", "--list", "--json")
        sid = [r["id"] for r in rule_a(status, out) if r["file"] == "april.csv"][0]
        outcomes = []
        kill_at = 1
        while True:
            with self.subTest(removal_killed_at=kill_at):
                for n, raw in after_import.items():
                    with open(self.data.path("ledger", n), "wb") as f:
                        f.write(raw)
                code = self.run_killed(kill_at, "--remove", sid)
                outcomes.append(self.state("april.csv"))
                self.assertEqual(self.state("march.csv"), "in")
            if code != -9:
                break
            kill_at += self.STRIDE
        # The last run, not killed, took the lock and cleared what the kills left.
        self.assertEqual(self.leftovers(), [])
        self.assertEqual(outcomes[-1], "out")
        self.assertIn("in", outcomes[:-1])
        self.assertGreaterEqual(kill_at, 4)


class KilledCommitsThroughLinks(KilledCommits):
    """The same, with the ledger's files kept in a synced folder and linked into the ledger: every step writes
    through the links (they stay links, the synced files change), and what a kill leaves beside the synced files
    goes too."""

    LEDGER = ("transactions.csv", "balances.csv", "statements.csv")
    # The steps are those above, one by one: every other one is enough to fall on each side of the commit.
    STRIDE = 2

    def setUp(self):
        super().setUp()
        self.synced = os.path.join(self.data.base, "synced")
        os.mkdir(self.synced)
        os.mkdir(self.data.path("ledger"))
        for name in self.LEDGER:
            # not there yet: the first import makes the file where the link leads
            os.symlink(os.path.join(self.synced, name), self.data.path("ledger", name))

    def leftovers(self):
        for name in self.LEDGER:
            self.assertTrue(os.path.islink(self.data.path("ledger", name)), name + " is no link any more")
            self.assertTrue(os.path.isfile(os.path.join(self.synced, name)), name)
        self.assertEqual(sorted(os.listdir(self.synced)), sorted(self.LEDGER))
        return super().leftovers()


class AppendedBytes(unittest.TestCase):
    """An append's bytes go after the part of the file it keeps, whole, however much of them the kernel copies."""

    def test_the_bytes_follow_the_kept_part(self):
        if BIN_DIR not in sys.path:
            sys.path.insert(0, BIN_DIR)
        from tavlib import commit
        data = os.urandom((3 << 20) + 5)   # more than one read when the kernel does not copy them
        real = os.copy_file_range

        def refuses(*_a):
            raise OSError(errno.EXDEV, "another file system")

        def stops(source, target, count, at_source, at_target):
            return real(source, target, min(count, 1000), at_source, at_target) if at_source < 3000 else 0

        def fails_part_way(source, target, count, at_source, at_target):
            if at_source:
                raise OSError(errno.EIO, "gone")
            return real(source, target, 4096, at_source, at_target)

        cases = [("copied by the kernel", real), ("not between these files", refuses),
                 ("the kernel stops short", stops), ("the kernel fails part way", fails_part_way)]
        with tempfile.TemporaryDirectory() as folder:
            source, target = os.path.join(folder, "new"), os.path.join(folder, "ledger")
            with open(source, "wb") as f:
                f.write(data)
            for name, copy in cases:
                with self.subTest(name):
                    with open(target, "wb") as f:
                        f.write(b"kept,part\nleft over by a killed append")
                    os.copy_file_range = copy
                    try:
                        fd = os.open(target, os.O_WRONLY)
                        try:
                            os.ftruncate(fd, 10)
                            with open(source, "rb") as f:
                                commit._copy_at(f.fileno(), fd, 10)
                        finally:
                            os.close(fd)
                    finally:
                        os.copy_file_range = real
                    with open(target, "rb") as f:
                        self.assertEqual(f.read(), b"kept,part\n" + data)


if __name__ == "__main__":
    unittest.main()
