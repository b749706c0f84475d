"""The filed ledger as columns, and the file that keeps them from one run to the next.

Reading transactions.csv and working out every row's category is most of what drawing the pages, the budget
editor's figures and the card wizard cost, and each of those tools would do it again. The rows are read once into
columns (a text column as the table of its distinct texts and each row's place in that table), in date order, with
each row's account as shown, the kind of its account and its category beside them, and kept in ledger/.columns, a
file of this module's own (plain bytes: text and arrays of numbers). A reader takes the file only when it is the
reading of the ledger as it is now:

- transactions.csv has the size, times and inode the file names, and when it last changed within a few seconds of
  the file being made (a change within one tick of the clock leaves the times as they were) also the SHA-256 of its
  bytes that the file names;
- the code of tavlib is the same;
- what the derived columns were worked out from is the same: the kinds statements.csv gives the statements, the
  names accounts.json gives the bank feed's accounts, the kinds tav.json gives the accounts, and the rules. When
  only that changed they are worked out again from the columns, without reading the ledger.

Anything else (no file, another format, a cut or damaged file, another byte order) and the ledger is read again.
The tools that change the ledger or the rules bring the file up to date under the data folder's lock as they
change them; a reader that had to read the ledger leaves the file for the next one when the lock is free. The file
is the ledger's own cache and stays on this machine: the device file packs only the ledger's files by name.
"""

import array
import bisect
import csv
import hashlib
import itertools
import json
import math
import operator
import os
import sys
import time
import zlib

from .core import TRANSACTION_FIELDS, data_root, ledger_dir, transactions_path

COLUMNS_NAME = ".columns"
_MAGIC = b"purslet-columns 1\n"

# The text columns: what transactions.csv holds, then what is worked out from it. "account" is the name shown
# (accounts.json's name for a bank feed's account); "filed_account" the name as filed.
FILED_TEXTS = ("date", "filed_account", "payee", "memo", "category", "source", "statement", "feed_id")
DERIVED_TEXTS = ("account", "kind", "cat")
TEXTS = FILED_TEXTS + DERIVED_TEXTS

# A file that changed this recently (nanoseconds before its columns were taken) is checked by its bytes as well.
RACY_NS = 3 * 10 ** 9
# Rows read from the CSV reader at a time: the columns are built a slice at a time.
_SLICE = 1 << 10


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


# ---------------------------------------------------------------------------------------------------------------
# Reading transactions.csv


class _Interned:
    """A text column built a slice at a time: each distinct text once in the table, each row its place."""

    def __init__(self):
        self.place = {}
        self.index = array.array("I")

    def extend(self, values):
        place = self.place
        for v in dict.fromkeys(values):
            if v not in place:
                place[v] = len(place)
        self.index.extend(map(place.__getitem__, values))

    def column(self):
        return list(self.place), self.index


def read_filed(path=None, data=None):
    """The filed rows of transactions.csv in the file's order as columns of what it holds (the text columns
    FILED_TEXTS; the derived ones are not there yet). `data`: the file's bytes, when the caller read them."""
    from .files import csv_failure
    path = path or transactions_path()
    try:
        if data is not None:
            import io
            f = io.StringIO(data.decode("utf-8", errors="replace"), newline="")
        else:
            f = open(path, encoding="utf-8", errors="replace", newline="")
    except FileNotFoundError:
        return _filed_columns(0, [], [], {name: _Interned() for name in FILED_TEXTS})
    with f:
        try:
            return _read_filed(f)
        except csv.Error as e:
            raise csv_failure(path, e)


def _read_filed(f):
    from .ledger import row_amount
    texts = {name: _Interned() for name in FILED_TEXTS}
    keys = []
    amounts = []
    amount_of = {}
    reader = csv.reader(f)
    header = next(reader, None)
    if not header:
        return _filed_columns(0, keys, amounts, texts)
    where = {}
    for i, h in enumerate(header):
        where[h.strip().lstrip("\ufeff")] = i   # a repeated name: the last one counts, as in read_csv
    n = len(header)
    # a short row is padded with "" up to the header, plus one cell for absent columns
    pick = operator.itemgetter(*[where.get(name, n) for name in TRANSACTION_FIELDS])
    pad = [""] * (n + 1)
    width = len(TRANSACTION_FIELDS)
    # the ledger as the tools write it: its cells are the fields in order
    as_written = [where.get(name) for name in TRANSACTION_FIELDS] == list(range(width))
    filed_order = (texts["date"], texts["filed_account"], texts["payee"], texts["memo"], texts["category"],
                   texts["source"], texts["statement"], texts["feed_id"])
    while True:
        rows = list(itertools.islice(reader, _SLICE))
        if not rows:
            break
        if not as_written or not all(map(width.__eq__, map(len, rows))):
            fixed = []
            for cells in rows:
                if as_written and len(cells) == width:
                    fixed.append(cells)
                    continue
                if len(cells) <= n:
                    if not cells or (len(cells) == 1 and not cells[0].strip()):
                        continue
                    cells = cells + pad[len(cells):]
                else:
                    cells = cells[:n] + pad[:1]
                fixed.append(pick(cells))
            rows = fixed
            if not rows:
                continue
        key, day, account, atext, payee, memo, category, source, statement, feed_id = zip(*rows)
        del rows
        keys += key
        for t in set(atext):
            if t not in amount_of:
                amount_of[t] = row_amount(t)
        amounts += map(amount_of.__getitem__, atext)
        for column, values in zip(filed_order, (day, account, payee, memo, category, source, statement, feed_id)):
            column.extend(values)
    return _filed_columns(len(keys), keys, amounts, texts)


def _filed_columns(n, keys, amounts, texts):
    columns = {name: texts[name].column() for name in FILED_TEXTS}
    # a row without a source came from a statement
    table, places = columns["source"]
    if "" in table:
        columns["source"] = ([s or "statement" for s in table], places)
    return LedgerColumns(n, keys, amounts, columns)


# ---------------------------------------------------------------------------------------------------------------
# What is worked out from the filed rows


class Derivation:
    """What the derived columns were worked out from, as the file records it: the statements' kinds, and for the
    names and kinds actually asked for, the answers accounts.json and tav.json gave; and the rules."""

    def __init__(self, kinds, names, account_kinds, rules):
        self.kinds = kinds                    # {statement id: "card" or "bank"}
        self.names = names                    # [[feed id, filed name, shown name]]
        self.account_kinds = account_kinds    # [[account, "card" or "bank"]]
        self.rules = rules                    # [[match, category]]

    def as_json(self):
        return {"kinds": self.kinds, "names": self.names, "account_kinds": self.account_kinds, "rules": self.rules}

    @classmethod
    def from_json(cls, d):
        """The derivation a file records; ValueError when it is not one."""
        texts = lambda items, width: type(items) is list and all(  # noqa: E731
            type(i) is list and len(i) == width and all(type(t) is str for t in i) for i in items)
        kinds = d["kinds"]
        if type(kinds) is not dict or not all(type(v) is str for v in kinds.values()) or \
                not texts(d["names"], 3) or not texts(d["account_kinds"], 2) or \
                not (d["rules"] is None or texts(d["rules"], 2)):
            raise ValueError("not a derivation")
        return cls(kinds, d["names"], d["account_kinds"], d["rules"])


def _rules_now():
    from .categories import load_rules
    return [[r["match"], r["category"]] for r in load_rules()]


def _accounts_valid(derivation, kinds=None, new_statements=()):
    """The shown names and account kinds the derivation records are the ones accounts.json, statements.csv and
    tav.json give now (statements listed in `new_statements` left out: no row it was worked out for has them)."""
    from .ledger import RowKinds, feed_account_name
    from .plan import load_accounts
    kinds = kinds or RowKinds()
    listed = kinds.by_statement
    if new_statements:
        listed = {k: v for k, v in listed.items() if k not in new_statements}
    if listed != derivation.kinds:
        return False
    if derivation.names:
        accounts = load_accounts()
        if any(feed_account_name(feed, filed, accounts) != shown for feed, filed, shown in derivation.names):
            return False
    return all(kinds.of_account(account) == kind for account, kind in derivation.account_kinds)


def derive(columns, derivation=None, rules=None):
    """Work out the shown account, the kind and the category of every row of `columns` (which hold the filed
    texts), keeping what `derivation` says was worked out before where it still holds. Returns the Derivation the
    columns now follow."""
    texts = columns.texts
    if derivation is None or not _accounts_valid(derivation):
        derivation = derive_accounts(columns)
        texts.pop("cat", None)
    if rules is None:
        rules = _rules_now()
    if "cat" not in texts or derivation.rules != rules:
        texts["cat"] = _categories(columns, rules)
        derivation.rules = rules
    for name in DERIVED_TEXTS:
        columns.__dict__.pop(name, None)
    return derivation


def derive_accounts(columns, accounts=None):
    """Work out the shown account and the kind of every row of `columns`; returns the Derivation (without rules)."""
    from .ledger import RowKinds, feed_account_name
    from .plan import load_accounts
    texts = columns.texts
    filed_table, filed_index = texts["filed_account"]
    feed_table, feed_index = texts["feed_id"]
    names = []
    if any(feed_table):
        if accounts is None:
            accounts = load_accounts()
        shown_of = {}
        for pair in set(zip(feed_index, filed_index)):
            feed, filed = feed_table[pair[0]], filed_table[pair[1]]
            if feed:
                shown = feed_account_name(feed, filed, accounts)
                names.append([feed, filed, shown])
            else:
                shown = filed
            shown_of[pair] = shown
        texts["account"] = _indexed(list(map(shown_of.__getitem__, zip(feed_index, filed_index))))
    else:
        texts["account"] = (filed_table, filed_index)
    kinds = RowKinds()
    statement_table, statement_index = texts["statement"]
    account_table, account_index = texts["account"]
    if columns.n and len(statement_table) == 1 and len(account_table) == 1:
        # one statement of one account (an import's rows): one kind
        texts["kind"] = ([kinds(statement_table[0], account_table[0])], array.array("B", bytes(columns.n)))
    else:
        kind_of = {pair: kinds(statement_table[pair[0]], account_table[pair[1]])
                   for pair in set(zip(statement_index, account_index))}
        texts["kind"] = _indexed(list(map(kind_of.__getitem__, zip(statement_index, account_index))))
    for name in ("account", "kind"):
        columns.__dict__.pop(name, None)
    names.sort()
    return Derivation(kinds.by_statement, names, sorted(map(list, kinds.by_account.items())), None)


def _categories(columns, rules):
    """The category column: categorize() asked once for each distinct thing it looks at (the typed category,
    payee, memo, the amount's sign and the kind), each row's such things numbered as one integer."""
    from .categories import categorize
    texts = columns.texts
    rule_dicts = [{"match": m, "category": c} for m, c in rules]
    parts = [texts[name] for name in ("category", "payee", "memo", "kind")]
    # the sign as 0, 1 or 2 (money out, none, money in); a column of one text adds nothing to the number
    amounts = columns.amount
    combos = map(operator.add, map((0.0).__lt__, amounts), map((0.0).__le__, amounts))
    width = 3
    for table, places in parts:
        if len(table) > 1:
            combos = map(operator.add, combos, map(width.__mul__, places))
        width *= max(len(table), 1)
    # numbers kept as machine integers: no object for each row
    combos = array.array("q", combos) if width < 1 << 63 else list(combos)
    # each combination's category, and the categories' table in the order the rows first meet them
    place_of = {}
    cat_place = {}
    for combo in dict.fromkeys(combos):
        rest, s = divmod(combo, 3)
        found = []
        for table, _unused in parts:
            rest, i = divmod(rest, max(len(table), 1))
            found.append(table[i])
        c, p, m, k = found
        cat = categorize({"category": c, "payee": p, "memo": m, "amount": float(s - 1), "kind": k}, rule_dicts)
        cat_place[combo] = place_of.setdefault(cat, len(place_of))
    table = list(place_of)
    return table, _places(table, map(cat_place.__getitem__, combos))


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


def ledger_columns(include_provisional=True):
    """Every ledger row as columns, in date order (a day's filed rows in the file's order, then its provisional
    rows by key), with the category of each in "cat": tavlib.read_transactions as columns."""
    filed = filed_columns()
    if not include_provisional:
        return filed
    from .ledger import provisional_rows
    from .plan import load_accounts
    extra = provisional_rows(filed, load_accounts())
    if not extra:
        return filed
    from .categories import categorize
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


# ---------------------------------------------------------------------------------------------------------------
# The file


def columns_path():
    return os.path.join(ledger_dir(), COLUMNS_NAME)


def _stat(path):
    try:
        st = os.stat(path)
    except FileNotFoundError:
        return None
    return [st.st_size, st.st_mtime_ns, st.st_ctime_ns, st.st_ino]


def code_stamp(folder=None):
    """The modules of `folder` (tavlib's own by default) by name, size and time: a reading made by other code is
    not taken."""
    folder = folder or os.path.dirname(os.path.abspath(__file__))
    out = []
    with os.scandir(folder) as entries:
        for entry in entries:
            if entry.name.endswith(".py"):
                st = entry.stat()
                out.append([entry.name, st.st_size, st.st_mtime_ns])
    out.sort()
    return out


def _digest(path):
    h = hashlib.sha256()
    with open(path, "rb") as f:
        while True:
            chunk = f.read(1 << 20)
            if not chunk:
                break
            h.update(chunk)
    return h.hexdigest()


class LedgerStamp:
    """What transactions.csv was when its columns were taken: its stat and, when it had changed just then, the
    digest of its bytes."""

    def __init__(self, stat, digest, taken):
        self.stat, self.digest, self.taken = stat, digest, taken

    @staticmethod
    def of(stat, digest, taken):
        """The stamp these parts of a file's header make; ValueError when they are not such parts."""
        if not (stat is None or (type(stat) is list and len(stat) == 4 and all(type(v) is int for v in stat))) or \
                not (digest is None or type(digest) is str) or type(taken) is not int:
            raise ValueError("no stamp of the ledger")
        return LedgerStamp(stat, digest, taken)

    @staticmethod
    def racy(stat, taken):
        return stat is not None and max(stat[1], stat[2]) >= taken - RACY_NS

    def holds(self, path):
        now = _stat(path)
        if now != self.stat:
            return False
        if now is None or not self.racy(now, self.taken):
            return True
        try:
            return self.digest is not None and _digest(path) == self.digest
        except OSError:
            return False

    def renewed(self, path):
        """For a stamp that holds: the stamp taken now when it was checked by the ledger's bytes and the ledger has
        not changed for long enough that its size and times alone tell, so that the next reader need not read the
        bytes again; else this stamp."""
        if self.digest is None:
            return self
        taken = time.time_ns()
        stat = _stat(path)
        if stat != self.stat or self.racy(stat, taken):
            return self
        return LedgerStamp(stat, None, taken)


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


def _encode(columns, ledger_stamp, derivation):
    sections = []
    body = []

    def add(name, kind, data, count):
        """`data`: bytes, or an array written as its bytes (not copied into a new string)."""
        data = memoryview(data).cast("B")
        sections.append([name, kind, len(data), count])
        body.append(data)

    def as_array(code, values):
        return values if isinstance(values, array.array) and values.typecode == code else array.array(code, values)

    text = columns.__dict__.get("_key_text")   # keys never split, as a file or a merge gave them
    kind, data = ("t", text) if text is not None else _pack_texts(columns.key)
    add("key", kind, data, columns.n)
    add("amount", "d", as_array("d", columns.amount), columns.n)
    if columns.filed_at is not None:
        add("filed_at", "I", as_array("I", columns.filed_at), columns.n)
    for name in TEXTS:
        table, places = columns.texts[name]
        kind, data = _pack_texts(table)
        add(name + ".table", kind, data, len(table))
        add(name, _code_for(len(table)), as_array(_code_for(len(table)), places), columns.n)
    crc = 0
    for part in body:
        crc = zlib.crc32(part, crc)
    header = {"byteorder": sys.byteorder, "n": columns.n, "ledger": ledger_stamp.stat, "digest": ledger_stamp.digest,
              "taken": ledger_stamp.taken, "code": code_stamp(), "derivation": derivation.as_json(),
              "sections": sections, "crc": crc}
    return [_MAGIC, json.dumps(header, ensure_ascii=False).encode("utf-8"), b"\n"] + body


def _section_kinds(name):
    """The kinds a section of this name may have."""
    if name == "key" or name.endswith(".table"):
        return ("t", "j")
    if name == "amount":
        return ("d",)
    if name == "filed_at":
        return ("I",)
    return ("B", "H", "I")


def _beyond(places, size):
    """Whether a place of `places` (an array) lies outside a table of `size` texts."""
    if not places:
        return False
    if places.typecode == "B" and size < 256:
        # a byte a place: the bytes left when those of the table's places are taken out
        return bool(places.tobytes().translate(None, bytes(range(size))))
    return max(places) >= size


def _decode(data):
    """(columns, ledger stamp, derivation, code stamp) of the file's bytes; ValueError when they are not such a
    file. Every part is checked for what a reader relies on (its kind, its length, each place inside its table, each
    text a text, each amount finite), so a damaged file is refused rather than drawn from."""
    if not data.startswith(_MAGIC):
        raise ValueError("not a columns file")
    end = data.index(b"\n", len(_MAGIC))
    header = json.loads(data[len(_MAGIC):end].decode("utf-8"))
    if header["byteorder"] != sys.byteorder:
        raise ValueError("another byte order")
    blob = memoryview(data)[end + 1:]
    if zlib.crc32(blob) != header["crc"]:
        raise ValueError("damaged")
    n = header["n"]
    if type(n) is not int:
        raise ValueError("no row count")
    parts = {}
    at = 0
    for name, kind, size, count in header["sections"]:
        if name in parts or kind not in _section_kinds(name) or type(size) is not int or size < 0:
            raise ValueError("an unknown section")
        part = blob[at:at + size]
        at += size
        if len(part) != size:
            raise ValueError("cut short")
        if name == "key" and kind == "t":
            # most readers never ask for the keys: they are split when first asked for (a line break never
            # stands inside a character of UTF-8, so the lines are counted in the bytes)
            value = bytes(part)
            if value.count(b"\n") != max(count - 1, 0) or (value and not count):
                raise ValueError("a column of the wrong length")
            parts[name] = value
            continue
        if kind in ("t", "j"):
            value = _unpack_texts(kind, part, count)
            if kind == "j" and (type(value) is not list or not all(type(v) is str for v in value)):
                raise ValueError("a table that is not texts")
        else:
            value = array.array(kind)
            value.frombytes(part)
            if kind == "d":
                value = value.tolist()
            # places stay arrays: a few bytes each, where a list holds an object for every place past 255
        if len(value) != count:
            raise ValueError("a column of the wrong length")
        parts[name] = value
    if at != len(blob):
        raise ValueError("more than the sections")
    texts = {}
    for name in TEXTS:
        table, places = parts[name + ".table"], parts[name]
        if len(places) != n or _beyond(places, len(table)):
            raise ValueError("a column out of its table")
        texts[name] = (table, places)
    keys = parts["key"]
    if (len(keys) if isinstance(keys, list) else keys.count(b"\n") + 1 if n else 0) != n or \
            len(parts["amount"]) != n or not all(map(math.isfinite, parts["amount"])):
        raise ValueError("a column of the wrong length")
    filed_at = parts.get("filed_at")
    if filed_at is not None and (len(filed_at) != n or (filed_at and max(filed_at) >= n)):
        raise ValueError("a column of the wrong length")
    columns = LedgerColumns(n, parts["key"], parts["amount"], texts, filed_at=filed_at)
    stamp = LedgerStamp.of(header["ledger"], header["digest"], header["taken"])
    return columns, stamp, Derivation.from_json(header["derivation"]), header["code"]


def _write(parts):
    from .files import write_cache
    write_cache(columns_path(), parts)


def _load_file():
    """(columns, stamp, derivation) of ledger/.columns when it is a good file made by this code, else None."""
    try:
        with open(columns_path(), "rb") as f:
            data = f.read()
        columns, stamp, derivation, code = _decode(data)
    except (OSError, ValueError, KeyError, TypeError, IndexError, OverflowError):
        return None
    if code != code_stamp():
        return None
    return columns, stamp, derivation


def _kept_sections(more=None):
    """The header of ledger/.columns and its sections by name ({name: (kind, bytes, count)}, the bytes a view of
    the file mapped, not copied), when the file is this code's reading of the ledger as it is now and whole by its
    checksum; else None. `more(header)`: what a caller asks of the header besides, before the body is checked.

    The file is mapped rather than read: its pages are the system's cached ones, not a fresh copy of tens of
    megabytes. It is only ever replaced by a rename, never cut or rewritten in place, so what is mapped stays whole
    while it is used."""
    import mmap
    try:
        with open(columns_path(), "rb") as f:
            if f.read(len(_MAGIC)) != _MAGIC:
                return None
            line = f.readline()
            if not line.endswith(b"\n"):
                return None
            header = json.loads(line.decode("utf-8"))
            # what the header tells is checked before the body is read
            if header["code"] != code_stamp() or (more is not None and not more(header)) or \
                    not LedgerStamp.of(header["ledger"], header["digest"], header["taken"]).holds(transactions_path()):
                return None
            at = f.tell()
            blob = memoryview(mmap.mmap(f.fileno(), 0, access=mmap.ACCESS_READ))[at:]
        if zlib.crc32(blob) != header["crc"]:
            return None
        sections = {}
        at = 0
        for name, kind, size, count in header["sections"]:
            if kind not in _section_kinds(name) or type(size) is not int or size < 0 or type(count) is not int:
                return None
            sections[name] = (kind, blob[at:at + size], count)
            at += size
        if at != len(blob):
            return None
    except (OSError, ValueError, KeyError, TypeError, IndexError, OverflowError, UnicodeError, AttributeError):
        return None   # AttributeError: a header whose sections are named by something other than texts
    return header, sections


def _kept_texts(kind, part, count):
    """A table of texts as _kept_sections gives its section; None when it is not such a table."""
    table = _unpack_texts(kind, part, count)
    if type(table) is not list or len(table) != count or not all(type(t) is str for t in table):
        return None
    return table


def kept_table(name):
    """The distinct texts of the filed column `name` ("category", "payee", ...) as ledger/.columns holds them when
    it holds the ledger as it is now, else None: a tool that needs only these reads no more of the file (only its
    checksum goes over the rest)."""
    kept = _kept_sections()
    try:
        return _kept_texts(*kept[1][name + ".table"]) if kept else None
    except (KeyError, ValueError, TypeError, IndexError, OverflowError, UnicodeError):
        return None


def kept_columns(names):
    """Only the columns `names` (text columns, and "amount" as a read-only view of doubles) of ledger/.columns, as
    LedgerColumns that hold nothing else (no keys), when the file is the reading of the ledger as it is now by this
    code and its derived columns follow the rules and plan files as they are now; else None, and the caller reads
    the columns the usual way (which also rebuilds the file). A tool that sums a few columns of a large ledger
    spares the making of the others; the whole file is still checked against its checksum. A stamp checked by the
    ledger's bytes is checked so here too, and left for a full reading to renew. The amounts are read where they
    lie in the mapped file."""
    def more(header):
        if header["byteorder"] != sys.byteorder or type(header["n"]) is not int or type(header["ledger"]) is not list:
            return False
        derivation = Derivation.from_json(header["derivation"])
        return derivation.rules == _rules_now() and _accounts_valid(derivation)

    kept = _kept_sections(more)
    if kept is None:
        return None
    header, sections = kept
    n = header["n"]
    amount, texts = None, {}
    try:
        for name in names:
            if name == "amount":
                kind, part, count = sections["amount"]
                amount = part.cast(kind)
                if count != n or len(amount) != n or not all(map(math.isfinite, amount)):
                    return None
                continue
            if name not in TEXTS:
                return None
            table = _kept_texts(*sections[name + ".table"])
            if table is None:
                return None
            kind, part, count = sections[name]
            places = array.array(kind)
            places.frombytes(part)
            if count != n or len(places) != n or _beyond(places, len(table)):
                return None
            texts[name] = (table, places)
    except (KeyError, ValueError, TypeError, IndexError, OverflowError, UnicodeError):
        return None
    return LedgerColumns(n, None, amount, texts)


def _take(path):
    """The ledger's stamp as it is about to be read, and its bytes when it changed just now (to digest what is
    read)."""
    taken = time.time_ns()
    stat = _stat(path)
    data = None
    if LedgerStamp.racy(stat, taken):
        try:
            with open(path, "rb") as f:
                data = f.read()
        except FileNotFoundError:
            stat = None
    return stat, data, taken


def _fresh_reading():
    """The ledger read anew: (columns in date order with everything derived, stamp, derivation); the stamp is None
    when the file changed while it was read (such a reading is used but not kept)."""
    path = transactions_path()
    stat, data, taken = _take(path)
    columns = by_date(read_filed(path, data))
    derivation = derive(columns)
    return columns, read_stamp(path, stat, taken, data), derivation


def read_stamp(path, stat, taken, data):
    """The stamp of the ledger at `path` read as `data` (its bytes, or None when it had not changed just before it
    was read), whose stat was `stat` at `taken` before reading; None when it changed while it was read."""
    if _stat(path) != stat:
        return None
    return LedgerStamp(stat, hashlib.sha256(data).hexdigest() if LedgerStamp.racy(stat, taken) else None, taken)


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
    from .commit import try_ledger_lock
    try:
        with try_ledger_lock() as held:
            if held and _stat(transactions_path()) == stamp.stat:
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
    from .ledger import RowKinds
    path = transactions_path()
    if held is None:
        refresh_columns()
        return
    columns, derivation, before = held
    after = _stat(path)
    # the rows went after exactly the file that was read, in the same file
    if (before[0] if before else 0) != base_size or after is None or (before and before[3] != after[3]):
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
    stat = _stat(path)
    digest = _digest(path) if LedgerStamp.racy(stat, taken) else None
    if _stat(path) != stat:
        return
    rules = _rules_now()
    added = derive_accounts(new)
    new.texts["cat"] = _categories(new, rules)
    derivation = Derivation(kinds.by_statement, sorted(derivation.names + added.names),
                            sorted(map(list, dict(derivation.account_kinds + added.account_kinds).items())),
                            derivation.rules)
    stamp = LedgerStamp(stat, digest, taken)
    # What derive() would keep as it is, the rows merged in date order without sorting them all again
    both = _merged_by_date(columns, new) if derivation.rules == rules and _accounts_valid(derivation, kinds) \
        else None
    if both is None:
        new.amount = list(new.amount)
        both = joined(columns, new)
        derivation = derive(both, derivation, rules)
        both = by_date(both)
    _write(_encode(both, stamp, derivation))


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
