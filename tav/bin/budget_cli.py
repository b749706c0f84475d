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

import datetime
import io
import json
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
    path = budget_path()
    try:
        with open(path, "rb") as f:
            raw = f.read()
    except FileNotFoundError:
        return {}
    except OSError as e:
        raise BudgetError("budget.json could not be read (%s); nothing was changed" % (e.strerror or e))
    try:
        data = json.loads(raw.decode("utf-8-sig"))
    except (UnicodeDecodeError, ValueError) as e:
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


def spending(rows, today, statements=()):
    """The reply of suggest for ledger rows that carry "cat": per month of the months the ledger's data covers
    whole (tavlib.complete_months), or when there is none yet, of every month it reaches (covered_months), so
    months and years of which there is no statement count for nothing."""
    dated = [r for r in rows if isinstance(r.get("date"), str) and len(r["date"]) >= 10 and r["date"][:10] <= today]
    if not dated:
        return {"months": 0, "complete": 0, "income": 0.0, "uncategorized": 0.0, "categories": [],
                "income_categories": []}
    spans = tavlib.covered_spans(rows, statements)
    months = tavlib.covered_months(rows, today, spans=spans)
    complete = tavlib.complete_months(rows, today, spans=spans)
    window = set(complete or months)
    n = max(len(window), 1)
    sums = {}
    for r in dated:
        if r["date"][:7] in window:
            sums[r["cat"]] = sums.get(r["cat"], 0.0) + float(r["amount"])
    cats = [{"category": c, "monthly": -v / n} for c, v in sums.items() if c not in NOT_SPENDING and v < 0]
    income = [{"category": c, "monthly": v / n} for c, v in sums.items()
              if c not in NOT_INCOME and v > 0 and (c == tavlib.INCOME or c not in NOT_SPENDING)]
    cats.sort(key=lambda c: (-c["monthly"], c["category"]))
    income.sort(key=lambda c: (-c["monthly"], c["category"]))
    unc = -sums.get(tavlib.UNCATEGORIZED, 0.0) / n
    return {"months": len(months), "complete": len(complete), "income": sum(c["monthly"] for c in income),
            "uncategorized": max(unc, 0.0), "categories": cats, "income_categories": income}


def cmd_suggest():
    rows = pagelib.ledger_rows(include_provisional=True)
    print(tavlib.json_dumps(spending(rows, pagelib.today(), tavlib.read_csv(tavlib.statements_path()))))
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


def _known_categories():
    """Every category the ledger, the rules and the built-in table know."""
    names = set(tavlib.BUILTIN_CATEGORIES) | {r["category"] for r in tavlib.load_rules() if r["category"]}
    names |= set(tavlib.categories_in_use())
    return names


def _phrases_from_end(words):
    """The whole name first, then shorter runs of words, the last word (the head of an English name) before
    earlier ones: "car insurance" asks "car insurance", "insurance", "car"."""
    out = []
    for size in range(len(words), 0, -1):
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
        for r in pagelib.ledger_rows(include_provisional=True):
            if r["amount"] < 0 and folded in (r.get("payee") or "").casefold() and r["cat"] not in NOT_SPENDING:
                counts[r["cat"]] = counts.get(r["cat"], 0) + 1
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
PERIOD_RE = re.compile(r"\s*(?:/|per|a|an|each|every)?\s*(mo|mth|month|monthly|yr|year|yearly|annual|annually|"
                       r"wk|week|weekly)\.?\s*$", re.IGNORECASE)
PERIOD_FACTOR = {"mo": 1, "mth": 1, "month": 1, "monthly": 1, "yr": 1 / 12, "year": 1 / 12, "yearly": 1 / 12,
                 "annual": 1 / 12, "annually": 1 / 12, "wk": 52 / 12, "week": 52 / 12, "weekly": 52 / 12}


def _xml(data):
    if b"<!DOCTYPE" in data[:4096] or b"<!ENTITY" in data[:4096]:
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


def _read_member(z, name):
    info = z.getinfo(name)
    if info.file_size > MAX_IMPORT_BYTES:
        raise BudgetError("the spreadsheet is too large to be a budget")
    return z.read(name)


def xlsx_rows(path):
    """The first sheet's rows as lists of cell values (text, or float for numbers)."""
    try:
        z = zipfile.ZipFile(path)
    except (zipfile.BadZipFile, OSError) as e:
        raise BudgetError("could not open %s as an Excel file (%s)" % (os.path.basename(path), e))
    with z:
        names = set(z.namelist())
        shared = []
        if "xl/sharedStrings.xml" in names:
            for si in _xml(_read_member(z, "xl/sharedStrings.xml")):
                if _local(si.tag) == "si":
                    shared.append("".join(t.text or "" for t in si.iter() if _local(t.tag) == "t"))
        sheet = _first_sheet(z, names)
        if sheet is None:
            raise BudgetError("%s has no worksheet" % os.path.basename(path))
        root = _xml(_read_member(z, sheet))
    rows = []
    for row in root.iter():
        if _local(row.tag) != "row":
            continue
        cells = {}
        for c in row:
            if _local(c.tag) != "c":
                continue
            col = _col_index(c.get("r"))
            if col is None:
                col = max(cells) + 1 if cells else 0
            t = c.get("t", "")
            v = next((x.text for x in c if _local(x.tag) == "v"), None)
            if t == "s":
                try:
                    value = shared[int(v)]
                except (TypeError, ValueError, IndexError):
                    value = ""
            elif t == "inlineStr":
                value = "".join(x.text or "" for x in c.iter() if _local(x.tag) == "t")
            elif t in ("str", "e", "b"):
                value = v or ""
            else:
                try:
                    value = float(v) if v is not None else ""
                except ValueError:
                    value = v
            if col < 1000:
                cells[col] = value
        if cells:
            rows.append([cells.get(i, "") for i in range(max(cells) + 1)])
    return rows


def _first_sheet(z, names):
    try:
        wb = _xml(_read_member(z, "xl/workbook.xml"))
        rels = _xml(_read_member(z, "xl/_rels/workbook.xml.rels"))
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


def text_of(path):
    try:
        with open(path, "rb") as f:
            raw = f.read(MAX_IMPORT_BYTES + 1)
    except OSError as e:
        raise BudgetError("could not read %s (%s)" % (os.path.basename(path), e.strerror or e))
    if len(raw) > MAX_IMPORT_BYTES:
        raise BudgetError("%s is too large to be a budget" % os.path.basename(path))
    if b"\x00" in raw[:4096]:
        raise BudgetError("%s is not a spreadsheet or a text list this tool can read" % os.path.basename(path))
    for enc in ("utf-8-sig", "cp1252", "latin-1"):
        try:
            return raw.decode(enc)
        except UnicodeDecodeError:
            continue
    return raw.decode("latin-1")


def delimited_rows(text, delimiter):
    import csv
    return [row for row in csv.reader(io.StringIO(text), delimiter=delimiter)]


def _amount(value):
    """(amount, factor) of a cell, or (None, 1)."""
    if isinstance(value, float):
        return value, 1
    s = str(value).strip()
    if not s:
        return None, 1
    factor = 1
    m = PERIOD_RE.search(s)
    if m and re.search(r"\d", s[:m.start()]):
        factor = PERIOD_FACTOR[m.group(1).lower()]
        s = s[:m.start()]
    v = tavlib.parse_amount(s, default=None)
    return v, factor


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


def table_lines(rows):
    """[(name, monthly, kind or None)] from spreadsheet rows: under a header row when there is one (a name
    column and an amount column), else the first text and the first amount of each row. A row with a name and
    no amount that names a section ("Income", "Expenses", "Savings") sets the kind of the rows below it; rows
    named "Total…" are left out."""
    header = None
    start = 0
    for i, row in enumerate(rows[:20]):
        h = _header_map(row)
        if h:
            header, start = h, i + 1
            break
    out = []
    section = None
    for row in rows[start:]:
        if header:
            name_col, amount_col, factor, kind_col = header
            name = row[name_col] if name_col < len(row) else ""
            amount, f2 = _amount(row[amount_col] if amount_col < len(row) else "")
            kind = _kind_word(row[kind_col]) if kind_col is not None and kind_col < len(row) else None
            factor = factor * f2
        else:
            texts = [c for c in row if not isinstance(c, float) and str(c).strip()]
            name, amount, factor, kind = "", None, 1, None
            for c in row:
                if not name and not isinstance(c, float) and str(c).strip() and _amount(c)[0] is None:
                    name = c
                elif amount is None:
                    a, f = _amount(c)
                    if a is not None:
                        amount, factor = a, f
            if not name and texts:
                name = texts[0]
        name = " ".join(str(name).split()) if not isinstance(name, float) else ""
        if not name:
            continue
        if amount is None:
            section = _kind_word(name) or section
            continue
        if name.casefold().startswith("total") or _kind_word(name):
            continue
        out.append((name, abs(amount) * factor, kind or section))
    return out


LIST_LINE = re.compile(r"^\s*[-*•]?\s*(?P<name>.*?)\s*(?:[:=\t]|\s[-–—]\s|\s)\s*"
                       r"(?P<amount>[-+(]?\s*[$£€]?\s*[\d][\d,.' ]*\)?(?:\s*(?:/|per|a|an|each|every)?\s*"
                       r"(?:mo|mth|month|monthly|yr|year|yearly|annual|annually|wk|week|weekly)\.?)?)\s*$",
                       re.IGNORECASE)


def list_lines(text):
    """[(name, monthly, kind or None)] from a typed list, one "Name amount" a line ("Groceries 650",
    "Rent: $1,650", "Car insurance 1,200 a year"). Lines of a name alone name a section; others are skipped."""
    out = []
    section = None
    for raw in text.splitlines():
        s = raw.strip()
        if not s or s.startswith("#"):
            continue
        m = LIST_LINE.match(s)
        if not m or not m.group("name").strip():
            section = _kind_word(s) or section
            continue
        amount, factor = _amount(m.group("amount"))
        if amount is None:
            continue
        name = " ".join(m.group("name").split()).rstrip(":-–—").strip()
        if not name or name.casefold().startswith("total"):
            continue
        out.append((name, abs(amount) * factor, section))
    return out


def read_import(path):
    base = os.path.basename(path)
    low = base.lower()
    if not os.path.isfile(path):
        raise BudgetError("no such file: %s" % base)
    with open(path, "rb") as f:
        head = f.read(4)
    if low.endswith((".xlsx", ".xlsm")) or head == b"PK\x03\x04":
        return table_lines(xlsx_rows(path))
    if low.endswith(".xls") or head == b"\xd0\xcf\x11\xe0":
        raise BudgetError("%s is an old Excel file; save it as .xlsx or CSV and import that" % base)
    text = text_of(path)
    if low.endswith(".tsv") or (not low.endswith(".csv") and "\t" in text):
        return table_lines(delimited_rows(text, "\t"))
    if low.endswith(".csv"):
        return table_lines(delimited_rows(text, ";" if text.count(";") > text.count(",") else ","))
    return list_lines(text)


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
