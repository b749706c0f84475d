"""Text on the pages in the dark look reads at 4.5:1 or better: every palette a page can wear dark (the original
look's dark one and each dark theme), for each colour text is drawn in on each ground it is drawn on, including the
spending calendar's day numbers and amounts on its hottest days."""
import os
import re
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))),
                                "tav", "bin"))

import spend_calendar_page  # noqa: E402
import theme_lib  # noqa: E402

# (what, text colour, ground): names of the theme's variables; "heat N" is the calendar's N-th level, its heat
# colour laid over the month's panel at that level's strength.
PAIRS = [
    ("body text", "text", "bg"),
    ("text in a panel", "text", "panel"),
    ("text on a hovered row, a banner, code", "text", "soft"),
    ("notes, labels and chart texts", "muted", "bg"),
    ("notes in a panel", "muted", "panel"),
    ("a tag", "muted", "soft"),
    ("a link", "accent", "bg"),
    ("a link in a panel", "accent", "panel"),
    ("a gain in a panel", "up", "panel"),
    ("a gain on a hovered row", "up", "soft"),
    ("a loss in a panel", "down", "panel"),
    ("a loss on a hovered row, a warning tag", "down", "soft"),
    ("a primary button", "panel", "accent"),
] + [("a calendar day's number and amount, level %d" % n, "text", "heat %d" % n) for n in range(1, 6)]


def rgb(hex_colour):
    h = hex_colour.lstrip("#")
    return tuple(int(h[i:i + 2], 16) / 255 for i in (0, 2, 4))


def luminance(c):
    def channel(v):
        return v / 12.92 if v <= 0.03928 else ((v + 0.055) / 1.055) ** 2.4
    r, g, b = (channel(v) for v in c)
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


def contrast(a, b):
    la, lb = luminance(a), luminance(b)
    return (max(la, lb) + 0.05) / (min(la, lb) + 0.05)


def heat_levels():
    """The strength of each calendar level's heat, as the calendar's style gives it."""
    found = dict(re.findall(r"\.day\.l(\d) \.heat\{opacity:([\d.]+)\}", spend_calendar_page.CSS))
    return {int(k): float(v) for k, v in found.items()}


def dark_palettes():
    out = {"the original look, dark": theme_lib.find(theme_lib.CLASSIC)["darkpal"]}
    for t in theme_lib.THEMES:
        if t.get("dark") is True:
            out[t["name"]] = t["pal"]
    return out


class DarkText(unittest.TestCase):
    def test_the_calendar_heat_is_read_from_its_style(self):
        self.assertEqual(sorted(heat_levels()), [1, 2, 3, 4, 5])
        # the day numbers of days with spending are drawn in the text colour, the pair checked below
        self.assertRegex(spend_calendar_page.CSS, r"\.day\.has \.dn\{color:var\(--text\)\}")

    def test_every_text_reads_at_four_and_a_half_to_one(self):
        heat = heat_levels()
        palettes = dark_palettes()
        self.assertGreaterEqual(len(palettes), 3)
        for name, pal in palettes.items():
            colours = {k: rgb(v) for k, v in pal.items() if k != "series"}
            for n, alpha in heat.items():
                colours["heat %d" % n] = tuple(d * alpha + p * (1 - alpha)
                                               for d, p in zip(colours["down"], colours["panel"]))
            for what, fg, ground in PAIRS:
                with self.subTest(palette=name, text=what):
                    ratio = contrast(colours[fg], colours[ground])
                    self.assertGreaterEqual(ratio, 4.5, "%s on %s: %.2f:1" % (fg, ground, ratio))


if __name__ == "__main__":
    unittest.main()
