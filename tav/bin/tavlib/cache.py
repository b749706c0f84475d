"""What every cache shares: knowing that an input is as it was, the file a cache is kept in, and clearing what a
killed writer of one left behind.

Knowing an input. A file is known by its size, its modification and change times, its inode and its device, taken
of the file actually read: stat follows a link, and a linked folder on the way, wherever it leads. The change time
moves with every write and with every setting of the other times, so a file rewritten in place with its size and
modification time kept is told apart. A file's times step more coarsely than the clock, so a file changed just
before it was looked at could change again without its times moving: a file changed within that step of being
looked at (racy) is also known by the SHA-256 of its bytes. A folder's inputs are every file below it, links followed.

The file. A cache file is a line naming its kind and version, what its maker put in it, and last a line with the
CRC-32 of everything before that line. A reader takes it only when it is a regular file that starts with the line it
expects and ends with the right sum; its reader still checks every part for what it relies on, and anything raised
while a cache is read counts as no cache (the caller reads its inputs and makes the cache anew).

Clearing up. A cache, like every file the tools write, is written through a temporary file in its folder, named
after the file and the writing process, and renamed over it; a writer killed in between leaves the temporary file.
The writer holds a lock on its temporary file until the rename. The next tool to take the data folder's lock removes
those whose lock it can take, in the data folder, ai/, cards/, ledger/ and .cache/ alike, and beside the file each
link there leads to (files.clear_temps).

Only os, sys, time and zlib are loaded here (hashlib and mmap when first needed): a generator that finds its page
drawn already asks here before it loads anything else.
"""
import os
import stat as _stat_kind
import time
import zlib

RACY_NS = 3 * 10 ** 9
FINE_RACY_NS = 10 ** 8

# The last line of a cache file: "crc32 " and eight hex digits.
_SUM_HEAD = b"crc32 "
_SUM_LEN = len(_SUM_HEAD) + 9
# Files kept in memory to be read; larger ones are mapped.
_READ_LIMIT = 1 << 16


# ---------------------------------------------------------------------------------------------------------------
# Knowing an input


def identity_of(st):
    """[size, mtime, ctime, inode, device] of an os.stat result."""
    return [st.st_size, st.st_mtime_ns, st.st_ctime_ns, st.st_ino, st.st_dev]


def identity(path):
    """The identity of the file `path` names, links followed; None when there is none."""
    try:
        return identity_of(os.stat(path))
    except (FileNotFoundError, NotADirectoryError):
        return None


def racy(ident, taken):
    """Whether a file of identity `ident` looked at `taken` (time.time_ns()) could change without its identity
    changing: whether it changed within one step of its times (and of the clock that sets them) before it was
    looked at. The times' step shows in the change time the system set: one in whole tenths of a second or coarser
    (a FAT disk, or one that keeps whole seconds) has the window of RACY_NS, a finer one FINE_RACY_NS, well past the
    step of the clock the system stamps files with."""
    if ident is None:
        return False
    window = RACY_NS if ident[2] % 10 ** 8 == 0 else FINE_RACY_NS
    return max(ident[1], ident[2]) >= taken - window


def digest(data):
    import hashlib
    return hashlib.sha256(data).hexdigest()


def digest_file(path):
    """The digest of the regular file `path`; OSError for any other kind, which is never waited on or read."""
    import hashlib
    h = hashlib.sha256()
    fd = os.open(path, os.O_RDONLY | os.O_NONBLOCK | getattr(os, "O_CLOEXEC", 0))
    with os.fdopen(fd, "rb") as f:
        if not _stat_kind.S_ISREG(os.fstat(fd).st_mode):
            raise OSError("not a regular file: %s" % path)
        while True:
            chunk = f.read(1 << 20)
            if not chunk:
                break
            h.update(chunk)
    return h.hexdigest()


class FileStamp:
    """What a file was when it was read: its identity (None: there was no file), the digest of its bytes when it
    had changed just then (else None), and when it was looked at (`taken`)."""

    def __init__(self, stat, digest, taken):
        self.stat, self.digest, self.taken = stat, digest, taken

    @staticmethod
    def of(stat, digest, taken):
        """The stamp these parts of a cache make; ValueError when they are not such parts."""
        if not (stat is None or (type(stat) is list and len(stat) == 5 and all(type(v) is int for v in stat))) or \
                not (digest is None or type(digest) is str) or type(taken) is not int:
            raise ValueError("no stamp of a file")
        if digest is None and racy(stat, taken):
            raise ValueError("a stamp without the digest it needs")
        return FileStamp(stat, digest, taken)

    def parts(self):
        return [self.stat, self.digest, self.taken]

    def holds(self, path):
        """Whether the file `path` names is still the one stamped."""
        try:
            now = identity(path)
            if now != self.stat:
                return False
            if now is None or not racy(now, self.taken):
                return True
            return self.digest is not None and digest_file(path) == self.digest
        except (OSError, ValueError):
            return False

    def renewed(self, path):
        """For a stamp that holds: the stamp taken now when it needed the file's bytes and the file has not changed
        for long enough that its identity alone tells, so that the next reader need not read the bytes again; else
        this stamp."""
        if self.digest is None:
            return self
        taken = time.time_ns()
        now = identity(path)
        if now != self.stat or racy(now, taken):
            return self
        return FileStamp(now, None, taken)


def open_stamped(path):
    """The file `path` opened to be read (binary), with its stamp: (file or None when there is none, stamp of
    what was opened, its bytes when the stamp needed them else None). The bytes read are those stamped."""
    from .files import open_data_file
    taken = time.time_ns()
    try:
        f = open_data_file(path)
    except FileNotFoundError:
        return None, FileStamp(None, None, taken), None
    try:
        ident = identity_of(os.fstat(f.fileno()))
        data = None
        if racy(ident, taken):
            data = f.read()
            return f, FileStamp(ident, digest(data), taken), data
        return f, FileStamp(ident, None, taken), None
    except BaseException:
        f.close()
        raise


def stamp_of_read(path, before, taken, data):
    """The stamp of the file at `path` read as `data` (its bytes; None when there was no file), whose identity was
    `before` at `taken`, just before it was read; None when it changed while it was read."""
    if identity(path) != before:
        return None
    return FileStamp(before, digest(data) if racy(before, taken) else None, taken)


def still(f, stamp):
    """Whether the open file `f` is as `stamp` says it was when opened (it did not change while it was read)."""
    try:
        return identity_of(os.fstat(f.fileno())) == stamp.stat
    except (OSError, ValueError):
        return False


def inputs_below(root, skip=None, rel=""):
    """[(path below `root`, identity)] of every file below `root`, in name order, links to files and folders
    followed (a folder reached twice, through a loop of links, is listed once); `skip(rel, is_folder)` leaves out
    what it says yes to. A file that goes while it is looked at is listed as None."""
    out = []
    _walk(root, rel, skip, out, set())
    return out


def _walk(folder, rel, skip, out, seen):
    try:
        st = os.stat(folder)
    except OSError:
        return
    if (st.st_dev, st.st_ino) in seen:
        return
    seen.add((st.st_dev, st.st_ino))
    try:
        with os.scandir(folder) as it:
            entries = sorted(it, key=lambda e: e.name)
    except (FileNotFoundError, NotADirectoryError, PermissionError):
        return
    for entry in entries:
        name = rel + entry.name
        try:
            is_folder = entry.is_dir()   # through a link, too
        except OSError:
            is_folder = False
        if skip is not None and skip(name, is_folder):
            continue
        if is_folder:
            _walk(entry.path, name + "/", skip, out, seen)
        else:
            try:
                out.append((name, identity_of(entry.stat())))
            except OSError:
                out.append((name, None))   # a dangling link, or a file gone meanwhile


class Digests:
    """The digests of the racy ones of a list of inputs, each file read once however often it is asked for."""

    def __init__(self, root):
        self.root = root
        self.known = {}

    def of(self, files, taken):
        """`files` ([(rel, identity)]) with the digest of each that was racy at `taken` (None for the others):
        [(rel, identity, digest)]."""
        out = []
        for rel, ident in files:
            d = None
            if racy(ident, taken):
                key = (rel, tuple(ident))
                d = self.known.get(key)
                if d is None:
                    try:
                        d = digest_file(os.path.join(self.root, rel))
                    except OSError:
                        d = "-"
                    self.known[key] = d
            out.append((rel, ident, d))
        return out


def code_identity(folder, rel=""):
    """[(path below `folder`, identity)] of every file of the code in `folder`, packages included (bytecode caches
    left out): a cache made by other code is not taken."""
    return inputs_below(folder, lambda name, is_folder: is_folder and name.endswith("__pycache__"), rel)


# ---------------------------------------------------------------------------------------------------------------
# The file


def write(path, kind, parts):
    """Write the cache file `path`: the line `kind` (bytes ending in a line break), the byte strings (or arrays,
    memory views) `parts` one after another, and the line of the sum. Through a temporary file and a rename,
    private, without waiting for the disk: a file cut short by a crash fails its sum and is made anew."""
    from .files import write_through_temp

    def framed():
        crc = zlib.crc32(kind)
        yield kind
        for part in parts:
            crc = zlib.crc32(part, crc)
            yield part
        yield _SUM_HEAD + b"%08x\n" % crc

    write_through_temp(path, framed(), sync=False)


class Held:
    """A cache file as read: `body` (a memory view of what its maker put in it, the file mapped when it is large),
    and intact(), whether the sum holds."""

    def __init__(self, view, start):
        self.view = view
        self.body = view[start:len(view) - _SUM_LEN]

    def intact(self):
        view = self.view
        tail = bytes(view[len(view) - _SUM_LEN:])
        if not tail.startswith(_SUM_HEAD) or not tail.endswith(b"\n"):
            return False
        try:
            want = int(tail[len(_SUM_HEAD):-1], 16)
        except ValueError:
            return False
        return zlib.crc32(view[:len(view) - _SUM_LEN]) == want


def open_cache(path, kind):
    """The cache file `path` when it is a regular file starting with the line `kind` (its sum not checked yet:
    Held.intact), else None. Never waits on a file that is not a regular one."""
    try:
        fd = os.open(path, os.O_RDONLY | os.O_NONBLOCK | getattr(os, "O_CLOEXEC", 0) | getattr(os, "O_NOCTTY", 0))
    except OSError:
        return None
    try:
        st = os.fstat(fd)
        if not _stat_kind.S_ISREG(st.st_mode) or st.st_size < len(kind) + _SUM_LEN:
            return None
        if os.pread(fd, len(kind), 0) != kind:
            return None
        if st.st_size <= _READ_LIMIT:
            data = b""
            while len(data) < st.st_size:
                more = os.pread(fd, st.st_size - len(data), len(data))
                if not more:
                    return None
                data += more
        else:
            import mmap
            # a cache is only ever replaced by a rename, never cut or written in place: what is mapped stays whole
            data = mmap.mmap(fd, 0, access=mmap.ACCESS_READ)
        return Held(memoryview(data), len(kind))
    except (OSError, ValueError, OverflowError):
        return None
    finally:
        os.close(fd)


def first_line(view):
    """(the first line of `view` without its line break, as bytes; the memory view after it); ValueError when there
    is no line break."""
    at = 0
    while at < len(view):
        chunk = bytes(view[at:at + (1 << 16)])
        found = chunk.find(b"\n")
        if found >= 0:
            end = at + found
            return bytes(view[:end]), view[end + 1:]
        at += len(chunk)
    raise ValueError("no line")


def read_cache(path, kind):
    """The body of the cache file `path` (a memory view) when it is whole by its sum, else None."""
    held = open_cache(path, kind)
    return held.body if held is not None and held.intact() else None


# ---------------------------------------------------------------------------------------------------------------
# Clearing up

# The folders below the data folder the tools and the application write files in: the data folder itself (the pages,
# the rules), the assistant's folder, the cards' pages, the ledger, the bank feed's pulls and the caches.
TEMP_FOLDERS = ("", "ai", "cards", "ledger", os.path.join("ledger", "inbox"), ".cache")
# The temporary files of a commit: the commit's own clearing up settles them (commit.settle_commit), for its journal
# may still need them.
_COMMIT_TEMPS = ("pending-",)


def clear_dead_temps(root):
    """Remove the temporary files below the data folder `root` that no writer holds any more, named as the tools
    (and the application) name theirs, in the folders they write in and beside the files their links lead to
    (files.clear_temps); anything else is left alone, whatever its name or age. Call while holding the data folder's
    lock (a commit's temporary files are left to it)."""
    from .files import clear_temps
    for sub in TEMP_FOLDERS:
        clear_temps(os.path.join(root, sub) if sub else root, _COMMIT_TEMPS if sub == "ledger" else ())
