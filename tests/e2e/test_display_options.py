"""The editor's display options on the command line: --palette chooses the PC's colours or
the terminal's own (over ZARQUEL_PALETTE), a value it does not know is a usage error, and
--resize-terminal is taken."""

import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from harness import SessionTest, program  # noqa: E402
import test_editor as editor  # noqa: E402
from test_direct_paint import shown_colours  # noqa: E402


class DisplayOptions(SessionTest):
    game = editor.Editor.game

    def title_colours(self, args, env=None):
        """The colours the form's frame and title row is shown in, as tmux keeps them."""
        s = self.start_editor([program("zarquel")] + args, env=env,
                              cwd=self.game(editor.magic_def(editor.KATANA)))
        s.wait_for("Name:  Katana of Flame")
        colours = shown_colours(s.screen_with_colours()[0], "\u2554")
        s.keys("C-q")
        self.assertEqual(s.exit_status(), 1)
        return colours

    def test_the_palette_option_over_the_environment(self):
        # The frame is white on blue: the terminal's own 97 on 44, or the PC's as the
        # nearest of the 256 in tmux's terminal.
        for args, env, shown in (
                ([], None, ("38;5;231", "48;5;19")),
                (["--palette=terminal"], None, ("97", "44")),
                ([], {"ZARQUEL_PALETTE": "terminal"}, ("97", "44")),
                (["--palette=pc"], {"ZARQUEL_PALETTE": "terminal"}, ("38;5;231", "48;5;19")),
                (["--resize-terminal"], None, ("38;5;231", "48;5;19"))):
            with self.subTest(args=args, env=env):
                self.assertEqual(self.title_colours(args, env), shown)

    def test_an_unknown_palette_is_a_usage_error(self):
        out = subprocess.run([program("zarquel"), "--palette=sepia"], capture_output=True,
                             text=True, stdin=subprocess.DEVNULL)
        self.assertEqual(out.returncode, 2)
        self.assertIn("--palette takes 'pc' or 'terminal', not 'sepia'", out.stderr)
        self.assertEqual(out.stdout, "")


if __name__ == "__main__":
    unittest.main()
