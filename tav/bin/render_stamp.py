"""What one process of a render leaves for the generators run after it.

The engine runs every generator of a sequence one after another, each in a process of its own, and names the
sequence and this run of it in PURSLET_RENDER_SEQUENCE and PURSLET_RENDER_RUN. Reading and categorizing the ledger
and starting an interpreter are most of a render's time, so the first generator of a sequence also draws the pages
of the generators after it, from the one reading, and leaves ledger/.pages-stamp.json: the run, what the pages were
drawn from, and per generator its reply and the files it wrote. A later generator of the same run whose inputs are
still exactly those and whose files are still the ones written gives that reply and stops; anything else (another
run, a changed input, a file touched since, a stamp it cannot read) and it draws its pages itself, as it would
alone. Without the two variables every generator draws its own pages.

A later generator asks here before it loads anything else (page_start calls reply_if_fresh), so a page already
drawn costs little more than starting the interpreter: this module needs only os, sys, time and the cache module,
and the stamp is lines of plain text rather than JSON (loading the json module alone would double the time of such
a reply).

What the pages are drawn from is every file of the data folder but the pages and the caches, wherever its links
lead, each known as the cache module knows an input (a file that had just changed when the key was taken, by its
bytes too), the day, the theme, the tools' code and where they run. The stamp is a cache file: a damaged one fails
its sum and is not used.

The stamp also says which pages were drawn last from what, in any run and any theme: when a run finds the data
folder, the day, the tools and the rest as they were when those pages were drawn, and the pages untouched since,
their files need only the theme block swapped (the block is the only part of a page that follows the theme), which
is what choosing a theme asks for.

The stamp, one item a line, in the cache module's frame:
  purslet-pages 4
  taken <when the keys were taken, in nanoseconds>
  run <the run id, hex of its UTF-8>
  key <what the pages were drawn from, as inputs_key gives it>
  page <generator> <status> <its reply, hex of the UTF-8> <each file written: hex of its path:its identity>...
  base <what every page is drawn from but the theme, as drawn_key gives it>
  drawn <generator> <theme, hex of its UTF-8> <status> <its reply> <each file written>...
  crc32 <the sum>
"""
import os
import sys
import time

from tavlib import cache

GENERATORS = ("gen_today.py", "gen_spend_calendar.py", "gen_ledger.py", "gen_cards.py", "gen_holdings.py",
              "gen_accounts.py", "gen_budget.py")
STAMP_NAME = ".pages-stamp.json"
PAGE_OUTPUTS = ("ledger-data.json", "cards-summary.json", "today.json")


def module_of(script):
    """The module a generator script runs: gen_budget.py runs budget_page."""
    return script[len("gen_"):-len(".py")] + "_page"


_MONTH_DAYS = (31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31)


def _plain_day(text):
    """`text` when it is a day written "yyyy-MM-dd" (as datetime would give it back), else None: told without
    loading the datetime module, which would be most of a later generator's reply."""
    if len(text) != 10 or text[4] != "-" or text[7] != "-" or not text.isascii():
        return None
    y, m, d = text[:4], text[5:7], text[8:]
    if not (y + m + d).isdigit():
        return None
    y, m, d = int(y), int(m), int(d)
    if y < 1 or not 1 <= m <= 12:
        return None
    leap = m == 2 and y % 4 == 0 and (y % 100 != 0 or y % 400 == 0)
    return text if 1 <= d <= _MONTH_DAYS[m - 1] + leap else None


def today():
    """Today as "yyyy-MM-dd". $PURSLET_TODAY stands in for the clock where a test needs a fixed day."""
    forced = os.environ.get("PURSLET_TODAY", "").strip()
    if forced and _plain_day(forced):
        return forced
    if forced:
        import datetime   # loaded only here: a later generator's reply needs no more than the clock
        try:
            return datetime.date.fromisoformat(forced).isoformat()
        except ValueError:
            pass
    return time.strftime("%Y-%m-%d")


def data_root():
    root = os.environ.get("PURSLET_ROOT", "")
    return os.path.abspath(root) if root else os.getcwd()


def stamp_path():
    return os.path.join(data_root(), "ledger", STAMP_NAME)


def file_stamp(path):
    """What a page file written is, to tell later whether it is still the one written."""
    try:
        return cache.identity(path)
    except OSError:
        return None


def sequence():
    """(run id, generator names) of the sequence this process is part of, or ("", [])."""
    run_id = os.environ.get("PURSLET_RENDER_RUN", "").strip()
    names = os.environ.get("PURSLET_RENDER_SEQUENCE", "").split()
    if not run_id or not names or len(set(names)) != len(names) or any(n not in GENERATORS for n in names):
        return "", []
    return run_id, names


def is_output(rel, is_folder=False):
    """A file a generator writes, or one of the caches (these stamps, the ledger's columns, .cache/, which hold
    nothing but what is drawn from the data folder's own files), a lock or a temporary file being written: not
    something a page is drawn from."""
    folder, name = os.path.split(rel)
    if is_folder:
        return rel == ".cache"
    if name.startswith((".pages-", ".columns")) or name.endswith(".lock") or \
            (name.startswith(".") and name.endswith(".tmp")):
        return True
    if folder == "":
        return name.endswith(".html") or name in PAGE_OUTPUTS
    return folder == "cards" and name.endswith(".html")


def inputs():
    """[(path below the data folder, identity)] of every file a page may be drawn from: all of the data folder but
    the pages and caches, wherever its links lead."""
    return cache.inputs_below(data_root(), is_output)


def _code():
    return cache.code_identity(os.path.dirname(os.path.abspath(__file__)))


def inputs_key(names, theme, files):
    """Everything the pages of a sequence are drawn from, as one line of text: every input file (`files`, as
    cache.Digests gives them: identity and the digest of one that had just changed), the day, the theme, the tools'
    code and where they run (the folder, HOME, LANG, the person's money and day forms, the interpreter)."""
    place = [data_root(), os.environ.get("HOME", ""), os.environ.get("LANG", ""), sys.version,
             os.environ.get("PURSLET_MONEY", ""),    # the person's money forms: every page writes its amounts in them
             os.environ.get("PURSLET_DAYS", "")]     # and their day forms, in which it writes its days
    # repr of strings, numbers and lists is exact and has no line break
    return repr([3, list(names), today(), theme, files, _code(), place])


def drawn_key(files):
    """What every page is drawn from but the theme, whatever the sequence: the key under which pages drawn in one
    run stay good for a later run (see Stamp.drawn)."""
    return inputs_key((), "", files)


_MAGIC = b"purslet-pages 4\n"


def _files_text(files):
    return ["%s:%s" % (rel.encode("utf-8").hex(), ",".join(map(str, st))) for rel, st in files]


def _files_of(items):
    out = []
    for item in items:
        rel, st = item.split(":")
        st = [int(v) for v in st.split(",")]
        if len(st) != 5:
            raise ValueError("not a file's identity")
        out.append((bytes.fromhex(rel).decode("utf-8"), st))
    return out


def _text(hexed):
    return "" if hexed == "-" else bytes.fromhex(hexed).decode("utf-8")


def stamp_text(taken, run_id, key, done, base=None, drawn=None):
    """The stamp of a run whose keys were taken at `taken`: `done` maps each generator drawn to {"status",
    "output", "files": [[rel, stamp]...]}. With `base` (drawn_key) and `drawn`, {generator: (theme, status, output,
    [[rel, stamp]...])}: the pages as last drawn from `base`, in this run or an earlier one, for a later run to take
    up (Stamp.drawn)."""
    lines = ["taken %d" % taken, "run " + run_id.encode("utf-8").hex(), "key " + key]
    for name, entry in done.items():
        if any(st is None for _rel, st in entry["files"]):
            continue   # a file written and gone again: that page is not passed on
        lines.append(" ".join(["page", name, str(int(entry["status"])), entry["output"].encode("utf-8").hex() or "-"]
                              + _files_text(entry["files"])))
    if base is not None:
        lines.append("base " + base)
        for name, (theme, status, output, files) in (drawn or {}).items():
            if any(st is None for _rel, st in files):
                continue
            lines.append(" ".join(["drawn", name, theme.encode("utf-8").hex() or "-", str(int(status)),
                                   output.encode("utf-8").hex() or "-"] + _files_text(files)))
    return "\n".join(lines) + "\n"


def write_stamp(text):
    cache.write(stamp_path(), _MAGIC, [text.encode("utf-8")])


class Stamp:
    """The stamp as the last run left it: when its keys were taken, its run, its key, its pages ({generator:
    (status, reply, [(rel, stamp)...])}), and the base and pages last drawn ({generator: (theme, status, reply,
    [(rel, stamp)...])})."""

    def __init__(self, text):
        lines = text.split("\n")
        if lines[-1] != "" or len(lines) < 4 or not lines[0].startswith("taken ") or \
                not lines[1].startswith("run ") or not lines[2].startswith("key "):
            raise ValueError("not a stamp")
        self.taken = int(lines[0][len("taken "):])
        self.run = _text(lines[1][len("run "):])
        self.key = lines[2][len("key "):]
        self.pages, self.base, self.drawn = {}, None, {}
        for line in lines[3:-1]:
            if line.startswith("base "):
                self.base = line[len("base "):]
                continue
            parts = line.split(" ")
            if parts[0] == "page" and self.base is None and len(parts) >= 4 and parts[1] in GENERATORS:
                self.pages[parts[1]] = (int(parts[2]), _text(parts[3]), _files_of(parts[4:]))
            elif parts[0] == "drawn" and self.base is not None and len(parts) >= 5 and parts[1] in GENERATORS:
                self.drawn[parts[1]] = (_text(parts[2]), int(parts[3]), _text(parts[4]), _files_of(parts[5:]))
            else:
                raise ValueError("not a line of a stamp")


def read_stamp():
    """The stamp the last run left, when it is whole; else None."""
    try:
        body = cache.read_cache(stamp_path(), _MAGIC)
        return None if body is None else Stamp(bytes(body).decode("utf-8"))
    except Exception:  # noqa: BLE001 - a stamp that cannot be read is no stamp: the pages are drawn
        return None


def fresh_reply(prog, run_id, names):
    """The reply recorded for `prog` when its pages were drawn in this run from exactly today's inputs, else None."""
    stamp = read_stamp()
    if stamp is None or stamp.run != run_id or prog not in stamp.pages:
        return None
    try:
        status, output, files = stamp.pages[prog]
        root = data_root()
        for rel, st in files:
            if file_stamp(os.path.join(root, rel)) != st:
                return None
        theme = os.environ.get("PURSLET_THEME", "")
        if stamp.key != inputs_key(names, theme, cache.Digests(root).of(inputs(), stamp.taken)):
            return None
        return status, output
    except (OSError, ValueError):
        return None


def reply_if_fresh():
    """For a generator run as a later one of a sequence: when its pages were drawn in this run already, give the
    recorded reply and exit; otherwise return and let it draw them."""
    prog = os.path.basename(sys.argv[0] or "")
    run_id, names = sequence()
    if prog not in names:
        return
    fresh = fresh_reply(prog, run_id, names)
    if fresh is not None:
        try:
            sys.stdout.reconfigure(encoding="utf-8")
        except Exception:  # noqa: BLE001 - a stream that cannot be reconfigured writes as it is
            pass
        sys.stdout.write(fresh[1])
        sys.stdout.flush()
        sys.exit(fresh[0])
