"""The engine's MagicItemTemplates JSON in the editor end to end: opened as a MAGIC.DEF opens
(the same screen, keys, list of records and undo), one field edited and saved back in the
file's own layout (byte order mark, CR LF, no line end last), an unchanged save byte for
byte, the backups, a JSON with an error refused with its line and column, and the game's
own file holding the JSON. Copies of the demo's file exported by the program, and the
hand-laid mods of tests/e2e/mods."""

import json
import os
import shutil
import tempfile
import unittest

from harness import SOURCE, ScratchFiles, SessionTest, program
from harness import run_zarquel as run

MODS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "mods")
DEMO = os.path.join(SOURCE, "demo", "ARENA2", "MAGIC.DEF")
BOM = b"\xef\xbb\xbf"


def crlf(data):
    return data.replace(b"\n", b"\r\n")


class EditorOnJson(ScratchFiles, SessionTest):
    def setUp(self):
        super().setUp()
        self.dir = tempfile.mkdtemp(prefix="zq-json-")
        self.addCleanup(shutil.rmtree, self.dir, ignore_errors=True)
        shutil.copy(DEMO, self.path("demo.def"))
        for name in ("frost_arms.json", "ring_pack.json"):
            shutil.copy(os.path.join(MODS, name), self.path(name))
        status, self.exported, err = run(["export", "demo.def", "-o", "-"], self.dir)
        self.assertEqual((status, err), (0, ""))

    def open_editor(self, *args, records=36, cwd=None):
        s = self.start_editor([program("zarquel")] + list(args), cwd=cwd or self.dir)
        s.wait_for("Record   1 of %3d" % records)
        return s

    def assert_backups(self, name, loaded):
        """The first save kept the file as loaded beside it, as `.bak` and `.orig`."""
        self.assertEqual(self.read(name + ".bak"), loaded)
        self.assertEqual(self.read(name + ".orig"), loaded)

    # ---- the form ----------------------------------------------------------------------

    def test_the_json_shows_as_its_magic_def_does_key_for_key(self):
        self.write(BOM + crlf(self.exported), "demo.json")
        # Each in a folder of its own, for a log of its own.
        for folder in ("a", "b"):
            os.mkdir(self.path(folder))
        sessions = [self.open_editor("../demo.def", cwd=self.path("a")),
                    self.open_editor("../demo.json", cwd=self.path("b"))]

        def same(step):
            shown = [s.screen_text() for s in sessions]
            self.assertEqual(shown[0], shown[1], step)

        same("opened")
        for s in sessions:  # the last record deleted, the mark in the status row
            s.keys("End")
            s.wait_for("Record  36 of  36")
            s.press_button("Del")
            s.wait_for("Record  35 of  35")
        same("deleted")
        for s in sessions:
            s.keys("C-g")
            s.wait_for("Go to Record")
            s.type("storm")
        same("the list of records")
        for s in sessions:
            s.keys("Enter")
            s.wait_for("Name:  Stormbow")
            s.keys("C-z")
            s.wait_for("Record  36 of  36")
        same("the delete taken back")
        for s in sessions:
            s.leave()
        self.assertEqual(self.read("demo.json"), BOM + crlf(self.exported))
        self.assertFalse(os.path.exists(self.path("demo.json.bak")))

    # ---- saving ------------------------------------------------------------------------

    def test_one_edit_saved_is_the_one_change_its_layout_kept(self):
        loaded = BOM + crlf(self.exported)
        self.write(loaded, "mod.json")
        s = self.open_editor("mod.json")
        s.keys("C-g")
        s.wait_for("Go to Record")
        s.type("stormbow")
        s.keys("Enter")
        s.wait_for("Name:  Stormbow")
        s.click(24, 11)  # uses, behind its text
        s.keys("BSpace")
        s.type("40")
        s.wait_for("Uses:  40")
        s.save_and_leave()

        saved = self.read("mod.json")
        at = saved.index(b'"uses": 40,', saved.index(b'"name": "Stormbow"'))
        self.assertEqual(saved[:at] + b'"uses": 0,' + saved[at + len(b'"uses": 40,'):], loaded)
        self.assertTrue(saved.startswith(BOM + b"[\r\n"))
        self.assertNotIn(b"\n", saved.replace(b"\r\n", b""))
        self.assertEqual(run(["diff", "mod.json.orig", "mod.json"], self.dir),
                         (1, b'Record 29 "Stormbow" -> record 29 "Stormbow"\n'
                             b"  Uses: 0 -> 40\n", ""))
        self.assert_backups("mod.json", loaded)
        self.assertEqual(sorted(n for n in os.listdir(self.dir) if n.startswith("mod.json")),
                         ["mod.json", "mod.json.bak", "mod.json.orig"])

    def test_an_unchanged_save_writes_the_layout_export_writes(self):
        # The program's own file comes back byte for byte; a hand-laid one changes in its
        # layout only, keeping its byte order mark, its line ends and its last line's end.
        hand_laid = self.read("frost_arms.json")
        cases = [
            ("exported.json", self.exported, self.exported),
            ("no_end.json", self.exported[:-1], self.exported[:-1]),
            ("frost_arms.json", hand_laid, None),
            ("ring_pack.json", self.read("ring_pack.json"), None),
        ]
        for name, loaded, expected in cases:
            with self.subTest(name):
                self.write(loaded, name)
                status, laid_out, err = run(["export", name, "-o", "-"], self.dir)
                self.assertEqual((status, err), (0, ""))
                if expected is None:
                    expected = ((BOM if loaded.startswith(BOM) else b"") +
                                (crlf(laid_out) if b"\r\n" in loaded else laid_out))
                s = self.open_editor(name, records=len(json.loads(loaded.decode("utf-8-sig"))))
                s.save_and_leave()
                self.assertEqual(self.read(name), expected)
                self.assert_backups(name, loaded)
                self.assertEqual(run(["diff", name + ".orig", name], self.dir), (0, b"", ""))
        # Every record's index is the one of its place.
        for i, r in enumerate(json.loads(self.read("frost_arms.json").decode())):
            self.assertEqual(r["index"], 4 + 62 * i)

    def test_a_json_of_all_256_slots_keeps_its_limits_and_saves_as_it_was(self):
        items = [dict(json.loads(self.exported)[0], name="Item %d" % i) for i in range(256)]
        for item in items:
            del item["index"]
        self.write(json.dumps(items).encode(), "full.json")
        status, full, err = run(["export", "full.json", "-o", "-"], self.dir)
        self.assertEqual((status, err), (0, ""))
        self.write(full, "full.json")
        s = self.open_editor("full.json", records=256)
        s.keys("End")
        s.wait_for("Record 256 of 256")
        self.assertIn("Item 255", s.screen_text())
        s.press_button("Add")
        s.wait_for("Exceeded maximum number of allowed records")
        s.dismiss("Record Error")
        s.save_and_leave()
        self.assertEqual(self.read("full.json"), full)

    # ---- a JSON refused ----------------------------------------------------------------

    def test_a_json_with_an_error_is_refused_as_import_refuses_it(self):
        bad = b'[\r\n  {\r\n    "name": "x"\r\n  },\r\n]\r\n'
        self.write(bad, "bad.json")
        _, _, by_import = run(["import", "bad.json", "-o", "out.def"], self.dir)
        self.assertTrue(by_import.startswith("zarquel import: bad.json:5:1: malformed JSON: "),
                        by_import)
        line = by_import.replace("zarquel import: ", "zarquel: ", 1)
        # Without a terminal: the one line, and not a byte of the screen.
        self.assertEqual(run(["bad.json"], self.dir), (0, b"", line))
        s = self.start_editor([program("zarquel"), "bad.json"], cwd=self.dir)
        self.assertEqual(s.exit_status(), 0)
        shown = s.history_text()
        self.assertEqual(shown.replace("\n", ""), line.rstrip("\n"))  # wrapped at 80 columns
        self.assertEqual(self.read("bad.json"), bad)
        self.assertFalse(os.path.exists(self.path("bad.json.bak")))
        self.assertFalse(os.path.exists(self.path("out.def")))

    # ---- the game's own file -----------------------------------------------------------

    def test_the_games_file_holding_json_opens_and_saves_as_the_json_it_is(self):
        # The commands read it as the JSON it holds; so does the editor, on the game's path
        # and on the game directory named, and its save keeps it so.
        for argv, cwd in (([], "game"), (["game"], None)):
            with self.subTest(argv=argv):
                shutil.rmtree(self.path("game"), ignore_errors=True)
                os.makedirs(self.path("game", "ARENA2"))
                self.write(self.exported, "game", "ARENA2", "MAGIC.DEF")
                s = self.open_editor(*argv, cwd=self.path(cwd) if cwd else None)
                self.assertNotIn("File Warning", s.screen_text())
                s.press_button("Del")
                s.wait_for("Record   1 of  35")
                s.save_and_leave()
                saved = json.loads(self.read("game", "ARENA2", "MAGIC.DEF").decode())
                self.assertEqual([r["name"] for r in saved],
                                 [r["name"] for r in json.loads(self.exported)][1:])
                self.assertEqual([r["index"] for r in saved], [4 + 62 * i for i in range(35)])
                self.assertEqual(self.read("game", "ARENA2", "MAGIC.DEF.bak"), self.exported)


if __name__ == "__main__":
    unittest.main()
