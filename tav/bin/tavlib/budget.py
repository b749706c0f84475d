"""The budget file, budget.json in the data folder: one JSON object of "lines" (each {"name", "kind", "saving",
"monthly", "categories"} and, for a split spending line, "parts" of {"name", "monthly", "categories"}), "income"
(the monthly income), "source", and any other key, which is carried through every write. Amounts are per month.
The file is written whole, pretty-printed with sorted keys, through a private temporary file; a budget.json that
exists but cannot be read is never overwritten."""

import json
import os

from .amounts import money
from .categories import CC_PAYMENT, INCOME, REFUND, TRANSFER, UNCATEGORIZED
from .core import TavError, data_root
from .files import write_atomic
from .outside import read_json_document

BUDGET = "budget.json"
KINDS = ("spend", "saving", "income")
NOT_SPENDING = {TRANSFER, CC_PAYMENT, INCOME, UNCATEGORIZED, REFUND}
NOT_INCOME = {TRANSFER, CC_PAYMENT, UNCATEGORIZED, REFUND}
MAX_IMPORT_BYTES = 20 * 1024 * 1024     # a budget is small; anything bigger is not one


class BudgetError(TavError):
    """A refusal a person can read; printed as the last line. Its code: the file or sheet to import cannot be read as
    a budget, unless said otherwise."""

    def __init__(self, message, code="sheet-unreadable"):
        super().__init__(message, code)


def budget_path():
    return os.path.join(data_root(), BUDGET)


def read_budget():
    """The file's top level as a dict ({} when there is no file). A file that
    exists but is not a readable JSON object is refused, so that nothing
    overwrites what the person may still mend by hand."""
    try:
        data = read_json_document(budget_path(), MAX_IMPORT_BYTES)
    except FileNotFoundError:
        return {}
    except TavError as e:
        raise BudgetError("budget.json could not be read (%s); fix it in a text editor — nothing was changed" % e,
                          "budget-unreadable")
    if not isinstance(data, dict):
        raise BudgetError("budget.json is not a JSON object; fix it in a text editor — nothing was changed",
                          "budget-unreadable")
    lines = data.get("lines")
    if lines is not None and not (isinstance(lines, list) and all(isinstance(l, dict) for l in lines)):
        raise BudgetError("budget.json has lines this tool cannot read; fix them in the budget editor or a text "
                          "editor — nothing was changed", "budget-unreadable")
    return data


def amount_or_zero(v):
    return float(v) if isinstance(v, (int, float)) and not isinstance(v, bool) else 0.0


def category_list(v):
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
            p["monthly"] = money(amount_or_zero(p.get("monthly")))
            p["categories"] = category_list(p.get("categories"))
        line["parts"] = good
        line["monthly"] = money(sum(p["monthly"] for p in good))
        seen = []
        for p in good:
            for c in p["categories"]:
                if c not in seen:
                    seen.append(c)
        line["categories"] = seen
    else:
        line.pop("parts", None)
        line["monthly"] = money(amount_or_zero(line.get("monthly")))
        line["categories"] = [] if kind == "saving" else category_list(line.get("categories"))
    return line


def write_budget(data):
    if "source" not in data:
        data["source"] = "typed in the app"
    text = json.dumps(data, indent=2, sort_keys=True, ensure_ascii=False, allow_nan=False) + "\n"
    write_atomic(budget_path(), text)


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


def line_categories(line):
    parts = line.get("parts") if isinstance(line.get("parts"), list) else []
    if line_kind(line) == "spend" and parts:
        return [c for p in parts if isinstance(p, dict) for c in category_list(p.get("categories"))]
    return category_list(line.get("categories"))
