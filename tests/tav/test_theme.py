"""Colour themes: the listing the app reads, and the apply pass over every rendered page."""
import json
import os
import re
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from test_pages import FIXTURE, GENERATORS, Folder  # noqa: E402


def rule_d(output):
    """The app's reading of the theme listing: from the first "[" to the end; no reply gives an empty list."""
    i = output.find("[")
    return [] if i < 0 else json.loads(output[i:])


class Listing(unittest.TestCase):
    def test_list_json_gives_themes_the_app_can_read(self):
        f = Folder()
        try:
            rc, out = f.run("theme_lib.py", "list", "--json")
        finally:
            f.cleanup()
        self.assertEqual(rc, 0)
        themes = rule_d(out)
        ids = [t["id"] for t in themes]
        self.assertEqual(ids[0], "classic")
        self.assertEqual(len(ids), len(set(ids)))
        self.assertGreaterEqual(len(ids), 3)
        classic = themes[0]
        self.assertNotIn("dark", classic)     # follows the system: "The original look"
        for t in themes:
            self.assertIsInstance(t["name"], str)
            if t["id"] == "classic":
                continue
            self.assertIsInstance(t["dark"], bool)
            self.assertEqual(set(t["colors"]), {"ink", "panel", "paper", "emerald", "coral", "gold"})
            for c in t["colors"].values():
                self.assertRegex(c, r"^#[0-9a-fA-F]{6}$")
        self.assertTrue(any(t.get("dark") is True for t in themes))
        self.assertTrue(any(t.get("dark") is False for t in themes))


class Apply(unittest.TestCase):
    def setUp(self):
        self.f = Folder(FIXTURE)
        self.f.render()
        # a card page as the card generator writes it: the same theme block
        import pagelib
        os.makedirs(os.path.join(self.f.root, "cards"), mode=0o700)
        with open(os.path.join(self.f.root, "cards", "coffee.html"), "w", encoding="utf-8") as fh:
            fh.write(pagelib.page("Coffee", "<p>card</p>", tab="card"))
        self.pages = list(GENERATORS.values()) + ["cards/coffee.html"]
        self.classic = {p: self.f.read(p) for p in self.pages}

    def tearDown(self):
        self.f.cleanup()

    def test_apply_twice_gives_the_same_pages(self):
        rc, out = self.f.run("theme_lib.py", "apply", theme="midnight")
        self.assertEqual(rc, 0, out)
        once = {p: self.f.read(p) for p in self.pages}
        for p in self.pages:
            with self.subTest(page=p):
                self.assertNotEqual(once[p], self.classic[p])
                self.assertEqual(len(re.findall(r'<style id="pu-theme">', once[p])), 1)
                self.assertIn("color-scheme:dark", once[p])
                # only the theme block changed
                strip = lambda t: re.sub(r'<style id="pu-theme">.*?</style>', "", t, flags=re.S)  # noqa: E731
                self.assertEqual(strip(once[p]), strip(self.classic[p]))
        rc, out = self.f.run("theme_lib.py", "apply", theme="midnight")
        self.assertEqual(rc, 0, out)
        self.assertEqual({p: self.f.read(p) for p in self.pages}, once)

    def test_generators_draw_in_the_theme_and_apply_agrees(self):
        g = Folder(FIXTURE)
        try:
            g.render(theme="sage")
            rc, _out = self.f.run("theme_lib.py", "apply", theme="sage")
            self.assertEqual(rc, 0)
            for p in GENERATORS.values():
                self.assertEqual(self.f.read(p), g.read(p), p)
        finally:
            g.cleanup()

    def test_unknown_theme_leaves_the_pages_alone(self):
        rc, out = self.f.run("theme_lib.py", "apply", theme="no-such-theme")
        self.assertNotEqual(rc, 0)
        self.assertEqual({p: self.f.read(p) for p in self.pages}, self.classic)


class BlockSwap(unittest.TestCase):
    """The block swap works on the page's bytes as found, and takes what a non-greedy match of the block would."""

    CASES = [
        ("one block", '<html><style id="pu-theme">:root{}</style><p>x</p>'),
        ("only the first of two", '<style id="pu-theme">a</style><style id="pu-theme">b</style>'),
        ("a block left open", '<p><style id="pu-theme">:root{}<p>'),
        ("an end before the block", '</style><style id="pu-theme">a</style>'),
        ("no block", "<p>nothing to swap</p>"),
        ("lines inside the block", '<style id="pu-theme">\n:root{\n}\n</style>\u00e9'),
    ]

    def test_same_as_a_non_greedy_match(self):
        sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(
            os.path.abspath(__file__)))), "tav", "bin"))
        import theme_lib
        block = theme_lib.theme_block("midnight")
        pattern = re.compile(r'<style id="pu-theme">.*?</style>', re.S)
        for name, page in self.CASES:
            with self.subTest(name):
                want = pattern.sub(lambda _m: block, page, count=1)
                marks = theme_lib.THEME_BLOCK_START, theme_lib.THEME_BLOCK_END
                self.assertEqual(theme_lib.replace_block(page, block, *marks), want)
                self.assertEqual(theme_lib.replace_block(page.encode(), block.encode(), *(m.encode() for m in marks)),
                                 want.encode())

    def test_a_page_that_is_not_utf8_keeps_its_other_bytes(self):
        f = Folder(FIXTURE)
        try:
            path = os.path.join(f.root, "today.html")
            with open(path, "wb") as out:
                out.write(b'\xff<style id="pu-theme">x</style>\xfe')
            rc, out = f.run("theme_lib.py", "apply", theme="ember")
            self.assertEqual(rc, 0, out)
            with open(path, "rb") as got:
                self.assertRegex(got.read(), rb'^\xff<style id="pu-theme">:root\{color-scheme:dark;[^<]*</style>\xfe$')
        finally:
            f.cleanup()


if __name__ == "__main__":
    unittest.main()
