#!/usr/bin/env python3
"""The Windows build beside the Linux build on this machine: the commands' wall time and
a key's time to its frame. Run it with one Wine server kept for the run (`make
bench-windows` does):

    tools/wine-session build-win/wine python3 bench/windows_bench.py \\
        --linux-build build --win-build build-win --rounds 7

- A program that does nothing (the floor of starting any program), `--version` (the
  start of the program alone), `check` and `export` of a 59-record MAGIC.DEF (the size of
  the game's own), each program started anew every time, in rounds that alternate which
  build goes first; the medians and their ratio. The Wine server runs for the whole benchmark (a user's
  stays up as long as their session), so its start is not in a figure.
- A key to its frame: PgUp on the form (the next record), one at a time, each after the
  last one's frame. In Wine's console, from writing the key's input records to the first
  read of the console buffer that shows a change (console_driver.exe, inside the
  console); on Linux, from sending the key to tmux to the first byte the editor writes
  for it (bench/termsession.py, as the terminal benchmark measures). The medians."""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(HERE)
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(SOURCE, "tests", "windows"))

RECORDS = 59
KEYS = 58  # PgUp from the first record to the last


def game_dir(linux_build, work):
    d = os.path.join(work, "game")
    os.makedirs(os.path.join(d, "ARENA2"))
    subprocess.run([os.path.join(linux_build, "tools", "gen_magicdef"),
                    os.path.join(d, "ARENA2", "MAGIC.DEF"), str(RECORDS)], check=True,
                   capture_output=True)
    return d


def timed(argv, cwd):
    """Milliseconds the command took; `check` ends with 1 for the findings the sample file
    is made to have."""
    start = time.perf_counter()
    r = subprocess.run(argv, cwd=cwd, capture_output=True, timeout=120)
    elapsed = time.perf_counter() - start
    if r.returncode not in (0, 1):
        raise RuntimeError("%s ended with %d: %s" % (argv, r.returncode, r.stderr[-400:]))
    return elapsed * 1000


def commands(linux_build, win_build, game, rounds):
    import wine
    linux = [os.path.join(linux_build, "zarquel")]
    windows = [wine.WINE_RUN, wine.PREFIX, os.path.join(win_build, "zarquel.exe")]
    out = {}
    for name, args in (("nothing", []), ("--version", ["--version"]), ("check", ["check"]),
                       ("export", ["export", "-o", "out.json"])):
        if name == "nothing":
            # Starting a program that does nothing: /bin/true here, one linked as
            # zarquel.exe is under Wine.
            programs = (("linux", [shutil.which("true")]),
                        ("windows", windows[:2] + [os.path.join(win_build, "programs",
                                                                "nothing.exe")]))
        else:
            programs = (("linux", linux + args), ("windows", windows + args))
        times = {"linux": [], "windows": []}
        timed(programs[1][1], game)  # the prefix's files into the page cache
        for i in range(rounds):
            for which, argv in (programs if i % 2 == 0 else programs[::-1]):
                times[which].append(timed(argv, game))
        out[name] = {k: statistics.median(v) for k, v in times.items()}
        out[name]["rounds"] = times
    return out


def windows_keys(win_build, game):
    import wine
    s = wine.ConsoleSession([os.path.join(win_build, "zarquel.exe")], cwd=game)
    try:
        s.wait_for("Record   1 of  %d" % RECORDS)
        times = []
        for i in range(KEYS):
            us = s.key_time("PgUp")
            if us < 0:
                raise RuntimeError("PgUp %d changed nothing in the console" % (i + 1))
            times.append(us / 1000)
            s.wait_for("Record %3d of  %d" % (i + 2, RECORDS))
        s.key("x", alt=True)
        s.exit_status()
        return times
    finally:
        s.close()


def linux_keys(linux_build, game):
    import termsession as ts
    s = ts.Session()
    try:
        s.launch([os.path.join(linux_build, "zarquel")], game, {"TERM": "xterm-256color"},
                 "zarquel")
        s.wait_screen(lambda text: "Record   1 of  %d" % RECORDS in text, "the form")
        s.settle(0.2)
        times = []
        for i in range(KEYS):
            k = s.press(["PPage"])
            if k.first_byte_s is None:
                raise RuntimeError("PgUp %d wrote nothing" % (i + 1))
            times.append(k.first_byte_s * 1000)
        return times
    finally:
        s.close()


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--linux-build", default=os.path.join(SOURCE, "build"))
    ap.add_argument("--win-build", default=os.path.join(SOURCE, "build-win"))
    ap.add_argument("--rounds", type=int, default=7)
    a = ap.parse_args()
    linux_build, win_build = os.path.abspath(a.linux_build), os.path.abspath(a.win_build)
    os.environ.setdefault("ZARQUEL_WIN_BUILD", win_build)
    os.environ.setdefault("WINEPREFIX", os.path.join(win_build, "wine"))
    work = tempfile.mkdtemp(prefix="zq-winbench-")
    try:
        game = game_dir(linux_build, work)
        runs = commands(linux_build, win_build, game, a.rounds)
        print("| per run, ms (median of %d) | Linux | Windows under Wine | Windows / Linux |"
              % a.rounds)
        print("|---|---|---|---|")
        def row(what, linux, windows):
            # A difference of medians can be nothing or less: no ratio of that.
            ratio = "%.2f" % (windows / linux) if linux >= 0.1 else "(Linux: none)"
            print("| %s | %.1f | %.1f | %s |" % (what, linux, windows, ratio))

        nothing, start = runs["nothing"], runs["--version"]
        row("a program that does nothing (Linux: `true`)", nothing["linux"], nothing["windows"])
        row("`zarquel --version`: the start alone", start["linux"], start["windows"])
        for name in ("check", "export"):
            r = runs[name]
            row("`zarquel %s`, 59 records" % name, r["linux"], r["windows"])
        for name in ("check", "export"):
            r = runs[name]
            row("`zarquel %s` less the start" % name, r["linux"] - start["linux"],
                r["windows"] - start["windows"])
        win = windows_keys(win_build, game)
        lin = linux_keys(linux_build, game)
        print()
        print("| PgUp to its frame, ms (%d keys) | median | 90th percentile |" % KEYS)
        print("|---|---|---|")
        for name, t in (("Linux terminal (tmux): key to first byte", lin),
                        ("Wine's console: key to the changed cells", win)):
            print("| %s | %.2f | %.2f |"
                  % (name, statistics.median(t), statistics.quantiles(t, n=10)[-1]))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
