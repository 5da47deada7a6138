"""The editor in real terminals with their default settings, under a virtual X server, read
back as pixels: the form in the PC's own colours whatever the terminal's palette (and in
the terminal's own with --palette=terminal), a dialog's white frame on its grey; the
terminal's size left as its user made it; urxvt's drag after a wheel step; mlterm in the
C locale drawing no boxes for blanks. A terminal that is not installed or does not start
here skips its test with the reason."""

import os
import re
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from harness import Session, program  # noqa: E402
from xterminals import PC, START_SECONDS, XTerminalTest, contrast, wait  # noqa: E402

COLOUR_TERMINALS = ["konsole", "alacritty", "gnome-terminal", "kitty", "xterm"]


class Colours(XTerminalTest):
    def run_form(self, terminal, args=""):
        window = self.start_in(terminal, self.editor_command(terminal, args))
        return window

    def check_pc_colours(self, terminal):
        window = self.run_form(terminal)
        shot = self.wait_colour(terminal, window, PC["blue"], 0.3, "the form's blue background")
        # The form's colours, each the PC's own value: the frame and title (white), the
        # labels (yellow), the buttons' faces and "Record n of m" (cyan), the Change
        # buttons (green), the fields (light grey on black), the captions (red).
        for name, share in (("white", 0.001), ("cyan", 0.01), ("green", 0.005), ("black", 0.02)):
            self.assertGreaterEqual(shot.share(PC[name]), share, "%s: the PC's %s" % (terminal, name))
        # Text is smoothed at its edges: only its core has the colour itself.
        for name in ("yellow", "light grey", "red"):
            self.assertGreaterEqual(shot.counts.get(PC[name], 0), 30,
                                    "%s: the PC's %s" % (terminal, name))
        # "Record n of m" stands as the PC drew it, cyan on blue, and the labels yellow on
        # blue: not the 1.3:1 and 1.8:1 of a theme's colours.
        self.assertGreater(contrast(PC["cyan"], PC["blue"]), 4.5)
        self.assertGreater(contrast(PC["yellow"], PC["blue"]), 12)
        # A dialog: its white frame on light grey, as the PC drew it.
        self.xdotool("windowfocus", "--sync", window)
        self.xdotool("key", "--clearmodifiers", "ctrl+s")
        self.wait_colour(terminal, window, PC["light grey"], 0.04, "the File Saved box's grey")
        dialog = self.shot(window)
        self.assertGreater(dialog.share(PC["white"]), shot.share(PC["white"]),
                           "%s: the box's white frame" % terminal)
        self.xdotool("key", "Return")
        time.sleep(0.3)
        self.xdotool("key", "--clearmodifiers", "ctrl+q")
        self.assertTrue(wait(lambda: self.note(".status") == "1", 15), "%s: the end" % terminal)

    def check_own_palette(self, terminal):
        window = self.run_form(terminal, "--palette=terminal")
        if not wait(lambda: os.path.exists(os.path.join(self.game_dir, "zarquel.log")),
                    START_SECONDS):
            self.skipTest("%s did not start the editor within %d s" % (terminal, START_SECONDS))
        # The form is drawn once the window shows more than its own background: then the
        # theme's blue has most of it, not the PC's.
        def drawn():
            shot = self.shot(window)
            return shot is not None and len(shot.counts) > 6

        self.assertTrue(wait(drawn, 10), "%s: the form" % terminal)
        time.sleep(1.0)
        shot = self.shot(window)
        self.assertGreater(shot.share(shot.most_common()), 0.3, "%s: the form" % terminal)
        self.assertNotEqual(shot.most_common(), PC["blue"], terminal)
        self.assertLess(shot.share(PC["blue"]), 0.01,
                        "%s: the PC's blue with the terminal's palette asked for" % terminal)

    def test_konsole(self):
        self.check_pc_colours("konsole")

    def test_alacritty(self):
        self.check_pc_colours("alacritty")

    def test_gnome_terminal(self):
        self.check_pc_colours("gnome-terminal")

    def test_kitty(self):
        self.check_pc_colours("kitty")

    def test_xterm(self):
        self.check_pc_colours("xterm")

    def test_the_terminals_palette_on_request(self):
        for terminal in ("konsole", "xterm"):
            with self.subTest(terminal=terminal):
                self.check_own_palette(terminal)
                self.stop_terminals()


class Size(XTerminalTest):
    """At 80 x 24 the terminal is left the size it is: no request to grow (VTE terminals
    grew and shrank back, losing the shell's lines; konsole without a window manager set
    its terminal to 50 rows in a window of 24)."""

    def check_size_kept(self, terminal):
        window = self.start_in(terminal, self.editor_command(terminal), 80, 24)
        if not wait(lambda: bool(self.note(".before")), START_SECONDS):
            self.skipTest("%s ran no shell within %d s" % (terminal, START_SECONDS))
        self.assertEqual(self.note(".before"), "24 80")
        self.wait_colour(terminal, window, PC["blue"], 0.3, "the form")
        size = self.geometry(window)
        time.sleep(1.0)  # a terminal asked to grow would have done so by now
        self.assertEqual(self.geometry(window), size, "%s: the window while the editor runs" % terminal)
        self.xdotool("windowfocus", "--sync", window)
        self.xdotool("key", "--clearmodifiers", "ctrl+q")
        self.assertTrue(wait(lambda: bool(self.note(".after")), 15), "%s: the end" % terminal)
        self.assertEqual(self.note(".status"), "1")
        self.assertEqual(self.note(".after"), "24 80", "%s: the terminal's size after" % terminal)
        self.assertEqual(self.geometry(window), size, "%s: the window after" % terminal)

    def test_gnome_terminal(self):
        self.check_size_kept("gnome-terminal")

    def test_konsole(self):
        self.check_size_kept("konsole")

    def test_gnome_terminal_grows_when_asked_and_shrinks_back(self):
        terminal = "gnome-terminal"
        window = self.start_in(terminal, self.editor_command(terminal, "--resize-terminal"),
                               80, 24)
        if not wait(lambda: bool(self.note(".before")), START_SECONDS):
            self.skipTest("%s ran no shell within %d s" % (terminal, START_SECONDS))
        self.assertEqual(self.note(".before"), "24 80")
        self.wait_colour(terminal, window, PC["blue"], 0.3, "the form")
        time.sleep(1.0)
        grown = self.geometry(window)
        self.xdotool("windowfocus", "--sync", window)
        self.xdotool("key", "--clearmodifiers", "ctrl+q")
        self.assertTrue(wait(lambda: bool(self.note(".after")), 15), "the end")
        self.assertEqual(self.note(".after"), "24 80", "the terminal's size after")
        # 50 rows while the editor ran, 24 again after: about twice as tall.
        self.assertTrue(wait(lambda: self.geometry(window)[1] * 1.6 < grown[1], 10),
                        "the window while the editor ran %r, after %r" % (
                            grown, self.geometry(window)))


class Urxvt(XTerminalTest):
    def test_a_motion_after_a_wheel_step_is_motion(self):
        # urxvt keeps the wheel's bit in the motion reports after a wheel step
        # (CSI < 97 ; x ; y M after a step down): they must move the pointer.
        log = os.path.join(self.dir, "echo.log")
        window = self.start_in("urxvt", "ECHO_LOG='%s' '%s'; exec sleep 600" % (
            log, program("termecho")))
        def logged(text):
            if not os.path.exists(log):
                return False
            with open(log) as f:
                return text in f.read()

        if not wait(lambda: logged("READY"), START_SECONDS):
            self.skipTest("urxvt did not start the program within %d s" % START_SECONDS)
        width, height = self.geometry(window)
        cell_w, cell_h = width / 80.0, height / 50.0

        def at(column, row):  # the middle of a cell, counted from 1
            return int((column - 0.5) * cell_w), int((row - 0.5) * cell_h)

        self.xdotool("mousemove", "--window", window, *at(10, 10))
        time.sleep(0.3)
        self.xdotool("click", 5)  # the wheel, one step down
        time.sleep(0.3)
        self.xdotool("mousemove", "--window", window, *at(20, 15))
        time.sleep(0.3)
        self.xdotool("mousedown", 1)
        time.sleep(0.2)
        self.xdotool("mousemove", "--window", window, *at(30, 20))
        time.sleep(0.2)
        self.xdotool("mouseup", 1)
        self.assertTrue(wait(lambda: logged("MOUSE release"), 10), "no release came")
        with open(log) as f:
            lines = f.read().splitlines()
        # The pointer came to the press's cell by the motion after the wheel step, before
        # the button went down (read as a wheel step, it would not have moved there).
        press = next(i for i, l in enumerate(lines) if l.startswith("MOUSE press"))
        x, y = re.match(r"MOUSE press button=0 x=(\d+) y=(\d+)", lines[press]).groups()
        self.assertIn("POS x=%s y=%s buttons=0" % (x, y), lines[:press],
                      "the motion after the wheel step: %r" % lines)
        self.assertTrue(any(l.startswith("POS") and l.endswith("buttons=1") for l in lines),
                        "the drag: %r" % lines)


class Mlterm(XTerminalTest):
    def shot_in(self, locale):
        game = self.game()
        command = "cd '%s' && LANG=%s LC_ALL=%s '%s'; exec sleep 600" % (
            game, locale, locale, program("zarquel"))
        window = self.start_in("mlterm", command)
        if not wait(lambda: os.path.exists(os.path.join(game, "zarquel.log")), START_SECONDS):
            self.skipTest("mlterm did not start the editor within %d s" % START_SECONDS)
        time.sleep(1.5)
        shot = self.shot(window)
        self.stop_terminals()
        return shot

    def test_blanks_in_the_c_locale_are_blanks(self):
        # A blank written while the line-drawing set is chosen shows as a box in mlterm.
        # Every cell of the form that is a blank (as tmux shows the same form) must show
        # one colour alone in mlterm in the C locale, where lines come from that set and
        # everything else is ASCII. The form's background reaches every edge of the
        # screen: its bounds are the grid.
        s = Session([program("zarquel")], cwd=self.game())
        try:
            s.wait_for("Enchantments")
            rows = s.screen()[:50]
        finally:
            s.close()
        blanks = [(c, r) for r, row in enumerate(rows) for c, ch in enumerate(row.ljust(80))
                  if ch == " "]
        self.assertGreater(len(blanks), 2000)
        seven_bit = self.shot_in("C")
        background = seven_bit.most_common()
        self.assertGreater(seven_bit.share(background), 0.4)
        cells = seven_bit.cells(seven_bit.bounds(background), 80, 50)
        boxes = sorted((c + 1, r + 1) for c, r in blanks if len(cells[(c, r)]) > 1)
        self.assertEqual(boxes, [], "cells (column, row) drawn as more than a blank")


if __name__ == "__main__":
    unittest.main()
