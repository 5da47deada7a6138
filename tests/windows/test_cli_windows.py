"""The commands of zarquel.exe under Wine beside the Linux build's: the same arguments,
files and standard input give the same status, the same bytes on standard output and
standard error (every file named with backslashes, as Windows users write them) and the
same files, on good files and bad ones; and the paths Windows users write (backslashes,
drive letters, either case, a root without a drive, names in any script, paths longer
than MAX_PATH) find the same file, devices are refused as outputs, a file held open by
another program is named as the one in use, and /? asks for the help."""

import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from wine import (LINUX_BUILD, HeldFile, game_dir, linux_program, long_folder,  # noqa: E402
                  magic_def, record, run_linux, run_windows, z_path)

KATANA = record("Katana of Flame", group=3, subgroup=8, slots=[0x0E02, 0x0004], material=9)
RING = record("R\x82ng", group=25, subgroup=2, slots=[0x5E00], uses=-1, unknown=0x80000001)
ODD = record("Odd", magic=7, group=40, subgroup=3, slots=[0x0315], material=12)
GAME = magic_def(KATANA, RING)


# Game directories whose names the ANSI code pages of Windows do not all have.
SCRIPTS = ["日本語", "Dägger", "Кириллица", "Spiel Dateien"]


def backslashed(output):
    """Linux's output as the Windows build gives it: the files it names (the game's files
    in these cases) with backslashes."""
    for folder in (b"ARENA2/", b"adir.def/"):
        output = output.replace(folder, folder[:-1] + b"\\")
    return output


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


class GameCopies(unittest.TestCase):
    """A game directory with files good and bad, made once; each case runs in fresh
    copies of it."""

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



class SideBySide(GameCopies):
    """Each case runs in two fresh copies of one game directory, once per build."""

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
            # check's lines name the file; the other listings and the help name none.
            out = backslashed(linux[1]) if args[0] == "check" else linux[1]
            self.assertEqual(windows, (linux[0], out, backslashed(linux[2])), args)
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


class WindowsNames(GameCopies):
    """The names and paths Windows users write, beside the same commands on Linux: each
    case is a run of commands in one fresh copy per build, its paths made by `args(root,
    sep)` under the copy's root (relative when "") with the system's separator."""

    def session(self, runs, root_absolute=False, prepare=None):
        """Runs `runs` (functions (root, sep) -> arguments) one after another, once per
        build, and checks each result and the files left against Linux's, the Windows
        result as Windows names files. A message that names a path too long for it shows
        its ends around "...", which fall elsewhere in the other system's spelling: its
        shape is compared. Returns the Windows results."""
        linux_dir, windows_dir = self.copy(), self.copy()
        if prepare:
            prepare(linux_dir)
            prepare(windows_dir)
        roots = (linux_dir, z_path(windows_dir)) if root_absolute else ("", "")

        def as_windows(output):
            if root_absolute:
                output = output.replace(linux_dir.encode(), roots[1].encode())
            return output.replace(b"/", b"\\")

        results = []
        for args in runs:
            linux = run_linux(args(roots[0], "/"), linux_dir)
            windows = run_windows(args(roots[1], "\\"), windows_dir)
            # Messages name files; of the listings only check's lines do.
            out = as_windows(linux[1]) if args("", "/")[0] == "check" else linux[1]
            expected = (linux[0], out, as_windows(linux[2]))
            if b"..." in linux[2]:
                self.assertEqual(windows[:2], expected[:2], args(roots[1], "\\"))
                self.assertEqual(windows[2].count(b"..."), linux[2].count(b"..."))
                self.assertNotIn(b"/", windows[2])
                self.assertEqual(windows[2].split(b"...")[0][-20:],
                                 expected[2].split(b"...")[0][-20:])
            else:
                self.assertEqual(windows, expected, args(roots[1], "\\"))
            results.append(windows)
        self.assertEqual(tree(windows_dir), tree(linux_dir))
        return results

    @staticmethod
    def under(root, sep, *names):
        return sep.join(([root] if root else []) + list(names))

    def runs_in(self, folder):
        """Every command on the game directory `folder` (a path under the root, in Linux's
        form): check and show read it, export writes beside it, import and merge
        replace its file with a backup."""
        at = lambda root, sep, *names: self.under(root, sep, *(folder.split("/") + list(names)))
        return [
            lambda r, s: ["check", at(r, s)],
            lambda r, s: ["show", at(r, s, "ARENA2", "MAGIC.DEF")],
            lambda r, s: ["export", at(r, s), "-o", at(r, s, "items.json")],
            lambda r, s: ["diff", at(r, s, "ARENA2", "magic.def"), at(r, s, "items.json")],
            lambda r, s: ["import", at(r, s, "items.json"), "-o",
                          at(r, s, "ARENA2", "MAGIC.DEF")],
            lambda r, s: ["merge", at(r, s, "ARENA2", "MAGIC.DEF.orig"),
                          at(r, s, "ARENA2", "MAGIC.DEF"), at(r, s, "items.json"),
                          "-o", at(r, s, "merged.def")],
            lambda r, s: ["check", at(r, s, "ARENA2", "missing.def")],
        ]

    def game_in(self, folder):
        def make(root):
            os.makedirs(os.path.join(root, folder, "ARENA2"))
            with open(os.path.join(root, folder, "ARENA2", "MAGIC.DEF"), "wb") as f:
                f.write(GAME)
        return make

    def test_names_in_any_script_are_shown_as_written(self):
        for name in SCRIPTS:
            for absolute in (False, True):
                results = self.session(self.runs_in(name), absolute, self.game_in(name))
                shown = b"".join(out + err for _, out, err in results)
                self.assertIn(name.encode(), shown, name)
                self.assertNotIn(b"\\x", shown, name)  # no byte of the name escaped
                self.assertIn(("%s\\ARENA2\\MAGIC.DEF, the old file kept as " % name).encode(),
                              results[4][2], name)

    def test_paths_of_280_and_400_characters(self):
        # The game directory's whole Windows path is that long; its file's longer still.
        probe = self.copy()  # every copy's path is as long as this one's
        for length in (280, 400):
            folder = "/".join(long_folder(probe, length))
            self.session(self.runs_in(folder), True, self.game_in(folder))
            self.session(self.runs_in(folder), False, self.game_in(folder))

    def test_a_root_without_a_drive_is_the_current_drives(self):
        # \tmp\... from a current directory on Z:, as typed: the game directory, its
        # file, and an import that replaces it, named as the user wrote them.
        d = self.copy()
        rooted = d.replace("/", "\\")
        self.assertEqual(run_windows(["check", rooted], d), (0, b"", b""))
        status, out, err = run_windows(["check", rooted + "\\odd.def"], d)
        self.assertEqual((status, err), (1, b""))
        self.assertTrue(out.startswith((rooted + "\\odd.def: ").encode()), out)
        # A directory named so stands for its game file, named the same way.
        self.assertEqual(run_windows(["check", rooted + "\\adir.def"], d),
                         (2, b"", ("zarquel check: %s\\adir.def\\ARENA2\\MAGIC.DEF: not found\n"
                                   % rooted).encode()))
        expected = run_windows(["show", "ARENA2\\MAGIC.DEF"], d)
        self.assertEqual(run_windows(["show", rooted + "\\ARENA2\\MAGIC.DEF"], d), expected)
        status, _, err = run_windows(["import", "items.json", "-o",
                                      rooted + "\\ARENA2\\MAGIC.DEF"], d)
        target = rooted + "\\ARENA2\\MAGIC.DEF"
        self.assertEqual((status, err.decode()),
                         (0, "zarquel import: replaced %s, the old file kept as %s.bak and "
                             "%s.orig\n" % (target, target, target)))

    def test_messages_name_every_file_with_backslashes(self):
        d = self.copy()
        z = z_path(d)
        for output in ("ARENA2/MAGIC.DEF", z.replace("\\", "/") + "/ARENA2/MAGIC.DEF",
                       z + "\\ARENA2\\MAGIC.DEF", None):
            args = ["import", "items.json"] + (["-o", output] if output else [])
            status, _, err = run_windows(args, d)
            self.assertEqual(status, 0, err)
            self.assertIn(b"the old file kept as", err)
            self.assertNotIn(b"/", err, args)
        status, _, err = run_windows(["export", "-o", "nodir/out.json"], d)
        self.assertEqual(err, b"zarquel export: nodir\\out.json: cannot be written: "
                              b"directory not found\n")
        status, out, err = run_windows(["check", "ARENA2/../odd.def"], d)
        self.assertEqual(status, 1)
        self.assertTrue(out.startswith(b"ARENA2\\..\\odd.def: "), out)

    def test_devices_are_no_plain_files(self):
        cases = [
            (["export", "-o", "NUL"], "zarquel export: NUL: cannot be written: not a plain file"),
            (["export", "-o", "CON"], "zarquel export: CON: cannot be written: not a plain file"),
            (["export", "-o", "COM1.json"],
             "zarquel export: COM1.json: cannot be written: not a plain file"),
            (["export", "-o", "nul"], "zarquel export: nul: cannot be written: not a plain file"),
            (["export", "-o", "ARENA2\\AUX"],
             "zarquel export: ARENA2\\AUX: cannot be written: not a plain file"),
            (["import", "items.json", "-o", "LPT1"],
             "zarquel import: LPT1: cannot be written: not a plain file"),
            (["merge", "ARENA2\\MAGIC.DEF", "odd.def", "items.json", "-o", "PRN.def"],
             "zarquel merge: PRN.def: cannot be written: not a plain file"),
            # As inputs too, never opened.
            (["show", "NUL"], "zarquel show: NUL: not a plain file"),
            (["check", "CON"], "zarquel check: CON: not a plain file"),
            (["export", "COM1.json"], "zarquel export: COM1.json: not a plain file"),
            (["import", "LPT1", "-o", "new.def"], "zarquel import: LPT1: not a plain file"),
        ]
        for args, message in cases:
            d = self.copy()
            before = tree(d)
            status, out, err = run_windows(args, d)
            self.assertEqual((out, err.decode()), (b"", message + "\n"), args)
            self.assertNotEqual(status, 0, args)
            self.assertEqual(tree(d), before, args)

    def test_a_file_in_use_is_named_itself(self):
        d = self.copy()
        with HeldFile("ARENA2\\MAGIC.DEF", d):
            for args in (["import", "items.json", "-o", "ARENA2\\MAGIC.DEF"],
                         ["import", "items.json"]):
                self.assertEqual(run_windows(args, d),
                                 (1, b"", b"zarquel import: ARENA2\\MAGIC.DEF: cannot be "
                                          b"written: in use by another program\n"), args)
            self.assertEqual(run_windows(["check"], d),
                             (2, b"", b"zarquel check: ARENA2\\MAGIC.DEF: in use by another "
                                      b"program\n"))
        self.assertEqual(sorted(os.listdir(os.path.join(d, "ARENA2"))), ["MAGIC.DEF"])
        with open(os.path.join(d, "ARENA2", "MAGIC.DEF"), "rb") as f:
            self.assertEqual(f.read(), GAME)
        # Its backup in use is the backup's trouble, and said so.
        shutil.copy(os.path.join(d, "ARENA2", "MAGIC.DEF"), os.path.join(d, "ARENA2",
                                                                         "MAGIC.DEF.bak"))
        with HeldFile("ARENA2\\MAGIC.DEF.bak", d):
            self.assertEqual(run_windows(["import", "items.json"], d),
                             (1, b"", b"zarquel import: ARENA2\\MAGIC.DEF: cannot be written: "
                                      b"backup MAGIC.DEF.bak: in use by another program\n"))

    def test_slash_question_mark_asks_for_the_help(self):
        d = self.copy()
        self.assertEqual(run_windows(["/?"], d), run_windows(["--help"], d))
        self.assertEqual(run_windows(["/?"], d)[0], 0)
        self.assertEqual(run_windows(["export", "/?"], d), run_windows(["export", "--help"], d))
        # The value of -o, or an operand after "--", is a name, however odd.
        for args in (["export", "-o", "/?"], ["export", "--output", "/?"],
                     ["show", "--", "/?"]):
            status, out, err = run_windows(args, d)
            self.assertNotEqual(status, 0, args)
            self.assertNotIn(b"Usage:", out, args)
            self.assertIn(b"\\?", err, args)  # a name, with a backslash as every name
        # So is the value of any other option that takes one: a pattern, a mod's name.
        for args in (["set", "--name", "/?", "uses=1"], ["merge", "-L", "/?", "a", "b", "c"],
                     ["merge", "--label", "/?", "a", "b", "c"]):
            status, out, _ = run_windows(args, d)
            self.assertNotEqual(status, 0, args)
            self.assertNotIn(b"Usage:", out, args)


if __name__ == "__main__":
    unittest.main(verbosity=2)
