#!/usr/bin/env python3
"""Packs the person's data into one file for the Purslet app on a phone or tablet.

  data_transfer.py pack <output path> --from <machine name>

The file is a zip archive holding manifest.json and, where they exist, the
ledger (ledger/*.csv and the bank feed's pulls in ledger/inbox/), the plan
(tav.json), the account names (accounts.json), the cards (cards.json), the
budget (budget.json), the categorization rules (rules.json) and the holdings
(holdings.json). The bank link in the home folder's .config/purslet never goes
in: only files below the data folder are read, and only those named here. A
symbolic link among them (a file, or a folder such as ledger/) is followed
where it leads to a regular file or a folder, as a person keeps their files
linked into a synced folder; a link to nothing counts as no file. Anything
else where a file should be (a FIFO, a device, a link that loops, a file too
large or unreadable) stops the pack with a line naming it: what is packed is
all there is, never less with a summary that says otherwise. A file that is
one of the bank feed's own files (the same device and inode as a file in
.config/purslet), whatever its name or the links on its way, stops the pack
the same way. The packed file itself may not be written inside the data
folder, nor through a link into it.

The archive is written next to the output path and renamed over it (mode
0600), while the data folder's lock is held so that no import or filing
changes the ledger half-way through. The last line printed is the summary:

  {"files": n, "transactions": n, "statements": n, "bytes": n,
   "has_budget": bool, "has_feed": bool}

On failure the last line is the reason and the status is not 0.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import csv  # noqa: E402
import errno  # noqa: E402
import io  # noqa: E402
import json  # noqa: E402
import stat  # noqa: E402
import zipfile  # noqa: E402
from datetime import datetime, timezone  # noqa: E402

import tavlib  # noqa: E402

USAGE = "usage: data_transfer.py pack OUTPUT --from MACHINE"

FORMAT = "purslet-data"
FORMAT_VERSION = 1

# Top-level files of the data folder that travel, in archive order.
DATA_FILES = ["tav.json", "accounts.json", "cards.json", "budget.json", "rules.json", "holdings.json"]
LEDGER_FILES = ["transactions.csv", "statements.csv", "balances.csv"]

# A data file larger than this is not something the person typed or the tools wrote.
MAX_FILE_BYTES = 512 * 1024 * 1024
# The application stops the tool after 60 seconds: waiting for the ledger a little less leaves time to say why.
LOCK_WAIT_SECONDS = 50


def private_files():
    """(device, inode) of every file in the bank feed's folder: the access link, its state, and any file the
    feed tool is writing there. A file missing or gone meanwhile is not one."""
    found = set()
    folder = tavlib.config_dir()
    try:
        names = os.listdir(folder)
    except OSError:
        return found
    for name in names:
        path = os.path.join(folder, name)
        for follow in (False, True):
            try:
                st = os.stat(path, follow_symlinks=follow)
            except OSError:
                continue
            if stat.S_ISREG(st.st_mode):
                found.add((st.st_dev, st.st_ino))
    return found


def _shown(shown):
    # the application reads the summary from the first "{": no line before it may hold one
    return tavlib.clean_text(shown).replace("{", "(").replace("}", ")")


def _missing(folder_fd, name):
    """Whether nothing is at `name` in the folder `folder_fd`: no entry, or a link that leads to nothing (a file
    a synced folder has not brought yet, or one the tools removed through its link)."""
    try:
        os.stat(name, dir_fd=folder_fd)
        return False
    except FileNotFoundError:
        return True
    except OSError:
        return False


def _open_folder(folder_fd, name, shown):
    """A descriptor of the folder `name` in the folder `folder_fd`, a link to one followed; None when there is
    none. Anything else there is refused, named."""
    if _missing(folder_fd, name):
        return None
    try:
        return os.open(name, os.O_RDONLY | os.O_DIRECTORY | os.O_NONBLOCK | getattr(os, "O_CLOEXEC", 0),
                       dir_fd=folder_fd)
    except OSError as e:
        if e.errno == errno.ENOTDIR:
            raise tavlib.TavError("%s is not a folder; nothing was packed" % _shown(shown))
        raise tavlib.TavError("could not read %s: %s" % (_shown(shown), e.strerror or e))


def _read(folder_fd, name, shown, private):
    """The bytes of the file `name` in the folder `folder_fd` (a link followed to a regular file, wherever it
    lies), or None when there is none. Anything that cannot be packed whole (no regular file, one of the bank
    feed's `private` files by any name, too large, unreadable) is refused, named: a pack never leaves out what
    it says it holds."""
    if _missing(folder_fd, name):
        return None
    shown = _shown(shown)

    def not_the_feeds(st):
        if (st.st_dev, st.st_ino) in private:
            raise tavlib.TavError("%s is one of the bank feed's private files, which never leave this computer"
                                  % shown)

    try:
        return tavlib.read_regular_file(name, MAX_FILE_BYTES, shown, dir_fd=folder_fd, check=not_the_feeds)
    except FileNotFoundError:
        return None
    except tavlib.TavError as e:
        raise tavlib.TavError("%s; nothing was packed" % e)
    except OSError as e:
        raise tavlib.TavError("could not read %s: %s; nothing was packed" % (shown, e.strerror or e))


def _count_rows(data):
    """Data rows of a CSV file (header not counted); 0 for an unreadable one."""
    if not data:
        return 0
    try:
        rows = csv.reader(io.StringIO(data.decode("utf-8-sig")))
        with tavlib.long_cells():
            return max(0, sum(1 for row in rows if row) - 1)
    except (UnicodeDecodeError, csv.Error):
        return 0


def collect():
    """[(archive name, bytes)] of everything that travels, in archive order."""
    items = []
    private = private_files()
    root = os.open(tavlib.data_root(), os.O_RDONLY | os.O_DIRECTORY | getattr(os, "O_CLOEXEC", 0))
    folders = [root]
    try:
        for name in DATA_FILES:
            data = _read(root, name, name, private)
            if data is not None:
                items.append((name, data))
        ledger = _open_folder(root, "ledger", "ledger/")
        if ledger is None:
            return items
        folders.append(ledger)
        for name in LEDGER_FILES:
            data = _read(ledger, name, "ledger/" + name, private)
            if data is not None:
                items.append(("ledger/" + name, data))
        inbox = _open_folder(ledger, "inbox", "ledger/inbox/")
        if inbox is None:
            return items
        folders.append(inbox)
        for name in sorted(os.listdir(inbox)):
            if not name.endswith(".csv") or name.startswith("."):
                continue
            data = _read(inbox, name, "ledger/inbox/" + name, private)
            if data is not None:
                items.append(("ledger/inbox/" + name, data))
        return items
    finally:
        for fd in folders:
            os.close(fd)


def inside_data_folder(path):
    """True when `path` (its folder's links resolved), or the file a write of it replaces, lies in the data
    folder."""
    root = os.path.realpath(tavlib.data_root())
    for each in (path, tavlib.written_path(path)):
        target = os.path.join(os.path.realpath(os.path.dirname(each)), os.path.basename(each))
        if target == root or target.startswith(root.rstrip(os.sep) + os.sep):
            return True
    return False


def pack(output, machine):
    output = os.path.abspath(output)
    folder = os.path.dirname(output)
    if not os.path.isdir(folder):
        raise tavlib.TavError("no such folder: %s" % folder)
    if os.path.isdir(output):
        raise tavlib.TavError("a folder is in the way: %s" % output)
    if inside_data_folder(output):
        raise tavlib.TavError("the packed file cannot go inside the data folder; choose a place outside it")

    # the lock lives in the ledger folder: anything else in its place is named before the lock is asked for
    root = os.open(tavlib.data_root(), os.O_RDONLY | os.O_DIRECTORY | getattr(os, "O_CLOEXEC", 0))
    try:
        ledger = _open_folder(root, "ledger", "ledger/")
        if ledger is not None:
            os.close(ledger)
    finally:
        os.close(root)
    with tavlib.ledger_lock(timeout=LOCK_WAIT_SECONDS):
        items = collect()

    names = [n for n, _ in items]
    by_name = dict(items)
    transactions = _count_rows(by_name.get("ledger/transactions.csv"))
    statements = _count_rows(by_name.get("ledger/statements.csv"))
    has_budget = "budget.json" in by_name
    has_feed = any(n.startswith("ledger/inbox/") for n in names)
    if not has_feed and by_name.get("ledger/transactions.csv"):
        try:
            text = by_name["ledger/transactions.csv"].decode("utf-8-sig")
            with tavlib.long_cells():
                has_feed = any(r.get("source") == "feed" for r in csv.DictReader(io.StringIO(text)))
        except (UnicodeDecodeError, csv.Error):
            pass

    manifest = {
        "format": FORMAT,
        "version": FORMAT_VERSION,
        "from": machine,
        "created": datetime.now(timezone.utc).strftime("%Y-%m-%dT%H:%M:%SZ"),
        "files": names,
        "transactions": transactions,
        "statements": statements,
    }

    packed = io.BytesIO()
    with zipfile.ZipFile(packed, "w", compression=zipfile.ZIP_DEFLATED) as zf:
        zf.writestr("manifest.json", json.dumps(manifest, indent=2, ensure_ascii=False) + "\n")
        for name, data in items:
            zf.writestr(name, data)
    tavlib.write_atomic(output, packed.getvalue())

    return {
        "files": len(items) + 1,
        "transactions": transactions,
        "statements": statements,
        "bytes": os.path.getsize(output),
        "has_budget": has_budget,
        "has_feed": has_feed,
    }


def main(argv):
    tavlib.setup_stdout()
    if len(argv) >= 1 and argv[0] in ("-h", "--help"):
        print(USAGE)
        return 0
    if len(argv) != 4 or argv[0] != "pack" or argv[2] != "--from" or not argv[1]:
        print(USAGE)
        return 2
    output, machine = argv[1], argv[3]
    try:
        summary = pack(output, machine)
    except tavlib.TavError as e:
        tavlib.print_error("error: %s" % e, e.code)
        return 1
    except OSError as e:
        tavlib.print_error("error: could not write %s: %s" % (os.path.basename(output), e.strerror or e),
                           "write-failed")
        return 1
    print("packed %d files" % summary["files"])
    print(json.dumps(summary))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
