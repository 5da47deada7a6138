"""The editor in a real xterm with its default resources, under a virtual X server, keys
typed through the X server: with 8-bit input on and Meta not sending Esc (xterm's
defaults), Alt+S must still save and Alt+X still end the editor; so must Ctrl+S and
Ctrl+Q."""

import os
import shutil
import subprocess
import tempfile
import time
import unittest

from harness import SOURCE, program



def wait(predicate, what, timeout=15.0):
    deadline = time.time() + timeout
    while not predicate():
        if time.time() > deadline:
            raise AssertionError("timed out waiting for " + what)
        time.sleep(0.05)


class RealXterm(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="zq-xterm-")
        self.addCleanup(shutil.rmtree, self.dir, ignore_errors=True)
        shutil.copytree(os.path.join(SOURCE, "demo", "ARENA2"), os.path.join(self.dir, "ARENA2"))
        self.magic = os.path.join(self.dir, "ARENA2", "MAGIC.DEF")
        with open(self.magic, "rb") as f:
            self.original = f.read()
        self.processes = []
        self.addCleanup(self.stop_all)
        # The X server picks a free display and writes its number to the pipe.
        read_end, write_end = os.pipe()
        self.spawn(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x900x24",
                    "-nolisten", "tcp"], pass_fds=(write_end,))
        os.close(write_end)
        with os.fdopen(read_end) as f:
            self.display = ":" + f.readline().strip()
        self.env = dict(os.environ, DISPLAY=self.display)
        # An empty resource file keeps the user's settings out: xterm's own defaults hold.
        self.env["XENVIRONMENT"] = os.path.join(self.dir, "no-resources")
        self.env.pop("XAPPLRESDIR", None)
        for name in ("TMUX", "TMUX_PANE", "STY"):
            self.env.pop(name, None)
        open(self.env["XENVIRONMENT"], "w").close()

    def spawn(self, argv, **kwargs):
        p = subprocess.Popen(argv, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                             **kwargs)
        self.processes.append(p)
        return p

    def stop_all(self):
        for p in reversed(self.processes):
            if p.poll() is None:
                p.terminate()
                try:
                    p.wait(5)
                except subprocess.TimeoutExpired:
                    p.kill()
                    p.wait()

    def xdotool(self, *args):
        return subprocess.run(["xdotool"] + list(args), env=self.env, capture_output=True,
                              text=True, check=False).stdout

    def log(self):
        try:
            with open(os.path.join(self.dir, "zarquel.log"), encoding="latin-1") as f:
                return f.read()
        except FileNotFoundError:
            return ""

    def save_and_end(self, save_key, end_key, resources=(), in_tmux=False):
        """Starts the editor in xterm (with these resources, inside tmux if asked), saves
        with `save_key` and ends with `end_key`."""
        status = os.path.join(self.dir, "status")
        script = "cd %s && %s; echo $? > %s" % (self.dir, program("zarquel"), status)
        if in_tmux:
            conf = os.path.join(self.dir, "tmux.conf")
            with open(conf, "w") as f:
                f.write("set -g status off\nset -g escape-time 0\n")
            socket = os.path.join(self.dir, "tmux.sock")
            script = "tmux -S %s -f %s new-session '%s'" % (socket, conf, script)
            # tmux's server leaves the terminal's process group: it is ended by its socket.
            self.addCleanup(subprocess.run, ["tmux", "-S", socket, "kill-server"],
                            capture_output=True, check=False)
        argv = ["xterm", "-geometry", "80x50"]
        for resource in resources:
            argv += ["-xrm", resource]
        self.spawn(argv + ["-e", "sh", "-c", script], env=self.env)
        window = []

        def found():
            window[:] = self.xdotool("search", "--sync", "--class", "xterm").split()
            return bool(window)

        wait(found, "the xterm window")
        # The editor has drawn once it logged its load; give the screen a moment more.
        wait(lambda: "magic.def' in mode 'rb'" in self.log(), "the editor's start")
        time.sleep(0.5)
        self.xdotool("windowfocus", "--sync", window[0])
        self.xdotool("key", "--clearmodifiers", save_key)
        wait(lambda: os.path.exists(self.magic + ".bak"), "the save's backup")
        with open(self.magic + ".bak", "rb") as f:
            self.assertEqual(f.read(), self.original)
        self.xdotool("key", "Return")  # closes "File Saved"
        time.sleep(0.3)
        self.xdotool("key", "--clearmodifiers", end_key)
        wait(lambda: os.path.exists(status) and open(status).read().strip(), "the editor's end")
        with open(status) as f:
            self.assertEqual(f.read().strip(), "1")

    def test_alt_s_saves_and_alt_x_ends(self):
        self.save_and_end("alt+s", "alt+x")

    def test_ctrl_s_saves_and_ctrl_q_ends(self):
        # The terminal's flow control would take both; the editor's raw mode turns it off.
        self.save_and_end("ctrl+s", "ctrl+q")

    # Inside tmux the editor's request for Esc before an Alt key goes to tmux, not to
    # xterm, which goes on sending Alt+S as an accented letter: the Ctrl keys still work,
    # and the one resource metaSendsEscape makes xterm send Alt as Esc for every program.
    def test_in_tmux_ctrl_s_saves_and_ctrl_q_ends(self):
        self.save_and_end("ctrl+s", "ctrl+q", in_tmux=True)

    def test_in_tmux_alt_keys_with_meta_sending_escape(self):
        self.save_and_end("alt+s", "alt+x", resources=["XTerm*metaSendsEscape: true"],
                          in_tmux=True)

if __name__ == "__main__":
    unittest.main()
