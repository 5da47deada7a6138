"""Mods side by side, as a modder meets them: two mods' MagicItemTemplates JSON (laid out by
hand, one with CR LF line ends, one with a byte order mark) diffed against the game's file
and merged with each other; merges that are refused or fail, which leave every file as it
was; and a scratch git repository set up as doc/mods-and-git.md says, whose branches merge
record by record and whose history lists through a broken revision."""

import json
import os
import shutil
import subprocess
import tempfile
import unittest

from harness import BUILD, SOURCE, program, run_zarquel, snapshot

MODS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "mods")
DEMO = os.path.join(SOURCE, "demo", "ARENA2", "MAGIC.DEF")
NONE_SLOTS = "".join("  Enchantment %d: <none> (-1, -1)\n" % e for e in range(2, 11))


def run(args, cwd, env=None):
    """Runs the program; returns (status, standard output, standard error) as text."""
    status, out, err = run_zarquel(args, cwd, env=env)
    return status, out.decode("utf-8"), err


class Scratch(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="zq-mods-")
        self.addCleanup(shutil.rmtree, self.dir, ignore_errors=True)
        shutil.copy(DEMO, self.path("game.def"))
        for name in ("frost_arms.json", "ring_pack.json"):
            shutil.copy(os.path.join(MODS, name), self.path(name))
        status, _, err = run(["export", "game.def", "-o", "game.json"], self.dir)
        self.assertEqual((status, err), (0, ""))

    def path(self, *parts):
        return os.path.join(self.dir, *parts)

    def read(self, name):
        with open(self.path(name), "rb") as f:
            return f.read()

    def write(self, name, data):
        with open(self.path(name), "wb") as f:
            f.write(data if isinstance(data, bytes) else data.encode())

    def records(self, name):
        return json.loads(self.read(name).decode("utf-8-sig"))


class Mods(Scratch):
    FROST_ARMS = (
        'Record 24 "Katana of Flame" -> record 24 "Katana of Frost"\n'
        "  Name: Katana of Flame -> Katana of Frost\n"
        "  Enchantment 1: Cast Strikes: Fireball (2, 14) -> Cast Strikes: Ice Bolt (2, 16)\n"
        "\n"
        'Record 29 "Stormbow" -> record 29 "Stormbow"\n'
        "  Uses: 0 -> 40\n"
        "\n"
        'Record 34 "Elven Dagger" deleted\n'
        "  Name: Elven Dagger\n"
        "  Magic Type: Regular (0)\n"
        "  Type: Dagger (3, 0)\n"
        "  Uses: 0\n"
        "  Material: Elven (3)\n"
        "  Unknown: 0x00000000\n"
        "  Enchantment 1: <none> (-1, -1)\n" + NONE_SLOTS +
        "\n"
        'Record 35 "Mystery Trinket" -> record 34 "Mystery Trinket"\n'
        "  Uses: 5 -> 10\n"
        "\n" + 'regular item 12 moves up by one (record 34 "Elven Dagger" deleted): "Cursed Bracer" '
        "is now regular item 11\n")
    # What a merge with frost_arms says of the places against the game's file.
    FROST_PLACES = ('zarquel merge: regular item 12 moves up by one (base record 34 "Elven Dagger" '
                    'deleted): "Cursed Bracer" is now regular item 11\n')
    RING_PACK_HEADERS = [
        'Record 8 "Ring of Namira" -> record 8 "Ring of Namira"',
        "  Material: Iron (0) -> Ebony (7)",
        'Record 27 "Ring of Mending" -> record 27 "Ring of Mending"',
        "  Uses: 0 -> 30",
        'Record 37 "Ring of the Wanderer" added',
        'Record 38 "Band of Ice" added',
    ]

    def headers(self, listing):
        """A diff's record headers and changed-field lines, without the added records' fields."""
        lines, added = [], False
        for line in listing.splitlines():
            if line.startswith("Record "):
                lines.append(line)
                added = line.endswith(" added")
            elif line.startswith("  ") and " -> " in line and not added:
                lines.append(line)
        return lines

    def test_a_mod_against_the_games_export_shows_exactly_what_it_changed(self):
        for base in ("game.json", "game.def"):
            self.assertEqual(run(["diff", base, "frost_arms.json"], self.dir),
                             (1, self.FROST_ARMS, ""), base)
            status, out, err = run(["diff", base, "ring_pack.json"], self.dir)
            self.assertEqual((status, err), (1, ""))
            self.assertEqual(self.headers(out), self.RING_PACK_HEADERS)
        # The same table in the other form is no difference; nor is a file against itself.
        self.assertEqual(run(["diff", "game.def", "game.json"], self.dir), (0, "", ""))
        self.assertEqual(run(["diff", "frost_arms.json", "frost_arms.json"], self.dir), (0, "", ""))

    def test_two_mods_merge_against_the_game(self):
        status, out, err = run(["merge", "game.def", "frost_arms.json", "ring_pack.json",
                                "-o", "both.json"], self.dir)
        # Ring pack's records come after the last regular item and move no place.
        self.assertEqual((status, out, err), (0, "", self.FROST_PLACES))
        # Both mods' changes, and nothing else.
        self.assertEqual(self.headers(run(["diff", "frost_arms.json", "both.json"], self.dir)[1]),
                         [h.replace("record 37", "record 36").replace("Record 37", "Record 36")
                          .replace("Record 38", "Record 37") for h in self.RING_PACK_HEADERS])
        status, out, _ = run(["diff", "ring_pack.json", "both.json"], self.dir)
        self.assertEqual(self.headers(out), [
            'Record 24 "Katana of Flame" -> record 24 "Katana of Frost"',
            "  Name: Katana of Flame -> Katana of Frost",
            "  Enchantment 1: Cast Strikes: Fireball (2, 14) -> Cast Strikes: Ice Bolt (2, 16)",
            'Record 29 "Stormbow" -> record 29 "Stormbow"', "  Uses: 0 -> 40",
            'Record 34 "Elven Dagger" deleted',
            'Record 35 "Mystery Trinket" -> record 34 "Mystery Trinket"', "  Uses: 5 -> 10"])
        # In ours' layout: CR LF line ends, no byte order mark; and it imports.
        merged = self.read("both.json")
        self.assertTrue(merged.startswith(b"[\r\n    {\r\n"))
        self.assertNotIn(b"\n", merged.replace(b"\r\n", b""))
        self.assertEqual(run(["import", "both.json", "-o", "both.def"], self.dir)[0], 0)
        self.assertEqual(run(["diff", "both.json", "both.def"], self.dir), (0, "", ""))

        # Without -o the result replaces OURS, which keeps its byte order mark; a MAGIC.DEF
        # stays one.
        shutil.copy(self.path("ring_pack.json"), self.path("ours.json"))
        self.assertEqual(run(["merge", "game.def", "ours.json", "frost_arms.json"], self.dir),
                         (0, "", self.FROST_PLACES))
        self.assertTrue(self.read("ours.json").startswith(b"\xef\xbb\xbf[\n"))
        self.assertEqual(run(["import", "frost_arms.json", "-o", "ours.def"], self.dir)[0], 0)
        self.assertEqual(run(["merge", "game.json", "ours.def", "ring_pack.json"], self.dir),
                         (0, "", self.FROST_PLACES))
        self.assertEqual(run(["diff", "both.json", "ours.def"], self.dir), (0, "", ""))
        self.assertEqual(run(["diff", "both.json", "ours.json"], self.dir), (0, "", ""))

    def test_a_field_both_mods_change_differently_is_a_conflict(self):
        theirs = self.records("ring_pack.json")
        theirs[28]["uses"] = 25  # Stormbow: 40 in frost_arms
        self.write("theirs.json", json.dumps(theirs, indent=2))
        for settle, status, uses, last in (
                ([], 1, 40, "zarquel merge: 1 conflict; ours.json holds ours' value\n"),
                (["--ours"], 0, 40, "zarquel merge: 1 conflict settled with ours' value\n"),
                (["--theirs"], 0, 25, "zarquel merge: 1 conflict settled with theirs' value\n")):
            shutil.copy(self.path("frost_arms.json"), self.path("ours.json"))
            got = run(["merge", "game.def", "ours.json", "theirs.json"] + settle, self.dir)
            self.assertEqual(got, (status, "", self.FROST_PLACES +
                                   'zarquel merge: record 29 "Stormbow": Uses: base 0, '
                                   "ours 40, theirs 25\n" + last), settle)
            merged = self.records("ours.json")
            self.assertEqual(merged[28]["uses"], uses)
            self.assertEqual(merged[7]["material"], 7)  # theirs' change to another record

    def test_a_record_deleted_on_one_side_and_changed_on_the_other_is_a_conflict(self):
        theirs = self.records("game.json")
        theirs[33]["uses"] = 3  # Elven Dagger, which frost_arms deletes
        self.write("theirs.json", json.dumps(theirs))
        shutil.copy(self.path("frost_arms.json"), self.path("ours.json"))
        status, out, err = run(["merge", "game.def", "ours.json", "theirs.json"], self.dir)
        self.assertEqual((status, out), (1, ""))
        self.assertEqual(err.splitlines()[1], 'zarquel merge: base record 34 "Elven Dagger": '
                                              "deleted in ours, changed in theirs (Uses)")
        self.assertEqual(run(["diff", "frost_arms.json", "ours.json"], self.dir), (0, "", ""))

    def test_refused_and_failed_merges_leave_every_file_as_it_was(self):
        self.write("cut.def", self.read("game.def")[:100])
        self.write("broken.json", b"[\r\n  {\"name\": \"x\",}\r\n]\r\n")
        # Each side takes fewer records than the limit; the two together take more.
        for name, mod, added in (("ours_many.json", "frost_arms.json", 100),
                                 ("theirs_many.json", "ring_pack.json", 130)):
            records = self.records(mod)
            records += [dict(records[0], name="%s %d" % (name, i)) for i in range(added)]
            self.write(name, json.dumps(records))
        os.makedirs(self.path("a-directory"))
        mods = ["game.def", "frost_arms.json", "ring_pack.json"]
        cases = [
            (["game.def", "frost_arms.json", "cut.def"],
             "zarquel merge: cut.def: cut short at byte 100 of 2236\n"),
            (["broken.json", "frost_arms.json", "ring_pack.json"],
             "zarquel merge: broken.json:2:16: malformed JSON: syntax error while parsing object "
             "key - unexpected '}'; expected string literal\n"),
            (["game.def", "ours_many.json", "theirs_many.json"],
             "zarquel merge: ours_many.json: the result has 267 records, more than the 256 a "
             "MAGIC.DEF can take\n"),
            (["game.def", "frost_arms.json", "missing.json"],
             "zarquel merge: missing.json: not found\n"),
            (mods + ["-o", "a-directory"], None),
            (mods + ["-o", "nowhere/out.json"], None),
            (mods + ["--ours", "--theirs"],
             "zarquel merge: --ours and --theirs exclude each other\n"
             "Try 'zarquel --help' for more information.\n"),
            (mods[:2], "zarquel merge: no THEIRS given\nTry 'zarquel --help' for more information.\n"),
            # More mods may follow THEIRS; each is loaded before anything is written.
            (mods + ["extra"], "zarquel merge: extra: not found\n"),
            (mods + ["-L", "a", "-L", "b", "-L", "c"],
             "zarquel merge: 3 names given with -L for 2 mods\n"
             "Try 'zarquel --help' for more information.\n"),
            (["game.def", "frost_arms.json", "cut.def", "-L", "first", "-L", "MAGIC.DEF"],
             "zarquel merge: MAGIC.DEF: cut short at byte 100 of 2236\n"),
        ]
        before = snapshot(self.dir)
        for args, message in cases:
            status, out, err = run(["merge"] + args, self.dir)
            self.assertEqual((status, out), (2, ""), args)
            if message is not None:
                self.assertEqual(err, message, args)
            else:
                self.assertIn("cannot be written", err, args)
            self.assertEqual(snapshot(self.dir), before, args)

    def places(self, err):
        """The lines of a merge's standard error that say which places change."""
        return [line for line in err.splitlines()
                if line.startswith(("zarquel merge: regular item", "zarquel merge: artifact"))]

    def test_an_insert_beside_a_rename_merges_each_change_into_its_record(self):
        # Ours changes the uses of every regular item; theirs inserts a record just before
        # Stormbow and renames Stormbow.
        ours = self.records("game.json")
        for record in ours:
            if record["type"] == "RegularMagicItem":
                record["uses"] += 11
        self.write("ours.json", json.dumps(ours, indent=4))
        theirs = self.records("game.json")
        sparks = dict(theirs[28], name="%it of Sparks", group=4, groupIndex=17, uses=0,
                      enchantments=[{"type": "CastWhenHeld", "param": 5},
                                    {"type": "CastWhenUsed", "param": 7}] +
                      theirs[28]["enchantments"][2:])
        theirs[28]["name"] = "%it of Blaze"
        theirs.insert(28, sparks)
        self.write("theirs.json", json.dumps(theirs, indent=4))
        status, out, err = run(["merge", "game.def", "ours.json", "theirs.json", "-o", "both.json"],
                               self.dir)
        self.assertEqual((status, out), (0, ""), err)
        self.assertEqual(err, 'zarquel merge: regular items 6 to 12 move down by one (record 29 '
                              '"%it of Sparks" added): "%it of Blaze" is now regular item 7\n')
        merged = self.records("both.json")
        game = self.records("game.json")
        self.assertEqual(len(merged), 37)
        # The new record as theirs made it, the renamed one with ours' uses.
        self.assertEqual({k: v for k, v in merged[28].items() if k != "index"},
                         {k: v for k, v in sparks.items() if k != "index"})
        blaze = dict(game[28], name="%it of Blaze", uses=11)
        self.assertEqual({k: v for k, v in merged[29].items() if k != "index"},
                         {k: v for k, v in blaze.items() if k != "index"})
        self.assertNotIn("Stormbow", [r["name"] for r in merged])
        for i in range(30, 37):
            self.assertEqual(merged[i]["name"], game[i - 1]["name"])
            self.assertEqual(merged[i]["uses"], ours[i - 1]["uses"])

    def test_diff_and_merge_say_which_places_change_and_append_keeps_them(self):
        # A record inserted among the regular items and an artifact deleted.
        mod = self.records("game.json")
        mod.insert(26, dict(mod[26], name="Greaves of Haste", uses=3, material=2,
                            enchantments=[{"type": "ImprovesTalents", "param": 1}] +
                            mod[26]["enchantments"][1:]))
        del mod[20]  # Spell Breaker
        self.write("mod.json", json.dumps(mod))
        status, out, _ = run(["diff", "game.def", "mod.json"], self.dir)
        self.assertEqual(status, 1)
        self.assertTrue(out.endswith(
            '\nregular items 4 to 12 move down by one (record 26 "Greaves of Haste" added): '
            '"Ring of Mending" is now regular item 5\n'
            'artifacts 22 to 24 move up by one (record 21 "Spell Breaker" deleted): '
            '"Skeleton\'s Key" is now artifact 21\n'), out)
        # Records added after the last change no place.
        for other in ("ring_pack.json", "game.json"):
            self.assertNotIn(" move", run(["diff", "game.def", other], self.dir)[1])

        # Merged with a mod that adds records at the end of the game's, and with one that
        # inserts a record before the first artifact: said against the base.
        first = self.records("game.json")
        first.insert(0, dict(first[0], name="Mask of Hircine", uses=1))
        self.write("first.json", json.dumps(first))
        status, _, err = run(["merge", "game.def", "ring_pack.json", "mod.json", "first.json",
                              "-o", "all.json"], self.dir)
        self.assertEqual(status, 0, err)
        self.assertEqual(self.places(err), [
            'zarquel merge: regular items 4 to 12 move down by one (record 27 "Greaves of Haste" '
            'added): "Ring of Mending" is now regular item 5',
            # The artifact inserted and the one deleted: those between them move, the rest
            # keep their places.
            'zarquel merge: artifacts 1 to 20 move down by one (record 1 "Mask of Hircine" '
            'added, base record 21 "Spell Breaker" deleted): "Masque of Clavicus" is now '
            'artifact 2'])
        # Appended, the added records keep every place; only the deleted artifact moves some.
        status, _, err = run(["merge", "game.def", "ring_pack.json", "mod.json", "first.json",
                              "--append", "-o", "appended.json"], self.dir)
        self.assertEqual(status, 0, err)
        self.assertEqual(self.places(err), [
            'zarquel merge: artifacts 22 to 24 move up by one (base record 21 "Spell Breaker" '
            'deleted): "Skeleton\'s Key" is now artifact 21'])
        appended = [r["name"] for r in self.records("appended.json")]
        game = [r["name"] for r in self.records("game.json")]
        self.assertEqual(appended, game[:20] + game[21:] + [
            "Ring of the Wanderer", "Band of Ice", "Greaves of Haste", "Mask of Hircine"])
        self.assertEqual(run(["diff", "all.json", "appended.json"], self.dir)[0], 1)

    def test_many_mods_merge_in_load_order(self):
        # A third mod, as a MAGIC.DEF, and a fourth; both change Stormbow, as frost_arms does.
        third = self.records("game.json")
        third[6]["uses"] = 9  # Wabbajack
        third[28]["uses"] = 25
        self.write("third.json", json.dumps(third))
        self.assertEqual(run(["import", "third.json", "-o", "third.def"], self.dir)[0], 0)
        fourth = self.records("game.json")
        fourth[28]["uses"] = 7
        self.write("fourth.json", json.dumps(fourth, indent=1))
        mods = ["frost_arms.json", "ring_pack.json", "third.def"]
        before = snapshot(self.dir)
        stormbow = ('zarquel merge: record 29 "Stormbow": Uses: base 0, frost_arms.json 40, '
                    'third.def 25\n')
        for settle, status, uses, last in (
                ([], 1, 40, "1 conflict; all.json holds the earlier mod's value"),
                (["--ours"], 0, 40, "1 conflict settled with the earlier mod's value"),
                (["--theirs"], 0, 25, "1 conflict settled with the later mod's value")):
            got = run(["merge", "game.def"] + mods + ["-o", "all.json"] + settle, self.dir)
            self.assertEqual(got, (status, "", self.FROST_PLACES + stormbow + "zarquel merge: " +
                                   last + "\n"), settle)
            merged = self.records("all.json")
            self.assertEqual((merged[28]["uses"], merged[6]["uses"], merged[7]["material"],
                              merged[23]["name"], len(merged)), (uses, 9, 7, "Katana of Frost", 37))
            # The inputs are as they were.
            after = snapshot(self.dir)
            del after["all.json"]
            self.assertEqual(after, before)
        # Four mods: each conflict names the two mods, the later one settles it with --theirs.
        status, _, err = run(["merge", "game.def"] + mods + ["fourth.json", "-o", "all.json",
                                                             "--theirs"], self.dir)
        self.assertEqual((status, err), (0, self.FROST_PLACES + stormbow +
                         'zarquel merge: record 29 "Stormbow": Uses: base 0, third.def 25, '
                         'fourth.json 7\n'
                         "zarquel merge: 2 conflicts settled with the later mod's values\n"))
        self.assertEqual(self.records("all.json")[28]["uses"], 7)

        # Without a conflict, one run gives what two three-way merges in turn give.
        third[28]["uses"] = 0
        self.write("third.json", json.dumps(third))
        self.assertEqual(run(["merge", "game.def", "frost_arms.json", "ring_pack.json",
                              "third.json", "-o", "all.json"], self.dir)[0], 0)
        self.assertEqual(run(["merge", "game.def", "frost_arms.json", "ring_pack.json",
                              "-o", "two.json"], self.dir)[0], 0)
        self.assertEqual(run(["merge", "game.json", "two.json", "third.json"], self.dir)[0], 0)
        self.assertEqual(run(["diff", "all.json", "two.json"], self.dir), (0, "", ""))
        # In the first mod's layout: CR LF line ends.
        self.assertTrue(self.read("all.json").startswith(b"[\r\n"))

    def test_either_form_for_show_check_export_and_textconv(self):
        self.assertEqual(run(["import", "frost_arms.json", "-o", "frost.def"], self.dir)[0], 0)
        for command in ("show", "textconv", "export", "check"):
            status, out, err = run([command, "frost_arms.json"], self.dir)
            self.assertEqual((status, out.replace("frost_arms.json: ", "frost.def: "), err),
                             run([command, "frost.def"], self.dir), command)
        status, out, _ = run(["check", "ring_pack.json"], self.dir)
        self.assertEqual(status, 1)
        self.assertEqual(out.splitlines()[0], "ring_pack.json: record 26 (index 1554): the name has "
                                              "no NUL: all 32 bytes are its characters")
        self.write("broken.json", b"[\r\n  {\"name\": \"x\",}\r\n]\r\n")
        for command, status in (("show", 1), ("check", 2), ("diff", 2)):
            args = [command, "broken.json"] + (["game.def"] if command == "diff" else [])
            self.assertEqual(run(args, self.dir), (status, "", "zarquel %s: broken.json:2:16: "
                             "malformed JSON: syntax error while parsing object key - unexpected "
                             "'}'; expected string literal\n" % command), command)


    def test_what_a_merge_leaves_out_and_what_textconv_cannot_read_are_said(self):
        # OURS with bytes after its records: the merged file is written anew without them,
        # and that is said.
        ours = self.read("game.def") + b"TAIL"
        self.write("ours.def", ours)
        status, out, err = run(["merge", "game.def", "ours.def", "frost_arms.json"], self.dir)
        self.assertEqual((status, out), (0, ""))
        self.assertEqual(err, "zarquel merge: ours.def: not in the result: 4 bytes after the "
                              "last record\n" + self.FROST_PLACES)
        self.assertNotEqual(self.read("ours.def")[-4:], b"TAIL")
        # textconv reads standard input as every command does, and a file it cannot read is
        # a failure, not a listing.
        with open(self.path("game.def"), "rb") as stdin:
            piped = subprocess.run([program("zarquel"), "textconv", "-"], cwd=self.dir,
                                   stdin=stdin, capture_output=True, timeout=60)
        self.assertEqual((piped.returncode, piped.stdout.decode(), piped.stderr),
                         run(["textconv", "game.def"], self.dir)[:2] + (b"",))
        os.mkfifo(self.path("pipe.def"))
        self.assertEqual(run(["textconv", "pipe.def"], self.dir),
                         (1, "", "zarquel textconv: pipe.def: not a plain file\n"))
        os.makedirs(self.path("sub"))
        directory = os.open(self.path("sub"), os.O_RDONLY)
        self.addCleanup(os.close, directory)
        r = subprocess.run([program("zarquel"), "show", "-"], cwd=self.dir, stdin=directory,
                           capture_output=True, timeout=60)
        self.assertEqual(r.stderr.decode(), "zarquel show: standard input: a directory\n")


class Git(Scratch):
    """A repository set up with the lines the manual gives, the program on the PATH."""

    def setUp(self):
        super().setUp()
        self.repo = self.path("repo")
        os.makedirs(self.repo)
        home = self.path("home")
        os.makedirs(home)
        self.env = dict(os.environ, PATH=os.path.abspath(BUILD) + os.pathsep + os.environ["PATH"],
                        HOME=home, GIT_CONFIG_NOSYSTEM="1", GIT_CONFIG_GLOBAL="/dev/null",
                        GIT_AUTHOR_NAME="Modder", GIT_AUTHOR_EMAIL="modder@example.org",
                        GIT_COMMITTER_NAME="Modder", GIT_COMMITTER_EMAIL="modder@example.org")
        self.git("init", "-q", "-b", "main")
        r = subprocess.run(["sh", "-e", "-c", self.manual_setup()], cwd=self.repo, env=self.env,
                           capture_output=True, text=True)
        self.assertEqual(r.returncode, 0, r.stderr)
        shutil.copy(DEMO, os.path.join(self.repo, "MAGIC.DEF"))
        shutil.copy(self.path("game.json"), os.path.join(self.repo, "MagicItemTemplates.txt"))
        self.git("add", ".")
        self.git("commit", "-qm", "The game's items")

    @staticmethod
    def manual_setup():
        """The commands doc/mods-and-git.md gives for a repository, as one script."""
        with open(os.path.join(SOURCE, "doc", "mods-and-git.md"), encoding="utf-8") as f:
            lines = f.read().split("\n")
        start = next(i for i, line in enumerate(lines) if line.endswith("on the `PATH`:"))
        block = []
        for line in lines[start + 2:]:
            if not line.startswith("    "):
                break
            block.append(line[4:])
        assert len(block) >= 3, block
        return "\n".join(block) + "\n"

    def git(self, *args, check=True):
        r = subprocess.run(["git"] + list(args), cwd=self.repo, env=self.env, capture_output=True,
                           text=True, timeout=120)
        if check:
            self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        return r

    def edit(self, name, change):
        """Changes the table `name` of the repository through its JSON, in its own form."""
        target = os.path.join(self.repo, name)
        status, out, err = run(["export", target], self.dir)
        self.assertEqual(status, 0, err)
        records = json.loads(out)
        change(records)
        self.write("edit.json", json.dumps(records))
        if name.endswith(".DEF"):
            self.assertEqual(run(["import", "edit.json", "-o", target], self.dir)[0], 0)
        else:
            shutil.copy(self.path("edit.json"), target)

    def branch_edits(self, ours, theirs):
        self.git("checkout", "-qb", "theirs")
        for name, change in theirs:
            self.edit(name, change)
        self.git("commit", "-qam", "Their edits")
        self.git("checkout", "-q", "main")
        for name, change in ours:
            self.edit(name, change)
        self.git("commit", "-qam", "Our edits")
        return self.git("merge", "--no-edit", "theirs", check=False)

    def table(self, name):
        return json.loads(run(["export", os.path.join(self.repo, name)], self.dir)[1])

    def test_branches_editing_different_records_merge_cleanly(self):
        def set_uses(i, uses):
            return lambda r: r[i].update(uses=uses)
        r = self.branch_edits(
            ours=[("MAGIC.DEF", set_uses(2, 1500)), ("MagicItemTemplates.txt", set_uses(5, 1))],
            theirs=[("MAGIC.DEF", set_uses(29, 7)), ("MagicItemTemplates.txt", set_uses(9, 2))])
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        self.assertNotIn("CONFLICT", r.stdout + r.stderr)
        self.assertEqual(self.git("ls-files", "-u").stdout, "")
        # The merged files load, with both edits.
        self.assertEqual(run(["check", "MAGIC.DEF"], self.repo)[0], 1)  # the demo's own oddities
        table = self.table("MAGIC.DEF")
        self.assertEqual((table[2]["uses"], table[29]["uses"], len(table)), (1500, 7, 36))
        table = self.table("MagicItemTemplates.txt")
        self.assertEqual((table[5]["uses"], table[9]["uses"], len(table)), (1, 2, 36))

    def test_the_same_field_edited_on_both_branches_is_a_conflict(self):
        r = self.branch_edits(ours=[("MAGIC.DEF", lambda t: t[2].update(uses=1))],
                              theirs=[("MAGIC.DEF", lambda t: t[2].update(uses=2))])
        self.assertNotEqual(r.returncode, 0)
        self.assertIn('zarquel merge: record 3 "Mace of Molag Bal": Uses: base 0, ours 1, theirs 2',
                      r.stdout + r.stderr)
        # The driver line names the tracked file, not git's temporary copy of it.
        self.assertIn("zarquel merge: 1 conflict; MAGIC.DEF holds ours' value\n", r.stdout + r.stderr)
        self.assertNotIn(".merge_file", r.stdout + r.stderr)
        self.assertIn("CONFLICT", r.stdout)
        self.assertNotEqual(self.git("ls-files", "-u", "MAGIC.DEF").stdout, "")
        self.assertEqual(self.table("MAGIC.DEF")[2]["uses"], 1)

    def test_git_log_p_goes_through_a_revision_cut_short(self):
        target = os.path.join(self.repo, "MAGIC.DEF")
        with open(DEMO, "rb") as f:
            whole = f.read()
        with open(target, "wb") as f:
            f.write(whole[:100])
        self.git("commit", "-qam", "Cut short")
        with open(target, "wb") as f:
            f.write(whole)
        self.git("commit", "-qam", "Mended")
        r = self.git("log", "-p")
        self.assertIn("+Not loadable: cut short at byte 100 of 2236\n"
                      "+00000000  24 00 00 00 4D 61 73 71  75 65 20 6F 66 20 43 6C  |$...Masque of Cl|\n",
                      r.stdout)
        self.assertIn("-Not loadable: cut short at byte 100 of 2236\n", r.stdout)
        self.assertIn("+Record: Masque of Clavicus\n", r.stdout)
        self.assertEqual(r.stdout.count("\ndiff --git a/MAGIC.DEF b/MAGIC.DEF\n"), 3)

    def test_deleting_one_record_is_one_hunk(self):
        for i in (0, 1, 17, 33, 35):
            self.edit("MAGIC.DEF", lambda t: t.pop(i))
            diff = self.git("diff").stdout
            self.assertEqual(diff.count("\n@@ "), 1, diff)
            removed = [line for line in diff.splitlines()
                       if line.startswith("-") and not line.startswith("---")]
            added = [line for line in diff.splitlines()
                     if line.startswith("+") and not line.startswith("+++")]
            # The record's header and its 15 values, and the blank line between records.
            self.assertEqual((len(removed), added), (17, []), diff)
            self.assertIn("-Record: ", "\n".join(removed))
            self.git("checkout", "MAGIC.DEF")


if __name__ == "__main__":
    unittest.main()
