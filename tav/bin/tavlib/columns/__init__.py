"""The filed ledger as columns, and the file that keeps them from one run to the next.

Reading transactions.csv and working out every row's category is most of what drawing the pages, the budget
editor's figures and the card wizard cost, and each of those tools would do it again. The rows are read once into
columns (a text column as the table of its distinct texts and each row's place in that table), in date order, with
each row's account as shown, the kind of its account and its category beside them, and kept in ledger/.columns, a
file of this module's own (plain bytes: text and arrays of numbers). A reader takes the file only when it is the
reading of the ledger as it is now:

- transactions.csv is the file the columns were read from, known as the cache module knows an input;
- the code of tavlib is the same;
- what the derived columns were worked out from is the same: the kinds statements.csv gives the statements, the
  names accounts.json gives the bank feed's accounts, the kinds tav.json gives the accounts, and the rules. When
  only that changed they are worked out again from the columns, without reading the ledger.

Anything else (no file, another format, a cut or damaged file, another byte order, a file that raises anything
while it is read) and the ledger is read again.
The tools that change the ledger or the rules bring the file up to date under the data folder's lock as they
change them; a reader that had to read the ledger leaves the file for the next one when the lock is free. The file
is the ledger's own cache and stays on this machine: the device file packs only the ledger's files by name.

The code is in four modules: frame (the columns and what is done with them), reading (transactions.csv into
columns), derivation (what is worked out from the filed rows) and store (the file); this one decides when the file
is read, kept and renewed, and gives the rows from the columns (as dicts too).
"""

import bisect
import itertools
import time

from .. import cache
from ..categories import MOVE_DAYS, categorize
from ..commit import try_ledger_lock
from ..core import transactions_path
from ..files import read_csv
from ..ledger import RowKinds, provisional_rows
from ..plan import load_accounts
from .derivation import Derivation, _accounts_valid, _categories, _rules_now, derive, derive_accounts  # noqa: F401
from .frame import (DERIVED_TEXTS, FILED_TEXTS, TEXTS, LedgerColumns, _indexed, _merged_by_date,  # noqa: F401
                    by_date, empty_columns, from_rows, joined, statement_columns)
from .reading import read_filed
from .store import COLUMNS_NAME, _encode, _load_file, _write, columns_path, kept_columns, kept_table  # noqa: F401

def ledger_columns(include_provisional=True):
    """Every ledger row as columns, in date order (a day's filed rows in the file's order, then its provisional
    rows by key), with the category of each in "cat": tavlib.read_transactions as columns."""
    filed = filed_columns()
    if not include_provisional:
        return filed
    extra = provisional_rows(filed, load_accounts())
    if not extra:
        return filed
    rules = [{"match": m, "category": c} for m, c in _rules_now()]
    for r in extra:
        r["cat"] = categorize(r, rules)
    # each provisional row after the filed rows of its day (they come sorted by date)
    days = filed.date
    order = []
    done = 0
    for i, r in enumerate(extra):
        at = bisect.bisect_right(days, r["date"], done)
        order += range(done, at)
        order.append(filed.n + i)
        done = at
    order += range(done, filed.n)
    return joined(filed, from_rows(extra)).taken(order)


def read_filed_transactions(accounts=None):
    """The filed rows of ledger/transactions.csv in the file's order, as read_transactions gives them."""
    filed = read_filed()
    derive_accounts(filed, accounts)
    return filed.rows(cat=False)


def read_transactions(include_provisional=True):
    """Every ledger row as a list of dicts sorted by date (stable), each with:
    key, date ("yyyy-MM-dd"), account, amount (float, money out negative),
    payee, memo, category (the hand category or ""), source ("statement",
    "feed"), statement (id or ""), feed_id, provisional (bool: a feed row not
    yet filed), pending (bool), kind ("card" or "bank"). With include_provisional
    the feed inbox's rows that are not filed yet are included."""
    return ledger_columns(include_provisional).rows(cat=False)


def categories_in_use():
    """Hand categories typed into the ledger, sorted."""
    typed = kept_table("category")
    if typed is None:
        typed = {r.get("category", "") for r in read_csv(transactions_path())}
    return sorted({c.strip() for c in typed} - {""})


def _fresh_reading():
    """The ledger read anew: (columns in date order with everything derived, stamp, derivation); the stamp is that
    of the file read, None when it changed while it was read (such a reading is used but not kept)."""
    path = transactions_path()
    f, stamp, data = cache.open_stamped(path)
    if f is None:
        filed = read_filed(path)
    else:
        with f:
            filed = read_filed(path, data, None if data is not None else f)
            if not cache.still(f, stamp):
                stamp = None
    columns = by_date(filed)
    derivation = derive(columns)
    return columns, stamp, derivation


def filed_columns():
    """The filed rows as columns in date order with the account shown, the kind and the category of each: from
    ledger/.columns when it holds the ledger as it is, else read from transactions.csv (and kept for the next
    reader when the data folder's lock is free)."""
    held = _load_file()
    if held is not None:
        columns, stamp, derivation = held
        if stamp.holds(transactions_path()):
            before = derivation.as_json()
            derivation = derive(columns, derivation)
            renewed = stamp.renewed(transactions_path())
            if derivation.as_json() != before or renewed is not stamp:
                _keep_when_free(columns, renewed, derivation)
            return columns
    columns, stamp, derivation = _fresh_reading()
    if stamp is not None:
        _keep_when_free(columns, stamp, derivation)
    return columns


def _keep_when_free(columns, stamp, derivation):
    """Keep the columns for the next reader, if the data folder's lock is free and the ledger is still what they
    were read from; a reader never waits for it."""
    try:
        with try_ledger_lock() as held:
            if held and cache.identity(transactions_path()) == stamp.stat:
                _write(_encode(columns, stamp, derivation))
    except OSError:
        pass


def refresh_columns(read=True):
    """For a tool holding the data folder's lock that has just changed the ledger or what the derived columns
    follow: bring ledger/.columns up to date, working the derived columns out again or reading the ledger anew
    (unless `read` is false: a tool that changed nothing of the ledger itself leaves a file that does not hold it
    to the next reader)."""
    path = transactions_path()
    held = _load_file()
    if held is not None and held[1].holds(path):
        columns, stamp, derivation = held
        before = derivation.as_json()
        derivation = derive(columns, derivation)
        renewed = stamp.renewed(path)
        if derivation.as_json() == before and renewed is stamp:
            return
        stamp = renewed
    elif not read:
        return
    else:
        columns, stamp, derivation = _fresh_reading()
    if stamp is not None:
        _write(_encode(columns, stamp, derivation))


def keep_columns(read=True):
    """refresh_columns, for a tool whose change is saved already: a failure only leaves the file to the next reader
    (which finds it does not hold the ledger as it is, and reads the ledger)."""
    try:
        refresh_columns(read)
    except Exception:  # noqa: BLE001 - the change is made; the file is a cache
        pass


def held_columns():
    """For a tool holding the data folder's lock, about to append rows to transactions.csv: the columns of the
    ledger as it is now, from ledger/.columns when that holds it, else read anew (columns, derivation), or None when
    the file changed while it was read (see add_filed)."""
    held = _load_file()
    if held is not None and held[1].holds(transactions_path()):
        return held[0], held[2], held[1].stat
    columns, stamp, derivation = _fresh_reading()
    return None if stamp is None else (columns, derivation, stamp.stat)


def add_filed(held, new, base_size):
    """For an import holding the data folder's lock that has just appended the rows `new` (columns of the filed
    texts, in the order written) to transactions.csv, after its first `base_size` bytes (0: the file was written
    with them), of which `held` (held_columns, taken before) was the reading: the columns file gets the new rows
    without the ledger being read again. Anything doubtful, and it is made anew."""
    path = transactions_path()
    if held is None:
        refresh_columns()
        return
    columns, derivation, before = held
    after = cache.identity(path)
    # the rows went after exactly the file that was read, in the same file
    if (before[0] if before else 0) != base_size or after is None or (before and before[3:] != after[3:]):
        refresh_columns()
        return
    new_statements = set(new.texts["statement"][0])
    kinds = RowKinds()
    # an id that rows of a removed statement still carry, or another change to what the kinds follow: those rows'
    # kinds and categories may change
    if new_statements & set(columns.texts["statement"][0]) or \
            not _accounts_valid(derivation, kinds, new_statements):
        refresh_columns()
        return
    taken = time.time_ns()
    stat = cache.identity(path)
    digest = cache.digest_file(path) if cache.racy(stat, taken) else None
    if cache.identity(path) != stat:
        return
    rules = _rules_now()
    added = derive_accounts(new)
    new.texts["cat"] = _categories(new, rules)
    derivation = Derivation(kinds.by_statement, sorted(derivation.names + added.names),
                            sorted(map(list, dict(derivation.account_kinds + added.account_kinds).items())),
                            derivation.rules)
    stamp = cache.FileStamp(stat, digest, taken)
    # What derive() would keep as it is, the rows merged in date order without sorting them all again
    both = _merged_by_date(columns, new) if derivation.rules == rules and _accounts_valid(derivation, kinds) \
        else None
    if both is None:
        new.amount = list(new.amount)
        both = joined(columns, new)
        derivation = derive(both, derivation, rules)
        both = by_date(both)
    elif _sides_may_meet(columns, new):
        # a new row may be the other side of a move an earlier row is one side of, or the other way round
        both.texts["cat"] = _categories(both, rules)
        both.__dict__.pop("cat", None)
    _write(_encode(both, stamp, derivation))


def _sides_may_meet(columns, new):
    """Whether a row of `new` has the opposite amount of a row of `columns` in another account, close enough in
    days to be the two sides of one move (own_moves)."""
    opposite = {-round(a * 100) for a in new.amount}
    old = list(itertools.compress(range(columns.n), map(opposite.__contains__, map(round, map(
        (100.0).__mul__, columns.amount)))))
    if not old:
        return False
    import datetime
    day = lambda d: datetime.date.fromisoformat(d).toordinal() if d else 0  # noqa: E731
    sides = {}
    for d, a, account in zip(new.date, new.amount, new.account):
        sides.setdefault(-round(a * 100), []).append((day(d), account))
    dates, amounts, accounts = columns.date, columns.amount, columns.account
    try:
        return any(abs(day(dates[i]) - d) <= MOVE_DAYS + 1 and accounts[i] != account
                   for i in old for d, account in sides[round(amounts[i] * 100)])
    except ValueError:
        return True
