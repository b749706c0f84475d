"""The data the pages share: the ledger's rows as a page shows them, read once for every page one process draws, and
the files in the data folder a page reads."""
import json
import os
from itertools import islice


class Categorizer:
    """tavlib.categorize with a cache: ledgers repeat the same payees thousands of times."""

    def __init__(self, rules=None):
        import tavlib
        self._tavlib = tavlib
        self.rules = tavlib.load_rules() if rules is None else rules
        self._cache = {}

    def __call__(self, row):
        amount = row.get("amount") or 0
        k = (row.get("category") or "", row.get("payee") or "", row.get("memo") or "",
             amount > 0, amount < 0, row.get("kind") or "")
        c = self._cache.get(k)
        if c is None:
            c = self._cache[k] = self._tavlib.categorize(row, self.rules)
        return c


def categorized(rows, rules=None):
    """Set row["cat"] (the category a page shows) on every row; returns the rows."""
    cat = Categorizer(rules)
    for r in rows:
        r["cat"] = cat(r)
    return rows


def ledger_columns(include_provisional=True):
    """tavlib.shown_columns: the ledger as the pages show it, read once for every page one process draws."""
    from tavlib import shown
    return shown.shown_columns(include_provisional)


def ledger_rows(include_provisional=True):
    """ledger_columns(include_provisional) as a list of dicts (tavlib.read_transactions' keys and "cat")."""
    from tavlib import shown
    return shown.shown_rows(include_provisional)


def coverage_rows(columns):
    """What tavlib.covered_spans looks at in the rows of `columns` (a row's day and statement), each pair once."""
    from tavlib import shown
    return shown.coverage_rows(columns)


def in_date_order(columns):
    """Whether the rows of `columns` come in date order (the ledger's columns do), asked once a process: a day's
    rows, and a month's, then lie together."""
    def make():
        dates = columns.date
        return all(map(str.__le__, dates, islice(dates, 1, None)))
    return _shared(("in date order", id(columns)), make)


def card_rows(columns, tags, untags):
    """cardlib.CardRows of the rows of `columns` (ledger_columns) and these hand tags and untags: the pages of one
    process that put rows on cards (the ledger and the card pages) find each card's rows once."""
    import cardlib
    # the shared columns are held for the whole sequence, so their id stands for them
    marks = repr([sorted(tags.items()), sorted(untags.items())])
    return _shared(("card rows", id(columns), marks), lambda: cardlib.CardRows.of_columns(columns, tags, untags))


def used_texts(columns, name):
    """The distinct texts the rows of `columns` hold in the text column `name` (its table may hold more)."""
    table, places = columns.texts[name]
    return set(map(table.__getitem__, set(places)))


def _shared(what, make):
    from tavlib import shown
    return shown.shared(what, make)


def hold_rows(holding):
    """While `holding`, what the pages read of the ledger is read once and kept for the next page; then let go."""
    from tavlib import shown
    shown.held = {} if holding else None


def read_json(name, default=None):
    """A JSON file a person may edit, read tolerantly: missing or broken gives `default`; one that is not a regular
    file, or too large to be one the person wrote, raises TavError."""
    import tavlib
    try:
        return json.loads(tavlib.data_text(data_path(name), MAX_JSON_BYTES))
    except (FileNotFoundError, ValueError, RecursionError):
        return default


# A JSON file a person edits or the application writes is far below this.
MAX_JSON_BYTES = 64 * 1024 * 1024


def data_path(name):
    root = os.environ.get("PURSLET_ROOT") or os.getcwd()
    return os.path.join(root, name)
