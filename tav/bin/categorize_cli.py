#!/usr/bin/env python3
"""Categorization rules and categories.

  categorize_cli.py key <payee>              {"key": "<words a rule should match>"}
  categorize_cli.py set <match> <category>   add a rule or give it another category
  categorize_cli.py remove <match>           remove a rule
  categorize_cli.py rules --json             [{"match": ..., "category": ...}]
  categorize_cli.py categories --json        ["Groceries", ...]

The rules live in rules.json in the data folder. Categories are worked out
when the pages are drawn, so a changed rule shows at the next redraw. The
values after the command word are read by position, so a payee or category
that begins with "-" is taken as it stands.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import json  # noqa: E402

import tavlib  # noqa: E402

USAGE = ("usage: categorize_cli.py key PAYEE | set MATCH CATEGORY | remove MATCH | "
         "rules --json | categories --json")


def fail(message, status=1, code=None):
    """A failure's reply: its code line and sentence; a usage reply (code None) is the sentence alone."""
    if code:
        tavlib.print_error(message, code)
    else:
        print(message)
    return status


def cmd_key(payee):
    print(tavlib.json_dumps({"key": tavlib.payee_key(payee)}))
    return 0


def cmd_set(match, category):
    m = " ".join(match.split()).casefold()
    c = " ".join(category.split())
    if len(m) < 2:
        return fail("error: the words to match need at least two characters", code="match-too-short")
    if not c:
        return fail("error: the category is empty", code="no-category")
    with tavlib.ledger_lock():
        # The file is changed as it stands, so what this tool does not know
        # (other keys, entries it cannot use) is kept.
        doc, rules = tavlib.load_rules_document()
        for r in rules:
            if _match_of(r) == m:
                r["category"] = c
                break
        else:
            rules.append({"match": m, "category": c})
        tavlib.save_rules_document(doc)
        tavlib.keep_columns(read=False)   # the ledger is as it was: only the categories change
    print("rule saved: %s \u2192 %s" % (m, c))
    return 0


def _match_of(rule):
    if isinstance(rule, dict) and isinstance(rule.get("match"), str):
        return " ".join(rule["match"].split()).casefold()
    return None


def cmd_remove(match):
    m = " ".join(match.split()).casefold()
    with tavlib.ledger_lock():
        doc, rules = tavlib.load_rules_document()
        kept = [r for r in rules if _match_of(r) != m]
        if len(kept) == len(rules):
            return fail("error: no such rule", code="no-such-rule")
        rules[:] = kept
        tavlib.save_rules_document(doc)
        tavlib.keep_columns(read=False)   # the ledger is as it was: only the categories change
    print("rule removed: %s" % m)
    return 0


def budget_categories():
    try:
        data = json.loads(tavlib.data_text(os.path.join(tavlib.data_root(), "budget.json")))
    except (FileNotFoundError, ValueError, RecursionError):
        return set()
    out = set()
    lines = data.get("lines") if isinstance(data, dict) else None
    for line in lines if isinstance(lines, list) else []:
        if not isinstance(line, dict):
            continue
        groups = [line] + [p for p in (line.get("parts") or []) if isinstance(p, dict)]
        for g in groups:
            cats = g.get("categories")
            if isinstance(cats, list):
                out.update(c.strip() for c in cats if isinstance(c, str) and c.strip())
    return out


def cmd_categories():
    names = set(tavlib.BUILTIN_CATEGORIES) - {tavlib.UNCATEGORIZED}
    names.update(r["category"] for r in tavlib.load_rules() if r["category"])
    names.update(tavlib.categories_in_use())
    names.update(budget_categories())
    print(tavlib.json_dumps(sorted(names, key=lambda s: (s.casefold(), s))))
    return 0


def cmd_rules():
    print(tavlib.json_dumps([{"match": r["match"], "category": r["category"]} for r in tavlib.load_rules()]))
    return 0


def main(argv):
    tavlib.setup_stdout()
    if not argv:
        return fail(USAGE, 2, code=None)
    cmd, rest = argv[0], argv[1:]
    if cmd in ("--help", "-h", "help"):
        print(USAGE)
        return 0
    try:
        if cmd == "key" and len(rest) == 1:
            return cmd_key(rest[0])
        if cmd == "set" and len(rest) == 2:
            return cmd_set(rest[0], rest[1])
        if cmd == "remove" and len(rest) == 1:
            return cmd_remove(rest[0])
        if cmd == "rules" and rest in ([], ["--json"]):
            return cmd_rules()
        if cmd == "categories" and rest in ([], ["--json"]):
            return cmd_categories()
    except tavlib.TavError as e:
        return fail("error: %s" % e, code=e.code)
    except OSError as e:
        return fail("error: could not save the rules (%s)" % (e.strerror or e), code="write-failed")
    return fail(USAGE, 2, code=None)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
