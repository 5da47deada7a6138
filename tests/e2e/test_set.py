"""`zarquel set` on copies of the demo file, as a mod's build script meets it: every regular
item's uses in the game's MAGIC.DEF, one enchantment of the records a pattern finds in the
engine's JSON (a byte order mark and CR LF kept), -o, --dry-run, standard input, refused
values and empty selections that leave every file as it was, and the exit statuses."""

import os
import shlex
import shutil
import stat
import subprocess
import tempfile
import unittest

from harness import SOURCE, ScratchFiles, program, run_zarquel, snapshot

DEMO = os.path.abspath(os.path.join(SOURCE, "demo", "ARENA2", "MAGIC.DEF"))
HINT = "Try 'zarquel --help' for more information."
RECALL = 0x5E00  # "Cast Used: Recall", type 0, subtype 94


def run(args, cwd, stdin=b"", user=None):
    """Runs the program; returns (status, standard output, standard error) as text."""
    status, out, err = run_zarquel(args, cwd, stdin=stdin, user=user)
    return status, out.decode("utf-8", "replace"), err


def demo_bytes():
    with open(DEMO, "rb") as f:
        return f.read()


def offset(record, at):
    """The place of a record's byte `at` (0 the name, 32 the magic type, 35 the slots,
    55 the uses) in a MAGIC.DEF."""
    return 4 + 62 * record + at


def count(data):
    return int.from_bytes(data[:4], "little", signed=True)


def name_of(data, record):
    raw = data[offset(record, 0):offset(record, 32)]
    return raw.split(b"\0")[0].decode("cp437")


def put16(data, at, value):
    data[at:at + 2] = (value & 0xFFFF).to_bytes(2, "little")


def fields(listing):
    """What `show` lists, as one dict of label -> value a record."""
    records = []
    for line in listing.splitlines():
        if line.startswith("Record "):
            records.append({})
        elif line.startswith("  ") and records:
            label, _, value = line[2:].partition(": ")
            records[-1][label] = value
    return records


def as_json_of_the_engine(json_bytes):
    """An export laid out as a mod from Windows has it: a byte order mark and CR LF."""
    return b"\xef\xbb\xbf" + json_bytes.replace(b"\n", b"\r\n")


class SetTest(ScratchFiles, unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="zq-set-")
        os.chmod(self.dir, 0o755)  # another user's turn below needs to enter it
        self.addCleanup(shutil.rmtree, self.dir, ignore_errors=True)
        self.game = self.path("game")
        os.makedirs(self.path("game", "ARENA2"))
        shutil.copy(DEMO, self.path("game", "ARENA2", "MAGIC.DEF"))
        status, listing, _ = run(["show", DEMO], self.dir)
        self.assertEqual(status, 0)
        self.shown = fields(listing)

    def export(self, magic_def):
        """The JSON export of MAGIC.DEF bytes."""
        self.write(magic_def, "export.def")
        status, _, err = run(["export", "export.def", "-o", "export.json"], self.dir)
        self.assertEqual((status, err), (0, ""))
        data = self.read("export.json")
        os.remove(self.path("export.def"))
        os.remove(self.path("export.json"))
        return data

    # ---- the two uses of the manual ------------------------------------------------

    def test_every_regular_items_uses_in_the_games_file(self):
        original = demo_bytes()
        regular = [i for i in range(count(original)) if original[offset(i, 32)] == 0]
        self.assertGreater(len(regular), 10)
        expected = bytearray(original)
        lines = ""
        for i in regular:
            put16(expected, offset(i, 55), 500)
            if self.shown[i]["Uses"] != "500":
                lines += 'Record %d "%s": Uses: %s -> 500\n' % (i + 1, name_of(original, i),
                                                               self.shown[i]["Uses"])
        self.assertIn('Record 33 "Wand of Return": Uses: 20 -> 500\n', lines)

        status, out, err = run(["set", "--magic-type", "Regular", "uses=500"], self.game)
        self.assertEqual((status, out), (0, lines))
        # The first replacement keeps the file, as the editor's first save does.
        self.assertEqual(err, "zarquel set: replaced ARENA2/MAGIC.DEF, the old file kept as "
                              "ARENA2/MAGIC.DEF.bak and ARENA2/MAGIC.DEF.orig\n")
        self.assertEqual(snapshot(self.game), {"ARENA2": "<dir>",
                                               "ARENA2/MAGIC.DEF": bytes(expected),
                                               "ARENA2/MAGIC.DEF.bak": original,
                                               "ARENA2/MAGIC.DEF.orig": original})
        # diff tells the same changes and nothing else.
        status, listing, _ = run(["diff", "ARENA2/MAGIC.DEF.orig", "ARENA2/MAGIC.DEF"], self.game)
        self.assertEqual(status, 1)
        self.assertEqual(listing.count("\n  "), len(lines.splitlines()))

        # Again: nothing needs changing, and nothing is touched, backups included.
        before = {n: os.stat(os.path.join(self.game, n)).st_mtime_ns
                  for n in snapshot(self.game)}
        self.assertEqual(run(["set", "--magic-type", "regular", "uses=0x1F4"], self.game),
                         (0, "", ""))
        self.assertEqual({n: os.stat(os.path.join(self.game, n)).st_mtime_ns
                          for n in snapshot(self.game)}, before)
        # A later run keeps the file it replaces as the backup; the first one's copy stays.
        status, out, err = run(["set", "33", "uses=20"], self.game)
        self.assertEqual((status, out), (0, 'Record 33 "Wand of Return": Uses: 500 -> 20\n'))
        self.assertEqual(err, "zarquel set: replaced ARENA2/MAGIC.DEF, the old file kept as "
                              "ARENA2/MAGIC.DEF.bak\n")
        self.assertEqual(self.read("game", "ARENA2", "MAGIC.DEF.bak"), bytes(expected))
        self.assertEqual(self.read("game", "ARENA2", "MAGIC.DEF.orig"), original)

    def test_one_enchantment_of_the_records_a_pattern_finds_in_the_engines_json(self):
        original = demo_bytes()
        rings = [i for i in range(count(original)) if name_of(original, i).startswith("Ring of ")]
        self.assertEqual(len(rings), 3)
        expected = bytearray(original)
        lines = ""
        for i in rings:
            put16(expected, offset(i, 35 + 2), RECALL)
            lines += 'Record %d "%s": Enchantment 2: %s -> Cast Used: Recall (0, 94)\n' % (
                i + 1, name_of(original, i), self.shown[i]["Enchantment 2"])
        mod = as_json_of_the_engine(self.export(original))
        self.write(mod, "MagicItemTemplates.txt")

        status, out, err = run(["set", "MagicItemTemplates.txt", "--name", "Ring of *",
                                "enchantment2=Cast Used: Recall"], self.dir)
        self.assertEqual((status, out), (0, lines))
        self.assertEqual(err, "zarquel set: replaced MagicItemTemplates.txt, the old file kept as "
                              "MagicItemTemplates.txt.bak and MagicItemTemplates.txt.orig\n")
        # The JSON the export writes of the edited table, in the mod's own layout.
        self.assertEqual(self.read("MagicItemTemplates.txt"),
                         as_json_of_the_engine(self.export(bytes(expected))))
        self.assertEqual(self.read("MagicItemTemplates.txt.bak"), mod)
        self.assertEqual(self.read("MagicItemTemplates.txt.orig"), mod)
        # diff against the game's own file shows exactly these three changes.
        status, listing, _ = run(["diff", DEMO, "MagicItemTemplates.txt"], self.dir)
        self.assertEqual(status, 1)
        self.assertEqual([l for l in listing.splitlines() if l.startswith("  ")],
                         ["  " + l.split(": ", 1)[1] for l in lines.splitlines()])

    def test_a_json_without_a_line_end_last_is_written_back_so(self):
        # As the editor saves it: the layout of the file kept to its last byte.
        original = demo_bytes()
        expected = bytearray(original)
        put16(expected, offset(0, 55), 7)
        mod = as_json_of_the_engine(self.export(original))[:-2]
        self.write(mod, "mod.json")
        status, _, _ = run(["set", "mod.json", "1", "uses=7"], self.dir)
        self.assertEqual(status, 0)
        self.assertEqual(self.read("mod.json"),
                         as_json_of_the_engine(self.export(bytes(expected)))[:-2])
        self.assertEqual(self.read("mod.json.bak"), mod)

    def test_the_examples_of_the_command_lines_guide(self):
        # doc/commands.md's two uses, run on the demo file and its export: the lines it
        # shows are among those they print.
        with open(os.path.join(SOURCE, "doc", "commands.md")) as f:
            guide = f.read().split("\n## set\n", 1)[1].split("\n## ", 1)[0]
        blocks = [[l[4:] for l in block.split("\n") if l.startswith("    ")]
                  for block in guide.split("\n\n") if block.startswith("    ")]
        commands = [shlex.split(l.split("  #")[0]) for l in blocks[0]]
        shown = blocks[1]
        self.assertEqual([c[:2] for c in commands], [["zarquel", "set"]] * 2)
        self.assertEqual(len(shown), 2)
        self.write(self.export(demo_bytes()), "game", "MagicItemTemplates.txt")
        printed = ""
        for command in commands:
            status, out, _ = run(command[1:], self.game)
            self.assertEqual(status, 0, command)
            printed += out
        for line in shown:
            self.assertIn(line + "\n", printed)
        # The README shows the same two uses.
        with open(os.path.join(SOURCE, "README.md")) as f:
            readme = f.read()
        for line in blocks[0]:
            self.assertIn("    " + line + "\n", readme)

    # ---- where the result goes ------------------------------------------------------

    def test_output_dry_run_and_standard_input(self):
        original = demo_bytes()
        expected = bytearray(original)
        put16(expected, offset(23, 55), 4464)  # 70000 in 16 bits, as the form keeps it
        expected[offset(23, 61)] = 7           # Ebony
        line = ('Record 24 "Katana of Flame": Uses: 0 -> 4464; Material: %s -> Ebony (7)\n'
                % self.shown[23]["Material"])
        edit = ["24", "uses=70000", "material=ebony"]
        untouched = snapshot(self.game)

        # --dry-run: the same line, nothing written, also with -o.
        for extra in ([], ["-o", "../out.def"], ["-o", "-"]):
            self.assertEqual(run(["set", "--dry-run"] + edit + extra, self.game), (0, line, ""))
        self.assertEqual(snapshot(self.game), untouched)
        self.assertFalse(os.path.exists(self.path("out.def")))

        # -o: the result there, the file itself as it was, no backup of anything.
        self.write(b"an older output", "out.def")
        self.assertEqual(run(["set"] + edit + ["-o", "../out.def"], self.game), (0, line, ""))
        self.assertEqual(self.read("out.def"), bytes(expected))
        self.assertEqual(snapshot(self.game), untouched)
        self.assertFalse(os.path.exists(self.path("out.def.bak")))
        # -o takes the result also when nothing changed: a build script's output is there.
        self.assertEqual(run(["set", "out.def", "24", "uses=4464", "-o", "again.def"], self.dir),
                         (0, "", ""))
        self.assertEqual(self.read("again.def"), bytes(expected))

        # To standard output the table goes alone; the lines go to standard error.
        r = subprocess.run([program("zarquel"), "set"] + edit + ["-o", "-"], cwd=self.game,
                           capture_output=True, timeout=60)
        self.assertEqual((r.returncode, r.stdout, r.stderr.decode()), (0, bytes(expected), line))
        r = subprocess.run([program("zarquel"), "set", "-"] + edit, cwd=self.dir, input=original,
                           capture_output=True, timeout=60)
        self.assertEqual((r.returncode, r.stdout, r.stderr.decode()), (0, bytes(expected), line))
        self.assertEqual(snapshot(self.game), untouched)

    def test_bytes_no_record_holds_are_said_to_be_left_out(self):
        self.write(demo_bytes() + b"tail", "tail.def")
        status, out, err = run(["set", "tail.def", "1", "uses=1"], self.dir)
        self.assertEqual((status, out), (0, 'Record 1 "Masque of Clavicus": Uses: 0 -> 1\n'))
        self.assertEqual(err, "zarquel set: replaced tail.def, the old file kept as tail.def.bak "
                              "and tail.def.orig\nzarquel set: tail.def: not in the result: "
                              "4 bytes after the last record\n")
        self.assertEqual(self.read("tail.def.bak"), demo_bytes() + b"tail")
        self.assertEqual(len(self.read("tail.def")), len(demo_bytes()))

    # ---- what is refused --------------------------------------------------------------

    def test_refused_values_and_empty_selections_leave_every_file_alone(self):
        self.write(as_json_of_the_engine(self.export(demo_bytes())), "items.json")
        cases = [  # the arguments after the table, and the line on standard error
            (["material=Glass"], "material: \"Glass\" is none of Iron, Steel, Silver, Elven, "
             "Dwarven, Mithril, Adamantium, Ebony, Orcish, Daedric, nor a code 0 to 255"),
            (["24", "type=Boots"], "type: \"Boots\" names 3 item types, (2, 6), (6, 8) and "
             "(12, 6): give one as GROUP,SUBGROUP"),
            (["enchantment1=Fireball"], "enchantment1: \"Fireball\" is no enchantment of the "
             "picker's list, nor none, TYPE,SUBTYPE or a stored slot"),
            (["uses=12abc"], "uses: \"12abc\" is not a number"),
            (["uses=1+1"], "uses: \"1+1\" is not a number"),
            (["unknown=0x100000000"], "unknown: \"0x100000000\" is more than 32 bits"),
            (["name=%s" % ("x" * 33)], "name: \"%s\" is 33 bytes in code page 437, more than the "
             "32 of a name" % ("x" * 33)),
            (["--magic-type", "Legendary", "uses=1"], "--magic-type: \"Legendary\" is none of "
             "Regular, Artifact, Ext Artifact, nor a code 0 to 255"),
            # A selection that takes no record, or names one the file lacks.
            (["--name", "Nothing *", "uses=1"], "%s: no record matches the selection"),
            (["--name", "Ring of *", "--magic-type", "Ext Artifact", "uses=1"],
             "%s: no record matches the selection"),
            (["30-40", "uses=1"], "%s: record 40 is not in the file, which has 36 records"),
        ]
        for table in ("ARENA2/MAGIC.DEF", "../items.json"):
            shown = "ARENA2/MAGIC.DEF" if table.startswith("ARENA2") else table
            for extra in ([], ["-o", "../out.def"]):
                for args, message in cases:
                    before = snapshot(self.dir)
                    status, out, err = run(["set", table] + args + extra, self.game)
                    self.assertEqual((status, out), (1, ""), args)
                    self.assertEqual(err, "zarquel set: %s\n" % (message.replace("%s", shown)
                                                                 if "%s" in message else message),
                                     args)
                    self.assertEqual(snapshot(self.dir), before, args)

    def test_usage_errors(self):
        cases = [
            (["set"], "no FIELD=VALUE given"),
            (["set", "24"], "no FIELD=VALUE given"),
            (["set", "usse=5"], "unknown field 'usse' (name, magic-type, type, uses, material, "
             "unknown, enchantment1 to enchantment10)"),
            (["set", "enchantment11=none"], "unknown field 'enchantment11' (name, magic-type, "
             "type, uses, material, unknown, enchantment1 to enchantment10)"),
            (["set", "uses=1", "uses=2"], "field 'uses' given twice"),
            (["set", "0", "uses=1"], "record '0': records count from 1"),
            (["set", "9-3", "uses=1"], "record '9-3': the range runs backwards"),
            (["set", "a.def", "b.def", "uses=1"], "unexpected argument 'b.def'"),
            (["set", "--bogus", "uses=1"], "unknown option '--bogus'"),
            (["set", "--name"], "option '--name' needs an argument"),
            (["set", "uses=1", "-o", "a", "-o", "b"], "more than one output given"),
        ]
        before = snapshot(self.dir)
        for args, line in cases:
            status, out, err = run(args, self.game)
            self.assertEqual((status, out), (2, ""), args)
            self.assertEqual(err, "zarquel set: %s\n%s\n" % (line, HINT), args)
        self.assertEqual(snapshot(self.dir), before)

    def test_a_file_that_cannot_be_replaced_stays_as_it_was(self):
        arena = self.path("game", "ARENA2")
        os.chmod(os.path.join(arena, "MAGIC.DEF"), 0o444)
        os.chmod(arena, 0o555)
        self.addCleanup(os.chmod, arena, 0o755)
        before = snapshot(self.game)
        status, out, err = run(["set", "1", "uses=1"], self.game, user=65534)
        self.assertEqual((status, out), (1, ""))
        self.assertTrue(err.startswith("zarquel set: ARENA2/MAGIC.DEF: cannot be written: "), err)
        self.assertEqual(len(err.splitlines()), 1, err)
        self.assertEqual(snapshot(self.game), before)
        self.assertEqual(stat.S_IMODE(os.stat(os.path.join(arena, "MAGIC.DEF")).st_mode), 0o444)


if __name__ == "__main__":
    unittest.main()
