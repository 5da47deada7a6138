"""Drives a program in a detached tmux session: waits for text, sends keys and raw mouse
reports, reads the screen (with colours) and the exit status. Python 3 standard library.

Besides the raw keys and cells it speaks the toolkit's and the editor's words, so that a
test says what it does and a moved button does not break it: `press_button("Del")`,
`dismiss("Record Error")`, `wait_gone(...)`, `leave()`, and on the editor's session
(`start_editor`) `press_change(2)`, `save_and_dismiss()` and `save_and_leave()`. A test
of coordinates or of mouse reports themselves keeps to `click` and `mouse`."""

import os
import re
import shlex
import shutil
import subprocess
import tempfile
import time
import unittest

BUILD = os.environ.get("ZARQUEL_BUILD", os.path.join(os.path.dirname(__file__), "..", "..", "build"))
SOURCE = os.environ.get("ZARQUEL_SOURCE", os.path.join(os.path.dirname(__file__), "..", ".."))
LOCALE = {"LANG": "C.UTF-8", "LC_ALL": "", "LC_CTYPE": ""}


def program(name):
    """Path of a program of the build: 'zarquel' or one of tests/programs."""
    if name == "zarquel":
        return os.path.abspath(os.path.join(BUILD, "zarquel"))
    return os.path.abspath(os.path.join(BUILD, "programs", name))


def run_zarquel(args, cwd, stdin=b"", user=None, env=None, timeout=60):
    """build/zarquel with `args` in `cwd`, without a terminal; returns (status, standard
    output as bytes, standard error as text). With `user`, as that user, without groups;
    a run longer than `timeout` seconds fails."""
    def drop():
        os.setgroups([])
        os.setgid(user)
        os.setuid(user)
    r = subprocess.run([program("zarquel")] + list(args), cwd=cwd, input=stdin,
                       capture_output=True, timeout=timeout, env=env,
                       preexec_fn=drop if user else None)
    return r.returncode, r.stdout, r.stderr.decode("utf-8", "replace")


def snapshot(top):
    """Everything below `top`, by its path from `top`: a file's bytes, a link's target
    ("-> target"), a directory as "<dir>"."""
    found = {}
    for where, dirs, files in os.walk(top):
        for name in dirs + files:
            path = os.path.join(where, name)
            key = os.path.relpath(path, top)
            if os.path.islink(path):
                found[key] = "-> " + os.readlink(path)
            elif os.path.isdir(path):
                found[key] = "<dir>"
            else:
                with open(path, "rb") as f:
                    found[key] = f.read()
    return found


class ScratchFiles:
    """Files under a test's own directory, `self.dir`, named by their path's parts."""

    def path(self, *parts):
        return os.path.join(self.dir, *parts)

    def read(self, *parts):
        with open(self.path(*parts), "rb") as f:
            return f.read()

    def write(self, data, *parts):
        """Writes `data` (bytes) and returns the file's path."""
        with open(self.path(*parts), "wb") as f:
            f.write(data)
        return self.path(*parts)


# ---- MAGIC.DEF's bytes ------------------------------------------------------------------

EMPTY = 0xFFFF  # an empty enchantment slot


def record(name, magic=0, group=2, subgroup=2, slots=(), uses=0, unknown=0, material=0):
    """One 62-byte record of MAGIC.DEF; `name` (text or bytes) is the 32 name bytes'
    start, the empty slots fill up to ten."""
    raw = name if isinstance(name, bytes) else name.encode("latin-1")
    slots = list(slots) + [EMPTY] * (10 - len(slots))
    return (raw + b"\0" * (32 - len(raw)) + bytes([magic, group & 0xFF, subgroup & 0xFF]) +
            b"".join(s.to_bytes(2, "little") for s in slots) +
            (uses & 0xFFFF).to_bytes(2, "little") + unknown.to_bytes(4, "little") +
            bytes([material]))


def magic_def(*records):
    """A MAGIC.DEF of these records."""
    return len(records).to_bytes(4, "little") + b"".join(records)


class ToolkitWords:
    """The toolkit's buttons and boxes in words, for a session that reads its screen
    (`screen`, `screen_text`), waits (`wait_until`, given `timeout` and `what` by name),
    sends keys (`keys("Enter")`) and clicks (`click(x, y)`, counted from 1). `TIMEOUT` is
    the session's usual wait, in seconds."""

    TIMEOUT = 10.0

    def wait_gone(self, text, timeout=None, what=None):
        """Waits until `text` is no longer on the screen (a dialog closed, say)."""
        self.wait_until(lambda: text not in self.screen_text(), timeout=timeout or self.TIMEOUT,
                        what=what or "%r gone from the screen" % text)

    def buttons(self, label):
        """(x, y) counted from 1 of the middle of every button captioned `label` on the
        screen, top to bottom. A caption stands alone on a button's face: between the
        frame's sides (a framed button) or before the shadow's top half (a flat one), so
        "Change From:" is no "Change" button and "Saved" no "Save"."""
        word = re.escape(label)
        faces = re.compile(r"│ *(%s) *│|(?:^|(?<= ))(%s) *▄" % (word, word))
        found = []
        for y, row in enumerate(self.screen(), 1):
            for m in faces.finditer(row):
                group = 1 if m.group(1) is not None else 2
                found.append((m.start(group) + 1 + len(label) // 2, y))
        return found

    def press_button(self, label, nth=None, timeout=None):
        """Clicks the middle of the button captioned `label` once it is on the screen.
        Without `nth` the caption must be on one button only; with it, the nth from the top
        (counted from 1) is pressed. Fails, naming what it found, if no such button shows
        within `timeout` seconds."""
        if nth is not None and nth < 1:
            raise ValueError("buttons are counted from 1, not %r" % nth)
        places = []

        def shown():
            places[:] = self.buttons(label)
            return len(places) == 1 if nth is None else len(places) >= nth

        try:
            self.wait_until(shown, timeout=timeout or self.TIMEOUT, what="button %r" % label)
        except AssertionError:
            if not places:
                problem = "no button %r is on the screen" % label
            elif nth is None:
                problem = "%d buttons %r are on the screen, at %s" % (len(places), label, places)
            else:
                problem = "button %r number %d is not on the screen, only %d at %s" % (
                    label, nth, len(places), places)
            raise AssertionError("%s; the screen shows:\n%s" % (problem, self.screen_text()))
        self.click(*places[0 if nth is None else nth - 1])

    def dismiss(self, title, timeout=None):
        """Enter on a message box; waits until its `title` has left the screen."""
        self.keys("Enter")
        self.wait_gone(title, timeout, "the box %r closed" % title)


class Session(ToolkitWords):
    """One program in its own tmux server, on a pane of `width` x `height`."""

    def __init__(self, argv, cwd=None, env=None, width=80, height=50, term=None):
        self.dir = tempfile.mkdtemp(prefix="zq-e2e-")
        self.socket = os.path.join(self.dir, "tmux.sock")
        self.status_file = os.path.join(self.dir, "status")
        conf = os.path.join(self.dir, "tmux.conf")
        with open(conf, "w") as f:
            # Keep the pane after the program ends, so the restored screen can be read.
            f.write("set -g remain-on-exit on\nset -g status off\nset -g escape-time 0\n")
            if term:
                f.write("set -g default-terminal %s\n" % term)
        # The terminal layer takes its character set from the locale: a UTF-8 one unless
        # the test names another, whatever the locale of the caller.
        env = dict(LOCALE, **(env or {}))
        env_words = " ".join("%s=%s" % (k, shlex.quote(v)) for k, v in env.items())
        # The shell stays after the program (a dead pane would report its own modes).
        command = "cd %s && env %s %s; echo $? > %s; exec sleep 3600" % (
            shlex.quote(cwd or self.dir), env_words,
            " ".join(shlex.quote(a) for a in argv), shlex.quote(self.status_file))
        self.tmux("-f", conf, "new-session", "-d", "-s", "main", "-x", str(width), "-y",
                  str(height), "sh", "-c", command)

    def tmux(self, *args, check=True):
        return subprocess.run(["tmux", "-S", self.socket] + list(args), check=check,
                              capture_output=True, text=True).stdout

    # ---- reading -------------------------------------------------------------------

    def screen(self):
        """The pane's rows as plain text."""
        return self.tmux("capture-pane", "-p", "-t", "main").split("\n")

    def screen_text(self):
        return "\n".join(self.screen())

    def history_text(self):
        """The pane's scroll-back and screen, as plain text."""
        return self.tmux("capture-pane", "-p", "-S", "-", "-t", "main")

    def screen_with_colours(self):
        """The pane's rows with their SGR sequences, as tmux reports them."""
        return self.tmux("capture-pane", "-p", "-e", "-t", "main").split("\n")

    def flag(self, name):
        return self.tmux("display-message", "-p", "-t", "main", "#{%s}" % name).strip()

    def wait_for(self, text, timeout=10.0):
        """Waits until `text` (a string or a compiled pattern) is on the screen."""
        deadline = time.time() + timeout
        while True:
            shown = self.screen_text()
            found = text.search(shown) if isinstance(text, re.Pattern) else text in shown
            if found:
                return shown
            if time.time() > deadline:
                raise AssertionError("%r did not appear; the screen shows:\n%s" % (text, shown))
            time.sleep(0.05)

    def wait_until(self, predicate, timeout=10.0, what="condition"):
        deadline = time.time() + timeout
        while not predicate():
            if time.time() > deadline:
                raise AssertionError("%s not met; the screen shows:\n%s" % (what, self.screen_text()))
            time.sleep(0.05)

    def pid(self):
        """The program's process (the child of the pane's shell)."""
        shell = self.flag("pane_pid")
        out = subprocess.run(["pgrep", "-P", shell], capture_output=True, text=True).stdout.split()
        return int(out[0]) if out else None

    # ---- sending -------------------------------------------------------------------

    def keys(self, *names):
        """tmux key names: 'Up', 'Enter', 'M-x', 'C-Home', 'BTab', 'a' ..."""
        for name in names:
            self.tmux("send-keys", "-t", "main", name)

    def type(self, text):
        self.tmux("send-keys", "-t", "main", "-l", text)

    def raw(self, data):
        """Bytes exactly as a terminal would send them."""
        if isinstance(data, str):
            data = data.encode("latin-1")
        self.tmux("send-keys", "-t", "main", "-H", *["%02x" % b for b in data])

    def mouse(self, kind, x, y, button=0):
        """An SGR mouse report at cell (x, y), counted from 1. kind: press, release, drag, move."""
        code = {0: 0, 1: 2, 2: 1}[button]
        if kind in ("drag", "move"):
            code = (code if kind == "drag" else 3) + 32
        self.raw("\x1b[<%d;%d;%d%s" % (code, x, y, "m" if kind == "release" else "M"))

    def click(self, x, y, button=0):
        self.mouse("press", x, y, button)
        self.mouse("release", x, y, button)

    # ---- ending --------------------------------------------------------------------

    def leave(self, status=0, key="M-x", timeout=10.0):
        """Leaves with `key` (Alt+X unless told) and waits for the end; the exit status
        must be `status`."""
        self.keys(key)
        ended = self.exit_status(timeout)
        if ended != status:
            raise AssertionError("the program ended with status %d, not %d; the screen shows:\n%s"
                                 % (ended, status, self.screen_text()))

    def exit_status(self, timeout=10.0):
        deadline = time.time() + timeout
        while True:
            try:
                with open(self.status_file) as f:
                    text = f.read().strip()
                if text:
                    return int(text)
            except FileNotFoundError:
                pass
            if time.time() > deadline:
                raise AssertionError("the program did not end; the screen shows:\n" + self.screen_text())
            time.sleep(0.05)

    def close(self):
        # The server's end hangs up on the pane's programs; one that does not end within a
        # few seconds (a sanitizer's exit-time check stuck on a hang-up, say) is killed, so
        # that no test leaves a process behind.
        pids = []
        for line in self.tmux("list-panes", "-a", "-F", "#{pane_pid}", check=False).split():
            if line.isdigit():
                pids += [int(line)] + descendants(int(line))
        self.tmux("kill-server", check=False)
        deadline = time.time() + 3.0
        while pids and time.time() < deadline:
            pids = [p for p in pids if alive(p)]
            time.sleep(0.05)
        for p in pids:
            try:
                os.kill(p, 9)
            except ProcessLookupError:
                pass
        shutil.rmtree(self.dir, ignore_errors=True)


class EditorSession(Session):
    """build/zarquel in a session, with the editor's own ways to save and to leave."""

    SAVED = "File MAGIC.DEF was successfully saved"

    def press_change(self, slot, timeout=None):
        """Presses the "Change" button of enchantment slot `slot` (1 to 10). The slots are
        counted on the screen, so all ten buttons must show: on a smaller terminal or under
        a dialog the nth one seen need not be the nth slot's."""
        if not 1 <= slot <= 10:
            raise ValueError("no enchantment slot %r" % slot)
        places = []

        def all_shown():
            places[:] = self.buttons("Change")
            return len(places) == 10

        try:
            self.wait_until(all_shown, timeout=timeout or self.TIMEOUT, what="the ten buttons")
        except AssertionError:
            raise AssertionError("%d of the ten \"Change\" buttons are on the screen, at %s; "
                                 "the screen shows:\n%s" % (len(places), places, self.screen_text()))
        self.click(*places[slot - 1])

    def dismiss_saved(self, timeout=10.0):
        """After a save was asked for: waits for its success and closes the box."""
        self.wait_for(self.SAVED, timeout)
        self.dismiss("File Saved", timeout)

    def save_and_dismiss(self, key="M-s", timeout=10.0):
        """Saves with `key` (Alt+S unless told), waits for the success and closes its box."""
        self.keys(key)
        self.dismiss_saved(timeout)

    def leave(self, status=1, key="M-x", timeout=10.0):
        """As a session's leave; the editor's status after a run is 1."""
        super().leave(status, key, timeout)

    def save_and_leave(self, timeout=10.0):
        self.save_and_dismiss(timeout=timeout)
        self.leave(timeout=timeout)


def descendants(pid):
    """Every process below `pid`, from /proc."""
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as f:
                parent = int(f.read().rsplit(")", 1)[1].split()[1])
        except (OSError, ValueError, IndexError):
            continue
        children.setdefault(parent, []).append(int(entry))
    found, todo = [], [pid]
    while todo:
        for child in children.get(todo.pop(), []):
            found.append(child)
            todo.append(child)
    return found


def alive(pid):
    """Whether `pid` runs still (a zombie waiting for its parent counts as ended)."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except (OSError, IndexError):
        return False


def process_cpu_and_wakeups(pid):
    """CPU ticks (user + system) and voluntary context switches of a process so far."""
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    ticks = int(fields[11]) + int(fields[12])
    switches = 0
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("voluntary_ctxt_switches"):
                switches = int(line.split()[1])
    return ticks, switches


class SessionTest(unittest.TestCase):
    """A test case whose sessions are closed after each test."""

    def setUp(self):
        self.sessions = []

    def tearDown(self):
        for s in self.sessions:
            s.close()

    def start(self, *args, session=Session, **kwargs):
        s = session(*args, **kwargs)
        self.sessions.append(s)
        return s

    def start_editor(self, argv=None, **kwargs):
        """The editor (build/zarquel alone unless `argv` says otherwise) in an EditorSession."""
        return self.start(argv or [program("zarquel")], session=EditorSession, **kwargs)


class LoggedSessionTest(SessionTest):
    """A session test whose program writes what it did, a line an event, to `self.log`,
    in a temporary directory `self.tmp` of the test's own."""

    def setUp(self):
        super().setUp()
        self.tmp = tempfile.mkdtemp(prefix="zq-e2e-log-")
        self.log = os.path.join(self.tmp, "program.log")

    def tearDown(self):
        super().tearDown()
        shutil.rmtree(self.tmp, ignore_errors=True)

    def log_lines(self):
        try:
            with open(self.log) as f:
                return f.read().splitlines()
        except FileNotFoundError:
            return []

    def wait_log(self, s, line, count=1, timeout=10.0):
        """Waits until `line` stands `count` times in the log."""
        deadline = time.time() + timeout
        while self.log_lines().count(line) < count:
            if time.time() > deadline:
                raise AssertionError("log has not %d x %r but %r; the screen shows:\n%s"
                                     % (count, line, self.log_lines()[-15:], s.screen_text()))
            time.sleep(0.03)
