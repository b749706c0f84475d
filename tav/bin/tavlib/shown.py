"""The ledger's rows as the pages and the budget tool show them, read once for everything one process draws."""

from .columns import ledger_columns
from .coverage import plausible_day
from .dates import today_iso

held = None   # while one process draws several pages: the ledger as read, by what was asked


def shared(what, make):
    """make(), kept under `what` while one process draws several pages (`held` is then a dict)."""
    if held is None:
        return make()
    value = held.get(what)
    if value is None:
        value = held[what] = make()
    return value


def shown_columns(include_provisional=True):
    """ledger_columns(include_provisional), rows of a date no page can show left out (a hand-edited 9999-12-31
    would stretch every calendar; the reader already gives a "nan" or "inf" amount as 0)."""
    return shared(("columns", include_provisional), lambda: _shown_columns(include_provisional))


def shown_rows(include_provisional=True):
    """shown_columns(include_provisional) as a list of dicts (read_transactions' keys and "cat")."""
    # one process draws several pages from one reading. The pages read the rows and only add keys of their own
    # (the card kit: the same "cat", a lower-cased payee), so they share the dicts; the list is each one's own.
    return list(shared(("rows", include_provisional), lambda: shown_columns(include_provisional).rows()))


def coverage_rows(columns):
    """What covered_spans looks at in the rows of `columns` (a row's day and statement), each pair once."""
    def make():
        days, day_at = columns.texts["date"]
        ids, id_at = columns.texts["statement"]
        return [{"date": days[d], "statement": ids[s]} for d, s in set(zip(day_at, id_at))]
    # the shared columns are held for the whole sequence, so their id stands for them
    return shared(("coverage", id(columns)), make)


def _shown_columns(include_provisional):
    columns = ledger_columns(include_provisional)
    day = today_iso()
    table, places = columns.texts["date"]
    odd = {i for i, d in enumerate(table) if not plausible_day(d, day)}
    if odd:
        columns = columns.taken([i for i, d in enumerate(places) if d not in odd])
    return columns
