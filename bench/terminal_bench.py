#!/usr/bin/env python3
"""Terminal benchmark: the editor's enchantment picker (349 entries) against three other
programs showing the same 349 entries, all at 80 x 50 in tmux, doing the same work, one
key at a time; and stepping records on the editor's form against a raw responder.

The programs
- zarquel, zarquel-256, zarquel-16: the editor in each of its colour modes: the PC's
  colours as red, green and blue (COLORTERM=truecolor, the longest colour sequences), as
  the nearest of the 256 (what it shows in tmux's terminal by default) and in the
  terminal's own sixteen (ZARQUEL_PALETTE=terminal). Each is set against the best peer.
  Stepping records runs the first.
- zarquel, in each mode: the editor on a copy of the demo game directory. The picker is opened by a
  mouse click on the first "Change" button (a button pressed from the keyboard pauses
  100 ms, as the toolkit must, which would be timed as well). It opens with nothing
  focused; the Home every program gets before the keys are counted gives its list the
  focus and goes to the top.
- dialog --menu and whiptail --menu: the 349 names as items (tags hidden), in a box of
  the picker's size (56 columns; 23 and 24 rows, which both programs fill with 16 list
  rows, the picker's list height).
- mc: its file panel is its list, so it shows a directory of 349 empty files named
  "001 Cast Used: Levitate" ... "349 <none>" (the number keeps the order and makes the two
  names the table has twice distinct; "/" becomes U+2215). The panels are split
  horizontally and the top one is made 16 rows tall; it lists names only, without the
  mini status; the bottom panel shows an empty directory. Each change keeps the work per
  key the same as the others' (a page of 16 rows, one line of text an entry); nothing
  else of mc's defaults is changed (menu bar, command line, key bar, colours stay). Its
  user menu would be the other choice: a list box too, but 44 rows tall at 80 x 50
  without a way to size it, so each page and each scroll would be different work; and
  the panel is the list mc's users step through all day. mc runs without its subshell
  (-u), in a home directory of its own. The list has ".." above the 349 entries.

The rules: all programs get the same TERM (tmux's default), C.UTF-8, the same keys. After
each key the benchmark waits until the screen has changed and the output has been quiet
for 15 ms (a key that changes nothing, at the end of the list, ends after 150 ms without
output), so no program's typeahead coalescing decides a figure; the burst row sends the
same keys at once, where coalescing is a real feature and counts. Rounds alternate the
order (A B C D, B C D A, ...); the table shows medians and the ratio of the editor to the
best peer on each row.

What is measured
- bytes: from the `script` log of each session (everything the program wrote);
- CPU time: /proc/PID/task/*/schedstat of the program's own process (not tmux, not
  script); wakeups: its voluntary and involuntary context switches; peak RSS: VmHWM;
- launch: from sending the command to tmux until the full list is on the screen (the
  editor: until the form is shown, plus from the click until the picker is);
- key to first byte: from sending a key until the first byte of the repaint is in the
  log (median of 30 Down and Up keys at the top of the list, where nothing scrolls);
- stepping records on the form (PgUp, the next record, 60 times): CPU per key of the
  editor and of a raw responder (bench/raw_responder.c, built here: raw mode, one read,
  one short reply) and their ratio; system calls per key from `strace -c -f` attached
  for another 60 keys (without strace: the read and write calls of /proc/PID/io).

No process outlives the benchmark: each session has its own tmux socket, is ended in a
finally block, and the benchmark (a child subreaper, so nothing can daemonise away)
checks at the end that nothing it started is alive; it fails loudly if something is.

Usage: bench/terminal_bench.py [--build DIR] [--rounds N] [--idle SECONDS] [--json FILE]
       bench/terminal_bench.py --step-vs OTHER_ZARQUEL [--build DIR] [--rounds N]
(the second: stepping records alone, this build's editor against another binary of it)
"""

import argparse
import json
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.dont_write_bytecode = True  # no __pycache__ in the source tree
import termsession as ts  # noqa: E402

LIST_ROWS = 16  # the picker's list height; the peers are sized to match
SCRIPT = ["Down"] * 200 + ["NPage"] * 20
LATENCY_KEYS = 30
STEP_KEYS = 60
ENV = {"LANG": "C.UTF-8", "LC_ALL": "C.UTF-8"}


class Program:
    """How to start one program and bring its list of 349 entries up."""

    def __init__(self, name, comm, argv, cwd, env=None, ready=None):
        self.name = name
        self.comm = comm
        self.argv = argv
        self.cwd = cwd
        self.env = dict(ENV, **(env or {}))
        self.ready = ready  # predicate: the full list is on the screen

    def first_frame(self, session):
        """Waits for the first full screen; returns when it was seen and its bytes."""
        shown = session.wait_screen(self.ready, self.name + "'s first screen")
        session.settle(0.2)
        return shown, session.out_bytes()

    def open_list(self, session, launched):
        """Brings the list up; returns the seconds from launch to the full list, the bytes
        of the first frame and the bytes until the list was shown."""
        shown, frame = self.first_frame(session)
        return shown - launched, frame, frame

    def go_top(self, session):
        session.press(["Home"])


# The editor in each of its colour modes: the PC's colours as red, green and blue (a
# terminal that says it shows any colour), as the nearest of the 256 (tmux's TERM says
# 256 colours), and in the terminal's own sixteen (--palette=terminal).
EDITOR_MODES = [
    ("zarquel", {"COLORTERM": "truecolor"}),
    ("zarquel-256", {}),
    ("zarquel-16", {"ZARQUEL_PALETTE": "terminal"}),
]


class Editor(Program):
    def __init__(self, build, game, name="zarquel", env=None):
        super().__init__(name, "zarquel", [os.path.join(build, "zarquel")], game, env=env,
                         ready=lambda t: "Record" in t and "Exit" in t)

    def open_list(self, session, launched):
        shown, frame = self.first_frame(session)
        rows = session.screen().split("\n")
        y = next(i for i, row in enumerate(rows) if "Change" in row)
        x = rows[y].index("Change")
        clicked = time.monotonic()
        session.click(x + 3, y + 1)
        picked = session.wait_screen(
            lambda t: "Edit Enchantments" in t and "Change From:" in t and "Cancel" in t,
            "the picker")
        session.settle(0.2)
        return (shown - launched) + (picked - clicked), frame, session.out_bytes()


def peers(build, work, names):
    game = os.path.join(work, "game")
    if not os.path.isdir(game):
        shutil.copytree(os.path.join(HERE, "..", "demo", "ARENA2"), os.path.join(game, "ARENA2"))
    last_shown = names[LIST_ROWS - 1].strip()

    def menu(program, no_tags, height):
        argv = [shutil.which(program) or program, no_tags, "--menu", "Enchantments",
                str(height), "56", str(LIST_ROWS)]
        for i, n in enumerate(names):
            argv += [str(i + 1), n.strip() or "-"]
        return argv

    mc_home = os.path.join(work, "mc-home")
    mc_list = os.path.join(work, "mc-list")
    mc_empty = os.path.join(work, "mc-empty")
    if not os.path.isdir(mc_list):
        os.makedirs(os.path.join(mc_home, ".config", "mc"))
        os.makedirs(mc_list)
        os.makedirs(mc_empty)
        for i, n in enumerate(names):
            open(os.path.join(mc_list, mc_name(i, n)), "w").close()
        with open(os.path.join(mc_home, ".config", "mc", "ini"), "w") as f:
            f.write("[Midnight-Commander]\nauto_save_setup=false\nconfirm_exit=false\n"
                    "[Layout]\nmessage_visible=false\nxterm_title=false\nfree_space=false\n"
                    "horizontal_split=true\nhorizontal_equal=false\n"
                    # frame, column titles, LIST_ROWS rows, frame
                    "top_panel_size=%d\n"
                    "[Panels]\nshow_mini_info=false\n" % (LIST_ROWS + 3))
        with open(os.path.join(mc_home, ".config", "mc", "panels.ini"), "w") as f:
            for side in ("Left", "Right"):
                f.write("[New %s Panel]\nlist_format=user\nuser_format=full name\n"
                        "user_mini_status=false\n" % side)
    mc_env = {"HOME": mc_home, "XDG_CONFIG_HOME": os.path.join(mc_home, ".config"),
              "XDG_DATA_HOME": os.path.join(mc_home, ".local", "share"),
              "XDG_CACHE_HOME": os.path.join(mc_home, ".cache")}
    return [Editor(build, game, name, env) for name, env in EDITOR_MODES] + [
        Program("dialog", "dialog", menu("dialog", "--no-tags", LIST_ROWS + 7), work,
                ready=lambda t: "<Cancel>" in t and last_shown in t),
        Program("whiptail", "whiptail", menu("whiptail", "--notags", LIST_ROWS + 8), work,
                ready=lambda t: "<Cancel>" in t and last_shown in t),
        Program("mc", "mc", [shutil.which("mc") or "mc", "-u", mc_list, mc_empty], work,
                env=mc_env,
                ready=lambda t: "Quit" in t and mc_name(LIST_ROWS - 2, names[LIST_ROWS - 2]) in t),
    ]


def mc_name(i, name):
    return "%03d %s" % (i + 1, name.strip().replace("/", "\u2215"))


def check_screen(session, program, texts, what):
    shown = session.screen()
    if not all(t in shown for t in texts):
        raise RuntimeError("%s: %s, but the screen shows:\n%s" % (program.name, what, shown))


def measure_list(program, names, idle):
    """One run of a program on its list: every row of the picker table."""
    r = {}
    s = ts.Session()
    try:
        launched = s.launch(program.argv, program.cwd, program.env, program.comm)
        r["launch"], r["first_frame_bytes"], r["list_bytes"] = program.open_list(s, launched)
        program.go_top(s)
        s.settle(0.1)
        top = names[0].strip()
        check_screen(s, program, [top], "the list is not at its top")

        # Key to the first byte of its repaint, at the top where nothing scrolls.
        latency, down_bytes = [], []
        for i in range(LATENCY_KEYS):
            k = s.press(["Down" if i % 2 == 0 else "Up"])
            if k.first_byte_s is None or not k.changed:
                raise RuntimeError("%s: a key at the top of the list changed nothing"
                                   % program.name)
            latency.append(k.first_byte_s * 1000)
            if i % 2 == 0:
                down_bytes.append(k.bytes)
        r["latency"] = statistics.median(latency)
        r["down_bytes"] = statistics.median(down_bytes)

        # The script, one key at a time.
        pid = s.find_program().pid
        b0, c0 = s.out_bytes(), ts.cpu_ns(pid)
        unchanged = sum(1 for key in SCRIPT if not s.press([key]).changed)
        r["script_bytes"] = s.out_bytes() - b0
        r["script_cpu"] = (ts.cpu_ns(pid) - c0) / 1e6
        r["script_unchanged_keys"] = unchanged
        bottom = [names[-3].strip(), names[-2].strip()]
        check_screen(s, program, bottom, "the script did not reach the end of the list")

        # The same keys at once.
        program.go_top(s)
        s.settle(0.2)
        check_screen(s, program, [top], "Home did not go back to the top")
        b0, c0 = s.out_bytes(), ts.cpu_ns(pid)
        s.keys(*SCRIPT)
        s.settle(0.5)
        r["burst_bytes"] = s.out_bytes() - b0
        r["burst_cpu"] = (ts.cpu_ns(pid) - c0) / 1e6
        check_screen(s, program, bottom, "the burst did not reach the end of the list")

        # Idle.
        s.settle(0.5)
        b0, c0, w0 = s.out_bytes(), ts.cpu_ns(pid), ts.wakeups(pid)
        time.sleep(idle)
        r["idle_cpu"] = (ts.cpu_ns(pid) - c0) / 1e6
        r["idle_wakeups"] = ts.wakeups(pid) - w0
        r["idle_bytes"] = s.out_bytes() - b0
        r["rss"] = ts.peak_rss_kib(pid)
    finally:
        s.close()
    r["launch"] *= 1000
    return r


# ---- stepping records: the editor against a raw responder ----------------------------


def build_raw_responder(work):
    exe = os.path.join(work, "raw_responder")
    if not os.path.exists(exe):
        cc = shutil.which("cc") or shutil.which("gcc") or shutil.which("clang")
        if cc is None:
            raise RuntimeError("no C compiler to build the raw responder")
        subprocess.run([cc, "-O2", "-o", exe, os.path.join(HERE, "raw_responder.c")], check=True)
    return exe


def strace_attach(pid, out):
    proc = subprocess.Popen(["strace", "-f", "-c", "-o", out, "-p", str(pid)],
                            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE)
    ts.track(proc.pid, "strace")
    deadline = time.monotonic() + 5
    line = b""
    while b"attached" not in line:
        line = proc.stderr.readline()
        if not line or time.monotonic() > deadline:
            proc.kill()
            proc.wait()
            raise RuntimeError("strace could not attach to %d" % pid)
    return proc


def strace_detach(proc, out):
    """Ends strace (it detaches on SIGINT) and reads its summary: calls per syscall."""
    proc.send_signal(signal.SIGINT)
    try:
        proc.wait(timeout=10)
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()
        proc.stderr.close()
    calls = {}
    with open(out) as f:
        for line in f:
            words = line.split()
            if len(words) >= 5 and words[0][0].isdigit() and words[-1] != "total":
                calls[words[-1]] = int(words[3])
    return calls


def measure_stepping(name, argv, cwd, comm, ready, work, env=None):
    r = {}
    s = ts.Session()
    try:
        s.launch(argv, cwd, env or ENV, comm)
        s.wait_screen(ready, name)
        s.settle(0.3)
        pid = s.find_program().pid
        b0, c0 = s.out_bytes(), ts.cpu_ns(pid)
        for _ in range(STEP_KEYS):
            k = s.press(["PPage"])
            if not k.changed:
                raise RuntimeError("%s: PgUp changed nothing" % name)
        r["cpu_us"] = (ts.cpu_ns(pid) - c0) / 1e3 / STEP_KEYS
        r["bytes"] = (s.out_bytes() - b0) / STEP_KEYS
        s.settle(0.1)
        if shutil.which("strace"):
            out = os.path.join(work, "strace-%s.txt" % comm)
            tracer = strace_attach(pid, out)
            try:
                for _ in range(STEP_KEYS):
                    s.press(["PPage"])
                s.settle(0.1)
            finally:
                calls = strace_detach(tracer, out)
            r["syscalls"] = sum(calls.values()) / STEP_KEYS
            r["syscall_kinds"] = {k: v / STEP_KEYS for k, v in sorted(calls.items())}
        else:
            io0 = ts.io_syscalls(pid)
            for _ in range(STEP_KEYS):
                s.press(["PPage"])
            r["rw_syscalls"] = (ts.io_syscalls(pid) - io0) / STEP_KEYS
    finally:
        s.close()
    return r


# ---- the report ----------------------------------------------------------------------

LIST_ROWS_SHOWN = [
    ("launch", "launch to the full list, ms", 1),
    ("first_frame_bytes", "first frame (the editor: its form), bytes", 0),
    ("list_bytes", "launch to the full list, bytes", 0),
    ("script_bytes", "Down x200 + PgDn x20, one at a time, bytes", 0),
    ("script_cpu", "  same, CPU ms", 1),
    ("burst_bytes", "burst: the same keys at once, bytes", 0),
    ("burst_cpu", "  same, CPU ms", 1),
    ("down_bytes", "one Down without scrolling, bytes", 0),
    ("latency", "key to first byte of its repaint, ms", 2),
    ("rss", "peak RSS, KiB", 0),
    ("idle_cpu", "idle %(idle)s s: CPU ms", 2),
    ("idle_wakeups", "idle %(idle)s s: wakeups", 0),
    ("idle_bytes", "idle %(idle)s s: bytes", 0),
]

STEP_ROWS_SHOWN = [
    ("cpu_us", "CPU per key, us", 1),
    ("syscalls", "system calls per key (strace -c -f)", 1),
    ("rw_syscalls", "read and write calls per key (/proc/PID/io)", 1),
    ("bytes", "bytes per key", 1),
]


def fmt(v, digits):
    if v is None:
        return "-"
    return "{:,.{d}f}".format(v, d=digits)


def ratio(a, b):
    if a is None or b is None:
        return "-"
    if b == 0:
        return "=" if a == 0 else "inf"
    return "%.2f" % (a / b)


def median_of(runs, key):
    values = [r[key] for r in runs if r.get(key) is not None]
    return statistics.median(values) if values else None


def ahead(runs, editor, others, key):
    """In how many rounds the editor was below the best peer of that round (ties count
    for no one)."""
    wins = ties = 0
    for i, mine in enumerate(runs[editor]):
        best = min(runs[n][i][key] for n in others)
        wins += mine[key] < best
        ties += mine[key] == best
    text = "%d/%d" % (wins, len(runs[editor]))
    return text + (" (%d tied)" % ties if ties else "")


def table(header, rows):
    """Rows of strings as a plain text table, the first column left-aligned."""
    widths = [max(len(r[i]) for r in [header] + rows) for i in range(len(header))]
    for r in [header] + rows:
        print("  ".join(c.ljust(w) if i == 0 else c.rjust(w)
                        for i, (c, w) in enumerate(zip(r, widths))))


def report(list_runs, step_runs, rounds, idle):
    names = list(list_runs)
    editors = [n for n in names if n.startswith("zarquel")]
    others = [n for n in names if n not in editors]
    print()
    print("The picker and its peers: medians of %d alternating rounds, one key at a time"
          % rounds)
    print("(zarquel: the PC's colours as red, green and blue; zarquel-256: the nearest of the")
    print(" 256; zarquel-16: the terminal's own sixteen. The ratios and rounds ahead are each")
    print(" mode's against the best peer, in that order.)")
    rows = []
    for key, label, digits in LIST_ROWS_SHOWN:
        med = {n: median_of(list_runs[n], key) for n in names}
        best = min(med[n] for n in others)
        rows.append([label % {"idle": "%g" % idle}] + [fmt(med[n], digits) for n in names]
                    + [" ".join(ratio(med[e], best) for e in editors),
                       " ".join(ahead(list_runs, e, others, key) for e in editors)])
    table(["", *names, "ed/best", "ahead"], rows)
    unchanged = {n: median_of(list_runs[n], "script_unchanged_keys") for n in names}
    print("(keys of the script that changed nothing, at the end of the list: %s)"
          % ", ".join("%s %d" % (n, unchanged[n]) for n in names))
    print()
    print("Stepping records on the form (PgUp) against a raw responder: medians of %d rounds"
          % rounds)
    step_table(step_runs, "zarquel", "raw")
    for n in ("zarquel", "raw"):
        kinds = {}
        for r in step_runs[n]:
            for k, v in r.get("syscall_kinds", {}).items():
                kinds.setdefault(k, []).append(v)
        if kinds:
            shown = {k: statistics.median(v) for k, v in sorted(kinds.items())}
            print("  %s: %s" % (n, ", ".join("%s %.1f" % (k, v) for k, v in shown.items()
                                           if v >= 0.05)))


def step_table(runs, first, second):
    """The stepping rows: the medians of two steppers and their ratio."""
    rows = []
    for key, label, digits in STEP_ROWS_SHOWN:
        a, b = median_of(runs[first], key), median_of(runs[second], key)
        if a is not None:
            rows.append([label, fmt(a, digits), fmt(b, digits), ratio(a, b)])
    table(["", first, second, "ratio"], rows)


def compare_stepping(build, other, rounds, work):
    """Stepping records only, this build's editor against another build of it (the
    binary before a change, say), alternating which goes first, so that the machine's
    load falls on both alike."""
    game = os.path.join(work, "game")
    shutil.copytree(os.path.join(HERE, "..", "demo", "ARENA2"), os.path.join(game, "ARENA2"))
    ready = lambda t: "Record" in t and "Exit" in t
    steppers = [("this", [os.path.join(build, "zarquel")], game, "zarquel", ready),
                ("other", [other], game, "zarquel", ready)]
    runs = {st[0]: [] for st in steppers}
    for rnd in range(rounds):
        for st in (steppers if rnd % 2 == 0 else steppers[::-1]):
            runs[st[0]].append(measure_stepping(*st, work))
        print("round %d of %d done" % (rnd + 1, rounds), file=sys.stderr)
    print()
    print("Stepping records on the form (PgUp): %s against %s, medians of %d alternating rounds"
          % (os.path.join(build, "zarquel"), other, rounds))
    step_table(runs, "this", "other")
    for n in ("this", "other"):
        print("  %s, CPU per key by round: %s" % (n, ", ".join("%.1f" % r["cpu_us"] for r in runs[n])))
    return runs


def entries(build):
    out = subprocess.run([os.path.join(build, "tools", "list_enchantments")], capture_output=True,
                         text=True, check=True).stdout
    return out.rstrip("\n").split("\n")


def ended_leftovers():
    """Ends what the benchmark started and is still alive, saying so; whether there was
    anything."""
    left = ts.leftovers()
    if left:
        print("terminal_bench: FAILED, processes it started are still alive:", file=sys.stderr)
        for pid, what in sorted(left.items()):
            print("  %d %s" % (pid, what), file=sys.stderr)
            ts.Process(pid, what).end()
    return bool(left)


def end_on_sigterm(signum, frame):
    raise KeyboardInterrupt("signal %d" % signum)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--build", default=os.path.join(HERE, "..", "build"))
    ap.add_argument("--rounds", type=int, default=3)
    ap.add_argument("--idle", type=float, default=10.0)
    ap.add_argument("--json", help="also write every round's figures to this file")
    ap.add_argument("--step-vs", metavar="ZARQUEL",
                    help="only step records, this build's editor against this other binary "
                         "of it, in alternating rounds")
    args = ap.parse_args()
    build = os.path.abspath(args.build)
    if args.step_vs:
        ts.become_subreaper()
        work = tempfile.mkdtemp(prefix="zq-tbench-work-")
        try:
            runs = compare_stepping(build, os.path.abspath(args.step_vs), args.rounds, work)
            if args.json:
                with open(args.json, "w") as f:
                    json.dump({"rounds": args.rounds, "stepping": runs}, f, indent=1)
        finally:
            shutil.rmtree(work, ignore_errors=True)
        return 1 if ended_leftovers() else 0
    for tool in ("tmux", "script", "dialog", "whiptail", "mc"):
        if shutil.which(tool) is None:
            sys.exit("terminal_bench: %s is missing (tools/install-deps installs it)" % tool)
    ts.become_subreaper()
    signal.signal(signal.SIGTERM, end_on_sigterm)
    signal.signal(signal.SIGHUP, end_on_sigterm)
    names = entries(build)
    work = tempfile.mkdtemp(prefix="zq-tbench-work-")
    status = 0
    try:
        programs = peers(build, work, names)
        raw = build_raw_responder(work)
        editor = programs[0]  # the PC's colours, the longest sequences
        steppers = [
            ("zarquel", editor.argv, editor.cwd, editor.comm, editor.ready),
            ("raw", [raw], work, "raw_responder", lambda t: "raw responder ready" in t),
        ]
        list_runs = {p.name: [] for p in programs}
        step_runs = {s[0]: [] for s in steppers}
        for rnd in range(args.rounds):
            order = programs[rnd % len(programs):] + programs[:rnd % len(programs)]
            for p in order:
                list_runs[p.name].append(measure_list(p, names, args.idle))
            pair = steppers if rnd % 2 == 0 else steppers[::-1]
            for st in pair:
                env = editor.env if st[0] == "zarquel" else None
                step_runs[st[0]].append(measure_stepping(*st, work, env=env))
            print("round %d of %d done (%s)" % (rnd + 1, args.rounds,
                                                " ".join(p.name for p in order)), file=sys.stderr)
        report(list_runs, step_runs, args.rounds, args.idle)
        if args.json:
            with open(args.json, "w") as f:
                json.dump({"rounds": args.rounds, "idle_seconds": args.idle,
                           "picker": list_runs, "stepping": step_runs}, f, indent=1)
    except KeyboardInterrupt as e:
        print("terminal_bench: interrupted (%s)" % (e or "Ctrl+C"), file=sys.stderr)
        status = 130
    finally:
        shutil.rmtree(work, ignore_errors=True)
        if ended_leftovers():
            status = 1
    return status


if __name__ == "__main__":
    sys.exit(main())
