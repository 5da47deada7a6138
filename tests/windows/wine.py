"""The Windows build under Wine, for the tests: running its programs (and the Linux
build's beside them), and the editor in Wine's console, driven from inside the console by
console_driver.exe (input records in, cells read back) with tmux around it as the
terminal Wine's console draws on."""

import os
import socket
import subprocess
import sys
import tempfile
import time

SOURCE = os.environ.get("ZARQUEL_SOURCE") or os.path.abspath(
    os.path.join(os.path.dirname(__file__), "..", ".."))
sys.path.insert(0, os.path.join(SOURCE, "tests", "e2e"))
import harness  # noqa: E402
# The records of MAGIC.DEF the tests write, as the Linux end-to-end tests make them.
from test_editor import magic_def, record  # noqa: E402,F401

WIN_BUILD = os.path.abspath(os.environ.get("ZARQUEL_WIN_BUILD") or os.path.join(SOURCE, "build-win"))
LINUX_BUILD = os.path.abspath(os.environ.get("ZARQUEL_LINUX_BUILD") or os.path.join(SOURCE, "build"))
PREFIX = os.environ.get("WINEPREFIX") or os.path.join(WIN_BUILD, "wine")
WINE_RUN = os.path.join(SOURCE, "tools", "wine-run")

def windows_program(name):
    """A program of the Windows build: 'zarquel' or one of its test programs."""
    if name == "zarquel":
        return os.path.join(WIN_BUILD, "zarquel.exe")
    return os.path.join(WIN_BUILD, "programs", name + ".exe")


def linux_program(name):
    return os.path.join(LINUX_BUILD, name)


# Wine hands a program its arguments from the bytes of the locale's character set: a UTF-8
# one, so that a name in any script arrives as it was written, whatever the caller's.
LOCALE_ENV = dict(os.environ, **harness.LOCALE)


def run_windows(args, cwd, stdin=b"", program="zarquel"):
    """(status, standard output, standard error) of a Windows program under Wine."""
    r = subprocess.run([WINE_RUN, PREFIX, windows_program(program)] + list(args), cwd=cwd,
                       input=stdin, capture_output=True, timeout=120, env=LOCALE_ENV)
    return r.returncode, r.stdout, r.stderr


def run_linux(args, cwd, stdin=b""):
    r = subprocess.run([linux_program("zarquel")] + list(args), cwd=cwd, input=stdin,
                       capture_output=True, timeout=120, env=LOCALE_ENV)
    return r.returncode, r.stdout, r.stderr


def z_path(path):
    """A Linux path as a Windows program under Wine names it: on drive Z:, backslashes."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def long_folder(base, length):
    """Names of folders (each a hundred characters at most) that make the folder under
    `base` exactly `length` characters long as a Windows program names it (z_path)."""
    room = length - len(z_path(base))
    names = []
    while room > 0:
        # A backslash before each name; the last takes what is left.
        piece = room - 1 if room <= 101 else min(100, room - 3)
        names.append(("l%d" % length + "x" * piece)[:piece])
        room -= piece + 1
    assert len(z_path(os.path.join(base, *names))) == length
    return names


class HeldFile:
    """A file held open under Wine by a program that lets nobody else use it, until the
    context ends."""

    def __init__(self, path, cwd):
        self.process = subprocess.Popen([WINE_RUN, PREFIX, windows_program("hold_file"), path],
                                        cwd=cwd, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        env=LOCALE_ENV)

    def __enter__(self):
        said = self.process.stdout.readline().strip()
        if said != b"held":
            self.__exit__(None, None, None)
            raise RuntimeError("hold_file said: %r" % said)
        return self

    def __exit__(self, *_):
        self.process.stdin.close()
        self.process.wait(timeout=60)
        self.process.stdout.close()


def game_dir(data, prefix="zq-win-"):
    """A game directory with ARENA2/MAGIC.DEF as the game ships it; the caller removes it."""
    d = tempfile.mkdtemp(prefix=prefix)
    os.mkdir(os.path.join(d, "ARENA2"))
    with open(os.path.join(d, "ARENA2", "MAGIC.DEF"), "wb") as f:
        f.write(data)
    return d


# ---- Keys as the console reports them -------------------------------------------------------

SHIFT, LEFT_CTRL, LEFT_ALT, ENHANCED = 0x10, 0x08, 0x02, 0x100

# Named keys: virtual key, scan code, character, whether the key is a grey one.
NAMED = {
    "Up": (0x26, 0x48, 0, True), "Down": (0x28, 0x50, 0, True),
    "Left": (0x25, 0x4B, 0, True), "Right": (0x27, 0x4D, 0, True),
    "Home": (0x24, 0x47, 0, True), "End": (0x23, 0x4F, 0, True),
    "PgUp": (0x21, 0x49, 0, True), "PgDn": (0x22, 0x51, 0, True),
    "Ins": (0x2D, 0x52, 0, True), "Del": (0x2E, 0x53, 0, True),
    "Tab": (0x09, 0x0F, 9, False), "Enter": (0x0D, 0x1C, 13, False),
    "Esc": (0x1B, 0x01, 27, False), "Backspace": (0x08, 0x0E, 8, False),
    "F1": (0x70, 0x3B, 0, False), "F10": (0x79, 0x44, 0, False),
    "Break": (0x03, 0x46, 0, True),  # VK_CANCEL: Ctrl+Break (Pause with Ctrl)
}

_ROWS = [(0x02, "1234567890-=", "!@#$%^&*()_+"), (0x10, "qwertyuiop[]", "QWERTYUIOP{}"),
         (0x1E, "asdfghjkl;'`", 'ASDFGHJKL:"~'), (0x2B, "\\zxcvbnm,./", "|ZXCVBNM<>?")]
_OEM = {"-": 0xBD, "=": 0xBB, "[": 0xDB, "]": 0xDD, ";": 0xBA, "'": 0xDE, "`": 0xC0,
        "\\": 0xDC, ",": 0xBC, ".": 0xBE, "/": 0xBF}


def char_key(ch):
    """(virtual key, scan code, shift) of a character on the US layout."""
    if ch == " ":
        return 0x20, 0x39, False
    for first, plain, shifted in _ROWS:
        for keys, shift in ((plain, False), (shifted, True)):
            i = keys.find(ch)
            if i >= 0:
                base = plain[i]
                vk = ord(base.upper()) if base.isalnum() else _OEM[base]
                return vk, first + i, shift
    raise ValueError("no key for %r" % ch)


def key_record(name, ctrl=False, alt=False, shift=False):
    """(vk, scan, char, state) of a key as the console reports its press."""
    state = (SHIFT if shift else 0) | (LEFT_CTRL if ctrl else 0) | (LEFT_ALT if alt else 0)
    if name in NAMED:
        vk, scan, ch, grey = NAMED[name]
        if grey:
            state |= ENHANCED
        return vk, scan, ch, state
    vk, scan, needs_shift = char_key(name)
    if needs_shift:
        state |= SHIFT
    ch = ord(name)
    if ctrl and name.isalpha():
        ch = ord(name.lower()) - 96
    elif alt:
        ch = ord(name.lower())
    return vk, scan, ch, state


# The terminal Wine's console draws on; and a crash in the console ends the program
# without Wine's debugger, whose report would scroll the console's first buffer (and its
# mark) out of sight.
CONSOLE_ENV = {"TERM": "xterm-256color",
               "WINEDLLOVERRIDES": "mscoree,mshtml,winemenubuilder.exe,winedbg.exe="}


class ConsoleSession(harness.ToolkitWords):
    """A program in Wine's console, in a tmux server of its own on a pane of `width` x
    `height` (tests/e2e/harness.py's session), with console_driver.exe between the test
    and the program. Buttons and boxes go by their words, as in the Linux tests."""

    TIMEOUT = 30.0

    def __init__(self, argv, cwd, width=80, height=50):
        self.conn = None
        self.terminal = None
        self.pending = b""
        self.listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        try:
            self.listener.bind(("127.0.0.1", 0))
            self.listener.listen(1)
            self.listener.settimeout(90)
            port = self.listener.getsockname()[1]
            command = [WINE_RUN, PREFIX, windows_program("console_driver"), str(port)] + list(argv)
            self.terminal = harness.Session(command, cwd=cwd, env=CONSOLE_ENV, width=width,
                                            height=height)
            try:
                self.conn, _ = self.listener.accept()
            except socket.timeout:
                raise RuntimeError("the console driver did not connect")
            self.conn.settimeout(60)
            started = self.line()
            if started != "started":
                raise RuntimeError("the console driver said: %s" % started)
        except BaseException:
            self.close()
            raise

    # ---- talking to the driver --------------------------------------------------------

    def line(self):
        while b"\n" not in self.pending:
            chunk = self.conn.recv(65536)
            if not chunk:
                raise RuntimeError("the console driver went away")
            self.pending += chunk
        line, self.pending = self.pending.split(b"\n", 1)
        return line.decode("utf-8")

    def call(self, command):
        """The driver's answer to a command; one it could not carry out raises."""
        self.conn.sendall((command + "\n").encode())
        reply = self.line()
        if reply.startswith("error"):
            raise RuntimeError("%s: the console driver said: %s" % (command, reply))
        return reply

    def key(self, name, ctrl=False, alt=False, shift=False):
        vk, scan, ch, state = key_record(name, ctrl, alt, shift)
        self.call("key %d %d %d %d" % (vk, scan, ch, state))

    def keys(self, *names):
        for name in names:
            self.key(name)

    def type(self, text):
        for ch in text:
            self.key(ch)

    def click(self, x, y):
        """A left click on cell (x, y), counted from 1 as the form counts."""
        self.call("mouse %d %d 1 0" % (x - 1, y - 1))
        self.call("mouse %d %d 0 0" % (x - 1, y - 1))

    def key_time(self, name, timeout_ms=2000):
        """Microseconds from a key to the first change of the screen it makes."""
        vk, scan, ch, state = key_record(name)
        return int(self.call("keytime %d %d %d %d %d" % (vk, scan, ch, state, timeout_ms)))

    def screen(self):
        rows = int(self.call("screen"))
        return [self.line() for _ in range(rows)]

    def screen_text(self):
        return "\n".join(self.screen())

    def attributes(self, y):
        """The attribute bytes of row y (counted from 1)."""
        hex_row = self.call("attrs %d" % (y - 1))
        return [int(hex_row[i:i + 2], 16) for i in range(0, len(hex_row), 2)]

    def cursor(self):
        x, y, visible = self.call("cursor").split()
        return int(x) + 1, int(y) + 1, visible == "1"

    def first_buffer_active(self):
        return self.call("first") == "1"

    def input_modes(self):
        """The console input's mode before the program started, and now."""
        before, now = self.call("inmode").split()
        return int(before, 16), int(now, 16)

    def wait_until(self, condition, what, timeout=30.0):
        deadline = time.time() + timeout
        while True:
            if condition():
                return
            if time.time() > deadline:
                raise AssertionError("timed out waiting for %s; the screen:\n%s"
                                     % (what, self.screen_text()))
            time.sleep(0.05)

    def wait_for(self, text, timeout=30.0):
        self.wait_until(lambda: text in self.screen_text(), repr(text), timeout)

    def exit_status(self, timeout=30.0):
        reply = self.call("wait %d" % int(timeout * 1000))
        if not reply.startswith("EXIT "):
            raise AssertionError("the program is still running; the screen:\n%s" % self.screen_text())
        return int(reply.split()[1])

    def pane(self):
        """What tmux shows: the terminal Wine's console draws on."""
        return self.terminal.screen_text()

    def close(self):
        """Ends the driver (which ends the program), then the terminal and whatever still
        runs in it; closing twice is harmless."""
        try:
            if self.conn:
                self.call("quit")
        except (OSError, RuntimeError):
            pass
        finally:
            if self.conn:
                self.conn.close()
                self.conn = None
            self.listener.close()
            if self.terminal:
                self.terminal.close()
                self.terminal = None
