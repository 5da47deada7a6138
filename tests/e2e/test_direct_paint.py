"""Cells written straight into the text buffer, as a DOS program writes video memory,
reach the terminal: a single line, a row copied whole, the last row, after the first
frame and on every key."""

import re
import unittest

from harness import SessionTest, program


def flip(colour):
    """A background's SGR parameters as the foreground's, and the other way round."""
    if colour[:3] in ("38;", "48;"):
        return ("48;" if colour[:3] == "38;" else "38;") + colour[3:]
    n = int(colour)
    for fore, back in ((30, 40), (90, 100)):
        if fore <= n <= fore + 9:
            return str(n - fore + back)
        if back <= n <= back + 9:
            return str(n - back + fore)
    return colour


def shown_colours(row, text):
    """The foreground and background SGR parameters that `text` is shown in, in a row
    as tmux reports it: its SGR sequences followed from the row's start, reverse video
    taken into account (the renderer may draw a colour pair swapped by SGR 7)."""
    fg, bg, reverse = "39", "49", False
    for part in re.split(r"(\x1b\[[0-9;]*m)", row):
        if not part.startswith("\x1b["):
            if text in part:
                return (flip(bg), flip(fg)) if reverse else (fg, bg)
            continue
        params = part[2:-1].split(";") if part[2:-1] else ["0"]
        i = 0
        while i < len(params):
            p = params[i]
            if p in ("38", "48") and i + 1 < len(params):
                n = 3 if params[i + 1] == "5" else 5
                value = ";".join(params[i:i + n])
                fg, bg = (value, bg) if p == "38" else (fg, value)
                i += n
                continue
            if p == "0":
                fg, bg, reverse = "39", "49", False
            elif p == "7":
                reverse = True
            elif p == "27":
                reverse = False
            elif p in ("39",) or 30 <= int(p) <= 37 or 90 <= int(p) <= 97:
                fg = p
            elif p in ("49",) or 40 <= int(p) <= 47 or 100 <= int(p) <= 107:
                bg = p
            i += 1
    return None


class DirectPaint(SessionTest):
    def open_probe(self, env=None):
        s = self.start([program("vgaprobe")], env=env)
        s.wait_for("PROBE READY")
        return s

    def test_every_write_shows_after_the_next_frame(self):
        s = self.open_probe()
        s.type("a")
        s.wait_for("K001 c=61 k=00")
        # The line is written again on every key, over what it showed before.
        s.keys("Down")
        s.wait_for("K002 c=00 k=50")
        s.type("c")
        s.wait_until(lambda: s.screen()[3][39:40] == "#", what="the single cell")
        self.assertEqual(s.screen()[3].strip(), "#")
        s.type("r")
        shown = s.wait_for("ROW COPIED 004")
        self.assertEqual(shown.split("\n")[2], "ROW COPIED 004" + "." * 66)
        s.type("l")
        s.wait_until(lambda: s.screen()[24].startswith("LAST ROW 005"), what="the last row")
        s.click(10, 12)
        s.wait_until(lambda: s.screen()[21] == "M x=10 y=12", what="the click's row")
        s.type("q")
        self.assertEqual(s.exit_status(), 0)
        self.assertNotIn("PROBE READY", s.screen_text())  # the terminal's own screen again

    def test_the_colour_table_shows_each_attribute(self):
        # White on blue (0x1F) as tmux keeps it: the terminal's own colours when asked for,
        # else the PC's: the nearest of the 256 in tmux's terminal, its red, green and blue
        # where the terminal says it shows any colour.
        for env, white_on_blue in (
                ({"ZARQUEL_PALETTE": "terminal"}, ("97", "44")),
                ({}, ("38;5;231", "48;5;19")),
                ({"COLORTERM": "truecolor"}, ("38;5;231", "48;2;0;0;170")),
                ({"COLORTERM": "truecolor", "ZARQUEL_PALETTE": "terminal"}, ("97", "44"))):
            with self.subTest(env=env):
                s = self.open_probe(env)
                rows = s.screen_with_colours()
                # White on blue and yellow on red (0x4E) stand where the table puts them.
                self.assertIn("1F", s.screen()[5])
                self.assertIn("4E", s.screen()[8])
                self.assertEqual(shown_colours(rows[5], "1F"), white_on_blue)
                s.close()


if __name__ == "__main__":
    unittest.main()
