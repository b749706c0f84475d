#!/usr/bin/python3
"""Colour themes for the rendered pages.

  theme_lib.py list --json   print the themes as one JSON array (the app reads from the first "[")
  theme_lib.py apply         restyle every rendered page in the data folder for $PURSLET_THEME

Every page carries one `<style id="pu-theme">` block holding CSS variables; the generators write it for
$PURSLET_THEME and `apply` rewrites only that block, so applying twice gives the same file.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

CLASSIC = "classic"

# Each palette: bg (page), panel, text, muted, line (rules and borders), up, down, accent, plus six chart
# series colours. "classic" follows the window's light or dark look (the system's, outside the application); the
# others are fixed.
_CLASSIC_LIGHT = {
    "bg": "#faf6ee", "panel": "#ffffff", "text": "#1a1a1a", "muted": "#6f6a5f", "line": "#e6dfd0",
    "up": "#1a7a6d", "down": "#c0392b", "accent": "#8a7f6a", "soft": "#f1ebdf",
    "series": ["#1a7a6d", "#8a7f6a", "#c0392b", "#3f6e9c", "#b8862b", "#7a5c8f"],
}
_CLASSIC_DARK = {
    "bg": "#13161d", "panel": "#1c2029", "text": "#e9e5d8", "muted": "#9a968b", "line": "#2c313c",
    "up": "#5cae83", "down": "#df715b", "accent": "#c7a866", "soft": "#242935",
    "series": ["#5cae83", "#c7a866", "#dd6a52", "#6f9fd0", "#d6a04a", "#a98bc4"],
}

THEMES = [
    {"id": CLASSIC, "name": "Classic", "dark": None, "light": _CLASSIC_LIGHT, "darkpal": _CLASSIC_DARK},
    {"id": "midnight", "name": "Midnight", "dark": True, "pal": {
        "bg": "#0f1420", "panel": "#172033", "text": "#e4e8f1", "muted": "#8d97ab", "line": "#26324a",
        "up": "#4fc3a1", "down": "#f07167", "accent": "#7aa2f7", "soft": "#1d2840",
        "series": ["#4fc3a1", "#7aa2f7", "#f07167", "#e0af68", "#bb9af7", "#7dcfff"],
    }},
    {"id": "sage", "name": "Sage", "dark": False, "pal": {
        "bg": "#f3f5ef", "panel": "#ffffff", "text": "#1f2a24", "muted": "#66736b", "line": "#dbe2d6",
        "up": "#2f7d4f", "down": "#b5473a", "accent": "#4f7a5a", "soft": "#e8ede2",
        "series": ["#2f7d4f", "#4f7a5a", "#b5473a", "#4a6fa5", "#c28b2c", "#8a6a9c"],
    }},
    {"id": "harbor", "name": "Harbor", "dark": False, "pal": {
        "bg": "#f2f5f9", "panel": "#ffffff", "text": "#17212e", "muted": "#5f6b7a", "line": "#d8e0ea",
        "up": "#167a8b", "down": "#c2453d", "accent": "#2f5d8c", "soft": "#e6ecf4",
        "series": ["#2f5d8c", "#167a8b", "#c2453d", "#d08b2c", "#6b5b95", "#3f8f5f"],
    }},
    {"id": "ember", "name": "Ember", "dark": True, "pal": {
        "bg": "#1a1412", "panel": "#241c19", "text": "#f1e6dc", "muted": "#a8998c", "line": "#3a2e29",
        "up": "#8cc084", "down": "#ff7b5c", "accent": "#e9a23b", "soft": "#2e2420",
        "series": ["#e9a23b", "#8cc084", "#ff7b5c", "#79a7d3", "#c792ea", "#e6d36b"],
    }},
]


def find(theme_id):
    for t in THEMES:
        if t["id"] == theme_id:
            return t
    return None


def current_id():
    """The theme the tools draw in: $PURSLET_THEME, "classic" when unset or unknown."""
    tid = (os.environ.get("PURSLET_THEME") or "").strip()
    return tid if find(tid) else CLASSIC


def _vars(pal):
    parts = ["--%s:%s" % (k, pal[k]) for k in ("bg", "panel", "text", "muted", "line", "up", "down", "accent", "soft")]
    parts += ["--s%d:%s" % (i + 1, c) for i, c in enumerate(pal["series"])]
    return ";".join(parts)


def theme_css(theme_id=None):
    """The CSS inside the page's `<style id="pu-theme">` block for one theme."""
    t = find(theme_id or current_id()) or find(CLASSIC)
    if t["id"] == CLASSIC:
        # The application says which look its window wears on the root element ("data-pu-scheme"); a page read
        # anywhere else follows the reader's light or dark setting.
        light, dark = _vars(t["light"]), _vars(t["darkpal"])
        return (":root{color-scheme:light dark;%s}"
                "@media (prefers-color-scheme:dark){:root:not([data-pu-scheme=light]){%s}}"
                ":root[data-pu-scheme=light]{color-scheme:light}"
                ":root[data-pu-scheme=dark]{color-scheme:dark;%s}" % (light, dark, dark))
    scheme = "dark" if t["dark"] else "light"
    return ":root{color-scheme:%s;%s}" % (scheme, _vars(t["pal"]))


THEME_BLOCK_START = '<style id="pu-theme">'
THEME_BLOCK_END = "</style>"


def theme_block(theme_id=None):
    return THEME_BLOCK_START + theme_css(theme_id) + THEME_BLOCK_END


def listing():
    out = []
    for t in THEMES:
        item = {"id": t["id"], "name": t["name"]}
        if t["id"] != CLASSIC:
            # "classic" lists neither `dark` nor `colors`: it follows the system and previews as a light/dark pair.
            p = t["pal"]
            item["dark"] = bool(t["dark"])
            item["colors"] = {"ink": p["bg"], "panel": p["panel"], "paper": p["text"],
                              "emerald": p["up"], "coral": p["down"], "gold": p["accent"]}
        out.append(item)
    return out


# The pages the generators write, relative to the data folder; card pages live under cards/.
PAGES = ["today.html", "plans.html", "budget.html", "spend-calendar.html", "ledger.html",
         "accounts.html", "holdings.html"]


def card_pages(folder):
    """The names of the card pages in `folder` (the data folder's cards/), in order; none when it cannot be read."""
    try:
        names = os.listdir(folder)
    except OSError:
        return []
    return sorted(n for n in names if n.endswith(".html") and not n.startswith("."))


def page_paths(root):
    cards = os.path.join(root, "cards")
    paths = [os.path.join(root, p) for p in PAGES] + [os.path.join(cards, n) for n in card_pages(cards)]
    return [p for p in paths if os.path.isfile(p)]


def replace_block(page, block, start, end):
    """`page` with its first theme block (from `start` to the first `end` after it) replaced by `block`; the page
    as it is when it has none."""
    at = page.find(start)
    if at < 0:
        return page
    stop = page.find(end, at + len(start))
    if stop < 0:
        return page
    return page[:at] + block + page[stop + len(end):]


def _write(path, data):
    try:
        import tavlib
        tavlib.write_atomic(path, data)
    except ImportError:  # pragma: no cover - the shared module ships with this folder
        tmp = "%s.tmp-%d" % (path, os.getpid())
        fd = os.open(tmp, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
        with os.fdopen(fd, "wb") as f:
            f.write(data if isinstance(data, bytes) else data.encode("utf-8"))
        os.replace(tmp, path)


# A rendered page is some megabytes at most; anything far larger is no page of ours.
MAX_PAGE_BYTES = 256 * 1024 * 1024


def _read_page(path):
    """The bytes of the page file at `path`; None when it is gone, or no regular file (never waited on)."""
    import tavlib
    try:
        return tavlib.read_regular_file(path, MAX_PAGE_BYTES)
    except (OSError, tavlib.TavError):
        return None


def restyle_file(path, theme_id=None):
    """Give the page file at `path` the theme's block (the tools' theme unless given); whether it changed."""
    # As bytes: the markers are ASCII, and a page need not be decoded to have its block swapped.
    page = _read_page(path)
    if page is None:
        return False
    new = replace_block(page, theme_block(theme_id).encode(), THEME_BLOCK_START.encode(), THEME_BLOCK_END.encode())
    if new == page:
        return False
    _write(path, new)
    return True


def apply(root, theme_id):
    return sum(restyle_file(path, theme_id) for path in page_paths(root))


def _print_error(sentence, code):
    import tavlib
    tavlib.print_error(sentence, code)


def main(argv):
    try:
        sys.stdout.reconfigure(encoding="utf-8")
    except Exception:
        pass
    if len(argv) >= 1 and argv[0] == "list":
        import json
        print(json.dumps(listing(), ensure_ascii=False))
        return 0
    if len(argv) >= 1 and argv[0] == "apply":
        root = os.environ.get("PURSLET_ROOT") or os.getcwd()
        tid = (os.environ.get("PURSLET_THEME") or CLASSIC).strip()
        if not find(tid):
            _print_error("unknown theme %r: the pages keep their colours" % tid, "unknown-theme")
            return 1
        try:
            n = apply(root, tid)
        except OSError as e:
            _print_error("could not restyle the pages: %s" % (e.strerror or e), "restyle-failed")
            return 1
        print("theme %s: %d page(s) restyled" % (tid, n))
        return 0
    print("usage: theme_lib.py list --json | apply")
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
