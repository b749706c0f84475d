"""Reading outside input safely: regular files only, a size cap, JSON of a bounded depth, text without control
characters."""

import errno
import json
import math
import os
import re
import stat

from .core import TavError, data_root


MAX_INPUT_BYTES = 512 * 1024 * 1024


def _shown_path(path):
    """A path as messages show it: relative to the data folder when inside it."""
    try:
        rel = os.path.relpath(path, data_root())
    except ValueError:
        return os.path.basename(path)
    return rel if not rel.startswith("..") else os.path.basename(path)


def _why(e):
    if isinstance(e, UnicodeDecodeError):
        return "not UTF-8 text at byte %d" % e.start
    if isinstance(e, json.JSONDecodeError):
        return "JSON error at line %d, column %d: %s" % (e.lineno, e.colno, e.msg)
    if isinstance(e, RecursionError):
        return "nested too deeply"
    if isinstance(e, OSError):
        return e.strerror or e.__class__.__name__
    return str(e) or e.__class__.__name__


def open_regular(path, limit=MAX_INPUT_BYTES, shown=None, dir_fd=None):
    """A descriptor of `path` (in the folder `dir_fd` when given; links followed) opened to be read, once it is
    known to be a regular file of at most `limit` bytes: the one way the tools open a person's file. The open never
    waits (a FIFO is opened without waiting for a writer, then refused); a FIFO, a device, a socket, a folder or a
    larger file raises TavError at once; FileNotFoundError and the other errors of the open (a link that leads
    round in a loop) pass through. Messages
    name the file as `shown`, by default its base name."""
    shown = shown or os.path.basename(path)
    flags = os.O_RDONLY | os.O_NONBLOCK | os.O_NOCTTY | getattr(os, "O_CLOEXEC", 0)
    try:
        fd = os.open(path, flags, dir_fd=dir_fd)
    except FileNotFoundError:
        raise
    except OSError as e:
        if e.errno in (errno.ENXIO, errno.ENODEV, errno.EOPNOTSUPP):
            raise TavError("%s is not a regular file" % shown)
        raise
    try:
        st = os.fstat(fd)
        if not stat.S_ISREG(st.st_mode):
            raise TavError("%s is not a regular file" % shown)
        if st.st_size > limit:
            raise TavError("%s is larger than %s" % (shown, _size_text(limit)))
        return fd
    except BaseException:
        os.close(fd)
        raise


def _size_text(limit):
    return "%d MiB" % (limit // (1024 * 1024)) if limit >= 1024 * 1024 else "%d KiB" % max(1, limit // 1024)


def read_open(fd, limit, shown):
    """The bytes of the regular file open at `fd` (open_regular), read to its end but never past `limit`: a file
    that grows while it is read is refused as too large."""
    size = os.fstat(fd).st_size
    # One read of the size fstat gives (without building the file up from small pieces), then more in case it grew.
    first = os.read(fd, min(size, limit) + 1) if size else b""
    chunks, total = [first], len(first)
    if total > limit:
        raise TavError("%s is larger than %s" % (shown, _size_text(limit)))
    while first:
        chunk = os.read(fd, min(1 << 20, limit + 1 - total))
        if not chunk:
            break
        chunks.append(chunk)
        total += len(chunk)
        if total > limit:
            raise TavError("%s is larger than %s" % (shown, _size_text(limit)))
    return b"".join(chunks)


def read_regular_file(path, limit=MAX_INPUT_BYTES, shown=None, dir_fd=None, check=None):
    """The bytes of `path`, which must be a regular file of at most `limit`
    bytes (open_regular: nothing else is waited on or read). `check`, given
    the file's stat, may refuse it by raising. FileNotFoundError passes
    through; every refusal is a TavError naming the file as `shown`, by
    default its base name."""
    shown = shown or os.path.basename(path)
    fd = open_regular(path, limit, shown, dir_fd)
    try:
        if check is not None:
            check(os.fstat(fd))
        return read_open(fd, limit, shown)
    finally:
        os.close(fd)


def loads_json(text):
    """json.loads that turns nesting too deep for the parser into a ValueError."""
    try:
        return json.loads(text)
    except RecursionError:
        raise ValueError("the JSON is nested too deeply")


def told_forms(variable, text, cache, read, fallback):
    """The forms the application tells the tools in the environment variable `variable` (or `text`): `read` of its
    JSON object, or `fallback` where it is unset, not one JSON object, or `read` finds it not whole. Each text is
    read once (`cache`)."""
    if text is None:
        text = os.environ.get(variable, "")
    if text not in cache:
        try:
            raw = json.loads(text) if text.strip() else None
        except ValueError:
            raw = None
        cache[text] = read(raw) if isinstance(raw, dict) else fallback
    return cache[text]


def _refuse_constant(name):
    raise ValueError("it holds %s, which is not a number" % name)


def _finite_float(text):
    v = float(text)
    if not math.isfinite(v):
        raise ValueError("it holds the number %s, too large for a double" % _short_number(text))
    return v


def _bounded_int(text):
    # a whole number beyond a double's range cannot become an amount
    if len(text.lstrip("-")) > 308:
        raise ValueError("it holds the number %s, too large for a double" % _short_number(text))
    return int(text)


def _short_number(text):
    return text if len(text) <= 24 else "%s… (%d digits)" % (text[:12], len(text))


def read_json_document(path, limit=MAX_INPUT_BYTES, finite=True, pairs=None):
    """The JSON value of a file that a tool is about to change. It must be a
    regular file of at most `limit` bytes of UTF-8 JSON (a BOM is allowed),
    nested no deeper than the parser goes, and (with `finite`) every number in
    it finite as a double: no NaN, Infinity or 1e400, which could not be
    written back. `pairs`, when given, makes each object from its list of
    (key, value) pairs (json's object_pairs_hook), so a caller can see a key
    written twice. FileNotFoundError passes through; anything else raises
    TavError with the reason alone, for the caller to name the file."""
    hooks = {"parse_constant": _refuse_constant, "parse_float": _finite_float, "parse_int": _bounded_int} \
        if finite else {}
    if pairs is not None:
        hooks["object_pairs_hook"] = pairs
    try:
        text = read_regular_file(path, limit).decode("utf-8")
        if text.startswith("\ufeff"):
            text = text[1:]
        return json.loads(text, **hooks)
    except FileNotFoundError:
        raise
    except (OSError, TavError, ValueError, RecursionError) as e:
        raise TavError(_why(e))


_CONTROL = re.compile(r"[\x00-\x1f\x7f-\x9f\u2028\u2029]")


def clean_text(value):
    """Outside text fit for the ledger: control characters (NUL, escapes, line
    breaks) become blanks and runs of blanks one blank, trimmed."""
    s = value if type(value) is str else str(value or "")
    if _CONTROL.search(s):
        s = _CONTROL.sub(" ", s)
    elif "  " not in s and s == s.strip():
        return s
    return " ".join(s.split())


def short_text(text, limit=40):
    """Outside text fit to quote in a message: clean, and cut at `limit` characters."""
    text = clean_text(text)
    return text if len(text) <= limit else text[:limit] + "\u2026"
