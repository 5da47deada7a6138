"""What stands in the place of a file the program opens: a link where the log goes, a
FIFO where MAGIC.DEF, the log or the JSON would be, a device, a directory. The real
program, in tmux and from the shell; nothing may wait, and nothing but a plain file of
that very name is ever written."""

import os
import shutil
import tempfile
import unittest

from harness import SessionTest, program, run_zarquel
from test_editor import CUIRASS, KATANA, MYSTERY, magic_def

GAME = magic_def(KATANA, CUIRASS, MYSTERY)
NO_LOG = "zarquel: zarquel.log: not a plain file, so no log is written"


def run(args, cwd, stdin=b""):
    """The program from the shell; a run that waits longer than ten seconds fails."""
    return run_zarquel(args, cwd, stdin=stdin, timeout=10)


class NotPlainFiles(SessionTest):
    def setUp(self):
        super().setUp()
        self.dir = tempfile.mkdtemp(prefix="zq-notplain-")
        self.addCleanup(lambda: shutil.rmtree(self.dir, ignore_errors=True))
        os.mkdir(self.path("ARENA2"))
        self.write("ARENA2/MAGIC.DEF", GAME)

    def path(self, name):
        return os.path.join(self.dir, name)

    def write(self, name, data):
        with open(self.path(name), "wb") as f:
            f.write(data)

    def read(self, name):
        with open(self.path(name), "rb") as f:
            return f.read()

    def editor_runs_and_leaves(self):
        s = self.start_editor(cwd=self.dir)
        s.wait_for("Record   1 of   3")
        s.leave()
        return s.history_text()

    # ---- the log ---------------------------------------------------------------------------

    def test_a_log_link_leaves_its_target_alone(self):
        self.write("precious.txt", b"years of notes\n")
        os.symlink("precious.txt", self.path("zarquel.log"))
        shown = self.editor_runs_and_leaves()
        self.assertEqual(self.read("precious.txt"), b"years of notes\n")
        self.assertTrue(os.path.islink(self.path("zarquel.log")))
        # Said once, on the normal screen, where it stays after the editor's own.
        self.assertEqual(shown.count(NO_LOG), 1, shown)
        self.assertIn("Finished Zarquel v0.0b", shown)

    def test_anything_but_a_plain_file_in_the_logs_place_is_left_as_it_is(self):
        makers = {
            "dangling link": lambda p: os.symlink("made-by-the-log", p),
            "FIFO": os.mkfifo,
            "device": lambda p: os.symlink("/dev/null", p),
            "directory": os.mkdir,
        }
        for what, make in makers.items():
            with self.subTest(what):
                make(self.path("zarquel.log"))
                shown = self.editor_runs_and_leaves()
                self.assertEqual(shown.count(NO_LOG), 1, shown)
                self.assertFalse(os.path.exists(self.path("made-by-the-log")))
                if os.path.isdir(self.path("zarquel.log")) and not os.path.islink(self.path("zarquel.log")):
                    self.assertEqual(os.listdir(self.path("zarquel.log")), [])
                    os.rmdir(self.path("zarquel.log"))
                else:
                    os.unlink(self.path("zarquel.log"))

    # ---- FIFOs where files are read --------------------------------------------------------

    def test_a_fifo_in_place_of_magic_def_is_refused_at_once(self):
        os.unlink(self.path("ARENA2/MAGIC.DEF"))
        os.mkfifo(self.path("ARENA2/MAGIC.DEF"))
        for command, status in (("check", 2), ("export", 1), ("show", 1)):
            self.assertEqual(run([command], self.dir), (status, b"",
                             "zarquel %s: ARENA2/MAGIC.DEF: not a plain file\n" % command))
        # The editor says why, on the normal screen, and never takes the screen over.
        s = self.start([program("zarquel")], cwd=self.dir)
        self.assertEqual(s.exit_status(), 0)
        self.assertIn("       Reason: not a plain file", s.history_text())
        self.assertIn("Could not load file arena2\\magic.def: not a plain file",
                      self.read("zarquel.log").decode())

    def test_a_fifo_named_to_import_or_as_its_output_is_refused(self):
        exported = run(["export"], self.dir)[1]
        self.write("items.json", exported)
        os.mkfifo(self.path("pipe.json"))
        self.assertEqual(run(["import", "pipe.json", "-o", "new.def"], self.dir),
                         (1, b"", "zarquel import: pipe.json: not a plain file\n"))
        self.assertFalse(os.path.exists(self.path("new.def")))
        os.mkfifo(self.path("pipe.def"))
        self.assertEqual(run(["import", "items.json", "-o", "pipe.def"], self.dir),
                         (1, b"", "zarquel import: pipe.def: cannot be written: not a plain file\n"))
        self.assertEqual(run(["export", "-o", "pipe.json"], self.dir),
                         (1, b"", "zarquel export: pipe.json: cannot be written: not a plain file\n"))
        # "-" is standard input and output, as it always was.
        self.assertEqual(run(["import", "-", "-o", "-"], self.dir, stdin=exported), (0, GAME, ""))
        self.assertEqual(self.read("ARENA2/MAGIC.DEF"), GAME)


if __name__ == "__main__":
    unittest.main()
