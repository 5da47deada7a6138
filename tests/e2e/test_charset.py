"""The editor where the locale's character set is not UTF-8 (LANG=C, LC_ALL=C, a Latin-1
locale): every byte it writes stays below 0x80, the frame is drawn through the DEC
line-drawing set, other glyphs come as their closest ASCII, and every way out leaves the
terminal in ASCII. `script` stands between the program and tmux and logs its bytes."""

import os
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from harness import SessionTest, descendants, program  # noqa: E402
import test_editor as editor  # noqa: E402

SO = "\x0e"  # how tmux's capture marks cells of the line-drawing set
# A name with code page 437's e acute (0x82), shown as a plain e in seven bits.
EPEE = editor.record("Ep\x82e of Warding", group=3, subgroup=8, material=9)
AFTER = "after the editor: lqk"


def latin1_locale(directory):
    """An ISO-8859-1 locale compiled into `directory`, for LOCPATH."""
    subprocess.run(["localedef", "-i", "en_US", "-f", "ISO-8859-1",
                    os.path.join(directory, "en_US.ISO-8859-1")], capture_output=True)
    return {"LOCPATH": directory, "LANG": "en_US.ISO-8859-1"}


class Charset(SessionTest):
    game = editor.Editor.game

    def setUp(self):
        super().setUp()
        self.tmp = tempfile.mkdtemp(prefix="zq-e2e-charset-")
        self.addCleanup(lambda: shutil.rmtree(self.tmp, ignore_errors=True))
        self.log = os.path.join(self.tmp, "typescript")

    def open_logged(self, env):
        """The editor behind `script`; once it has ended, a line printed in the pane tells
        which character set the terminal was left in."""
        inner = "exec " + shlex.quote(program("zarquel"))
        line = ("ulimit -c 0; SHELL=/bin/sh script -q -f -e -c %s %s; status=$?; "
                "printf '%s\\n'; exit $status" % (shlex.quote(inner), shlex.quote(self.log), AFTER))
        s = self.start(["sh", "-c", line], env=env,
                       cwd=self.game(editor.magic_def(editor.KATANA, EPEE)))
        s.wait_for("Record   1 of   2")
        return s

    def editor_pid(self, s):
        for pid in descendants(int(s.flag("pane_pid"))):
            with open("/proc/%d/comm" % pid) as f:
                if f.read().strip() == "zarquel":
                    return pid
        self.fail("the editor's process was not found")

    def written(self):
        with open(self.log, "rb") as f:
            return f.read()

    def leave(self, s, way_out):
        if way_out == "Alt+X":
            s.keys("M-x")
        else:
            os.kill(self.editor_pid(s), way_out)
        s.exit_status()
        s.wait_until(lambda: AFTER in s.history_text(), what="the line after the editor")

    def test_seven_bits_and_the_line_drawing_set(self):
        for name, env, way_out in [
            ("LANG=C", {"LANG": "C"}, "Alt+X"),
            ("LC_ALL=C over a UTF-8 LANG", {"LC_ALL": "C"}, signal.SIGTERM),
            ("ISO-8859-1", latin1_locale(self.tmp), signal.SIGQUIT),
        ]:
            with self.subTest(locale=name):
                if "LOCPATH" in env:
                    charmap = subprocess.run(["locale", "charmap"], env=dict(os.environ, **env),
                                             capture_output=True, text=True).stdout.strip()
                    self.assertEqual(charmap, "ISO-8859-1", "the Latin-1 locale is installed")
                s = self.open_logged(env)
                rows = s.screen()
                # The form's double frame as the set's single one: l q k at the top, x at
                # the sides, m q j at the bottom; tmux holds those cells in the set.
                self.assertRegex(rows[0], r"^lq+ Zarquel v0\.0b q+k$")
                self.assertRegex(rows[1], r"^x +x$")
                self.assertRegex(rows[49], r"^mq+j$")
                self.assertIn(SO + "lqqq", s.screen_with_colours()[0])
                self.assertIn("  Magic Type:  Regular         v", rows[6])  # the arrow
                s.keys("PPage")  # the next record: a frame drawn over the last
                s.wait_for("Name:  Epee of Warding")
                self.leave(s, way_out)

                data = self.written()
                high = [b for b in data if b > 0x7F]
                self.assertEqual(high, [], "bytes above 0x7F")
                self.assertIn(b"\x1b(0lq", data)
                self.assertEqual(data.rfind(b"\x1b(B"), data.rfind(b"\x1b("),
                                 "the last set chosen is ASCII")
                # Nothing the shell shows afterwards is drawn from the set.
                history = s.tmux("capture-pane", "-p", "-e", "-S", "-", "-t", "main")
                self.assertIn(AFTER, history)
                self.assertNotIn(SO, history)
                if way_out == "Alt+X":
                    self.assertIn("Finished Zarquel v0.0b", history)
                s.close()
                self.sessions.remove(s)

    def test_a_utf8_locale_keeps_the_glyphs(self):
        s = self.open_logged({"LANG": "C.UTF-8"})
        self.assertRegex(s.screen()[0], r"^╔═+ Zarquel v0\.0b ═+╗$")
        s.keys("PPage")
        s.wait_for("Name:  Epée of Warding")
        self.leave(s, "Alt+X")
        data = self.written()
        self.assertIn("╔═".encode(), data)
        self.assertNotIn(b"\x1b(", data)


if __name__ == "__main__":
    unittest.main()
