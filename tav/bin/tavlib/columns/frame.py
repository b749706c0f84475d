"""The filed ledger as columns: a text column as the table of its distinct texts and each row's place in that table,
the amounts and keys as lists or arrays, and the ways columns are picked from, joined and put in date order."""

import array
import bisect
import itertools
import json
import operator

# The text columns: what transactions.csv holds, then what is worked out from it. "account" is the name shown
# (accounts.json's name for a bank feed's account); "filed_account" the name as filed.
FILED_TEXTS = ("date", "filed_account", "payee", "memo", "category", "source", "statement", "feed_id")
DERIVED_TEXTS = ("account", "kind", "cat")
TEXTS = FILED_TEXTS + DERIVED_TEXTS


class LedgerColumns:
    """Ledger rows as columns, in one order for every column.

    n         the number of rows
    key       each row's key (a list)
    amount    each row's amount (a list of floats, money out negative)
    texts     for a text column, (table of its distinct texts, each row's place in it as an array)
    provisional, pending    for the bank feed's rows not filed yet, lists of bools; None when there are none
    filed_at  each row's place in transactions.csv (None: the file's own order), where it matters which of two
              rows comes first in the file

    A text column as one text per row is the attribute of its name (columns.payee), made when first asked for."""

    def __init__(self, n, key, amount, texts, provisional=None, pending=None, filed_at=None):
        self.n = n
        if isinstance(key, bytes):
            self._key_text = key   # the keys as the kept file holds them, split when first asked for
        else:
            self.key = key
        self.amount = amount
        self.texts = texts
        self.provisional = provisional
        self.pending = pending
        self.filed_at = filed_at

    def __getattr__(self, name):
        if name == "key" and "_key_text" in self.__dict__:
            text = self.__dict__.pop("_key_text")
            try:
                self.key = _unpack_texts("t", text, self.n)
            except UnicodeDecodeError:   # bytes a checksum let through: keys that match nothing, not a failure
                self.key = bytes(text).decode("utf-8", "replace").split("\n") if self.n else []
            return self.key
        texts = self.__dict__.get("texts")
        if texts is None or name not in texts:
            raise AttributeError(name)
        table, places = texts[name]
        values = list(map(table.__getitem__, places))
        setattr(self, name, values)
        return values

    def __len__(self):
        return self.n

    def taken(self, places):
        """The rows at `places` (ascending or not), as new columns with the same tables."""
        pick = lambda column: None if column is None else list(map(column.__getitem__, places))  # noqa: E731
        return LedgerColumns(
            len(places), pick(self.key), pick(self.amount),
            {name: (table, _places(table, map(index.__getitem__, places))) for name, (table, index)
             in self.texts.items()},
            pick(self.provisional), pick(self.pending),
            array.array("I", map((self.filed_at if self.filed_at is not None else range(self.n)).__getitem__,
                                 places)))

    def rows(self, cat=True):
        """The rows as dicts, with the keys tavlib.read_transactions gives them, and "cat" unless `cat` is false."""
        texts = self.texts
        # each text read through its place as the row is made: no list of a column's texts is kept
        text = lambda name: map(texts[name][0].__getitem__, texts[name][1])  # noqa: E731
        columns = [self.key, text("date"), text("account"), self.amount, text("payee"), text("memo"),
                   text("category"), text("source"), text("statement"), text("feed_id"),
                   self.provisional or itertools.repeat(False, self.n), self.pending or itertools.repeat(False, self.n),
                   text("kind")]
        if cat:
            columns.append(text("cat"))
        return [row.__dict__ for row in map(_Row, *columns)]


    def row(self, place):
        """The row at `place` as a dict, as rows() gives it."""
        texts = self.texts
        text = lambda name: texts[name][0][texts[name][1][place]]  # noqa: E731
        return {"key": self.key[place], "date": text("date"), "account": text("account"),
                "amount": self.amount[place], "payee": text("payee"), "memo": text("memo"),
                "category": text("category"), "source": text("source"), "statement": text("statement"),
                "feed_id": text("feed_id"), "provisional": self.provisional[place] if self.provisional else False,
                "pending": self.pending[place] if self.pending else False, "kind": text("kind"), "cat": text("cat")}


class _Row:
    """Only for its __dict__: the dicts of instances of one class share one table of keys, so a row costs a third
    of the memory of a dict of its own and is made in less time. One key added later still fits."""

    def __init__(self, key, day, account, amount, payee, memo, category, source, statement, feed_id, provisional,
                 pending, kind, *cat):
        self.key = key
        self.date = day
        self.account = account
        self.amount = amount
        self.payee = payee
        self.memo = memo
        self.category = category
        self.source = source
        self.statement = statement
        self.feed_id = feed_id
        self.provisional = provisional
        self.pending = pending
        self.kind = kind
        if cat:
            self.cat = cat[0]


def empty_columns():
    return LedgerColumns(0, [], [], {name: ([], []) for name in TEXTS})


def statement_columns(keys, dates, amounts, account, payees, memos, statement):
    """The filed texts of rows a statement adds, as transactions.csv will give them back: no category, no feed.
    `dates`, `payees` and `memos`: lists of texts, or (table, places) as _indexed makes them; `keys`: a list, or
    the keys as UTF-8 lines (no line break after the last)."""
    n = len(amounts)
    one = lambda text: ([text], array.array("B", bytes(n)))  # noqa: E731
    indexed = lambda column: column if type(column) is tuple else _indexed(column)  # noqa: E731
    texts = {"date": indexed(dates), "filed_account": one(account), "payee": indexed(payees),
             "memo": indexed(memos), "category": one(""), "source": one("statement"), "statement": one(statement),
             "feed_id": one("")}
    return LedgerColumns(n, keys if isinstance(keys, bytes) else list(keys),
                         amounts if isinstance(amounts, array.array) else list(amounts), texts)


def _indexed(values):
    """A column of texts as (table, places)."""
    place = {}
    for v in dict.fromkeys(values):
        place[v] = len(place)
    table = list(place)
    return table, _places(table, map(place.__getitem__, values))


def _places(table, places):
    """The places in `table` (an iterable) as an array of the narrowest kind that holds them: a list would hold
    an object for every place past 255."""
    return array.array(_code_for(len(table)), places)


def by_date(columns):
    """The rows in date order; rows of one date keep their order."""
    table, places = columns.texts["date"]
    rank = [0] * len(table)
    for r, i in enumerate(sorted(range(len(table)), key=table.__getitem__)):
        rank[i] = r
    ranks = list(map(rank.__getitem__, places))
    if all(map(operator.le, ranks, itertools.islice(ranks, 1, None))):
        return columns
    return columns.taken(sorted(range(columns.n), key=ranks.__getitem__))


def joined(first, second):
    """The rows of `first` and then those of `second` as one set of columns (tables merged)."""
    texts = {}
    for name, (table, places) in first.texts.items():
        other_table, other_places = second.texts[name]
        table, moved = _merged_table(table, other_table)
        texts[name] = (table, _places(table, itertools.chain(places, map(moved.__getitem__, other_places))))
    flags = lambda c: c.provisional or [False] * c.n  # noqa: E731
    waiting = lambda c: c.pending or [False] * c.n  # noqa: E731
    at = lambda c: c.filed_at if c.filed_at is not None else range(c.n)  # noqa: E731
    return LedgerColumns(
        first.n + second.n, first.key + second.key, first.amount + second.amount, texts,
        flags(first) + flags(second) if first.provisional or second.provisional else None,
        waiting(first) + waiting(second) if first.pending or second.pending else None,
        array.array("I", itertools.chain(at(first), map(first.n.__add__, at(second))))
        if first.filed_at is not None or second.filed_at is not None else None)


def _merged_table(table, other):
    """The texts of `table` and then those of `other` it lacks, and the place each text of `other` has there."""
    place = {v: i for i, v in enumerate(table)}
    table = list(table)
    for v in other:
        if v not in place:
            place[v] = len(table)
            table.append(v)
    return table, [place[v] for v in other]


def from_rows(rows):
    """Columns of row dicts (those read_transactions gives, with "cat")."""
    n = len(rows)
    get = lambda name: [r[name] for r in rows]  # noqa: E731
    texts = {name: _indexed(get("account" if name == "filed_account" else name)) for name in TEXTS}
    return LedgerColumns(n, get("key"), get("amount"), texts, get("provisional"), get("pending"))


def _pack_texts(values):
    text = "\n".join(values)
    if text.count("\n") == max(len(values) - 1, 0):
        return "t", text.encode("utf-8", "surrogatepass")
    return "j", json.dumps(values).encode("ascii")   # a text holding a line break


def _unpack_texts(kind, data, count):
    if kind == "j":
        return json.loads(bytes(data).decode("ascii"))
    if not count:
        return []
    return bytes(data).decode("utf-8", "surrogatepass").split("\n")


def _code_for(size):
    return "B" if size <= 0xFF else "H" if size <= 0xFFFF else "I"


def _date_runs(first, second):
    """How the rows of `first` and then those of `second` go in date order, a day's rows in that order (as a stable
    sort by date gives them), for columns each in date order already: [(0 for `first` or 1 for `second`, start,
    stop)], runs of rows taken in turn. None when `second`'s date table is not ascending with its places never
    falling (as a reading of rows in date order makes it), or `first` is not in date order."""
    table, places = first.texts["date"]
    other_table, other_places = second.texts["date"]
    if not (all(map(operator.lt, other_table, itertools.islice(other_table, 1, None))) and
            all(map(operator.le, other_places, itertools.islice(other_places, 1, None)))):
        return None
    n = first.n
    cuts = list(itertools.compress(range(1, n), map(operator.ne, places, itertools.islice(places, 1, None))))
    runs = []
    done = 0
    last = None
    for start, stop in zip([0] + cuts, cuts + [n]) if n else ():
        day = table[places[start]]
        if last is not None and day < last:
            return None
        last = day
        # the rows of `second` before this day go first
        at = bisect.bisect_left(other_places, bisect.bisect_left(other_table, day), done)
        if at > done:
            runs.append([1, done, at])
            done = at
        if runs and runs[-1][0] == 0:
            runs[-1][2] = stop
        else:
            runs.append([0, start, stop])
    if done < second.n:
        runs.append([1, done, second.n])
    return runs


def _merged_by_date(first, second):
    """by_date(joined(first, second)) for columns each in date order, taking whole runs of rows from each rather
    than every row by its place; None when they are not in date order (or hold rows of the bank feed not filed)."""
    if first.provisional or first.pending or second.provisional or second.pending or \
            first.texts.keys() - second.texts.keys():
        return None
    runs = _date_runs(first, second)
    if runs is None:
        return None
    n, m = first.n, second.n
    in_order = len(runs) < 2 or (len(runs) == 2 and runs[0][0] == 0)

    def gather(mine, other, out):
        if in_order:
            out.extend(mine)
            out.extend(other)
            return out
        for source, start, stop in runs:
            out.extend((other if source else mine)[start:stop])
        return out

    texts = {}
    for name, (table, places) in first.texts.items():
        other_table, other_places = second.texts[name]
        table, moved = _merged_table(table, other_table)
        code = _code_for(len(table))
        if not (isinstance(places, array.array) and places.typecode == code):
            places = array.array(code, places)
        if len(moved) == 1:
            other_places = array.array(code, moved) * m
        elif code == "B" and isinstance(other_places, array.array) and other_places.typecode == "B":
            other_places = array.array("B", other_places.tobytes().translate(bytes(moved).ljust(256, b"\0")))
        else:
            other_places = array.array(code, map(moved.__getitem__, other_places))
        texts[name] = (table, gather(places, other_places, array.array(code)))
    at = lambda c: c.filed_at if c.filed_at is not None else range(c.n)  # noqa: E731
    filed_at = None
    if not in_order or first.filed_at is not None or second.filed_at is not None:
        filed_at = gather(at(first), array.array("I", map(n.__add__, at(second))), array.array("I"))
    keys = _key_lines(first), _key_lines(second)
    if None in keys:
        keys = gather(first.key, second.key, [])
    else:
        keys = b"\n".join(keys[source](start, stop) for source, start, stop in runs)
    return LedgerColumns(n + m, keys, gather(first.amount, second.amount, array.array("d")), texts,
                         filed_at=filed_at)


def _key_lines(columns):
    """A function giving the keys of the rows start..stop-1 (stop > start) as UTF-8 lines, no line break after the
    last; None when a key holds a line break. Keys kept as such lines, each as long as the others, are cut out of
    them as they are."""
    n = columns.n
    text = columns.__dict__.get("_key_text")
    if text is not None and n and (len(text) + 1) % n == 0:
        step = (len(text) + 1) // n
        if text[step - 1::step] == b"\n" * (n - 1) and text.count(b"\n") == n - 1:
            return lambda start, stop: text[start * step:stop * step - 1]
    keys = columns.key
    if "\n".join(keys).count("\n") != max(n - 1, 0):
        return None
    return lambda start, stop: "\n".join(keys[start:stop]).encode("utf-8", "surrogatepass")
