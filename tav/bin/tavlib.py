"""Shared helpers of the engine tools: folders, the plan and account-name files,
the ledger files, row keys, money and dates, the categorizer, the data folder's
lock and atomic writes.

Standard library only. Every tool runs as `/usr/bin/python3 -I`, so the tool's
own folder is not on sys.path: each tool inserts it before `import tavlib`.

Ledger files (all in <data>/ledger/, UTF-8, "\\n" line ends, no line breaks
inside cells, the header written plainly so that `account` is a bare cell):

  transactions.csv   key,date,account,amount,payee,memo,category,source,statement,feed_id
                     One filed row per line. `category` is a category typed by
                     hand only; automatic categories are computed when a page is
                     drawn. `source` is "statement" or "feed"; `statement` the id
                     of the statement that brought the row; `feed_id` the bank
                     feed's account id for rows filed from the feed (their
                     account name follows accounts.json).
  statements.csv     id,file,account,kind,start,end,rows,added,check,format,
                     opening,closing,sha256,imported
                     One imported statement per line; deleted when empty.
  balances.csv       account,date,balance,kind,source
                     Known balances. kind is "checking", "savings" or "credit";
                     cards store what is owed as a negative number. source is
                     "statement <id>", "typed", ...
  inbox/<stamp>-simplefin-balances.csv       id,account,name,org,balance,available,date
  inbox/<stamp>-simplefin-transactions.csv   key,date,account_id,account,amount,payee,memo,pending,feed_txn
                     The bank feed's latest pulls; <stamp> sorts by time.

rules.json (data folder): {"rules": [{"match": "...", "category": "..."}]}.
"""

import contextlib
import csv
import functools
import errno
import fcntl
import io
import json
import math
import operator
import os
import re
import time
import unicodedata
from datetime import date, datetime, timedelta

# ---------------------------------------------------------------------------
# Errors and folders


class TavError(Exception):
    """A failure a person can read; tools print str(error) as their last line."""


TRANSACTION_FIELDS = ["key", "date", "account", "amount", "payee", "memo",
                      "category", "source", "statement", "feed_id"]
STATEMENT_FIELDS = ["id", "file", "account", "kind", "start", "end", "rows",
                    "added", "check", "format", "opening", "closing", "sha256",
                    "imported"]
BALANCE_FIELDS = ["account", "date", "balance", "kind", "source"]
INBOX_BALANCE_FIELDS = ["id", "account", "name", "org", "balance", "available", "date"]
INBOX_TRANSACTION_FIELDS = ["key", "date", "account_id", "account", "amount",
                            "payee", "memo", "pending", "feed_txn"]
BALANCES_SUFFIX = "-simplefin-balances.csv"
TRANSACTIONS_SUFFIX = "-simplefin-transactions.csv"

# Row keys are opaque to the application but must stay within this length.
MAX_KEY_LEN = 499


def data_root():
    """The data folder: $PURSLET_ROOT when set and not empty, else the working directory."""
    root = os.environ.get("PURSLET_ROOT", "")
    return os.path.abspath(root) if root else os.getcwd()


def ledger_dir():
    """<data>/ledger (not created here)."""
    return os.path.join(data_root(), "ledger")


def inbox_dir():
    """<data>/ledger/inbox, where the bank feed's pulls land."""
    return os.path.join(ledger_dir(), "inbox")


def transactions_path():
    """<data>/ledger/transactions.csv"""
    return os.path.join(ledger_dir(), "transactions.csv")


def statements_path():
    """<data>/ledger/statements.csv"""
    return os.path.join(ledger_dir(), "statements.csv")


def balances_path():
    """<data>/ledger/balances.csv"""
    return os.path.join(ledger_dir(), "balances.csv")


def rules_path():
    """<data>/rules.json, the person's categorization rules."""
    return os.path.join(data_root(), "rules.json")


def config_dir():
    """$HOME/.config/purslet, the bank-feed tool's private folder (not created here)."""
    home = os.environ.get("HOME") or os.path.expanduser("~")
    return os.path.join(home, ".config", "purslet")


def setup_stdout():
    """Make standard output and error UTF-8 whatever the locale says."""
    import sys
    for stream in (sys.stdout, sys.stderr):
        try:
            stream.reconfigure(encoding="utf-8", errors="replace")
        except (AttributeError, ValueError):
            pass


# ---------------------------------------------------------------------------
# Files: atomic writes, private folders, the lock


def make_private_dir(path):
    """Create `path` with its parents; folders this creates get mode 0700."""
    path = os.path.abspath(path)
    missing = []
    p = path
    while not os.path.isdir(p):
        missing.append(p)
        parent = os.path.dirname(p)
        if parent == p:
            break
        p = parent
    for d in reversed(missing):
        try:
            os.mkdir(d, 0o700)
        except FileExistsError:
            pass
        try:
            os.chmod(d, 0o700)
        except OSError:
            pass
    return path


def private_temp(folder, prefix, suffix):
    """A new file (mode 0600) of a name no other file has in `folder`: (fd, path), as the tempfile module makes
    one. That module alone, with shutil, random and the compression modules it loads, would add about a tenth to
    the start-up of the tools, which start often."""
    flags = os.O_RDWR | os.O_CREAT | os.O_EXCL | getattr(os, "O_NOFOLLOW", 0) | getattr(os, "O_CLOEXEC", 0)
    for _ in range(100):
        path = os.path.join(folder, prefix + os.urandom(6).hex() + suffix)
        try:
            return os.open(path, flags, 0o600), path
        except FileExistsError:
            continue
    raise FileExistsError(errno.EEXIST, "no free temporary name", folder)


def write_atomic(path, data):
    """Write `data` (str as UTF-8, or bytes) to `path` through a temporary file
    in the same folder (mode 0600, name not ending in .html) and os.replace.
    The old file stays whole when anything fails."""
    if isinstance(data, str):
        data = data.encode("utf-8")
    folder = os.path.dirname(os.path.abspath(path))
    make_private_dir(folder)
    fd, tmp = private_temp(folder, "." + os.path.basename(path) + ".", ".tmp")
    try:
        os.fchmod(fd, 0o600)
        with os.fdopen(fd, "wb") as f:
            f.write(data)
            f.flush()
            os.fsync(f.fileno())
        os.replace(tmp, path)
    except BaseException:
        try:
            os.unlink(tmp)
        except OSError:
            pass
        raise


@contextlib.contextmanager
def ledger_lock(timeout=90.0):
    """Hold the data folder's exclusive lock (an fcntl lock on ledger/.lock)
    for the `with` block. Every change to the ledger takes it. Waits up to
    `timeout` seconds, then raises TavError("the ledger is busy ...")."""
    folder = make_private_dir(ledger_dir())
    path = os.path.join(folder, ".lock")
    fd = os.open(path, os.O_RDWR | os.O_CREAT, 0o600)
    try:
        deadline = time.monotonic() + timeout
        while True:
            try:
                fcntl.flock(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)
                break
            except OSError as e:
                if e.errno not in (errno.EAGAIN, errno.EACCES, errno.EWOULDBLOCK):
                    raise
                if time.monotonic() >= deadline:
                    raise TavError("the ledger is busy with another change; try again")
                time.sleep(0.05)
        try:
            settle_commit()
            yield
        finally:
            fcntl.flock(fd, fcntl.LOCK_UN)
    finally:
        os.close(fd)


_BREAKS = re.compile(r"[\r\n\x0b\x0c\x85\u2028\u2029]+")


def _clean_cell(value):
    if type(value) is str:
        return _BREAKS.sub(" ", value) if _BREAKS.search(value) else value
    if value is None:
        return ""
    if isinstance(value, bool):
        return "true" if value else "false"
    if isinstance(value, float):
        return fmt_amount(value)
    return _clean_cell(str(value))


def csv_text(fields, rows):
    """The CSV text of `rows` (dicts) under the header `fields`: "\\n" line ends,
    cells quoted only when needed, line breaks inside cells turned into blanks."""
    out = io.StringIO()
    w = csv.writer(out, lineterminator="\n")
    w.writerow(fields)
    search = _BREAKS.search
    for r in rows:
        cells = [r.get(f, "") for f in fields]
        try:
            clean = not search("\x1f".join(cells))
        except TypeError:  # a value that is not text
            clean = False
        w.writerow(cells if clean else [_clean_cell(c) for c in cells])
    return out.getvalue()


def write_csv(path, fields, rows):
    """Write a ledger CSV atomically (see csv_text)."""
    write_atomic(path, csv_text(fields, rows))


def read_csv(path, strict=False):
    """Rows of a CSV file with a header as a list of dicts (missing cells are "").
    A missing file gives []. With `strict` (for a file about to be rewritten),
    a file that is not UTF-8 text or not a readable CSV raises TavError naming
    it: rewriting it would lose what could not be read."""
    if strict:
        try:
            return _read_csv_strict(path)
        except FileNotFoundError:
            return []
        except (UnicodeDecodeError, csv.Error, OSError, TavError) as e:
            raise TavError("%s cannot be read (%s); nothing was changed" % (_shown_path(path), _why(e)))
    try:
        with open(path, encoding="utf-8", errors="replace", newline="") as f:
            reader = csv.reader(f)
            header = next(reader, None)
            if not header:
                return []
            header = [h.strip().lstrip("\ufeff") for h in header]
            rows = []
            n = len(header)
            for cells in reader:
                if not cells or (len(cells) == 1 and not cells[0].strip()):
                    continue
                if len(cells) < n:
                    cells = cells + [""] * (n - len(cells))
                rows.append(dict(zip(header, cells)))
            return rows
    except FileNotFoundError:
        return []


def _read_csv_strict(path):
    text = read_regular_file(path).decode("utf-8")
    reader = csv.reader(io.StringIO(text, newline=""))
    header = next(reader, None)
    if not header:
        return []
    header = [h.strip().lstrip("\ufeff") for h in header]
    n = len(header)
    rows = []
    for cells in reader:
        if not cells or (len(cells) == 1 and not cells[0].strip()):
            continue
        if len(cells) < n:
            cells = cells + [""] * (n - len(cells))
        rows.append(dict(zip(header, cells)))
    return rows


# ---------------------------------------------------------------------------
# Reading outside input safely: regular files only, a size cap, JSON of a
# bounded depth, text without control characters, plausible amounts and dates

MAX_INPUT_BYTES = 512 * 1024 * 1024
# Money is kept as floats rounded to cents; beyond this bound a float cannot
# hold every cent exactly, and no personal account comes near it.
MAX_AMOUNT = 10 ** 13
MIN_YEAR = 1900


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


def read_regular_file(path, limit=MAX_INPUT_BYTES):
    """The bytes of `path`, which must be a regular file of at most `limit`
    bytes. A FIFO, a device or a folder raises TavError at once (a FIFO is
    opened without waiting for a writer); FileNotFoundError passes through."""
    fd = os.open(path, os.O_RDONLY | os.O_NONBLOCK | getattr(os, "O_CLOEXEC", 0))
    try:
        st = os.fstat(fd)
        import stat as _stat
        if not _stat.S_ISREG(st.st_mode):
            raise TavError("%s is not a regular file" % os.path.basename(path))
        if st.st_size > limit:
            raise TavError("%s is larger than %d MiB" % (os.path.basename(path), limit // (1024 * 1024)))
        # One read of the size fstat gives (without building the file up
        # from small pieces), then more in case it grew.
        first = os.read(fd, st.st_size + 1) if st.st_size else b""
        chunks, total = [first], len(first)
        while first:
            chunk = os.read(fd, min(1 << 20, limit + 1 - total))
            if not chunk:
                break
            chunks.append(chunk)
            total += len(chunk)
            if total > limit:
                raise TavError("%s is larger than %d MiB" % (os.path.basename(path), limit // (1024 * 1024)))
        return b"".join(chunks)
    finally:
        os.close(fd)


def loads_json(text):
    """json.loads that turns nesting too deep for the parser into a ValueError."""
    try:
        return json.loads(text)
    except RecursionError:
        raise ValueError("the JSON is nested too deeply")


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


def plausible_amount(value):
    """True for a finite amount below MAX_AMOUNT in size."""
    return isinstance(value, (int, float)) and not isinstance(value, bool) and math.isfinite(value) \
        and abs(value) < MAX_AMOUNT


def plausible_date(iso, today=None):
    """True for a "yyyy-MM-dd" text from MIN_YEAR to the end of next year."""
    if not isinstance(iso, str) or len(iso) != 10:
        return False
    try:
        y = int(iso[:4])
    except ValueError:
        return False
    return MIN_YEAR <= y <= (today or date.today()).year + 1


def date_range_text(today=None):
    return "%d to %d" % (MIN_YEAR, (today or date.today()).year + 1)


# ---------------------------------------------------------------------------
# A commit of several ledger files at once
#
# An import or a removal changes transactions.csv, balances.csv and
# statements.csv together. Each new file is first written whole beside its
# target; then the journal ledger/.commit.json, naming every step, is written
# (its rename is the moment the change counts); then the steps run and the
# journal goes. Whoever next takes the lock finds a journal and runs its steps
# again (each step can be repeated), or finds temporary files without a journal
# and removes them, so a kill at any moment leaves the change whole or absent.

JOURNAL_NAME = ".commit.json"
_PENDING_PREFIX = ".pending-"


def journal_path():
    return os.path.join(ledger_dir(), JOURNAL_NAME)


def _fsync_dir(folder):
    try:
        fd = os.open(folder, os.O_RDONLY)
    except OSError:
        return
    try:
        os.fsync(fd)
    except OSError:
        pass
    finally:
        os.close(fd)


class LedgerCommit:
    """Collects the changes of one commit; `commit()` makes them count at once.
    Call only while holding ledger_lock()."""

    def __init__(self):
        self.folder = make_private_dir(ledger_dir())
        self.steps = []
        self._temps = []
        self.journaled = False

    def _temp(self, data, name):
        """`data`: text, bytes, or an iterable of texts written one by one
        (a large file need not be held whole)."""
        fd, tmp = private_temp(self.folder, _PENDING_PREFIX + name + ".", ".tmp")
        self._temps.append(tmp)
        with os.fdopen(fd, "wb") as f:
            os.fchmod(f.fileno(), 0o600)
            if isinstance(data, (str, bytes)):
                f.write(data.encode("utf-8") if isinstance(data, str) else data)
            else:
                for text in data:
                    f.write(text.encode("utf-8"))
            f.flush()
            os.fsync(f.fileno())
        return tmp

    def replace(self, path, data):
        """The file at `path` becomes `data`."""
        name = os.path.basename(path)
        self.steps.append({"op": "replace", "file": name, "temp": os.path.basename(self._temp(data, name))})

    def replace_csv(self, path, fields, rows):
        self.replace(path, csv_text(fields, rows))

    def append(self, path, data):
        """`data` is added at the end of the file at `path` as it is now."""
        name = os.path.basename(path)
        try:
            size = os.path.getsize(path)
        except FileNotFoundError:
            size = 0
        self.steps.append({"op": "append", "file": name, "size": size,
                           "temp": os.path.basename(self._temp(data, name))})

    def remove(self, path):
        self.steps.append({"op": "remove", "file": os.path.basename(path)})

    def commit(self):
        if not self.steps:
            return
        _fsync_dir(self.folder)
        write_atomic(journal_path(), json.dumps({"steps": self.steps}))
        self.journaled = True
        _fsync_dir(self.folder)
        _run_journal(self.folder, self.steps)

    def abandon(self):
        """Drop the temporary files of a commit that never counted (once the
        journal is written they belong to it)."""
        if self.journaled:
            return
        for tmp in self._temps:
            try:
                os.unlink(tmp)
            except OSError:
                pass


def _run_journal(folder, steps):
    for step in steps:
        target = os.path.join(folder, step["file"])
        temp = os.path.join(folder, step["temp"]) if step.get("temp") else None
        if step["op"] == "replace":
            if os.path.exists(temp):
                os.replace(temp, target)
        elif step["op"] == "append":
            if os.path.exists(temp):
                with open(temp, "rb") as f:
                    data = f.read()
                fd = os.open(target, os.O_WRONLY | os.O_CREAT, 0o600)
                try:
                    os.ftruncate(fd, step["size"])
                    os.lseek(fd, step["size"], os.SEEK_SET)
                    view = memoryview(data)
                    while view:
                        view = view[os.write(fd, view):]
                    os.fsync(fd)
                finally:
                    os.close(fd)
        elif step["op"] == "remove":
            try:
                os.unlink(target)
            except FileNotFoundError:
                pass
    _fsync_dir(folder)
    # An append whose data is gone is not run again, so its data can go
    # before the journal does.
    for step in steps:
        if step["op"] == "append":
            try:
                os.unlink(os.path.join(folder, step["temp"]))
            except FileNotFoundError:
                pass
    os.unlink(os.path.join(folder, JOURNAL_NAME))
    _fsync_dir(folder)


def settle_commit():
    """Finish a commit a killed tool left behind, or clear its unfinished
    temporary files. Call while holding the lock (ledger_lock does)."""
    folder = ledger_dir()
    path = os.path.join(folder, JOURNAL_NAME)
    try:
        raw = read_regular_file(path, 1 << 20)
    except FileNotFoundError:
        raw = None
    except (OSError, TavError) as e:
        raise TavError("ledger/%s cannot be read (%s); nothing was changed" % (JOURNAL_NAME, _why(e)))
    if raw is not None:
        try:
            steps = loads_json(raw.decode("utf-8"))["steps"]
            for step in steps:
                if step["op"] not in ("replace", "append", "remove") or "/" in step["file"] \
                        or "/" in step.get("temp", ""):
                    raise ValueError("unknown step")
        except (ValueError, KeyError, TypeError) as e:
            raise TavError("ledger/%s cannot be read (%s); nothing was changed" % (JOURNAL_NAME, _why(e)))
        _run_journal(folder, steps)
    try:
        names = os.listdir(folder)
    except OSError:
        return
    for name in names:
        if name.startswith(_PENDING_PREFIX):
            try:
                os.unlink(os.path.join(folder, name))
            except OSError:
                pass


def settle_commit_if_needed():
    """For readers: finish a half-made commit (taking the lock) when a journal is there."""
    if os.path.exists(journal_path()):
        with ledger_lock():
            pass


# ---------------------------------------------------------------------------
# Plan file and account names


def _json_error(name, e):
    return TavError("%s has a JSON error at line %d, column %d: %s" % (name, e.lineno, e.colno, e.msg))


def load_tav():
    """The plan file tav.json as a dict. A missing file gives {}. Broken JSON,
    or a top level that is not an object, raises TavError with the text
    "tav.json has a JSON error" and the line and column."""
    path = os.path.join(data_root(), "tav.json")
    try:
        with open(path, encoding="utf-8-sig") as f:
            text = f.read()
    except FileNotFoundError:
        return {}
    except UnicodeDecodeError:
        raise TavError("tav.json has a JSON error at line 1, column 1: the file is not UTF-8 text")
    try:
        data = json.loads(text)
    except json.JSONDecodeError as e:
        raise _json_error("tav.json", e)
    if not isinstance(data, dict):
        raise TavError("tav.json has a JSON error at line 1, column 1: the top level is not an object")
    return data


def load_accounts():
    """accounts.json as {feed account id: short name}. The key "_comment" and
    values that are not text are skipped; a missing or broken file gives {}."""
    path = os.path.join(data_root(), "accounts.json")
    try:
        with open(path, encoding="utf-8-sig") as f:
            data = json.load(f)
    except (OSError, ValueError, RecursionError):
        return {}
    if not isinstance(data, dict):
        return {}
    return {k: v for k, v in data.items() if k != "_comment" and isinstance(v, str)}


def duplicate_account_names(accounts=None):
    """Short names that two or more feed accounts of accounts.json share (sorted)."""
    if accounts is None:
        accounts = load_accounts()
    seen, dup = set(), set()
    for name in accounts.values():
        n = name.strip()
        if not n:
            continue
        if n in seen:
            dup.add(n)
        seen.add(n)
    return sorted(dup)


def check_account_names(accounts=None):
    """Raise TavError("two feed accounts share the same name: ...") when two
    feed accounts carry one short name."""
    dup = duplicate_account_names(accounts)
    if dup:
        raise TavError("two feed accounts share the same name: %s — rename one under Setup → Name accounts"
                       % ", ".join(dup))


def card_names(tav=None):
    """Names of the credit cards in tav.json (its "cards" list)."""
    if tav is None:
        try:
            tav = load_tav()
        except TavError:
            tav = {}
    names = set()
    for c in tav.get("cards") or []:
        if isinstance(c, dict) and isinstance(c.get("name"), str) and c["name"].strip():
            names.add(c["name"].strip())
    return names


# ---------------------------------------------------------------------------
# Money and dates


def money(x):
    """`x` as a float rounded to cents (never -0.0)."""
    v = round(float(x) + 0.0, 2)
    return 0.0 if v == 0 else v


def cents(x):
    """`x` in whole cents (int)."""
    return int(round(float(x) * 100))


def fmt_amount(x):
    """Money as ledger text: "-12.5" -> "-12.50"."""
    return "%.2f" % money(x)


_RAISE = object()
_CURRENCY_RE = re.compile(r"[$£€¥₹₩₽₺¢]|\b(?:USD|EUR|GBP|CAD|AUD|CHF|NZD|JPY|BRL|SEK|NOK|DKK|R\$|US\$|CA\$|A\$)\b",
                          re.IGNORECASE)


def parse_amount(text, default=_RAISE, decimal=None):
    """Read a money text as a float rounded to cents.

    Accepts "1,234.56", "$1,234.56", "-50", "(50)", "50-", "+ £1,100.00",
    "1.234,56" and "-8,78" (decimal comma), "11'373.94", "12.00 CR" (positive)
    and "12.00 DR" (negative), and a Unicode minus. `decimal` forces the decimal
    mark ("." or ","); by default it is guessed from the text. Raises
    ValueError, or returns `default` when one is given, for text that is not
    an amount."""
    try:
        return _parse_amount(text, decimal)
    except (ValueError, TypeError):
        if default is _RAISE:
            raise ValueError("not an amount: %r" % (text,))
        return default


_PLAIN_AMOUNT = re.compile(r"-?\d{1,12}(?:\.\d{1,2})?")


def _parse_amount(text, decimal):
    if type(text) is str and decimal != "," and _PLAIN_AMOUNT.fullmatch(text):
        return money(float(text))
    if isinstance(text, (int, float)) and not isinstance(text, bool):
        if not plausible_amount(text):
            raise ValueError("not a plausible amount")
        return money(text)
    s = str(text).strip().replace("\u2212", "-").replace("\u00a0", "").replace("\u202f", "")
    if not s:
        raise ValueError("empty")
    neg = False
    up = s.upper()
    if up.endswith("CR"):
        s = s[:-2].strip()
    elif up.endswith("DR"):
        s = s[:-2].strip()
        neg = True
    if s.startswith("(") and s.endswith(")"):
        neg = not neg
        s = s[1:-1].strip()
    s = _CURRENCY_RE.sub("", s).strip()
    if s.endswith("-"):
        neg = not neg
        s = s[:-1].strip()
    if s.startswith("-"):
        neg = not neg
        s = s[1:].strip()
    elif s.startswith("+"):
        s = s[1:].strip()
    s = _CURRENCY_RE.sub("", s).strip()
    grouped = s.replace("\u2019", "'")
    s = s.replace(" ", "").replace("'", "").replace("\u2019", "")
    if not s or not re.fullmatch(r"[0-9.,]+", s) or not re.search(r"[0-9]", s):
        raise ValueError("bad amount")
    if decimal is None:
        last_dot, last_comma = s.rfind("."), s.rfind(",")
        if last_dot >= 0 and last_comma >= 0:
            decimal = "." if last_dot > last_comma else ","
        elif last_comma >= 0:
            # "1,234" is a thousands mark; "8,78" or "1234,5" a decimal comma.
            tail = s[last_comma + 1:]
            decimal = "," if (s.count(",") == 1 and len(tail) != 3) else "."
        else:
            tail = s[last_dot + 1:] if last_dot >= 0 else ""
            decimal = "," if (s.count(".") > 1 or (last_dot >= 0 and len(tail) == 3 and s.count(".") > 1)) else "."
    _check_grouping(grouped, decimal)
    if decimal == ",":
        s = s.replace(".", "").replace(",", ".")
    else:
        s = s.replace(",", "")
    if s.count(".") > 1:
        raise ValueError("bad amount")
    v = float(s)
    if not plausible_amount(v):
        raise ValueError("not a plausible amount")
    return money(-v if neg else v)


_GROUPS = re.compile(r"\d{1,3}(?:[.,' ]\d{3})*|\d{1,2}(?:,\d{2})*,\d{3}")


def _check_grouping(text, decimal):
    """Refuse an amount whose digit groups fit no single reading: "1.2.3",
    "1.234.5", "12,34,5", or "-12,34" where the decimal mark is ".". The part
    before the decimal mark is plain digits, or groups of three after a first
    group of one to three (lakh grouping, 1,23,456, is read too); after the
    mark only digits may follow."""
    whole, mark, frac = text.partition(decimal)
    if mark and not frac.isdigit():
        raise ValueError("bad amount")
    if whole.isdigit() or (mark and whole == ""):
        return
    if not _GROUPS.fullmatch(whole) or len(set(re.sub(r"\d", "", whole))) > 1:
        raise ValueError("bad amount")


_MONTHS = {m: i + 1 for i, m in enumerate(
    ["jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec"])}
_MONTHS.update({"sept": 9, "janv": 1, "févr": 2, "fevr": 2, "mars": 3, "avr": 4, "mai": 5, "juin": 6,
                "juil": 7, "août": 8, "aout": 8, "déc": 12, "mär": 3, "mrz": 3, "okt": 10, "dez": 12,
                "ene": 1, "abr": 4, "ago": 8, "dic": 12, "set": 9, "out": 10, "fev": 2})


def _mk(y, m, d):
    # Only a year written with two digits is widened; "0024" stays year 24.
    if isinstance(y, str):
        y = int(y) + (2000 if int(y) < 70 else 1900) if len(y) == 2 else int(y)
    return date(y, m, d).isoformat()


def parse_date(text, default=_RAISE, dayfirst=False):
    """Read a date text as "yyyy-MM-dd".

    Accepts 2024-01-05, 2024/01/05, 20240105 (also OFX stamps such as
    20240105120000.000[-5:EST]), 01/05/2024, 1/5/24, 05.01.2024 (always day
    first), 05-Jan-2024, 5 Jan 2024, Jan 5, 2024 and January 5 2024. Slashed
    dates are month first unless `dayfirst`. Raises ValueError, or returns
    `default` when one is given."""
    try:
        return _parse_date(text, dayfirst)
    except (ValueError, TypeError, AttributeError):
        if default is _RAISE:
            raise ValueError("not a date: %r" % (text,))
        return default


@functools.lru_cache(maxsize=4096)
def _parse_date(text, dayfirst):
    s = str(text).strip()
    m = re.fullmatch(r"(\d{4})[-/.](\d{1,2})[-/.](\d{1,2})(?:[T ].*)?", s)
    if m:
        return _mk(m.group(1), int(m.group(2)), int(m.group(3)))
    m = re.fullmatch(r"(\d{4})(\d{2})(\d{2})(?:\d{0,6}(?:\.\d+)?)?(?:\s*\[.*\])?", s)
    if m:
        return _mk(m.group(1), int(m.group(2)), int(m.group(3)))
    m = re.fullmatch(r"(\d{1,2})\.(\d{1,2})\.(\d{2}|\d{4})", s)
    if m:
        return _mk(m.group(3), int(m.group(2)), int(m.group(1)))
    m = re.fullmatch(r"(\d{1,2})[/-](\d{1,2})[/-](\d{2}|\d{4})", s)
    if m:
        a, b, y = int(m.group(1)), int(m.group(2)), m.group(3)
        if dayfirst or a > 12:
            return _mk(y, b, a)
        return _mk(y, a, b)
    low = s.lower().replace(",", " ").replace(".", " ")
    m = re.fullmatch(r"(\d{1,2})[\s-]+([^\W\d_]+)[\s-]+(\d{2}|\d{4})", low)
    if m:
        mon = _month(m.group(2))
        return _mk(m.group(3), mon, int(m.group(1)))
    m = re.fullmatch(r"([^\W\d_]+)[\s-]+(\d{1,2})(?:st|nd|rd|th)?[\s-]+(\d{4}|\d{2})", low)
    if m:
        mon = _month(m.group(1))
        return _mk(m.group(3), mon, int(m.group(2)))
    raise ValueError("bad date")


def _month(word):
    w = word.lower()
    if w in _MONTHS:
        return _MONTHS[w]
    if w[:3] in _MONTHS and len(w) >= 3:
        full = ["january", "february", "march", "april", "may", "june", "july", "august",
                "september", "october", "november", "december"]
        if w in full or len(w) <= 4:
            return _MONTHS[w[:3]]
    raise ValueError("bad month")


def today_iso():
    """Today's date as "yyyy-MM-dd" (local time)."""
    return date.today().isoformat()


# ---------------------------------------------------------------------------
# Payees and row keys


_NOISE_PREFIXES = re.compile(
    r"^(?:(?:pos|debit card|debit|check card|checkcard|visa|purchase|card purchase|recurring|"
    r"ach|ach debit|ach credit|pos purchase|pos debit|point of sale|dbt|pmt|web|online|"
    r"preauthorized|pre-auth|authorized|withdrawal|deposit|sq|tst|sp|pp|paypal|py|in|bt|dd|"
    r"purchase authorized on \d\d/\d\d)\s*[*#:]?\s+)+", re.IGNORECASE)


def normalize_payee(payee):
    """A payee text folded for comparing: lower case, accents kept, runs of
    blanks and punctuation made one blank."""
    s = unicodedata.normalize("NFKC", str(payee or "")).casefold()
    s = re.sub(r"[^\w&'@.+-]+", " ", s)
    return " ".join(s.split())


def payee_words(payee):
    """The meaningful words of a payee: noise prefixes ("SQ *", "POS", ...) and
    words holding digits, '#' or '*' left out."""
    s = unicodedata.normalize("NFKC", str(payee or "")).strip()
    s = re.sub(r"^(?:sq|tst|sp|pp|py|bt|dd)\s*\*\s*", "", s, flags=re.IGNORECASE)
    s = _NOISE_PREFIXES.sub("", s)
    words = []
    for w in re.split(r"[\s,;/|*]+", s):
        w = w.strip(".-_:*'\"()[]")
        if not w or re.search(r"[\d#*@]", w) or "." in w.strip("."):
            if w and re.fullmatch(r"[A-Za-z]+\.(?:com|net|org|co|io)(?:\.\w+)?", w, re.IGNORECASE):
                words.append(w.casefold())
            continue
        words.append(w.casefold())
    return words


def payee_key(payee):
    """The words a new rule for `payee` should match: a known merchant's
    pattern when the payee starts with it ("SAFEWAY #1234 OAKLAND" ->
    "safeway"), else its first one or two meaningful words, else the payee
    lower-cased."""
    words = payee_words(payee)
    lead = _match_text(" ".join(words))
    for pattern, _cat in _MERCHANT_PATTERNS:
        if lead.startswith(pattern):
            return pattern.strip()
    if not words:
        return str(payee or "").strip().casefold()
    if len(words) == 1 or len(words[0]) >= 8:
        return words[0]
    return " ".join(words[:2])


def payees_match(a, b):
    """True when two payee texts may name the same charge: either is empty,
    they are equal once folded, or, unless they carry different reference
    numbers (check numbers and the like), one contains the other or they
    share a word of three letters or more."""
    na, nb = normalize_payee(a), normalize_payee(b)
    if not na or not nb or na == nb:
        return True
    nums_a, nums_b = set(re.findall(r"\d{3,}", na)), set(re.findall(r"\d{3,}", nb))
    if nums_a and nums_b and not (nums_a & nums_b):
        return False
    if na in nb or nb in na:
        return True
    wa = {w for w in payee_words(a) if len(w) >= 3}
    wb = {w for w in payee_words(b) if len(w) >= 3}
    return bool(wa & wb)


def make_key(prefix, *parts):
    """A stable row key: `prefix` ":" and a short hash of the parts."""
    import hashlib  # loads OpenSSL: only the tools that make keys pay for it, not every start of a tool
    h = hashlib.sha256("\x1f".join(str(p) for p in parts).encode("utf-8")).hexdigest()[:20]
    return ("%s:%s" % (prefix, h))[:MAX_KEY_LEN]


def feed_key(account_id, txn_id):
    """The row key of a bank-feed transaction (kept when it is filed)."""
    key = "sf:%s:%s" % (account_id, txn_id)
    if len(key) > MAX_KEY_LEN or any(c in key for c in "\r\n,\""):
        return make_key("sf", account_id, txn_id)
    return key


# ---------------------------------------------------------------------------
# Reading the ledger


def _row_amount(text):
    try:
        v = float(text)
    except (TypeError, ValueError):
        return parse_amount(text, default=0.0)
    # "nan" or "inf" typed into a ledger file would poison every total
    return money(v) if math.isfinite(v) else 0.0


def inbox_files(suffix):
    """Paths of the inbox files whose names end in `suffix`, oldest first (by name)."""
    try:
        names = sorted(n for n in os.listdir(inbox_dir()) if n.endswith(suffix) and not n.startswith("."))
    except OSError:
        return []
    return [os.path.join(inbox_dir(), n) for n in names]


def feed_account_name(account_id, fallback, accounts=None):
    """The short name of a feed account: accounts.json's name when given, else
    `fallback` (the bank's name), else the id."""
    if accounts is None:
        accounts = load_accounts()
    name = (accounts.get(account_id) or "").strip()
    return name or (fallback or "").strip() or account_id


class _FiledRow:
    """Only for its __dict__: every row read is the attribute dict of one of these. Such dicts share one table of
    keys (CPython keeps the keys of instances of one class together), so a row costs about a third of the memory of
    a dict of its own, and a large ledger is read in far less time. They are plain dicts in every other way; one key
    added later ("cat") still fits in the shared table."""

    def __init__(self, key, day, account, amount, payee, memo, category, source, statement, feed_id, kind):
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
        self.provisional = False
        self.pending = False
        self.kind = kind


def read_filed_transactions(accounts=None):
    """The filed rows of ledger/transactions.csv (see read_transactions)."""
    if accounts is None:
        accounts = load_accounts()
    kinds = RowKinds()
    try:
        f = open(transactions_path(), encoding="utf-8", errors="replace", newline="")
    except FileNotFoundError:
        return []
    # A ledger has hundreds of thousands of rows over a few hundred accounts, amounts and statements: each
    # distinct text is read once, and the cells are picked by position rather than through a dict per row.
    with f:
        reader = csv.reader(f)
        header = next(reader, None)
        if not header:
            return []
        where = {}
        for i, h in enumerate(header):
            where[h.strip().lstrip("\ufeff")] = i   # a repeated name: the last one counts, as in read_csv
        n = len(header)
        missing = n   # a short row is padded with "" up to the header, plus one cell for absent columns
        pick = operator.itemgetter(*[where.get(name, missing) for name in TRANSACTION_FIELDS])
        pad = [""] * (n + 1)
        amounts = {}
        kind_of = {}
        names = {}
        # the reader makes a new string for every cell: the texts that repeat (days, accounts, payees) are kept once
        once = {}
        keep = once.setdefault
        out = []
        add = out.append
        row = _FiledRow
        # the ledger as the tools write it: its cells are the fields in order
        as_written = [where.get(name) for name in TRANSACTION_FIELDS] == list(range(len(TRANSACTION_FIELDS)))
        width = len(TRANSACTION_FIELDS)
        for cells in reader:
            if as_written and len(cells) == width:
                key, day, account, atext, payee, memo, category, source, statement, feed_id = cells
            else:
                if len(cells) <= n:
                    if not cells or (len(cells) == 1 and not cells[0].strip()):
                        continue
                    cells += pad[len(cells):]
                else:
                    cells = cells[:n] + pad[:1]
                key, day, account, atext, payee, memo, category, source, statement, feed_id = pick(cells)
            day, account, payee, statement = keep(day, day), keep(account, account), keep(payee, payee), \
                keep(statement, statement)
            if memo:
                memo = keep(memo, memo)
            if category:
                category = keep(category, category)
            if feed_id:
                feed_id = keep(feed_id, feed_id)
                shown = names.get((feed_id, account))
                if shown is None:
                    shown = names[(feed_id, account)] = feed_account_name(feed_id, account, accounts)
                account = shown
            amount = amounts.get(atext)
            if amount is None:
                amount = amounts[atext] = _row_amount(atext)
            kind = kind_of.get((statement, account))
            if kind is None:
                kind = kind_of[(statement, account)] = kinds(statement, account)
            add(row(key, day, account, amount, payee, memo, category, keep(source, source) or "statement", statement,
                    feed_id, kind).__dict__)
    return out


def read_inbox_transactions(accounts=None):
    """The bank feed's rows in the inbox, newest pull first winning per key,
    as transaction dicts with provisional True and `pending` set."""
    if accounts is None:
        accounts = load_accounts()
    kinds = RowKinds()
    by_key = {}
    for path in inbox_files(TRANSACTIONS_SUFFIX):
        for r in read_csv(path):
            key = r.get("key", "")
            if not key:
                continue
            name = feed_account_name(r.get("account_id", ""), r.get("account", ""), accounts)
            by_key[key] = {
                "key": key,
                "date": r.get("date", ""),
                "account": name,
                "amount": _row_amount(r.get("amount", "")),
                "payee": r.get("payee", ""),
                "memo": r.get("memo", ""),
                "category": "",
                "source": "feed",
                "statement": "",
                "feed_id": r.get("account_id", ""),
                "provisional": True,
                "pending": str(r.get("pending", "")).lower() in ("1", "true", "yes"),
                "kind": kinds("", name),
            }
    return list(by_key.values())


class DuplicateFinder:
    """Finds rows already in a ledger. Each ledger row can stand for at most one
    new row, so two equal purchases on one day stay two rows. A new row matches
    a ledger row of the same account, date and amount whose payee may be the
    same (payees_match)."""

    def __init__(self, rows):
        self._pool = {}
        self._by_key = {}
        for r in rows:
            self._pool.setdefault((r["account"], r["date"], cents(r["amount"])), []).append(r)
            if r.get("key"):
                self._by_key[r["key"]] = r

    def take(self, row):
        """Return the ledger row `row` duplicates (and use it up), or None. A
        ledger row with the same key is the duplicate whatever it says."""
        same = self._by_key.pop(row.get("key") or "", None) if row.get("key") else None
        if same is not None:
            self._remove(same)
            return same
        bucket = self._pool.get((row["account"], row["date"], cents(row["amount"])))
        if not bucket:
            return None
        for i, cand in enumerate(bucket):
            if payees_match(cand.get("payee", ""), row.get("payee", "")):
                self._by_key.pop(cand.get("key") or "", None)
                return bucket.pop(i)
        return None

    def _remove(self, r):
        bucket = self._pool.get((r["account"], r["date"], cents(r["amount"])), [])
        for i, cand in enumerate(bucket):
            if cand is r:
                del bucket[i]
                return


def provisional_rows(filed=None, accounts=None):
    """The inbox rows not yet filed: rows whose key is not in the ledger and that
    do not repeat a filed row (DuplicateFinder)."""
    if accounts is None:
        accounts = load_accounts()
    inbox = read_inbox_transactions(accounts)
    if not inbox:
        return []   # no feed rows: spare indexing a large ledger for nothing
    if filed is None:
        filed = read_filed_transactions(accounts)
    keys = {r["key"] for r in filed}
    finder = DuplicateFinder(filed)
    out = []
    for r in sorted(inbox, key=lambda r: (r["date"], r["key"])):
        if r["key"] in keys:
            continue
        if finder.take(r) is not None:
            continue
        out.append(r)
    return out


def read_transactions(include_provisional=True):
    """Every ledger row as a list of dicts sorted by date (stable), each with:
    key, date ("yyyy-MM-dd"), account, amount (float, money out negative),
    payee, memo, category (the hand category or ""), source ("statement",
    "feed"), statement (id or ""), feed_id, provisional (bool: a feed row not
    yet filed), pending (bool). With include_provisional the feed inbox's rows
    that are not filed yet are included."""
    accounts = load_accounts()
    rows = read_filed_transactions(accounts)
    if include_provisional:
        rows = rows + provisional_rows(rows, accounts)
    rows.sort(key=operator.itemgetter("date"))
    return rows


# ---------------------------------------------------------------------------
# What the pages need beyond the rows: each row's kind, plausible dates, and
# which months the ledger covers whole


class RowKinds:
    """The kind of account a ledger row belongs to: "card" or "bank". A
    statement's row takes the kind recorded with its statement; a row of the
    bank feed (or of a statement no longer listed) the kind of its account.
    The built-in Refund category needs it: money in on a card is a refund."""

    def __init__(self):
        self._by_statement = {}
        for r in read_csv(statements_path()):
            kind = (r.get("kind") or "").strip().lower()
            if r.get("id") and kind in ("card", "bank"):
                self._by_statement[r["id"]] = kind
        self._by_account = {}
        self._tav = None

    def __call__(self, statement, account):
        kind = self._by_statement.get(statement) if statement else None
        if kind:
            return kind
        kind = self._by_account.get(account)
        if kind is None:
            if self._tav is None:
                try:
                    self._tav = load_tav()
                except TavError:
                    self._tav = {}
            kind = self._by_account[account] = "card" if account_kind(account, "", self._tav) == "credit" else "bank"
        return kind


_ISO_DAY = re.compile(r"\d{4}-\d{2}-\d{2}")


def plausible_day(text, today=None):
    """True for a "yyyy-MM-dd" date from 1900 to the end of next year. A row
    dated otherwise (a hand-edited 9999-12-31) is left off the pages."""
    if not isinstance(text, str) or len(text) != 10 or not _ISO_DAY.fullmatch(text):
        return False
    try:
        d = date.fromisoformat(text)
    except ValueError:
        return False
    year = int((today or today_iso())[:4])
    return 1900 <= d.year <= year + 1


def _month_days(ym):
    y, m = int(ym[:4]), int(ym[5:7])
    first = date(y, m, 1)
    nxt = date(y + (m == 12), m % 12 + 1, 1)
    return first.isoformat(), (nxt - timedelta(days=1)).isoformat()


def ledger_span(rows, statements=None):
    """The first and last day the ledger covers, as "yyyy-MM-dd" (or None,
    None): its rows' dates, widened by the periods of the imported
    statements."""
    # each distinct day checked once: a large ledger has many rows a day
    days = [d for d in {r.get("date") for r in rows} if plausible_day(d)]
    if statements is None:
        statements = read_csv(statements_path())
    for st in statements:
        for f in ("start", "end"):
            if plausible_day(st.get(f)):
                days.append(st[f])
    if not days:
        return None, None
    return min(days), max(days)


def complete_months(rows, today, statements=None):
    """The months ("yyyy-MM", newest first) before today's month that the
    ledger covers from their first day to their last: an average over them is
    not pulled down by a month whose statements start on the 14th."""
    first, last = ledger_span(rows, statements)
    if first is None:
        return []
    out = []
    y, m = int(first[:4]), int(first[5:7])
    this = today[:7]
    while True:
        ym = "%04d-%02d" % (y, m)
        if ym >= this:
            break
        start, end = _month_days(ym)
        if start >= first and end <= last:
            out.append(ym)
        y, m = (y + 1, 1) if m == 12 else (y, m + 1)
    out.reverse()
    return out


# ---------------------------------------------------------------------------
# Balances


def account_kind(name, hint="", tav=None):
    """Guess an account's kind: "credit", "savings" or "checking". `hint` may be
    "card"/"credit"/"bank"/"savings"/"checking"; tav.json's cards are credit."""
    h = (hint or "").strip().lower()
    if h in ("card", "credit"):
        return "credit"
    if h in ("savings", "checking", "investment", "loan"):
        return h
    if name in card_names(tav):
        return "credit"
    low = (name or "").lower()
    if re.search(r"visa|master ?card|amex|american express|discover|credit|card", low):
        return "credit"
    if "saving" in low:
        return "savings"
    return "checking"


def latest_balances():
    """The newest known balance of every account:
    {account: {"balance": float, "date": "yyyy-MM-dd", "kind": "checking" |
    "savings" | "credit" | ..., "source": text}}. Read from ledger/balances.csv
    and the newest inbox *-simplefin-balances.csv (named through
    accounts.json); for one account the later date wins, and on the same date
    the feed wins."""
    try:
        tav = load_tav()
    except TavError:
        tav = {}
    out = {}
    for r in read_csv(balances_path()):
        name = r.get("account", "")
        d = parse_date(r.get("date", ""), default=None)
        bal = parse_amount(r.get("balance", ""), default=None)
        if not name or d is None or bal is None:
            continue
        prev = out.get(name)
        if prev is None or d >= prev["date"]:
            out[name] = {"balance": bal, "date": d,
                         "kind": account_kind(name, r.get("kind", ""), tav),
                         "source": r.get("source", "") or "typed"}
    files = inbox_files(BALANCES_SUFFIX)
    if files:
        accounts = load_accounts()
        for r in read_csv(files[-1]):
            fid = r.get("id", "")
            if not fid or fid.startswith("#"):
                continue
            name = feed_account_name(fid, r.get("name", "") or r.get("account", ""), accounts)
            d = parse_date(r.get("date", ""), default=None) or ""
            bal = parse_amount(r.get("balance", ""), default=None)
            if bal is None:
                continue
            prev = out.get(name)
            if prev is None or d >= prev["date"]:
                out[name] = {"balance": bal, "date": d,
                             "kind": account_kind(name, "", tav), "source": "feed"}
    return out


# ---------------------------------------------------------------------------
# Categorization

TRANSFER = "Transfer"
CC_PAYMENT = "CC Payment"
INCOME = "Income"
UNCATEGORIZED = "Uncategorized"

# Built-in merchant table: (pattern, category). Patterns are whole words of the
# folded payee; the first that occurs wins.
BUILTIN_MERCHANTS = [
    ("whole foods", "Groceries"), ("trader joe", "Groceries"), ("trader joe's", "Groceries"),
    ("safeway", "Groceries"), ("kroger", "Groceries"), ("aldi", "Groceries"), ("lidl", "Groceries"),
    ("publix", "Groceries"), ("wegmans", "Groceries"), ("sprouts", "Groceries"), ("heb", "Groceries"),
    ("h-e-b", "Groceries"), ("food lion", "Groceries"), ("giant eagle", "Groceries"), ("meijer", "Groceries"),
    ("albertsons", "Groceries"), ("vons", "Groceries"), ("ralphs", "Groceries"), ("tesco", "Groceries"),
    ("sainsbury", "Groceries"), ("sainsbury's", "Groceries"), ("waitrose", "Groceries"), ("asda", "Groceries"),
    ("instacart", "Groceries"), ("grocery", "Groceries"), ("supermarket", "Groceries"),
    ("market basket", "Groceries"), ("stop & shop", "Groceries"), ("hannaford", "Groceries"),
    ("shell", "Gas"), ("chevron", "Gas"), ("exxon", "Gas"), ("exxonmobil", "Gas"), ("mobil", "Gas"),
    ("texaco", "Gas"), ("arco", "Gas"), ("valero", "Gas"), ("sunoco", "Gas"),
    ("bp", "Gas"), ("citgo", "Gas"), ("marathon petro", "Gas"), ("speedway", "Gas"), ("wawa", "Gas"),
    ("sheetz", "Gas"), ("circle k", "Gas"), ("gas station", "Gas"), ("fuel", "Gas"),
    ("starbucks", "Coffee"), ("dunkin", "Coffee"), ("peet's", "Coffee"), ("peets", "Coffee"),
    ("blue bottle", "Coffee"), ("philz", "Coffee"), ("coffee", "Coffee"), ("cafe", "Coffee"),
    ("mcdonald's", "Dining"), ("mcdonalds", "Dining"), ("chipotle", "Dining"), ("subway", "Dining"),
    ("burger king", "Dining"), ("wendy's", "Dining"), ("taco bell", "Dining"), ("domino's", "Dining"),
    ("pizza", "Dining"), ("doordash", "Dining"), ("grubhub", "Dining"), ("uber eats", "Dining"),
    ("ubereats", "Dining"), ("postmates", "Dining"), ("restaurant", "Dining"), ("sweetgreen", "Dining"),
    ("panera", "Dining"), ("chick-fil-a", "Dining"), ("deliveroo", "Dining"), ("just eat", "Dining"),
    ("uber", "Transport"), ("lyft", "Transport"), ("bart", "Transport"), ("clipper", "Transport"),
    ("mta", "Transport"), ("metro", "Transport"), ("parking", "Transport"), ("transit", "Transport"),
    ("tfl", "Transport"), ("amtrak", "Travel"),
    ("united airlines", "Travel"), ("delta air", "Travel"), ("american airlines", "Travel"),
    ("southwest", "Travel"), ("jetblue", "Travel"), ("alaska air", "Travel"), ("airbnb", "Travel"),
    ("hotel", "Travel"), ("marriott", "Travel"), ("hilton", "Travel"), ("expedia", "Travel"),
    ("airplanes", "Travel"), ("airline", "Travel"),
    ("amazon", "Shopping"), ("amzn", "Shopping"), ("target", "Shopping"), ("walmart", "Shopping"),
    ("costco", "Shopping"), ("ebay", "Shopping"), ("etsy", "Shopping"), ("best buy", "Shopping"),
    ("ikea", "Home"), ("home depot", "Home"), ("lowe's", "Home"), ("lowes", "Home"),
    ("netflix", "Subscriptions"), ("spotify", "Subscriptions"), ("hulu", "Subscriptions"),
    ("disney plus", "Subscriptions"), ("disney+", "Subscriptions"), ("apple.com", "Subscriptions"),
    ("itunes", "Subscriptions"), ("youtube premium", "Subscriptions"), ("hbo max", "Subscriptions"),
    ("patreon", "Subscriptions"), ("audible", "Subscriptions"), ("dropbox", "Subscriptions"),
    ("comcast", "Phone & Internet"), ("xfinity", "Phone & Internet"), ("verizon", "Phone & Internet"),
    ("at&t", "Phone & Internet"), ("t-mobile", "Phone & Internet"), ("sprint", "Phone & Internet"),
    ("spectrum", "Phone & Internet"), ("vodafone", "Phone & Internet"),
    ("pg&e", "Utilities"), ("pge", "Utilities"), ("con edison", "Utilities"), ("coned", "Utilities"),
    ("duke energy", "Utilities"), ("water", "Utilities"), ("electric", "Utilities"), ("edison", "Utilities"),
    ("cvs", "Health"), ("walgreens", "Health"), ("pharmacy", "Health"), ("rite aid", "Health"),
    ("kaiser", "Health"), ("dental", "Health"), ("doctor", "Health"),
    ("geico", "Insurance"), ("state farm", "Insurance"), ("allstate", "Insurance"),
    ("progressive", "Insurance"), ("insurance", "Insurance"),
    ("atm", "Cash"), ("cash withdrawal", "Cash"),
    ("overdraft", "Fees"), ("service charge", "Fees"), ("monthly fee", "Fees"), ("late fee", "Fees"),
    ("interest charge", "Fees"), ("finance charge", "Fees"), ("fee", "Fees"),
    ("payroll", "Income"), ("direct dep", "Income"), ("salary", "Income"), ("paycheck", "Income"),
    ("interest paid", "Income"), ("interest earned", "Income"), ("dividend", "Income"),
    ("rent", "Rent"), ("mortgage", "Rent"),
]

REFUND = "Refund"

BUILTIN_CATEGORIES = sorted({c for _p, c in BUILTIN_MERCHANTS} | {TRANSFER, CC_PAYMENT, INCOME, REFUND, UNCATEGORIZED})

_CC_PAYMENT_RE = re.compile(
    r"payment\s*(?:-\s*)?thank\s*you|thank\s*you\s*for\s*(?:your\s*)?payment|autopay|auto\s*pay|"
    r"credit\s*(?:card|crd)\s*(?:e?-?pay|payment|pmt)|card\s*payment|\bepay(?:ment)?\b|e-payment|"
    r"payment\s*received|pagamento\s*recebido|\b(?:chase|amex|american express|discover|citi|capital one|"
    r"barclaycard|synchrony|wells fargo card)\b.*\b(?:pmt|payment|pymt|epay)\b", re.IGNORECASE)
_TRANSFER_RE = re.compile(
    r"\btransfer\b|\btrnsfr\b|\bxfer\b|\bxfr\b|\bto savings\b|\bfrom savings\b|\bto checking\b|"
    r"\bfrom checking\b|\binternal\s+tfr\b|\bvirement\b|\bumbuchung\b", re.IGNORECASE)


def _number(v):
    return isinstance(v, (int, float)) and not isinstance(v, bool) and math.isfinite(v)


def position_value(p):
    """A held position's value: its "value", else shares times price, else 0.
    Numbers that are not finite count as nothing."""
    if _number(p.get("value")):
        return float(p["value"])
    shares, price = p.get("shares"), p.get("price")
    if _number(shares) and _number(price) and math.isfinite(shares * price):
        return float(shares * price)
    return 0.0


def read_holdings():
    """holdings.json read tolerantly: {account: [snapshot, ...]} oldest first,
    each snapshot {"date": "yyyy-MM-dd", "source": text, "positions": [dict]}.
    Snapshots without a date or a positions list, and positions that are not
    objects, are left out; a missing or broken file gives {}."""
    try:
        with open(os.path.join(data_root(), "holdings.json"), encoding="utf-8-sig") as fh:
            data = json.load(fh)
    except (OSError, ValueError):
        return {}
    out = {}
    if not isinstance(data, dict):
        return out
    for account, snaps in data.items():
        if not isinstance(snaps, list):
            continue
        good = [{"date": s["date"][:10],
                 "source": s.get("source") if isinstance(s.get("source"), str) else "",
                 "positions": [p for p in s["positions"] if isinstance(p, dict)]}
                for s in snaps
                if isinstance(s, dict) and isinstance(s.get("date"), str) and isinstance(s.get("positions"), list)]
        if good:
            out[account] = sorted(good, key=lambda s: s["date"])
    return out


def holdings_totals():
    """{account: (total, date, source)} from the latest snapshot of each
    investment account, the total rounded to cents."""
    return {account: (money(sum(position_value(p) for p in snaps[-1]["positions"])),
                      snaps[-1]["date"], snaps[-1]["source"])
            for account, snaps in read_holdings().items()}


def load_rules():
    """The person's rules from rules.json as a list of {"match", "category"}
    dicts in file order (match lower-cased). A missing or broken file gives []."""
    try:
        with open(rules_path(), encoding="utf-8-sig") as f:
            data = json.load(f)
    except (OSError, ValueError, RecursionError):
        return []
    items = data.get("rules") if isinstance(data, dict) else data
    out = []
    for r in items if isinstance(items, list) else []:
        if isinstance(r, dict) and isinstance(r.get("match"), str) and isinstance(r.get("category"), str):
            m = r["match"].strip().casefold()
            if m:
                out.append({"match": m, "category": r["category"].strip()})
    return out


def load_rules_document():
    """rules.json as it stands, for changing it: (document, its list of rules).
    A missing file gives a new document. A file that cannot be read whole
    (broken JSON, not UTF-8, nested too deeply, not a regular file, no list
    of rules) raises TavError saying why: saving over it would lose the
    person's rules."""
    path = rules_path()
    try:
        raw = read_regular_file(path, 16 * 1024 * 1024)
    except FileNotFoundError:
        doc = {"rules": []}
        return doc, doc["rules"]
    except (OSError, TavError) as e:
        raise TavError("rules.json cannot be read (%s); nothing was changed" % _why(e))
    try:
        text = raw.decode("utf-8")
        if text.startswith("\ufeff"):
            text = text[1:]
        data = json.loads(text)
    except (UnicodeDecodeError, json.JSONDecodeError, RecursionError) as e:
        raise TavError("rules.json cannot be read (%s); nothing was changed" % _why(e))
    if isinstance(data, list):
        data = {"rules": data}
    if not isinstance(data, dict) or not isinstance(data.get("rules", []), list):
        raise TavError("rules.json cannot be read (it holds no list of rules); nothing was changed")
    data.setdefault("rules", [])
    return data, data["rules"]


def save_rules_document(doc):
    write_atomic(rules_path(), json.dumps(doc, indent=2, ensure_ascii=False) + "\n")


def save_rules(rules):
    """Write rules.json atomically: {"rules": [...]}."""
    write_atomic(rules_path(), json.dumps({"rules": rules}, indent=2, ensure_ascii=False) + "\n")


def _match_text(text):
    """Folded text padded with blanks, for whole-word merchant matching."""
    s = unicodedata.normalize("NFKC", str(text or "")).casefold()
    return " " + " ".join(re.sub(r"[^\w&'+-]+", " ", s).split()) + " "


_MERCHANT_PATTERNS = [(_match_text(p), c) for p, c in BUILTIN_MERCHANTS]


def builtin_category(payee):
    """The built-in merchant table's category for `payee`, or ""."""
    return _builtin_category(payee if isinstance(payee, str) else str(payee or ""))


@functools.lru_cache(maxsize=1 << 16)
def _builtin_category(payee):
    # a ledger names the same merchants over and over: each text is looked up in the table once
    text = _match_text(payee)
    for pattern, cat in _MERCHANT_PATTERNS:
        if pattern in text:
            return cat
    return ""


def categorize(row, rules):
    """The category of a ledger row (a dict with at least payee and amount;
    category, memo, account and kind are used when present).

    In this order: a hand category stands; then the person's rules (the
    payee, or the memo, contains the rule's words, case-insensitively; the
    longest match wins, then the earlier rule); then card payments ("CC
    Payment") and moves between one's own accounts ("Transfer"); then the
    built-in merchant table; money in becomes "Income"; else "Uncategorized"."""
    hand = (row.get("category") or "").strip()
    if hand:
        return hand
    payee = row.get("payee") or ""
    memo = row.get("memo") or ""
    text = (payee + " " + memo).casefold()
    best = None
    for r in rules:
        m = r.get("match", "")
        if m and m.casefold() in text:
            if best is None or len(m) > len(best["match"]):
                best = r
    if best is not None:
        return best["category"]
    both = payee + " " + memo
    if _CC_PAYMENT_RE.search(both):
        return CC_PAYMENT
    if _TRANSFER_RE.search(both):
        return TRANSFER
    cat = builtin_category(payee) or builtin_category(memo)
    if cat:
        if cat == INCOME and float(row.get("amount") or 0) < 0:
            return UNCATEGORIZED
        return cat
    try:
        amount = float(row.get("amount") or 0)
    except (TypeError, ValueError):
        amount = 0.0
    if amount > 0:
        kind = (row.get("kind") or "").lower()
        if kind in ("card", "credit"):
            return REFUND
        return INCOME
    return UNCATEGORIZED


def is_spending(category):
    """False for categories that are not spending (Transfer, CC Payment, Income)."""
    return category not in (TRANSFER, CC_PAYMENT, INCOME)


def categories_in_use():
    """Hand categories typed into the ledger, sorted."""
    return sorted({r.get("category", "").strip() for r in read_csv(transactions_path())} - {""})


def json_dumps(value):
    """Compact JSON for tool replies: UTF-8 text, no NaN or Infinity."""
    return json.dumps(value, ensure_ascii=False, allow_nan=False)
