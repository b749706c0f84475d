#!/usr/bin/python3
"""What a person waits for in the running application, at 100k and 1M ledger rows (not a test: it prints figures).

  python3 bench/app_actions.py                             # 100k and 1M rows, 3 runs each, medians
  python3 bench/app_actions.py --sizes 100000 --runs 5 --launch-only
  python3 bench/app_actions.py --app OLD/build/bin/purslet --app build/bin/purslet   # two builds, turn about
  python3 bench/app_actions.py --keep DIR --verbose        # keep the folders for the next run; tell each step

Each size: a real (not demo) data folder with the demo's plan, statements, rules, cards, budget and holdings
(scripts/make_demo.py) and a bank statement of N rows imported beside them, every page rendered. Every run starts the
application on a fresh copy of that folder, under an Xvfb of its own, with its settings in a throwaway home (the
caches of fonts, shaders and the web engine kept from run to run, as on a person's computer, and filled by one untimed
run first), and drives it from outside as a person would: keys and clicks through xdotool. Nothing in the application
knows about it; a build's engine tools are the ones it finds itself (its source tree's tav/).

What is timed is what a person sees. Xvfb keeps its screen in a file (-fbdir), which the bench reads every 10 ms:
  shown   launch to the first pixels of the main window;
  today   launch to the Today page on screen with its content: the last change of the page before the refresh that a
          real folder runs at start has finished;
  render  launch to the end of that refresh (its tools done; Today looks the same after it, as nothing changed);
  the actions: from the click (or the key that presses the default button) to the last change of the page once the
          tools have rewritten its file, finished, and the pixels have settled for 2 s; "-" when nothing changed on
          screen after the tools finished. The budget editor shows no sign of being filled: it counts as filled at the
          later of its last change and the end of the tools it runs.
A change narrower than 4 pixels (a blinking text cursor) does not count; the toolbar's busy bar is outside the page.

Actions, in this order in every run, each once the screen has settled:
  use     "Use" in the categorize sheet: the Ledger tab, the third row's category, a new category typed, Save
  rule    a rule saved: Settings, Categories, the same words with another category, Return (Add rule)
  card    a card saved: New Card, a name, one word checked, Create card (the Board shows it)
  theme   a theme chosen: from the Today tab, Settings, Appearance, the Midnight swatch (the pages drawn in it)
  import  Done after an import: Import Statements, a 40-row CSV, an account, Import, then Done (the Budget tab)
  budget  the budget editor opened and filled: Edit the Budget

Needs Xvfb, xdotool and the application built (scripts/build.sh).
"""
import argparse
import datetime as dt
import importlib.util
import json
import mmap
import os
import shutil
import signal
import statistics
import struct
import subprocess
import sys
import tempfile
import time
import zlib

import vs_ledger

HERE = os.path.dirname(os.path.abspath(__file__))
VERBOSE = False
ROOT = os.path.dirname(HERE)
RENDER = ["gen_today.py", "gen_spend_calendar.py", "gen_ledger.py", "gen_cards.py", "gen_holdings.py",
          "gen_accounts.py", "gen_budget.py"]
BIG_ACCOUNT = "Everyday"
SMALL_ACCOUNT = "Bench savings"


class StepFailed(Exception):
    """An action could not be driven to its timed step (a window that did not open, a screen that did not settle)."""


def note(text):
    if VERBOSE:
        print("  %s %s" % (time.strftime("%H:%M:%S"), text), file=sys.stderr, flush=True)


def load_make_demo():
    spec = importlib.util.spec_from_file_location("make_demo", os.path.join(ROOT, "scripts", "make_demo.py"))
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


# ---------------------------------------------------------------------------
# The data folder


def statement_csv(path, n, last):
    """A bank's CSV of n rows ending on `last`, newest first, with a running balance (so the balance check runs)."""
    with open(path, "w", encoding="utf-8") as f:
        f.write("Date,Description,Amount,Balance\n")
        f.writelines("%s,%s,%s,%s\n" % (d, p, vs_ledger.money(a), vs_ledger.money(b))
                     for d, p, a, b in reversed(vs_ledger.make_rows(n, end=last)))


def make_folder(root, rows, tav):
    """<root>/data: the demo's folder with a statement of `rows` rows imported beside its own, every page rendered;
    <root>/small.csv: the statement the import action brings in."""
    demo = load_make_demo()
    if demo.main([root, tav]) != 0:
        raise SystemExit("bench: the demo folder could not be made")
    data = os.path.join(root, "data")
    tools = demo.Tools(tav, data, os.path.join(root, "home"))
    today = dt.date.today()
    big = os.path.join(root, "everyday.csv")
    statement_csv(big, rows, today - dt.timedelta(days=2))
    reply = tools.tool("import_statements.py", big, "--json", "--account", BIG_ACCOUNT, "--bank", timeout=3600)
    try:
        ok = json.loads(reply[reply.index("{"):])["results"][0]["ok"]
    except (ValueError, KeyError, IndexError, TypeError):
        ok = False
    if ok is not True:
        raise SystemExit("bench: the %d-row statement did not go in:\n%s" % (rows, reply[-2000:]))
    os.unlink(big)
    for script in RENDER:
        tools.tool(script, timeout=3600)
    statement_csv(os.path.join(root, "small.csv"), 40, today - dt.timedelta(days=1))


# ---------------------------------------------------------------------------
# The screen: an Xvfb whose framebuffer is a file the bench reads


class Screen:
    def __init__(self, width, height, folder):
        self.width, self.height = width, height
        fb = os.path.join(folder, "fb")
        os.makedirs(fb)
        read, write = os.pipe()
        # -br: a black root, so the first pixels of a window are a change; no listening on the network.
        self.proc = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "%dx%dx24" % (width, height),
                                      "-fbdir", fb, "-br", "-nolisten", "tcp", "-noreset"],
                                     pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as f:
            number = f.readline().strip()
        if not number:
            raise SystemExit("bench: Xvfb did not start")
        self.display = ":" + number
        self.file = open(os.path.join(fb, "Xvfb_screen0"), "rb")
        self.map = mmap.mmap(self.file.fileno(), 0, access=mmap.ACCESS_READ)
        header = struct.unpack(">25I", self.map[:100])
        header_size, ncolors, self.bpl, bpp = header[0], header[19], header[12], header[11]
        if bpp != 32:
            raise SystemExit("bench: Xvfb's screen is not 32 bits a pixel")
        self.base = header_size + 12 * ncolors

    def rows(self, rect):
        """The pixel rows of a rectangle (x, y, w, h), as bytes, 4 bytes a pixel."""
        x, y, w, h = rect
        m, bpl, start = self.map, self.bpl, self.base + 4 * x
        return [m[start + r * bpl:start + r * bpl + 4 * w] for r in range(y, y + h)]

    def save_png(self, path):
        """The whole screen as a PNG (for --verbose: what was on the screen when a step went wrong)."""
        raw = bytearray()
        for row in self.rows((0, 0, self.width, self.height)):
            line = bytearray(len(row) // 4 * 3)
            line[0::3], line[1::3], line[2::3] = row[2::4], row[1::4], row[0::4]
            raw += b"\0" + line

        def chunk(kind, body):
            return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

        with open(path, "wb") as f:
            header = struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0)
            f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(raw), 3))
                    + chunk(b"IEND", b""))

    def close(self):
        self.map.close()
        self.file.close()
        self.proc.terminate()
        self.proc.wait()


def first_difference(a, b):
    """The first pixel (4 bytes) at which two rows that differ differ."""
    lo, hi = 0, len(a)
    while hi - lo > 4:
        mid = (lo + hi) // 8 * 4
        if a[lo:mid] == b[lo:mid]:
            lo = mid
        else:
            hi = mid
    return lo // 4


def changed_width(before, after):
    """How many pixels wide the change between two frames of one rectangle is (0: none)."""
    left, right = None, None
    for a, b in zip(before, after):
        if a == b:
            continue
        first = first_difference(a, b)
        last = len(a) // 4 - 1 - first_difference(a[::-1], b[::-1])
        left = first if left is None else min(left, first)
        right = last if right is None else max(right, last)
    return 0 if left is None else right - left + 1


# ---------------------------------------------------------------------------
# The application, driven from outside


class App:
    def __init__(self, binary, screen, home, cache):
        self.screen, self.home = screen, home
        self.env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": home, "DISPLAY": screen.display,
                    "XDG_CONFIG_HOME": os.path.join(home, ".config"), "XDG_DATA_HOME": os.path.join(home, ".local",
                                                                                                 "share"),
                    "XDG_CACHE_HOME": cache, "LANG": "C.UTF-8", "QT_QPA_PLATFORM": "xcb",
                    "TZ": os.environ.get("TZ", "UTC")}
        if os.geteuid() == 0:
            self.env["QTWEBENGINE_DISABLE_SANDBOX"] = "1"  # Chromium's sandbox refuses to run as root
        self.data = os.path.join(home, ".local", "share", "Purslet")
        self.log = open(os.path.join(home, "purslet.log"), "wb")
        self.binary = binary
        self.proc = None
        self.main = None

    def start(self):
        self.started = time.perf_counter()
        self.proc = subprocess.Popen([self.binary], cwd=self.home, env=self.env, stdin=subprocess.DEVNULL,
                                     stdout=self.log, stderr=subprocess.STDOUT)
        return self.started

    def stop(self):
        if self.proc and self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(20)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        self.log.close()

    def xdotool(self, *args):
        r = subprocess.run(["xdotool"] + [str(a) for a in args], env=self.env, stdout=subprocess.PIPE,
                           stderr=subprocess.DEVNULL)
        return r.stdout.decode().split()

    def window(self, name):
        """The newest visible window of the application with this exact title, or None."""
        found = self.xdotool("search", "--onlyvisible", "--pid", self.proc.pid, "--name", "^%s$" % name)
        return found[-1] if found else None

    def geometry(self, window):
        out = dict(line.split("=", 1) for line in self.xdotool("getwindowgeometry", "--shell", window))
        return (int(out["X"]), int(out["Y"]), int(out["WIDTH"]), int(out["HEIGHT"]))

    def tools_running(self):
        """Whether one of the engine tools (a python3 child of the application) is running."""
        parent = str(self.proc.pid).encode()
        for pid in os.listdir("/proc"):
            if not pid.isdigit():
                continue
            try:
                with open("/proc/%s/stat" % pid, "rb") as f:
                    stat = f.read()
            except OSError:
                continue
            comm, _, rest = stat.rpartition(b")")
            if rest.split()[1] == parent and comm.endswith(b"(python3"):
                return True
        return False

    def wait_window(self, name, timeout=60, other_than=None):
        """The application's window with this title once it is on the screen."""
        start = time.perf_counter()
        while time.perf_counter() - start < timeout:
            found = self.window(name)
            if found and found != other_than:
                return found
            time.sleep(0.05)
        raise StepFailed("the window %r did not open" % name)

    def focus(self, window):
        self.xdotool("windowfocus", "--sync", window)

    def key(self, *keys):
        self.xdotool("key", "--delay", 60, *keys)

    def type(self, text):
        self.xdotool("type", "--delay", 30, text)

    def click(self, window, x, y):
        """A click, the pointer then back in its corner (a pointer left over a page would show its hover look)."""
        self.xdotool("mousemove", "--window", window, x, y, "click", 1, "mousemove", *CORNER)


# ---------------------------------------------------------------------------
# Watching the screen

POLL = 0.01          # seconds between two looks at the pixels
TOOL_POLL = 0.05     # seconds between two looks for running tools
NARROW = 4           # a change narrower than this many pixels (a text cursor blinking) does not count
CORNER = (1919, 999) # where the pointer waits, outside every rectangle watched


class Watch:
    """Pixel changes of some rectangles of the screen from now on."""

    def __init__(self, screen, rects):
        self.screen, self.rects = screen, rects
        self.frame = self.grab()
        self.last_change = None

    def grab(self):
        rows = []
        for rect in self.rects:
            rows += self.screen.rows(rect)
        return rows

    def poll(self):
        """Looks once; True when the pixels changed (more than a text cursor) since the last look."""
        now = time.perf_counter()
        cur = self.grab()
        if cur == self.frame:
            return False
        wide = changed_width(self.frame, cur) >= NARROW
        self.frame = cur
        if wide:
            self.last_change = now
        return wide

    def has_content(self):
        """Whether the rectangles show more than a plain colour (a page with its text, not an empty view)."""
        colours = set()
        for row in self.frame[::7]:
            colours.update(row[i:i + 4] for i in range(0, len(row), 4 * 9))
            if len(colours) > 8:
                return True
        return False


def wait_quiet(screen, rects, app=None, quiet=1.0, timeout=120, tools_first=False):
    """Until the rectangles have not changed for `quiet` seconds and no tool of the application runs; with
    tools_first, only after a tool was seen running (or 5 s have passed without one)."""
    watch = Watch(screen, rects)
    start = last = time.perf_counter()
    next_tools, tools, seen = 0, False, not tools_first
    while True:
        now = time.perf_counter()
        if watch.poll():
            last = now
        if app and now >= next_tools:
            tools, next_tools = app.tools_running(), now + TOOL_POLL
            if tools:
                last, seen = now, True
        if now - last >= quiet and (seen or now - start > 5):
            return
        if now - start > timeout:
            raise StepFailed("the screen did not settle within %d s" % timeout)
        time.sleep(POLL)


def wait_redrawn(screen, rects, app, t0, before, settle=2.0, timeout=180, drawn=True):
    """Seconds from t0 to the last change of the rectangles once the application's tools have rewritten one of
    the files in `before` (their modification times before t0; without files, have run) and finished, and the
    pixels have settled; None when nothing on screen
    changed after the tools finished. With drawn false, a view that shows what the tools read without looking
    different: the later of its last change and the end of the tools."""
    watch = Watch(screen, rects)
    written = not before
    seen_tools = False
    idle_polls, tools_end, next_tools = 0, None, 0
    while True:
        now = time.perf_counter()
        watch.poll()
        if not written:
            written = any(mtime(f) != m for f, m in before.items())
        if now >= next_tools:
            next_tools = now + TOOL_POLL
            if app.tools_running():
                seen_tools, idle_polls, tools_end = True, 0, None
            else:
                idle_polls += 1
                if idle_polls == 1:
                    tools_end = now
        # Two looks in a row without a tool: the sequence is over (one generator follows the other within
        # milliseconds). Without files, a run that ends before the first look counts after a grace second.
        finished = written and idle_polls >= 2 and (seen_tools or before or now - t0 > 1.0)
        if finished and now - max(watch.last_change or t0, tools_end) >= settle:
            if not drawn:
                return max(watch.last_change or t0, tools_end) - t0
            if watch.last_change is None or watch.last_change < tools_end - TOOL_POLL:
                shot(screen, "nothing redrawn")
                return None
            return watch.last_change - t0
        if now - t0 > timeout:
            note("timed out: files written %s, tools idle for %d looks, last change %s s ago"
                 % (written, idle_polls, "-" if watch.last_change is None else "%.1f" % (now - watch.last_change)))
            shot(screen, "timed out")
            return None
        time.sleep(POLL)


SHOTS = None


def shot(screen, why):
    """With --verbose, the screen as it was when a step went wrong."""
    if SHOTS:
        path = os.path.join(SHOTS, "%s-%s.png" % (time.strftime("%H%M%S"), why.replace(" ", "-")))
        screen.save_png(path)
        note("%s: the screen is in %s" % (why, path))


def mtime(path):
    try:
        return os.stat(path).st_mtime_ns
    except OSError:
        return None


# ---------------------------------------------------------------------------
# One run: a launch and the actions, on a fresh copy of the folder

SCREEN = (1920, 1000)
TODAY_TAB = (20, 72)          # in the main window (1100 x 760, at the top left: there is no window manager)
LEDGER_CATEGORY = (655, 386)  # the third row's category on the Ledger tab
SETTINGS_AT = (1120, 0)       # the settings window is moved here, off the main window
SETTINGS_TAB = (75, 25)
RULE_WORDS = (139, 138)       # on the Categories tab
MIDNIGHT = (285, 170)         # the second swatch on the Appearance tab
CARD_NAME = (352, 141)        # in the new-card wizard
IMPORT_ACCOUNT = (185, 148)   # in the import sheet
TOP = 100                     # the menu, the toolbar (with its busy bar) and the tabs above the page

COLUMNS = [("shown", "window shown"), ("today", "Today painted"), ("render", "start-up render done"),
           ("use", "\"Use\" in categorize"), ("rule", "rule saved"), ("card", "card saved"), ("theme", "theme"),
           ("import", "import's Done"), ("budget", "budget editor filled")]


def launch(app, screen):
    """Launch to the window's first pixels, to Today painted, and to the end of the start-up render."""
    today = os.path.join(app.data, "today.html")
    before = mtime(today)
    t0 = app.start()
    whole = Watch(screen, [(0, 0, SCREEN[0] - 20, SCREEN[1] - 20)])
    while not whole.poll():
        if time.perf_counter() - t0 > 120:
            raise SystemExit("bench: no window within 120 s; the log is %s" % app.log.name)
        time.sleep(POLL)
    shown = whole.last_change - t0
    note("window shown after %.2f s" % shown)
    app.main = app.wait_window("Purslet")
    x, y, w, h = app.geometry(app.main)
    app.page = [(x, y + TOP, w, h - TOP)]
    note("main window %s at %d,%d %dx%d" % (app.main, x, y, w, h))
    watch = Watch(screen, app.page)
    changes = []  # (time, whether the page shows content after it)
    written, idle_polls, tools_end, next_tools = False, 0, None, 0
    while True:
        now = time.perf_counter()
        if watch.poll():
            changes.append((now, watch.has_content()))
        written = written or mtime(today) != before
        if now >= next_tools:
            next_tools = now + TOOL_POLL
            if app.tools_running():
                idle_polls, tools_end = 0, None
            else:
                idle_polls += 1
                if idle_polls == 1:
                    tools_end = now
        if written and idle_polls >= 2 and now - max(watch.last_change or t0, tools_end) >= 2.0:
            break
        if now - t0 > 600:
            raise SystemExit("bench: the start-up render did not end within 600 s")
        time.sleep(POLL)
    note("start-up render over after %.2f s; %d changes of the page" % (tools_end - t0, len(changes)))
    painted = [t for t, content in changes if content and t <= tools_end]
    if not painted:  # the page came after the render: its first settled look
        painted = [t for t, content in changes if content][:1]
    return {"shown": shown, "today": painted[-1] - t0 if painted else None, "render": tools_end - t0}


def timed(app, screen, press, files=(), drawn=True):
    """Seconds from `press` (a key or a click) to the page drawn again (wait_redrawn)."""
    before = {path: mtime(path) for path in (os.path.join(app.data, f) for f in files)}
    t0 = time.perf_counter()
    press()
    return wait_redrawn(screen, app.page, app, t0, before, drawn=drawn)


def use_in_categorize(app, screen):
    """The Ledger tab, the third row's category, a new category typed, then Save (Return on the default button)."""
    app.focus(app.main)
    app.click(app.main, *TODAY_TAB)
    app.key(*["ctrl+Tab"] * 5)
    wait_quiet(screen, app.page, app, quiet=3.0)  # a big ledger page fills in steps
    app.click(app.main, *LEDGER_CATEGORY)
    sheet = app.wait_window("What is this?")
    wait_quiet(screen, app.page, app, quiet=1.5, tools_first=True)  # the sheet reads the words and categories
    app.focus(sheet)
    app.key("Tab")
    app.type("Bench A")
    return timed(app, screen, lambda: app.key("Return"), ["ledger.html"])


def save_rule(app, screen):
    """Settings, Categories: the words of the rule just made with another category, Return (Add rule)."""
    with open(os.path.join(app.data, "rules.json"), encoding="utf-8") as f:
        made = [r["match"] for r in json.load(f)["rules"] if r.get("category") == "Bench A"]
    if not made:
        raise StepFailed("the categorize sheet made no rule to change")
    words = made[0]
    settings = open_settings(app, screen, 4)
    app.click(settings, *RULE_WORDS)
    app.type(words)
    app.key("Tab")
    app.type("Bench B")
    took = timed(app, screen, lambda: app.key("Return"), ["ledger.html"])
    close_settings(app, settings)
    return took


def save_card(app, screen):
    """New Card: a name, one word checked, Next, then Create card; the board shows it."""
    app.focus(app.main)
    app.key("ctrl+shift+n")
    wizard = app.wait_window("New card")
    wait_quiet(screen, app.page, app, quiet=0.5)
    app.focus(wizard)
    app.click(wizard, *CARD_NAME)
    app.type("Bench card")
    app.key("Return")
    wait_quiet(screen, app.page, app, quiet=1.0, tools_first=True)  # the payees it suggests
    app.type("netflix")
    app.key("Return", "Tab", "Tab", "space")
    wait_quiet(screen, app.page, app, quiet=1.0, tools_first=True)  # Check: the rows the word catches
    app.key("Return")
    wait_quiet(screen, app.page, app, quiet=0.5)
    _x, _y, w, h = app.geometry(wizard)
    return timed(app, screen, lambda: app.click(wizard, w - 55, h - 27), ["cards-summary.json"])


def choose_theme(app, screen):
    """From the Today tab, Settings, Appearance, the Midnight swatch; every page drawn again in it."""
    app.focus(app.main)
    app.click(app.main, *TODAY_TAB)
    wait_quiet(screen, app.page, app, quiet=1.0)
    settings = open_settings(app, screen, 5)
    took = timed(app, screen, lambda: app.click(settings, *MIDNIGHT), ["today.html"])
    close_settings(app, settings)
    return took


def import_done(app, screen):
    """Import Statements, the small statement, an account, Import; then Done (the Budget tab)."""
    app.focus(app.main)
    app.key("ctrl+shift+i")
    picker = app.wait_window("Import statements")
    wait_quiet(screen, app.page, app, quiet=0.5)
    app.type(os.path.join(app.home, "small.csv"))
    app.key("Return")
    sheet = app.wait_window("Import statements", other_than=picker)
    wait_quiet(screen, app.page, app, quiet=1.0, tools_first=True)  # the file's dry run
    app.focus(sheet)  # without a window manager a click does not move the keyboard's focus
    app.click(sheet, *IMPORT_ACCOUNT)
    app.type(SMALL_ACCOUNT)
    app.key("Return")
    wait_quiet(screen, app.page, app, quiet=1.5, tools_first=True)  # the import
    with open(os.path.join(app.data, "ledger", "statements.csv"), encoding="utf-8") as f:
        if SMALL_ACCOUNT not in f.read():
            shot(screen, "not imported")
            app.focus(sheet)
            app.key("Escape")
            return None
    app.focus(sheet)
    return timed(app, screen, lambda: app.key("Return"), ["budget.html"])


def open_budget_editor(app, screen):
    """Edit the Budget, to the editor filled with what is spent."""
    app.focus(app.main)
    took = timed(app, screen, lambda: app.key("ctrl+shift+b"), drawn=False)
    if not app.window("Your budget"):
        shot(screen, "no budget editor")
        return None
    return took


ACTIONS = [("use", use_in_categorize), ("rule", save_rule), ("card", save_card), ("theme", choose_theme),
           ("import", import_done), ("budget", open_budget_editor)]


def run_actions(app, screen):
    out = {}
    for key, action in ACTIONS:
        try:
            out[key] = action(app, screen)
        except StepFailed as e:
            note("%s: %s" % (key, e))
            shot(screen, key + " failed")
            out[key] = None
            for window in (app.window("What is this?"), app.window("New card"), app.window("Import statements"),
                           app.window("Settings")):
                if window:  # whatever the action left open goes, so that the next one starts clean
                    app.focus(window)
                    app.key("Escape")
            wait_quiet(screen, app.page, app, quiet=2.0)
        note("%s: %s" % (key, "-" if out[key] is None else "%.2f s" % out[key]))
    return out


def open_settings(app, screen, tab):
    app.focus(app.main)
    app.key("ctrl+comma")
    settings = app.wait_window("Settings")
    app.xdotool("windowmove", "--sync", settings, *SETTINGS_AT)
    app.focus(settings)
    app.click(settings, *SETTINGS_TAB)
    app.key(*["ctrl+Tab"] * tab)
    wait_quiet(screen, [(SETTINGS_AT[0], 0, SCREEN[0] - SETTINGS_AT[0] - 20, SCREEN[1] - 20)], app, quiet=1.0)
    return settings


def close_settings(app, settings):
    app.focus(settings)
    app.key("Escape")
    time.sleep(0.3)


def one_run(binary, folder, work, cache, actions):
    """A launch (and the actions) on a fresh copy of `folder`; the figures in seconds. The caches (fonts, shaders,
    the web engine's) are the application's own from one run to the next, as on a person's computer."""
    os.makedirs(work)
    home = os.path.join(work, "home")
    data = os.path.join(home, ".local", "share", "Purslet")
    shutil.copytree(os.path.join(folder, "data"), data)
    os.chmod(data, 0o700)
    shutil.copy(os.path.join(folder, "small.csv"), home)
    config = os.path.join(home, ".config", "Purslet")
    os.makedirs(config)
    with open(os.path.join(config, "Purslet.conf"), "w") as f:
        f.write("[General]\nfirstRunDone=true\nhideNumbers=false\ntickerOn=false\n")
    screen = Screen(SCREEN[0], SCREEN[1], work)
    app = App(binary, screen, home, cache)
    try:
        app.xdotool("mousemove", *CORNER)
        figures = launch(app, screen)
        if actions:
            figures.update(run_actions(app, screen))
        note("run: " + ", ".join("%s %s" % (k, "-" if v is None else "%.2f" % v) for k, v in figures.items()))
        return figures
    finally:
        app.stop()
        screen.close()


# ---------------------------------------------------------------------------


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--sizes", default="100000,1000000")
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--app", action="append",
                    help="the application to run (default build/bin/purslet); given twice or more, the builds take "
                         "turns run after run")
    ap.add_argument("--launch-only", action="store_true", help="time the launch only, not the actions")
    ap.add_argument("--verbose", action="store_true",
                    help="tell each step on standard error (with --keep, the screen is saved there where a step fails)")
    ap.add_argument("--keep", help="make the folders here and keep them (a later run with the same --keep reuses them)")
    a = ap.parse_args()
    global VERBOSE, SHOTS
    VERBOSE = a.verbose
    # Stopped from outside, the application and its Xvfb still go.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    apps = [os.path.abspath(p) for p in (a.app or [os.path.join(ROOT, "build", "bin", "purslet")])]
    for tool in ("Xvfb", "xdotool"):
        if not shutil.which(tool):
            raise SystemExit("bench: %s is missing (scripts/install-deps.sh)" % tool)
    for binary in apps:
        if not os.access(binary, os.X_OK):
            raise SystemExit("bench: %s is not built (scripts/build.sh)" % binary)
    tav = os.path.join(ROOT, "tav")
    scratch = tempfile.mkdtemp(prefix="purslet-actions-")
    keep = os.path.abspath(a.keep) if a.keep else scratch
    if a.verbose and a.keep:
        SHOTS = keep
    columns = COLUMNS[:3] if a.launch_only else COLUMNS
    print("%-8s %-10s %s" % ("rows", "app", " ".join("%12s" % key for key, _ in columns)))
    try:
        for n in [int(s) for s in a.sizes.split(",")]:
            folder = os.path.join(keep, "folder-%d" % n)
            if not os.path.isdir(os.path.join(folder, "data")):
                shutil.rmtree(folder, ignore_errors=True)
                make_folder(folder, n, tav)
            results = {binary: [] for binary in apps}
            caches = {binary: os.path.join(scratch, "cache-%d" % i) for i, binary in enumerate(apps)}
            for i, binary in enumerate(apps):  # not timed: fills the caches a person's computer would have
                work = os.path.join(scratch, "warm-%d-%d" % (n, i))
                one_run(binary, folder, work, caches[binary], False)
                shutil.rmtree(work, ignore_errors=True)
            for r in range(a.runs):
                for i, binary in enumerate(apps):
                    work = os.path.join(scratch, "run-%d-%d-%d" % (n, r, i))
                    results[binary].append(one_run(binary, folder, work, caches[binary], not a.launch_only))
                    shutil.rmtree(work, ignore_errors=True)
            for i, binary in enumerate(apps):
                cells = []
                for key, _title in columns:
                    got = [f[key] for f in results[binary] if f.get(key) is not None]
                    missing = len(results[binary]) - len(got)
                    cells.append("%12s" % (("%.2f" % statistics.median(got) if got else "-") + ("?" * missing)))
                print("%-8d %-10s %s" % (n, "#%d" % (i + 1), " ".join(cells)), flush=True)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    print("seconds, medians of %d runs; ? marks a run where nothing on screen changed after the tools finished"
          % a.runs)
    print("columns: " + "; ".join("%s = %s" % (key, title) for key, title in columns))
    if len(apps) > 1:
        print("apps: " + "; ".join("#%d %s" % (i + 1, p) for i, p in enumerate(apps)))


if __name__ == "__main__":
    main()
