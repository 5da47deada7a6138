"""The editor inside GNU screen with its default settings (an empty .screenrc; the
system's own /etc/screenrc is read as usual), in a tmux pane: screen has no alternate
screen by default, so leaving must clear the form and start the end report on a fresh
line; the mouse works through screen's own reports."""

import os
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from harness import SessionTest, program  # noqa: E402
import test_editor as editor  # noqa: E402


@unittest.skipUnless(shutil.which("screen"), "GNU screen is not installed (tools/install-deps)")
class GnuScreen(SessionTest):
    game = editor.Editor.game

    def open_in_screen(self):
        self.tmp = tempfile.mkdtemp(prefix="zq-screen-")
        self.addCleanup(shutil.rmtree, self.tmp, ignore_errors=True)
        screen_dir = os.path.join(self.tmp, "sockets")
        os.mkdir(screen_dir, 0o700)
        rc = os.path.join(self.tmp, "screenrc")
        open(rc, "w").close()
        self.status = os.path.join(self.tmp, "status")
        game = self.game(editor.magic_def(editor.KATANA, editor.CUIRASS))
        inside = "cd '%s' && echo SHELL LINE BEFORE && '%s'; echo $? > '%s'; exec sleep 3600" % (
            game, program("zarquel"), self.status)
        s = self.start(["screen", "-c", rc, "sh", "-c", inside], env={"SCREENDIR": screen_dir})
        s.wait_for("Name:  Katana of Flame")
        return s

    def ended(self, s):
        def done():
            if not os.path.exists(self.status):
                return False
            with open(self.status) as f:
                return f.read().strip()
        s.wait_until(done, what="the editor's end")
        with open(self.status) as f:
            return int(f.read())

    def test_leaving_clears_the_form_and_the_report_starts_a_line(self):
        s = self.open_in_screen()
        s.keys("C-q")
        self.assertEqual(self.ended(s), 1)
        s.wait_for("FarHeapCheck() = ")
        rows = [r for r in s.screen() if r.strip()]
        self.assertTrue(rows[0].startswith("Finished Zarquel v0.0b: by the Zarquel developers"),
                        "the report's first line: %r" % rows[0])
        for r in rows:
            self.assertNotIn("\u2551", r, "the form stayed on the screen:\n" + s.screen_text())

    def test_escape_then_a_letter_is_no_alt_key(self):
        # screen holds a lone Esc while mouse reporting is on and sends it with the next
        # key: Escape to close the box, then x, must close the box and not leave.
        s = self.open_in_screen()
        s.keys("C-s")
        s.wait_for("File MAGIC.DEF was successfully saved")
        s.keys("Escape")
        s.keys("x")
        s.wait_gone("File MAGIC.DEF was successfully saved", what="the box closed")
        s.keys("Escape")
        s.keys("x")  # on the form
        s.keys("C-g")  # the list of records opens only while the editor still runs
        s.wait_for("Go to Record")
        self.assertFalse(os.path.exists(self.status), "the editor left:\n" + s.screen_text())
        s.keys("Escape", "C-q")
        self.assertEqual(self.ended(s), 1)

    def test_a_click_comes_through_screens_own_reports(self):
        s = self.open_in_screen()
        place = s.buttons("Change")[0]
        # screen passes the mouse on in the classic form (a press, then a release).
        x, y = place
        s.raw("\x1b[M" + chr(32 + 0) + chr(32 + x) + chr(32 + y))
        s.raw("\x1b[M" + chr(32 + 3) + chr(32 + x) + chr(32 + y))
        s.wait_for("Edit Enchantments")
        s.keys("Tab", "Tab", "Tab", "Tab", "Enter")  # the list, Change From, Ok, Cancel
        s.wait_gone("Edit Enchantments", what="the picker closed")
        s.keys("C-q")
        self.assertEqual(self.ended(s), 1)


if __name__ == "__main__":
    unittest.main()
