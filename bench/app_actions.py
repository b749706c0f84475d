#!/usr/bin/python3
"""What a person waits for in the running application, at 100k and 1M ledger rows (not a test: it prints figures).

  bench/app_actions.py                             # 100k and 1M rows, 3 runs each, medians
  bench/app_actions.py --sizes 100000 --runs 5 --launch-only
  bench/app_actions.py --app OLD/build/bin/purslet --app build/bin/purslet   # two builds, turn about
  bench/app_actions.py --keep DIR --verbose        # keep the folders for the next run; tell each step

Each size: a real (not demo) data folder with the demo's plan, statements, rules, cards, budget and holdings
(scripts/make_demo.py) and a bank statement of N rows imported beside them, every page rendered. Every run starts the
application on a fresh copy of that folder, under an Xvfb of its own, with its settings in a throwaway home (the
caches of fonts, shaders and the web engine kept from run to run, as on a person's computer, and filled by one untimed
run first), and drives it from outside as a person would: clicks and keys through xdotool.

Where to click is found by what a control is, never by where it once was: the run has a session D-Bus of its own with
the desktop's accessibility bus beside it (at-spi-bus-launcher), and the application, started with Qt's bridge on
(QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1) and the web engine's pages in it (QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY=1),
publishes there what a screen reader reads: every window, tab, menu item, button, field and page element with its
role, its name and its place on the screen. The bench finds "the push button Create card in the window New card" and
clicks the middle of it; a window that moved, a button that changed rows or a tab that was added does not stop it.
Nothing in the application knows about the bench: a person with a screen reader gets the same tree.

A step that cannot find its control stops there and names the control it looked for; a timed action after which
nothing on the page was redrawn says so. Both are told on standard error, marked in the table ("!" and "?") and make
the exit status 1: no time is printed for something other than the action.

What is timed is what a person sees. Xvfb keeps its screen in a file (-fbdir), which the bench reads every 10 ms:
  shown   launch to the first pixels of the main window;
  today   launch to the Today page on screen with its content: the last change of the page before the refresh that a
          real folder runs at start has finished;
  render  launch to the end of that refresh (its tools done; Today looks the same after it, as nothing changed);
  the actions: from the click to the last change of the page once the tools have rewritten its file, finished, and
          the pixels have settled for 2 s. The budget editor shows no sign of being filled: it counts as filled at
          the later of its last change and the end of the tools it runs.
The page is the main window's pages under the tabs (where the accessibility tree puts them); a change narrower than 4
pixels (a blinking text cursor) does not count.
The table ends with the machine's cores and its load average as the runs started and ended: on a shared machine
the same build gives other figures under other load, so compare builds in one invocation (--app twice).

Actions, in this order in every run, each once the screen has settled:
  use     "Save" in the categorize sheet: the Ledger tab, the third row's category, a new category typed
  rule    a rule saved: Settings, Categories, the same words with another category, Add rule
  card    a card saved: Actions > New Card, a name, Next, one word added and checked, Next, Create card (the Board
          shows it)
  theme   a theme chosen: from the Today tab, Settings, Appearance, the Midnight swatch (the pages drawn in it)
  import  Done after an import: Actions > Import Statements, a 40-row CSV, its account, Import, then Done (the Budget
          tab)
  budget  the budget editor opened and filled: Actions > Edit the Budget

Needs these Debian 12 packages (scripts/install-deps.sh installs them): xvfb, xdotool, dbus-daemon, at-spi2-core (the
accessibility bus) and python3-gi (Gio, which speaks D-Bus; it is there for Debian's /usr/bin/python3, which runs
this file), and the application built (scripts/build.sh). The bench says which one is missing.
"""
import argparse
import datetime as dt
import importlib.util
import json
import mmap
import os
import re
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
LAUNCHER = "/usr/libexec/at-spi-bus-launcher"


class StepFailed(Exception):
    """An action could not be driven to its timed step: a control that is not there, a window that did not open, a
    screen that did not settle. The text says what was looked for."""


class NothingDrawn(Exception):
    """A timed action after which the page did not change once its tools had finished, or whose tools never ran."""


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
# The desktop session: a D-Bus of the run's own and the accessibility bus beside it

# No service folders: nothing is started on demand, so the application's questions to desktop services (the colour
# portal, a tray) are answered at once, as on a desktop that lacks them.
BUS_CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=%s</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*"/>
    <allow receive_sender="*"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""

GI = None


def gio():
    """Gio and GLib from python3-gi, loaded on first use (the folder maker of this file runs without them)."""
    global GI
    if GI is None:
        try:
            import gi
            gi.require_version("Gio", "2.0")
            from gi.repository import Gio, GLib
        except (ImportError, ValueError):
            raise SystemExit("bench: python3-gi is missing for %s (apt install python3-gi, or run this file with "
                             "Debian's /usr/bin/python3)" % sys.executable)
        GI = (Gio, GLib)
    return GI


def connect(address):
    Gio, _GLib = gio()
    flags = Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION
    return Gio.DBusConnection.new_for_address_sync(address, flags, None, None)


def call(conn, bus, path, interface, method, args=None, timeout_ms=10000):
    """One D-Bus method call; its reply unpacked into Python values. GLib.Error when it fails."""
    Gio, _GLib = gio()
    return conn.call_sync(bus, path, interface, method, args, None, Gio.DBusCallFlags.NONE, timeout_ms,
                          None).unpack()


class Desktop:
    """The session bus and the accessibility bus a desktop session has, for one run. Each process the bench starts
    here leads a process group of its own, which the processes it starts in turn (the accessibility bus, its
    registry) join; the groups go as a whole when the run ends."""

    def __init__(self, folder, display):
        self.groups = []
        try:
            self._start(folder, display)
        except BaseException:
            self.close()
            raise

    def _start(self, folder, display):
        sockets = os.path.join(folder, "bus")
        os.makedirs(sockets, mode=0o700)
        conf = os.path.join(folder, "session-bus.conf")
        with open(conf, "w") as f:
            f.write(BUS_CONFIG % sockets)
        read, write = os.pipe()
        bus = subprocess.Popen(["dbus-daemon", "--config-file=" + conf, "--nofork", "--print-address=%d" % write],
                               pass_fds=(write,), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL, start_new_session=True)
        os.close(write)
        self.groups.append(bus)
        with os.fdopen(read) as f:
            self.address = f.readline().strip()
        if not self.address:
            raise SystemExit("bench: the session D-Bus did not start")
        runtime = os.path.join(folder, "runtime")
        os.makedirs(runtime, mode=0o700)
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": folder, "DISPLAY": display,
               "DBUS_SESSION_BUS_ADDRESS": self.address, "XDG_RUNTIME_DIR": runtime}
        self.groups.append(subprocess.Popen([LAUNCHER, "--launch-immediately", "--a11y=1"], env=env,
                                            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                            stderr=subprocess.DEVNULL, start_new_session=True))
        self.session = connect(self.address)
        # The application asks the launcher for the accessibility bus as it starts: it is there before.
        start = time.perf_counter()
        while not call(self.session, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                       "NameHasOwner", gio()[1].Variant("(s)", ("org.a11y.Bus",)))[0]:
            if time.perf_counter() - start > 20:
                raise SystemExit("bench: at-spi-bus-launcher did not come onto the session bus")
            time.sleep(0.05)
        address = call(self.session, "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress")[0]
        self.tree = Tree(connect(address))

    def close(self):
        for proc in reversed(self.groups):
            try:
                os.killpg(proc.pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
            try:
                proc.wait(10)
            except subprocess.TimeoutExpired:
                os.killpg(proc.pid, signal.SIGKILL)
                proc.wait()
        self.groups = []


# ---------------------------------------------------------------------------
# The accessibility tree (AT-SPI over D-Bus), as a screen reader reads it

ACCESSIBLE = "org.a11y.atspi.Accessible"
SHOWING = 25          # in the first word of a state set
IS_DEFAULT = 39 - 32  # in the second
WINDOWS = ("frame", "dialog", "window", "popup menu")


class Gone(Exception):
    """An element that left the tree while it was read (a window closing, a page drawn again)."""


class Tree:
    def __init__(self, conn):
        self.conn = conn

    def call(self, bus, path, interface, method, args=None):
        _Gio, GLib = gio()
        try:
            return call(self.conn, bus, path, interface, method, args)
        except GLib.Error as e:
            raise Gone(e.message)

    def application(self, pid, timeout=60):
        """The root of the application whose process is `pid`, once it has joined the registry's list."""
        _Gio, GLib = gio()
        start = time.perf_counter()
        while time.perf_counter() - start < timeout:
            try:
                apps = self.call("org.a11y.atspi.Registry", "/org/a11y/atspi/accessible/root", ACCESSIBLE,
                                 "GetChildren")[0]
            except Gone:
                apps = []
            for bus, path in apps:
                try:
                    owner = self.call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                      "GetConnectionUnixProcessID", GLib.Variant("(s)", (bus,)))[0]
                except Gone:
                    continue
                if owner == pid:
                    return Node(self, bus, path, None)
            time.sleep(0.1)
        raise StepFailed("the application did not show up on the accessibility bus within %d s (it needs Qt's "
                         "AT-SPI bridge)" % timeout)


class Node:
    """One element of the tree; what it is is read once, where it is and its state each time they are asked."""

    def __init__(self, tree, bus, path, parent):
        self.tree, self.bus, self.path, self.parent = tree, bus, path, parent
        self._role = self._name = self._description = None

    def _call(self, interface, method, args=None):
        return self.tree.call(self.bus, self.path, interface, method, args)

    def _property(self, name):
        _Gio, GLib = gio()
        return self._call("org.freedesktop.DBus.Properties", "Get", GLib.Variant("(ss)", (ACCESSIBLE, name)))[0]

    @property
    def role(self):
        if self._role is None:
            self._role = self._call(ACCESSIBLE, "GetRoleName")[0]
        return self._role

    @property
    def name(self):
        if self._name is None:
            self._name = self._property("Name")
        return self._name

    @property
    def description(self):
        if self._description is None:
            self._description = self._property("Description")
        return self._description

    def states(self):
        return self._call(ACCESSIBLE, "GetState")[0]

    def showing(self):
        return bool(self.states()[0] >> SHOWING & 1)

    def is_default(self):
        return bool(self.states()[1] >> IS_DEFAULT & 1)

    def extents(self):
        """(x, y, width, height) on the screen."""
        _Gio, GLib = gio()
        return tuple(self._call("org.a11y.atspi.Component", "GetExtents", GLib.Variant("(u)", (0,)))[0])

    def children(self):
        return [Node(self.tree, bus, path, self) for bus, path in self._call(ACCESSIBLE, "GetChildren")[0]]

    def visible_middle(self):
        """The middle of the part of it that its windows, scroll areas and page leave on the screen; None when
        none is (scrolled out of view, hidden, of no size)."""
        x0, y0, w, h = self.extents()
        x1, y1 = x0 + w, y0 + h
        up = self if self.role in WINDOWS else self.parent
        while up is not None and up.parent is not None:  # the application's root has no place
            ax, ay, aw, ah = up.extents()
            if aw > 0 and ah > 0:  # the layouts' own elements have no size
                x0, y0, x1, y1 = max(x0, ax), max(y0, ay), min(x1, ax + aw), min(y1, ay + ah)
            if up.role in WINDOWS:  # a menu that drops down is a window of its own, outside its menu bar
                break
            up = up.parent
        if x1 - x0 < 2 or y1 - y0 < 2:
            return None
        return (x0 + x1) // 2, (y0 + y1) // 2

    def __str__(self):
        return "%s %r" % (self.role, self.name)


class Control:
    """What a person looks for: a role and a name, or a field by the words beside it. `name` is the exact name, or a
    pattern looked for in the name and the description (a field's placeholder, a button's tip); `label` finds a field
    by the label just before it; `nth` counts matches in reading order; `web` looks inside the pages."""

    def __init__(self, role, name=None, label=None, nth=0, web=False):
        self.role, self.name, self.label, self.nth, self.web = role, name, label, nth, web

    def matches(self, node):
        if node.role != self.role:
            return False
        if self.name is None:
            return True
        if isinstance(self.name, str):
            return node.name == self.name
        return bool(self.name.search(node.name) or self.name.search(node.description))

    def __str__(self):
        what = "the %s" % self.role
        if isinstance(self.name, str):
            what += " %r" % self.name
        elif self.name is not None:
            what += " matching /%s/" % self.name.pattern
        if self.label:
            what += " beside the label %r" % self.label
        if self.nth:
            what = "%s (number %d)" % (what, self.nth + 1)
        return what


def showing_nodes(root, web=False):
    """The elements under `root` that are on the screen, in reading order; a page's own elements only with `web`."""
    stack = [root]
    while stack:
        node = stack.pop()
        try:
            if node is not root and not node.showing():
                continue
            yield node
            if node.role == "web document" and not web:
                continue
            stack.extend(reversed(node.children()))
        except Gone:
            continue


def find(root, control):
    """The control under `root`, or None."""
    seen = 0
    if control.label:
        labels = [n for n in showing_nodes(root, control.web) if n.role == "label" and n.name == control.label]
        for label in labels:
            try:
                after = label.parent.children()
                place = [n.path for n in after].index(label.path)
            except (Gone, ValueError):
                continue
            for node in after[place + 1:]:
                if control.matches(node):
                    if seen == control.nth:
                        return node
                    seen += 1
                    break
        return None
    for node in showing_nodes(root, control.web):
        try:
            if control.matches(node):
                if seen == control.nth:
                    return node
                seen += 1
        except Gone:
            continue
    return None


def wait_for(what, look, timeout=30):
    """What `look()` gives once it gives something; StepFailed naming `what` when nothing comes within `timeout`."""
    start = time.perf_counter()
    while True:
        try:
            found = look()
        except Gone:
            found = None
        if found is not None:
            return found
        if time.perf_counter() - start > timeout:
            raise StepFailed("%s did not appear within %d s" % (what, timeout))
        time.sleep(0.2)


# ---------------------------------------------------------------------------
# The application, driven from outside


def tool_name(pid):
    """The engine tool a python3 process runs, with its first argument ("categorize_cli.py set")."""
    try:
        with open("/proc/%s/cmdline" % pid, "rb") as f:
            argv = f.read().decode("utf-8", "replace").split("\0")
    except OSError:
        return "?"
    scripts = [i for i, a in enumerate(argv) if a.endswith(".py")]
    if not scripts:
        return "python3"
    i = scripts[0]
    return " ".join([os.path.basename(argv[i])] + [a for a in argv[i + 1:i + 2] if a and not a.startswith("/")])


class App:
    def __init__(self, binary, screen, desktop, home, cache):
        self.screen, self.desktop, self.home = screen, desktop, home
        self.env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": home, "DISPLAY": screen.display,
                    "XDG_CONFIG_HOME": os.path.join(home, ".config"), "XDG_DATA_HOME": os.path.join(home, ".local",
                                                                                                 "share"),
                    "XDG_CACHE_HOME": cache, "LANG": "C.UTF-8", "QT_QPA_PLATFORM": "xcb",
                    "TZ": os.environ.get("TZ", "UTC"), "DBUS_SESSION_BUS_ADDRESS": desktop.address,
                    "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1", "QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY": "1"}
        if os.geteuid() == 0:
            self.env["QTWEBENGINE_DISABLE_SANDBOX"] = "1"  # Chromium's sandbox refuses to run as root
        self.data = os.path.join(home, ".local", "share", "Purslet")
        self.log = open(os.path.join(home, "purslet.log"), "wb")
        self.binary = binary
        self.proc = None
        self.tools = {}
        self.root = None
        self.main = None
        self.page = None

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

    def tools_running(self):
        """Whether one of the engine tools (a python3 child of the application) is running. Each one seen is noted
        in `tools` (its process: the tool's name, when it was first and last seen) for --verbose."""
        parent = str(self.proc.pid).encode()
        running = False
        now = time.perf_counter()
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
                running = True
                if VERBOSE:
                    self.tools.setdefault(pid, [tool_name(pid), now, now])[2] = now
        return running

    def tools_since(self, t0):
        """The tools seen since t0, as "name start-end" in seconds from t0, for --verbose."""
        seen = sorted(v for v in self.tools.values() if v[2] >= t0)
        return ", ".join("%s %.2f-%.2f" % (name, first - t0, last - t0) for name, first, last in seen) or "none"

    # -- windows and controls, by what they are

    def windows(self):
        """The application's windows on the screen, newest last."""
        found = []
        for node in self.root.children():
            try:
                if node.role in WINDOWS and node.showing():
                    found.append(node)
            except Gone:
                continue
        return found

    def window(self, title, holding=None):
        """The newest window with this title (holding this control, where two share the title), or None."""
        for node in reversed(self.windows()):
            try:
                if node.name == title and (holding is None or find(node, holding) is not None):
                    return node
            except Gone:
                continue
        return None

    def wait_window(self, title, holding=None, timeout=60):
        what = "the window %r" % title + (" with %s" % holding if holding else "")
        return wait_for(what, lambda: self.window(title, holding), timeout)

    def control(self, window, control, timeout=30):
        """The control in the window once it is on the screen; StepFailed naming both when it does not come."""
        return wait_for("%s in the window %r" % (control, window.name), lambda: find(window, control), timeout)

    def xwindow(self, window):
        """The X window of one of the application's windows: its title and its place on the screen."""
        title = window.name
        place = window.extents()
        ids = self.xdotool("search", "--onlyvisible", "--pid", self.proc.pid, "--name", "^%s$" % re.escape(title))
        for wid in ids:
            out = dict(line.split("=", 1) for line in self.xdotool("getwindowgeometry", "--shell", wid))
            if tuple(int(out[k]) for k in ("X", "Y", "WIDTH", "HEIGHT")) == place:
                return wid
        if len(ids) == 1:
            return ids[0]
        raise StepFailed("no X window for the window %r at %s" % (title, place))

    def focus(self, window):
        """The keyboard to this window: without a window manager a click does not move it."""
        self.xdotool("windowfocus", "--sync", self.xwindow(window))

    def click(self, node):
        """A click in the middle of the element, the pointer then back in its corner (a pointer left over a page
        would show its hover look)."""
        try:
            middle = node.visible_middle()
        except Gone:
            middle = None
        if middle is None:
            raise StepFailed("%s is not on the screen" % node)
        self.xdotool("mousemove", middle[0], middle[1], "click", 1, "mousemove", *CORNER)

    def press(self, window, control, timeout=30):
        """The control found in the window, then clicked."""
        self.click(self.control(window, control, timeout))

    def fill(self, window, field, text):
        """A field found, clicked into and typed in."""
        self.focus(window)
        self.press(window, field)
        self.type(text)

    def menu_item(self, menu, item):
        """The main window's menu opened and the item found in it (not chosen yet)."""
        self.focus(self.main)
        self.press(self.main, Control("menu item", menu))
        return self.control(self.main, Control("menu item", item), timeout=10)

    def key(self, *keys):
        self.xdotool("key", "--delay", 60, *keys)

    def type(self, text):
        self.xdotool("type", "--delay", 30, text)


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
        self.changes = []  # when each change counted was seen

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
            self.changes.append(now)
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
    pixels have settled; NothingDrawn when nothing on screen changed after the tools finished, or when the tools
    did not finish within `timeout`. With drawn false, a view that shows what the tools read without looking
    different: the later of its last change and the end of the tools."""
    watch = Watch(screen, rects)
    try:
        return _wait_redrawn(watch, screen, app, t0, before, settle, timeout, drawn)
    finally:
        note("the page changed at %s s after the click" % (" ".join("%.2f" % (t - t0) for t in watch.changes)
                                                           or "no time"))


def _wait_redrawn(watch, screen, app, t0, before, settle, timeout, drawn):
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
                raise NothingDrawn("the tools finished %.1f s after the click, and the page did not change after "
                                   "them" % (tools_end - t0))
            return watch.last_change - t0
        if now - t0 > timeout:
            shot(screen, "timed out")
            files = ", ".join(os.path.basename(f) for f in before) or "nothing"
            raise NothingDrawn("nothing was done within %d s of the click: %s, tools %s, the page %s"
                               % (timeout, ("%s rewritten" if written else "%s not rewritten") % files,
                                  "still running" if idle_polls < 2 else "idle",
                                  "unchanged" if watch.last_change is None
                                  else "last changed %.1f s after the click" % (watch.last_change - t0)))
        time.sleep(POLL)


SHOTS = None


def shot(screen, why):
    """With --verbose and --keep, the screen as it was when a step went wrong."""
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
SETTINGS_AT = (1120, 0)       # the settings window goes here, off the main window's pages (there is no window
                              # manager: the main window sits at the top left, 1100 x 760)

COLUMNS = [("shown", "window shown"), ("today", "Today painted"), ("render", "start-up render done"),
           ("use", "\"Save\" in categorize"), ("rule", "rule saved"), ("card", "card saved"), ("theme", "theme"),
           ("import", "import's Done"), ("budget", "budget editor filled")]


def find_main(app):
    """The main window (the one with the pages' tabs) and its pages' place on the screen."""
    def look():
        for window in reversed(app.windows()):
            if window.name == "Purslet" and find(window, Control("page tab list")) is not None:
                return window
        return None
    app.main = wait_for("the main window (\"Purslet\", with the pages' tabs)", look)
    # The pages are the tab widget's stack: below the menu, the toolbar (with its busy bar) and the tabs.
    pages = app.control(app.main, Control("layered pane"))
    app.page = [pages.extents()]
    note("main window at %s, its pages at %s" % (app.main.extents(), app.page[0]))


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
    app.root = app.desktop.tree.application(app.proc.pid)
    find_main(app)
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
    """Seconds from `press` (a click) to the page drawn again (wait_redrawn)."""
    before = {path: mtime(path) for path in (os.path.join(app.data, f) for f in files)}
    t0 = time.perf_counter()
    press()
    try:
        return wait_redrawn(screen, app.page, app, t0, before, drawn=drawn)
    finally:
        note("tools after the click: " + app.tools_since(t0))


def to_tab(app, screen, tab, quiet=1.0):
    """One of the main window's tabs, and its page settled."""
    app.focus(app.main)
    app.press(app.main, Control("page tab", tab))
    wait_quiet(screen, app.page, app, quiet=quiet)


def use_in_categorize(app, screen):
    """The Ledger tab, the third row's category, a new category typed, then Save."""
    to_tab(app, screen, "Ledger", quiet=3.0)  # a big ledger page fills in steps
    page = app.control(app.main, Control("web document"))
    app.press(page, Control("section", "Change the category", nth=2, web=True))
    sheet = app.wait_window("What is this?")
    wait_quiet(screen, app.page, app, quiet=1.5, tools_first=True)  # the sheet reads the words and categories
    app.fill(sheet, Control("text", re.compile("categor", re.I)), "Bench A")
    save = app.control(sheet, Control("push button", "Save"))
    return timed(app, screen, lambda: app.click(save), ["ledger.html"])


def open_settings(app, screen, tab):
    """Settings from the application's menu, moved off the main window's pages, at one of its tabs."""
    app.click(app.menu_item("Purslet", "Settings…"))
    settings = app.wait_window("Settings")
    app.xdotool("windowmove", "--sync", app.xwindow(settings), *SETTINGS_AT)
    x, y, w, h = wait_for("the window 'Settings' at %d,%d" % SETTINGS_AT,
                          lambda: settings.extents() if settings.extents()[:2] == SETTINGS_AT else None, 10)
    px, py, pw, ph = app.page[0]
    if x < px + pw and px < x + w and y < py + ph and py < y + h:
        raise StepFailed("the window 'Settings' (%d x %d) does not fit beside the main window's pages" % (w, h))
    app.focus(settings)
    app.press(settings, Control("page tab", tab))
    wait_quiet(screen, [(x, y, w, h)], app, quiet=1.0)
    return settings


def close_window(app, window):
    app.focus(window)
    app.key("Escape")
    time.sleep(0.3)


def save_rule(app, screen):
    """Settings, Categories: the words of the rule just made with another category, then Add rule."""
    with open(os.path.join(app.data, "rules.json"), encoding="utf-8") as f:
        made = [r["match"] for r in json.load(f)["rules"] if r.get("category") == "Bench A"]
    if not made:
        raise StepFailed("the categorize sheet made no rule to change")
    settings = open_settings(app, screen, "Categories")
    app.fill(settings, Control("text", re.compile("payee", re.I)), made[0])
    app.fill(settings, Control("text", re.compile("^category$", re.I)), "Bench B")
    add = app.control(settings, Control("push button", "Add rule"))
    took = timed(app, screen, lambda: app.click(add), ["ledger.html"])
    close_window(app, settings)
    return took


def save_card(app, screen):
    """New Card: a name, Next, a word added and checked, Next, then Create card; the board shows it."""
    app.click(app.menu_item("Actions", "New Card…"))
    wizard = app.wait_window("New card")
    wait_quiet(screen, app.page, app, quiet=0.5)
    app.fill(wizard, Control("text", re.compile("^Name")), "Bench card")
    app.press(wizard, Control("push button", "Next"))
    words = app.control(wizard, Control("text", re.compile("words")))
    wait_quiet(screen, app.page, app, quiet=1.0, tools_first=True)  # the payees it suggests
    app.click(words)
    app.type("netflix")
    app.press(wizard, Control("push button", "Add"))
    app.control(wizard, Control("label", re.compile("netflix")), timeout=10)  # the rule it makes, shown
    app.press(wizard, Control("push button", "Check"))
    wait_quiet(screen, app.page, app, quiet=1.0, tools_first=True)  # the rows the word catches
    app.press(wizard, Control("push button", "Next"))
    create = app.control(wizard, Control("push button", "Create card"), timeout=10)
    return timed(app, screen, lambda: app.click(create), ["cards-summary.json"])


def choose_theme(app, screen):
    """From the Today tab, Settings, Appearance, the Midnight swatch; every page drawn again in it."""
    to_tab(app, screen, "Today")
    settings = open_settings(app, screen, "Appearance")
    swatch = app.control(settings, Control("push button", "Midnight"))
    took = timed(app, screen, lambda: app.click(swatch), ["today.html"])
    close_window(app, settings)
    return took


def import_done(app, screen):
    """Import Statements, the small statement, its account, Import; then Done (the Budget tab)."""
    app.click(app.menu_item("Actions", "Import Statements…"))
    picker = app.wait_window("Import statements", Control("text", "File name:"))
    app.fill(picker, Control("text", "File name:"), os.path.join(app.home, "small.csv"))
    app.key("Return")
    importing = Control("push button", re.compile(r"^Import \d+ files?$"))
    sheet = app.wait_window("Import statements", importing)
    wait_quiet(screen, app.page, app, quiet=1.0, tools_first=True)  # the file's dry run
    app.fill(sheet, Control("text", label="Account"), SMALL_ACCOUNT)
    app.press(sheet, Control("push button", "Import 1 file"))
    done = app.control(sheet, Control("push button", "Done"), timeout=180)
    wait_quiet(screen, app.page, app, quiet=1.5)
    with open(os.path.join(app.data, "ledger", "statements.csv"), encoding="utf-8") as f:
        if SMALL_ACCOUNT not in f.read():
            raise StepFailed("the import sheet says Done, and %r is not in the ledger" % SMALL_ACCOUNT)
    return timed(app, screen, lambda: app.click(done), ["budget.html"])


def open_budget_editor(app, screen):
    """Edit the Budget, to the editor filled with what is spent."""
    item = app.menu_item("Actions", "Edit the Budget…")
    took = timed(app, screen, lambda: app.click(item), drawn=False)
    if app.window("Your budget") is None:
        raise StepFailed("the window 'Your budget' did not open")
    return took


ACTIONS = [("use", use_in_categorize), ("rule", save_rule), ("card", save_card), ("theme", choose_theme),
           ("import", import_done), ("budget", open_budget_editor)]
FAILED, NOT_DRAWN = "!", "?"


def run_actions(app, screen, told):
    out = {}
    for key, action in ACTIONS:
        try:
            out[key] = action(app, screen)
        except (StepFailed, NothingDrawn) as e:
            out[key] = FAILED if isinstance(e, StepFailed) else NOT_DRAWN
            told("%s: %s" % (key, e))
            shot(screen, key + " failed")
            for window in app.windows():  # whatever the action left open goes, so that the next one starts clean
                if window.path != app.main.path:
                    try:
                        close_window(app, window)
                    except (StepFailed, Gone):
                        pass
            wait_quiet(screen, app.page, app, quiet=2.0)
        note("%s: %s" % (key, "%.2f s" % out[key] if isinstance(out[key], float) else out[key]))
    return out


def one_run(binary, folder, work, cache, actions, told):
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
    desktop = app = None
    try:
        desktop = Desktop(work, screen.display)
        app = App(binary, screen, desktop, home, cache)
        app.xdotool("mousemove", *CORNER)
        figures = launch(app, screen)
        if actions:
            figures.update(run_actions(app, screen, told))
        note("run: " + ", ".join("%s %s" % (k, "%.2f" % v if isinstance(v, float) else v)
                                 for k, v in figures.items()))
        return figures
    finally:
        if app:
            app.stop()
        if desktop:
            desktop.close()
        screen.close()


# ---------------------------------------------------------------------------


def check_needs(apps):
    for tool, package in (("Xvfb", "xvfb"), ("xdotool", "xdotool"), ("dbus-daemon", "dbus-daemon")):
        if not shutil.which(tool):
            raise SystemExit("bench: %s is missing (apt install %s; scripts/install-deps.sh)" % (tool, package))
    if not os.access(LAUNCHER, os.X_OK):
        raise SystemExit("bench: %s is missing (apt install at-spi2-core; scripts/install-deps.sh)" % LAUNCHER)
    gio()
    for binary in apps:
        if not os.access(binary, os.X_OK):
            raise SystemExit("bench: %s is not built (scripts/build.sh)" % binary)


def cell(figures):
    """The median of the runs' seconds, and a mark for each run that gave none."""
    got = [f for f in figures if isinstance(f, float)]
    marks = "".join(f if isinstance(f, str) else "?" for f in figures if not isinstance(f, float))
    return "%12s" % (("%.2f" % statistics.median(got) if got else "-") + marks)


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
    # Stopped from outside, the application, its desktop session and its Xvfb still go.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    apps = [os.path.abspath(p) for p in (a.app or [os.path.join(ROOT, "build", "bin", "purslet")])]
    check_needs(apps)
    tav = os.path.join(ROOT, "tav")
    scratch = tempfile.mkdtemp(prefix="purslet-actions-")
    keep = os.path.abspath(a.keep) if a.keep else scratch
    if a.verbose and a.keep:
        SHOTS = keep
    columns = COLUMNS[:3] if a.launch_only else COLUMNS
    troubles = []
    loads = []  # the machine's load as each timed run starts and ends: figures from a busy machine say so

    def told(where):
        def tell(text):
            troubles.append(text)
            print("bench: %s: %s" % (where, text), file=sys.stderr, flush=True)
        return tell

    print("%-8s %-10s %s" % ("rows", "app", " ".join("%12s" % key for key, _ in columns)), flush=True)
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
                one_run(binary, folder, work, caches[binary], False, told("%d rows, warming #%d" % (n, i + 1)))
                shutil.rmtree(work, ignore_errors=True)
            for r in range(a.runs):
                for i, binary in enumerate(apps):
                    work = os.path.join(scratch, "run-%d-%d-%d" % (n, r, i))
                    where = "%d rows, #%d, run %d" % (n, i + 1, r + 1)
                    loads.append(os.getloadavg()[0])
                    results[binary].append(one_run(binary, folder, work, caches[binary], not a.launch_only,
                                                   told(where)))
                    loads.append(os.getloadavg()[0])
                    shutil.rmtree(work, ignore_errors=True)
            for i, binary in enumerate(apps):
                cells = [cell([f.get(key) for f in results[binary]]) for key, _title in columns]
                print("%-8d %-10s %s" % (n, "#%d" % (i + 1), " ".join(cells)), flush=True)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    print("seconds, medians of %d runs; a run that gave no time is marked: %s a step whose control was not found "
          "(or whose window did not open), %s an action after which nothing on the page was redrawn"
          % (a.runs, FAILED, NOT_DRAWN))
    print("columns: " + "; ".join("%s = %s" % (key, title) for key, title in columns))
    if loads:
        print("machine: %d cores; load average (1 min) as the runs started and ended: %.1f to %.1f, median %.1f"
              % (os.cpu_count() or 0, min(loads), max(loads), statistics.median(loads)))
    if len(apps) > 1:
        print("apps: " + "; ".join("#%d %s" % (i + 1, p) for i, p in enumerate(apps)))
    if troubles:
        print("bench: %d step(s) gave no time (told above)" % len(troubles), file=sys.stderr)
        sys.exit(1)


if __name__ == "__main__":
    main()
