#!/usr/bin/python3
"""The render after an everyday action, two sets of tools side by side (not a test: it prints figures).

  python3 bench/render_after_action.py --old /tmp/main/tav --rows 100000 --runs 5

A folder like bench/app_actions.py's (the demo's plan, cards, budget and holdings, and a statement of --rows rows)
is copied once for each set of tools. Then, turn about, each set in its own copy: an import of a few new rows (its
dry run and the import) and the full render; a rule given another category and the render sequence a new rule
starts (ledger, calendar, cards, budget); a card's budget changed and the cards sequence (ledger and cards). Each
render runs as the engine runs it, one process per generator with the sequence named, and is timed from the first
generator's start to the last one's end. Medians per set and action.
"""
import argparse
import datetime as dt
import importlib.util
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
TAV = os.path.join(os.path.dirname(HERE), "tav")
FULL = ["gen_today.py", "gen_spend_calendar.py", "gen_ledger.py", "gen_cards.py", "gen_holdings.py",
        "gen_accounts.py", "gen_budget.py"]
SEQUENCES = {"import, full render": FULL,
             "rule, ledger calendar cards budget": ["gen_ledger.py", "gen_spend_calendar.py", "gen_cards.py",
                                                    "gen_budget.py"],
             "card, ledger and cards": ["gen_ledger.py", "gen_cards.py"]}


def load(name):
    spec = importlib.util.spec_from_file_location(name, os.path.join(HERE, name + ".py"))
    module = importlib.util.module_from_spec(spec)
    sys.path.insert(0, HERE)
    spec.loader.exec_module(module)
    return module


def run(tav, root, argv, env_extra=None):
    env = {"HOME": os.path.join(os.path.dirname(root), "home"), "PATH": "/usr/bin:/bin", "LANG": "C.UTF-8",
           "PURSLET_ROOT": root, "PURSLET_THEME": "classic", "PURSLET_APP_BIN": ""}
    env.update(env_extra or {})
    p = subprocess.run(["/usr/bin/python3", "-I", os.path.join(tav, "bin", argv[0])] + list(argv[1:]), cwd=root,
                       env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                       timeout=600)
    return p.returncode, p.stdout.decode("utf-8", "replace")


def render(tav, root, names, run_id):
    t0 = time.perf_counter()
    for g in names:
        status, out = run(tav, root, [g], {"PURSLET_RENDER_RUN": run_id, "PURSLET_RENDER_SEQUENCE": " ".join(names)})
        if status != 0:
            raise SystemExit("%s failed: %s" % (g, out[-500:]))
    return time.perf_counter() - t0


def act(kind, tav, root, i):
    if kind.startswith("import"):
        path = os.path.join(os.path.dirname(root), "few-%d.csv" % i)
        day = (dt.date.today() - dt.timedelta(days=1)).isoformat()
        with open(path, "w", encoding="utf-8") as f:
            f.write("Date,Description,Amount\n%s,BENCH SHOP %d,-12.%02d\n%s,BENCH CAFE %d,-4.%02d\n"
                    % (day, i, i, day, i, i))
        for extra in (["--dry-run"], []):
            status, out = run(tav, root, ["import_statements.py", path, "--json", "--account", "Checking",
                                          "--bank"] + extra)
            if status != 0:
                raise SystemExit(out[-500:])
    elif kind.startswith("rule"):
        status, out = run(tav, root, ["categorize_cli.py", "set", "bench shop", "Bench %d" % i])
        if status != 0:
            raise SystemExit(out[-500:])
    else:
        path = os.path.join(root, "cards.json")
        with open(path, encoding="utf-8") as f:
            cards = json.load(f)
        cards["cards"][0]["budget"] = 100 + i
        with open(path + ".new", "w", encoding="utf-8") as f:
            json.dump(cards, f, indent=2, ensure_ascii=False)
        os.replace(path + ".new", path)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--old", required=True, help="the tav folder of the tools to compare with")
    ap.add_argument("--new", default=TAV)
    ap.add_argument("--rows", type=int, default=100000)
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--keep", help="make the folder here, or use the one made here before")
    args = ap.parse_args()
    base = args.keep or tempfile.mkdtemp(prefix="purslet-after-action-")
    made = os.path.join(base, "made")
    if not os.path.isdir(os.path.join(made, "data")):
        os.makedirs(made, exist_ok=True)
        load("app_actions").make_folder(made, args.rows, args.old)
    sets = []
    for label, tav in (("old", args.old), ("new", args.new)):
        copy = os.path.join(base, label)
        shutil.rmtree(copy, ignore_errors=True)
        shutil.copytree(made, copy, symlinks=True)
        root = os.path.join(copy, "data")
        render(tav, root, FULL, "warm-up")
        sets.append((label, os.path.abspath(tav), root))
    times = {(label, kind): [] for label, _t, _r in sets for kind in SEQUENCES}
    for i in range(args.runs):
        for kind, names in SEQUENCES.items():
            for label, tav, root in (sets if i % 2 == 0 else sets[::-1]):
                act(kind, tav, root, i)
                times[(label, kind)].append(render(tav, root, names, "run-%s-%d" % (kind[:4], i)))
    print("render after an everyday action, %d rows, median of %d runs (wall s)" % (args.rows, args.runs))
    for kind in SEQUENCES:
        old = statistics.median(times[("old", kind)])
        new = statistics.median(times[("new", kind)])
        print("  %-40s old %.3f  new %.3f  (%+.1f%%)   all: old %s new %s" % (
            kind, old, new, 100 * (new - old) / old, " ".join("%.2f" % t for t in times[("old", kind)]),
            " ".join("%.2f" % t for t in times[("new", kind)])))
    if not args.keep:
        shutil.rmtree(base, ignore_errors=True)


if __name__ == "__main__":
    main()
