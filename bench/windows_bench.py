#!/usr/bin/env python3
"""The Windows build beside the Linux build on this machine, both optimised (Release):
the commands' wall time and a key's time to its frame. Run it with one Wine server kept
for the run (`make bench-windows` does):

    tools/wine-session build-win/wine python3 bench/windows_bench.py \\
        --linux-build build-bench --win-build build-win --rounds 7

- A program that does nothing (the floor of starting any program), `--version` (the
  start of the program alone), `check` and `export` of a 59-record MAGIC.DEF (the size of
  the game's own), each program started anew every time (Wine's loader called directly,
  in the environment tools/wine-run gives it), after one run of each build to warm the
  page cache, in rounds that alternate which build goes first; the medians and their
  ratio. The Wine server runs for the whole benchmark (a user's stays up as long as their
  session), so its start is not in a figure.
- A key to its frame: PgUp on the form (the next record), one at a time, each after the
  last one's frame, in sessions of each build that alternate, which goes first too. In
  Wine's console, from writing the key's input records to the first read of the console
  buffer that shows a change (console_driver.exe, inside the console); on Linux, from
  sending the key to tmux to the first byte the editor writes for it
  (bench/termsession.py, as the terminal benchmark measures). The medians over all
  sessions' keys."""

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
WINE = "/usr/lib/wine/wine64"


def game_dir(linux_build, work):
    d = os.path.join(work, "game")
    os.makedirs(os.path.join(d, "ARENA2"))
    subprocess.run([os.path.join(linux_build, "tools", "gen_magicdef"),
                    os.path.join(d, "ARENA2", "MAGIC.DEF"), str(RECORDS)], check=True,
                   capture_output=True)
    return d


def wine_env(prefix):
    """The environment tools/wine-run gives a Windows program (the prefix is made by
    tools/wine-session before the benchmark starts)."""
    return dict(os.environ, WINEPREFIX=prefix, WINEARCH="win64",
                WINEDEBUG=os.environ.get("WINEDEBUG", "-all"), WINELOADER=WINE,
                WINEDLLOVERRIDES=os.environ.get("WINEDLLOVERRIDES",
                                                "mscoree,mshtml,winemenubuilder.exe="),
                DISPLAY="")


def timed(argv, cwd, env=None):
    """Milliseconds the command took; `check` ends with 1 for the findings the sample file
    is made to have."""
    start = time.perf_counter()
    r = subprocess.run(argv, cwd=cwd, env=env, capture_output=True, timeout=120)
    elapsed = time.perf_counter() - start
    if r.returncode not in (0, 1):
        raise RuntimeError("%s ended with %d: %s" % (argv, r.returncode, r.stderr[-400:]))
    return elapsed * 1000


def commands(linux_build, win_build, game, rounds):
    import wine
    linux = [os.path.join(linux_build, "zarquel")]
    windows = [WINE, os.path.join(win_build, "zarquel.exe")]
    envs = {"linux": None, "windows": wine_env(wine.PREFIX)}
    out = {}
    for name, args in (("nothing", []), ("--version", ["--version"]), ("check", ["check"]),
                       ("export", ["export", "-o", "out.json"])):
        if name == "nothing":
            # Starting a program that does nothing: /bin/true here, one linked as
            # zarquel.exe is under Wine.
            programs = (("linux", [shutil.which("true")]),
                        ("windows", [WINE, os.path.join(win_build, "programs", "nothing.exe")]))
        else:
            programs = (("linux", linux + args), ("windows", windows + args))
        times = {"linux": [], "windows": []}
        for which, argv in programs:  # the programs' files into the page cache
            timed(argv, game, envs[which])
        for i in range(rounds):
            for which, argv in (programs if i % 2 == 0 else programs[::-1]):
                times[which].append(timed(argv, game, envs[which]))
        out[name] = {k: statistics.median(v) for k, v in times.items()}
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


def keys(linux_build, win_build, game, rounds):
    """Each build's key times over `rounds` sessions of each, the builds alternating."""
    sides = (("linux", lambda: linux_keys(linux_build, game)),
             ("windows", lambda: windows_keys(win_build, game)))
    times = {"linux": [], "windows": []}
    for i in range(rounds):
        for which, session in (sides if i % 2 == 0 else sides[::-1]):
            times[which] += session()
    return times


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--linux-build", default=os.path.join(SOURCE, "build-bench"))
    ap.add_argument("--win-build", default=os.path.join(SOURCE, "build-win"))
    ap.add_argument("--rounds", type=int, default=7)
    ap.add_argument("--key-rounds", type=int, default=5,
                    help="sessions of each build for the key times")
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
        key_times = keys(linux_build, win_build, game, a.key_rounds)
        print()
        print("| PgUp to its frame, ms (%d keys in %d sessions) | median | 90th percentile |"
              % (KEYS * a.key_rounds, a.key_rounds))
        print("|---|---|---|")
        for name, t in (("Linux terminal (tmux): key to first byte", key_times["linux"]),
                        ("Wine's console: key to the changed cells", key_times["windows"])):
            print("| %s | %.2f | %.2f |"
                  % (name, statistics.median(t), statistics.quantiles(t, n=10)[-1]))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
