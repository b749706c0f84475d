#!/usr/bin/python3
"""How long the ledger page takes to appear in the application at 100k and 1M rows (not a test: it prints figures).

  python3 bench/ledger_page.py [--sizes 100000,1000000] [--build build] [--runs 3]

Each size: a checking statement imported into an empty data folder, the ledger page drawn by gen_ledger.py, then the
page opened in the application's own page view (the test program app_tst_ledgerpage of the build, pointed at the
folder) and timed from the request to the first rows on screen (drawn from the page itself) and to every row read
from the data file (search, totals and scrolling live). Aim: under 2 s at 1M rows.
"""
import argparse
import os
import re
import shutil
import statistics
import subprocess
import tempfile

import vs_ledger

HERE = os.path.dirname(os.path.abspath(__file__))
BIN = os.path.join(os.path.dirname(HERE), "tav", "bin")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--sizes", default="100000,1000000")
    ap.add_argument("--build", default=os.path.join(os.path.dirname(HERE), "build"))
    ap.add_argument("--runs", type=int, default=3)
    a = ap.parse_args()
    viewer = os.path.join(a.build, "tests", "app_tst_ledgerpage")
    if not os.path.exists(viewer):
        raise SystemExit("build the tests first: %s is missing" % viewer)
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen", QTWEBENGINE_DISABLE_SANDBOX="1",
               QTWEBENGINE_CHROMIUM_FLAGS="--no-sandbox --disable-gpu")
    print("%-9s %9s %9s %22s %16s %16s" % ("rows", "page MB", "data MB", "with engine start ms", "page shown ms",
                                            "all rows ms"))
    for n in [int(s) for s in a.sizes.split(",")]:
        folder = tempfile.mkdtemp(prefix="purslet-page-")
        try:
            mine, _theirs, _rules = vs_ledger.write_inputs(folder, vs_ledger.make_rows(n))
            root = os.path.join(folder, "data")
            os.makedirs(root)
            tool_env = {"PATH": "/usr/bin:/bin", "HOME": folder, "LANG": "C.UTF-8", "PURSLET_ROOT": root,
                        "PURSLET_TODAY": "2026-12-14"}
            vs_ledger.run(["/usr/bin/python3", "-I", os.path.join(BIN, "import_statements.py"), mine,
                           "--account", "Checking"], root, tool_env)
            vs_ledger.run(["/usr/bin/python3", "-I", os.path.join(BIN, "gen_ledger.py")], root, tool_env)
            times = []
            for _ in range(a.runs):
                p = subprocess.run([viewer], env=dict(env, PURSLET_LEDGER_BENCH_ROOT=root), stdout=subprocess.PIPE,
                                   stderr=subprocess.STDOUT, timeout=300)
                m = re.search(rb"after (\d+) ms; first rows after (\d+) ms; every row ready after (\d+) ms", p.stdout)
                if not m:
                    raise SystemExit(p.stdout.decode("utf-8", "replace")[-2000:])
                times.append((int(m.group(1)), int(m.group(2)), int(m.group(3))))
            size = lambda name: os.path.getsize(os.path.join(root, name)) / 1e6  # noqa: E731
            print("%-9d %9.2f %9.2f %22d %16d %16d" % (n, size("ledger.html"), size("ledger-data.json"),
                                                        statistics.median(t[0] for t in times),
                                                        statistics.median(t[1] for t in times),
                                                        statistics.median(t[2] for t in times)), flush=True)
        finally:
            shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
