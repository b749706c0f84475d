"""The data folder's lock, and a commit of several ledger files at once.

An import or a removal changes transactions.csv, balances.csv and statements.csv together. Each new file is first
written whole beside its target; then the journal ledger/.commit.json, naming every step, is written (its rename is
the moment the change counts); then the steps run and the journal goes. Whoever next takes the lock finds a journal
and runs its steps again (each step can be repeated), or finds temporary files without a journal and removes them,
so a kill at any moment leaves the change whole or absent.

A ledger file that is a link to a regular file (kept in a synced folder, say) is written through: its new file is
written beside the file the link leads to and renamed over that, and a removal removes that file; the link stays.
The journal names the ledger file, and the file it leads to is found again whenever the steps run."""

import contextlib
import errno
import fcntl
import json
import os
import stat
import time

from .cache import clear_dead_temps
from .core import TavError, data_root, ledger_dir
from .files import (clear_temps, csv_text, linked_targets, make_private_dir, private_temp, temp_writer, write_atomic,
                    written_path)
from .outside import _why, loads_json, read_regular_file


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
            clear_dead_temps(data_root())
            yield
        finally:
            fcntl.flock(fd, fcntl.LOCK_UN)
    finally:
        os.close(fd)


@contextlib.contextmanager
def try_ledger_lock():
    """The data folder's lock for the `with` block when it is free now, for work that may as well be left
    undone: yields True when held, False when another tool holds it (nothing waits)."""
    path = os.path.join(ledger_dir(), ".lock")
    try:
        fd = os.open(path, os.O_RDWR | os.O_CREAT, 0o600)
    except OSError:
        yield False
        return
    try:
        try:
            fcntl.flock(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)
        except OSError as e:
            if e.errno not in (errno.EAGAIN, errno.EACCES, errno.EWOULDBLOCK):
                raise
            yield False
            return
        try:
            clear_dead_temps(data_root())
            yield True
        finally:
            fcntl.flock(fd, fcntl.LOCK_UN)
    finally:
        os.close(fd)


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
        # The temporary files stay open, and so locked, until the commit has run or been dropped: a clearer of the
        # folder a linked file lies in (which may be another data folder's) leaves them alone meanwhile.
        self._held = []
        self.journaled = False

    def _temp(self, data, path):
        """A new file beside the file a write of `path` replaces (written_path), holding `data`: text, bytes, or an
        iterable of texts (or bytes, as UTF-8) written one by one (a large file need not be held whole)."""
        target = written_path(path)
        fd, tmp = private_temp(os.path.dirname(target), _PENDING_PREFIX + os.path.basename(target))
        self._temps.append(tmp)
        self._held.append(fd)
        with os.fdopen(fd, "wb", closefd=False) as f:
            os.fchmod(f.fileno(), 0o600)
            if isinstance(data, (str, bytes)):
                f.write(data.encode("utf-8") if isinstance(data, str) else data)
            else:
                for text in data:
                    f.write(text.encode("utf-8") if isinstance(text, str) else text)
            f.flush()
            os.fsync(f.fileno())
        return tmp

    def _release(self):
        while self._held:
            os.close(self._held.pop())

    def replace(self, path, data):
        """The file at `path` becomes `data`."""
        name = os.path.basename(path)
        self.steps.append({"op": "replace", "file": name, "temp": os.path.basename(self._temp(data, path))})

    def replace_csv(self, path, fields, rows):
        self.replace(path, csv_text(fields, rows))

    def append(self, path, data):
        """`data` is added at the end of the file at `path` as it is now."""
        name = os.path.basename(path)
        try:
            st = os.lstat(written_path(path))
        except FileNotFoundError:
            size = 0
        else:
            # a link to a FIFO, a device or a folder has no end to add to
            if not stat.S_ISREG(st.st_mode):
                raise TavError("ledger/%s is not a regular file; nothing was changed" % name)
            size = st.st_size
        self.steps.append({"op": "append", "file": name, "size": size,
                           "temp": os.path.basename(self._temp(data, path))})

    def remove(self, path):
        self.steps.append({"op": "remove", "file": os.path.basename(path)})

    def commit(self):
        if not self.steps:
            return
        try:
            for folder in {os.path.dirname(t) for t in self._temps} | {self.folder}:
                _fsync_dir(folder)
            write_atomic(journal_path(), json.dumps({"steps": self.steps}))
            self.journaled = True
            _fsync_dir(self.folder)
            _run_journal(self.folder, self.steps)
        finally:
            if self.journaled:
                self._release()

    def abandon(self):
        """Drop the temporary files of a commit that never counted (once the
        journal is written they belong to it)."""
        if self.journaled:
            self._release()
            return
        for tmp in self._temps:
            try:
                os.unlink(tmp)
            except OSError:
                pass
        self._release()


def _run_journal(folder, steps):
    beside = set()
    for step in steps:
        target = written_path(os.path.join(folder, step["file"]))
        beside.add(os.path.dirname(target))
        temp = os.path.join(os.path.dirname(target), step["temp"]) if step.get("temp") else None
        if step["op"] == "replace":
            if os.path.exists(temp):
                os.replace(temp, target)
        elif step["op"] == "append":
            if os.path.exists(temp):
                # Never waits on a FIFO, never writes through a link that leads anywhere but to a regular file.
                try:
                    fd = os.open(target, os.O_WRONLY | os.O_CREAT | os.O_NOFOLLOW | os.O_NONBLOCK
                                 | getattr(os, "O_CLOEXEC", 0), 0o600)
                except OSError as e:
                    raise TavError("ledger/%s cannot be written (%s)" % (step["file"], _why(e)))
                try:
                    if not stat.S_ISREG(os.fstat(fd).st_mode):
                        raise TavError("ledger/%s is not a regular file" % step["file"])
                    os.ftruncate(fd, step["size"])
                    with open(temp, "rb") as f:
                        _copy_at(f.fileno(), fd, step["size"])
                    os.fsync(fd)
                finally:
                    os.close(fd)
        elif step["op"] == "remove":
            try:
                os.unlink(target)
            except FileNotFoundError:
                pass
    for each in beside:
        _fsync_dir(each)
    # An append whose data is gone is not run again, so its data can go
    # before the journal does.
    for step in steps:
        if step["op"] == "append":
            try:
                target = written_path(os.path.join(folder, step["file"]))
                os.unlink(os.path.join(os.path.dirname(target), step["temp"]))
            except FileNotFoundError:
                pass
    os.unlink(os.path.join(folder, JOURNAL_NAME))
    _fsync_dir(folder)


def _copy_at(source, target, at):
    """Write the whole file `source` into `target` from its byte `at` on: copied by the kernel where it can, so
    that the bytes need not pass through this process."""
    size = os.fstat(source).st_size
    done = 0
    try:
        while done < size:
            copied = os.copy_file_range(source, target, size - done, done, at + done)
            if not copied:
                break
            done += copied
    except (OSError, AttributeError):
        pass   # not between these files: the rest is read and written
    os.lseek(source, done, os.SEEK_SET)
    os.lseek(target, at + done, os.SEEK_SET)
    while True:
        data = os.read(source, 1 << 20)
        if not data:
            break
        view = memoryview(data)
        while view:
            view = view[os.write(target, view):]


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
    # Written only under the lock, so every one is left over now; but only names of exactly the form the tools
    # give them go.
    try:
        names = os.listdir(folder)
    except OSError:
        return
    for name in names:
        named = temp_writer(name)
        if named is not None and named[0].startswith(_PENDING_PREFIX.lstrip(".")):
            try:
                os.unlink(os.path.join(folder, name))
            except OSError:
                pass
    # Beside the file a linked ledger file leads to, in a folder other writers may share, only those of that file
    # whose writer is gone.
    for folder_there, names_there in linked_targets(folder, names).items():
        clear_temps(folder_there, only={_PENDING_PREFIX.lstrip(".") + n for n in names_there})


def settle_commit_if_needed():
    """For readers: finish a half-made commit (taking the lock) when a journal is there."""
    if os.path.exists(journal_path()):
        with ledger_lock():
            pass
