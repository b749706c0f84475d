#!/usr/bin/env python3
"""File the bank feed's provisional rows into the ledger for good.

  ingest.py             move the inbox's settled rows into ledger/transactions.csv
  ingest.py --dry-run   say what would move; the last line reads "N rows would be added"

Rows keep their keys, so hand tags survive the move. Pending rows stay in the
inbox. A row that a statement import already brought in (same account, date,
amount and a matching payee) is not added again.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import tavlib  # noqa: E402


def plan(accounts):
    """(ledger rows as read, rows to add, pending count, duplicate count)."""
    ledger = tavlib.read_csv(tavlib.transactions_path(), strict=True)
    filed = tavlib.read_filed_transactions(accounts)
    keys = {r["key"] for r in filed}
    finder = tavlib.DuplicateFinder(filed)
    new, pending, dups, bad = [], 0, 0, 0
    inbox = sorted(tavlib.read_inbox_transactions(accounts), key=lambda r: (r["date"], r["key"]))
    for r in inbox:
        if r["key"] in keys:
            continue
        if r["pending"]:
            pending += 1
            continue
        if finder.take(r) is not None:
            dups += 1
            continue
        # The inbox is outside input too: a date or amount that cannot be real
        # stays out of the ledger.
        if not tavlib.plausible_date(r["date"]) or not tavlib.plausible_amount(r["amount"]):
            bad += 1
            continue
        keys.add(r["key"])
        new.append(r)
    if bad:
        print("%s with a date or amount that cannot be real left in the inbox" % plural(bad, "row"))
    return ledger, new, pending, dups


def plural(n, word):
    return "%d %s%s" % (n, word, "" if n == 1 else "s")


def main(argv):
    tavlib.setup_stdout()
    dry = False
    for a in argv:
        if a == "--dry-run":
            dry = True
        elif a in ("--help", "-h"):
            print("usage: ingest.py [--dry-run]")
            return 0
        else:
            print("usage: ingest.py [--dry-run]")
            return 2
    try:
        accounts = tavlib.load_accounts()
        if dry:
            _ledger, new, pending, dups = plan(accounts)
            report(new, pending, dups)
            print("%s would be added" % plural(len(new), "row"))
            return 0
        with tavlib.ledger_lock():
            ledger, new, pending, dups = plan(accounts)
            if new:
                rows = ledger + [{
                    "key": r["key"], "date": r["date"], "account": r["account"],
                    "amount": tavlib.fmt_amount(r["amount"]), "payee": tavlib.clean_text(r["payee"]),
                    "memo": tavlib.clean_text(r["memo"]),
                    "category": "", "source": "feed", "statement": "", "feed_id": r["feed_id"],
                } for r in new]
                tavlib.write_csv(tavlib.transactions_path(), tavlib.TRANSACTION_FIELDS, rows)
                tavlib.keep_columns()
        report(new, pending, dups)
        print("%s added to ledger/transactions.csv" % plural(len(new), "row"))
        return 0
    except tavlib.TavError as e:
        tavlib.print_error("error: %s" % e, e.code)
        return 1
    except OSError as e:
        tavlib.print_error("error: could not write the ledger (%s)" % (e.strerror or e), "write-failed")
        return 1


def report(new, pending, dups):
    counts = {}
    for r in new:
        counts[r["account"]] = counts.get(r["account"], 0) + 1
    for name in sorted(counts):
        print("%s: %s" % (name, plural(counts[name], "row")))
    if dups:
        print("%s already in the ledger from a statement" % plural(dups, "row"))
    if pending:
        print("%s still pending stay in the inbox" % plural(pending, "row"))


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
