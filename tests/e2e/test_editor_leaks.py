"""A whole session of the editor leaks nothing: open the demo file, browse every record,
change fields, open the picker, save and leave. In a sanitizer build LeakSanitizer checks
at the exit; in a plain build the session runs under valgrind."""

import glob
import os
import shutil
import tempfile
import unittest

from harness import SOURCE, SessionTest, program

SANITIZED = os.environ.get("ZARQUEL_SANITIZED") == "ON"


@unittest.skipUnless(SANITIZED or shutil.which("valgrind"), "needs valgrind or a sanitizer build")
class Leaks(SessionTest):
    def test_a_whole_session_leaks_nothing(self):
        game = tempfile.mkdtemp(prefix="zq-leaks-")
        self.addCleanup(lambda: shutil.rmtree(game, ignore_errors=True))
        shutil.copytree(os.path.join(SOURCE, "demo", "ARENA2"), os.path.join(game, "ARENA2"))
        reports = os.path.join(game, "report")
        if SANITIZED:
            argv = [program("zarquel")]
            env = {"ASAN_OPTIONS": "detect_leaks=1:log_path=" + reports}
        else:
            argv = ["valgrind", "--quiet", "--leak-check=full", "--show-leak-kinds=definite,indirect",
                    "--errors-for-leak-kinds=definite,indirect", "--error-exitcode=99",
                    "--log-file=" + reports + ".%p", program("zarquel")]
            env = {}
        s = self.start_editor(argv, cwd=game, env=env)
        s.wait_for("Record   1 of", timeout=60)
        for _ in range(35):  # every record of the demo file
            s.keys("PPage")
        s.wait_for("Record  36 of", timeout=60)
        s.keys("PPage")      # and round to the first again
        s.wait_for("Record   1 of", timeout=30)
        s.click(45, 5)       # the name field, behind its text
        s.type(" II")
        s.wait_for(" II", timeout=30)
        s.press_change(1, timeout=30)  # the picker
        s.wait_for("Edit Enchantments", timeout=30)
        s.press_button("Cancel", timeout=30)
        s.wait_gone("Edit Enchantments", timeout=30)
        s.save_and_dismiss(timeout=30)
        s.leave(timeout=60)
        found = []
        for path in glob.glob(reports + "*"):
            with open(path) as f:
                text = f.read()
            if text.strip():
                found.append(text)
        self.assertEqual(found, [], "\n".join(found))


if __name__ == "__main__":
    unittest.main()
