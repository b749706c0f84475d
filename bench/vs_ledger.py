#!/usr/bin/python3
"""Side by side on one machine: a statement brought in through the import sheet and every page drawn, against the
command-line ledgers converting the same CSV and printing a balance and a register (not a test: it prints figures).

  python3 bench/vs_ledger.py                       # 10k, 100k and 1M rows, 3 runs each, the median shown
  python3 bench/vs_ledger.py --sizes 100000 --runs 5
  python3 bench/vs_ledger.py --tav OLD/tav --tav tav   # two copies of the engine tools, turn about

Ours, as the application runs it (/usr/bin/python3 -I, the data folder as working directory, the runner's
environment), on a copy of a data folder with the demo's plan, statements, rules, cards, budget and holdings
(scripts/make_demo.py): the import sheet's dry run of the CSV (no account, no kind), the import with the account and
kind the dry run found, then the seven page generators of a full render, one process each with the sequence and this
run of it named. ledger: `ledger convert` of the same rows, then `bal` and `reg` of the journal it wrote. hledger
(where it can be installed): `print` through a rules file, then `bal` and `reg`.

Wall seconds are the sum of the processes' own (whole processes, started and waited for one after another); peak
memory is the largest resident size of any one process of the run. The tools take turns run after run, and a ratio
is the median of the runs' own ratios of wall time (CPU time beside it: user + system, which a busy machine inflates
less). The floor line is the issue's measure of one Python pass over the same work at 100k rows (0.85 s CPU).
`ledger` and `hledger` are Debian packages; this script installs them when it runs as root and they are missing.
"""
import argparse
import datetime
import importlib.util
import json
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
RENDER = ["gen_today.py", "gen_spend_calendar.py", "gen_ledger.py", "gen_cards.py", "gen_holdings.py",
          "gen_accounts.py", "gen_budget.py"]
PAYEES = ["SAFEWAY #%d OAKLAND", "SHELL OIL %d", "AMAZON MKTPLACE PMTS %d", "STARBUCKS STORE %d",
          "NETFLIX.COM %d", "CITY WATER DEPT %d", "ACME PAYROLL %d", "CORNER DELI %d", "TRADER JOE'S #%d",
          "PG&E WEB ONLINE %d", "UBER TRIP %d", "DOCTOR OFFICE %d"]
TODAY = "2026-12-14"
# CPU seconds of one Python process reading the same 100k-row statement in one pass, doing the same work
FLOOR_100K = 0.85


def ensure_tools(wanted=("ledger", "hledger")):
    missing = [t for t in wanted if not shutil.which(t)]
    if missing and os.geteuid() == 0 and shutil.which("apt-get"):
        print("installing %s …" % " ".join(missing), flush=True)
        env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
        for t in missing:
            subprocess.run(["apt-get", "install", "-y", "--no-install-recommends", t], env=env,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return shutil.which("ledger"), shutil.which("hledger") if "hledger" in wanted else None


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
    """Wall seconds, CPU seconds (user + system) and peak resident kB of one process, and its standard output when
    `out` is PIPE."""
    t = time.perf_counter()
    p = subprocess.Popen(argv, cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                         stdout=out or subprocess.DEVNULL, stderr=subprocess.PIPE)
    text = p.stdout.read().decode("utf-8", "replace") if out == subprocess.PIPE else ""
    _pid, status, usage = os.wait4(p.pid, 0)
    wall = time.perf_counter() - t
    err = p.stderr.read().decode("utf-8", "replace")
    p.stderr.close()
    if p.stdout:
        p.stdout.close()
    if os.waitstatus_to_exitcode(status) != 0:
        raise SystemExit("%s failed: %s" % (" ".join(argv[:3]), (err + text).strip()[-400:]))
    return wall, usage.ru_utime + usage.ru_stime, usage.ru_maxrss, text


def load_make_demo():
    spec = importlib.util.spec_from_file_location("make_demo", os.path.join(ROOT, "scripts", "make_demo.py"))
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


def demo_folder(folder, tav):
    """<folder>/demo/data: the demo's data folder, made once per size and copied afresh for every run."""
    root = os.path.join(folder, "demo")
    os.environ["PURSLET_TODAY"] = TODAY
    if load_make_demo().main([root, tav]) != 0:
        raise SystemExit("the demo folder could not be made")
    return os.path.join(root, "data")


def tool_env(folder, root):
    """The runner's environment (the theme as a fresh install has it), with the day fixed."""
    return {"HOME": os.path.join(folder, "home"), "PATH": "/usr/bin:/bin", "LANG": "en_US.UTF-8",
            "PURSLET_ROOT": root, "PURSLET_THEME": "classic", "PURSLET_APP_BIN": "", "PURSLET_TODAY": TODAY}


def first_result(text):
    try:
        return json.loads(text[text.index("{"):])["results"][0]
    except (ValueError, KeyError, IndexError, TypeError):
        return {}


def ours(folder, template, csv_path, tav):
    """The import sheet's road: its dry run, the import with what the dry run found, the full render."""
    root = os.path.join(folder, "data")
    shutil.rmtree(root, ignore_errors=True)
    shutil.copytree(template, root, symlinks=True)
    env = tool_env(folder, root)
    tool = os.path.join(tav, "bin", "import_statements.py")
    dry = run(["/usr/bin/python3", "-I", tool, csv_path, "--json", "--dry-run"], root, env, subprocess.PIPE)
    found = first_result(dry[3])
    if not found.get("ok"):
        raise SystemExit("the dry run failed: %s" % dry[3][-400:])
    argv = ["/usr/bin/python3", "-I", tool, csv_path, "--json", "--account", found.get("account") or "Checking"]
    if found.get("kind") in ("card", "bank"):
        argv.append("--" + found["kind"])
    imported = run(argv, root, env, subprocess.PIPE)
    if not first_result(imported[3]).get("added"):
        raise SystemExit("the import filed nothing: %s" % imported[3][-400:])
    render_env = dict(env, PURSLET_RENDER_SEQUENCE=" ".join(RENDER), PURSLET_RENDER_RUN=os.urandom(8).hex())
    steps = [dry, imported] + [run(["/usr/bin/python3", "-I", os.path.join(tav, "bin", g)], root, render_env)
                               for g in RENDER]
    return (sum(r[0] for r in steps), sum(r[1] for r in steps), max(r[2] for r in steps),
            [dry[1], imported[1], sum(r[1] for r in steps[2:])])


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
    ap.add_argument("--tav", action="append",
                    help="a tav folder to time (repeatable; they take turns); default this tree's")
    ap.add_argument("--hledger-max", type=int, default=100000,
                    help="largest size hledger runs at (it needs about 9 GB and many minutes at 1M rows)")
    ap.add_argument("--no-hledger", action="store_true")
    a = ap.parse_args()
    tavs = [os.path.abspath(t) for t in (a.tav or [os.path.join(ROOT, "tav")])]
    led, hled = ensure_tools(("ledger",) if a.no_hledger else ("ledger", "hledger"))
    print("%-9s %-12s %9s %9s %9s %9s %9s  %s" % ("rows", "tool", "wall s", "cpu s", "peak MB", "vs ours", "cpu ratio",
                                                  "detail (cpu s)"))
    for n in [int(s) for s in a.sizes.split(",")]:
        folder = tempfile.mkdtemp(prefix="purslet-vs-")
        try:
            mine, theirs, rules = write_inputs(folder, make_rows(n))
            template = demo_folder(folder, tavs[0])

            def ours_with(tav):
                return lambda: ours(folder, template, mine, tav)

            names = ["purslet" if len(tavs) == 1 else "purslet%d" % (i + 1) for i in range(len(tavs))]
            tools = [(name, ours_with(tav)) for name, tav in zip(names, tavs)]
            tools += [("ledger", lambda: ledger(folder, theirs, led))] if led else []
            tools += [("hledger", lambda: hledger(folder, theirs, rules, hled))] if hled and n <= a.hledger_max else []
            for tav in tavs:
                ours(folder, template, mine, tav)   # compiles the tools' modules; not counted
            # The tools take turns run after run, so that a machine that speeds up or slows down (a shared or
            # virtual one does) weighs on each alike; a ratio is the median of the runs' own ratios.
            res = {name: [] for name, _fn in tools}
            for _ in range(a.runs):
                for name, fn in tools:
                    res[name].append(fn())
            first = res[names[-1]]
            for name, _fn in tools:
                got = res[name]
                wall = statistics.median(r[0] for r in got)
                cpu = statistics.median(r[1] for r in got)
                peak = max(r[2] for r in got) / 1024
                ratio = statistics.median(r[0] / o[0] for r, o in zip(got, first))
                cratio = statistics.median(r[1] / o[1] for r, o in zip(got, first))
                detail = ""
                if name in names:
                    parts = [statistics.median(r[3][k] for r in got) for k in range(3)]
                    detail = "dry run %.2f, import %.2f, render %.2f" % tuple(parts)
                    if n == 100000:
                        detail += "; %.1fx the one-pass floor" % (cpu / FLOOR_100K)
                print("%-9d %-12s %9.2f %9.2f %9.1f %9s %9s  %s" % (n, name, wall, cpu, peak, "%.1fx" % ratio,
                                                                    "%.1fx" % cratio, detail), flush=True)
        finally:
            shutil.rmtree(folder, ignore_errors=True)
    if len(tavs) > 1:
        print("purslet<n> is --tav number n: %s" % ", ".join(tavs))
    if not led:
        print("ledger is not installed (apt-get install ledger)")
    if not hled:
        print("hledger is not installed (apt-get install hledger), or left out")


if __name__ == "__main__":
    main()
