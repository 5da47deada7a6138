"""Programs run for the terminal benchmark: each in a tmux server of its own (a private
socket in a temporary directory), behind `script`, which logs every byte the program
writes. One control-mode client per server sends the keys and reads the screen, so a key
costs no new process and its send time is known to a fraction of a millisecond.

Every process a session starts is recorded and ended when the session closes; with the
benchmark made a child subreaper, whatever daemonises (the tmux server does) stays our
child, so `leftovers()` can see and reap everything that was started.
Python 3 standard library, Linux /proc."""

import ctypes
import os
import shlex
import shutil
import signal
import subprocess
import tempfile
import time

PR_SET_CHILD_SUBREAPER = 36
TICKS = os.sysconf("SC_CLK_TCK")


def become_subreaper():
    try:
        libc = ctypes.CDLL(None, use_errno=True)
        return libc.prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) == 0
    except (OSError, AttributeError):
        return False


def tmux_env():
    """Our environment without the marks of an enclosing tmux, which would refuse the
    control client's attach."""
    env = dict(os.environ)
    env.pop("TMUX", None)
    env.pop("TMUX_PANE", None)
    return env


# ---- processes ------------------------------------------------------------------------


def proc_stat(pid):
    """(state, parent, start time) of a process, or None once it is gone."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            fields = f.read().rsplit(")", 1)[1].split()
    except (OSError, IndexError):
        return None
    return fields[0], int(fields[1]), int(fields[19])


def command_line(pid):
    try:
        with open("/proc/%d/cmdline" % pid, "rb") as f:
            return f.read().replace(b"\0", b" ").decode("utf-8", "replace").strip()[:120]
    except OSError:
        return "?"


class Process:
    """A process we started, known by its pid and start time (a reused pid is not it)."""

    def __init__(self, pid, what):
        self.pid = pid
        self.what = what
        stat = proc_stat(pid)
        self.start = stat[2] if stat else None

    def alive(self):
        self.reap()
        stat = proc_stat(self.pid)
        return stat is not None and stat[2] == self.start and stat[0] not in "ZX"

    def reap(self):
        """Collects the exit status if it is (now) our child, so no zombie is left."""
        try:
            os.waitpid(self.pid, os.WNOHANG)
        except ChildProcessError:
            pass

    def end(self, grace=2.0):
        """SIGTERM, then SIGKILL after `grace` seconds; True once it is gone."""
        for sig, wait in ((signal.SIGTERM, grace), (signal.SIGKILL, 2.0)):
            if not self.alive():
                return True
            try:
                os.kill(self.pid, sig)
            except ProcessLookupError:
                return True
            deadline = time.monotonic() + wait
            while time.monotonic() < deadline:
                if not self.alive():
                    return True
                time.sleep(0.01)
        return not self.alive()


started = []  # every Process any session started, for the final check


def track(pid, what):
    p = Process(pid, what)
    started.append(p)
    return p


def descendants(pid):
    """Every process below pid, from one pass over /proc."""
    kids = {}
    for name in os.listdir("/proc"):
        if name.isdigit():
            stat = proc_stat(int(name))
            if stat:
                kids.setdefault(stat[1], []).append(int(name))
    found = []
    todo = [pid]
    while todo:
        for kid in kids.get(todo.pop(), []):
            found.append(kid)
            todo.append(kid)
    return found


def direct_children(pid):
    try:
        with open("/proc/%d/task/%d/children" % (pid, pid)) as f:
            return [int(w) for w in f.read().split()]
    except OSError:
        return [p for p in descendants(pid) if (proc_stat(p) or ("", 0))[1] == pid]


def leftovers():
    """Processes we started that are still alive: the tracked ones, and every descendant
    of the benchmark (which, as a subreaper, inherits whatever daemonised). Zombies of
    ours are reaped on the way."""
    alive = {}
    for p in started:
        if p.alive():
            alive[p.pid] = p.what
    for pid in descendants(os.getpid()):
        stat = proc_stat(pid)
        if stat is None:
            continue
        if stat[0] in "ZX":
            Process(pid, "").reap()
        else:
            alive.setdefault(pid, command_line(pid))
    return alive


# ---- the kernel's counters of a process -------------------------------------------------


def tasks(pid):
    try:
        return [int(t) for t in os.listdir("/proc/%d/task" % pid)]
    except OSError:
        return [pid]


def cpu_ns(pid):
    """CPU time of every thread of the process, in nanoseconds (schedstat is exact; the
    tick counts of stat are the fallback)."""
    total = 0
    for tid in tasks(pid):
        try:
            with open("/proc/%d/task/%d/schedstat" % (pid, tid)) as f:
                total += int(f.read().split()[0])
        except (OSError, ValueError, IndexError):
            try:
                with open("/proc/%d/task/%d/stat" % (pid, tid)) as f:
                    fields = f.read().rsplit(")", 1)[1].split()
                total += (int(fields[11]) + int(fields[12])) * 1_000_000_000 // TICKS
            except (OSError, IndexError):
                pass
    return total


def status_fields(path, names):
    values = dict.fromkeys(names, 0)
    try:
        with open(path) as f:
            for line in f:
                key, _, rest = line.partition(":")
                if key in values:
                    values[key] = int(rest.split()[0])
    except OSError:
        pass
    return values


def wakeups(pid):
    """Context switches of every thread, voluntary and involuntary: each is a wakeup."""
    total = 0
    for tid in tasks(pid):
        v = status_fields("/proc/%d/task/%d/status" % (pid, tid),
                          ("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches"))
        total += v["voluntary_ctxt_switches"] + v["nonvoluntary_ctxt_switches"]
    return total


def peak_rss_kib(pid):
    return status_fields("/proc/%d/status" % pid, ("VmHWM",))["VmHWM"]


def io_syscalls(pid):
    """Read-like plus write-like system calls so far (/proc/PID/io); poll and the rest are
    not counted there."""
    v = status_fields("/proc/%d/io" % pid, ("syscr", "syscw"))
    return v["syscr"] + v["syscw"]


# ---- one program in tmux ---------------------------------------------------------------


class KeyResult:
    def __init__(self, first_byte_s, out_bytes, changed):
        self.first_byte_s = first_byte_s  # None: nothing was written
        self.bytes = out_bytes
        self.changed = changed


class Session:
    """A tmux server with one pane of width x height; `launch` starts a program in it."""

    def __init__(self, width=80, height=50):
        self.dir = tempfile.mkdtemp(prefix="zq-tbench-")
        self.socket = os.path.join(self.dir, "tmux.sock")
        self.log = os.path.join(self.dir, "typescript")
        self.procs = []
        self.control = None
        self.server = None
        self.program = None
        self.script = None
        self.comm = None
        self.log_fd = None
        self.header = 0
        self.screen_cache = None
        conf = os.path.join(self.dir, "tmux.conf")
        with open(conf, "w") as f:
            # The pane stays when its program ends, so the session outlives a respawn.
            f.write("set -g status off\nset -g escape-time 0\nset -g remain-on-exit on\n")
        try:
            # The first pane runs `true` and stays dead: `launch` respawns it, so the
            # server's own start is not part of a program's launch time.
            subprocess.run(["tmux", "-S", self.socket, "-f", conf, "new-session", "-d", "-s",
                            "main", "-x", str(width), "-y", str(height), "true"],
                           check=True, env=tmux_env(), capture_output=True)
            out = subprocess.run(["tmux", "-S", self.socket, "display-message", "-p", "#{pid}"],
                                 check=True, env=tmux_env(), capture_output=True, text=True)
            self.server = self.track(int(out.stdout.strip()), "tmux server")
            self.control = subprocess.Popen(
                ["tmux", "-S", self.socket, "-C", "attach-session", "-t", "main", "-f",
                 "no-output"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                stderr=subprocess.DEVNULL, env=tmux_env())
            self.track(self.control.pid, "tmux control client")
            self.read_reply()  # the attach's own reply
        except BaseException:
            self.close()
            raise

    def track(self, pid, what):
        p = track(pid, what)
        self.procs.append(p)
        return p

    # ---- talking to tmux -------------------------------------------------------------

    def read_reply(self):
        """The output lines of the next command reply; notifications are skipped."""
        number = None
        lines = []
        while True:
            raw = self.control.stdout.readline()
            if not raw:
                raise RuntimeError("the tmux control client ended")
            text = raw.decode("utf-8", "replace").rstrip("\n")
            if number is None:
                if text.startswith("%begin "):
                    number = text.split()[2]
                continue
            if text.startswith(("%end ", "%error ")):
                parts = text.split()
                if len(parts) >= 3 and parts[2] == number:
                    if text.startswith("%error "):
                        raise RuntimeError("tmux: " + "\n".join(lines))
                    return lines
            lines.append(text)

    def command(self, line):
        """Runs a command; returns its output lines. Waiting for the reply (rather than
        polling at once) leaves the CPU to tmux, which the kernel tends to wake on ours."""
        self.control.stdin.write(line.encode() + b"\n")
        self.control.stdin.flush()
        return self.read_reply()

    def display(self, fmt):
        return self.command("display-message -p -t main '%s'" % fmt)[0].strip()

    def screen(self, colours=False):
        lines = self.command("capture-pane -p%s -t main" % (" -e" if colours else ""))
        return "\n".join(lines)

    def send_command(self, names):
        return "send-keys -t main " + " ".join(names)

    @staticmethod
    def hex_command(data):
        return "send-keys -t main -H " + " ".join("%02x" % b for b in data)

    def keys(self, *names):
        self.screen_cache = None
        self.command(self.send_command(names))

    def click(self, x, y):
        """A left click (SGR press and release) on cell (x, y), counted from 1."""
        self.screen_cache = None
        self.command(self.hex_command(b"\x1b[<0;%d;%dM\x1b[<0;%d;%dm" % (x, y, x, y)))

    # ---- the program -----------------------------------------------------------------

    def launch(self, argv, cwd, env, comm):
        """Starts argv behind `script` in the pane; returns the time it was sent."""
        variables = dict(env)
        variables["SHELL"] = "/bin/sh"  # script runs the program through $SHELL -c "exec ..."
        inner = "exec " + " ".join(shlex.quote(a) for a in argv)
        launcher = os.path.join(self.dir, "launch.sh")
        with open(launcher, "w") as f:
            f.write("cd %s || exit 127\nexec env %s script -q -f -e -c %s %s\n" % (
                shlex.quote(cwd), " ".join(shlex.quote("%s=%s" % kv) for kv in variables.items()),
                shlex.quote(inner), shlex.quote(self.log)))
        sent = time.monotonic()
        self.command("respawn-pane -k -t main '/bin/sh %s'" % launcher)
        self.script = self.track(int(self.display("#{pane_pid}")), "script of " + comm)
        self.comm = comm
        return sent

    def find_program(self, timeout=10.0):
        """The program's process: the child of `script` that has exec'd it."""
        deadline = time.monotonic() + timeout
        while self.program is None:
            for pid in direct_children(self.script.pid):
                try:
                    with open("/proc/%d/comm" % pid) as f:
                        if f.read().strip() == self.comm[:15]:
                            self.program = self.track(pid, self.comm)
                except OSError:
                    pass
            if time.monotonic() > deadline:
                raise RuntimeError("%s did not start; the screen shows:\n%s"
                                   % (self.comm, self.screen()))
            time.sleep(0.001)
        return self.program

    def out_bytes(self):
        """Bytes the program has written so far (the log without script's header line)."""
        if self.log_fd is None:
            try:
                self.log_fd = os.open(self.log, os.O_RDONLY)
            except FileNotFoundError:
                return 0
        size = os.fstat(self.log_fd).st_size
        if not self.header and size:
            head = os.pread(self.log_fd, 65536, 0)
            if not head.startswith(b"Script started"):
                self.header = -1
            elif b"\n" in head:
                self.header = head.index(b"\n") + 1
            else:
                return 0
        return size - max(self.header, 0)

    def wait_screen(self, predicate, what, timeout=20.0):
        """Polls until predicate(screen text) holds; returns the time it was first seen."""
        deadline = time.monotonic() + timeout
        seen_bytes = -1
        last_look = 0.0
        while True:
            now = time.monotonic()
            size = self.out_bytes()
            if size != seen_bytes or now - last_look > 0.002:
                seen_bytes, last_look = size, now
                text = self.screen()
                if predicate(text):
                    return now
            if now > deadline:
                raise RuntimeError("%s did not appear; the screen shows:\n%s"
                                   % (what, self.screen()))
            time.sleep(0.0003)

    def settle(self, quiet, timeout=60.0):
        """Waits until the program has written nothing for `quiet` seconds."""
        deadline = time.monotonic() + timeout
        size = self.out_bytes()
        still = time.monotonic()
        while time.monotonic() - still < quiet:
            time.sleep(0.001)
            now = self.out_bytes()
            if now != size:
                size, still = now, time.monotonic()
            if time.monotonic() > deadline:
                raise RuntimeError("the output did not settle; the screen shows:\n" + self.screen())
        self.screen_cache = None

    def press(self, names, quiet=0.015, unchanged=0.15, timeout=10.0):
        """Sends one key (tmux key names) and waits until the screen has changed and the
        output has been quiet for `quiet` seconds; a key that changes nothing ends once
        nothing was written for `unchanged` seconds. Returns when its first byte came,
        how many bytes it cost, and whether the screen changed."""
        before = self.screen_cache if self.screen_cache is not None else self.screen(True)
        line = self.send_command(names)
        start_bytes = self.out_bytes()
        size = start_bytes
        sent = time.monotonic()
        self.command(line)
        first = None
        last_change = sent
        last_look = 0.0
        while True:
            now = time.monotonic()
            current = self.out_bytes()
            if current != size:
                size, last_change = current, now
                if first is None:
                    first = now
            quiet_for = now - last_change
            screen = None
            if first is not None and quiet_for >= quiet and now - last_look >= 0.003:
                last_look = now
                screen = self.screen(True)
                if screen != before:
                    break
            if quiet_for >= unchanged:
                screen = screen if screen is not None else self.screen(True)
                break
            if now - sent > timeout:
                raise RuntimeError("a key never settled; the screen shows:\n" + self.screen())
            time.sleep(0.0001 if first is None else 0.0005)
        self.screen_cache = screen
        return KeyResult(None if first is None else first - sent, size - start_bytes,
                         screen != before)

    # ---- ending ----------------------------------------------------------------------

    def close(self):
        """Ends the program, the server and the control client, whatever state they are
        in, and checks that each is gone; raises if one survived SIGKILL."""
        survivors = []
        try:
            # Whatever runs under the server (a child the program started, too) is ours.
            if self.server is not None and self.server.alive():
                known = {p.pid for p in self.procs}
                for pid in descendants(self.server.pid):
                    if pid not in known:
                        self.track(pid, command_line(pid))
            if self.program is not None:
                self.program.end()
            if self.control is not None and self.control.poll() is None:
                try:
                    self.control.stdin.write(b"kill-server\n")
                    self.control.stdin.flush()
                except (BrokenPipeError, OSError):
                    pass
                try:
                    self.control.wait(timeout=3)
                except subprocess.TimeoutExpired:
                    self.control.kill()
                    self.control.wait()
            if self.server is not None and self.server.alive():
                subprocess.run(["tmux", "-S", self.socket, "kill-server"], env=tmux_env(),
                               capture_output=True)
            for p in reversed(self.procs):
                if not p.end():
                    survivors.append("%d %s" % (p.pid, p.what))
        finally:
            if self.control is not None:
                for stream in (self.control.stdin, self.control.stdout):
                    try:
                        stream.close()
                    except (BrokenPipeError, OSError):
                        pass
            if self.log_fd is not None:
                os.close(self.log_fd)
                self.log_fd = None
            shutil.rmtree(self.dir, ignore_errors=True)
        if survivors:
            raise RuntimeError("processes survived SIGKILL: " + ", ".join(survivors))
