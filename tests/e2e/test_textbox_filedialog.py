"""build/programs/gallery's text page in tmux: typing wraps in the text box, and the file
dialog walks into a directory and back, chooses a file and leaves the current directory
as it found it."""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(__file__))
import harness  # noqa: E402

BOX = (12, 8, 20, 6)  # column, row, width, height of the text box
# The file dialog, centred on the 50-row screen at column 25, row 16.
DIALOG_TITLE = " Open File "
LIST_ROW = 22  # the file list's first row; its names start in column 28
LIST_COLUMN = 30


def region(screen, x, y, w, h):
    return [screen[r - 1][x - 1:x - 1 + w] for r in range(y, y + h)]


def list_rows(screen, n=10):
    return [line.rstrip() for line in region(screen, 28, LIST_ROW, 13, n)]


class TextPageTest(harness.LoggedSessionTest):
    def setUp(self):
        super().setUp()
        self.game = os.path.join(self.tmp, "game")
        for d in ("GAMES", "TOOLS"):
            os.makedirs(os.path.join(self.game, d))
        for name, text in (("A.DEF", "a"), ("B.DEF", "b"), ("GAMES/SAVE0.DEF", "s")):
            with open(os.path.join(self.game, name), "w") as f:
                f.write(text)
        self.dos_game = "C:" + os.path.realpath(self.game).replace("/", "\\")

    def start_page(self):
        s = self.start([harness.program("gallery"), "text"], cwd=self.game,
                       env={"GALLERY_LOG": self.log})
        s.wait_for("Notes (20 columns):")
        s.wait_for("Last:")
        return s

    def double_click(self, s, x, y):
        s.click(x, y)
        s.click(x, y)

    def open_dialog(self, s):
        s.press_button("File...")
        s.wait_for(DIALOG_TITLE)
        s.wait_until(lambda: list_rows(s.screen(), 5)
                     == ["\\..", "\\GAMES", "\\TOOLS", "a.def", "b.def"],
                     what="the listing of the game directory")

    def test_typing_wraps_at_the_box_width(self):
        s = self.start_page()
        s.click(BOX[0] + 1, BOX[1])
        s.type("alpha beta gamma delta epsilon")
        s.wait_for("epsilon")
        s.wait_until(lambda: region(s.screen(), *BOX)[:3]
                     == ["alpha beta gamma    ", " delta epsilon      ", " " * 20],
                     what="the words wrapped onto the second row")
        # Enter splits the first line after "alpha", Backspace joins it again.
        s.keys("Up", "Home")
        for _ in range(5):
            s.keys("Right")
        s.keys("Enter")
        s.wait_until(lambda: region(s.screen(), *BOX)[:3]
                     == ["alpha               ", " beta gamma         ", " delta epsilon      "],
                     what="the line split at the cursor")
        s.keys("BSpace")
        s.wait_until(lambda: region(s.screen(), *BOX)[:2]
                     == ["alpha beta gamma    ", " delta epsilon      "],
                     what="the lines joined again")
        s.leave()
        lines = self.log_lines()
        self.assertIn("line 0 alpha beta gamma", lines)
        self.assertIn("line 1  delta epsilon", lines)
        self.assertEqual(lines[-1], "exit")

    def test_typing_thirty_words_adds_no_blanks(self):
        s = self.start_page()
        s.click(BOX[0] + 1, BOX[1])
        words = [chr(ord("a") + i % 26) * 6 for i in range(30)]
        s.type(" ".join(words))
        last = [" yyyyyy zzzzzz".ljust(20), " aaaaaa bbbbbb".ljust(20),
                " cccccc dddddd".ljust(20)]
        s.wait_until(lambda: "\n".join(last) in "\n".join(region(s.screen(), *BOX)),
                     what="the last three lines on the box's rows")
        s.leave()
        # Two words a line, the first line without the blank its word broke at; no line of
        # blanks and no blank the keys did not type.
        want = ["line 0 aaaaaa bbbbbb"] + [
            "line %d  %s %s" % (n, words[2 * n], words[2 * n + 1]) for n in range(1, 15)]
        got = [line for line in self.log_lines() if line.startswith("line ")]
        self.assertEqual(got, want)

    def test_file_dialog_walks_into_a_directory_and_back_and_chooses_a_file(self):
        s = self.start_page()
        self.open_dialog(s)
        self.double_click(s, LIST_COLUMN, LIST_ROW + 1)  # \GAMES
        s.wait_until(lambda: list_rows(s.screen(), 3) == ["\\..", "save0.def", ""],
                     what="the listing of GAMES")
        self.double_click(s, LIST_COLUMN, LIST_ROW)  # \..
        s.wait_until(lambda: list_rows(s.screen(), 5)
                     == ["\\..", "\\GAMES", "\\TOOLS", "a.def", "b.def"],
                     what="the listing of the game directory again")
        self.double_click(s, LIST_COLUMN, LIST_ROW + 3)  # a.def
        self.wait_log(s, "file a.def in " + self.dos_game)
        self.wait_log(s, "cwd " + self.dos_game)
        s.wait_gone(DIALOG_TITLE, what="the dialog closed")
        s.wait_for("Last: cwd")
        s.leave()

    def test_escape_leaves_the_directory_as_it_was(self):
        s = self.start_page()
        self.open_dialog(s)
        s.keys("Tab")  # the name entry
        s.type("\\tools")
        s.keys("Enter")
        s.wait_until(lambda: list_rows(s.screen(), 2) == ["\\..", ""],
                     what="the empty listing of TOOLS")
        s.keys("Escape")
        self.wait_log(s, "file cancelled")
        self.wait_log(s, "cwd " + self.dos_game)
        s.wait_gone(DIALOG_TITLE, what="the dialog closed")
        # A second time it starts where the program is, not where the user went.
        self.open_dialog(s)
        s.press_button("Cancel")
        s.wait_until(lambda: self.log_lines().count("file cancelled") == 2, what="cancelled again")
        self.assertEqual(self.log_lines().count("cwd " + self.dos_game), 2)
        s.leave()


if __name__ == "__main__":
    unittest.main()
