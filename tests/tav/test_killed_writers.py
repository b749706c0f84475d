"""A tool killed (SIGKILL) while the file it writes is still its temporary file leaves that temporary file, and the
next tool that takes the data folder's lock removes it: every page, a card's page, the rules, the cards and the
ledger's commit journal alike."""
import os
import shutil
import subprocess
import tempfile
import unittest

from tools_support import BIN_DIR, make_demo

TODAY = "2026-12-15"

# Runs a tool that kills itself with SIGKILL the moment it would rename its temporary file over the file
# $KILL_AT (relative to the data folder): the temporary file is written whole and has not become the file yet.
DRIVER = r"""
import os, runpy, signal, sys
target = os.path.join(os.environ["PURSLET_ROOT"], os.environ["KILL_AT"])
real = os.replace
def replace(source, destination, *args, **kwargs):
    if os.path.abspath(destination) == target:
        os.kill(os.getpid(), signal.SIGKILL)
    return real(source, destination, *args, **kwargs)
os.replace = replace
sys.argv = sys.argv[1:]
sys.path.insert(0, os.path.dirname(sys.argv[0]))
runpy.run_path(sys.argv[0], run_name="__main__")
"""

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
            command = ["/usr/bin/python3", "-I", "-c", DRIVER, script] + args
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


if __name__ == "__main__":
    unittest.main()
