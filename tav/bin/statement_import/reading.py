"""A dry run's reading of a statement, kept for the import that follows it.

The import sheet runs a dry run of a file, then imports it with the account and kind the dry run found. Reading
the file and keying its rows are most of an import's time, and the import would do both again for the same bytes.
A dry run that got as far as keying the rows keeps them in <data>/.cache/statement-rows.bin (a dry run files
nothing, and leaves the ledger's folder alone): the file's digest and what the file was as it was read (size,
times, inode, device), the account, kind and sign flip they were worked out for, the reply so far, the few things
of the statement the import uses after that, and the rows (keys, cents, and the dates, payees and memos each as the
table of its texts and each row's place in it, as the ledger's columns hold them) in date order. When it found
every row new to transactions.csv, it keeps the rows' ledger lines too, with what the ledger was as it read it.

The import takes the reading only when it was asked for that account, kind and flip on the same day, by the same
code, and the file's bytes have that digest: known without reading them when the file is as it was (and had not
changed just before the dry run read it). It files the kept lines only when the ledger is still as the dry run read
it and the statement gets the id they were made for; else it works out the new rows itself. Anything else (another
file, other arguments, a damaged file, a PDF) and it reads the file itself. The file is a cache of what the file's
bytes give and is never packed.
"""

import array
import json
import os
import sys

import tavlib
from tavlib import cache
from tavlib.columns import _indexed
from tavlib.columns.store import code_stamp

from .ledger import ledger_lines
from .statement import Table

NAME = "statement-rows.bin"
_MAGIC = b"purslet-statement 6\n"
# What the import reads of the statement after the rows are keyed
_STATEMENT_FIELDS = ("format", "opening", "closing", "balance_date", "period_start", "period_end", "number",
                     "repeated")
# The text columns kept as the table of their distinct texts and each row's place in it, as the ledger's columns
# take them
_INDEXED = ("date", "payee", "memo")


def path():
    return os.path.join(tavlib.data_root(), ".cache", NAME)


def _code_stamp():
    """The modules of this package and of tavlib: a reading made by other code is not taken."""
    return [code_stamp(os.path.dirname(os.path.abspath(__file__))), code_stamp()]


def _asked(ext, account, kind, flip):
    """What a reading is made for: the file's kind, the arguments, and today (rows dated past the end of next year
    are left out as they are read)."""
    import datetime
    return {"ext": ext, "account": account, "kind": kind, "flip": bool(flip),
            "today": datetime.date.today().isoformat()}


def file_stat(file_path):
    """What tells the statement file apart from another (or from itself changed), as the cache module knows a
    file; None when it cannot be looked at."""
    try:
        return cache.identity(file_path)
    except OSError:
        return None


def _lines(texts):
    """The texts as UTF-8 lines (no line break after the last); None when one holds a line break."""
    text = "\n".join(texts)
    if text.count("\n") != max(len(texts) - 1, 0):
        return None
    return text.encode("utf-8", "surrogatepass")


def keep(digest, ext, account, kind, flip, result, st, rows, keys, index, sid, seen):
    """For a dry run that keyed the rows of the file whose bytes have `digest`: keep what the import needs of them.
    `index`: the LedgerIndex the dry run found every row new to, when it did; the rows' ledger lines are kept with
    it, made for the statement id `sid`. `seen`: (file_stat, the time just before it) of the file as it was read,
    or None. A failure leaves nothing kept."""
    try:
        body = [_lines(keys)]
        codes = []
        for name in _INDEXED:
            table, places = _indexed(getattr(rows, name))
            body += [_lines(table), places.tobytes()]
            codes.append([len(table), places.typecode])
        if None in body:
            return   # a line break in a text: such files are rare, and read again
        body.append(array.array("q", rows.cents).tobytes())
        ledger = None
        if index is not None and index.stamp is not None and not index.consulted and \
                (index.appendable or not index.exists):
            stamp = index.stamp
            ledger = {"stamp": stamp.parts(), "exists": index.exists,
                      "ends_with_newline": index.ends_with_newline}

        def parts():
            # the ledger lines a slice at a time, each written as it is made; the header, which sums them up, last
            sizes = []
            for part in body:
                sizes.append(len(part))
                yield part
            sizes.append(0)
            for text in ledger_lines(rows, keys, account, sid) if ledger is not None else ():
                part = text.encode("utf-8")
                sizes[-1] += len(part)
                yield part
            header = {"asked": _asked(ext, account, kind, flip), "digest": digest, "file": seen,
                      "code": _code_stamp(), "byteorder": sys.byteorder,
                      "n": len(rows), "unique": bool(getattr(keys, "unique", False)),
                      "aliases": sorted(getattr(keys, "aliases", {}).items()),
                      "ids": sorted(getattr(keys, "ids", {}).items()), "result": result,
                      "statement": {name: getattr(st, name) for name in _STATEMENT_FIELDS}, "tables": codes,
                      "ledger": ledger, "sid": sid, "sizes": sizes}
            yield b"\n" + json.dumps(header).encode("utf-8") + b"\n"

        cache.write(path(), _MAGIC, parts())
    except (OSError, ValueError, TypeError, UnicodeError, OverflowError):
        pass


class _Ledger:
    """What the dry run found of transactions.csv, for add_rows."""
    appendable = True

    def __init__(self, exists, ends_with_newline):
        self.exists, self.ends_with_newline = exists, ends_with_newline


class Kept:
    """What a dry run kept: the reply so far, the statement's fields, the rows' keys (`key_text`, UTF-8 lines),
    cents, and dates, payees and memos as tables and places (`indexed`); the rows as a Table and their keys as a
    list when first asked for; and when it found every row new to the ledger, the rows' ledger lines."""

    def __init__(self, header, key_text, indexed, cents, lines):
        self.n, self.result, self.key_text, self.indexed, self.cents = \
            header["n"], header["result"], key_text, indexed, cents
        self.digest, self.same_file = header["digest"], header["same_file"]
        self.lines, self._ledger, self._sid, self._unique = lines, header["ledger"], header["sid"], header["unique"]
        self._aliases = dict(header["aliases"])
        self._ids = dict(header["ids"])
        for name, value in header["statement"].items():
            setattr(self, name, value)

    def __getattr__(self, name):
        if name == "rows":
            text = lambda column: list(map(self.indexed[column][0].__getitem__, self.indexed[column][1]))  # noqa
            self.rows = Table(text("date"), self.cents.tolist(), text("payee"), text("memo"), range(self.n),
                              [None] * self.n)
            return self.rows
        if name == "keys":
            keys = self.key_text.decode("utf-8", "surrogatepass").split("\n") if self.n else []
            self.keys = _UniqueKeys(keys) if self._unique else _Keys(keys)
            if self._aliases:
                self.keys.aliases = self._aliases
            if self._ids:
                self.keys.ids = self._ids
            return self.keys
        raise AttributeError(name)

    def ledger_as_read(self, sid):
        """For the import, holding the data folder's lock: when transactions.csv is as the dry run read it, which
        found every row new to it, and the lines were made for the statement id `sid`, what add_rows needs to know
        of the file; else None."""
        ledger = self._ledger
        if ledger is None or sid != self._sid or \
                not cache.FileStamp.of(*ledger["stamp"]).holds(tavlib.transactions_path()):
            return None
        return _Ledger(ledger["exists"], ledger["ends_with_newline"])


class _Keys(list):
    pass


class _UniqueKeys(list):
    unique = True


def take(file_path, ext, account, kind, flip):
    """The reading a dry run kept of a file whose name ends in `ext`, for this account, kind and flip; None when
    there is none such. It is the reading of the file at `file_path` when its `digest` is that of the file's bytes;
    `same_file` tells that the file is as the dry run read it (its size, times, inode and device as they were, and
    not changed just before), so that its bytes need not be read again to know it."""
    try:
        # mapped, not read when large: the kept lines go on to the ledger without a copy in this process's memory
        # (a later dry run puts a new file in its place and leaves this one as it is)
        held = cache.open_cache(path(), _MAGIC)
        if held is None or not held.intact():
            return None
        return _decode(held.body, _asked(ext, account, kind, flip), file_stat(file_path))
    except Exception:  # noqa: BLE001 - a cache that cannot be read is no cache: the file is read
        return None


def _split(part, count):
    return bytes(part).decode("utf-8", "surrogatepass").split("\n") if count else []


def _decode(body, asked, stat):
    # the header is the body's last line, after the parts
    width = 1 << 16
    while True:
        tail = bytes(body[max(0, len(body) - width):])
        end = tail.rfind(b"\n", 0, len(tail) - 1)
        if end >= 0 or len(tail) == len(body):
            break
        width *= 4
    if tail[-1:] != b"\n" or end < 0:
        return None
    header = json.loads(tail[end + 1:-1].decode("utf-8"))
    if type(header) is not dict:
        return None
    end += len(body) - len(tail)
    if header["asked"] != asked or header["code"] != _code_stamp() or header["byteorder"] != sys.byteorder or \
            type(header["digest"]) is not str:
        return None
    seen = header["file"]
    header["same_file"] = bool(seen) and stat is not None and seen[0] == stat and type(seen[1]) is int and \
        not cache.racy(stat, seen[1])
    blob = body[:end]
    sizes, n, tables, ledger = header["sizes"], header["n"], header["tables"], header["ledger"]
    if type(sizes) is not list or len(sizes) != 2 * len(_INDEXED) + 3 or \
            not all(type(size) is int and size >= 0 for size in sizes) or sum(sizes) != len(blob) or \
            type(n) is not int or type(header["result"]) is not dict or len(tables) != len(_INDEXED) or \
            type(header["sid"]) is not str or type(header["unique"]) is not bool or \
            not all(type(a) is list and len(a) == 2 and type(a[0]) is int and 0 <= a[0] < n and type(a[1]) is str
                    for a in header["aliases"] + header["ids"]):
        return None
    if ledger is not None:
        cache.FileStamp.of(*ledger["stamp"])   # ValueError when it is none
        if type(ledger["exists"]) is not bool or type(ledger["ends_with_newline"]) is not bool:
            return None
    parts = []
    at = 0
    for size in sizes:
        parts.append(blob[at:at + size])
        at += size
    key_text = bytes(parts[0])
    if key_text.count(b"\n") != max(n - 1, 0) or (key_text and not n):
        return None
    if not key_text.isascii():
        key_text.decode("utf-8", "surrogatepass")   # a key that is not text fails here, not in the import
    indexed = {}
    for i, (name, (count, code)) in enumerate(zip(_INDEXED, tables)):
        table = _split(parts[1 + 2 * i], count)
        places = array.array(code)
        places.frombytes(parts[2 + 2 * i])
        if len(table) != count or len(places) != n or (n and max(places) >= count):
            return None
        indexed[name] = (table, places)
    cents = array.array("q")
    cents.frombytes(parts[-2])
    if len(cents) != n:
        return None
    statement = header["statement"]
    if set(statement) != set(_STATEMENT_FIELDS) or \
            not all(v is None or type(v) in (int, float, str) for v in statement.values()):
        return None
    return Kept(header, key_text, indexed, cents, parts[-1] if ledger is not None else None)
