#!/usr/bin/python3
"""Card tool benchmark: the new-card wizard's suggestions and dry runs on a synthetic ledger of N rows.

  python3 bench/cards_bench.py                 # 100k rows
  python3 bench/cards_bench.py --rows 20000

Not a test: it prints figures. The wizard asks for suggestions when it opens and a dry run each time the person
presses Check; the aim is a dry run under 0.3 s on 100k rows. The first run after the ledger changes reads the
ledger in full; the figures show that run apart. The interpreter's own start is printed too, since on a busy
machine it alone can take a good part of the budget.
"""
import argparse
import os
import resource
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
TAV = os.path.join(os.path.dirname(HERE), "tav")
sys.path.insert(0, HERE)

import render_bench  # noqa: E402

RULES = [
    ["--match", "uber"],
    ["--match", "uber,lyft,delta"],
    ["--categories", "Groceries"],
    ["--match", "whole foods", "--categories", "Dining", "--since", "2024-01-01", "--until", "2024-12-31"],
    ["--match", "nothing-like-this"],
]


def timed(args, root):
    env = {"PATH": "/usr/bin:/bin", "LANG": "en_US.UTF-8", "HOME": root, "PURSLET_ROOT": root,
           "PURSLET_THEME": "classic", "PURSLET_APP_BIN": ""}
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.perf_counter()
    proc = subprocess.run(["/usr/bin/python3", "-I"] + args, cwd=root, env=env, stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    took = time.perf_counter() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    if proc.returncode != 0:
        raise SystemExit("failed: %s\n%s" % (args, proc.stdout.decode("utf-8", "replace")[-400:]))
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    return took, cpu


def fmt(pair):
    return "%.3f s (cpu %.3f s)" % pair


def tool(*args):
    return [os.path.join(TAV, "bin", "cards_cli.py")] + list(args)


def bench(n, repeat):
    root = tempfile.mkdtemp(prefix="pu-cards-bench-")
    try:
        render_bench.make_data(root, n)
        base = [timed(["-c", "pass"], root) for _ in range(repeat)]
        print("%d rows; the interpreter alone starts in %.3f s (median; cpu %.3f s); load average %.1f"
              % (n, statistics.median(b[0] for b in base), statistics.median(b[1] for b in base), os.getloadavg()[0]))
        print("  suggest, ledger read in full   " + fmt(timed(tool("suggest", "--json"), root)))
        print("  suggest, ledger unchanged      " + fmt(timed(tool("suggest", "--json"), root)))
        worst = 0.0
        for rule in RULES:
            runs = [timed(tool("preview", "--json", *rule), root) for _ in range(repeat)]
            walls = [r[0] for r in runs]
            worst = max(worst, max(walls))
            print("  preview %-58s median %.3f s  max %.3f s  cpu median %.3f s"
                  % (" ".join(rule)[:58], statistics.median(walls), max(walls),
                     statistics.median(r[1] for r in runs)))
        os.utime(os.path.join(root, "ledger", "transactions.csv"))
        print("  preview right after a ledger change  " + fmt(timed(tool("preview", "--json", *RULES[0]), root)))
        print("  slowest dry run on an unchanged ledger: %.3f s (aim: under 0.3 s)" % worst)
    finally:
        shutil.rmtree(root, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--rows", type=int, default=100000)
    parser.add_argument("--repeat", type=int, default=5)
    args = parser.parse_args()
    bench(args.rows, args.repeat)


if __name__ == "__main__":
    main()
