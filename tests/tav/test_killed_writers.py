"""A tool killed (SIGKILL) while the file it writes is still its temporary file leaves that temporary file, and the
next tool that takes the data folder's lock removes it: every page, a card's page, the rules, the cards and the
ledger's commit journal alike. Only names of exactly our form go, and only when no writer holds them: a person's
files beside ours stay, and so does the file of a writer in another process namespace."""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
from unittest import mock

from tools_support import BIN_DIR, FIXTURES, KILL_AT_RENAME, DataFolder, make_demo

import tavlib

TODAY = "2026-12-15"

STATEMENT = "Date,Description,Amount\n2026-12-10,KILLED WRITER SHOP,-12.34\n2026-12-11,KILLED WRITER CAFE,-4.50\n"

# (the file being written when the writer is killed, the tool that writes it and its arguments)
WRITERS = [
    ("today.html", ["gen_today.py"]),
    ("plans.html", ["gen_today.py"]),
    ("today.json", ["gen_today.py"]),
    ("spend-calendar.html", ["gen_spend_calendar.py"]),
    ("ledger.html", ["gen_ledger.py"]),
    ("ledger-data.json", ["gen_ledger.py"]),
    ("cards/streaming.html", ["gen_cards.py"]),
    ("cards-summary.json", ["gen_cards.py"]),
    ("holdings.html", ["gen_holdings.py"]),
    ("accounts.html", ["gen_accounts.py"]),
    ("budget.html", ["gen_budget.py"]),
    ("rules.json", ["categorize_cli.py", "set", "KILLED WRITER SHOP", "Groceries"]),
    ("ledger/.commit.json", ["import_statements.py", "{statement}", "--json", "--account", "Checking", "--bank"]),
    ("cards.json", ["../purslet", "cards", "add", "Trip", "--categories", "Travel"]),
]


def temporary_files(root):
    """Every file below `root` named as a file being written is: hidden, ending in .tmp (or .part)."""
    out = []
    for folder, _dirs, names in os.walk(root):
        out += [os.path.relpath(os.path.join(folder, n), root) for n in names
                if n.startswith(".") and n.endswith((".tmp", ".part"))]
    return sorted(out)


class KilledWriters(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.base, _env = make_demo("purslet-killed-writers-", TODAY)
        cls.demo = os.path.join(cls.base, "data")
        cls.statement = os.path.join(cls.base, "killed.csv")
        with open(cls.statement, "w", encoding="utf-8") as f:
            f.write(STATEMENT)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.base, ignore_errors=True)

    def run_tool(self, root, argv, kill_at=None):
        env = {"HOME": os.path.join(self.base, "home"), "PATH": "/usr/bin:/bin", "LANG": "C.UTF-8",
               "PURSLET_ROOT": root, "PURSLET_THEME": "classic", "PURSLET_APP_BIN": "", "PURSLET_TODAY": TODAY}
        script = os.path.normpath(os.path.join(BIN_DIR, argv[0]))
        args = [a.format(statement=self.statement) for a in argv[1:]]
        if kill_at is None:
            command = ["/usr/bin/python3", "-I", script] + args
        else:
            env["KILL_AT"] = kill_at
            command = ["/usr/bin/python3", "-I", "-c", KILL_AT_RENAME, script] + args
        p = subprocess.run(command, cwd=root, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                           stderr=subprocess.STDOUT, timeout=300)
        return p.returncode, p.stdout.decode("utf-8", "replace")

    def test_the_next_tool_taking_the_lock_removes_what_a_killed_writer_left(self):
        self.assertEqual(temporary_files(self.demo), [])
        for target, argv in WRITERS:
            with self.subTest(target, tool=argv[0]):
                root = os.path.join(tempfile.mkdtemp(prefix="case-", dir=self.base), "data")
                shutil.copytree(self.demo, root, symlinks=True)
                status, out = self.run_tool(root, argv, kill_at=target)
                self.assertEqual(status, -9, "the writer of %s was not killed at its temporary file:\n%s"
                                 % (target, out))
                left = temporary_files(root)
                self.assertTrue(any(os.path.dirname(rel) == os.path.dirname(target) for rel in left), left)
                status, out = self.run_tool(root, ["categorize_cli.py", "set", "CORNER SHOP", "Groceries"])
                self.assertEqual(status, 0, out)
                self.assertEqual(temporary_files(root), [])


with open(os.path.join(FIXTURES, "temp_names.json"), encoding="utf-8") as _f:
    NAMES = json.load(_f)
# Where temporary files are cleared: the folders of the data folder the tools and the application write in, and the
# bank feed's own folder.
SWEPT = ["", "ai", "cards", "ledger", os.path.join("ledger", "inbox"), ".cache"]
CONFIG = os.path.join("..", "home", ".config", "purslet")


DAYS_AGO = time.time() - 40 * 86400


class PersonsFilesStay(unittest.TestCase):
    def setUp(self):
        self.data = DataFolder()
        self.addCleanup(self.data.cleanup)
        self.data.write("rules.json", '{"rules": []}\n')
        # The ledger's files kept in a synced folder, linked in: what lies beside them there is swept as well, but
        # only what is theirs.
        self.synced = os.path.join(self.data.base, "synced")
        os.makedirs(self.data.path("ledger"))
        os.mkdir(self.synced)
        for name in ("statements.csv", "transactions.csv"):
            with open(os.path.join(self.synced, name), "w") as f:
                f.write("id\n")
            os.symlink(os.path.join(self.synced, name), self.data.path("ledger", name))
        self.folders = SWEPT + [CONFIG, os.path.join("..", "synced")]
        for sub in self.folders:
            os.makedirs(self.data.path(sub), exist_ok=True)
            for name in NAMES["ours"] + NAMES["old"] + NAMES["kept"]:
                self.put(sub, name)
        # beside the synced files: temporary files of theirs (ours to clear) and of another file (not ours to know)
        self.beside = [".statements.csv.purslet-4242-0123456789abcdef.tmp",
                       ".pending-transactions.csv.purslet-77-00000000000000ff.tmp"]
        self.others = [".budget.xlsx.purslet-4242-0123456789abcdef.tmp"]
        for name in self.beside + self.others:
            self.put(os.path.join("..", "synced"), name)

    def put(self, sub, name):
        path = os.path.join(self.data.path(sub), name)
        with open(path, "wb") as f:
            f.write(b"a person's words")
        os.utime(path, (DAYS_AGO, DAYS_AGO))

    def left(self, names):
        return sorted(os.path.normpath(os.path.join(sub, n)) for sub in self.folders for n in names
                      if os.path.lexists(os.path.join(self.data.path(sub), n)))

    def test_only_our_exact_names_go(self):
        # The form the application's own temporary files take too (platform/Files.cpp).
        fd, path = tavlib.private_temp(self.data.root, ".rules.json")
        os.close(fd)
        os.unlink(path)
        self.assertRegex(os.path.basename(path), r"\A\.rules\.json\.purslet-%d-[0-9a-f]{16}\.tmp\Z" % os.getpid())
        # Every sweep: a tool taking the data folder's lock (and settling a commit), the bank feed's tool in its
        # folder; and then each folder swept again with the clock days on, as a sweep at any later time would.
        for argv in (["categorize_cli.py", "set", "CORNER SHOP", "Groceries"], ["simplefin_pull.py", "status"],
                     ["import_statements.py", "--list", "--json"]):
            status, out = self.data.run(*argv)
            self.assertIn(status, (0, 1), out)
        later = time.time_ns() + 40 * 86400 * 10 ** 9
        with mock.patch("time.time_ns", return_value=later), mock.patch("time.time", return_value=later / 1e9):
            for sub in SWEPT + [CONFIG]:
                tavlib.clear_temps(self.data.path(sub))
        everyone = [os.path.normpath(os.path.join(sub, n)) for sub in self.folders
                    for n in NAMES["kept"] + NAMES["old"]]
        self.assertEqual(self.left(NAMES["kept"] + NAMES["old"]), sorted(everyone))
        # ours go everywhere but in the synced folder, where only the linked files' own are ours
        self.assertEqual(self.left(NAMES["ours"]), [os.path.normpath(os.path.join("..", "synced", n))
                                                    for n in sorted(NAMES["ours"])])
        there = sorted(os.listdir(self.synced))
        for name in self.beside:
            self.assertNotIn(name, there)
        for name in self.others:
            self.assertIn(name, there)
        for name in ("statements.csv", "transactions.csv"):
            self.assertTrue(os.path.islink(self.data.path("ledger", name)))


# A writer of rules.json that makes its temporary file, says where, and renames it once told to (its standard input
# closes). Under LAUNCH it runs as a process whose id is taken by no process outside its namespace.
WRITER = r"""
import os, sys
sys.path.insert(0, sys.argv[1])
import tavlib
fd, tmp = tavlib.private_temp(sys.argv[2], "rules.json")
print(tmp, flush=True)
sys.stdin.read()
os.write(fd, b'{"rules": []}\n')
os.replace(tmp, os.path.join(sys.argv[2], "rules.json"))
"""
LAUNCH = r"""
import os, sys
taken = {int(p) for p in sys.argv[1].split(",")}
while True:
    child = os.fork()
    if child == 0:
        if os.getpid() in taken:
            os._exit(99)
        os.execv(sys.executable, [sys.executable, "-I", "-c", sys.argv[2]] + sys.argv[3:])
    status = os.waitstatus_to_exitcode(os.waitpid(child, 0)[1])
    if status != 99:
        sys.exit(status)
"""


def pid_namespace():
    """The command that runs a process in a new process namespace, when this system lets us make one."""
    for command in (["unshare", "--pid", "--fork"], ["unshare", "--user", "--pid", "--fork", "--map-root-user"]):
        try:
            if subprocess.run(command + ["true"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                              timeout=30).returncode == 0:
                return command
        except (OSError, subprocess.SubprocessError):
            pass
    return None


class WriterElsewhere(unittest.TestCase):
    def test_a_writer_in_another_process_namespace_keeps_its_file(self):
        data = DataFolder()
        self.addCleanup(data.cleanup)
        data.write("rules.json", '{"rules": []}\n')
        namespace = pid_namespace()
        # Without a namespace of its own, the writer still runs as another process, holding its file's lock.
        taken = ",".join(n for n in os.listdir("/proc") if n.isdigit())
        writer = subprocess.Popen((namespace or []) + [sys.executable, "-I", "-c", LAUNCH, taken, WRITER, BIN_DIR,
                                                       data.root],
                                  stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE)

        def stop():
            writer.kill()
            writer.communicate()
        self.addCleanup(stop)
        tmp = writer.stdout.readline().decode().strip()
        self.assertTrue(os.path.exists(tmp), (tmp, writer.stderr.read() if not tmp else ""))
        status, out = data.run("categorize_cli.py", "set", "CORNER SHOP", "Groceries")
        self.assertEqual(status, 0, out)
        self.assertTrue(os.path.exists(tmp), "the live writer's file was removed")
        _out, err = writer.communicate(b"", timeout=60)
        self.assertEqual(writer.returncode, 0, err.decode())


if __name__ == "__main__":
    unittest.main()
