"""Helpers for the engine-tool tests: run a tool the way the application does
and read its reply by the application's reading rules."""

import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

TAV_DIR = os.environ.get("PURSLET_TAV_DIR") or os.path.join(
    os.path.dirname(os.path.abspath(__file__)), "..", "..", "tav")
BIN_DIR = os.path.join(TAV_DIR, "bin")
SAMPLES_DIR = os.environ.get("PURSLET_SAMPLES_DIR", "")
FIXTURES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fixtures")
# The page generators of a full render, in the order the application runs them.
RENDER = ["gen_today.py", "gen_spend_calendar.py", "gen_ledger.py", "gen_cards.py", "gen_holdings.py",
          "gen_accounts.py", "gen_budget.py"]
# PURSLET_MONEY as the application builds it from each of these locales (tests/engine/tst_moneyforms.cpp holds the
# application to the same texts).
with open(os.path.join(FIXTURES, "money_forms.json"), encoding="utf-8") as _f:
    MONEY_FORMS = json.load(_f)
# PURSLET_DAYS as the application builds it from these locales (held to the same texts there too).
with open(os.path.join(FIXTURES, "day_forms.json"), encoding="utf-8") as _f:
    DAY_FORMS = json.load(_f)


MAKE_DEMO = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "make_demo.py")


def make_demo(prefix, today, **env):
    """A demo data folder made as scripts/make-demo.sh makes it, in a new temporary folder (its data folder is
    <base>/data); returns the base folder and the environment it was made with (`env` added to it)."""
    base = tempfile.mkdtemp(prefix=prefix)
    env = {"HOME": base, "PATH": "/usr/bin:/bin", "LANG": "C.UTF-8", "PURSLET_TODAY": today, "PURSLET_APP_BIN": "",
           **env}
    subprocess.run(["/usr/bin/python3", "-I", MAKE_DEMO, base, TAV_DIR], env=env, check=True,
                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.STDOUT, timeout=600)
    return base, env


def needs_samples(*parts):
    """Skips a test of the real-world samples beside the checkout where they are absent, naming the folder looked
    for; the paths the tools rely on have fixtures of their own, so a clone without the samples still tests them."""
    folder = os.path.join(SAMPLES_DIR or "(PURSLET_SAMPLES_DIR not set)", *parts)
    return unittest.skipUnless(SAMPLES_DIR and os.path.isdir(folder), "real-world samples not found: " + folder)

if BIN_DIR not in sys.path:
    sys.path.insert(0, BIN_DIR)


# Runs a tool that kills itself with SIGKILL the moment it would rename its temporary file over the file
# $KILL_AT (relative to the data folder, or a whole path): the temporary file is written whole and has not become
# the file yet.
KILL_AT_RENAME = r"""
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


class DataFolder:
    """A temporary data folder and home folder for one test."""

    def __init__(self):
        self.money = None   # a locale of MONEY_FORMS, whose forms the tools get as the application gives them
        self.base = tempfile.mkdtemp(prefix="purslet-tav-")
        self.root = os.path.join(self.base, "data")
        self.home = os.path.join(self.base, "home")
        os.mkdir(self.root, 0o700)
        os.mkdir(self.home, 0o700)

    def path(self, *parts):
        return os.path.join(self.root, *parts)

    def write(self, rel, text):
        p = self.path(rel)
        os.makedirs(os.path.dirname(p), exist_ok=True)
        with open(p, "w", encoding="utf-8") as f:
            f.write(text)
        return p

    def read(self, rel):
        with open(self.path(rel), encoding="utf-8") as f:
            return f.read()

    def exists(self, rel):
        return os.path.exists(self.path(rel))

    def env(self):
        """The environment the application rebuilds for every tool run."""
        env = {"HOME": self.home, "PATH": "/usr/bin:/bin", "LANG": "en_US.UTF-8",
               "PURSLET_ROOT": self.root, "PURSLET_THEME": "classic", "PURSLET_APP_BIN": ""}
        if self.money:
            env["PURSLET_MONEY"] = MONEY_FORMS[self.money]
            if self.money in DAY_FORMS:
                env["PURSLET_DAYS"] = DAY_FORMS[self.money]
        return env

    def run(self, script, *args, stdin=None, timeout=60, kill_at=None):
        """Run tav/bin/<script> as the application does; returns (status, output)
        with standard output and error in one text. With `kill_at`, the tool is killed
        the moment it would rename its temporary file over that file (KILL_AT_RENAME)."""
        env = self.env()
        if kill_at is None:
            command = ["/usr/bin/python3", "-I", os.path.join(BIN_DIR, script)]
        else:
            env["KILL_AT"] = kill_at
            command = ["/usr/bin/python3", "-I", "-c", KILL_AT_RENAME, os.path.join(BIN_DIR, script)]
        proc = subprocess.run(
            command + list(args),
            cwd=self.root, env=env,
            input=(stdin.encode("utf-8") if stdin is not None else None),
            stdin=(subprocess.DEVNULL if stdin is None else None),
            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=timeout)
        return proc.returncode, proc.stdout.decode("utf-8", errors="replace")

    def cleanup(self):
        shutil.rmtree(self.base, ignore_errors=True)


def rule_a(status, output):
    """toolJSON: status 0, strict decode from the first "{" or "[" to the end."""
    if status != 0:
        return None
    positions = [p for p in (output.find("{"), output.find("[")) if p >= 0]
    if not positions:
        return None
    try:
        return json.loads(output[min(positions):])
    except ValueError:
        return None


def rule_b(output):
    """Import replies: from the first "{" to the end; status ignored."""
    p = output.find("{")
    if p < 0:
        return None
    try:
        return json.loads(output[p:])
    except ValueError:
        return None


def last_line(output):
    """The failure line: the last non-empty line (a line of blanks counts)."""
    lines = [l for l in output.split("\n") if l != ""]
    return lines[-1] if lines else ""


IMPORT_TYPES = {
    "file": str, "ok": bool, "skipped": bool, "error": str, "note": str, "format": str,
    "kind": str, "hint": str, "start": str, "end": str, "rows": int, "opening": float,
    "closing": float, "check": str, "flipped": bool, "account": str, "added": int,
    "duplicates": int, "repeated": int, "needs_account": bool, "needs_force": bool, "out": float, "in": float,
    "account_name": str, "account_number": str,
}


def strict_import_result(testcase, result):
    """Check one ImportResult against the shape the application decodes."""
    testcase.assertIsInstance(result, dict)
    testcase.assertIn("file", result)
    testcase.assertIn("ok", result)
    for k, v in result.items():
        if v is None or k not in IMPORT_TYPES:
            continue
        want = IMPORT_TYPES[k]
        if want is float:
            testcase.assertTrue(isinstance(v, (int, float)) and not isinstance(v, bool), (k, v))
        elif want is int:
            testcase.assertTrue(isinstance(v, int) and not isinstance(v, bool), (k, v))
        else:
            testcase.assertIsInstance(v, want, k)
