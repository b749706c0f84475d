#!/usr/bin/env python3
"""The budget tool: what is actually spent, category guesses for budget lines,
mapping a category onto a line, and importing a budget from a spreadsheet.

  budget_cli.py guess <line> <taken categories joined by "|"> [--income]
      {"categories": [...], "saving": false, "kind": "spend" | "saving" | "income"}
  budget_cli.py suggest
      {"months", "complete", "income", "uncategorized", "categories": [{"category", "monthly"}],
       "income_categories": [...]}; per-month figures over the complete months, unrounded
  budget_cli.py add <line> <category> [<part>]
      counts <category> in that line (or that part of it), and nowhere else
  budget_cli.py import <file>
      reads the lines of an .xlsx, CSV or TSV spreadsheet, or a "Name amount" text list, into budget.json

budget.json (data folder) is one JSON object: "lines" (each {"name", "kind", "saving", "monthly",
"categories"} and, for a split spending line, "parts" of {"name", "monthly", "categories"}), "income" (the
monthly income), "source", and any other key, which is carried through every write. Amounts are per month.
The file is written whole, pretty-printed with sorted keys, through a private temporary file, under the data
folder's lock. A budget.json that exists but cannot be read is never overwritten.

The values after the command word are read by position, so a line or category that begins with "-" is taken
as it stands (only a last "--income" of guess is a switch).
"""

import os
import sys
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import pagelib  # noqa: E402
import tavlib  # noqa: E402
from tavlib.budget import (BudgetError, amount_or_zero, category_list, find_line, line_categories,  # noqa: E402
                           line_kind, read_budget, tidy_line, write_budget)
from tavlib.budget_guess import guess  # noqa: E402
from tavlib.budget_sheets import read_import  # noqa: E402
from tavlib.budget_spending import spending, suggest_columns  # noqa: E402

USAGE = ("usage: budget_cli.py guess LINE TAKEN [--income] | suggest | add LINE CATEGORY [PART] | "
         "import FILE")

MAX_IMPORT_LINES = 500


def fail(message, status=1, code=None):
    """A failure's reply: its code line and sentence; a usage reply (code None) is the sentence alone."""
    if code:
        tavlib.print_error(message, code)
    else:
        print(message)
    return status


# ---------------------------------------------------------------------------
# add


def cmd_add(line_name, category, part_name=None):
    if not category:
        print("nothing to add: the category is empty")
        return 0
    name = line_name.strip()
    if not name:
        return fail("error: the line has no name", code="no-line-name")
    part = part_name.strip() if part_name is not None else ""
    with tavlib.ledger_lock():
        data = read_budget()
        lines = data.get("lines") if isinstance(data.get("lines"), list) else []
        # one owner: whoever counted the category before lets it go
        for l in lines:
            if isinstance(l.get("categories"), list):
                l["categories"] = [c for c in l["categories"] if c != category]
            for p in l.get("parts") or [] if isinstance(l.get("parts"), list) else []:
                if isinstance(p, dict) and isinstance(p.get("categories"), list):
                    p["categories"] = [c for c in p["categories"] if c != category]
        line = find_line(lines, name)
        if line is None:
            line = {"name": name, "kind": "spend", "monthly": 0, "categories": []}
            lines.append(line)
        kind = line_kind(line)
        if kind == "saving":
            return fail("error: %s is a saving line; it counts no categories" % line["name"].strip(),
                        code="saving-line")
        if part and kind != "spend":
            return fail("error: only a spending line has parts; %s is an income line" % line["name"].strip(),
                        code="income-line-parts")
        where = line["name"].strip()
        if part:
            parts = [p for p in line.get("parts") or [] if isinstance(p, dict)] \
                if isinstance(line.get("parts"), list) else []
            if not parts and (category_list(line.get("categories")) or amount_or_zero(line.get("monthly"))):
                # the line's own amount and categories become its first part, so splitting loses nothing
                parts.append({"name": line["name"].strip(), "monthly": amount_or_zero(line.get("monthly")),
                              "categories": category_list(line.get("categories"))})
            target = next((p for p in parts if isinstance(p.get("name"), str) and p["name"].strip() == part), None)
            if target is None:
                target = next((p for p in parts if isinstance(p.get("name"), str)
                               and p["name"].strip().casefold() == part.casefold()), None)
            if target is None:
                target = {"name": part, "monthly": 0, "categories": []}
                parts.append(target)
            cats = category_list(target.get("categories"))
            if cats == [target.get("name")] and target.get("name") != category and not amount_or_zero(target.get("monthly")):
                cats = []   # a new part named for nothing yet
            target["categories"] = cats + [category]
            line["parts"] = parts
            where = "%s \u203a %s" % (where, target["name"].strip())
        elif line_kind(line) == "spend" and isinstance(line.get("parts"), list) and line["parts"]:
            # a split line counts its categories in parts: the category gets a part of its own
            line["parts"].append({"name": category, "monthly": 0, "categories": [category]})
            where = "%s \u203a %s" % (where, category)
        else:
            line["categories"] = category_list(line.get("categories")) + [category]
        for l in lines:
            tidy_line(l)
        data["lines"] = lines
        write_budget(data)
    print("%s is counted in %s" % (category, where))
    return 0


# ---------------------------------------------------------------------------
# suggest


def cmd_suggest():
    today = pagelib.today()
    columns, left_out = suggest_columns(today)
    print(tavlib.json_dumps(spending(columns, today, tavlib.read_csv(tavlib.statements_path()), left_out)))
    return 0


# ---------------------------------------------------------------------------
# guess


def cmd_guess(name, taken_text, income):
    taken = [t for t in taken_text.split("|") if t] if taken_text else []
    print(tavlib.json_dumps(guess(name, taken, income)))
    return 0


# ---------------------------------------------------------------------------
# import


def cmd_import(path):
    base = os.path.basename(path)
    found = read_import(path)
    if not found:
        return fail("error: found no budget lines in %s — each needs a name and an amount" % base,
                    code="no-budget-lines")
    if len(found) > MAX_IMPORT_LINES:
        return fail("error: %s has %d lines; a budget of more than %d lines is not one this tool imports"
                    % (base, len(found), MAX_IMPORT_LINES), code="too-many-lines")
    added, updated, report = 0, 0, []
    with tavlib.ledger_lock():
        data = read_budget()
        lines = data.get("lines") if isinstance(data.get("lines"), list) else []
        for name, monthly, kind in found:
            line = find_line(lines, name)
            if line is not None:
                if line_kind(line) == "spend" and isinstance(line.get("parts"), list) and line["parts"]:
                    report.append("  %s: kept (it is split into parts)" % name)
                    continue
                line["monthly"] = monthly
                updated += 1
                report.append("  %s: %s a month (updated)" % (line["name"].strip(), _show(monthly)))
                continue
            taken = [c for l in lines for c in line_categories(l)]
            g = guess(name, taken, kind == "income")
            k = kind or g["kind"]
            cats = g["categories"] if g["kind"] == k else []
            if k == "income" and not cats:
                cats = [tavlib.INCOME] if tavlib.INCOME not in taken else [name]
            lines.append({"name": name, "kind": k, "monthly": monthly, "categories": cats})
            added += 1
            report.append("  %s: %s a month, %s%s" % (name, _show(monthly), {"spend": "spending", "saving": "saving",
                                                                            "income": "income"}[k],
                                                   (" — counts " + ", ".join(cats)) if cats and k != "saving" else ""))
        for l in lines:
            tidy_line(l)
        data["lines"] = lines
        data["income"] = tavlib.money(sum(l["monthly"] for l in lines if l["kind"] == "income"))
        data["source"] = "imported from %s" % base
        write_budget(data)
    print("Read %d line%s from %s: %d added, %d updated." % (len(found), "" if len(found) == 1 else "s", base,
                                                            added, updated))
    print("\n".join(report))
    return 0


def _show(x):
    return tavlib.money_text(x)


# ---------------------------------------------------------------------------


def main(argv):
    tavlib.setup_stdout()
    if not argv:
        return fail(USAGE, 2, code=None)
    cmd, rest = argv[0], argv[1:]
    try:
        if cmd == "guess" and len(rest) in (2, 3) and (len(rest) == 2 or rest[2] == "--income"):
            return cmd_guess(rest[0], rest[1], len(rest) == 3)
        if cmd == "suggest" and rest in ([], ["--json"]):
            return cmd_suggest()
        if cmd == "add" and len(rest) in (2, 3):
            return cmd_add(rest[0], rest[1], rest[2] if len(rest) == 3 else None)
        if cmd == "import" and len(rest) == 1:
            return cmd_import(rest[0])
    except (BudgetError, tavlib.TavError) as e:
        return fail("error: %s" % e, code=e.code)
    except OSError as e:
        return fail("error: could not write budget.json (%s)" % (e.strerror or e), code="write-failed")
    except ET.ParseError as e:
        return fail("error: the spreadsheet's contents could not be read (%s)" % e, code="unreadable-file")
    return fail(USAGE, 2, code=None)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
