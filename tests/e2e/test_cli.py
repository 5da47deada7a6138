"""The command line end to end: the real program's options, subcommands, exit statuses,
messages and files, as a user at a shell meets them; the editor opened on a game directory
named on the command line; `make install` into a staging directory."""

import gzip
import json
import os
import shutil
import stat
import subprocess
import tempfile
import unittest

from harness import BUILD, SOURCE, ScratchFiles, SessionTest, magic_def, program, record
from harness import run_zarquel as run

HINT = "Try 'zarquel --help' for more information."


KATANA = record("Katana of Flame", group=3, subgroup=8, slots=[0x0E02, 0x0004], material=9)
RING = record(b"R\x82ng", group=25, subgroup=2, slots=[0x5E00], uses=-1, unknown=0x80000001)
GAME = magic_def(KATANA, RING)


class CommandLine(ScratchFiles, unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="zq-cli-")
        os.chmod(self.dir, 0o755)  # another user's turn below needs to enter it
        self.addCleanup(shutil.rmtree, self.dir, ignore_errors=True)
        self.game = self.path("game")
        os.makedirs(self.path("game", "ARENA2"))
        self.write(GAME, "game", "ARENA2", "MAGIC.DEF")

    def assert_one_line(self, stderr, line):
        self.assertEqual(stderr, line + "\n")

    # ---- help, version, usage ---------------------------------------------------------

    def test_help_and_version_go_to_standard_output(self):
        for args in (["--help"], ["-h"], ["export", "--help"], ["check", "-h"]):
            status, out, err = run(args, self.dir)
            self.assertEqual((status, err), (0, ""), args)
            text = out.decode()
            self.assertTrue(
                text.startswith("Usage: zarquel [--palette=WHICH] [--resize-terminal] [PATH]\n"),
                args)
            self.assertIn("except the bytes\nbehind a name's NUL", text)
            for key in ("Alt+X, Ctrl+Q", "Alt+S, Ctrl+S", "Ctrl+G", "Ctrl+Z"):
                self.assertIn("\n  %s  " % key, text)
            self.assertLessEqual(max(len(line) for line in text.split("\n")), 80)
        for args in (["--version"], ["-V"]):
            self.assertEqual(run(args, self.dir), (0, b"Zarquel v0.0b\n", ""))

    def test_usage_errors_say_one_line_and_the_hint(self):
        cases = [
            (["--bogus"], "zarquel: unknown option '--bogus'"),
            (["-q"], "zarquel: unknown option '-q'"),
            (["--help=now"], "zarquel: unknown option '--help=now'"),
            (["export", "-o"], "zarquel export: option '-o' needs an argument"),
            (["export", "--output"], "zarquel export: option '--output' needs an argument"),
            (["export", "-o", "a", "-o", "b"], "zarquel export: more than one output given"),
            (["show", "-o", "x"], "zarquel show: unknown option '-o'"),
            (["show", "a", "b"], "zarquel show: unexpected argument 'b'"),
            (["check", "a", "b"], "zarquel check: unexpected argument 'b'"),
            (["export", "a", "b"], "zarquel export: unexpected argument 'b'"),
            (["import"], "zarquel import: no JSON file given"),
            (["import", "a.json", "b.json"], "zarquel import: unexpected argument 'b.json'"),
            (["game", "other"], "zarquel: unexpected argument 'other'"),
            (["no-such-place"], "zarquel: no-such-place: not found"),
        ]
        for args, line in cases:
            status, out, err = run(args, self.dir)
            self.assertEqual(status, 2, args)
            self.assertEqual(out, b"", args)
            self.assertEqual(err, line + "\n" + HINT + "\n", args)
        self.assertFalse(os.path.exists(self.path("zarquel.log")), "a usage error writes no log")

    # ---- export and import ----------------------------------------------------------------

    def test_export_and_import_round_trip_through_files_and_pipes(self):
        status, out, err = run(["export"], self.game)
        self.assertEqual((status, err), (0, ""))
        self.assertTrue(out.endswith(b"\n}\n]\n") or out.endswith(b"    }\n]\n"))
        records = json.loads(out)
        self.assertEqual([r["name"] for r in records], ["Katana of Flame", "R\u00e9ng"])
        self.assertIn(b'"name": "R\\u00e9ng"', out)
        self.assertEqual(list(records[1]), ["index", "name", "type", "group", "groupIndex",
                                            "enchantments", "uses", "value", "material"])
        self.assertEqual((records[1]["index"], records[1]["uses"], records[1]["value"]),
                         (66, -1, -2147483647))
        self.assertEqual(run(["export", "-o", "-", self.game], self.dir), (0, out, ""))
        self.assertEqual(run(["export", "ARENA2/MAGIC.DEF", "-o", "../out.json"], self.game),
                         (0, b"", ""))
        self.assertEqual(self.read("out.json"), out)

        self.assertEqual(run(["import", "out.json", "-o", "back.def"], self.dir), (0, b"", ""))
        self.assertEqual(self.read("back.def"), GAME)
        self.assertEqual(run(["import", "-", "-o", "-"], self.dir, stdin=out), (0, GAME, ""))

    def test_the_demo_file_comes_back_byte_for_byte(self):
        demo = os.path.join(SOURCE, "demo")
        status, out, _ = run(["export", demo], self.dir)
        self.assertEqual(status, 0)
        # The layout is the usual one of four spaces a level: another JSON writer lays the
        # same values out to the same bytes.
        self.assertEqual(out, (json.dumps(json.loads(out), indent=4) + "\n").encode())
        with open(os.path.join(demo, "ARENA2", "MAGIC.DEF"), "rb") as f:
            self.assertEqual(run(["import", "-", "-o", "-"], self.dir, stdin=out), (0, f.read(), ""))

    def test_import_writes_the_games_file_under_the_current_directory(self):
        # The game's directory and file in lower case are found and replaced.
        os.makedirs(self.path("lower", "arena2"))
        self.write(magic_def(), "lower", "arena2", "magic.def")
        json_text = run(["export", self.game], self.dir)[1]
        self.write(json_text, "items.json")
        # The file it replaces is kept as the editor keeps it, and the user is told where.
        self.assertEqual(run(["import", "../items.json"], self.path("lower")),
                         (0, b"", "zarquel import: replaced arena2/magic.def, the old file kept "
                                  "as arena2/magic.def.bak and arena2/magic.def.orig\n"))
        self.assertEqual(sorted(os.listdir(self.path("lower"))), ["arena2"])
        self.assertEqual(sorted(os.listdir(self.path("lower", "arena2"))),
                         ["magic.def", "magic.def.bak", "magic.def.orig"])
        self.assertEqual(self.read("lower", "arena2", "magic.def"), GAME)
        self.assertEqual(self.read("lower", "arena2", "magic.def.bak"), magic_def())
        # A new file is spelled as the game ships it.
        os.makedirs(self.path("fresh", "ARENA2"))
        self.assertEqual(run(["import", "../items.json"], self.path("fresh")), (0, b"", ""))
        self.assertEqual(self.read("fresh", "ARENA2", "MAGIC.DEF"), GAME)
        # Without a game directory there is nowhere to write.
        status, out, err = run(["import", "items.json"], self.dir)
        self.assertEqual(status, 1)
        self.assert_one_line(err, "zarquel import: ARENA2/MAGIC.DEF: cannot be written: "
                                  "directory not found")
        self.assertFalse(os.path.exists(self.path("ARENA2")))

    def test_an_output_that_exists_is_replaced_whole(self):
        exported = run(["export", self.game], self.dir)[1]
        self.write(exported, "in.json")
        kept = "zarquel import: replaced out.def, the old file kept as out.def.bak and out.def.orig\n"
        for args, name, expected, said in ((["export", self.game, "-o"], "out.json", exported, ""),
                                           (["import", "in.json", "-o"], "out.def", GAME, kept)):
            self.write(b"old contents", name)
            os.chmod(self.path(name), 0o640)
            before = os.stat(self.path(name)).st_ino
            self.assertEqual(run(args + [name], self.dir), (0, b"", said))
            self.assertEqual(self.read(name), expected)
            # A new file renamed over the old one, with the old one's permissions.
            self.assertNotEqual(os.stat(self.path(name)).st_ino, before)
            self.assertEqual(stat.S_IMODE(os.stat(self.path(name)).st_mode), 0o640)
        # An import keeps what it replaced, whatever it was; an export's JSON is its own.
        self.assertEqual(self.read("out.def.bak"), b"old contents")
        self.assertEqual(self.read("out.def.orig"), b"old contents")
        self.assertEqual(sorted(os.listdir(self.dir)),
                         ["game", "in.json", "out.def", "out.def.bak", "out.def.orig", "out.json"])

    def test_bad_files_get_one_line_and_no_output(self):
        os.makedirs(self.path("empty-game"))
        cases = [  # the argument, the name the message gives it, its bytes, the reason
            ("missing.def", "missing.def", None, "not found"),
            ("empty.def", "empty.def", b"", "cut short at byte 0 of 4"),
            ("cut.def", "cut.def", GAME[:100], "cut short at byte 100 of 128"),
            ("huge.def", "huge.def", (300).to_bytes(4, "little") + KATANA * 3,
             "count 300 that the file cannot hold"),
            ("negative.def", "negative.def", b"\xff\xff\xff\xff", "count -1 that the file cannot hold"),
            ("notes.txt", "notes.txt", b"These are not magic items.\n",
             "count 26708 that the file cannot hold"),
            (self.path("empty-game"), self.path("empty-game", "ARENA2", "MAGIC.DEF"), None,
             "not found"),
        ]
        for name, shown, data, reason in cases:
            if data is not None:
                self.write(data, name)
            self.write(b"old", "out.json")
            for command, status in (("export", 1), ("show", 1), ("check", 2)):
                args = [command, name] + (["-o", "out.json"] if command == "export" else [])
                got, out, err = run(args, self.dir)
                self.assertEqual((got, out), (status, b""), args)
                self.assert_one_line(err, "zarquel %s: %s: %s" % (command, shown, reason))
            self.assertEqual(run(["export", name, "-o", "new.json"], self.dir)[0], 1)
            self.assertFalse(os.path.exists(self.path("new.json")), name)
            self.assertEqual(self.read("out.json"), b"old", name)

    def test_a_directory_and_a_file_without_permission(self):
        self.write(GAME, "locked.def")
        os.chmod(self.path("locked.def"), 0)
        status, out, err = run(["export", "locked.def"], self.dir, user=65534)
        self.assertEqual((status, out), (1, b""))
        self.assert_one_line(err, "zarquel export: locked.def: permission denied")
        self.assertEqual(run(["check", "locked.def"], self.dir, user=65534)[0], 2)
        # An output where the user may not write.
        os.chmod(self.path("locked.def"), 0o644)
        status, out, err = run(["export", "locked.def", "-o", "out.json"], self.dir, user=65534)
        self.assertEqual(status, 1)
        self.assert_one_line(err, "zarquel export: out.json: cannot be written: directory is not "
                                  "writable")
        self.assertFalse(os.path.exists(self.path("out.json")))
        status, out, err = run(["export", self.path("game", "ARENA2")], self.dir)
        self.assertEqual(status, 1)
        self.assert_one_line(err, "zarquel export: %s: not found"
                             % self.path("game", "ARENA2", "ARENA2", "MAGIC.DEF"))

    def test_hostile_json_leaves_the_file_as_it_was(self):
        good = json.loads(run(["export", self.game], self.dir)[1])
        bad_group = json.loads(json.dumps(good))
        bad_group[1]["group"] = 256
        cases = [
            (b"[\n  {\n    \"name\": \"x\"\n  },\n]\n", "items.json:5:1: malformed JSON: syntax "
             "error while parsing value - unexpected ']'; expected '[', '{', or a literal"),
            # The export's layout: 52 lines a record after the opening bracket; the group
            # is a record's fifth line, its value behind 8 spaces and '"group": '.
            (json.dumps(bad_group, indent=4).encode(),
             "items.json:58:18: record 2, group: 256 is out of range (0 to 255)"),
        ]
        before = sorted(os.listdir(self.path("game", "ARENA2")))
        for text, line in cases:
            self.write(text, "items.json")
            status, out, err = run(["import", "../items.json"], self.game)
            self.assertEqual((status, out), (1, b""))
            self.assert_one_line(err, "zarquel import: ../" + line)
            self.assertEqual(self.read("game", "ARENA2", "MAGIC.DEF"), GAME)
            self.assertEqual(sorted(os.listdir(self.path("game", "ARENA2"))), before)
        status, _, err = run(["import", "-"], self.game, stdin=b"{}")
        self.assertEqual(status, 1)
        self.assert_one_line(err, "zarquel import: standard input:1:1: the JSON is an object, "
                                  "not an array of records")
        status, _, err = run(["import", "nothing.json"], self.dir)
        self.assertEqual(status, 1)
        self.assert_one_line(err, "zarquel import: nothing.json: not found")
        # Import reads the JSON: a MAGIC.DEF in its place is refused as what it is, and
        # anything else that is no JSON as malformed JSON.
        for source, stdin in (("ARENA2/MAGIC.DEF", b""), ("-", GAME)):
            status, out, err = run(["import", source], self.game, stdin=stdin)
            self.assertEqual((status, out), (1, b""))
            self.assert_one_line(err, "zarquel import: %s: a MAGIC.DEF, not a JSON file"
                                 % ("standard input" if source == "-" else source))
        self.write(b"\x01\x00\x00\x00", "short.def")
        status, _, err = run(["import", "../short.def"], self.game)
        self.assertEqual(status, 1)
        self.assertTrue(err.startswith("zarquel import: ../short.def:1:1: malformed JSON: "), err)
        self.assertEqual(self.read("game", "ARENA2", "MAGIC.DEF"), GAME)
        self.assertEqual(sorted(os.listdir(self.path("game", "ARENA2"))), before)

    def test_all_256_slots_load_export_and_import_back(self):
        full = magic_def(*[record("Item %d" % i, group=3, subgroup=8) for i in range(256)])
        self.write(full, "full.def")
        self.assertEqual(run(["check", "full.def"], self.dir), (0, b"", ""))
        status, exported, err = run(["export", "full.def"], self.dir)
        self.assertEqual((status, err), (0, ""))
        self.assertEqual(len(json.loads(exported)), 256)
        self.assertEqual(run(["import", "-", "-o", "-"], self.dir, stdin=exported), (0, full, ""))
        # One more is more than a file can hold.
        more = json.loads(exported)
        more.append(more[0])
        status, _, err = run(["import", "-", "-o", "back.def"], self.dir,
                             stdin=json.dumps(more, indent=4).encode())
        self.assertEqual(status, 1)
        self.assertRegex(err, r"^zarquel import: standard input:\d+:5: 257 records, more than the "
                              r"256 a MAGIC.DEF can take\n$")
        self.assertFalse(os.path.exists(self.path("back.def")))

    def test_an_import_into_a_directory_that_takes_no_new_file_says_it_kept_no_backup(self):
        exported = run(["export", self.game], self.dir)[1]
        self.write(exported, "items.json")
        self.write(magic_def(KATANA), "game", "ARENA2", "MAGIC.DEF")
        arena = self.path("game", "ARENA2")
        os.chown(arena, 65534, 65534)
        os.chown(os.path.join(arena, "MAGIC.DEF"), 65534, 65534)
        os.chmod(arena, 0o555)
        self.addCleanup(os.chmod, arena, 0o755)
        inode = os.stat(os.path.join(arena, "MAGIC.DEF")).st_ino
        self.assertEqual(run(["import", "../items.json"], self.game, user=65534),
                         (0, b"", "zarquel import: replaced ARENA2/MAGIC.DEF without a backup: "
                                  "directory is not writable\n"))
        self.assertEqual(self.read("game", "ARENA2", "MAGIC.DEF"), GAME)
        self.assertEqual(os.stat(os.path.join(arena, "MAGIC.DEF")).st_ino, inode)
        self.assertEqual(os.listdir(arena), ["MAGIC.DEF"])

    def test_messages_quote_values_short_and_escaped(self):
        good = json.loads(run(["export", self.game], self.dir)[1])
        huge_name = json.loads(json.dumps(good))
        huge_name[0]["name"] = "A" * 1000000
        self.write(json.dumps(huge_name, indent=4).encode(), "name.json")
        text = json.dumps(good, indent=4)
        self.write(text.replace('"group": 3', '"group": ' + "7" * 100000, 1).encode(), "digits.json")
        cases = [
            (["import", "name.json", "-o", "x.def"], 1,
             'zarquel import: name.json:4:17: record 1, name: "' + "A" * 23 + "..." + "A" * 15 +
             '" (1000002 bytes) is 1000000 bytes in code page 437, more than the 32 of a name'),
            (["import", "digits.json", "-o", "x.def"], 1,
             "zarquel import: digits.json:6:18: malformed JSON: number overflow parsing '" +
             "7" * 24 + "..." + "7" * 16 + " (100000 bytes)'"),
            (["check", "ARENA2/\x01\xff.DEF"], 2, "zarquel check: ARENA2/\\x01\\xFF.DEF: not found"),
            (["export", "\x1b[2J"], 1, "zarquel export: \\x1B[2J: not found"),
            (["show", "a", "x" * 102], 2, "zarquel show: unexpected argument '" + "x" * 24 +
             "..." + "x" * 16 + " (102 bytes)'"),
            (["--\x07"], 2, "zarquel: unknown option '--\\x07'"),
            # Every command quotes an operand too many alike: escaped, and cut when long.
            (["diff", "a", "b", "\x1b[2J" + "x" * 102], 2, "zarquel diff: unexpected argument "
             "'\\x1B[2J" + "x" * 17 + "..." + "x" * 16 + " (106 bytes)'"),
            # merge takes any number of mods: the first that is not there is named.
            (["merge", "a", "b", "c", "\x07"], 2, "zarquel merge: a: not found"),
            (["merge", "\x07", "b", "c"], 2, "zarquel merge: \\x07: not found"),
        ]
        for args, status, line in cases:
            with self.subTest(args[0]):
                got, out, err = run([a.encode("latin-1") for a in args], self.dir)
                self.assertEqual((got, out), (status, b""))
                self.assertEqual(err.split("\n")[0], line)
                self.assertLess(len(err), 300)
        self.assertFalse(os.path.exists(self.path("x.def")))

    def test_export_refuses_what_it_cannot_carry(self):
        self.write(GAME + b"junk", "tail.def")
        status, out, err = run(["export", "tail.def"], self.dir)
        self.assertEqual((status, out), (1, b""))
        self.assert_one_line(err, "zarquel export: tail.def: 4 bytes after the last record, "
                                  "which the JSON cannot carry")
        status, out, err = run(["show", "tail.def"], self.dir)
        self.assertEqual((status, err), (0, ""))
        self.assertTrue(out.endswith(b"After the last record: 4 bytes\n  6A 75 6E 6B\n"))

    # ---- show and check ---------------------------------------------------------------------

    def test_show_and_check(self):
        status, out, err = run(["show"], self.game)
        self.assertEqual((status, err), (0, ""))
        text = out.decode("utf-8")
        self.assertTrue(text.startswith("Records: 2\n\nRecord 1 (index 4)\n  Name: Katana of Flame\n"))
        self.assertIn("\nRecord 2 (index 66)\n  Name: R\u00e9ng\n", text)
        self.assertIn("  Type: Ring (25, 2)\n", text)
        self.assertIn("  Enchantment 1: Cast Used: Recall (0, 94)\n", text)
        self.assertEqual(run(["check"], self.game), (0, b"", ""))
        # Standard input is read once, as a file is; a pipe by name is no file to open.
        self.assertEqual(run(["show", "-"], self.dir, stdin=GAME), (0, out, ""))
        self.assertEqual(run(["show", "/dev/stdin"], self.dir, stdin=GAME),
                         (1, b"", "zarquel show: /dev/stdin: not a plain file\n"))

        odd = magic_def(KATANA, record("Odd", group=40, subgroup=3, material=12)) + b"?"
        self.write(odd, "odd.def")
        status, out, err = run(["check", "odd.def"], self.dir)
        self.assertEqual((status, err), (1, ""))
        self.assertEqual(out.decode().splitlines(), [
            "odd.def: 1 bytes after the last record (from byte 128), which the editor drops "
            "when it saves",
            "odd.def: record 2 (index 66): item type (40, 3) is not in the table",
            "odd.def: record 2 (index 66): material 12 is not in the table (0 to 9)"])

    def test_git_diff_shows_the_listing(self):
        repo = self.path("repo")
        os.makedirs(repo)
        git = ["git", "-c", "user.name=Test", "-c", "user.email=test@example.org",
               "-c", "diff.magicdef.textconv=%s show" % program("zarquel")]
        with open(os.path.join(repo, ".gitattributes"), "w") as f:
            f.write("MAGIC.DEF diff=magicdef\n")
        shutil.copy(self.path("game", "ARENA2", "MAGIC.DEF"), repo)
        for args in (["init", "-q"], ["add", "."], ["commit", "-qm", "items"]):
            subprocess.run(git + args, cwd=repo, check=True, capture_output=True)
        edited = json.loads(run(["export", "MAGIC.DEF"], repo)[1])
        edited[0]["name"] = "Katana of Frost"
        self.write(json.dumps(edited).encode(), "edited.json")
        self.assertEqual(run(["import", "../edited.json", "-o", "MAGIC.DEF"], repo)[0], 0)
        diff = subprocess.run(git + ["diff"], cwd=repo, capture_output=True, text=True).stdout
        self.assertIn("\n-  Name: Katana of Flame\n+  Name: Katana of Frost\n", diff)
        self.assertFalse(os.path.exists(os.path.join(repo, "zarquel.log")))

    # ---- help and manual ------------------------------------------------------------------

    def test_the_manual_names_every_option_command_and_status(self):
        with open(os.path.join(SOURCE, "doc", "zarquel.1")) as f:
            manual = f.read().replace("\\-", "-")
        help_text = run(["--help"], self.dir)[1].decode()
        for word in ("-o", "--output", "-h", "--help", "-V", "--version", "export", "import",
                     "show", "check", "ARENA2/MAGIC.DEF", "zarquel.log", "Alt+X", "Alt+S",
                     "PgUp", "PgDn", "Shift+Tab", "Escape", "groupIndex", "enchantments",
                     "SpecialArtifactEffect", "EXIT STATUS", "diff", "merge", "textconv",
                     "--ours", "--theirs", "merge.magicdef.driver"):
            self.assertIn(word, manual, word)
        for word in ("-o, --output", "-h, --help", "-V, --version", "export", "import", "show",
                     "check", "diff", "merge", "textconv", "--ours, --theirs"):
            self.assertIn(word, help_text, word)


class Installed(unittest.TestCase):
    def test_make_install_into_a_staging_directory(self):
        # `make install` builds a release tree of its own: here one inside this build tree.
        stage = tempfile.mkdtemp(prefix="zq-stage-")
        self.addCleanup(shutil.rmtree, stage, ignore_errors=True)
        release = os.path.join(os.path.abspath(BUILD), "release")
        r = subprocess.run(["make", "-s", "-C", SOURCE, "install", "RELEASE_BUILD=" + release,
                            "DESTDIR=" + stage, "PREFIX=/opt/zq"],
                           capture_output=True, text=True, timeout=600)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        installed = os.path.join(stage, "opt", "zq", "bin", "zarquel")
        self.assertTrue(os.access(installed, os.X_OK))
        version = subprocess.run([installed, "--version"], capture_output=True, text=True)
        self.assertEqual((version.returncode, version.stdout), (0, "Zarquel v0.0b\n"))
        # Stripped: no symbol table, no debugging information.
        sections = subprocess.run(["readelf", "-S", "-W", installed], capture_output=True,
                                  text=True, check=True).stdout
        for name in (".symtab", ".strtab", ".debug_info", ".debug_line"):
            self.assertNotIn(name + " ", sections, name)
        self.assertIn(".text ", sections)
        docs = os.path.join(stage, "opt", "zq", "share")
        for installed_doc, source in (("man/man1/zarquel.1.gz", "zarquel.1"),
                                      ("doc/zarquel/changelog.gz", "changelog")):
            with gzip.open(os.path.join(docs, installed_doc)) as f:
                with open(os.path.join(SOURCE, "doc", source), "rb") as g:
                    self.assertEqual(f.read(), g.read(), installed_doc)
        with open(os.path.join(docs, "doc", "zarquel", "copyright")) as f:
            self.assertTrue(f.read().startswith("Format: https://www.debian.org/doc/"))
        # The completions where bash-completion and zsh look for them, as they are.
        for installed_file, source in (("bash-completion/completions/zarquel", "bash/zarquel"),
                                       ("zsh/vendor-completions/_zarquel", "zsh/_zarquel")):
            with open(os.path.join(docs, installed_file), "rb") as f:
                with open(os.path.join(SOURCE, "completions", source), "rb") as g:
                    self.assertEqual(f.read(), g.read(), installed_file)
            self.assertEqual(stat.S_IMODE(os.stat(os.path.join(docs, installed_file)).st_mode),
                             0o644, installed_file)
        everything = sorted(os.path.relpath(os.path.join(d, n), stage)
                            for d, _, names in os.walk(stage) for n in names)
        self.assertEqual(everything, ["opt/zq/bin/zarquel",
                                      "opt/zq/share/bash-completion/completions/zarquel",
                                      "opt/zq/share/doc/zarquel/changelog.gz",
                                      "opt/zq/share/doc/zarquel/copyright",
                                      "opt/zq/share/man/man1/zarquel.1.gz",
                                      "opt/zq/share/zsh/vendor-completions/_zarquel"])


class EditorOnAPath(SessionTest):
    def setUp(self):
        super().setUp()
        self.dir = tempfile.mkdtemp(prefix="zq-cli-ed-")
        self.addCleanup(shutil.rmtree, self.dir, ignore_errors=True)
        os.makedirs(os.path.join(self.dir, "game", "ARENA2"))
        self.file = os.path.join(self.dir, "game", "ARENA2", "MAGIC.DEF")
        with open(self.file, "wb") as f:
            f.write(GAME)
        self.cwd = os.path.join(self.dir, "elsewhere")
        os.makedirs(self.cwd)

    def delete_the_last_and_save(self, target):
        s = self.start_editor([program("zarquel"), target], cwd=self.cwd)
        s.wait_for("Record   1 of   2")
        self.assertIn("Katana of Flame", s.screen_text())
        s.keys("End")
        s.wait_for("Record   2 of   2")
        s.press_button("Del")
        s.wait_for(" of   1")
        s.save_and_leave()
        with open(self.file, "rb") as f:
            self.assertEqual(f.read(), magic_def(KATANA))
        # The file as it was loaded is kept beside it, as every first save keeps it; the
        # log stays where the program was started.
        with open(self.file + ".bak", "rb") as f:
            self.assertEqual(f.read(), GAME)
        self.assertTrue(os.path.exists(os.path.join(self.cwd, "zarquel.log")))
        self.assertEqual(sorted(os.listdir(os.path.join(self.dir, "game", "ARENA2"))),
                         ["MAGIC.DEF", "MAGIC.DEF.bak", "MAGIC.DEF.orig"])

    def test_a_game_directory(self):
        self.delete_the_last_and_save("../game")

    def test_a_file_itself(self):
        self.delete_the_last_and_save(self.file)

    def test_a_file_of_all_256_slots_saves_as_it_was(self):
        full = magic_def(*[record("Item %d" % i, group=3, subgroup=8) for i in range(256)])
        with open(self.file, "wb") as f:
            f.write(full)
        s = self.start_editor([program("zarquel"), self.file], cwd=self.cwd)
        s.wait_for("Record   1 of 256")
        s.keys("End")
        s.wait_for("Record 256 of 256")
        self.assertIn("Item 255", s.screen_text())
        s.press_button("Add")  # the table is full
        s.wait_for("Exceeded maximum number of allowed records")
        s.dismiss("Record Error")
        s.save_and_leave()
        with open(self.file, "rb") as f:
            self.assertEqual(f.read(), full)
        self.assertEqual(run(["export", self.file, "-o", "out.json"], self.dir), (0, b"", ""))
        self.assertEqual(run(["import", "out.json", "-o", "-"], self.dir), (0, full, ""))

    def test_a_directory_without_the_file(self):
        status, out, err = run([self.cwd], self.dir)
        self.assertEqual((status, out), (0, b""))
        self.assertEqual(err, "zarquel: %s/ARENA2/MAGIC.DEF: not found\n" % self.cwd)


if __name__ == "__main__":
    unittest.main()
