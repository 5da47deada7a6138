"""The Windows editor end to end in Wine's console: the real zarquel.exe on a game
directory of its own, driven by input records written into its console and read back
from the cells of the console's active screen buffer, with the file's bytes, the exit
status and the console's first buffer checked afterwards."""

import os
import shutil
import sys
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from wine import (ConsoleSession, HeldFile, game_dir, long_folder, magic_def,  # noqa: E402
                  record, windows_program, z_path)

KATANA = record("Katana of Flame", group=3, subgroup=8, slots=[0x16FF], material=9)
CUIRASS = record("Cuirass of Warding", group=2, subgroup=0, slots=[0x5E00], uses=12,
                 unknown=0x80000001, material=5)
MYSTERY = record("Mystery", magic=2, group=40, subgroup=3, slots=[0x0315], uses=5,
                 material=12)
GAME = magic_def(KATANA, CUIRASS, MYSTERY)


class ConsoleEditor(unittest.TestCase):
    def start(self, argv=None, data=GAME, read_only=False):
        self.dir = game_dir(data)
        self.addCleanup(shutil.rmtree, self.dir, ignore_errors=True)
        if read_only:  # Wine gives a file without write permission the read-only attribute
            os.chmod(os.path.join(self.dir, "ARENA2", "MAGIC.DEF"), 0o444)
        s = ConsoleSession(argv or [windows_program("zarquel")], cwd=self.dir)
        self.addCleanup(s.close)
        return s

    def open_editor(self):
        s = self.start()
        s.wait_for("Record   1 of   3")
        return s

    def on_disk(self):
        with open(os.path.join(self.dir, "ARENA2", "MAGIC.DEF"), "rb") as f:
            return f.read()

    def row(self, s, y):
        return s.screen()[y - 1]

    def save(self, s, ctrl=False):
        """Alt+S (Ctrl+S with `ctrl`); waits for the success and closes its box."""
        s.key("s", alt=not ctrl, ctrl=ctrl)
        s.wait_for("File MAGIC.DEF was successfully saved")
        s.dismiss("File Saved")

    def leave(self, s, ctrl=False):
        """Alt+X (Ctrl+Q with `ctrl`): status 1, and the console's first buffer is back."""
        if ctrl:
            s.key("q", ctrl=True)
        else:
            s.key("x", alt=True)
        self.assertEqual(s.exit_status(), 1)
        self.assertTrue(s.first_buffer_active(), "the console's first buffer came back")

    def test_the_form_on_its_own_buffer_in_the_pc_colours(self):
        s = self.open_editor()
        # The frame's rows are written before the cursor is hidden.
        s.wait_until(lambda: s.cursor()[2] is False, "the cursor hidden")
        self.assertFalse(s.first_buffer_active())
        rows = s.screen()
        self.assertEqual(len(rows), 50)
        self.assertTrue(rows[0].startswith("╔═") and rows[0].endswith("═╗"), rows[0])
        self.assertIn("Zarquel v0.0b", rows[0])
        self.assertIn("Name:  Katana of Flame", rows[4])
        self.assertIn("Type:  Katana", rows[8])
        self.assertIn("Ebony Blade", rows[20])
        self.assertTrue(rows[49].startswith("╚═"), rows[49])
        # The main window in white on blue, its frame too; the buttons black on cyan.
        self.assertEqual(s.attributes(1)[0], 0x1F)
        self.assertEqual(s.attributes(5)[10], 0x1E)
        self.assertEqual(s.attributes(12)[69], 0x30)
        # Wine's console shows the same form on the terminal around it.
        s.wait_until(lambda: "Record   1 of   3" in s.pane(), "the form on the terminal")
        self.leave(s)

    def test_browse_by_keys_and_by_mouse(self):
        s = self.open_editor()
        for key, shown in (("PgUp", "Record   2 of   3"), ("PgUp", "Record   3 of   3"),
                           ("PgDn", "Record   2 of   3"), ("Home", "Record   1 of   3"),
                           ("End", "Record   3 of   3")):
            s.key(key)
            s.wait_for(shown)
        self.assertIn("Type:  ? 0x28 0x03", self.row(s, 9))
        s.press_button("Next")
        s.wait_for("Record   1 of   3")
        s.press_button("Prev")
        s.wait_for("Record   3 of   3")
        self.leave(s)
        self.assertEqual(self.on_disk(), GAME)

    def test_edit_pick_save_and_exit(self):
        s = self.open_editor()
        s.click(48, 5)  # behind the name's end
        s.wait_until(lambda: s.cursor() == (32, 5, True), "the cursor behind the name")
        s.type(" II")
        s.wait_for("Katana of Flame II")
        s.key("Esc")
        for _ in range(13):  # six commands, six fields, then the first "Change"
            s.key("Tab")
        s.key("Enter")
        s.wait_for("Edit Enchantments")
        s.wait_for("Change From:  Ebony Blade")  # a row below the title, written after it
        s.key("Tab")  # the list
        s.key("Up")
        s.key("Enter")
        s.wait_gone("Edit Enchantments", what="the picker closed")
        s.wait_until(lambda: "Skeleton's Key" in self.row(s, 21), "the new enchantment shown")
        self.save(s)
        self.leave(s)
        katana = record("Katana of Flame II", group=3, subgroup=8, slots=[0x15FF], material=9)
        self.assertEqual(self.on_disk(), magic_def(katana, CUIRASS, MYSTERY))
        with open(os.path.join(self.dir, "ARENA2", "MAGIC.DEF.bak"), "rb") as f:
            self.assertEqual(f.read(), GAME)
        with open(os.path.join(self.dir, "zarquel.log"), "rb") as f:
            log = f.read()
        self.assertNotIn(b"\r\n", log)
        self.assertIn(b"Closing log file...\n", log)

    def test_add_delete_take_back_and_go_to(self):
        s = self.open_editor()
        s.press_button("Add")
        s.wait_for("Record   4 of   4")
        self.assertIn("Name:  None", self.row(s, 5))
        s.key("Home")
        s.wait_for("Record   1 of   4")
        s.press_button("Del")
        s.wait_for("Record   1 of   3")
        self.assertIn("Cuirass of Warding", self.row(s, 5))
        s.key("z", ctrl=True)  # the deleted record back at its place
        s.wait_for("Record   1 of   4")
        self.assertIn("Katana of Flame", self.row(s, 5))
        s.key("g", ctrl=True)
        s.wait_for("Go to Record")
        s.wait_for("  3  Mystery")  # a row below the title, written after it
        s.type("mys")
        s.key("Enter")
        s.wait_gone("Go to Record", what="the list closed")
        s.wait_for("Record   3 of   4")
        self.assertIn("Name:  Mystery", self.row(s, 5))
        self.save(s)
        self.leave(s)
        self.assertEqual(self.on_disk(), magic_def(KATANA, CUIRASS, MYSTERY, record("None")))

    def test_a_read_only_file_is_refused_with_its_reason_and_kept(self):
        s = self.start(read_only=True)
        s.wait_for("Record   1 of   3")
        s.key("s", alt=True)
        s.wait_for("permission denied")  # the box's last line, written after those above
        shown = s.screen_text()
        self.assertIn(" File Error ", shown)
        self.assertIn("Couldn't save DEF file!", shown)
        s.dismiss("File Error")
        self.leave(s)
        self.assertEqual(self.on_disk(), GAME)
        self.assertEqual(sorted(os.listdir(os.path.join(self.dir, "ARENA2"))), ["MAGIC.DEF"])

    def test_ctrl_s_and_ctrl_q_reach_the_editor(self):
        s = self.open_editor()
        self.save(s, ctrl=True)
        self.leave(s, ctrl=True)

    def edit_name(self, s):
        """An edit not saved yet: the first record's name with " II" behind it."""
        s.click(48, 5)  # behind the name's end
        s.wait_until(lambda: s.cursor() == (32, 5, True), "the cursor behind the name")
        s.type(" II")
        s.wait_for("Katana of Flame II")
        s.key("Esc")

    def test_ctrl_c_is_a_key_and_loses_nothing(self):
        # Copy, to a Windows user: typed with an edit not saved, it does what it does in a
        # terminal, nothing, and the edit is there to be saved.
        s = self.open_editor()
        self.edit_name(s)
        s.key("c", ctrl=True)
        s.key("c", ctrl=True)  # twice: no second press ends it either
        s.key("PgUp")  # a key after it is read: the program went on
        s.wait_for("Record   2 of   3")
        self.assertEqual(s.call("wait 0"), "running")
        s.key("PgDn")
        s.wait_for("Katana of Flame II")
        self.save(s)
        self.leave(s)
        katana = record("Katana of Flame II", group=3, subgroup=8, slots=[0x16FF], material=9)
        self.assertEqual(self.on_disk(), magic_def(katana, CUIRASS, MYSTERY))

    def test_a_control_event_from_another_program_ends_as_exit_would(self):
        # As SIGINT does on Linux: the program ends at once with the status of Alt+X, the
        # console has its first buffer and its input mode back, and the edit not saved
        # never reaches the file. Wine's console sends no Ctrl+Break event; the Ctrl+Break
        # key, which Windows turns into one, comes as its record.
        for way in ("event", "key"):
            s = self.open_editor()
            self.edit_name(s)
            if way == "event":
                self.assertEqual(s.call("ctrl c"), "ok")
            else:
                s.key("Break", ctrl=True)
            self.assertEqual(s.exit_status(), 1, way)
            self.assertTrue(s.first_buffer_active(), way)
            before, now = s.input_modes()
            self.assertEqual(now, before, way)
            self.assertEqual(self.on_disk(), GAME, way)
            self.assertEqual(sorted(os.listdir(os.path.join(self.dir, "ARENA2"))), ["MAGIC.DEF"])
            s.close()

    def test_the_report_names_the_readme_the_zip_has(self):
        s = self.open_editor()
        self.leave(s)
        s.wait_for("Finished Zarquel v0.0b: by the Zarquel developers, see README.txt")

    def test_the_editor_on_names_in_any_script_and_long_paths(self):
        # Named on the command line in Windows' form, relative and whole: the file is read,
        # saved with its backups beside it, and the log goes to the current directory.
        for folder in (["日本語"], ["Dägger", "Кириллица"], 280, 400):
            base = game_dir(b"")
            self.addCleanup(shutil.rmtree, base, ignore_errors=True)
            if isinstance(folder, int):
                folder = long_folder(base, folder)
            game = os.path.join(base, *folder)
            os.makedirs(os.path.join(game, "ARENA2"))
            for named in ("\\".join(folder), z_path(game) + "\\arena2\\magic.def"):
                with open(os.path.join(game, "ARENA2", "MAGIC.DEF"), "wb") as f:
                    f.write(GAME)
                s = ConsoleSession([windows_program("zarquel"), named], cwd=base)
                s.wait_for("Record   1 of   3")
                s.press_button("Del")
                s.wait_for("Record   1 of   2")
                self.save(s)
                self.leave(s)
                s.close()
                with open(os.path.join(game, "ARENA2", "MAGIC.DEF"), "rb") as f:
                    self.assertEqual(f.read(), magic_def(CUIRASS, MYSTERY), named)
                with open(os.path.join(game, "ARENA2", "MAGIC.DEF.bak"), "rb") as f:
                    self.assertEqual(f.read(), GAME, named)
                self.assertTrue(os.path.exists(os.path.join(base, "zarquel.log")), named)

    def test_a_name_in_a_message_shows_as_written_on_the_console(self):
        base = game_dir(GAME)
        self.addCleanup(shutil.rmtree, base, ignore_errors=True)
        for name in ("Dägger日本語", "Кириллица"):
            os.makedirs(os.path.join(base, name))
            s = ConsoleSession([windows_program("zarquel"), "export", "-o", name], cwd=base)
            self.assertEqual(s.exit_status(), 1)
            s.wait_for("zarquel export: %s: cannot be written: a directory" % name)
            s.close()
            s = ConsoleSession([windows_program("zarquel"), name + "\\ARENA2"], cwd=base)
            self.assertEqual(s.exit_status(), 2)
            s.wait_for("zarquel: %s\\ARENA2: not found" % name)
            s.close()

    def test_a_save_of_a_file_in_use_says_so_and_keeps_it(self):
        s = self.open_editor()
        self.edit_name(s)
        with HeldFile("ARENA2\\MAGIC.DEF", self.dir):
            s.key("s", alt=True)
            s.wait_for("in use by another program")
            shown = s.screen_text()
            self.assertIn("Couldn't save DEF file!", shown)
            self.assertNotIn("backup", shown)  # the file in use is the file itself
            s.dismiss("File Error")
        self.assertEqual(self.on_disk(), GAME)
        # Let go, the same edit saves.
        self.save(s)
        self.leave(s)
        katana = record("Katana of Flame II", group=3, subgroup=8, slots=[0x16FF], material=9)
        self.assertEqual(self.on_disk(), magic_def(katana, CUIRASS, MYSTERY))

    def test_a_crash_gives_the_console_back(self):
        for how in ("segv", "abort"):
            s = self.start([windows_program("crash_probe"), how])
            s.wait_for("crash probe: press a key")
            self.assertFalse(s.first_buffer_active())
            s.key("a")
            self.assertNotEqual(s.exit_status(), 0, how)
            self.assertTrue(s.first_buffer_active(), how)
            s.close()

    def test_without_the_file_the_console_is_never_taken(self):
        s = self.start(data=b"")
        self.assertEqual(s.exit_status(), 0)
        self.assertTrue(s.first_buffer_active())
        s.wait_until(lambda: "Reason: cut short" in s.screen_text() or
                     "Reason: count" in s.screen_text(), "the reason on the first buffer")


if __name__ == "__main__":
    unittest.main(verbosity=2)
