"""Finding by typing in the editor's lists, the picker's focus and the status row, end to
end: the real program in tmux on a copy of the demo game directory (and on a small file of
our own where the demo lacks a case), with the file's bytes checked afterwards."""

import os
import shutil
import struct
import tempfile
import unittest

from harness import SOURCE, SessionTest

STATUS_ROW = 47
MARK_COLUMN = 28
RECORD_SIZE = 62


def record_bytes(data, index):
    """Record `index` (from 0) of a MAGIC.DEF image."""
    return data[4 + RECORD_SIZE * index:4 + RECORD_SIZE * (index + 1)]


def item_type(data, index):
    """The (group, subgroup) pair of a record, each signed."""
    return struct.unpack("<bb", record_bytes(data, index)[33:35])


def manual_form():
    """The form as the editor's manual draws it (the demo's record 29)."""
    with open(os.path.join(SOURCE, "doc", "editor.md"), encoding="utf-8") as f:
        lines = f.read().split("\n")
    start = next(i for i, line in enumerate(lines) if line.startswith("    ╔"))
    end = next(i for i in range(start, len(lines)) if lines[i].startswith("    ╚"))
    return [line[4:] for line in lines[start:end + 1]]


class FindAndStatus(SessionTest):
    def game(self, data=None):
        """A game directory: the demo's, or one holding `data` as ARENA2/MAGIC.DEF."""
        d = tempfile.mkdtemp(prefix="zq-game-")
        self.addCleanup(lambda: shutil.rmtree(d, ignore_errors=True))
        if data is None:
            shutil.copytree(os.path.join(SOURCE, "demo", "ARENA2"), os.path.join(d, "ARENA2"))
        else:
            os.mkdir(os.path.join(d, "ARENA2"))
            with open(os.path.join(d, "ARENA2", "MAGIC.DEF"), "wb") as f:
                f.write(data)
        self.dir = d
        with open(self.path(), "rb") as f:
            self.loaded = f.read()
        return d

    def path(self):
        return os.path.join(self.dir, "ARENA2", "MAGIC.DEF")

    def on_disk(self):
        with open(self.path(), "rb") as f:
            return f.read()

    def open_editor(self, data=None):
        s = self.start_editor(cwd=self.game(data))
        s.wait_for("Record   1 of ")
        return s

    def status(self, s):
        return s.screen()[STATUS_ROW - 1]

    def marked(self, s):
        return self.status(s)[MARK_COLUMN - 1] == "*"

    def wait_status(self, s, text, what):
        s.wait_until(lambda: text in self.status(s), what=what)

    def show_record(self, s, number):
        """Steps with PgUp (the next record) from the first to record `number`."""
        for _ in range(number - 1):
            s.keys("PgUp")
        s.wait_for("Record %3d of " % number)

    # ---- the form and its status row -------------------------------------------------

    def test_the_form_is_the_manuals_with_the_codes_under_the_record_number(self):
        s = self.open_editor()
        self.show_record(s, 29)  # "Stormbow", a Long Bow (3, 17) of Elven, two enchantments
        self.wait_status(s, "Type 03,11", "the status row of record 29")
        self.assertEqual(s.screen()[:50], manual_form())
        self.assertEqual(self.status(s),
                         "║ Type 03,11 Mag 00 Mat 03   0802 FF0B FFFF FFFF FFFF FFFF FFFF FFFF"
                         " FFFF FFFF ║")
        s.leave()
        self.assertEqual(self.on_disk(), self.loaded)

    def test_typing_ka_in_the_type_list_chooses_katana_and_the_mark_follows(self):
        s = self.open_editor()
        self.show_record(s, 26)  # "Greaves of the Wandering Pilgrim", (2, 2)
        self.wait_status(s, "Type 02,02", "the status row of record 26")
        self.assertFalse(self.marked(s))
        s.click(47, 9)  # the type list opens on "Greaves"
        s.wait_until(lambda: s.screen()[8][46] == "↑", what="the type list open")
        s.type("ka")
        self.wait_status(s, "Type 03,08", "Katana's codes while the list is open")
        self.assertIn("Type:  Greaves", s.screen_text())  # nothing chosen yet
        self.assertFalse(self.marked(s))
        s.keys("Enter")
        s.wait_for("Type:  Katana")
        s.wait_until(lambda: self.marked(s), what="the mark after the edit")
        self.assertIn("Type 03,08", self.status(s))
        s.save_and_dismiss()
        s.wait_until(lambda: not self.marked(s), what="no mark after the save")
        s.leave()
        self.assertEqual(item_type(self.on_disk(), 25), (3, 8))

    def test_typing_in_the_picker_chooses_the_entry(self):
        s = self.open_editor()
        self.show_record(s, 34)  # "Elven Dagger", no enchantments
        s.press_change(1)
        s.wait_for("Edit Enchantments")
        # Nothing has the focus as the picker opens: typing goes to the list all the same.
        s.type("soul bound: sl")
        self.wait_status(s, "Mat 03   0B0F FFFF", "the highlighted entry's code in slot 1")
        s.keys("Enter")
        s.wait_gone("Edit Enchantments", what="the picker closed")
        s.wait_for("Soul Bound: Slaughterfish")
        s.wait_until(lambda: self.marked(s), what="the mark after the change")
        s.save_and_dismiss()
        s.wait_until(lambda: not self.marked(s), what="no mark after the save")
        s.leave()
        self.assertEqual(struct.unpack("<H", record_bytes(self.on_disk(), 33)[35:37])[0], 0x0B0F)

    def test_an_arrow_key_in_the_fresh_picker_moves_in_the_list(self):
        s = self.open_editor()
        self.show_record(s, 34)
        s.press_change(1)
        s.wait_for("Edit Enchantments")
        s.keys("Home")  # the list takes the focus and goes to its first entry
        self.wait_status(s, "Mat 03   0400 FFFF", "Cast Used: Levitate's code")
        s.keys("Enter")
        s.wait_for("Cast Used: Levitate")
        s.leave()
        self.assertEqual(self.on_disk(), self.loaded)

    # ---- a dismissed list among equal names ------------------------------------------

    def test_a_dismissed_type_list_keeps_the_boots_it_had(self):
        boots = (b"Boots of Haste".ljust(32, b"\0") + struct.pack("<Bbb", 0, 2, 6) +
                 struct.pack("<10H", *([0xFFFF] * 10)) + struct.pack("<hIB", 0, 0, 0))
        data = struct.pack("<I", 1) + boots
        s = self.open_editor(data)
        self.wait_status(s, "Type 02,06", "the record's own Boots")
        s.click(47, 9)
        self.wait_status(s, "Type 02,06", "the list open on its Boots")
        s.keys("Up")  # another "Boots"
        self.wait_status(s, "Type 06,08", "the other Boots' codes")
        s.keys("Escape")
        self.wait_status(s, "Type 02,06", "the record's codes after the dismissal")
        s.keys("PgUp")  # writes the form back
        s.wait_for("Record   1 of   1")
        self.assertFalse(self.marked(s))
        s.save_and_leave()
        self.assertEqual(self.on_disk(), data)


if __name__ == "__main__":
    unittest.main()
