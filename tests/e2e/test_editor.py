"""The editor end to end: the real program in tmux on a game directory of its own, driven
by keys and mouse reports, with the file's bytes and the exit status checked afterwards."""

import os
import shutil
import tempfile
import unittest

from harness import SessionTest, magic_def, record


KATANA = record("Katana of Flame", group=3, subgroup=8, slots=[0x16FF], material=9)
CUIRASS = record("Cuirass of Warding", group=2, subgroup=0, slots=[0x5E00], uses=12,
                 unknown=0x80000001, material=5)
MYSTERY = record("Mystery", magic=2, group=40, subgroup=3, slots=[0x0315], uses=5,
                 material=12)
NONE = record("None")


class Editor(SessionTest):
    def game(self, data=None):
        """A game directory with ARENA2/MAGIC.DEF spelled as the game ships it."""
        d = tempfile.mkdtemp(prefix="zq-game-")
        self.addCleanup(lambda: shutil.rmtree(d, ignore_errors=True))
        if data is not None:
            os.mkdir(os.path.join(d, "ARENA2"))
            with open(os.path.join(d, "ARENA2", "MAGIC.DEF"), "wb") as f:
                f.write(data)
        self.dir = d
        return d

    def on_disk(self):
        with open(os.path.join(self.dir, "ARENA2", "MAGIC.DEF"), "rb") as f:
            return f.read()

    def open_editor(self, data=magic_def(KATANA, CUIRASS, MYSTERY), **kwargs):
        s = self.start_editor(cwd=self.game(data), **kwargs)
        s.wait_for("Record   1 of ")
        return s

    def row(self, s, y):
        return s.screen()[y - 1]

    def leave(self, s, status=1):
        """Alt+X, the exit status, and the lines the editor leaves on the normal screen."""
        s.leave(status)
        history = s.history_text()
        self.assertIn("Finished Zarquel v0.0b: by the Zarquel developers, see README.md", history)
        self.assertIn("   Initial / Final Memory = ", history)
        self.assertIn("   FarHeapCheck() = ", history)

    # ---- showing and stepping ------------------------------------------------------

    def test_form_shows_the_first_record(self):
        s = self.open_editor()
        self.assertIn("Zarquel v0.0b", self.row(s, 1))
        self.assertIn("Name:  Katana of Flame", self.row(s, 5))
        self.assertIn("Magic Type:  Regular", self.row(s, 7))
        self.assertIn("Type:  Katana", self.row(s, 9))
        self.assertIn("Uses:  0", self.row(s, 11))
        self.assertIn("Material:  Daedric", self.row(s, 13))
        self.assertIn("Unknown:  0x00000000", self.row(s, 15))
        self.assertIn("Enchantments", self.row(s, 19))
        self.assertIn("Ebony Blade", self.row(s, 21))
        self.assertIn("Change", self.row(s, 21))
        self.assertIn("<none>", self.row(s, 39))
        for y, caption in ((12, "Next"), (17, "Prev"), (25, "Add"), (30, "Del"), (37, "Save"),
                           (42, "Exit")):
            self.assertIn(caption, self.row(s, y)[66:78])
        self.assertIn("Record   1 of   3", self.row(s, 46))
        self.leave(s)

    def test_records_the_form_cannot_name_are_shown_as_stored(self):
        s = self.open_editor()
        s.keys("End")
        s.wait_for("Record   3 of   3")
        self.assertIn("Type:  ? 0x28 0x03", self.row(s, 9))
        self.assertIn("Material:  ? 0x0C", self.row(s, 13))
        self.assertIn("Magic Type:  Ext Artifact", self.row(s, 7))
        self.assertIn("?? 0x00030015", self.row(s, 21))
        s.keys("Home")
        s.wait_for("Record   1 of   3")
        s.save_and_dismiss()
        self.leave(s)
        self.assertEqual(self.on_disk(), magic_def(KATANA, CUIRASS, MYSTERY))

    def test_keys_step_through_the_records(self):
        s = self.open_editor()
        for key, shown in (("PPage", "Record   2 of   3"), ("PPage", "Record   3 of   3"),
                           ("PPage", "Record   1 of   3"), ("NPage", "Record   3 of   3"),
                           ("Home", "Record   1 of   3"), ("End", "Record   3 of   3"),
                           ("NPage", "Record   2 of   3")):
            s.keys(key)
            s.wait_for(shown)
        self.assertIn("Cuirass of Warding", self.row(s, 5))
        self.assertIn("Unknown:  0x80000001", self.row(s, 15))
        self.leave(s)

    def test_buttons_step_by_mouse(self):
        s = self.open_editor()
        s.press_button("Next")
        s.wait_for("Record   2 of   3")
        s.press_button("Next")
        s.wait_for("Record   3 of   3")
        s.press_button("Prev")
        s.wait_for("Record   2 of   3")
        s.press_button("Exit")
        self.assertEqual(s.exit_status(), 1)

    # ---- editing --------------------------------------------------------------------

    def test_every_field_edited_and_saved(self):
        s = self.open_editor()
        s.click(48, 5)  # behind the name's end
        s.type(" II")
        s.wait_for("Katana of Flame II")
        s.click(33, 7)  # magic type's drop button
        s.wait_for("Ext Artifact")
        s.keys("Down")
        s.keys("Enter")
        s.wait_for("Magic Type:  Artifact")
        s.click(47, 9)  # type: the sorted list opens on "Katana"
        s.wait_until(lambda: "Khajiit Suit" in s.screen_text(), what="the type list")
        s.keys("Down")
        s.keys("Enter")
        s.wait_for("Type:  Khajiit Suit")
        s.click(24, 11)  # uses, behind its text
        s.keys("BSpace")
        s.type("25")
        s.wait_for("Uses:  25")
        s.click(29, 13)  # material
        s.wait_for("Adamantium")
        s.keys("Up")
        s.keys("Enter")
        s.wait_for("Material:  Orcish")
        s.click(28, 15)  # unknown, behind its text
        for _ in range(10):
            s.keys("BSpace")
        s.type("0x1234ABCD")
        s.wait_for("Unknown:  0x1234ABCD")
        s.save_and_dismiss()
        self.leave(s)
        katana = record("Katana of Flame II", magic=1, group=12, subgroup=11, slots=[0x16FF],
                        uses=25, unknown=0x1234ABCD, material=8)
        self.assertEqual(self.on_disk(), magic_def(katana, CUIRASS, MYSTERY))

    def test_enchantment_changed_through_the_picker_by_keys(self):
        s = self.open_editor()
        for _ in range(13):  # six commands, six fields, then the first "Change"
            s.keys("Tab")
        s.keys("Enter")
        s.wait_for("Edit Enchantments")
        self.assertIn("Change From:  Ebony Blade", s.screen_text())
        s.keys("Tab")  # the list
        s.keys("Up")
        s.keys("Enter")
        s.wait_gone("Edit Enchantments", what="the picker closed")
        self.assertIn("Skeleton's Key", self.row(s, 21))
        s.save_and_dismiss()
        self.leave(s)
        katana = record("Katana of Flame", group=3, subgroup=8, slots=[0x15FF], material=9)
        self.assertEqual(self.on_disk(), magic_def(katana, CUIRASS, MYSTERY))

    def test_enchantment_changed_through_the_picker_by_mouse(self):
        s = self.open_editor()
        s.press_change(2)  # the second slot, which is empty
        s.wait_for("Edit Enchantments")
        self.assertIn("Change From:  <none>", s.screen_text())
        rows = s.screen()
        y = next(i + 1 for i, line in enumerate(rows) if "Ebony Blade" in line[12:52])
        s.click(20, y)
        s.press_button("Ok")
        s.wait_gone("Edit Enchantments", what="the picker closed")
        self.assertIn("Ebony Blade", self.row(s, 23))
        # Cancel leaves the slot as it was.
        s.press_change(1)
        s.wait_for("Edit Enchantments")
        s.press_button("Cancel")
        s.wait_gone("Edit Enchantments", what="the picker closed")
        s.save_and_dismiss()
        self.leave(s)
        katana = record("Katana of Flame", group=3, subgroup=8, slots=[0x16FF, 0x16FF],
                        material=9)
        self.assertEqual(self.on_disk(), magic_def(katana, CUIRASS, MYSTERY))

    # ---- the table ----------------------------------------------------------------

    def test_add_delete_and_save(self):
        s = self.open_editor()
        s.press_button("Add")
        s.wait_for("Record   4 of   4")
        self.assertIn("Name:  None", self.row(s, 5))
        self.assertIn("Type:  Greaves", self.row(s, 9))
        s.keys("Home")
        s.wait_for("Record   1 of   4")
        s.press_button("Del")
        s.wait_for("Record   1 of   3")
        self.assertIn("Cuirass of Warding", self.row(s, 5))
        s.save_and_dismiss()
        self.leave(s)
        self.assertEqual(self.on_disk(), magic_def(CUIRASS, MYSTERY, NONE))

    def test_deleting_everything_then_once_more(self):
        s = self.open_editor(data=magic_def(KATANA))
        s.press_button("Del")
        s.wait_for("Record   0 of   0")
        s.press_button("Del")
        s.wait_for("Invalid record position received")
        self.assertIn("Couldn't delete record!", s.screen_text())
        s.dismiss("Record Error")
        s.save_and_dismiss()
        self.leave(s)
        self.assertEqual(self.on_disk(), magic_def())

    def test_leaving_without_saving_keeps_the_file(self):
        s = self.open_editor()
        s.click(48, 5)
        s.type("XYZ")
        s.wait_for("Katana of FlameXYZ")
        s.keys("PPage")
        s.wait_for("Record   2 of   3")
        self.leave(s)
        self.assertEqual(self.on_disk(), magic_def(KATANA, CUIRASS, MYSTERY))

    def test_without_the_file_two_lines_and_status_zero(self):
        s = self.start_editor(cwd=self.game())
        self.assertEqual(s.exit_status(), 0)
        lines = s.history_text().split("\n")
        first = next(i for i, l in enumerate(lines) if l.startswith("Error: Couldn't load"))
        self.assertEqual(lines[first - 1], "")
        self.assertEqual(lines[first],
                         "Error: Couldn't load file MAGIC.DEF. Make sure Zarquel is in the")
        self.assertEqual(lines[first + 1], "       root Daggerfall directory.")
        self.assertEqual(lines[first + 2], "       Reason: not found")
        self.assertEqual(lines[first + 3], "")

    def test_interrupt_ends_as_exit_would(self):
        s = self.open_editor()
        s.click(48, 5)
        s.type("XYZ")
        s.wait_for("Katana of FlameXYZ")
        os.kill(s.pid(), 15)
        self.assertEqual(s.exit_status(), 1)
        self.assertIn("Finished Zarquel v0.0b:", s.history_text())
        self.assertEqual(self.on_disk(), magic_def(KATANA, CUIRASS, MYSTERY))

    # ---- a small terminal -------------------------------------------------------------

    def test_small_terminal_reaches_the_bottom_buttons(self):
        s = self.start_editor(cwd=self.game(magic_def(KATANA, CUIRASS)), width=80, height=24)
        s.wait_for("Name:  Katana of Flame")
        for _ in range(10):
            s.raw("\x1b[<65;10;10M")  # the wheel, downwards
        s.wait_for("Record   1 of   2")
        # The view now shows rows 27 to 50: Next's row 12 is gone, Exit's row 42 is row 16.
        s.click(72, 42 - 26)
        self.assertEqual(s.exit_status(), 1)
        self.assertEqual(self.on_disk(), magic_def(KATANA, CUIRASS))

    def test_small_terminal_scrolls_to_the_dialog_and_back(self):
        s = self.start_editor(cwd=self.game(magic_def(KATANA, CUIRASS)), width=80, height=24)
        s.wait_for("Name:  Katana of Flame")
        s.click(48, 5)
        s.type("!")
        s.wait_for("Katana of Flame!")
        # While a field has the focus the view stays with its cursor; Escape lets it go.
        s.keys("Escape")
        for _ in range(10):
            s.raw("\x1b[<65;10;10M")
        s.wait_for("Record   1 of   2")
        s.click(72, 37 - 26)  # Save, near the bottom of the form
        # The dialog in the middle came into view as it opened; the wheel moves the view
        # up from there, and the dialog stays in view above the two pinned rows.
        for _ in range(3):
            s.raw("\x1b[<64;10;10M")
        s.dismiss_saved()
        s.leave()
        katana = record("Katana of Flame!", group=3, subgroup=8, slots=[0x16FF], material=9)
        self.assertEqual(self.on_disk(), magic_def(katana, CUIRASS))

if __name__ == "__main__":
    unittest.main()
