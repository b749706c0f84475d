"""What is actually spent and earned per month, as budget suggest replies it."""

import operator

from .budget import NOT_INCOME, NOT_SPENDING
from .categories import INCOME, UNCATEGORIZED
from .columns import kept_columns
from .coverage import average_months, covered_months, covered_spans, plausible_day, window_start
from .ledger import read_inbox_transactions
from .shown import coverage_rows, shown_columns


def spending(columns, today, statements=(), left_out=()):
    """The reply of suggest for the categorized ledger as columns (shown_columns): per month of the months
    the ledger's data covers whole that averages are taken over (average_months: those of the spending calendar's
    window), or when there is none yet, of every month of that window it reaches (covered_months), so months and
    years of which there is no statement, and months years old, count for nothing. The rows of a day whose place in
    the date table is in `left_out` count for nothing and cover nothing."""
    days, day_of = columns.texts["date"]
    dated = [isinstance(d, str) and len(d) >= 10 and d[:10] <= today for d in days]
    for i in left_out:
        dated[i] = False
    if not any(dated[i] for i in set(day_of)):
        return {"months": 0, "complete": 0, "income": 0.0, "uncategorized": 0.0, "categories": [],
                "income_categories": []}
    covering = coverage_rows(columns)
    if left_out:
        gone = {days[i] for i in left_out}
        covering = [r for r in covering if r["date"] not in gone]
    spans = covered_spans(covering, statements)
    first = window_start(today)
    months = [ym for ym in covered_months(None, today, spans=spans) if ym >= first]
    complete = average_months(None, today, spans=spans)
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
              if c not in NOT_INCOME and v > 0 and (c == INCOME or c not in NOT_SPENDING)]
    cats.sort(key=lambda c: (-c["monthly"], c["category"]))
    income.sort(key=lambda c: (-c["monthly"], c["category"]))
    unc = -sums.get(UNCATEGORIZED, 0.0) / n
    return {"months": len(months), "complete": len(complete), "income": sum(c["monthly"] for c in income),
            "uncategorized": max(unc, 0.0), "categories": cats, "income_categories": income}


def suggest_columns(today):
    """The columns suggest sums and the places of the days no page shows (whose rows shown_columns leaves
    out): with no bank feed rows waiting to be filed, only the four columns it sums, straight from the ledger's kept
    columns when they hold it as it is; else the pages' reading."""
    columns = None if read_inbox_transactions() else kept_columns(("date", "statement", "cat", "amount"))
    if columns is None:
        return shown_columns(include_provisional=True), ()
    return columns, [i for i, d in enumerate(columns.texts["date"][0]) if not plausible_day(d, today)]
