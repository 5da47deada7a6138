"""build/programs/gallery in tmux: real mouse reports and keys activate the toolkit's
buttons and dialogs, and a window dragged by its frame carries its image."""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(__file__))
import harness  # noqa: E402

DESKTOP = "\u2591"  # the light shade the gallery paints its desktop with
WINDOW = (8, 5, 64, 18)  # column, row, width, height of the gallery's window


def find(screen, text):
    """(column, row) counted from 1 of the first place `text` is shown."""
    for y, line in enumerate(screen):
        x = line.find(text)
        if x >= 0:
            return x + 1, y + 1
    raise AssertionError("%r is not on the screen:\n%s" % (text, "\n".join(screen)))


def region(screen, x, y, w, h):
    return [screen[r - 1][x - 1:x - 1 + w] for r in range(y, y + h)]


class GalleryTest(harness.LoggedSessionTest):
    def start_gallery(self):
        s = self.start([harness.program("gallery")], env={"GALLERY_LOG": self.log})
        s.wait_for("Gallery")
        s.wait_for("Last:")
        return s

    def test_mouse_click_opens_a_message_box_and_enter_closes_it(self):
        s = self.start_gallery()
        before = s.screen()
        s.press_button("Message")
        shown = s.wait_for("This is a message box.")
        self.wait_log(s, "button Message")
        self.assertIn("Enter, Escape or Ok closes it.", shown)
        self.assertNotIn("message closed", self.log_lines())
        s.keys("Enter")
        s.wait_gone("This is a message box.", what="box closed")
        self.wait_log(s, "message closed")
        # The cells under the box came back; only the status line tells what happened.
        s.wait_for("Last: message closed")
        after = s.screen()
        changed = [r for r in range(len(before)) if before[r] != after[r]]
        self.assertEqual(changed, [find(after, "Last:")[1] - 1])
        # The Exit button ends the program.
        s.press_button("Exit")
        self.assertEqual(s.exit_status(), 0)
        self.assertEqual(self.log_lines()[-2:], ["button Exit", "exit"])

    def test_keys_walk_the_focus_and_enter_activates(self):
        s = self.start_gallery()
        s.keys("Tab", "Tab", "Enter")  # Message, then Error
        s.wait_for("Something went 100% wrong.")
        self.wait_log(s, "button Error")
        s.keys("Escape")
        self.wait_log(s, "error closed")
        # The prompt, answered by letter.
        s.press_button("Prompt")
        s.wait_for("Do you like it? (y/n)")
        s.type("y")
        self.wait_log(s, "prompt yes")
        # The check box flips on a press of its cell.
        x, y = find(s.screen(), "Sound")
        s.click(x + 6, y)
        self.wait_log(s, "check Sound 1")
        self.assertEqual(s.screen()[y - 1][x + 5], "\u221a")
        # A two-state button logs its new state; Alt+X leaves.
        s.press_button("Off")
        self.wait_log(s, "two-state On")
        s.wait_for(" On ")
        s.leave()
        self.assertEqual(self.log_lines(), [
            "button Error", "error closed", "button Prompt", "prompt yes", "check Sound 1",
            "two-state On", "exit"])

    def test_input_box_returns_what_was_typed(self):
        s = self.start_gallery()
        s.press_button("Input")
        s.wait_for("Enter Value:")
        s.keys("End")
        s.type(" 2")
        s.keys("Enter")
        self.wait_log(s, "input Zarquel 2")
        s.leave()

    def test_dragged_window_carries_its_image(self):
        s = self.start_gallery()
        x, y, w, h = WINDOW
        before = s.screen()
        image = region(before, x, y, w, h)
        self.assertEqual(image[0][0], "\u2554")
        # Press on the top frame left of the title, drag 5 right and 10 down, release.
        s.mouse("press", x + 2, y)
        s.mouse("drag", x + 4, y + 4)
        s.mouse("drag", x + 7, y + 10)
        s.mouse("release", x + 7, y + 10)
        s.wait_until(lambda: s.screen()[y + 10 - 1][x + 5 - 1] == "\u2554", what="moved frame")
        after = s.screen()
        self.assertEqual(region(after, x + 5, y + 10, w, h), image)
        # Where the window was and is no more, the desktop is back.
        for r in range(y, y + 10):
            self.assertEqual(after[r - 1][x - 1:x - 1 + w], DESKTOP * w, "row %d" % r)
        for r in range(y + 10, y + h):
            self.assertEqual(after[r - 1][x - 1:x + 4], DESKTOP * 5, "row %d" % r)
        # The moved window still works where it is now.
        s.press_button("Message")
        s.wait_for("This is a message box.")
        s.keys("Escape")
        self.wait_log(s, "message closed")
        s.leave()


if __name__ == "__main__":
    unittest.main()
