"""The editor's system calls, traced with strace in tmux: a typed key costs a wait, a read
and a write, and an idle editor makes none at all."""

import os
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from harness import SessionTest, program  # noqa: E402
import test_editor as editor  # noqa: E402

KEYS = 30


def lines(path):
    try:
        with open(path) as f:
            return f.read().splitlines()
    except FileNotFoundError:
        return []


class SystemCalls(SessionTest):
    game = editor.Editor.game

    def test_a_key_costs_a_wait_a_read_and_a_write_and_idle_costs_nothing(self):
        data = editor.magic_def(editor.KATANA, editor.CUIRASS, editor.MYSTERY)
        trace = os.path.join(self.game(data), "trace")
        s = self.start_editor(["strace", "-o", trace, program("zarquel")], cwd=self.dir)
        s.wait_for("Record   1 of   3", timeout=30)
        time.sleep(0.5)
        before = len(lines(trace))
        # Idle: not one call, not one wakeup.
        time.sleep(1.0)
        self.assertEqual(lines(trace)[before:], [])
        # Typed keys, slow or quick: a wait, a read and a write each; the look for keys
        # typed ahead is only for input that streams in.
        for gap in (0.06, 0.02):
            start = len(lines(trace))
            for i in range(KEYS):
                shown = s.screen_text()
                s.keys("PPage")
                s.wait_until(lambda: s.screen_text() != shown, what="a record shown")
                time.sleep(gap)
            time.sleep(0.5)
            # The log's lines (an unknown item is noted each time it is shown) are the
            # editor's own business, not the terminal layer's.
            calls = [c for c in lines(trace)[start:] if not c.startswith("write(3,")]
            self.assertLessEqual(len(calls), 3 * KEYS + 2, "\n".join(calls[:40]))
            waits = [c for c in calls if c.startswith(("poll(", "ppoll(", "select(", "pselect6("))]
            self.assertLessEqual(len(waits), KEYS + 1, "\n".join(calls[:40]))
        s.leave()


if __name__ == "__main__":
    unittest.main()
