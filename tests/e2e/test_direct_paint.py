"""Cells written straight into the text buffer, as a DOS program writes video memory,
reach the terminal: a single line, a row copied whole, the last row, after the first
frame and on every key."""

import unittest

from harness import SessionTest, program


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
                ({"ZARQUEL_PALETTE": "terminal"}, "\x1b[97m\x1b[44m1F"),
                ({}, "\x1b[38;5;231m\x1b[48;5;19m1F"),
                ({"COLORTERM": "truecolor"}, "\x1b[38;2;255;255;255m\x1b[48;2;0;0;170m1F"),
                ({"COLORTERM": "truecolor", "ZARQUEL_PALETTE": "terminal"},
                 "\x1b[97m\x1b[44m1F")):
            with self.subTest(env=env):
                s = self.open_probe(env)
                rows = s.screen_with_colours()
                # White on blue and yellow on red (0x4E) stand where the table puts them.
                self.assertIn("1F", s.screen()[5])
                self.assertIn("4E", s.screen()[8])
                coloured = "\n".join(rows).replace("\x1b[97;44m", "\x1b[97m\x1b[44m")
                self.assertIn(white_on_blue, coloured)
                s.close()


if __name__ == "__main__":
    unittest.main()
