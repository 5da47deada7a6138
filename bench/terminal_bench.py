#!/usr/bin/env python3
"""Terminal benchmark: the editor's enchantment picker (349 entries) against two list
programs showing the same 349 entries (dialog --menu and whiptail --menu), side by side on
the same script of keys (200 Down, then 20 PgDn), in alternating rounds, at 80x50.

Bytes are counted from a `script` log of each session; CPU time comes from the kernel's
per-process counters (/proc/PID/schedstat); memory is the peak resident set (VmHWM).

Usage: bench/terminal_bench.py [--build DIR] [--rounds N] [--idle SECONDS]
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))
import harness  # noqa: E402


def cpu_ns(pid):
    with open("/proc/%d/schedstat" % pid) as f:
        return int(f.read().split()[0])


def wakeups(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("voluntary_ctxt_switches"):
                return int(line.split()[1])
    return 0


def peak_rss_kib(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmHWM"):
                return int(line.split()[1])
    return 0


def descendants(pid):
    out = subprocess.run(["pgrep", "-P", str(pid)], capture_output=True, text=True).stdout.split()
    found = []
    for child in out:
        found.append(int(child))
        found.extend(descendants(int(child)))
    return found


class Run:
    """One program in tmux behind `script`, which logs every byte it writes."""

    def __init__(self, name, argv, cwd, ready, build):
        self.name = name
        self.dir = tempfile.mkdtemp(prefix="zq-bench-")
        self.log = os.path.join(self.dir, "typescript")
        inner = " ".join(harness.shlex.quote(a) for a in argv)
        self.start = time.monotonic()
        self.session = harness.Session(
            ["script", "-q", "-f", "-e", "-c", "exec " + inner, self.log], cwd=cwd)
        self.launch_ms = self.wait_screen(ready) * 1000
        self.pid = self.find_pid(os.path.basename(argv[0]))

    def find_pid(self, command):
        shell = int(self.session.flag("pane_pid"))
        for pid in descendants(shell):
            try:
                with open("/proc/%d/comm" % pid) as f:
                    if f.read().strip() == command[:15]:
                        return pid
            except OSError:
                pass
        raise RuntimeError("no process %s" % command)

    def wait_screen(self, ready, timeout=20):
        deadline = time.monotonic() + timeout
        while True:
            text = self.session.screen_text()
            if all(r in text for r in ready):
                return time.monotonic() - self.start
            if time.monotonic() > deadline:
                raise RuntimeError("%s never showed %r:\n%s" % (self.name, ready, text))
            time.sleep(0.002)

    def log_size(self):
        return os.path.getsize(self.log)

    def settle(self, quiet=0.5, timeout=60):
        """Waits until neither the log nor the screen changes for `quiet` seconds."""
        deadline = time.monotonic() + timeout
        last = (self.log_size(), self.session.screen_text())
        still = time.monotonic()
        while time.monotonic() - still < quiet:
            time.sleep(0.05)
            now = (self.log_size(), self.session.screen_text())
            if now != last:
                last, still = now, time.monotonic()
            if time.monotonic() > deadline:
                break

    def key_latency_ms(self, key):
        before = self.log_size()
        t0 = time.monotonic()
        self.session.keys(key)
        while self.log_size() == before:
            if time.monotonic() - t0 > 5:
                return float("nan")
            time.sleep(0.0002)
        return (time.monotonic() - t0) * 1000

    def close(self):
        self.session.close()
        shutil.rmtree(self.dir, ignore_errors=True)


def measure(run, idle_seconds):
    r = {"launch to first screen (ms)": run.launch_ms}
    run.settle()
    # Key to the first byte of its repaint, from the middle of the list.
    for _ in range(10):
        run.session.keys("Down")
    run.settle()
    lat = []
    for i in range(30):
        lat.append(run.key_latency_ms("Down" if i % 2 == 0 else "Up"))
        run.settle(quiet=0.15)
    for _ in range(10):
        run.session.keys("Up")
    run.settle()
    r["key to repaint, median (ms)"] = statistics.median(lat)
    # The script of keys.
    bytes0, cpu0 = run.log_size(), cpu_ns(run.pid)
    run.session.tmux("send-keys", "-t", "main", *(["Down"] * 200))
    run.session.tmux("send-keys", "-t", "main", *(["NPage"] * 20))
    run.settle(quiet=1.0)
    r["bytes for the script"] = run.log_size() - bytes0
    r["CPU for the script (ms)"] = (cpu_ns(run.pid) - cpu0) / 1e6
    # Idle.
    bytes0, cpu0, wake0 = run.log_size(), cpu_ns(run.pid), wakeups(run.pid)
    time.sleep(idle_seconds)
    r["idle CPU (ms)"] = (cpu_ns(run.pid) - cpu0) / 1e6
    r["idle wakeups"] = wakeups(run.pid) - wake0
    r["idle bytes"] = run.log_size() - bytes0
    r["peak resident memory (KiB)"] = peak_rss_kib(run.pid)
    return r


def entries(build):
    out = subprocess.run([os.path.join(build, "tools", "list_enchantments")], capture_output=True,
                         text=True, check=True).stdout
    return out.rstrip("\n").split("\n")


def menu_argv(program, names):
    argv = [program, "--menu", "Enchantments", "50", "80", "40"]
    for i, n in enumerate(names):
        argv += [str(i + 1), n.strip() or "-"]
    return argv


def run_editor(build, workdir):
    r = Run("zarquel", [os.path.abspath(os.path.join(build, "zarquel"))], workdir,
            ["Record", "Exit"], build)
    launch = r.launch_ms
    # Open the picker on the first enchantment: its "Change" button.
    rows = r.session.screen()
    y = next(i for i, row in enumerate(rows) if "Change" in row)
    x = rows[y].index("Change")
    r.session.click(x + 2, y + 1)
    r.wait_screen(["Edit Enchantments", "Cancel"])
    # The picker opens with no widget focused; Tab gives the list the keys, as the peers'
    # lists have them from the start.
    r.session.keys("Tab")
    r.settle()
    r.launch_ms = launch
    return r


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default=os.path.join(HERE, "..", "build"))
    ap.add_argument("--rounds", type=int, default=2)
    ap.add_argument("--idle", type=float, default=10.0)
    args = ap.parse_args()
    build = os.path.abspath(args.build)
    names = entries(build)
    work = tempfile.mkdtemp(prefix="zq-bench-game-")
    shutil.copytree(os.path.join(HERE, "..", "demo", "ARENA2"), os.path.join(work, "ARENA2"))
    peers = {
        "zarquel": lambda: run_editor(build, work),
        "dialog": lambda: Run("dialog", menu_argv(shutil.which("dialog"), names), work,
                              ["Enchantments", "Cancel"], build),
        "whiptail": lambda: Run("whiptail", menu_argv(shutil.which("whiptail"), names), work,
                                ["Enchantments", "Cancel"], build),
    }
    results = {name: [] for name in peers}
    for rnd in range(args.rounds):
        for name, start in peers.items():
            run = start()
            try:
                results[name].append(measure(run, args.idle))
            finally:
                run.close()
        print("round %d done" % (rnd + 1), file=sys.stderr)
    shutil.rmtree(work, ignore_errors=True)

    rows = list(results["zarquel"][0].keys())
    print("%-30s %12s %12s %12s" % ("median of %d rounds" % args.rounds, "zarquel", "dialog", "whiptail"))
    med = {n: {k: statistics.median(r[k] for r in results[n]) for k in rows} for n in results}
    for k in rows:
        print("%-30s %12.1f %12.1f %12.1f" % (k, med["zarquel"][k], med["dialog"][k], med["whiptail"][k]))
    print()
    print("ratios editor/peer per round (below 1: the editor is ahead)")
    for k in rows:
        parts = []
        for rnd in range(args.rounds):
            z = results["zarquel"][rnd][k]
            for peer in ("dialog", "whiptail"):
                p = results[peer][rnd][k]
                parts.append("%s %s" % (peer[0], "%.2f" % (z / p) if p else ("0/0" if z == 0 else "inf")))
        print("%-30s %s" % (k, "  ".join(parts)))


if __name__ == "__main__":
    main()
