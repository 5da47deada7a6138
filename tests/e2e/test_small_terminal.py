"""The editor on a terminal of 80 x 24, smaller than its 50 rows: the view follows the
focus, so that a button reached by Tab is in view and Enter presses only what is seen."""

import os
import re
import struct
import sys
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from harness import SessionTest  # noqa: E402
import test_editor as editor  # noqa: E402

BUTTONS = ["Next", "Prev", "Add", "Del", "Save", "Exit"]  # in the order Tab walks them
# A focused caption is bright white; the blanks around it show no foreground, so the
# terminal may keep whatever pen drew them last, or change it between them.
FOCUSED = re.compile(r"\x1b\[97m *(%s)(?: |\x1b\[[39]\dm)*\x1b\[30m" % "|".join(BUTTONS + ["Change"]))


class SmallTerminal(SessionTest):
    # The editor tests' game directory and way out, without their test cases.
    game = editor.Editor.game
    on_disk = editor.Editor.on_disk
    leave = editor.Editor.leave

    def open_small(self):
        # The focused caption is told by the terminal's own bright white.
        s = self.start_editor(width=80, height=24, env={"ZARQUEL_PALETTE": "terminal"},
                              cwd=self.game(editor.magic_def(editor.KATANA, editor.CUIRASS)))
        s.wait_for("Name:  Katana of Flame")
        return s

    def focused_in_view(self, s):
        """Captions of the focused buttons that the terminal shows."""
        return [m.group(1) for line in s.screen_with_colours() for m in FOCUSED.finditer(line)]

    def wait_focused(self, s, caption, alone=True):
        def shown():
            focused = self.focused_in_view(s)
            return focused == [caption] if alone else caption in focused
        s.wait_until(shown, what="%s focused and in view (shown: %s)"
                     % (caption, self.focused_in_view(s)))

    def test_tab_and_shift_tab_bring_every_button_into_view(self):
        s = self.open_small()
        # From the top of the form around to its last Change button, 27 rows below, and
        # back: the view goes along, though what changed spans more than the terminal.
        s.keys("Tab")
        self.wait_focused(s, "Next")
        s.keys("BTab")
        self.wait_focused(s, "Change")
        s.keys("Tab")
        self.wait_focused(s, "Next")
        for caption in BUTTONS[1:]:
            s.keys("Tab")
            self.wait_focused(s, caption)
        for caption in reversed(BUTTONS[:-1]):
            s.keys("BTab")
            self.wait_focused(s, caption)
        self.leave(s)

    def test_enter_presses_the_buttons_it_shows(self):
        s = self.open_small()
        for _ in range(5):
            s.keys("Tab")
        self.wait_focused(s, "Save")
        s.keys("Enter")  # the focused Save
        s.dismiss_saved()
        # Saving leaves Save focused.
        s.keys("BTab", "BTab")
        self.wait_focused(s, "Add")
        s.keys("Enter")  # a third record, "None"
        s.save_and_dismiss()
        self.assertEqual(struct.unpack("<I", self.on_disk()[:4])[0], 3)
        # Adding redraws the form and leaves no widget focused: Tab starts again at Next.
        for _ in range(6):
            s.keys("Tab")
        self.wait_focused(s, "Exit", alone=False)
        s.keys("Enter")
        self.assertEqual(s.exit_status(), 1)

    def test_a_key_after_the_wheel_brings_the_focus_back(self):
        s = self.open_small()
        s.keys("Tab")
        self.wait_focused(s, "Next")
        for _ in range(10):
            s.raw("\x1b[<65;10;10M")  # the wheel, downwards, to the bottom of the form
        s.wait_for("Record   1 of   2")
        self.assertEqual(self.focused_in_view(s), [])
        s.keys("Right")  # a key a button ignores
        self.wait_focused(s, "Next")
        self.leave(s)

    def pinned_rows(self, s):
        """The terminal's last two rows: "Record n of m" and the status row."""
        return s.screen()[22:24]

    def wait_pinned(self, s, record, marked, what):
        def shown():
            rows = self.pinned_rows(s)
            return (("Record %3d of   2" % record) in rows[0] and rows[1].startswith("║ Type ")
                    and rows[1][27] == ("*" if marked else " "))
        s.wait_until(shown, what="%s: the pinned rows (%r)" % (what, self.pinned_rows(s)))

    def test_the_record_number_and_the_status_row_stay_in_view(self):
        s = self.open_small()
        self.wait_pinned(s, 1, False, "at the start")
        s.keys("Tab")
        self.wait_focused(s, "Next")
        self.wait_pinned(s, 1, False, "after Tab")
        for _ in range(5):  # down to Exit, the lowest button: the view goes along
            s.keys("Tab")
        self.wait_focused(s, "Exit")
        self.wait_pinned(s, 1, False, "with Exit focused")
        s.keys("PgUp")  # the next record; the view stays down by the buttons
        self.wait_pinned(s, 2, False, "after PgUp")
        for _ in range(7):  # to Name, at the top of the form
            s.keys("Tab")
        s.keys("x")
        s.wait_for("Name:  xCuirass of Warding")
        self.wait_pinned(s, 2, True, "after an edit")
        self.leave(s)

    def test_a_click_on_a_pinned_row_is_a_click_on_that_row(self):
        s = self.open_small()
        # The terminal's row 23 shows "Record n of m"; the screen's own row 23 holds the
        # second "Change" button, which such a click must not press.
        self.assertIn("Record   1 of   2", s.screen()[22])
        s.click(55, 23)
        s.keys("Tab")  # taken after the click: Next, unless a picker had opened
        self.wait_focused(s, "Next")
        self.assertNotIn("Edit Enchantments", s.screen_text())
        s.click(55, 21)  # the first "Change", in its own place
        s.wait_for("Edit Enchantments")
        s.keys("Tab", "Tab", "Tab", "Tab", "Enter")  # the list, Change From, Ok, Cancel
        s.wait_gone("Edit Enchantments", what="the picker closed")
        self.assertIn("Record   1 of   2", s.screen()[22])
        self.leave(s)

    def test_the_picker_is_seen_whole_and_the_pinned_rows_come_back(self):
        s = self.open_small()
        s.click(55, 21)  # the first "Change"
        s.wait_for("Edit Enchantments")
        # The picker's 24 rows, title to Cancel button, have the whole terminal: the
        # record line and the status row give it their place while it is open.
        s.wait_until(lambda: "Edit Enchantments" in s.screen()[0] and "Cancel" in s.screen_text()
                     and "\u255a\u2550\u2550" in s.screen()[23],
                     what="the picker whole (shown:\n%s)" % s.screen_text())
        self.assertNotIn("Record   1 of   2", s.screen_text())
        s.keys("Tab", "Tab", "Tab", "Tab", "Enter")  # the list, Change From, Ok, Cancel
        s.wait_gone("Edit Enchantments", what="the picker closed")
        self.wait_pinned(s, 1, False, "after the picker")
        self.leave(s)


if __name__ == "__main__":
    unittest.main()
