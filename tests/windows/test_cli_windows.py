"""The commands of zarquel.exe under Wine beside the Linux build's: the same arguments,
files and standard input give the same status, the same bytes on standard output and
standard error and the same files, on good files and bad ones; and the paths Windows
users write (backslashes, drive letters, either case) find the same file."""

import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from wine import (LINUX_BUILD, game_dir, linux_program, magic_def, record,  # noqa: E402
                  run_linux, run_windows)

KATANA = record("Katana of Flame", group=3, subgroup=8, slots=[0x0E02, 0x0004], material=9)
RING = record("R\x82ng", group=25, subgroup=2, slots=[0x5E00], uses=-1, unknown=0x80000001)
ODD = record("Odd", magic=7, group=40, subgroup=3, slots=[0x0315], material=12)
GAME = magic_def(KATANA, RING)


def tree(root):
    """Every file under `root` with its bytes, the log aside (its times differ)."""
    found = {}
    for where, _, names in os.walk(root):
        for name in names:
            if name == "zarquel.log":
                continue
            path = os.path.join(where, name)
            with open(path, "rb") as f:
                found[os.path.relpath(path, root)] = f.read()
    return found


class SideBySide(unittest.TestCase):
    """Each case runs in two fresh copies of one game directory, once per build."""

    FILES = {
        "ARENA2/MAGIC.DEF": GAME,
        "odd.def": magic_def(KATANA, ODD) + b"tail",
        "short.def": GAME[:100],
        "negative.def": b"\xff\xff\xff\xff",
        "empty.def": b"",
        "items.json": None,  # the export of the game's file, made below
        "bad.json": b'[{"name": "x"}]',
        "adir.def/keep": b"",
    }

    @classmethod
    def setUpClass(cls):
        if not os.path.exists(linux_program("zarquel")):
            raise RuntimeError("no Linux build in %s to compare with: build it first "
                               "(make build)" % LINUX_BUILD)
        cls.base = tempfile.mkdtemp(prefix="zq-side-")
        files = dict(cls.FILES)
        scratch = game_dir(GAME)
        status, out, _ = run_linux(["export"], scratch)
        shutil.rmtree(scratch)
        assert status == 0
        files["items.json"] = out
        # A file of the game's size and kinds of records (artifacts, odd codes).
        scratch = tempfile.mkdtemp(prefix="zq-side-")
        generated = os.path.join(scratch, "game59.def")
        subprocess.run([os.path.join(LINUX_BUILD, "tools", "gen_magicdef"), generated, "59"],
                       check=True, capture_output=True)
        with open(generated, "rb") as f:
            files["game59.def"] = f.read()
        shutil.rmtree(scratch)
        for name, data in files.items():
            path = os.path.join(cls.base, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:
                f.write(data)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.base, ignore_errors=True)

    def copy(self):
        d = tempfile.mkdtemp(prefix="zq-case-")
        self.addCleanup(shutil.rmtree, d, ignore_errors=True)
        shutil.copytree(self.base, d, dirs_exist_ok=True)
        return d

    def both(self, args, stdin=b""):
        linux_dir, windows_dir = self.copy(), self.copy()
        linux = run_linux(args, linux_dir, stdin)
        windows = run_windows(args, windows_dir, stdin)
        return linux, windows, tree(linux_dir), tree(windows_dir)

    def test_the_commands_give_what_the_linux_build_gives(self):
        cases = [
            ["--version"], ["--help"], ["export", "--help"], ["--bogus"], ["export", "a", "b"],
            ["import"], ["export"], ["export", "-o", "out.json"], ["export", "ARENA2"],
            ["show"], ["show", "odd.def"], ["check"], ["check", "odd.def"],
            ["export", "odd.def"], ["export", "missing.def"], ["show", "short.def"],
            ["check", "negative.def"], ["check", "empty.def"], ["show", "adir.def"],
            ["import", "items.json", "-o", "new.def"], ["import", "items.json"],
            ["import", "bad.json", "-o", "new.def"], ["import", "missing.json"],
            ["export", "-o", "adir.def"], ["export", "odd.def", "-o", "-"],
            ["show", "game59.def"], ["check", "game59.def"], ["export", "game59.def"],
            ["textconv", "game59.def"], ["textconv", "short.def"],
            ["diff", "ARENA2/MAGIC.DEF", "odd.def"], ["diff", "items.json", "game59.def"],
            ["diff", "ARENA2/MAGIC.DEF", "items.json"], ["diff", "empty.def", "odd.def"],
            ["merge", "ARENA2/MAGIC.DEF", "odd.def", "items.json", "-o", "merged.def"],
            ["merge", "ARENA2/MAGIC.DEF", "odd.def", "game59.def", "-o", "merged.json"],
            ["merge", "--theirs", "ARENA2/MAGIC.DEF", "game59.def", "odd.def"],
            # set replaces a file with its backups, writes -o, and refuses alike.
            ["set", "uses=500"], ["set", "--magic-type", "Regular", "uses=0x10", "--dry-run"],
            ["set", "items.json", "--name", "R*", "enchantment2=Cast Used: Recall"],
            ["set", "odd.def", "1-2", "material=Daedric", "-o", "set.def"],
            ["set", "game59.def", "--name", "*a*", "type=2,6", "-o", "-"],
            ["set", "2", "type=Boots"], ["set", "--name", "Nothing", "uses=1"], ["set", "usse=1"],
        ]
        for args in cases:
            linux, windows, linux_files, windows_files = self.both(args)
            self.assertEqual(windows, linux, args)
            self.assertEqual(windows_files, linux_files, args)

    def test_standard_input_and_output_carry_bytes(self):
        for args in (["show", "-"], ["export", "-"], ["check", "-"]):
            linux, windows, _, _ = self.both(args, stdin=GAME)
            self.assertEqual(windows, linux, args)
        json_text = self.both(["export"])[1][1]
        self.assertNotIn(b"\r\n", json_text)
        linux, windows, _, _ = self.both(["import", "-", "-o", "-"], stdin=json_text)
        self.assertEqual(windows, linux)
        self.assertEqual(windows[1], GAME)

    def test_windows_paths_find_the_same_file(self):
        d = self.copy()
        expected = run_windows(["show", "ARENA2/MAGIC.DEF"], d)
        self.assertEqual(expected[0], 0)
        # Wine's drive Z: is the root of the Linux file system.
        z = "Z:" + d.replace("/", "\\")
        for path in ("arena2\\magic.def", "Arena2/Magic.Def", ".\\ARENA2\\MAGIC.DEF",
                     z + "\\arena2\\magic.def", z.replace("\\", "/") + "/ARENA2/MAGIC.DEF",
                     "z:" + z[2:] + "\\ARENA2\\magic.DEF"):
            self.assertEqual(run_windows(["show", path], d), expected, path)
        status, out, err = run_windows(["export", z], d)  # the game directory itself
        self.assertEqual((status, err), (0, b""))
        self.assertEqual(json.loads(out)[0]["name"], "Katana of Flame")
        status, _, err = run_windows(["import", "items.json", "-o", z + "\\ARENA2\\copy.def"], d)
        self.assertEqual((status, err), (0, b""))
        with open(os.path.join(d, "ARENA2", "copy.def"), "rb") as f:
            self.assertEqual(f.read(), GAME)


if __name__ == "__main__":
    unittest.main(verbosity=2)
