#!/usr/bin/python3
"""The start-up render of a large data folder on a machine busy on every core (not a test: it prints figures).

  python3 bench/stress_render.py                     # 1M rows, every core loaded, warm and cold columns
  python3 bench/stress_render.py --rows 100000 --load 0

A folder with the demo's plan, cards, budget and holdings gets a statement of --rows rows through the import
sheet's road (bench/vs_ledger.py makes it). Then --load busy processes (default: one per core) spin while the
application's full render sequence runs the way the engine runs it: each generator its own process, one after
another, with the engine's time-out. Twice: once with the ledger's columns as the last import left them (an
everyday start), once with the columns file removed (the first start after the engine tools changed).

For each generator: its wall time, and which of the ledger's files it opened, seen in a second run of the same
render under strace (when installed): a later generator should open only the stamp the first one left of the
pages it drew.
"""
import argparse
import importlib.util
import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
TIMEOUT = 60.0   # what the engine gives each generator of a render


def load_vs_ledger():
    spec = importlib.util.spec_from_file_location("vs_ledger", os.path.join(HERE, "vs_ledger.py"))
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


def spin(n):
    return [subprocess.Popen([sys.executable, "-c", "while True: pass"]) for _ in range(n)]


def ledger_files_opened(trace, root):
    """The files under <root>/ledger a traced process opened (successfully), by name."""
    opened = set()
    ledger = os.path.join(root, "ledger") + os.sep
    try:
        with open(trace, encoding="utf-8", errors="replace") as f:
            for line in f:
                if "openat(" not in line or "= -1" in line:
                    continue
                start = line.find('"')
                end = line.find('"', start + 1)
                path = line[start + 1:end]
                if not os.path.isabs(path):
                    path = os.path.join(root, path)
                if path.startswith(ledger):
                    opened.add(os.path.relpath(path, root))
    except OSError:
        pass
    return sorted(opened)


def render(v, root, env, tav, strace):
    run_env = dict(env, PURSLET_RENDER_SEQUENCE=" ".join(v.RENDER), PURSLET_RENDER_RUN=os.urandom(8).hex())
    out = []
    for g in v.RENDER:
        argv = ["/usr/bin/python3", "-I", os.path.join(tav, "bin", g)]
        trace = os.path.join(os.path.dirname(root), "trace.txt")
        if strace:
            argv = [strace, "-f", "--seccomp-bpf", "-qq", "-e", "trace=openat", "-o", trace] + argv
        t = time.perf_counter()
        p = subprocess.run(argv, cwd=root, env=run_env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                           stderr=subprocess.STDOUT, timeout=TIMEOUT + 5)
        wall = time.perf_counter() - t
        if p.returncode != 0:
            raise SystemExit("%s failed: %s" % (g, p.stdout.decode("utf-8", "replace")[-400:]))
        out.append((g, wall, ledger_files_opened(trace, root) if strace else None))
    return out


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--rows", type=int, default=1000000)
    ap.add_argument("--load", type=int, default=os.cpu_count() or 1, help="busy processes while the render runs")
    ap.add_argument("--tav", default=os.path.join(ROOT, "tav"))
    a = ap.parse_args()
    v = load_vs_ledger()
    tav = os.path.abspath(a.tav)
    strace = shutil.which("strace")
    folder = tempfile.mkdtemp(prefix="purslet-stress-")
    try:
        csv_path, _theirs, _rules = v.write_inputs(folder, v.make_rows(a.rows))
        template = v.demo_folder(folder, tav)
        v.ours(folder, template, csv_path, tav)      # the import sheet's road: the folder as an import leaves it
        root = os.path.join(folder, "data")
        env = v.tool_env(folder, root)
        print("%d rows, %d busy processes on %d cores; the engine gives each generator %.0f s" %
              (a.rows, a.load, os.cpu_count() or 1, TIMEOUT), flush=True)
        for label in ("warm columns", "cold columns"):
            runs = []
            # timed as the engine runs them, then once more under strace to see what each one opened
            for traced in (None, strace) if strace else (None,):
                if label.startswith("cold"):
                    try:
                        os.unlink(os.path.join(root, "ledger", ".columns"))
                    except OSError:
                        pass
                busy = spin(a.load)
                try:
                    time.sleep(1.0)
                    runs.append(render(v, root, env, tav, traced))
                finally:
                    for p in busy:
                        p.kill()
                    for p in busy:
                        p.wait()
            steps = runs[0]
            print("\n%s: whole render %.2f s" % (label, sum(s[1] for s in steps)))
            for i, (g, wall, _none) in enumerate(steps):
                opened = runs[1][i][2] if len(runs) > 1 else None
                seen = "" if opened is None else ("ledger files opened: " + (", ".join(opened) or "none"))
                print("  %-24s %7.2f s  %s" % (g, wall, seen), flush=True)
        if not strace:
            print("strace is not installed: which files each generator opened is not shown")
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
