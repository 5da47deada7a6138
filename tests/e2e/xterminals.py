"""Real terminal emulators under a virtual X server, for the end-to-end tests that must see
what a user sees: each terminal started with its default settings (a home and config
directory of the test's own keep the user's out), keys and the mouse through the X
server, the window read back as pixels with ImageMagick's `import`. A terminal that is
not installed, or that does not show the program within the start-up time, skips its
test with the reason; nothing here waits longer than that."""

import collections
import os
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

from harness import SOURCE, program

# Long enough for a terminal of OpenGL drawn by the processor, or one that starts a D-Bus
# service, on a loaded machine; a terminal slower than that is skipped, not waited for.
START_SECONDS = 30.0

# The PC's sixteen colours as the terminal should draw them, by their names in the form.
PC = {
    "black": b"\x00\x00\x00", "blue": b"\x00\x00\xaa", "green": b"\x00\xaa\x00",
    "cyan": b"\x00\xaa\xaa", "red": b"\xaa\x00\x00", "light grey": b"\xaa\xaa\xaa",
    "yellow": b"\xff\xff\x55", "white": b"\xff\xff\xff",
}


def relative_luminance(rgb):
    def channel(c):
        c /= 255.0
        return c / 12.92 if c <= 0.03928 else ((c + 0.055) / 1.055) ** 2.4
    r, g, b = (channel(c) for c in rgb)
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


def contrast(a, b):
    """The contrast ratio of two colours (as bytes), 1 to 21."""
    la, lb = sorted((relative_luminance(a), relative_luminance(b)), reverse=True)
    return (la + 0.05) / (lb + 0.05)


def wait(predicate, timeout):
    deadline = time.time() + timeout
    while time.time() < deadline:
        if predicate():
            return True
        time.sleep(0.1)
    return predicate()


class Shot:
    """A window's pixels, 3 bytes each."""

    def __init__(self, data):
        # P6, width height, 255, then the pixels.
        header, rest = data.split(b"\n", 1)
        if header != b"P6":
            raise ValueError("not a PPM picture")
        size, rest = rest.split(b"\n", 1)
        self.width, self.height = map(int, size.split())
        _maximum, self.pixels = rest.split(b"\n", 1)
        self.counts = collections.Counter(
            self.pixels[i:i + 3] for i in range(0, len(self.pixels), 3))

    def share(self, rgb):
        """The part of the window drawn in exactly this colour."""
        return self.counts.get(rgb, 0) / float(self.width * self.height)

    def most_common(self):
        return self.counts.most_common(1)[0][0]

    def pixel(self, x, y):
        i = (y * self.width + x) * 3
        return self.pixels[i:i + 3]

    def bounds(self, rgb):
        """The smallest rectangle (left, top, right, bottom) that holds every pixel of
        this colour."""
        left, top, right, bottom = self.width, self.height, -1, -1
        for y in range(self.height):
            row = self.pixels[y * self.width * 3:(y + 1) * self.width * 3]
            first = next((x for x in range(self.width) if row[x * 3:x * 3 + 3] == rgb), None)
            if first is None:
                continue
            last = max(x for x in range(self.width) if row[x * 3:x * 3 + 3] == rgb)
            left, right = min(left, first), max(right, last)
            top, bottom = min(top, y), max(bottom, y)
        return left, top, right, bottom

    def cells(self, area, columns, rows, inset=0):
        """The colours in each cell of a grid of `columns` x `rows` over `area`, less
        `inset` pixels at each edge, by (column, row) counted from 0."""
        left, top, right, bottom = area
        w, h = (right - left + 1) / float(columns), (bottom - top + 1) / float(rows)
        out = {}
        for r in range(rows):
            for c in range(columns):
                x0, x1 = int(left + c * w) + inset, int(left + (c + 1) * w) - inset
                y0, y1 = int(top + r * h) + inset, int(top + (r + 1) * h) - inset
                out[(c, r)] = {self.pixel(x, y) for y in range(y0, y1) for x in range(x0, x1)}
        return out


# How each terminal is started on `argv` at `columns` x `rows`, and the X class its window
# is found by.
TERMINALS = {
    "xterm": ("xterm", lambda c, r, argv: ["xterm", "-geometry", "%dx%d" % (c, r), "-e"] + argv),
    "konsole": ("konsole", lambda c, r, argv: [
        "konsole", "--separate", "-p", "TerminalColumns=%d" % c, "-p", "TerminalRows=%d" % r,
        "-e"] + argv),
    "gnome-terminal": ("gnome-terminal", lambda c, r, argv: [
        "dbus-run-session", "--", "gnome-terminal", "--wait", "--geometry=%dx%d" % (c, r),
        "--"] + argv),
    "kitty": ("kitty", lambda c, r, argv: [
        "kitty", "-o", "initial_window_width=%dc" % c, "-o", "initial_window_height=%dc" % r,
        "-o", "remember_window_size=no"] + argv),
    "alacritty": ("Alacritty", lambda c, r, argv: [
        "alacritty", "-o", "window.dimensions.columns=%d" % c,
        "-o", "window.dimensions.lines=%d" % r, "-e"] + argv),
    "urxvt": ("URxvt", lambda c, r, argv: ["urxvt", "-geometry", "%dx%d" % (c, r), "-e"] + argv),
    "mlterm": ("mlterm", lambda c, r, argv: ["mlterm", "-g", "%dx%d" % (c, r), "-e"] + argv),
}


class XTerminalTest(unittest.TestCase):
    """A virtual X server of the test's own, and the terminals started on it."""

    def setUp(self):
        if not (shutil.which("Xvfb") and shutil.which("xdotool") and shutil.which("import")):
            self.skipTest("Xvfb, xdotool and ImageMagick's import are needed "
                          "(tools/install-deps terminals)")
        self.dir = tempfile.mkdtemp(prefix="zq-xterm-")
        self.addCleanup(shutil.rmtree, self.dir, ignore_errors=True)
        self.processes = []
        self.games = 0
        read_end, write_end = os.pipe()
        self.spawn(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1400x1100x24", "-br",
                    "-nolisten", "tcp"], pass_fds=(write_end,))
        self.xserver = self.processes.pop()
        self.addCleanup(self.stop, self.xserver)
        self.addCleanup(self.stop_terminals)
        os.close(write_end)
        with os.fdopen(read_end) as f:
            self.display = ":" + f.readline().strip()
        home = os.path.join(self.dir, "home")
        runtime = os.path.join(self.dir, "run")
        os.mkdir(home)
        os.mkdir(runtime, 0o700)
        self.env = dict(os.environ, DISPLAY=self.display, HOME=home, XDG_RUNTIME_DIR=runtime,
                        XDG_CONFIG_HOME=os.path.join(home, ".config"),
                        XDG_DATA_HOME=os.path.join(home, ".local", "share"),
                        XDG_CACHE_HOME=os.path.join(home, ".cache"),
                        # No accessibility bus: it would outlive the terminal.
                        NO_AT_BRIDGE="1", GTK_A11Y="none", LIBGL_ALWAYS_SOFTWARE="1",
                        LANG="C.UTF-8")
        for name in ("TMUX", "TMUX_PANE", "STY", "COLORTERM", "ZARQUEL_PALETTE", "XAPPLRESDIR",
                     "VTE_VERSION", "KONSOLE_VERSION", "KITTY_WINDOW_ID", "XTERM_VERSION",
                     "WINDOWID", "LC_ALL", "LC_CTYPE"):
            self.env.pop(name, None)
        # An empty resource file: xterm's and urxvt's own defaults hold.
        self.env["XENVIRONMENT"] = os.path.join(self.dir, "no-resources")
        open(self.env["XENVIRONMENT"], "w").close()
        # The server names its display before every client can connect.
        if not wait(lambda: subprocess.run(["xdotool", "getdisplaygeometry"], env=self.env,
                                           capture_output=True).returncode == 0, 10):
            self.skipTest("the virtual X server did not start")

    def spawn(self, argv, **kwargs):
        # Each in a process group of its own, ended as a whole by its id; what it says on
        # standard error goes to a file, for the reason of a skip.
        self.errors = os.path.join(self.dir, "stderr-%d" % len(self.processes))
        with open(self.errors, "wb") as errors:
            p = subprocess.Popen(argv, stdout=subprocess.DEVNULL, stderr=errors,
                                 start_new_session=True, **kwargs)
        self.processes.append(p)
        return p

    def said(self):
        """The last lines the last program started wrote on standard error."""
        try:
            with open(self.errors, errors="replace") as f:
                return " | ".join(f.read().strip().splitlines()[-3:])
        except OSError:
            return ""


    @staticmethod
    def stop(p):
        try:
            os.killpg(p.pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
        try:
            p.wait(5)
        except subprocess.TimeoutExpired:
            try:
                os.killpg(p.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            p.wait()

    def stop_terminals(self):
        """Ends every terminal started so far (the X server stays)."""
        for p in reversed(self.processes):
            self.stop(p)
        self.processes = []

    def xdotool(self, *args):
        return subprocess.run(["xdotool"] + [str(a) for a in args], env=self.env,
                              capture_output=True, text=True, check=False).stdout

    def shot(self, window):
        out = subprocess.run(["import", "-display", self.display, "-window", str(window),
                              "-depth", "8", "ppm:-"], capture_output=True, check=False)
        if out.returncode != 0:
            return None
        return Shot(out.stdout)

    def geometry(self, window):
        """The window's width and height in pixels."""
        for line in self.xdotool("getwindowgeometry", window).splitlines():
            if "Geometry:" in line:
                w, h = line.split(":")[1].strip().split("x")
                return int(w), int(h)
        return None

    # ---- a game directory and the program in a terminal ------------------------------

    def game(self):
        self.games += 1
        d = os.path.join(self.dir, "game-%d" % self.games)
        shutil.copytree(os.path.join(SOURCE, "demo", "ARENA2"), os.path.join(d, "ARENA2"))
        return d

    def start_in(self, terminal, command, columns=80, rows=50):
        """Starts `command` (a shell command) in `terminal` with its defaults; returns the
        window. Skips when the terminal is missing or shows no window in time."""
        window_class, argv_for = TERMINALS[terminal]
        binary = argv_for(columns, rows, ["x"])[0]
        if binary == "dbus-run-session":
            binary = "gnome-terminal"
        if not shutil.which(binary):
            self.skipTest("%s is not installed (tools/install-deps terminals)" % terminal)
        self.spawn(argv_for(columns, rows, ["sh", "-c", command]), env=self.env)
        found = []

        def shown():
            found[:] = self.xdotool("search", "--onlyvisible", "--class", window_class).split()
            return bool(found)

        if not wait(shown, START_SECONDS):
            self.skipTest("%s showed no window within %d s (it said: %s)" % (
                terminal, START_SECONDS, self.said()))
        return found[-1]

    def editor_command(self, tag, args=""):
        """A shell command that starts the editor on a game of its own and notes the
        terminal's size before and after it and its exit status, in files named by `tag`.
        The shell stays, so the window can be looked at after the editor."""
        game = self.game()
        self.game_dir = game
        self.notes = os.path.join(self.dir, tag)
        return ("cd '%s' && stty size > '%s.before' && '%s' %s; echo $? > '%s.status'; "
                "stty size > '%s.after'; exec sleep 600") % (
                    game, self.notes, program("zarquel"), args, self.notes, self.notes)

    def note(self, suffix):
        """What the shell noted in that file; empty while it is being written."""
        try:
            with open(self.notes + suffix) as f:
                return f.read().strip()
        except FileNotFoundError:
            return None

    def wait_colour(self, terminal, window, rgb, share, what):
        """Waits until `rgb` fills `share` of the window; skips when the window never
        shows the program at all (a terminal that cannot draw here)."""
        last = []

        def drawn():
            shot = self.shot(window)
            last[:] = [shot]
            return shot is not None and shot.share(rgb) >= share

        if wait(drawn, START_SECONDS):
            return last[0]
        shot = last[0] if last else None
        if shot is None or shot.share(shot.most_common()) > 0.97:
            self.skipTest("%s drew nothing within %d s" % (terminal, START_SECONDS))
        self.fail("%s: %s; the window's commonest colours: %s" % (
            terminal, what, [(c.hex(), n) for c, n in shot.counts.most_common(6)]))
