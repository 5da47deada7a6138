"""build/programs/keytables in tmux: terminal keys reach the keyboard handler as make and
break codes, and the program shows the handler's tables as they change."""

import os
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
import harness  # noqa: E402

RING_TOP = 10  # screen rows of the ring and of the key states, counted from 1
KEYS_TOP = 29


def ring_slot(screen, slot):
    """(marker, value) of a ring slot as shown."""
    line = screen[RING_TOP - 1 + slot // 16]
    x = 4 + (slot % 16) * 3
    return line[x], line[x + 1:x + 3]


def key_state(screen, index):
    """(state, repeat) of a key index as shown: 'D' down, 'r' released, '·' neither."""
    line = screen[KEYS_TOP - 1 + index // 16]
    x = 5 + (index % 16) * 3
    return line[x], line[x + 1]


class KeyTablesTest(harness.SessionTest):
    def start_program(self):
        s = self.start([harness.program("keytables")])
        s.wait_for("Keyboard handler tables")
        s.wait_for("KEYHEAD 00  KEYTAIL 00")
        return s

    def test_typed_keys_pass_through_the_ring(self):
        s = self.start_program()
        s.type("Ab")
        s.keys("Up")
        s.wait_for("Typed: Ab\u2193")  # the grey Up gives 0x19, drawn as its glyph
        screen = s.screen()
        # Shift came in as a key of its own before the "A"; the grey Up carries 0x80.
        self.assertIn("Taken: AA 9E 30 C8", screen[4])
        self.assertIn("KEYHEAD 04  KEYTAIL 04  waiting   0  E0FLAG 00  keynumpress   0",
                      screen[2])
        self.assertEqual([ring_slot(screen, i) for i in range(5)],
                         [(" ", "AA"), (" ", "9E"), (" ", "30"), (" ", "C8"), ("=", "00")])
        for index in (0x2A, 0x1E, 0x30, 0xC8):
            self.assertEqual(key_state(screen, index)[0], "r", hex(index))
        self.assertEqual(key_state(screen, 0x48)[0], "\u00b7")  # the keypad Up was not used
        self.assertEqual(screen[45].strip(), "Down now:")

    def test_modifiers_arrive_as_keys(self):
        s = self.start_program()
        s.keys("C-Home")
        s.wait_for("Taken: 1D C7")
        s.keys("M-x")
        s.wait_for("Taken: 1D C7 38 2D")
        screen = s.screen()
        # The handler keeps no Ctrl or Alt state: Home gives the keypad's 0x18 (drawn as
        # its glyph) and Alt+x a plain "x".
        self.assertEqual(screen[5].strip(), "Typed: \u2191x")
        for index in (0x1D, 0xC7, 0x38, 0x2D):
            self.assertEqual(key_state(screen, index)[0], "r", hex(index))
        self.assertIn("keynumpress   0", screen[2])

    def test_ring_keeps_going_round(self):
        s = self.start_program()
        text = "the quick brown fox jumps over the lazy dog "
        for _ in range(7):  # 308 strokes: the head passes slot FF and starts again
            s.type(text)
            s.wait_for("waiting   0")
        screen = s.wait_for("KEYHEAD 34  KEYTAIL 34")
        self.assertEqual(screen.split("\n")[5].rstrip(), ("Typed: " + (text * 2)[-72:]).rstrip())
        self.assertEqual(ring_slot(s.screen(), 0x34)[0], "=")

    def test_waits_without_spinning_once_the_ring_is_empty(self):
        s = self.start_program()
        s.type("hello")
        s.wait_for("Typed: hello")
        time.sleep(0.3)
        pid = s.pid()
        ticks, wakeups = harness.process_cpu_and_wakeups(pid)
        time.sleep(1.0)
        ticks_after, wakeups_after = harness.process_cpu_and_wakeups(pid)
        self.assertLessEqual(ticks_after - ticks, 1)
        self.assertLessEqual(wakeups_after - wakeups, 3)

    def test_esc_ends_and_gives_the_terminal_back(self):
        s = self.start_program()
        s.type("q")
        s.wait_for("Typed: q")
        s.keys("Escape")
        self.assertEqual(s.exit_status(), 0)
        # Back on the normal screen, with the program's last words in the pane's history.
        self.assertNotIn("Keyboard handler tables", s.screen_text())
        everything = s.tmux("capture-pane", "-p", "-t", "main", "-S", "-")
        self.assertIn("keytables done", everything)


if __name__ == "__main__":
    unittest.main()
