"""Files: private folders, atomic writes, reading the data folder's files, and the ledger's CSV files."""

import contextlib
import csv
import errno
import fcntl
import io
import os
import re
import stat

from .amounts import fmt_amount
from .core import TavError
from .outside import MAX_INPUT_BYTES, _shown_path, _why, open_regular, read_regular_file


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


# Every temporary file the tools write is named here: ".<the file it becomes>.purslet-<the writer's process
# id>-<16 hex digits>.tmp", beside that file (its own leading dots dropped). The application names the files it
# writes the same way (platform/Files.cpp). No one writes such a name by hand, so whoever clears up after a killed
# writer takes only names of exactly this form; and a writer holds a lock (flock) on its temporary file until it is
# renamed, so a file whose lock can be taken has no writer any more, whatever process namespace the writer ran in.
# Nothing else is ever taken for ours, however old and however like a temporary file its name looks: the names the
# tools gave long ago carry no mark of ours, and a person may name a file the same way.
TEMP_SUFFIX = ".tmp"
TEMP_WORD = "purslet"
_TEMP_NAME = re.compile(r"\.(?P<file>[^./][^/]*?)\.purslet-(?P<pid>[1-9][0-9]{0,9})-[0-9a-f]{16}\.tmp\Z")


def private_temp(folder, name):
    """A new file (mode 0600) in `folder` that is to become the file `name` there, named as above and locked
    (flock) for as long as the returned descriptor stays open: (fd, path), as the tempfile module makes one. That
    module alone, with shutil, random and the compression modules it loads, would add about a tenth to the start-up
    of the tools, which start often."""
    flags = os.O_RDWR | os.O_CREAT | os.O_EXCL | getattr(os, "O_NOFOLLOW", 0) | getattr(os, "O_CLOEXEC", 0)
    lead = ".%s.%s-%d-" % (name.lstrip("."), TEMP_WORD, os.getpid())
    for _ in range(100):
        path = os.path.join(folder, lead + os.urandom(8).hex() + TEMP_SUFFIX)
        try:
            fd = os.open(path, flags, 0o600)
        except FileExistsError:
            continue
        try:
            fcntl.flock(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)
            # A clearer that opened the file before the lock was taken removes it while holding the lock: the
            # name must still be this file once the lock is ours.
            if _same_file(os.fstat(fd), path):
                return fd, path
        except OSError:
            pass
        os.close(fd)
    raise FileExistsError(errno.EEXIST, "no free temporary name", folder)


def _same_file(st, path):
    try:
        now = os.lstat(path)
    except OSError:
        return False
    return st.st_nlink > 0 and (now.st_dev, now.st_ino) == (st.st_dev, st.st_ino)


def temp_writer(name):
    """For a file name private_temp gives (or the application does): (the file it was to become, its writer's
    process id as written); else None."""
    m = _TEMP_NAME.match(name)
    if m is not None:
        return m.group("file"), int(m.group("pid"))
    return None


def remove_unheld(path):
    """Remove the regular file at `path` when no one holds its lock (a writer of private_temp's holds it until its
    rename). Whether it was removed."""
    try:
        fd = os.open(path, os.O_RDONLY | os.O_NONBLOCK | getattr(os, "O_NOFOLLOW", 0) | getattr(os, "O_CLOEXEC", 0))
    except OSError:
        return False
    try:
        st = os.fstat(fd)
        if not stat.S_ISREG(st.st_mode):
            return False
        fcntl.flock(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)
        if not _same_file(st, path):
            return False
        os.unlink(path)
        return True
    except OSError:
        return False
    finally:
        os.close(fd)


def linked_targets(folder, names):
    """{folder: {file names}} of the files that the links among `names` in `folder` lead to and that a write
    replaces there (written_path), where that lies in another folder: the writers' temporary files of a linked file
    are left beside its target, not beside the link."""
    found = {}
    for name in names:
        path = os.path.join(folder, name)
        if not os.path.islink(path):
            continue
        target = written_path(path)
        there = os.path.dirname(target)
        if target != os.path.abspath(path) and there != os.path.abspath(folder):
            found.setdefault(there, set()).add(os.path.basename(target))
    return found


def clear_temps(folder, skip=(), only=None):
    """Remove from `folder` the temporary files (named as private_temp names them) no writer holds any more; none
    for a file whose name starts with one of `skip`, and with `only` (a set of file names) none but those of the
    files named there. Without `only`, the same for the files the folder's links lead to, beside each (only that
    file's, as others' files may lie there). Nothing else is touched, whatever its name or age. The names removed."""
    try:
        with os.scandir(folder) as it:
            entries = [(e.name, e.is_symlink()) for e in it]
    except OSError:
        return []
    names = [n for n, _ in entries if n.startswith(".") and n.endswith(TEMP_SUFFIX)]
    removed = []
    if only is None:
        for there, files in linked_targets(folder, [n for n, link in entries if link]).items():
            clear_temps(there, skip, only=files)
    for name in sorted(names):
        named = temp_writer(name)
        if named is None or named[0].startswith(tuple(skip)) or (only is not None and named[0] not in only):
            continue
        if remove_unheld(os.path.join(folder, name)):
            removed.append(name)
    return removed


def written_path(path):
    """The file a write of `path` replaces, as the application writes through a link: the file at the end of a
    chain of symbolic links (each read against its own folder) when that is a regular file or nothing yet; `path`
    itself when it is no link, and when the chain ends at anything else (a device, a FIFO, a folder), cannot be
    read, or runs past forty links (a loop): then the link itself is replaced."""
    first = current = os.path.abspath(path)
    for _ in range(40):
        try:
            kind = os.lstat(current).st_mode
        except OSError:
            return current
        if stat.S_ISREG(kind):
            return current
        if not stat.S_ISLNK(kind):
            return first
        try:
            named = os.readlink(current)
        except OSError:
            return first
        current = os.path.normpath(os.path.join(os.path.dirname(current), named))
    return first


def write_atomic(path, data, mode=0o600):
    """Write `data` (str as UTF-8, bytes, or a list of byte strings one after another) to `path` through a
    temporary file in the same folder (private_temp) and os.replace; the file gets `mode`, private unless asked
    otherwise. The old file stays whole when anything fails."""
    if isinstance(data, str):
        data = data.encode("utf-8")
    write_through_temp(path, data if isinstance(data, list) else [data], mode)


def write_through_temp(path, parts, mode=0o600, sync=True):
    """Write the byte strings `parts` one after another to `path` through a private temporary file (private_temp)
    in the same folder and a rename; `sync` waits for the disk before the rename. A symbolic link at `path` is
    written through (written_path): the file it leads to is replaced, the link stays."""
    path = written_path(path)
    folder = os.path.dirname(path)
    make_private_dir(folder)
    fd, tmp = private_temp(folder, os.path.basename(path))
    try:
        with os.fdopen(fd, "wb") as f:
            os.fchmod(fd, mode)
            for part in parts:
                f.write(part)
            f.flush()
            if sync:
                os.fsync(fd)
            # Renamed while still locked: until then a clearer must see it held.
            os.replace(tmp, path)
    except BaseException:
        try:
            os.unlink(tmp)
        except OSError:
            pass
        raise


def read_data_file(path, limit=MAX_INPUT_BYTES):
    """The bytes of a file of the data folder (the plan, the rules, the account names, the budget, the cards, the
    ledger's CSV files): the one way the tools read them. Only a regular file of at most `limit` bytes is read; a
    FIFO, a device, a folder or a larger file raises TavError at once with a message naming it by its place in the
    data folder ("rules.json is not a regular file"), as does a file that cannot be opened. FileNotFoundError
    passes through: a missing file is the caller's to take as empty."""
    shown = _shown_path(path)
    try:
        return read_regular_file(path, limit, shown)
    except FileNotFoundError:
        raise
    except OSError as e:
        raise TavError("%s cannot be read (%s)" % (shown, _why(e)))


def open_data_file(path, limit=MAX_INPUT_BYTES):
    """A file of the data folder opened to be read (binary), for a reader that reads it as it goes: refused, or
    passed through when missing, as read_data_file does (a FIFO is opened without waiting for a writer, then
    refused)."""
    shown = _shown_path(path)
    try:
        fd = open_regular(path, limit, shown)
    except FileNotFoundError:
        raise
    except OSError as e:
        raise TavError("%s cannot be read (%s)" % (shown, _why(e)))
    return os.fdopen(fd, "rb")


def data_text(path, limit=MAX_INPUT_BYTES):
    """The text of a file of the data folder (read_data_file), UTF-8 with or without a byte-order mark."""
    return read_data_file(path, limit).decode("utf-8-sig")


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
    it: rewriting it would lose what could not be read. A line the csv module
    cannot read (a cell past its size limit) raises TavError either way."""
    if strict:
        try:
            text = read_regular_file(path).decode("utf-8")
        except FileNotFoundError:
            return []
        except (UnicodeDecodeError, OSError, TavError) as e:
            raise TavError("%s cannot be read (%s); nothing was changed" % (_shown_path(path), _why(e)))
        return _dict_rows(path, csv.reader(io.StringIO(text, newline="")))
    try:
        text = read_data_file(path).decode("utf-8", errors="replace")
    except FileNotFoundError:
        return []
    return _dict_rows(path, csv.reader(io.StringIO(text, newline="")))


def csv_failure(path, e, reader=None):
    """The TavError for a CSV file the csv module stops reading (a cell longer
    than its limit, a stray quote), naming the file and, with its reader at
    hand, the line."""
    where = "line %d: " % reader.line_num if reader is not None else ""
    return TavError("%s cannot be read (%s%s); nothing was changed" % (_shown_path(path), where, e))


# The longest cell a reader of the data folder's CSV files takes: as long as a file read whole may be. The csv
# module's own limit (128 KiB) would make a file with one longer cell, which a writer let through, unreadable to
# every reader.
CELL_LIMIT = MAX_INPUT_BYTES


@contextlib.contextmanager
def long_cells():
    """While it lasts, the csv module reads cells up to CELL_LIMIT long."""
    before = csv.field_size_limit(CELL_LIMIT)
    try:
        yield
    finally:
        csv.field_size_limit(before)


def _dict_rows(path, reader):
    with long_cells():
        return _dict_rows_read(path, reader)


def _dict_rows_read(path, reader):
    try:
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
    except csv.Error as e:
        raise csv_failure(path, e, reader)
