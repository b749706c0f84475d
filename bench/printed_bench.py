#!/usr/bin/env python3
"""Benchmark of reading printed (PDF) statements (not a test).

Reads every real statement in tests/tav/fixtures/printed the way the application does: the application gives the
PDF's text (`purslet --pdf-text`, once per file, not timed) and the import tool reads it in a dry run
(/usr/bin/python3 -I, cwd = a fresh data folder). Prints each file's CPU seconds (user + system, the best of --runs
runs) and the total; with --against, another copy of import_statements.py (say, an older commit's, from `git
archive`) reads the same texts alternately with this one, so a busy machine weighs on both alike.

    python3 bench/printed_bench.py [--app build/bin/purslet] [--against OTHER/import_statements.py] [--runs 3]

Figures on the shared 8-core machine (busy), the 20 statements, best of three, CPU seconds:
  before the reader learnt boxes, totals, periods in titles and every stated balance    2.78 s (0.10-0.36 each)
  after                                                                                  3.47 s (0.12-0.46 each)
About 0.03 s more a statement, most of it the larger patterns compiled as the tool starts.
"""

import argparse
import os
import resource
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
PRINTED = os.path.join(ROOT, "tests", "tav", "fixtures", "printed")


def cpu_of(tool, text_file, data):
    pdf = os.path.join(data, "statement.pdf")
    with open(pdf, "w") as f:
        f.write("%PDF-1.4 stand-in")
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    subprocess.run(["/usr/bin/python3", "-I", tool, pdf, "--json", "--dry-run", "--account", "Bench", "--pdf-text",
                    text_file], env=dict(os.environ, PURSLET_DATA_DIR=data, HOME=data), cwd=data,
                   capture_output=True, check=False)
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    return (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--app", default=os.path.join(ROOT, "build", "bin", "purslet"))
    ap.add_argument("--tool", default=os.path.join(ROOT, "tav", "bin", "import_statements.py"))
    ap.add_argument("--against")
    ap.add_argument("--runs", type=int, default=3)
    args = ap.parse_args()
    if not os.access(args.app, os.X_OK):
        sys.exit("the application is needed to give the PDFs' text: build it, or name it with --app")
    tools = [args.tool] + ([args.against] if args.against else [])
    totals = [0.0] * len(tools)
    with tempfile.TemporaryDirectory() as work:
        for name in sorted(n for n in os.listdir(PRINTED) if n.endswith(".pdf")):
            text_file = os.path.join(work, name + ".txt")
            with open(text_file, "wb") as f:
                f.write(subprocess.run([args.app, "--pdf-text", os.path.join(PRINTED, name)], capture_output=True,
                                       check=True, env=dict(os.environ, QT_QPA_PLATFORM="offscreen")).stdout)
            best = [None] * len(tools)
            for _ in range(args.runs):
                for k, tool in enumerate(tools):
                    data = tempfile.mkdtemp(dir=work)
                    cpu = cpu_of(tool, text_file, data)
                    best[k] = cpu if best[k] is None else min(best[k], cpu)
            for k, b in enumerate(best):
                totals[k] += b
            print("%-36s %s" % (name, "  ".join("%.3f s" % b for b in best)))
    print("%-36s %s" % ("total", "  ".join("%.3f s" % t for t in totals)))


if __name__ == "__main__":
    main()
