"""The keys the ledger knows a statement's rows by: the same row imported again gets the same key."""

import hashlib
import itertools
import operator

import tavlib

# How many days a posted row's day may move between two downloads (pending, then posted; a weekend in between) and
# stay the row filed before. A bank that numbers its ids afresh in every file gives one id to rows a week or more
# apart, which stay rows of their own.
MOVED_DAYS = 5


# How many days a row's day may move between two downloads that cover the same days where its amount changed as
# well (a pending charge, then the charge posted, a tip added)
CHANGED_DAYS = 10


def days_around(day, span=MOVED_DAYS):
    """The days at most `span` days before or after `day` ("yyyy-MM-dd"), itself among them; none for a text that is
    no day."""
    from datetime import date, timedelta
    try:
        d = date.fromisoformat(day)
        return [(d + timedelta(days=k)).isoformat() for k in range(-span, span + 1)]
    except (ValueError, OverflowError):
        return []


class _Keys(list):
    """Row keys that are known to be all different."""
    unique = True


def row_keys(table, account):
    """Stable keys: from the bank's transaction id with the row's day and amount where that is unique in the file
    (a bank may number its ids afresh in every file: an id alone is no transaction), else from the row's content
    (date, amount and payee folded) and its place among the rows of the same content.

    Rows keyed by their id get `aliases` as well, {row's place: the key an earlier import gave such a row from its
    id alone}, and `ids`, {row's place: its id}: a filed row keyed from the row's id alone, or from its id and amount
    on another day, is this row only when its amount is this row's and its day at most MOVED_DAYS away."""
    n = len(table)
    fitids = table.fitid
    if fitids is not None:
        dates, cents = table.date, table.cents
        count = {}
        for i, fitid in enumerate(fitids):
            if fitid:
                count[fitid, dates[i], cents[i]] = count.get((fitid, dates[i], cents[i]), 0) + 1
        by_id = {i: tavlib.make_key("ofx", account, fitid, dates[i], cents[i]) for i, fitid in enumerate(fitids)
                 if fitid and count[fitid, dates[i], cents[i]] == 1}
        if by_id:
            rest = [i for i in range(n) if i not in by_id]
            keys = [None] * n
            for i, key in by_id.items():
                keys[i] = key
            for i, key in zip(rest, _content_keys(table.taken(rest), account)):
                keys[i] = key
            keys = _Keys(keys) if len(set(keys)) == n else _AliasedKeys(keys)
            keys.aliases = {i: tavlib.make_key("ofx", account, fitids[i]) for i in by_id}
            keys.ids = {i: fitids[i] for i in by_id}
            return keys
    return _content_keys(table, account)


class _AliasedKeys(list):
    """Row keys, some of them alike, with the keys earlier imports gave them (row_keys)."""


def _content_keys(table, account):
    """The keys of rows by their content, a column at a time. Each is the key tavlib.make_key("st", account,
    date, cents, folded payee, place) gives, spelled out: keys filed before must match again."""
    dates, cents, payees = table.date, table.cents, table.payee
    folded = {p: " ".join(p.casefold().split()) for p in set(payees)}
    folds = list(map(folded.__getitem__, payees))
    n = len(dates)
    places = None
    if all(map(operator.le, dates, itertools.islice(dates, 1, None))):
        # Rows of one date follow one another: only a day's rows can repeat
        # one another, and each day is looked at on its own.
        cuts = list(itertools.compress(range(1, n), map(operator.ne, dates, itertools.islice(dates, 1, None))))
        for a, b in zip([0] + cuts, cuts + [n]):
            sigs = list(zip(cents[a:b], folds[a:b]))
            if len(set(sigs)) < b - a:
                places = places or [1] * n
                seen = {}
                for i, sig in enumerate(sigs, a):
                    seen[sig] = places[i] = seen.get(sig, 0) + 1
    else:
        seen = {}
        places = [1] * n
        for i, sig in enumerate(zip(dates, cents, folds)):
            seen[sig] = places[i] = seen.get(sig, 0) + 1
    text = (str(account) + "\x1f").replace("%", "%%") + "%s\x1f%d\x1f%s\x1f%d"
    hexdigest = operator.methodcaller("hexdigest")
    keys = list(map("st:%.20s".__mod__, map(hexdigest, map(hashlib.sha256, map(str.encode, map(
        text.__mod__, zip(dates, cents, folds, places or itertools.repeat(1))))))))
    # Only two texts with one hash could give one key twice.
    return _Keys(keys) if len(set(keys)) == n else keys
