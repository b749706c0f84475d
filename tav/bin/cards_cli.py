#!/usr/bin/env python3
"""The new-card wizard's questions about the ledger.

  cards_cli.py suggest --json
      {"rows", "first", "last", "payees": [...], "categories": [...], "accounts": [...]}
      each entry {"name", "rows", "out", "in"}
  cards_cli.py preview --json [--match w1,w2] [--categories c1,c2] [--since yyyy-MM-dd --until yyyy-MM-dd]
      {"rows", "out", "in", "first", "last", "biggest", "top_payees", "sample"}

The whole output of a --json run is one JSON object and nothing else: the
application reads it whole. A command line it cannot use prints one line
without JSON and ends with status 2.

The ledger is read and categorized exactly as the card pages read it, so a
dry run shows the figures the card's own page will show. A person presses
Check again and again while shaping a rule, so the categorized rows are kept
in <data>/.cache/cards-rows.bin (mode 0600, a cache file of the cache
module's frame), keyed by every file of the data folder but the pages and
caches, today's date and the tools' code; any change to those makes the next
run read the ledger again.
"""

import array
import itertools
import json
import math
import operator
import os
import sys
import time

BIN = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, BIN)

import cardlib  # noqa: E402
import render_stamp  # noqa: E402
import tavlib  # noqa: E402
from tavlib import cache  # noqa: E402

USAGE = ("usage: cards_cli.py suggest --json | preview --json [--match W,W] [--categories C,C] "
         "[--since yyyy-MM-dd --until yyyy-MM-dd]")


class UsageError(Exception):
    pass


# ---------------------------------------------------------------------------
# The categorized ledger, kept between runs

def cache_path():
    return os.path.join(tavlib.data_root(), ".cache", "cards-rows.bin")


_MAGIC = b"purslet-cards-rows 3\n"


def inputs_key(files):
    """What the categorized rows are made from, as one line of text: every file of the data folder but the pages
    and caches (`files`, as cache.Digests gives them), today (rows dated ahead of it wait), the tools' code and
    where they run."""
    place = [tavlib.data_root(), os.environ.get("HOME", ""), os.environ.get("LANG", ""), sys.version,
             sys.byteorder, array.array("I").itemsize]
    return repr([1, render_stamp.today(), files, cache.code_identity(BIN), place])


def read_ledger():
    """Every row as the card pages see it (feed rows not yet filed included,
    each with its category in "cat"), in ledger order."""
    import cards_page
    return cards_page.ledger_rows()


INDEX_COLUMNS = ("date", "payee", "account", "cat")
COLUMN_CODES = tuple((name, "I") for name in INDEX_COLUMNS) + (("amount", "d"),)


def _columns(rows):
    """Rows as columns: indexes into one table of texts, and the amounts."""
    texts, index = [], {}

    def ref(text):
        n = index.get(text)
        if n is None:
            n = index[text] = len(texts)
            texts.append(text)
        return n

    cols = {name: array.array("I") for name in INDEX_COLUMNS}
    amounts = array.array("d")
    for row in rows:
        for name in INDEX_COLUMNS:
            cols[name].append(ref(row.get(name) or ""))
        amounts.append(row["amount"])
    cols["amount"] = amounts
    cols["texts"] = texts
    return cols


def _no_constants(name):
    raise ValueError("not a number: %s" % name)


def _load_cache(digests, files):
    """The cached columns when they were made from the inputs as they are now; None for a missing, stale or
    damaged cache. After the frame's first line: one JSON line (when the key was taken, the key, the texts and the
    row count), then the columns' raw bytes."""
    try:
        body = cache.read_cache(cache_path(), _MAGIC)
        if body is None:
            return None
        line, body = cache.first_line(body)
        head = json.loads(line.decode("utf-8"), parse_constant=_no_constants)
        taken = head["taken"]
        if type(taken) is not int or head["key"] != inputs_key(digests.of(files, taken)):
            return None
        texts, n = head["texts"], head["rows"]
        if not isinstance(texts, list) or not all(isinstance(t, str) for t in texts) or type(n) is not int:
            return None
        cols = {}
        at = 0
        for name, code in COLUMN_CODES:
            cols[name] = array.array(code)
            size = n * cols[name].itemsize
            cols[name].frombytes(body[at:at + size])
            if len(cols[name]) != n:
                return None
            at += size
        if at != len(body):
            return None
        if any(n and max(cols[name]) >= len(texts) for name in INDEX_COLUMNS):
            return None
        if not all(map(math.isfinite, cols["amount"])):
            return None
        cols["texts"] = texts
        return cols
    except Exception:  # noqa: BLE001 - a cache that cannot be read is no cache: the ledger is read
        return None


def _save_cache(taken, key, cols):
    head = json.dumps({"taken": taken, "key": key, "texts": cols["texts"], "rows": len(cols["amount"])},
                      ensure_ascii=False, separators=(",", ":"))
    try:
        cache.write(cache_path(), _MAGIC, [head.encode("utf-8"), b"\n"] +
                    [cols[name].tobytes() for name, _ in COLUMN_CODES])
    except OSError:
        pass   # a cache that cannot be written only costs the next run its speed


def ledger_columns():
    """The categorized ledger as columns, from the cache when it is current."""
    digests = cache.Digests(tavlib.data_root())
    taken = time.time_ns()
    files = render_stamp.inputs()
    cols = _load_cache(digests, files)
    if cols is None:
        key = inputs_key(digests.of(files, taken))
        cols = _columns(read_ledger())
        # rows read while an input changed are used, not kept
        if inputs_key(digests.of(render_stamp.inputs(), taken)) == key:
            _save_cache(taken, key, cols)
    return cols


def _rows(cols, picks):
    texts = cols["texts"]
    date, payee, account, cat, amount = (cols[name] for name in INDEX_COLUMNS + ("amount",))
    out = []
    for k in picks:
        name = texts[payee[k]]
        out.append({"date": texts[date[k]], "payee": name, "payee_lc": name.lower(),
                    "account": texts[account[k]], "cat": texts[cat[k]], "amount": amount[k]})
    return out


def all_rows():
    cols = ledger_columns()
    return _rows(cols, range(len(cols["amount"])))


def candidate_rows(card):
    """The rows that could meet the rule (a word in the payee, or a listed
    category), found by distinct payee and category rather than row by row.
    The rule itself is applied to them afterwards, by cardlib.preview."""
    cols = ledger_columns()
    texts = cols["texts"]
    words = [w.lower() for w in card["match"] if w.strip()]
    cats = set(card["categories"])
    payee_hit = {i for i in set(cols["payee"]) if any(w in texts[i].lower() for w in words)}
    cat_hit = {i for i in set(cols["cat"]) if texts[i] in cats}
    caught = map(operator.or_, map(payee_hit.__contains__, cols["payee"]), map(cat_hit.__contains__, cols["cat"]))
    return _rows(cols, itertools.compress(range(len(cols["amount"])), caught))


# ---------------------------------------------------------------------------
# The commands

def split_list(text, lower):
    out = []
    for piece in text.split(","):
        piece = piece.strip()
        if piece:
            out.append(piece.lower() if lower else piece)
    return out


def day(text, flag):
    try:
        return tavlib.typed_day(text, flag)
    except ValueError as exc:
        raise UsageError(str(exc))


def parse_preview(args):
    values = {"--match": None, "--categories": None, "--since": None, "--until": None}
    json_flag = False
    i = 0
    while i < len(args):
        arg = args[i]
        if arg == "--json":
            json_flag = True
            i += 1
            continue
        if arg not in values or i + 1 >= len(args):
            raise UsageError(USAGE)
        if values[arg] is not None:
            raise UsageError("%s is given twice" % arg)
        values[arg] = args[i + 1]
        i += 2
    if not json_flag:
        raise UsageError(USAGE)
    since = day(values["--since"], "--since") if values["--since"] is not None else ""
    until = day(values["--until"], "--until") if values["--until"] is not None else ""
    return cardlib.rule_card(split_list(values["--match"] or "", True),
                             split_list(values["--categories"] or "", False), (), since, until)


def emit(obj):
    sys.stdout.write(tavlib.json_dumps(obj) + "\n")


def cmd_suggest():
    emit(cardlib.suggest(all_rows()))
    return 0


def cmd_preview(card):
    # A rule without words and categories is a note: it catches nothing.
    rows = candidate_rows(card) if (card["match"] or card["categories"]) else []
    emit(cardlib.preview(card, rows))
    return 0


def main(argv):
    tavlib.setup_stdout()
    try:
        if argv == ["suggest", "--json"]:
            return cmd_suggest()
        if argv[:1] == ["preview"]:
            return cmd_preview(parse_preview(argv[1:]))
        raise UsageError(USAGE)
    except UsageError as exc:
        print("cards_cli.py: %s" % exc)  # the caller's mistake: one line, no code
        return 2
    except tavlib.TavError as exc:
        tavlib.print_error("error: %s" % exc, exc.code)
        return 1
    except OSError as exc:
        tavlib.print_error("error: could not read the ledger (%s)" % (exc.strerror or exc), "unreadable-file")
        return 1
    except Exception as exc:  # noqa: BLE001 - one clear last line, never a traceback
        tavlib.print_error("error: cards_cli.py failed: %s: %s" % (type(exc).__name__, exc), "internal-error")
        return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
