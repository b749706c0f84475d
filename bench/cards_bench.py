#!/usr/bin/python3
"""Card tool benchmark: the new-card wizard's suggestions and dry runs on a synthetic ledger of N rows, and the
cards page (gen_cards.py) with many cards of many match words.

  python3 bench/cards_bench.py                 # 100k rows
  python3 bench/cards_bench.py --rows 20000
  python3 bench/cards_bench.py --rows 150000 --page 100x50 --page 200x100
                                               # the cards page with 100 cards of 50 words, then 200 of 100
  python3 bench/cards_bench.py --page 100x50 --keep DIR
                                               # and leave the data folder (its pages) in DIR

Not a test: it prints figures. The wizard asks for suggestions when it opens and a dry run each time the person
presses Check; the aim is a dry run under 0.3 s on 100k rows. The first run after the ledger changes reads the
ledger in full; the figures show that run apart. The interpreter's own start is printed too, since on a busy
machine it alone can take a good part of the budget.
"""
import argparse
import json
import os
import random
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


# Words a card may match on: pieces of the synthetic ledger's payees, most cards' words miss every payee
HITS = ["uber", "lyft", "delta", "airbnb", "starbucks", "blue bottle", "whole foods", "trader", "shell", "chevron",
        "netflix", "spotify", "chipotle", "rei #", "home depot", "bakery", "parking", "venmo", "target", "cvs"]


def make_cards(cards, words, seed=11):
    """A cards.json of `cards` cards of `words` match words each: a couple of words that catch rows, the rest
    words no payee holds (each card must try them all on every row it does not catch), with categories,
    accounts, date windows and hand tags on some of them."""
    rnd = random.Random(seed)
    out = []
    for i in range(cards):
        misses = ["".join(rnd.choice("abcdefghijklmnopqrstuvwxyz") for _ in range(rnd.randint(4, 9)))
                  for _ in range(words - 2)]
        match = rnd.sample(HITS, 2) + misses
        card = {"id": "card-%d" % i, "name": "Card %d" % i, "match": match, "categories": [], "accounts": [],
                "since": "", "until": "", "budget": 0}
        if i % 3 == 1:
            card["categories"] = [rnd.choice(["Dining", "Groceries", "Transport", "Travel", "Rent"])]
        if i % 4 == 2:
            card["accounts"] = [rnd.choice(["Visa", "Amex", "Checking"])]
        if i % 5 == 3:
            card["since"], card["until"] = "2023-01-01", "2025-06-30"
        out.append(card)
    tags = {"s:%012d" % rnd.randint(1, 100000): ["card-%d" % rnd.randrange(cards)] for _ in range(200)}
    untags = {"s:%012d" % rnd.randint(1, 100000): ["card-%d" % rnd.randrange(cards)] for _ in range(200)}
    return {"cards": out, "tags": tags, "untags": untags}


def bench_page(n, shapes, keep=None):
    root = keep or tempfile.mkdtemp(prefix="pu-cards-page-bench-")
    os.makedirs(root, exist_ok=True)
    try:
        rows = render_bench.make_data(root, n)
        for shape in shapes:
            cards, words = (int(x) for x in shape.lower().split("x"))
            with open(os.path.join(root, "cards.json"), "w", encoding="utf-8") as f:
                json.dump(make_cards(cards, words), f)
            took = timed([os.path.join(TAV, "bin", "gen_cards.py")], root)
            print("cards page, %d rows, %d cards of %d words: %s; load average %.1f"
                  % (rows, cards, words, fmt(took), os.getloadavg()[0]))
    finally:
        if not keep:
            shutil.rmtree(root, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--rows", type=int, default=100000)
    parser.add_argument("--repeat", type=int, default=5)
    parser.add_argument("--page", action="append", metavar="CARDSxWORDS",
                        help="time the cards page with that many cards of that many words instead (repeatable)")
    parser.add_argument("--keep", help="with --page: write the data folder here and keep it")
    args = parser.parse_args()
    if args.page:
        bench_page(args.rows, args.page, args.keep)
    else:
        bench(args.rows, args.repeat)


if __name__ == "__main__":
    main()
