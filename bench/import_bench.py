#!/usr/bin/env python3
"""Benchmark of the statement import tool (not a test).

Makes synthetic CSV statements of 1k, 10k and 50k rows (with a running balance,
so the balance check runs) and prints the wall time and peak memory of a dry
run, an import into a fresh data folder, and `--list --json`, each run the way
the application runs the tool (/usr/bin/python3 -I, cwd = the data folder).

    python3 bench/import_bench.py [--sizes 1000,10000,50000] [--into 100000] [--keep] [--tool PATH]
    python3 bench/import_bench.py --pair [--against OTHER/import_statements.py] [--runs 5]

--pair prints the two everyday figures: a 100k-row checking statement (the
one bench/vs_ledger.py writes) imported into an empty data folder, and a
1k-row statement of the last two months imported into that 100k-row ledger;
CPU seconds (user + system) and peak MiB, the median of --runs runs. With
--against, the other copy of the tool runs alternately with this one, so a
busy machine weighs on both alike.

--tool PATH times another copy of import_statements.py (say, an older
commit's, from `git archive`), so before and after run back to back.

--into N also times a 1k-row statement imported into a data folder whose
ledger already holds N rows (the everyday case: a month's statement added to
years of history), as the median of three runs.

Aim: a 50k-row CSV imported in under 2 s on one core, memory linear in the file;
a 1k-row statement into a 100k-row ledger in under a third of the time the
importer took when it rewrote and re-read the whole ledger.

Figures on the shared 8-core build machine (busy, so wall times vary):
                                   before            after
  1k rows into a 100k ledger       4.17 s (3.96 cpu) 0.89-0.95 s (0.66-0.74 cpu), 171 -> 45 MiB
  100k-row import, empty ledger    4.94 s (4.60 cpu) 3.75 s (3.59 cpu)
  100k-row dry run                 4.26 s (3.90 cpu) 2.98 s (2.80 cpu)
  back to back, same load          4.78 s (3.63 cpu) 1.23 s (1.00 cpu) for 1k rows into 100k
"cpu s" is the tool's own user + system time, which a busy machine inflates less than wall time.

Each amount read once into whole cents, keys hashed without detours, ledger
lines formatted directly, no collector passes; before and after alternated in
one run (--tool), four pairs, load average 19-27 on 8 cores, best (median):
                                   before                      after
  100k-row import, empty ledger    3.11 s (3.56), 2.94 cpu     2.55 s (3.06), 2.41 cpu; 131 -> 133 MiB
  100k-row dry run                 2.44 s (3.42), 2.33 cpu     1.74 s (2.50), 1.65 cpu; 131 -> 113 MiB
  1k rows into a 100k ledger       0.80 s, 0.57 cpu            0.50 s, 0.45 cpu (median of three)
In-process (same load) reading the statement fell from 2.1-3.0 s to 0.74-1.4 s,
the keys from 0.3-0.5 s to 0.22 s, the new rows and their CSV from 1.0-1.4 s to
about 0.4 s; a whole process still pays about 1 s for start-up, the files and
system time that these figures do not show.

--pair, this tool against the one before the column reading and the ledger
line pattern (alternating, load average 2-6 on 8 cores; cpu s, peak MiB):
                                   before          after
  100k rows into an empty folder   1.18 s, 131     1.05 s, 119   (in-process 1.1-1.6 s -> 0.95-1.0 s)
  1k rows into a 100k-row ledger   0.26-0.35 s, 46  0.19-0.26 s, 32
A bare start of the tool with its modules costs about 0.14 s of that.

A body without quotes read a slice of rows at a time into columns, the file's
bytes let go once hashed, new lines written to the commit in slices (user s,
system s, peak MiB of /usr/bin/time, one at a time on a quiet machine):
                                   before              after
  100k rows into an empty folder   0.93-1.17 0.37-0.44 116   0.55-0.61 0.14-0.19 68
  1M rows into an empty folder     9.63 3.45 961              7.10 1.43 409
  1k rows into a 100k-row ledger   0.13-0.16 0.08-0.10 31     0.16-0.18 0.08-0.09 32

The rows of a plain CSV kept as columns from the reading to the ledger lines
(no object per row; a slice of text cut with str.split; keys, the balance
check and the lines a column at a time), against the tool before, alternating,
best of 5-7 (user s, system s, peak MiB):
                                   before              after
  100k rows into an empty folder   0.52-0.65 0.11-0.17 62-63  0.31-0.40 0.09-0.10 44-46
  1M rows into an empty folder     5.1-6.4 1.1-1.25 405       3.1-4.6 0.70-1.24 253-255
  1k rows into a 100k-row ledger   0.10-0.11 0.04-0.05 26     0.08-0.10 0.04-0.05 26
"""

import argparse
import os
import random
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
TOOL = os.path.join(HERE, "..", "tav", "bin", "import_statements.py")
TOOL_PATH = [TOOL]
PAYEES = ["SAFEWAY #%d OAKLAND", "SHELL OIL %d", "AMAZON MKTPLACE PMTS %d", "STARBUCKS STORE %d",
          "NETFLIX.COM %d", "CITY WATER DEPT %d", "ACME PAYROLL %d", "CORNER DELI %d"]


def make_statement(path, rows, seed=7, day0=738000):
    rnd = random.Random(seed)
    balance = 10000.00
    import datetime
    with open(path, "w", encoding="utf-8") as f:
        f.write("Date,Description,Amount,Balance\n")
        for i in range(rows):
            d = datetime.date.fromordinal(day0 + i * 365 // max(rows, 1))
            amount = round(rnd.uniform(-180, -2), 2) if rnd.random() < 0.85 else round(rnd.uniform(50, 2500), 2)
            balance = round(balance + amount, 2)
            payee = rnd.choice(PAYEES) % rnd.randint(100, 9999)
            f.write("%s,%s,%.2f,%.2f\n" % (d.isoformat(), payee, amount, balance))


def run(root, args):
    env = {"HOME": os.path.join(root, "home"), "PATH": "/usr/bin:/bin", "LANG": "en_US.UTF-8",
           "PURSLET_ROOT": root, "PURSLET_THEME": "classic", "PURSLET_APP_BIN": ""}
    start = time.perf_counter()
    p = subprocess.Popen(["/usr/bin/python3", "-I", TOOL_PATH[0]] + args, cwd=root, env=env,
                         stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _pid, status, usage = os.wait4(p.pid, 0)
    p.returncode = os.waitstatus_to_exitcode(status)
    return (time.perf_counter() - start, usage.ru_utime + usage.ru_stime, usage.ru_maxrss / 1024.0,
            p.returncode)


def pair(base, tools, runs):
    """The two everyday imports, each tool alternately, medians of `runs`."""
    sys.path.insert(0, HERE)
    import vs_ledger
    big_dir, small_dir = os.path.join(base, "big"), os.path.join(base, "small")
    os.makedirs(big_dir)
    os.makedirs(small_dir)
    big = vs_ledger.write_inputs(big_dir, vs_ledger.make_rows(100000))[0]
    small = vs_ledger.write_inputs(small_dir, vs_ledger.make_rows(1000, seed=5))[0]
    figures = {t: {"empty": [], "into": []} for t in tools}
    for i in range(runs):
        for t in tools:
            TOOL_PATH[0] = t
            root = os.path.join(base, "run")
            shutil.rmtree(root, ignore_errors=True)
            os.makedirs(root)
            _s, cpu, mib, rc = run(root, [big, "--json", "--account", "Checking"])
            if rc != 0:
                raise SystemExit("%s failed on the 100k-row statement" % t)
            figures[t]["empty"].append((cpu, mib))
            _s, cpu, mib, rc = run(root, [small, "--json", "--account", "Checking"])
            if rc != 0:
                raise SystemExit("%s failed on the 1k-row statement" % t)
            figures[t]["into"].append((cpu, mib))
    med = lambda v: sorted(v)[len(v) // 2]  # noqa: E731
    print("%-34s %-40s %8s %9s" % ("import", "tool", "cpu s", "peak MiB"))
    for label, name in (("100k rows into an empty folder", "empty"), ("1k rows into a 100k-row ledger", "into")):
        for t in tools:
            v = figures[t][name]
            print("%-34s %-40s %8.3f %9.1f" % (label, os.path.relpath(t)[-40:], med([c for c, _m in v]),
                                               med([m for _c, m in v])))


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--pair", action="store_true", help="the two everyday figures (see above)")
    ap.add_argument("--against", help="with --pair: another import_statements.py to time alternately")
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--sizes", default="1000,10000,50000")
    ap.add_argument("--into", type=int, default=0, help="also import 1k rows into a ledger of this many rows")
    ap.add_argument("--keep", action="store_true", help="keep the temporary folder")
    ap.add_argument("--tool", default=TOOL, help="the import_statements.py to time")
    opts = ap.parse_args()
    TOOL_PATH[0] = os.path.abspath(opts.tool)
    base = tempfile.mkdtemp(prefix="purslet-bench-")
    if opts.pair:
        try:
            pair(base, [TOOL_PATH[0]] + ([os.path.abspath(opts.against)] if opts.against else []), opts.runs)
        finally:
            shutil.rmtree(base, ignore_errors=True)
        return
    if opts.into:
        try:
            into_existing(base, opts.into)
        finally:
            if not opts.keep:
                shutil.rmtree(base, ignore_errors=True)
        return
    print("%-8s %-10s %9s %9s %10s %6s" % ("rows", "run", "wall s", "cpu s", "peak MiB", "exit"))
    try:
        for n in [int(s) for s in opts.sizes.split(",") if s.strip()]:
            root = os.path.join(base, "data-%d" % n)
            os.makedirs(root)
            statement = os.path.join(base, "statement-%d.csv" % n)
            make_statement(statement, n)
            for label, args in [("dry run", [statement, "--json", "--account", "Checking", "--dry-run"]),
                                ("import", [statement, "--json", "--account", "Checking"]),
                                ("list", ["--list", "--json"])]:
                secs, cpu, mib, rc = run(root, args)
                print("%-8d %-10s %9.3f %9.3f %10.1f %6d" % (n, label, secs, cpu, mib, rc))
                sys.stdout.flush()
    finally:
        if opts.keep:
            print("kept", base)
        else:
            shutil.rmtree(base, ignore_errors=True)


def into_existing(base, n):
    """A 1k-row statement into a ledger of n rows, three times from the same start."""
    big = os.path.join(base, "history.csv")
    make_statement(big, n)
    seed_root = os.path.join(base, "seed")
    os.makedirs(seed_root)
    secs, cpu, mib, rc = run(seed_root, [big, "--json", "--account", "Checking"])
    print("%-8s %-22s %9.3f %9.3f %10.1f %6d" % (n, "seed ledger", secs, cpu, mib, rc))
    small = os.path.join(base, "month.csv")
    make_statement(small, 1000, seed=11, day0=738000 + 400)
    walls, cpus, mibs = [], [], []
    for i in range(3):
        root = os.path.join(base, "run-%d" % i)
        shutil.copytree(seed_root, root)
        secs, cpu, mib, rc = run(root, [small, "--json", "--account", "Checking"])
        walls.append(secs)
        cpus.append(cpu)
        mibs.append(mib)
        shutil.rmtree(root, ignore_errors=True)
    med = lambda v: sorted(v)[len(v) // 2]  # noqa: E731
    print("%-8s %-22s %9.3f %9.3f %10.1f %6d" % (1000, "into %d (median)" % n, med(walls), med(cpus),
                                                 med(mibs), rc))


if __name__ == "__main__":
    main()
