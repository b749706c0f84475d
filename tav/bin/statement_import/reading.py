"""A dry run's reading of a statement, kept for the import that follows it.

The import sheet runs a dry run of a file, then imports it with the account and kind the dry run found. Reading
the file and keying its rows are most of an import's time, and the import would do both again for the same bytes.
A dry run that got as far as keying the rows keeps them in <data>/.cache/statement-rows.bin (a dry run files
nothing, and leaves the ledger's folder alone): the file's digest, the account, kind and sign flip they were
worked out for, the reply so far, the few things of the statement the import uses after that, and the rows (keys,
cents, and the dates, payees and memos each as the table of its texts and each row's place in it, as the ledger's
columns hold them) in date order. The import takes them only when the file's bytes have that digest and
it was asked for that account, kind and flip, by the same code; anything else (another file, other arguments, a
damaged file, a PDF) and it reads the file itself. The file is a cache of what the file's bytes give and is never
packed.
"""

import array
import json
import os
import sys
import zlib

import tavlib
from tavlib.columns import _indexed

from .statement import Table

NAME = "statement-rows.bin"
_MAGIC = b"purslet-statement 2\n"
# What the import reads of the statement after the rows are keyed
_STATEMENT_FIELDS = ("format", "opening", "closing", "balance_date", "period_end", "number")
# The text columns kept as the table of their distinct texts and each row's place in it, as the ledger's columns
# take them
_INDEXED = ("date", "payee", "memo")


def path():
    return os.path.join(tavlib.data_root(), ".cache", NAME)


def _code_stamp():
    """The files of this package and of tavlib: a reading made by other code is not taken."""
    here = os.path.dirname(os.path.abspath(__file__))
    out = []
    for folder in (here, os.path.join(os.path.dirname(here), "tavlib")):
        with os.scandir(folder) as entries:
            for entry in entries:
                if entry.name.endswith(".py"):
                    st = entry.stat()
                    out.append([os.path.basename(folder), entry.name, st.st_size, st.st_mtime_ns])
    out.sort()
    return out


def _asked(digest, ext, account, kind, flip):
    return {"digest": digest, "ext": ext, "account": account, "kind": kind, "flip": bool(flip)}


def _lines(texts):
    """The texts as UTF-8 lines (no line break after the last); None when one holds a line break."""
    text = "\n".join(texts)
    if text.count("\n") != max(len(texts) - 1, 0):
        return None
    return text.encode("utf-8", "surrogatepass")


def keep(digest, ext, account, kind, flip, result, st, rows, keys):
    """For a dry run that keyed the rows: keep what the import needs of them. A failure leaves nothing kept."""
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
        blob = b"".join(body)
        header = {"asked": _asked(digest, ext, account, kind, flip), "code": _code_stamp(), "byteorder": sys.byteorder,
                  "n": len(rows), "unique": bool(getattr(keys, "unique", False)), "result": result,
                  "statement": {name: getattr(st, name) for name in _STATEMENT_FIELDS}, "tables": codes,
                  "sizes": [len(part) for part in body], "crc": zlib.crc32(blob)}
        tavlib.write_cache(path(), [_MAGIC, json.dumps(header).encode("utf-8"), b"\n", blob])
    except (OSError, ValueError, TypeError, UnicodeError, OverflowError):
        pass


class Kept:
    """What a dry run kept: the reply so far, the statement's fields, the rows and their keys, and the rows' dates,
    payees and memos as tables and places (`indexed`)."""

    def __init__(self, result, statement, rows, keys, indexed):
        self.result, self.rows, self.keys, self.indexed = result, rows, keys, indexed
        for name in _STATEMENT_FIELDS:
            setattr(self, name, statement[name])


class _UniqueKeys(list):
    unique = True


def take(digest, ext, account, kind, flip):
    """The reading a dry run kept of the file whose bytes have `digest` (and whose name ends in `ext`), for this
    account, kind and flip; None when there is none such."""
    try:
        with open(path(), "rb") as f:
            data = f.read()
        return _decode(data, _asked(digest, ext, account, kind, flip))
    except (OSError, ValueError, KeyError, TypeError, IndexError, OverflowError, UnicodeError):
        return None


def _split(part, count):
    return bytes(part).decode("utf-8", "surrogatepass").split("\n") if count else []


def _decode(data, asked):
    if not data.startswith(_MAGIC):
        return None
    end = data.index(b"\n", len(_MAGIC))
    header = json.loads(data[len(_MAGIC):end].decode("utf-8"))
    if header["asked"] != asked or header["code"] != _code_stamp() or header["byteorder"] != sys.byteorder:
        return None
    blob = memoryview(data)[end + 1:]
    sizes, n, tables = header["sizes"], header["n"], header["tables"]
    if zlib.crc32(blob) != header["crc"] or len(sizes) != 2 * len(_INDEXED) + 2 or sum(sizes) != len(blob) or \
            type(n) is not int or type(header["result"]) is not dict or len(tables) != len(_INDEXED):
        return None
    parts = []
    at = 0
    for size in sizes:
        parts.append(blob[at:at + size])
        at += size
    keys = _split(parts[0], n)
    indexed = {}
    for i, (name, (count, code)) in enumerate(zip(_INDEXED, tables)):
        table = _split(parts[1 + 2 * i], count)
        places = array.array(code)
        places.frombytes(parts[2 + 2 * i])
        if len(table) != count or len(places) != n or (n and max(places) >= count):
            return None
        indexed[name] = (table, places)
    cents = array.array("q")
    cents.frombytes(parts[-1])
    if len(keys) != n or len(cents) != n:
        return None
    statement = header["statement"]
    if set(statement) != set(_STATEMENT_FIELDS) or \
            not all(v is None or type(v) in (int, float, str) for v in statement.values()):
        return None
    text = lambda name: list(map(indexed[name][0].__getitem__, indexed[name][1]))  # noqa: E731
    rows = Table(text("date"), cents.tolist(), text("payee"), text("memo"), range(n), [None] * n)
    return Kept(header["result"], statement, rows, _UniqueKeys(keys) if header["unique"] else keys, indexed)
