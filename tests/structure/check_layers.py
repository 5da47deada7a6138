#!/usr/bin/env python3
"""The layers as the includes draw them: every include of a file under src/ names a
layer the file's own layer may reach, so that the arrows the build states hold (no arrow
up, none across, no circle), and the machine knows no backend.

Usage: check_layers.py SOURCE_DIR [--arrows]

With --arrows it also prints the house as the includes draw it: each layer with its files
and lines, and the includes that run from it to each layer below."""

import os
import re
import sys

# Folder under src/ -> layer, the deepest match first.
LAYERS = [
    ("platform/machine", "machine"),
    ("platform/terminal", "terminal"),
    ("platform/console", "console"),
    ("platform/script", "script"),
    ("foundation", "foundation"),
    ("input", "input"),
    ("toolkit", "toolkit"),
    ("dagfile", "dagfile"),
    ("interchange", "interchange"),
    ("editor", "editor"),
    ("cli", "cli"),
    ("main.cpp", "main"),
    ("main_windows.cpp", "main"),
]

# What each layer may include besides itself.
REACHES = {
    "machine": set(),
    "terminal": {"machine"},
    "console": {"machine"},
    "script": {"machine"},
    "foundation": {"machine"},
    "input": {"foundation", "machine"},
    "toolkit": {"input", "foundation", "machine"},
    "dagfile": {"foundation"},
    "interchange": {"dagfile", "foundation", "machine"},
    # The editor and the command line stand side by side on the interchange and never
    # reach each other; the program's entry starts one or the other.
    "editor": {"toolkit", "input", "foundation", "machine", "dagfile", "interchange"},
    "cli": {"interchange", "dagfile", "foundation", "machine"},
    "main": {"editor", "cli"},
}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def layer_of(path):
    for folder, layer in LAYERS:
        if path == folder or path.startswith(folder + "/"):
            return layer
    return None


def faults(src, arrows=None, sizes=None):
    """The includes against the layers, and how many files were read. `arrows` (a dict)
    gets the count of includes from layer to layer, `sizes` each layer's files and lines."""
    found = []
    read = 0
    for root, _, files in os.walk(src):
        for name in sorted(files):
            if not name.endswith((".h", ".cpp")):
                continue
            full = os.path.join(root, name)
            rel = os.path.relpath(full, src).replace(os.sep, "/")
            mine = layer_of(rel)
            if mine is None:
                found.append("%s: in no layer" % rel)
                continue
            with open(full, encoding="utf-8", errors="replace") as f:
                text = f.read()
            read += 1
            if sizes is not None:
                files_lines = sizes.setdefault(mine, [0, 0])
                files_lines[0] += 1
                files_lines[1] += text.count("\n")
            for target in INCLUDE.findall(text):
                theirs = layer_of(target)
                if arrows is not None and theirs not in (None, mine):
                    arrows[(mine, theirs)] = arrows.get((mine, theirs), 0) + 1
                if theirs is None:
                    found.append('%s: includes "%s", which names no layer' % (rel, target))
                elif theirs != mine and theirs not in REACHES[mine]:
                    found.append('%s: the %s layer includes "%s" of the %s layer'
                                 % (rel, mine, target, theirs))
    return found, read


def print_house(arrows, sizes):
    """Each layer, the highest first (a layer stands above every layer it reaches)."""
    height = {}

    def floor(layer):
        if layer not in height:
            height[layer] = 1 + max((floor(b) for b in REACHES[layer]), default=0)
        return height[layer]

    for layer in sorted(sizes, key=lambda l: (-floor(l), l)):
        files, lines = sizes[layer]
        reached = ", ".join("%s %d" % (t, n) for (f, t), n in sorted(arrows.items()) if f == layer)
        print("floor %d  %-12s %3d files %6d lines  -> %s"
              % (floor(layer), layer, files, lines, reached or "nothing"))


def main():
    args = [a for a in sys.argv[1:] if a != "--arrows"]
    src = os.path.join(args[0] if args else ".", "src")
    # The arrows themselves must not go round.
    seen = set()

    def visit(layer, path):
        if layer in path:
            sys.exit("check_layers: the layers go round: " + " -> ".join(path + [layer]))
        if layer in seen:
            return
        for below in REACHES[layer]:
            visit(below, path + [layer])
        seen.add(layer)

    for layer in REACHES:
        visit(layer, [])
    arrows, sizes = {}, {}
    found, read = faults(src, arrows, sizes)
    if read == 0:
        sys.exit("check_layers: no source file under %s" % src)
    for line in found:
        print(line)
    if found:
        print("check_layers: %d include(s) against the layers" % len(found))
        return 1
    if "--arrows" in sys.argv[1:]:
        print_house(arrows, sizes)
    print("check_layers: every include of the %d files of %s keeps to the layers" % (read, src))
    return 0


if __name__ == "__main__":
    sys.exit(main())
