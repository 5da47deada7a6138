"""The terminal layer end to end: keys, mouse, colours, idling and the restored terminal,
with the echo program in tmux."""

import fcntl
import os
import pty
import select
import shutil
import signal
import struct
import subprocess
import tempfile
import termios
import time
import unittest

from harness import LoggedSessionTest, program, process_cpu_and_wakeups


def key_line(char, code, shift=0, ctrl=0, alt=0):
    return "KEY char=%d code=0x%02X shift=%d ctrl=%d alt=%d" % (char, code, shift, ctrl, alt)


# What a user types, as the bytes or tmux key names a terminal delivers, and the stroke
# the program must see.
KEYS = [
    (("raw", "a"), key_line(97, 0)),
    (("raw", "Z"), key_line(90, 0, shift=1)),
    (("key", "Enter"), key_line(0, 0x1C)),
    (("key", "Tab"), key_line(0, 0x0F)),
    (("key", "BTab"), key_line(0, 0x0F, shift=1)),
    (("key", "BSpace"), key_line(0, 0x0E)),
    (("raw", "\x08"), key_line(0, 0x0E)),
    (("key", "Up"), key_line(0, 0x48)),
    (("key", "Down"), key_line(0, 0x50)),
    (("key", "Left"), key_line(0, 0x4B)),
    (("key", "Right"), key_line(0, 0x4D)),
    (("key", "Home"), key_line(0, 0xC7)),
    (("key", "End"), key_line(0, 0xCF)),
    (("key", "PPage"), key_line(0, 0xC9)),
    (("key", "NPage"), key_line(0, 0xD1)),
    (("key", "IC"), key_line(0, 0xD2)),
    (("key", "DC"), key_line(0, 0xD3)),
    (("raw", "\x1b[1~"), key_line(0, 0xC7)),      # Home as tmux and the console send it
    (("raw", "\x1bOH"), key_line(0, 0xC7)),       # Home, xterm application mode
    (("raw", "\x1b[7~"), key_line(0, 0xC7)),      # Home, rxvt
    (("raw", "\x1b[4~"), key_line(0, 0xCF)),
    (("raw", "\x1bOw"), key_line(55, 0)),         # keypad 7 in application mode
    (("key", "C-Home"), key_line(0, 0x77, ctrl=1)),
    (("key", "C-End"), key_line(0, 0x75, ctrl=1)),
    (("key", "F1"), key_line(0, 0x3B)),
    (("key", "F10"), key_line(0, 0x44)),
    (("key", "F12"), key_line(0, 0x86)),
    (("raw", "\x1b[[A"), key_line(0, 0x3B)),      # F1 on the Linux console
    (("key", "M-x"), key_line(0, 0x2D, alt=1)),
    (("key", "M-s"), key_line(0, 0x1F, alt=1)),
    (("key", "M-5"), key_line(0, 0x7C, alt=1)),
    (("key", "C-a"), key_line(1, 0, ctrl=1)),
    (("key", "C-c"), key_line(3, 0, ctrl=1)),     # no signal: the PC key
    (("raw", "\xc3\xa9"), key_line(0x82, 0)),     # UTF-8 e acute, code page 437 0x82
    (("raw", "\x1b[120;3u"), key_line(0, 0x2D, alt=1)),  # kitty's Alt+X
    (("raw", "\x1bOd"), key_line(0, 0x73, ctrl=1)),      # rxvt's Ctrl+Left
    (("raw", "\x1b[a"), key_line(0, 0x48, shift=1)),     # rxvt's Shift+Up
    (("raw", "\x1b[7^"), key_line(0, 0x77, ctrl=1)),     # rxvt's Ctrl+Home
    (("raw", "\x1b[8^"), key_line(0, 0x75, ctrl=1)),     # rxvt's Ctrl+End
    (("raw", "\x1b[5$"), key_line(0, 0xC9, shift=1)),    # rxvt's Shift+PgUp
    (("raw", "\x1b\x1b[A"), key_line(0, 0x98, alt=1)),   # rxvt's Alt+Up
    (("raw", "\x1b[27;5;120~"), key_line(24, 0, ctrl=1)),  # xterm's modifyOtherKeys Ctrl+X
    (("raw", "\x1b[27;3;115~"), key_line(0, 0x1F, alt=1)),  # and Alt+S
    (("raw", "\x1b[99~b"), key_line(98, 0)),             # an unknown sequence goes whole
    (("raw", "\x1bOzb"), key_line(98, 0)),               # an unknown SS3 key too
]


class Terminal(LoggedSessionTest):
    def open_echo(self, ready="READY", env_extra=None, **kwargs):
        s = self.start([program("termecho")], env=dict({"ECHO_LOG": self.log}, **(env_extra or {})),
                       **kwargs)
        s.wait_for(ready)
        self.session = s
        return s

    def test_every_key_arrives_as_its_stroke(self):
        s = self.open_echo()
        for (how, what), expected in KEYS:
            before = len(self.log_lines())
            if how == "raw":
                s.raw(what)
            else:
                s.keys(what)
            deadline = time.time() + 5
            while len([l for l in self.log_lines()[before:] if l.startswith("KEY")]) < 1:
                if time.time() > deadline:
                    self.fail("no stroke for %r" % (what,))
                time.sleep(0.02)
            time.sleep(0.08)  # a stray second stroke would show up now
            keys = [l for l in self.log_lines()[before:] if l.startswith("KEY")]
            self.assertEqual(keys, [expected], "for %s %r" % (how, what))

    def test_fast_typing_loses_and_doubles_nothing(self):
        s = self.open_echo()
        s.raw("abcdefghijklmnopqrstuvwxyz0123456789")
        self.wait_log(self.session, key_line(ord("9"), 0))
        typed = [l for l in self.log_lines() if l.startswith("KEY")]
        self.assertEqual(typed, [key_line(ord(c), 0) for c in "abcdefghijklmnopqrstuvwxyz0123456789"])

    def test_click_reports_press_then_release_at_the_cell(self):
        s = self.open_echo()
        s.click(10, 5)
        self.wait_log(self.session, "MOUSE release button=0 x=10 y=5")
        lines = self.log_lines()
        press = lines.index("MOUSE press button=0 x=10 y=5")
        self.assertLess(press, lines.index("MOUSE release button=0 x=10 y=5"))
        s.click(70, 45, button=1)  # right button
        self.wait_log(self.session, "MOUSE release button=1 x=70 y=45")
        self.assertIn("MOUSE press button=1 x=70 y=45", self.log_lines())

    def test_drag_and_motion_follow_the_pointer(self):
        s = self.open_echo()
        s.mouse("move", 30, 12)
        self.wait_log(self.session, "POS x=30 y=12 buttons=0")
        s.mouse("press", 30, 12)
        s.mouse("drag", 35, 14)
        s.mouse("drag", 40, 16)
        s.mouse("release", 40, 16)
        self.wait_log(self.session, "MOUSE release button=0 x=40 y=16")
        self.assertIn("POS x=40 y=16 buttons=1", self.log_lines())

    def test_colours_and_glyphs(self):
        s = self.open_echo(env_extra={"ZARQUEL_PALETTE": "terminal"})
        rows = s.screen_with_colours()
        # Row 3 holds attributes 0 to 15 on black; yellow (14) is the terminal's bright yellow.
        self.assertIn("\x1b[93m", rows[2])
        # Row 4 (attributes 16 to 31) stands on blue, the terminal's colour 4.
        self.assertIn("44m", rows[3])
        plain = s.screen()
        self.assertIn("☺ ☻ ♥ ♦", plain[2])
        self.assertIn("╔ ╩ ╦ ╠ ═ ╬", plain[14])

    def test_idle_program_uses_no_cpu_and_makes_no_wakeups(self):
        s = self.open_echo()
        time.sleep(0.5)
        pid = s.pid()
        self.assertIsNotNone(pid)
        cpu0, wake0 = process_cpu_and_wakeups(pid)
        time.sleep(10)
        cpu1, wake1 = process_cpu_and_wakeups(pid)
        self.assertEqual(cpu1 - cpu0, 0, "CPU ticks while idle")
        self.assertEqual(wake1 - wake0, 0, "wakeups while idle")

    def test_terminal_is_restored_at_the_end(self):
        s = self.open_echo()
        self.assertEqual(s.flag("alternate_on"), "1")
        self.assertEqual(s.flag("mouse_sgr_flag"), "1")
        s.click(5, 5)  # a report in flight at the end must not reach the shell
        s.keys("M-q")
        self.assertEqual(s.exit_status(), 0)
        s.wait_until(lambda: "termecho done" in s.history_text(), what="the closing line")
        self.assertEqual(s.flag("alternate_on"), "0")
        self.assertEqual(s.flag("mouse_any_flag"), "0")
        self.assertEqual(s.flag("mouse_sgr_flag"), "0")
        self.assertEqual(s.flag("cursor_flag"), "1")
        self.assertEqual(s.flag("wrap_flag"), "1")
        self.assertNotIn("<0;", s.history_text())

    def test_signal_restores_the_terminal(self):
        s = self.open_echo()
        os.kill(s.pid(), 15)
        status = s.exit_status()
        self.assertEqual(status, 1)
        s.wait_until(lambda: s.flag("alternate_on") == "0", what="the alternate screen left")
        self.assertEqual(s.flag("mouse_any_flag"), "0")

    def test_fatal_signals_restore_the_terminal_before_they_end_it(self):
        # Each of these ends the program with a core dump by default; the terminal must be
        # back to normal first (modes, screen, cursor, mouse, and the tty's own settings).
        for sig in (signal.SIGQUIT, signal.SIGBUS, signal.SIGFPE, signal.SIGILL, signal.SIGTRAP,
                    signal.SIGSYS, signal.SIGXCPU, signal.SIGXFSZ):
            with self.subTest(signal=sig.name):
                s = self.start(["sh", "-c", "ulimit -c 0; exec %s" % program("termecho")],
                               env={"ECHO_LOG": self.log})
                s.wait_for("READY")
                self.assertEqual(s.flag("alternate_on"), "1")
                os.kill(s.pid(), sig)
                self.assertEqual(s.exit_status(), 128 + sig)
                self.assertEqual(s.flag("alternate_on"), "0")
                self.assertEqual(s.flag("mouse_any_flag"), "0")
                self.assertEqual(s.flag("mouse_sgr_flag"), "0")
                self.assertEqual(s.flag("cursor_flag"), "1")
                self.assertEqual(s.flag("wrap_flag"), "1")
                tty_settings = subprocess.run(["stty", "-a", "-F", s.flag("pane_tty")],
                                              capture_output=True, text=True).stdout
                self.assertIn(" icanon", tty_settings)
                self.assertIn(" echo ", tty_settings)
                s.close()
                self.sessions.remove(s)

    def test_a_long_paste_arrives_whole(self):
        s = self.open_echo()
        text = "".join("pasted text %04d, " % i for i in range(334))[:6000]
        self.assertEqual(len(text), 6000)
        path = os.path.join(self.tmp, "paste.txt")
        with open(path, "w") as f:
            f.write(text)
        s.tmux("load-buffer", path)
        s.tmux("paste-buffer", "-t", "main")
        deadline = time.time() + 60
        while len([l for l in self.log_lines() if l.startswith("KEY")]) < len(text):
            self.assertLess(time.time(), deadline, "only %d of the pasted characters came"
                            % len([l for l in self.log_lines() if l.startswith("KEY")]))
            time.sleep(0.1)
        time.sleep(0.3)  # nothing more may follow
        keys = [l for l in self.log_lines() if l.startswith("KEY")]
        shifted = set('ABCDEFGHIJKLMNOPQRSTUVWXYZ~!@#$%^&*()_+{}|:"<>?')
        self.assertEqual(keys, [key_line(ord(c), 0, shift=int(c in shifted)) for c in text])

    def test_small_terminal_follows_and_scrolls(self):
        # On 24 rows the view goes to what was painted last: the pointer line on row 50.
        s = self.open_echo(ready="POS x=", width=80, height=24)
        s.click(10, 1)  # row 1 of the terminal is row 27 of the screen
        deadline = time.time() + 5
        while not any(l.startswith("MOUSE release") for l in self.log_lines()):
            self.assertLess(time.time(), deadline)
            time.sleep(0.05)
        y = int([l for l in self.log_lines() if l.startswith("MOUSE release")][0].split("y=")[1])
        self.assertEqual(y, 50 - 24 + 1)
        # The wheel scrolls the view back up to the heading on row 20, and it stays there.
        for _ in range(5):
            s.raw("\x1b[<64;10;10M")
        s.wait_for("Keys and mouse")
        time.sleep(0.3)
        self.assertIn("Keys and mouse", s.screen_text())

    def test_not_a_terminal_is_a_clear_message(self):
        import subprocess
        r = subprocess.run([program("termecho")], capture_output=True, text=True, timeout=10,
                           env=dict(os.environ, TERM="xterm"))
        self.assertEqual(r.returncode, 0)
        self.assertIn("standard output is not a terminal", r.stderr)
        self.assertEqual(r.stderr.count("\n"), 1)


class AltAsEsc(unittest.TestCase):
    """On a terminal of our own (a pseudo-terminal that answers like xterm): Alt is asked to
    come as Esc before the key, and the terminal's own setting is given back at the end."""

    def run_echo(self, answer):
        log_dir = tempfile.mkdtemp(prefix="zq-e2e-alt-")
        self.addCleanup(shutil.rmtree, log_dir, True)
        log = os.path.join(log_dir, "echo.log")
        pid, fd = pty.fork()
        if pid == 0:
            os.environ.update({"TERM": "xterm", "ECHO_LOG": log})
            os.environ.pop("TMUX", None)
            os.execv(program("termecho"), [program("termecho")])
        fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 50, 80, 0, 0))
        output = b""
        answered = False
        deadline = time.time() + 20
        while time.time() < deadline:
            ready, _, _ = select.select([fd], [], [], 0.2)
            if ready:
                try:
                    data = os.read(fd, 65536)
                except OSError:
                    break
                if not data:
                    break
                output += data
            if not answered and b"\x1b[?1049h" in output:
                os.write(fd, answer)
                answered = True
                time.sleep(0.2)
                os.write(fd, b"\x1bq")  # Alt+Q, as Esc and the key: the echo program ends
        if time.time() >= deadline:
            os.kill(pid, signal.SIGKILL)
        _, status = os.waitpid(pid, 0)
        os.close(fd)
        with open(log) as f:
            keys = [l for l in f.read().splitlines() if l.startswith("KEY")]
        return output, os.waitstatus_to_exitcode(status), keys

    def test_the_terminals_own_setting_comes_back(self):
        # Meta as Esc was set by the user, Alt as Esc was not.
        output, status, keys = self.run_echo(b"\x1b[?1036;1$y\x1b[?1039;2$y")
        self.assertEqual(status, 0)
        entering = output[:output.index(b"\x1b[?1049h")]
        self.assertIn(b"\x1b[?1036$p\x1b[?1036h", entering)
        self.assertIn(b"\x1b[?1039$p\x1b[?1039h", entering)
        leaving = output[output.rindex(b"\x1b[?1049l"):]
        self.assertNotIn(b"\x1b[?1036l", leaving)
        self.assertIn(b"\x1b[?1039l", leaving)
        # The answers are no keys: Alt+Q is the only stroke.
        self.assertEqual(keys, [key_line(0, 0x10, alt=1)])

    def test_without_an_answer_both_go_back_to_the_default(self):
        output, status, keys = self.run_echo(b"")
        self.assertEqual(status, 0)
        leaving = output[output.rindex(b"\x1b[?1049l"):]
        self.assertIn(b"\x1b[?1036l", leaving)
        self.assertIn(b"\x1b[?1039l", leaving)
        self.assertEqual(keys, [key_line(0, 0x10, alt=1)])


if __name__ == "__main__":
    unittest.main()
