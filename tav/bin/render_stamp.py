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
drawn costs little more than starting the interpreter: this module needs only os, sys and time, and the stamp is
lines of plain text rather than JSON (loading the json module alone would double the time of such a reply).

The stamp also says which pages were drawn last from what, in any run and any theme: when a run finds the data
folder, the day, the tools and the rest as they were when those pages were drawn, and the pages untouched since,
their files need only the theme block swapped (the block is the only part of a page that follows the theme), which
is what choosing a theme asks for.

The stamp, one item a line:
  purslet-pages 3
  run <the run id, hex of its UTF-8>
  key <what the pages were drawn from, as inputs_key gives it>
  page <generator> <status> <its reply, hex of the UTF-8> <each file written: hex of its path, size, mtime, inode>...
  base <what every page is drawn from but the theme, as drawn_key gives it>
  drawn <generator> <theme, hex of its UTF-8> <status> <its reply> <each file written>...
"""
import os
import sys
import time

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
    try:
        st = os.stat(path)
    except OSError:
        return None
    return [st.st_size, st.st_mtime_ns, st.st_ino]


def sequence():
    """(run id, generator names) of the sequence this process is part of, or ("", [])."""
    run_id = os.environ.get("PURSLET_RENDER_RUN", "").strip()
    names = os.environ.get("PURSLET_RENDER_SEQUENCE", "").split()
    if not run_id or not names or len(set(names)) != len(names) or any(n not in GENERATORS for n in names):
        return "", []
    return run_id, names


def is_output(rel):
    """A file a generator writes (or a lock, or one of the caches: these stamps, the ledger's columns, which hold
    nothing but what is drawn from the ledger's own files): not something a page is drawn from."""
    folder, name = os.path.split(rel)
    if name.startswith((".pages-", ".columns")) or name.endswith(".lock"):
        return True
    if folder == "":
        return name.endswith(".html") or name in PAGE_OUTPUTS
    return folder == "cards" and name.endswith(".html")


def code_stamps(folder, rel=""):
    """[(path below the tools' folder, file_stamp)] of every file of the tools' code, their packages' too (bytecode
    caches left out). A render asks for it at every start: os.scandir tells a folder from a file without a look-up
    of its own."""
    out = []
    with os.scandir(folder) as entries:
        for entry in sorted(entries, key=lambda e: e.name):
            if not entry.is_dir():
                out.append((rel + entry.name, file_stamp(entry.path)))
            elif entry.name != "__pycache__":
                out += code_stamps(entry.path, rel + entry.name + "/")
    return out


def inputs_key(names, theme=None):
    """Everything the pages of a sequence are drawn from, as one line of text: every file of the data folder but
    the pages themselves, the day, the theme ($PURSLET_THEME unless given), the tools' code and where they run (the
    folder, HOME, LANG, the interpreter)."""
    root = data_root()
    files = []
    for folder, dirs, fnames in os.walk(root):
        dirs.sort()
        for n in sorted(fnames):
            rel = os.path.relpath(os.path.join(folder, n), root)
            if not is_output(rel):
                files.append((rel, file_stamp(os.path.join(folder, n))))
    code = code_stamps(os.path.dirname(os.path.abspath(__file__)))
    if theme is None:
        theme = os.environ.get("PURSLET_THEME", "")
    place = [root, os.environ.get("HOME", ""), os.environ.get("LANG", ""), sys.version]
    # repr of strings, numbers and lists is exact and has no line break
    return repr([2, list(names), today(), theme, files, code, place])


def drawn_key():
    """What every page is drawn from but the theme, whatever the sequence: the key under which pages drawn in one
    run stay good for a later run (see last_drawn)."""
    return inputs_key((), theme="")


_MAGIC = "purslet-pages 3"


def _files_text(files):
    return ["%s:%d:%d:%d" % (rel.encode("utf-8").hex(), st[0], st[1], st[2]) for rel, st in files]


def _files_of(items):
    out = []
    for item in items:
        rel, size, mtime, ino = item.split(":")
        out.append((bytes.fromhex(rel).decode("utf-8"), [int(size), int(mtime), int(ino)]))
    return out


def stamp_text(run_id, key, done, base=None, drawn=None):
    """The stamp of a run: `done` maps each generator drawn to {"status", "output", "files": [[rel, stamp]...]}.
    With `base` (drawn_key) and `drawn`, {generator: (theme, status, output, [[rel, stamp]...])}: the pages as last
    drawn from `base`, in this run or an earlier one, for a later run to take up (last_drawn)."""
    lines = [_MAGIC, "run " + run_id.encode("utf-8").hex(), "key " + key]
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


def last_drawn(base):
    """{generator: (theme, status, output, [(rel, stamp)...])} of the pages the stamp says were drawn from `base`
    (drawn_key), whichever run drew them and in whichever theme; {} when it says nothing of `base`, or cannot be
    read. The files may have changed since: the caller looks."""
    try:
        with open(stamp_path(), "rb") as f:
            lines = f.read().decode("utf-8").split("\n")
        if not lines or lines[0] != _MAGIC or ("base " + base) not in lines:
            return {}
        out = {}
        for line in lines[lines.index("base " + base) + 1:]:
            parts = line.split(" ")
            if len(parts) < 5 or parts[0] != "drawn" or parts[1] not in GENERATORS:
                continue
            theme = "" if parts[2] == "-" else bytes.fromhex(parts[2]).decode("utf-8")
            output = "" if parts[4] == "-" else bytes.fromhex(parts[4]).decode("utf-8")
            out[parts[1]] = (theme, int(parts[3]), output, _files_of(parts[5:]))
        return out
    except (OSError, ValueError):
        return {}


def fresh_reply(prog, run_id, names):
    """The reply recorded for `prog` when its pages were drawn in this run from exactly today's inputs, else None."""
    try:
        with open(stamp_path(), "rb") as f:
            lines = f.read().decode("utf-8").split("\n")
        if len(lines) < 4 or lines[0] != _MAGIC or lines[1] != "run " + run_id.encode("utf-8").hex():
            return None
        entry = None
        for line in lines[3:]:
            if line.startswith("base "):
                break
            parts = line.split(" ")
            if len(parts) >= 4 and parts[0] == "page" and parts[1] == prog:
                entry = parts
        if entry is None:
            return None
        status = int(entry[2])
        output = "" if entry[3] == "-" else bytes.fromhex(entry[3]).decode("utf-8")
        root = data_root()
        for rel, st in _files_of(entry[4:]):
            if file_stamp(os.path.join(root, rel)) != st:
                return None
        if lines[2] != "key " + inputs_key(names):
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
