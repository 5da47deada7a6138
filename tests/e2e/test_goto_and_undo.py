"""Going to a record by name (Ctrl+G), taking a delete back (Ctrl+Z), and the second keys
of Save and Exit (Ctrl+S, Ctrl+Q), end to end: the real program in tmux on a game
directory of its own, with the file's bytes checked afterwards."""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from harness import SessionTest  # noqa: E402
import test_editor as editor  # noqa: E402
from test_editor import magic_def, record  # noqa: E402

# Records as the game ships them, some of the names a modder looks for.
ARTIFACTS = [
    record("Oghma Infinium", magic=1, group=20, subgroup=0, slots=[0x0012]),
    record("Ring of Khajiiti", magic=1, group=25, subgroup=0, slots=[0x0107]),
    record("Wabbajack", magic=1, group=3, subgroup=4, slots=[0x0013], material=7),
    record("Mace of Molag Bal", magic=1, group=3, subgroup=10, slots=[0x0014], material=7),
    record("Azura's Star", magic=1, group=22, subgroup=0, slots=[0x001C]),
    record("Skeleton's Key", magic=1, group=22, subgroup=0, slots=[0x0015]),
]


class GoToAndUndo(SessionTest):
    # The editor tests' game directory and helpers, without their test cases.
    game = editor.Editor.game
    on_disk = editor.Editor.on_disk
    open_editor = editor.Editor.open_editor
    row = editor.Editor.row
    leave = editor.Editor.leave

    def test_ctrl_g_finds_a_record_by_its_name_and_keeps_the_edit_of_the_one_left(self):
        data = magic_def(*ARTIFACTS)
        s = self.open_editor(data)
        s.wait_for("Name:  Oghma Infinium")
        s.click(40, 5)  # the Name field, after the name
        s.type(" II")
        s.keys("C-g")
        s.wait_for("Go to Record")
        self.assertIn("  1  Oghma Infinium II", s.screen_text())
        s.type("az")
        s.keys("Enter")
        s.wait_for("Name:  Azura's Star")
        self.assertNotIn("Go to Record", s.screen_text())
        self.assertIn("Record   5 of   6", s.screen_text())
        s.save_and_dismiss()
        self.leave(s)
        expected = magic_def(record("Oghma Infinium II", magic=1, group=20, subgroup=0,
                                    slots=[0x0012]), *ARTIFACTS[1:])
        self.assertEqual(self.on_disk(), expected)

    def test_escape_leaves_the_shown_record(self):
        s = self.open_editor(magic_def(*ARTIFACTS))
        s.keys("C-g")
        s.wait_for("Go to Record")
        s.type("wab")
        s.keys("Escape")
        s.wait_gone("Go to Record", what="the list closed")
        self.assertIn("Name:  Oghma Infinium", s.screen_text())
        self.leave(s)

    def test_a_record_deleted_by_its_button_comes_back_with_ctrl_z(self):
        data = magic_def(*ARTIFACTS)
        s = self.open_editor(data)
        s.keys("PgUp")  # record 2
        s.wait_for("Name:  Ring of Khajiiti")
        s.press_button("Del")
        s.wait_for("Record   2 of   5")
        s.wait_for("Name:  Wabbajack")
        self.assertEqual(self.row(s, 47)[27], "*")
        s.keys("C-z")
        s.wait_for("Record   2 of   6")
        s.wait_for("Name:  Ring of Khajiiti")
        s.wait_until(lambda: self.row(s, 47)[27] == " ", what="no mark: the table is as loaded")
        self.assertIn("Type 19,00 Mag 01 Mat 00   0107 FFFF", self.row(s, 47))
        s.save_and_dismiss()
        self.leave(s)
        self.assertEqual(self.on_disk(), data)

    def test_ctrl_s_saves_and_ctrl_q_leaves(self):
        s = self.open_editor(magic_def(*ARTIFACTS))
        s.click(40, 5)
        s.type("!")
        s.save_and_dismiss(key="C-s")
        s.type("?")  # not saved: leaving asks nothing
        s.wait_for("Oghma Infinium!?")
        s.leave(key="C-q")
        self.assertEqual(self.on_disk()[4:4 + 16], b"Oghma Infinium!\0")


if __name__ == "__main__":
    unittest.main()
