"""ledger/.columns: the columns of the ledger kept from one run to the next, in a file of this module's own (plain
bytes: text and arrays of numbers) in the cache module's frame.

After the frame's first line comes one line of JSON, the header: the byte order, the number of rows, the stamp of
transactions.csv as it was read, the code it was read by, what the derived columns were worked out from, and the
sections that follow (name, kind, size, count); then the sections' bytes one after another. A reader checks every
part for what it relies on (its kind, its length, each place inside its table, each text a text, each amount
finite) and takes nothing from a file that fails a check, or raises anything while it is read."""

import array
import json
import math
import os
import sys

from .. import cache
from ..core import ledger_dir, transactions_path
from .derivation import Derivation, _accounts_valid, _rules_now
from .frame import TEXTS, LedgerColumns, _code_for, _pack_texts, _unpack_texts

COLUMNS_NAME = ".columns"
_MAGIC = b"purslet-columns 2\n"
_TAVLIB = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def columns_path():
    return os.path.join(ledger_dir(), COLUMNS_NAME)


def code_stamp(folder=None):
    """The files of the code in `folder` (tavlib's own by default, its packages too): a reading made by other code
    is not taken."""
    return [[rel, ident] for rel, ident in cache.code_identity(folder or _TAVLIB)]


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
    header = {"byteorder": sys.byteorder, "n": columns.n, "ledger": ledger_stamp.parts(), "code": code_stamp(),
              "derivation": derivation.as_json(), "sections": sections}
    return [json.dumps(header, ensure_ascii=False).encode("utf-8"), b"\n"] + body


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


def _header(body):
    """(the header, the bytes after it) of the file's body; ValueError when it has none."""
    line, rest = cache.first_line(body)
    header = json.loads(line.decode("utf-8"))
    if type(header) is not dict or header.get("byteorder") != sys.byteorder or \
            type(header.get("sections")) is not list:
        raise ValueError("not a header of this machine's columns")
    return header, rest


def _ledger_stamp(header):
    parts = header["ledger"]
    if type(parts) is not list or len(parts) != 3:
        raise ValueError("no stamp of the ledger")
    return cache.FileStamp.of(*parts)


def _decode(body):
    """(columns, ledger stamp, derivation, code stamp) of the file's body (sum checked); ValueError (or anything
    else) when it is not such a file."""
    header, blob = _header(body)
    n = header["n"]
    if type(n) is not int:
        raise ValueError("no row count")
    parts = {}
    at = 0
    for name, kind, size, count in header["sections"]:
        if type(name) is not str or name in parts or kind not in _section_kinds(name) or type(size) is not int or \
                size < 0 or type(count) is not int or count < 0:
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
    return columns, _ledger_stamp(header), Derivation.from_json(header["derivation"]), header["code"]


def _write(parts):
    cache.write(columns_path(), _MAGIC, parts)


def _load_file():
    """(columns, stamp, derivation) of ledger/.columns when it is a good file made by this code, else None."""
    try:
        body = cache.read_cache(columns_path(), _MAGIC)
        if body is None:
            return None
        columns, stamp, derivation, code = _decode(body)
        if code != code_stamp():
            return None
        return columns, stamp, derivation
    except Exception:  # noqa: BLE001 - a cache that cannot be read is no cache: the ledger is read
        return None


def _kept_sections(more=None):
    """The header of ledger/.columns and its sections by name ({name: (kind, bytes, count)}, the bytes a view of
    the file mapped, not copied), when the file is this code's reading of the ledger as it is now and whole by its
    checksum; else None. `more(header)`: what a caller asks of the header besides, before the body is checked.

    The file is mapped rather than read: its pages are the system's cached ones, not a fresh copy of tens of
    megabytes."""
    try:
        held = cache.open_cache(columns_path(), _MAGIC)
        if held is None:
            return None
        header, blob = _header(held.body)
        # what the header tells is checked before the sum goes over the whole file
        if header["code"] != code_stamp() or (more is not None and not more(header)) or \
                not _ledger_stamp(header).holds(transactions_path()) or not held.intact():
            return None
        sections = {}
        at = 0
        for name, kind, size, count in header["sections"]:
            if type(name) is not str or kind not in _section_kinds(name) or type(size) is not int or size < 0 or \
                    type(count) is not int or count < 0:
                return None
            sections[name] = (kind, blob[at:at + size], count)
            at += size
        if at != len(blob):
            return None
        return header, sections
    except Exception:  # noqa: BLE001 - a cache that cannot be read is no cache
        return None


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
    except Exception:  # noqa: BLE001 - a cache that cannot be read is no cache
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
        if type(header["n"]) is not int:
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
    except Exception:  # noqa: BLE001 - a cache that cannot be read is no cache
        return None
    return LedgerColumns(n, None, amount, texts)
