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

import csv
import datetime
import functools
import io
import itertools
import json
import operator
import os
import re
import sys
import zipfile
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import pagelib  # noqa: E402
import tavlib  # noqa: E402

USAGE = ("usage: budget_cli.py guess LINE TAKEN [--income] | suggest | add LINE CATEGORY [PART] | "
         "import FILE")

BUDGET = "budget.json"
KINDS = ("spend", "saving", "income")
NOT_SPENDING = {tavlib.TRANSFER, tavlib.CC_PAYMENT, tavlib.INCOME, tavlib.UNCATEGORIZED, tavlib.REFUND}
NOT_INCOME = {tavlib.TRANSFER, tavlib.CC_PAYMENT, tavlib.UNCATEGORIZED, tavlib.REFUND}
MAX_IMPORT_BYTES = 20 * 1024 * 1024     # a budget is small; anything bigger is not one
# A typed list or a CSV of the longest budget is some tens of kB; every cell of a larger text would be weighed
# as a name or an amount, a few microseconds each, past the time the application gives an import.
MAX_TEXT_BYTES = 2 * 1024 * 1024
MAX_IMPORT_LINES = 500


class BudgetError(Exception):
    """A refusal a person can read; printed as the last line."""


def fail(message, status=1):
    print(message)
    return status


# ---------------------------------------------------------------------------
# budget.json


def budget_path():
    return os.path.join(tavlib.data_root(), BUDGET)


def read_budget():
    """The file's top level as a dict ({} when there is no file). A file that
    exists but is not a readable JSON object is refused, so that nothing
    overwrites what the person may still mend by hand."""
    try:
        data = tavlib.read_json_document(budget_path(), MAX_IMPORT_BYTES)
    except FileNotFoundError:
        return {}
    except tavlib.TavError as e:
        raise BudgetError("budget.json could not be read (%s); fix it in a text editor — nothing was changed" % e)
    if not isinstance(data, dict):
        raise BudgetError("budget.json is not a JSON object; fix it in a text editor — nothing was changed")
    lines = data.get("lines")
    if lines is not None and not (isinstance(lines, list) and all(isinstance(l, dict) for l in lines)):
        raise BudgetError("budget.json has lines this tool cannot read; fix them in the budget editor or a text "
                          "editor — nothing was changed")
    return data


def round2(x):
    """Halves away from zero, as the editor rounds."""
    v = float(x) * 100
    r = int(abs(v) + 0.5) * (1 if v >= 0 else -1)
    return r / 100.0


def _num(v):
    return float(v) if isinstance(v, (int, float)) and not isinstance(v, bool) else 0.0


def _cats(v):
    return list(v) if isinstance(v, list) and all(isinstance(c, str) for c in v) else []


def line_kind(line):
    k = line.get("kind")
    if k in KINDS:
        return k
    return "saving" if line.get("saving") is True else "spend"


def tidy_line(line):
    """Bring a line object into the shape the editor writes: kind and the saving flag agree, a split line's
    amount and categories are its parts' (each category once)."""
    kind = line_kind(line)
    line["kind"] = kind
    line["saving"] = kind == "saving"
    parts = line.get("parts")
    if kind == "spend" and isinstance(parts, list) and parts:
        good = [p for p in parts if isinstance(p, dict)]
        for p in good:
            p["monthly"] = round2(_num(p.get("monthly")))
            p["categories"] = _cats(p.get("categories"))
        line["parts"] = good
        line["monthly"] = round2(sum(p["monthly"] for p in good))
        seen = []
        for p in good:
            for c in p["categories"]:
                if c not in seen:
                    seen.append(c)
        line["categories"] = seen
    else:
        line.pop("parts", None)
        line["monthly"] = round2(_num(line.get("monthly")))
        line["categories"] = [] if kind == "saving" else _cats(line.get("categories"))
    return line


def write_budget(data):
    if "source" not in data:
        data["source"] = "typed in the app"
    text = json.dumps(data, indent=2, sort_keys=True, ensure_ascii=False, allow_nan=False) + "\n"
    tavlib.write_atomic(budget_path(), text)


def find_line(lines, name):
    """The line named `name`: the same name after trimming, else the same in any case."""
    want = name.strip()
    for l in lines:
        if isinstance(l.get("name"), str) and l["name"].strip() == want:
            return l
    for l in lines:
        if isinstance(l.get("name"), str) and l["name"].strip().casefold() == want.casefold():
            return l
    return None


# ---------------------------------------------------------------------------
# add


def cmd_add(line_name, category, part_name=None):
    if not category:
        print("nothing to add: the category is empty")
        return 0
    name = line_name.strip()
    if not name:
        return fail("error: the line has no name")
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
            return fail("error: %s is a saving line; it counts no categories" % line["name"].strip())
        if part and kind != "spend":
            return fail("error: only a spending line has parts; %s is an income line" % line["name"].strip())
        where = line["name"].strip()
        if part:
            parts = [p for p in line.get("parts") or [] if isinstance(p, dict)] \
                if isinstance(line.get("parts"), list) else []
            if not parts and (_cats(line.get("categories")) or _num(line.get("monthly"))):
                # the line's own amount and categories become its first part, so splitting loses nothing
                parts.append({"name": line["name"].strip(), "monthly": _num(line.get("monthly")),
                              "categories": _cats(line.get("categories"))})
            target = next((p for p in parts if isinstance(p.get("name"), str) and p["name"].strip() == part), None)
            if target is None:
                target = next((p for p in parts if isinstance(p.get("name"), str)
                               and p["name"].strip().casefold() == part.casefold()), None)
            if target is None:
                target = {"name": part, "monthly": 0, "categories": []}
                parts.append(target)
            cats = _cats(target.get("categories"))
            if cats == [target.get("name")] and target.get("name") != category and not _num(target.get("monthly")):
                cats = []   # a new part named for nothing yet
            target["categories"] = cats + [category]
            line["parts"] = parts
            where = "%s \u203a %s" % (where, target["name"].strip())
        elif line_kind(line) == "spend" and isinstance(line.get("parts"), list) and line["parts"]:
            # a split line counts its categories in parts: the category gets a part of its own
            line["parts"].append({"name": category, "monthly": 0, "categories": [category]})
            where = "%s \u203a %s" % (where, category)
        else:
            line["categories"] = _cats(line.get("categories")) + [category]
        for l in lines:
            tidy_line(l)
        data["lines"] = lines
        write_budget(data)
    print("%s is counted in %s" % (category, where))
    return 0


# ---------------------------------------------------------------------------
# suggest


def spending(columns, today, statements=(), left_out=()):
    """The reply of suggest for the categorized ledger as columns (pagelib.ledger_columns): per month of the months
    the ledger's data covers whole (tavlib.complete_months), or when there is none yet, of every month it reaches
    (covered_months), so months and years of which there is no statement count for nothing. The rows of a day
    whose place in the date table is in `left_out` count for nothing and cover nothing."""
    days, day_of = columns.texts["date"]
    dated = [isinstance(d, str) and len(d) >= 10 and d[:10] <= today for d in days]
    for i in left_out:
        dated[i] = False
    if not any(dated[i] for i in set(day_of)):
        return {"months": 0, "complete": 0, "income": 0.0, "uncategorized": 0.0, "categories": [],
                "income_categories": []}
    covering = pagelib.coverage_rows(columns)
    if left_out:
        gone = {days[i] for i in left_out}
        covering = [r for r in covering if r["date"] not in gone]
    spans = tavlib.covered_spans(covering, statements)
    months = tavlib.covered_months(None, today, spans=spans)
    complete = tavlib.complete_months(None, today, spans=spans)
    window = set(complete or months)
    n = max(len(window), 1)
    counted = [ok and d[:7] in window for ok, d in zip(dated, days)]
    cats, cat_of = columns.texts["cat"]
    # each row's category's place plus one, or 0 for a row outside the window; each category's amounts summed in
    # the rows' order, as the pages sum them
    slot = map(operator.mul, map(counted.__getitem__, day_of), map((1).__add__, cat_of))
    totals = [0.0] * (len(cats) + 1)
    for i, amount in zip(slot, columns.amount):
        totals[i] += amount
    sums = dict(zip(cats, totals[1:]))
    cats = [{"category": c, "monthly": -v / n} for c, v in sums.items() if c not in NOT_SPENDING and v < 0]
    income = [{"category": c, "monthly": v / n} for c, v in sums.items()
              if c not in NOT_INCOME and v > 0 and (c == tavlib.INCOME or c not in NOT_SPENDING)]
    cats.sort(key=lambda c: (-c["monthly"], c["category"]))
    income.sort(key=lambda c: (-c["monthly"], c["category"]))
    unc = -sums.get(tavlib.UNCATEGORIZED, 0.0) / n
    return {"months": len(months), "complete": len(complete), "income": sum(c["monthly"] for c in income),
            "uncategorized": max(unc, 0.0), "categories": cats, "income_categories": income}


def suggest_columns(today):
    """The columns suggest sums and the places of the days no page shows (whose rows pagelib.ledger_columns leaves
    out): with no bank feed rows waiting to be filed, only the four columns it sums, straight from the ledger's kept
    columns when they hold it as it is; else the pages' reading."""
    from tavlib.columns import kept_columns
    from tavlib.ledger import read_inbox_transactions
    columns = None if read_inbox_transactions() else kept_columns(("date", "statement", "cat", "amount"))
    if columns is None:
        return pagelib.ledger_columns(include_provisional=True), ()
    return columns, [i for i, d in enumerate(columns.texts["date"][0]) if not tavlib.plausible_day(d, today)]


def cmd_suggest():
    today = pagelib.today()
    columns, left_out = suggest_columns(today)
    print(tavlib.json_dumps(spending(columns, today, tavlib.read_csv(tavlib.statements_path()), left_out)))
    return 0


# ---------------------------------------------------------------------------
# guess

SAVING_WORDS = ("saving", "savings", "emergency", "rainy day", "retirement", "401k", "401(k)", "ira", "roth",
                "pension", "invest", "investing", "investments", "nest egg", "college fund", "sinking fund")
INCOME_WORDS = ("income", "salary", "salaries", "pay", "paycheck", "paychecks", "payroll", "wage", "wages",
                "take-home", "take home", "bonus", "freelance", "side job", "side hustle", "dividend", "dividends",
                "interest", "pension", "benefits", "allowance", "rental income", "tips", "commission")

# Words a budget line is often called, and the categories they usually mean.
LINE_WORDS = [
    (("groceries", "grocery", "food", "supermarket", "food shopping"), ["Groceries"]),
    (("eating out", "dining out", "dining", "restaurants", "restaurant", "takeout", "take-out", "takeaway",
      "lunch", "lunches", "meals out"), ["Dining", "Coffee"]),
    (("coffee", "cafe", "cafes"), ["Coffee"]),
    (("rent", "housing", "mortgage", "home loan"), ["Rent", "Housing"]),
    (("utilities", "utility", "electric", "electricity", "power", "water", "energy", "heating", "gas and electric",
      "electric & gas"), ["Utilities"]),
    (("phone", "mobile", "cell", "internet", "broadband", "wifi", "phone & internet", "phone and internet"),
     ["Phone & Internet"]),
    (("gas", "fuel", "petrol", "gasoline"), ["Gas"]),
    (("car", "auto", "vehicle", "getting around"), ["Gas", "Auto", "Transport"]),
    (("transport", "transportation", "transit", "commute", "commuting", "bus", "train", "subway", "uber",
      "taxi", "parking"), ["Transport"]),
    (("insurance",), ["Insurance"]),
    (("health", "medical", "doctor", "doctors", "pharmacy", "dental", "dentist", "healthcare", "medicine"),
     ["Health"]),
    (("fitness", "gym", "yoga", "sport", "sports"), ["Fitness"]),
    (("subscriptions", "subscription", "streaming", "netflix", "spotify"), ["Subscriptions"]),
    (("shopping", "clothes", "clothing", "stuff", "amazon", "shopping & home"), ["Shopping", "Home"]),
    (("home", "household", "furniture", "home improvement"), ["Home"]),
    (("travel", "vacation", "vacations", "holiday", "holidays", "trips", "flights"), ["Travel"]),
    (("fun", "entertainment", "going out", "hobbies", "fun & travel"), ["Entertainment", "Travel"]),
    (("books",), ["Books"]),
    (("fees", "bank fees", "charges"), ["Fees"]),
    (("cash", "atm"), ["Cash"]),
    (("gifts", "gift", "friends & family", "family", "charity", "donations"), ["Friends & family"]),
]
_WORD_TABLE = {w: cats for words, cats in LINE_WORDS for w in words}


def _words(text):
    return re.findall(r"[\w&'()+-]+", text.casefold())


def _has_phrase(text, phrases):
    padded = " " + " ".join(_words(text)) + " "
    return any(" " + p + " " in padded for p in phrases)


@functools.lru_cache(maxsize=None)
def _known_categories():
    """Every category the ledger, the rules and the built-in table know (read once a run: an import guesses for
    every line)."""
    names = set(tavlib.BUILTIN_CATEGORIES) | {r["category"] for r in tavlib.load_rules() if r["category"]}
    names |= set(tavlib.categories_in_use())
    return names


@functools.lru_cache(maxsize=None)
def _spending_payees():
    """{(payee folded, category): rows} of the ledger's spending, read once a run."""
    counts = {}
    for r in pagelib.ledger_rows(include_provisional=True):
        if r["amount"] < 0 and r["cat"] not in NOT_SPENDING:
            key = ((r.get("payee") or "").casefold(), r["cat"])
            counts[key] = counts.get(key, 0) + 1
    return counts


# No category, table word or merchant runs longer: a longer run of a name is not asked, so that a name of
# thousands of words takes linear time.
MAX_PHRASE_WORDS = 8


def _phrases_from_end(words):
    """The whole name first, then shorter runs of words, the last word (the head of an English name) before
    earlier ones: "car insurance" asks "car insurance", "insurance", "car"."""
    out = []
    for size in range(min(len(words), MAX_PHRASE_WORDS), 0, -1):
        for start in range(len(words) - size, -1, -1):
            out.append(" ".join(words[start:start + size]))
    return out


def guess(name, taken, income):
    """{"categories", "saving", "kind"} for a budget line called `name`."""
    taken = set(taken)
    text = name.strip()
    if not income and _has_phrase(text, SAVING_WORDS):
        return {"categories": [], "saving": True, "kind": "saving"}
    if income or _has_phrase(text, INCOME_WORDS):
        known = _known_categories()
        exact = [c for c in known if c.casefold() == text.casefold() and c not in NOT_INCOME]
        if exact and exact[0] not in taken:
            return {"categories": exact[:1], "saving": False, "kind": "income"}
        if tavlib.INCOME not in taken:
            return {"categories": [tavlib.INCOME], "saving": False, "kind": "income"}
        return {"categories": [text] if text else [], "saving": False, "kind": "income"}
    known = _known_categories()
    by_fold = {}
    for c in sorted(known):
        by_fold.setdefault(c.casefold(), c)
    for phrase in _phrases_from_end(_words(text)):
        found = []
        if phrase in by_fold and by_fold[phrase] not in NOT_SPENDING:
            found.append(by_fold[phrase])
        for c in _WORD_TABLE.get(phrase, []):
            if c not in found:
                found.append(c)
        merchant = tavlib.builtin_category(phrase)
        if merchant and merchant not in NOT_SPENDING and merchant not in found and not found:
            found.append(merchant)
        found = [c for c in found if c not in taken]
        if found:
            return {"categories": found, "saving": False, "kind": "spend"}
    # a payee the ledger knows ("Blue Cedar") tells its category
    folded = text.casefold()
    if len(folded) >= 3:
        counts = {}
        for (payee, cat), n in _spending_payees().items():
            if folded in payee:
                counts[cat] = counts.get(cat, 0) + n
        best = [c for c, _n in sorted(counts.items(), key=lambda kv: -kv[1]) if c not in taken]
        if best:
            return {"categories": best[:1], "saving": False, "kind": "spend"}
    return {"categories": [], "saving": False, "kind": "spend"}


def cmd_guess(name, taken_text, income):
    taken = [t for t in taken_text.split("|") if t] if taken_text else []
    print(tavlib.json_dumps(guess(name, taken, income)))
    return 0


# ---------------------------------------------------------------------------
# import: reading the file

NAME_HEADERS = ("category", "line", "item", "name", "description", "expense", "expenses", "budget item", "what")
AMOUNT_HEADERS = {"amount": 1, "budget": 1, "budgeted": 1, "monthly": 1, "per month": 1, "month": 1,
                  "planned": 1, "plan": 1, "monthly budget": 1, "cost": 1, "monthly amount": 1,
                  "yearly": 1 / 12, "annual": 1 / 12, "annually": 1 / 12, "per year": 1 / 12, "year": 1 / 12,
                  "weekly": 52 / 12, "per week": 52 / 12, "week": 52 / 12}
KIND_HEADERS = ("type", "kind", "group", "section")
SECTION_WORDS = {"income": "income", "incomes": "income", "money in": "income", "earnings": "income",
                 "expenses": "spend", "expense": "spend", "spending": "spend", "bills": "spend",
                 "outgoings": "spend", "money out": "spend", "fixed": "spend", "variable": "spend",
                 "savings": "saving", "saving": "saving", "goals": "saving"}
# A period closing an amount ("1,200 a year", "50/wk"). The words are looked for at the very end and the
# connector before them is taken off by hand: a pattern with blanks on both sides of an optional connector
# backtracks for ever on a long run of blanks.
PERIOD_END = re.compile(r"(?<![^\W\d_])(mo|mth|month|monthly|yr|year|yearly|annual|annually|wk|week|weekly)\.?$",
                        re.IGNORECASE)
PERIOD_CONNECTORS = ("per", "a", "an", "each", "every")
PERIOD_FACTOR = {"mo": 1, "mth": 1, "month": 1, "monthly": 1, "yr": 1 / 12, "year": 1 / 12, "yearly": 1 / 12,
                 "annual": 1 / 12, "annually": 1 / 12, "wk": 52 / 12, "week": 52 / 12, "weekly": 52 / 12}
AMOUNT_CHARS = frozenset("0123456789,.' ")
COMMA_HINT = 'an amount with a comma must be in quotes ("1,650")'
# Built-in number formats of a spreadsheet cell that show a date or a time.
DATE_FORMATS = set(range(14, 23)) | set(range(27, 37)) | set(range(45, 48)) | set(range(50, 59))


class NotAmount:
    """A spreadsheet cell that holds no number to take: a date, TRUE or FALSE, an error, or a formula whose
    result was never saved. It is blank as a name."""

    def __init__(self, why, date=False):
        self.why = why
        self.date = date

    def __str__(self):
        return ""


def _where(unit, n, base):
    return "%s %d of %s" % (unit, n, base)


def _xml(data):
    # A declaration may follow a long comment, so the whole text is looked at.
    if b"<!DOCTYPE" in data or b"<!ENTITY" in data:
        raise BudgetError("the spreadsheet holds XML declarations it should not")
    return ET.fromstring(data)


def _col_index(ref):
    letters = re.match(r"[A-Z]+", ref or "")
    if not letters:
        return None
    n = 0
    for ch in letters.group(0):
        n = n * 26 + ord(ch) - 64
    return n - 1


def _local(tag):
    return tag.rsplit("}", 1)[-1]


ZIP_METHODS = (zipfile.ZIP_STORED, zipfile.ZIP_DEFLATED, zipfile.ZIP_BZIP2, zipfile.ZIP_LZMA)


def _read_member(z, name, base):
    """A member's bytes, at most MAX_IMPORT_BYTES of them whatever its header claims."""
    info = z.getinfo(name)
    if info.flag_bits & 0x1:
        raise BudgetError("%s is protected by a password; save a copy without one and import that" % base)
    if info.compress_type not in ZIP_METHODS:
        raise BudgetError("%s is packed in a way this tool cannot read (method %d); save it again as .xlsx or CSV"
                          % (base, info.compress_type))
    if info.file_size > MAX_IMPORT_BYTES:
        raise BudgetError("the spreadsheet is too large to be a budget")
    try:
        with z.open(info) as member:
            data = member.read(MAX_IMPORT_BYTES + 1)
    except Exception as e:  # noqa: BLE001 - zipfile, zlib, bz2 and lzma each raise their own kind on damage
        raise BudgetError("could not open %s as an Excel file (it is damaged: %s)" % (base, e))
    if len(data) > MAX_IMPORT_BYTES:
        raise BudgetError("the spreadsheet is too large to be a budget")
    return data


def xlsx_rows(data, base):
    """The first sheet's rows as (row number, cells), each cell text, a float, or a NotAmount."""
    try:
        z = zipfile.ZipFile(io.BytesIO(data))
    except Exception as e:  # noqa: BLE001 - a damaged directory raises anything from BadZipFile to NotImplementedError
        raise BudgetError("could not open %s as an Excel file (%s)" % (base, e))
    with z:
        names = set(z.namelist())
        shared = []
        if "xl/sharedStrings.xml" in names:
            for si in _xml(_read_member(z, "xl/sharedStrings.xml", base)):
                if _local(si.tag) == "si":
                    shared.append("".join(t.text or "" for t in si.iter() if _local(t.tag) == "t"))
        dates = _date_styles(z, names, base)
        sheet = _first_sheet(z, names, base)
        if sheet is None:
            raise BudgetError("%s has no worksheet" % base)
        root = _xml(_read_member(z, sheet, base))
    rows = []
    for row in root.iter():
        if _local(row.tag) != "row":
            continue
        number = row.get("r", "")
        number = int(number) if number.isdigit() else (rows[-1][0] + 1 if rows else 1)
        cells = {}
        for c in row:
            if _local(c.tag) != "c":
                continue
            col = _col_index(c.get("r"))
            if col is None:
                col = max(cells) + 1 if cells else 0
            if col < 1000:
                cells[col] = _cell_value(c, shared, dates, base)
        if cells:
            rows.append((number, [cells.get(i, "") for i in range(max(cells) + 1)]))
    return rows


def _cell_value(c, shared, dates, base):
    t = c.get("t", "")
    v = next((x.text for x in c if _local(x.tag) == "v"), None)
    if v is None and any(_local(x.tag) == "f" for x in c):
        return NotAmount("a formula whose result was never saved (open the file in a spreadsheet app, save it, "
                         "and import it again)")
    if t == "s":
        try:
            i = int(v)
        except (TypeError, ValueError):
            i = -1
        if not 0 <= i < len(shared):
            raise BudgetError("%s is damaged: cell %s refers to a text that is not in the file"
                              % (base, c.get("r") or "?"))
        return shared[i]
    if t == "inlineStr":
        return "".join(x.text or "" for x in c.iter() if _local(x.tag) == "t")
    if t == "b":
        return NotAmount("%s, not an amount" % ("TRUE" if (v or "").strip() == "1" else "FALSE"))
    if t == "e":
        return NotAmount("the error %s" % tavlib.short_text(v or ""))
    if t == "str":
        return v or ""
    if v is None:
        return ""
    try:
        value = float(v)
    except ValueError:
        return v
    if c.get("s", "").isdigit() and int(c.get("s")) in dates:
        return NotAmount("a date", date=True)
    return value


def _date_styles(z, names, base):
    """The cell styles (indexes of cellXfs in xl/styles.xml) whose number format shows a date or a time."""
    if "xl/styles.xml" not in names:
        return set()
    root = _xml(_read_member(z, "xl/styles.xml", base))
    formats = set(DATE_FORMATS)
    for fmt in root.iter():
        if _local(fmt.tag) == "numFmt" and (fmt.get("numFmtId") or "").isdigit() \
                and _shows_date(fmt.get("formatCode") or ""):
            formats.add(int(fmt.get("numFmtId")))
    out = set()
    for xfs in root:
        if _local(xfs.tag) == "cellXfs":
            for i, xf in enumerate(x for x in xfs if _local(x.tag) == "xf"):
                if (xf.get("numFmtId") or "").isdigit() and int(xf.get("numFmtId")) in formats:
                    out.add(i)
    return out


def _shows_date(code):
    # what a format shows, without its quoted texts, escaped characters and [colour] or [$€-2] sections
    shown = re.sub(r'"[^"]*"|\\.|\[[^\]]*\]', "", code).lower()
    return any(ch in shown for ch in "dmyhs")


def _first_sheet(z, names, base):
    try:
        wb = _xml(_read_member(z, "xl/workbook.xml", base))
        rels = _xml(_read_member(z, "xl/_rels/workbook.xml.rels", base))
        first = next(s for s in wb.iter() if _local(s.tag) == "sheet")
        rid = next(v for k, v in first.attrib.items() if _local(k) == "id")
        target = next(r.get("Target") for r in rels if r.get("Id") == rid)
        target = target.lstrip("/")
        path = target if target.startswith("xl/") else "xl/" + target
        if path in names:
            return path
    except (KeyError, StopIteration, ET.ParseError, AttributeError):
        pass
    sheets = sorted(n for n in names if re.fullmatch(r"xl/worksheets/sheet\d+\.xml", n))
    return sheets[0] if sheets else None


def text_of(raw, base):
    if b"\x00" in raw[:4096]:
        raise BudgetError("%s is not a spreadsheet or a text list this tool can read" % base)
    if len(raw) > MAX_TEXT_BYTES:
        raise BudgetError("%s is too large to be a budget (a text of more than %d MiB)"
                          % (base, MAX_TEXT_BYTES // (1024 * 1024)))
    for enc in ("utf-8-sig", "cp1252", "latin-1"):
        try:
            return raw.decode(enc)
        except UnicodeDecodeError:
            continue
    return raw.decode("latin-1")


def delimited_rows(text, delimiter, base):
    """(line number, cells) of a CSV or TSV text; a line the csv module cannot read is refused by number."""
    reader = csv.reader(io.StringIO(text), delimiter=delimiter)
    rows = []
    try:
        for cells in reader:
            rows.append((reader.line_num, cells))
    except csv.Error as e:
        raise tavlib.csv_failure(base, e, reader)
    return rows


def split_period(text):
    """(the text before a closing period, the period's factor to a month): "1,200 a year" gives ("1,200", 1/12).
    A text without a period, or with nothing numeric before it, is (text, 1)."""
    s = text.rstrip()
    m = PERIOD_END.search(s)
    if not m:
        return text, 1
    head = s[:m.start()].rstrip()
    if head.endswith("/"):
        head = head[:-1].rstrip()
    else:
        i = len(head)
        while i > 0 and head[i - 1].isalpha():
            i -= 1
        if head[i:].lower() in PERIOD_CONNECTORS:
            head = head[:i].rstrip()
    if not any(ch.isdigit() for ch in head):
        return text, 1
    return head, PERIOD_FACTOR[m.group(1).lower()]


def _cell_amount(value, name, where):
    """(amount, factor) of the cell that holds a line's amount, or (None, 1) for a blank or a word; a cell that
    holds no number to take, that was meant as a number but does not read as one, or that lies beyond the amount
    limits refuses the line."""
    if isinstance(value, NotAmount):
        raise BudgetError("%s: the amount of %s is %s" % (where, name, value.why))
    s, factor = (value, 1) if isinstance(value, float) else split_period(str(value).strip())
    try:
        amount = tavlib.cell_number(s)
    except ValueError as e:
        raise BudgetError("%s: the amount of %s %s" % (where, name, e))
    return (abs(amount), factor) if amount is not None else (None, 1)


def _header_map(row):
    """(name column, amount column, factor, kind column) when `row` reads as a header, else None."""
    heads = [str(c).strip().casefold() if not isinstance(c, float) else "" for c in row]
    name_col = next((i for i, h in enumerate(heads) if h in NAME_HEADERS), None)
    amount_col = next((i for i, h in enumerate(heads) if h in AMOUNT_HEADERS), None)
    if amount_col is None:
        return None
    if name_col is None:
        name_col = next((i for i, h in enumerate(heads) if h and i != amount_col), None)
        if name_col is None:
            return None
    kind_col = next((i for i, h in enumerate(heads) if h in KIND_HEADERS), None)
    return name_col, amount_col, AMOUNT_HEADERS[heads[amount_col]], kind_col


def _kind_word(text):
    return SECTION_WORDS.get(str(text).strip().casefold().rstrip(":"))


def _plain_name(value):
    return " ".join(str(value).split()) if not isinstance(value, float) else ""


def _headed_line(row, header, width, where):
    """(name, (amount, factor), kind) of a row under a header; (None, …) for a row without a name or a total."""
    name_col, amount_col, factor, kind_col = header
    name = _plain_name(row[name_col] if name_col < len(row) else "")
    if not name or name.casefold().startswith("total"):
        return None, (None, 1), None
    if width is not None and len(row) > width and any(str(c).strip() for c in row[width:]):
        raise BudgetError("%s has %d cells but the header has %d: %s" % (where, len(row), width, COMMA_HINT))
    amount, f2 = _cell_amount(row[amount_col] if amount_col < len(row) else "", name, where)
    kind = _kind_word(row[kind_col]) if kind_col is not None and kind_col < len(row) else None
    return name, (amount, factor * f2), kind


def _bare_line(row, where):
    """(name, (amount, factor), None) of a row without a header: its first text that is not an amount, and its
    one amount. Two amounts in a row ("Rent,1,650" without quotes, a date column) cannot tell which is meant."""
    name, found, held, bad = "", [], None, None
    for i, c in enumerate(row):
        if isinstance(c, NotAmount):
            held = held or (None if c.date else c)
            continue
        text, factor = (c, 1) if isinstance(c, float) else split_period(str(c).strip())
        try:
            amount = tavlib.cell_number(text)
        except ValueError as e:
            bad = bad or str(e)
            continue
        if amount is not None:
            found.append((i, amount, factor))
        elif not name and str(c).strip():
            name = c
    if not name:
        texts = [(i, c) for i, c in enumerate(row) if not isinstance(c, (float, NotAmount)) and str(c).strip()]
        if texts:
            name = texts[0][1]
            found = [x for x in found if x[0] != texts[0][0]]
    name = _plain_name(name)
    if not name or name.casefold().startswith("total"):
        return None, (None, 1), None
    if bad is not None:
        raise BudgetError("%s: the amount of %s %s" % (where, name, bad))
    if len(found) > 1:
        shown = [c if not isinstance(c, float) else "%g" % c for c in (row[found[0][0]], row[found[1][0]])]
        raise BudgetError("%s has more than one amount for %s (%s and %s): give the table a header row naming "
                          "its amount column; %s" % (where, name, shown[0], shown[1], COMMA_HINT))
    if not found:
        if held is not None:
            raise BudgetError("%s: the amount of %s is %s" % (where, name, held.why))
        return name, (None, 1), None
    return name, (abs(found[0][1]), found[0][2]), None


def table_lines(rows, base, unit="line", width_checked=False):
    """[(name, monthly, kind or None)] from spreadsheet rows (each a row number and its cells): under a header
    row when there is one (a name column and an amount column), else the first text and the one amount of each
    row. A row with a name and no amount that names a section ("Income", "Expenses", "Savings") sets the kind of
    the rows below it; rows named "Total…" are left out. In a delimited text (`width_checked`) a row with more
    cells than its header is refused: an unquoted "1,650" splits in two."""
    header = None
    width = None
    start = 0
    for i, (_n, row) in enumerate(rows[:20]):
        h = _header_map(row)
        if h:
            header, start = h, i + 1
            width = len(row) if width_checked else None
            break
    out = []
    section = None
    for n, row in rows[start:]:
        where = _where(unit, n, base)
        if header:
            name, (amount, factor), kind = _headed_line(row, header, width, where)
        else:
            name, (amount, factor), kind = _bare_line(row, where)
        if not name:
            continue
        if amount is None:
            section = _kind_word(name) or section
            continue
        if _kind_word(name):
            continue
        out.append((name, amount * factor, kind or section))
    return out


def split_list_line(s):
    """(name, amount text, factor) of a typed line "Name amount" ("Rent: $1,650", "Groceries 600 a month"), or
    None when it has no amount at its end or no name before it. Read by hand, right to left, so that a line of
    any length takes one pass."""
    if s[:1] in "-*•":
        s = s[1:].lstrip()
    core, factor = split_period(s)
    core = core.rstrip()
    j = len(core) - 1 if core.endswith(")") else len(core)
    k = j
    while k > 0 and core[k - 1] in AMOUNT_CHARS:
        k -= 1
    # the amount begins at the run's first digit or, when no separator comes before that one, at a digit after a
    # blank inside the run
    first = next((i for i in range(k, j) if core[i].isdigit()), None)
    if first is None:
        return None
    later = (i for i in range(first + 1, j) if core[i].isdigit() and core[i - 1] == " ")
    for a in itertools.chain([first], later):
        p = q = a
        while q > 0 and core[q - 1].isspace():
            q -= 1
        if q > 0 and core[q - 1] in "$£€":
            p = q = q - 1
            while q > 0 and core[q - 1].isspace():
                q -= 1
        if q > 0 and core[q - 1] in "-+(":
            p = q - 1
        before = core[:p]
        name = before.rstrip()
        if name.endswith((":", "=")):
            name = name[:-1]
        elif len(name) == len(before):
            continue
        if name.strip():
            return name, core[p:], factor
        return None
    return None


def list_lines(text, base):
    """[(name, monthly, kind or None)] from a typed list, one "Name amount" a line ("Groceries 650",
    "Rent: $1,650", "Car insurance 1,200 a year"). Lines of a name alone name a section; others are skipped."""
    out = []
    section = None
    for n, raw in enumerate(text.splitlines(), 1):
        s = raw.strip()
        if not s or s.startswith("#"):
            continue
        found = split_list_line(s)
        if found is None:
            section = _kind_word(s) or section
            continue
        name = " ".join(found[0].split()).rstrip(":-–—").strip()
        if not name or name.casefold().startswith("total"):
            continue
        amount = _cell_amount(found[1], name, _where("line", n, base))[0]
        if amount is None:
            continue
        out.append((name, amount * found[2], section))
    return out


def read_import(path):
    base = os.path.basename(path)
    low = base.lower()
    try:
        raw = tavlib.read_regular_file(path, MAX_IMPORT_BYTES)
    except FileNotFoundError:
        raise BudgetError("no such file: %s" % base)
    except tavlib.TavError as e:
        raise BudgetError("%s; choose a spreadsheet, a CSV or a text list" % e)
    except OSError as e:
        raise BudgetError("could not read %s (%s)" % (base, e.strerror or e))
    if low.endswith((".xlsx", ".xlsm")) or raw[:4] == b"PK\x03\x04":
        return table_lines(xlsx_rows(raw, base), base, "row")
    if low.endswith(".xls") or raw[:4] == b"\xd0\xcf\x11\xe0":
        raise BudgetError("%s is an old Excel file; save it as .xlsx or CSV and import that" % base)
    text = text_of(raw, base)
    if low.endswith(".tsv") or (not low.endswith(".csv") and "\t" in text):
        return table_lines(delimited_rows(text, "\t", base), base, width_checked=True)
    if low.endswith(".csv"):
        delimiter = ";" if text.count(";") > text.count(",") else ","
        return table_lines(delimited_rows(text, delimiter, base), base, width_checked=True)
    return list_lines(text, base)


# ---------------------------------------------------------------------------
# import: merging into budget.json


def cmd_import(path):
    base = os.path.basename(path)
    found = read_import(path)
    if not found:
        return fail("error: found no budget lines in %s — each needs a name and an amount" % base)
    if len(found) > MAX_IMPORT_LINES:
        return fail("error: %s has %d lines; a budget of more than %d lines is not one this tool imports"
                    % (base, len(found), MAX_IMPORT_LINES))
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
            taken = [c for l in lines for c in _all_categories(l)]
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
        data["income"] = round2(sum(l["monthly"] for l in lines if l["kind"] == "income"))
        data["source"] = "imported from %s" % base
        write_budget(data)
    print("Read %d line%s from %s: %d added, %d updated." % (len(found), "" if len(found) == 1 else "s", base,
                                                            added, updated))
    print("\n".join(report))
    return 0


def _show(x):
    return "%s" % ("{:,.2f}".format(x).rstrip("0").rstrip(".") if x != int(x) else "{:,}".format(int(x)))


def _all_categories(line):
    parts = line.get("parts") if isinstance(line.get("parts"), list) else []
    if line_kind(line) == "spend" and parts:
        return [c for p in parts if isinstance(p, dict) for c in _cats(p.get("categories"))]
    return _cats(line.get("categories"))


# ---------------------------------------------------------------------------


def main(argv):
    tavlib.setup_stdout()
    if not argv:
        return fail(USAGE, 2)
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
        return fail("error: %s" % e)
    except OSError as e:
        return fail("error: could not write budget.json (%s)" % (e.strerror or e))
    except ET.ParseError as e:
        return fail("error: the spreadsheet's contents could not be read (%s)" % e)
    return fail(USAGE, 2)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
