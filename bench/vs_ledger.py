#!/usr/bin/python3
"""Side by side on one machine: importing a checking statement and rendering every page, against the
command-line ledgers converting the same CSV and printing a balance and a register (not a test: it prints figures).

  python3 bench/vs_ledger.py                       # 10k, 100k and 1M rows, 3 runs each, the median shown
  python3 bench/vs_ledger.py --sizes 10000 --runs 1

Ours: import_statements.py on the CSV into an empty data folder, then the seven page generators of a full render,
one process each with the sequence named, the way the application runs them (/usr/bin/python3 -I, the data folder as working directory).
ledger: `ledger convert` of the same rows, then `bal` and `reg` of the journal it wrote. hledger (where it can be
installed): `print` through a rules file, then `bal` and `reg`. Peak memory is the largest resident size of any one
process of the run. The tools take turns run after run, and a tool's ratio is the median of the runs' CPU ratios.
`ledger` and `hledger` are Debian packages; this script installs them when it runs as root and they are missing.
"""
import argparse
import datetime
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
BIN = os.path.join(os.path.dirname(HERE), "tav", "bin")
RENDER = ["gen_today.py", "gen_spend_calendar.py", "gen_ledger.py", "gen_cards.py", "gen_holdings.py",
          "gen_accounts.py", "gen_budget.py"]
PAYEES = ["SAFEWAY #%d OAKLAND", "SHELL OIL %d", "AMAZON MKTPLACE PMTS %d", "STARBUCKS STORE %d",
          "NETFLIX.COM %d", "CITY WATER DEPT %d", "ACME PAYROLL %d", "CORNER DELI %d", "TRADER JOE'S #%d",
          "PG&E WEB ONLINE %d", "UBER TRIP %d", "DOCTOR OFFICE %d"]


def ensure_tools():
    missing = [t for t in ("ledger", "hledger") if not shutil.which(t)]
    if missing and os.geteuid() == 0 and shutil.which("apt-get"):
        print("installing %s …" % " ".join(missing), flush=True)
        env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
        for t in missing:
            subprocess.run(["apt-get", "install", "-y", "--no-install-recommends", t], env=env,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return shutil.which("ledger"), shutil.which("hledger")


def make_rows(n, seed=11, end=datetime.date(2026, 11, 30)):
    """(date, payee, amount in cents) over the last few years up to `end`, and the running balance in cents."""
    rnd = random.Random(seed)
    span = min(3650, max(60, n // 40))
    start = end - datetime.timedelta(days=span)
    balance = 5_000_000
    out = []
    for i in range(n):
        d = start + datetime.timedelta(days=i * span // max(n, 1))
        cents = rnd.randint(200, 18000) * -1 if rnd.random() < 0.9 else rnd.randint(5000, 250000)
        balance += cents
        out.append((d.isoformat(), PAYEES[rnd.randrange(len(PAYEES))] % rnd.randrange(1, 60), cents, balance))
    return out


def money(c):
    return "%s%d.%02d" % ("-" if c < 0 else "", abs(c) // 100, abs(c) % 100)


def write_inputs(folder, rows):
    ours = os.path.join(folder, "checking.csv")
    with open(ours, "w", encoding="utf-8") as f:
        f.write("Date,Description,Amount,Balance\n")
        f.writelines("%s,%s,%s,%s\n" % (d, p, money(a), money(b)) for d, p, a, b in rows)
    theirs = os.path.join(folder, "ledger.csv")
    with open(theirs, "w", encoding="utf-8") as f:
        f.write("date,payee,amount\n")
        f.writelines("%s,%s,%s\n" % (d, p, money(a)) for d, p, a, _b in rows)
    rules = os.path.join(folder, "ledger.csv.rules")
    with open(rules, "w", encoding="utf-8") as f:
        f.write("skip 1\nfields date, description, amount\ncurrency $\naccount1 assets:checking\n"
                "if %amount ^-\n  account2 expenses:unknown\n")
    return ours, theirs, rules


def run(argv, cwd, env=None, out=None):
    """Wall seconds, CPU seconds (user + system, which a busy machine does not inflate) and peak resident kB of
    one process."""
    t = time.perf_counter()
    p = subprocess.Popen(argv, cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                         stdout=out or subprocess.DEVNULL, stderr=subprocess.PIPE)
    _pid, status, usage = os.wait4(p.pid, 0)
    wall = time.perf_counter() - t
    err = p.stderr.read().decode("utf-8", "replace")
    p.stderr.close()
    if os.waitstatus_to_exitcode(status) != 0:
        raise SystemExit("%s failed: %s" % (" ".join(argv[:3]), err.strip()[-400:]))
    return wall, usage.ru_utime + usage.ru_stime, usage.ru_maxrss


def ours(folder, csv_path):
    root = os.path.join(folder, "data")
    shutil.rmtree(root, ignore_errors=True)
    os.makedirs(root)
    env = {"PATH": "/usr/bin:/bin", "HOME": folder, "LANG": "C.UTF-8", "PURSLET_ROOT": root,
           "PURSLET_TODAY": "2026-12-14"}
    steps = [["/usr/bin/python3", "-I", os.path.join(BIN, "import_statements.py"),
              csv_path, "--account", "Checking"]]
    steps += [["/usr/bin/python3", "-I", os.path.join(BIN, g)] for g in RENDER]
    # the render as the application runs it: one run of a named sequence
    render_env = dict(env, PURSLET_RENDER_SEQUENCE=" ".join(RENDER), PURSLET_RENDER_RUN=os.urandom(8).hex())
    total, cpu, peak, parts = 0.0, 0.0, 0, []
    for i, argv in enumerate(steps):
        wall, c, rss = run(argv, root, env if i == 0 else render_env)
        total += wall
        cpu += c
        peak = max(peak, rss)
        parts.append(c)
    return total, cpu, peak, parts


def ledger(folder, csv_path, tool):
    journal = os.path.join(folder, "ledger.dat")
    with open(journal, "w") as out:
        r1 = run([tool, "-f", "/dev/null", "convert", csv_path, "--input-date-format", "%Y-%m-%d",
                  "--account", "Assets:Checking"], folder, out=out)
    return _sum([r1, run([tool, "-f", journal, "bal"], folder), run([tool, "-f", journal, "reg"], folder)])


def _sum(results):
    return (sum(r[0] for r in results), sum(r[1] for r in results), max(r[2] for r in results))


def hledger(folder, csv_path, rules, tool):
    journal = os.path.join(folder, "hledger.journal")
    with open(journal, "w") as out:
        r1 = run([tool, "-f", csv_path, "--rules-file", rules, "print"], folder, out=out)
    return _sum([r1, run([tool, "-f", journal, "bal"], folder), run([tool, "-f", journal, "reg"], folder)])


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--sizes", default="10000,100000,1000000")
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--hledger-max", type=int, default=100000,
                    help="largest size hledger runs at (it needs about 9 GB and many minutes at 1M rows)")
    a = ap.parse_args()
    led, hled = ensure_tools()
    print("%-9s %-9s %9s %9s %9s %9s  %s" % ("rows", "tool", "wall s", "cpu s", "peak MB", "cpu ratio",
                                             "detail (cpu s)"))
    for n in [int(s) for s in a.sizes.split(",")]:
        folder = tempfile.mkdtemp(prefix="purslet-vs-")
        try:
            mine, theirs, rules = write_inputs(folder, make_rows(n))
            # The tools take turns run after run, so that a machine that speeds up or slows down (a shared or
            # virtual one does) weighs on each alike; the ratio is the median of the runs' own ratios.
            tools = [("purslet", None)] + ([("ledger", lambda: ledger(folder, theirs, led))] if led else []) + (
                [("hledger", lambda: hledger(folder, theirs, rules, hled))] if hled and n <= a.hledger_max else [])
            res = {name: [] for name, _fn in tools}
            parts = []
            for _ in range(a.runs):
                for name, fn in tools:
                    if fn is None:
                        t, c, m, p = ours(folder, mine)
                        res[name].append((t, c, m))
                        parts.append((p[0], sum(p[1:])))
                    else:
                        res[name].append(fn())
            details = "import %.2f, render %.2f" % (statistics.median(i for i, _r in parts),
                                                   statistics.median(r for _i, r in parts))
            mine_cpu = [c for _t, c, _m in res["purslet"]]
            for name, _fn in tools:
                got = res[name]
                wall = statistics.median(t for t, _c, _m in got)
                cpu = statistics.median(c for _t, c, _m in got)
                peak = max(m for _t, _c, m in got) / 1024
                ratio = statistics.median(c / o for (_t, c, _m), o in zip(got, mine_cpu))
                print("%-9d %-9s %9.2f %9.2f %9.1f %9s  %s" % (n, name, wall, cpu, peak, "%.1fx" % ratio,
                                                               details if name == "purslet" else ""), flush=True)
        finally:
            shutil.rmtree(folder, ignore_errors=True)
    if not led:
        print("ledger is not installed (apt-get install ledger)")
    if not hled:
        print("hledger is not installed (apt-get install hledger)")


if __name__ == "__main__":
    main()
