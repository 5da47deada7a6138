"""Outputs as the user names them, on copies of the demo game's file: a name that ends in a
separator, a name that differs from a file's only in case, an output that is one of the
inputs, links to a file and to nowhere, and a command interrupted while it writes. After
every refused step the files and their neighbours are as they were, byte for byte. Also
what is said of a log that cannot be written, of a UTF-16 JSON, of standard input named
twice, of an operand after --version and of what a merge leaves out of THEIRS."""

import json
import os
import shutil
import signal
import stat
import subprocess
import tempfile
import time
import unittest

from harness import SOURCE, descendants, program, snapshot
from harness import run_zarquel as run
from test_save_safety import private_mounts, set_immutable

DEMO = os.path.join(SOURCE, "demo", "ARENA2", "MAGIC.DEF")
HINT = "Try 'zarquel --help' for more information.\n"
PLAIN_USER = 65534


class Outputs(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="zq-out-")
        os.chmod(self.dir, 0o755)
        self.addCleanup(shutil.rmtree, self.dir, ignore_errors=True)
        with open(DEMO, "rb") as f:
            self.game = f.read()
        self.write("g.def", self.game)
        status, self.exported, err = run(["export", "g.def"], self.dir)
        self.assertEqual((status, err), (0, ""))
        self.write("g.json", self.exported)
        self.write("plain", b"a plain file\n")
        os.makedirs(self.path("adir"))
        self.write("adir/keep", b"kept\n")

    def path(self, *parts):
        return os.path.join(self.dir, *parts)

    def write(self, name, data):
        with open(self.path(name), "wb") as f:
            f.write(data)

    def read(self, name):
        with open(self.path(name), "rb") as f:
            return f.read()

    def refused(self, cases, cwd=None):
        """Each (arguments, status, standard error) gives that, writes nothing, and leaves
        every file of the directory as it was."""
        for args, status, said in cases:
            before = snapshot(self.dir)
            self.assertEqual(run(args, cwd or self.dir), (status, b"", said), args)
            self.assertEqual(snapshot(self.dir), before, args)

    # ---- a name that ends in a separator ---------------------------------------------------

    def test_a_name_ending_in_a_separator_names_a_directory(self):
        self.refused([
            (["export", "g.def", "-o", "plain/"], 1,
             "zarquel export: plain/: cannot be written: not a directory\n"),
            (["export", "g.def", "-o", "adir/"], 1,
             "zarquel export: adir/: cannot be written: a directory\n"),
            (["export", "g.def", "-o", "newdir/"], 1,
             "zarquel export: newdir/: cannot be written: not a directory\n"),
            (["import", "g.json", "-o", "plain/"], 1,
             "zarquel import: plain/: cannot be written: not a directory\n"),
            (["import", "g.json", "-o", "newdir/"], 1,
             "zarquel import: newdir/: cannot be written: not a directory\n"),
            (["merge", "g.def", "g.def", "g.json", "-o", "newdir/"], 2,
             "zarquel merge: newdir/: cannot be written: not a directory\n"),
            (["merge", "g.def", "g.def", "g.json", "-o", "plain/"], 2,
             "zarquel merge: plain/: cannot be written: not a directory\n"),
            (["diff", "g.def/", "g.def"], 2, "zarquel diff: g.def/: not a directory\n"),
            (["show", "g.def/"], 1, "zarquel show: g.def/: not a directory\n"),
            (["import", "g.json/", "-o", "x.def"], 1, "zarquel import: g.json/: not a directory\n"),
            (["check", "nothing/"], 2, "zarquel check: nothing/: not found\n"),
            (["g.def/"], 2, "zarquel: g.def/: not a directory\n" + HINT),
        ])
        # A directory named with its separator is still a game directory.
        os.makedirs(self.path("game", "ARENA2"))
        shutil.copy(self.path("g.def"), self.path("game", "ARENA2", "MAGIC.DEF"))
        self.assertEqual(run(["export", "game/"], self.dir), (0, self.exported, ""))

    # ---- a name in other case ----------------------------------------------------------------

    def test_an_output_is_the_name_written_exactly(self):
        self.write("result.def", b"someone's result\n")
        self.write("Keep.def", b"one\n")
        self.write("keep.def", b"two\n")
        for args in (["export", "g.def", "-o", "RESULT.DEF"],
                     ["import", "g.json", "-o", "KEEP.def"],
                     ["merge", "g.def", "g.def", "g.json", "-o", "Result.Json"]):
            self.assertEqual(run(args, self.dir), (0, b"", ""), args)
        self.assertEqual(self.read("RESULT.DEF"), self.exported)
        self.assertEqual(self.read("KEEP.def"), self.game)
        self.assertEqual(self.read("Result.Json"), self.exported)
        # Nothing else was touched, and no backup was made of another file.
        self.assertEqual(self.read("result.def"), b"someone's result\n")
        self.assertEqual((self.read("Keep.def"), self.read("keep.def")), (b"one\n", b"two\n"))
        self.assertEqual(sorted(os.listdir(self.dir)),
                         ["KEEP.def", "Keep.def", "RESULT.DEF", "Result.Json", "adir", "g.def",
                          "g.json", "keep.def", "plain", "result.def"])
        # A directory in other case is another directory, which is not there.
        os.makedirs(self.path("out"))
        self.refused([(["export", "g.def", "-o", "OUT/x.json"], 1,
                       "zarquel export: OUT/x.json: cannot be written: directory not found\n")])
        # An input is found as the editor finds its file.
        self.assertEqual(run(["export", "G.DEF"], self.dir), (0, self.exported, ""))

    # ---- an output that is one of the inputs -------------------------------------------------

    def test_an_output_that_is_an_input_is_refused(self):
        os.symlink("g.def", self.path("link.def"))
        os.link(self.path("g.def"), self.path("hard.def"))
        os.symlink("g.json", self.path("link.json"))
        cases = [
            (["export", "g.def", "-o", "g.def"], "zarquel export: g.def: cannot be written: "
                                                 "the same file as the input g.def\n"),
            (["export", "g.def", "-o", "link.def"], "zarquel export: link.def: cannot be "
                                                    "written: the same file as the input g.def\n"),
            (["export", "link.def", "-o", "./g.def"], "zarquel export: ./g.def: cannot be "
                                                      "written: the same file as the input "
                                                      "link.def\n"),
            (["export", "g.def", "-o", "hard.def"], "zarquel export: hard.def: cannot be "
                                                    "written: the same file as the input g.def\n"),
            (["export", "G.DEF", "-o", "g.def"], "zarquel export: g.def: cannot be written: "
                                                 "the same file as the input G.DEF\n"),
            (["import", "g.json", "-o", "g.json"], "zarquel import: g.json: cannot be written: "
                                                   "the same file as the input g.json\n"),
            (["import", "link.json", "-o", self.path("g.json")],
             "zarquel import: %s: cannot be written: the same file as the input link.json\n"
             % self.path("g.json")),
            # set writes in place when no -o is given, with the backups; -o of the file
            # itself would replace it without them.
            (["set", "g.def", "uses=7", "-o", "link.def"], "zarquel set: link.def: cannot be "
                                                          "written: the same file as the input "
                                                          "g.def\n"),
            (["set", "g.json", "uses=7", "--dry-run", "-o", "g.json"],
             "zarquel set: g.json: cannot be written: the same file as the input g.json\n"),
        ]
        self.refused([(args, 1, said) for args, said in cases])
        # Standard input redirected from the output is the same file too.
        before = snapshot(self.dir)
        with open(self.path("g.def"), "rb") as stdin:
            r = subprocess.run([program("zarquel"), "export", "-", "-o", "g.def"], cwd=self.dir,
                               stdin=stdin, capture_output=True, timeout=60)
        self.assertEqual((r.returncode, r.stdout, r.stderr.decode()),
                         (1, b"", "zarquel export: g.def: cannot be written: the same file as "
                                  "standard input\n"))
        self.assertEqual(snapshot(self.dir), before)
        # The game's file as import's default output, read as its input.
        os.makedirs(self.path("game", "ARENA2"))
        self.write("game/ARENA2/MAGIC.DEF", self.exported)
        self.refused([(["import", "arena2/magic.def"], 1, "zarquel import: ARENA2/MAGIC.DEF: "
                       "cannot be written: the same file as the input arena2/magic.def\n")],
                     cwd=self.path("game"))
        # git's merge driver writes the result over OURS.
        self.write("ours.def", self.game)
        records = json.loads(self.exported)
        records[0]["uses"] = 77
        self.write("theirs.json", json.dumps(records).encode())
        self.assertEqual(run(["merge", "g.def", "ours.def", "theirs.json", "-o", "ours.def"],
                             self.dir), (0, b"", ""))
        self.assertEqual(json.loads(run(["export", "ours.def"], self.dir)[1])[0]["uses"], 77)

    # ---- links -------------------------------------------------------------------------------

    def test_links_given_as_outputs_are_followed(self):
        self.write("target.json", b"old\n")
        os.symlink("target.json", self.path("live.json"))
        os.symlink("made.json", self.path("dangling.json"))
        os.makedirs(self.path("sub"))
        os.symlink("../sub/t.def", self.path("sub", "rel.def"))
        os.symlink("sub/rel.def", self.path("chain.def"))
        os.symlink("nodir/x.json", self.path("deep.json"))
        self.assertEqual(run(["export", "g.def", "-o", "live.json"], self.dir), (0, b"", ""))
        self.assertEqual(run(["export", "g.def", "-o", "dangling.json"], self.dir), (0, b"", ""))
        self.assertEqual(run(["import", "g.json", "-o", "chain.def"], self.dir), (0, b"", ""))
        self.assertEqual(run(["merge", "g.def", "g.def", "g.json", "-o", "live.json"], self.dir),
                         (0, b"", ""))
        for name, target, data in (("live.json", "target.json", self.exported),
                                   ("dangling.json", "made.json", self.exported),
                                   ("chain.def", "sub/t.def", self.game)):
            self.assertTrue(os.path.islink(self.path(name)), name)
            self.assertEqual(self.read(target), data, name)
        # An import through a live link keeps what it replaces, beside the link.
        self.assertEqual(run(["import", "g.json", "-o", "live.json"], self.dir),
                         (0, b"", "zarquel import: replaced live.json, the old file kept as "
                                  "live.json.bak and live.json.orig\n"))
        self.assertEqual(self.read("target.json"), self.game)
        self.assertEqual(self.read("live.json.bak"), self.exported)
        # A link into a directory that is not there makes nothing, the directory least.
        self.refused([
            (["export", "g.def", "-o", "deep.json"], 1,
             "zarquel export: deep.json: cannot be written: directory not found\n"),
            (["import", "g.json", "-o", "deep.json"], 1,
             "zarquel import: deep.json: cannot be written: directory not found\n"),
        ])
        self.assertFalse(os.path.exists(self.path("nodir")))

    # ---- a command interrupted while it writes -----------------------------------------------

    def traced(self, args, delay_s):
        """The program under strace, its first fsync held back for `delay_s` seconds: the
        moment its temporary file is written and not yet in place."""
        def defaults():
            for s in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
                signal.signal(s, signal.SIG_DFL)
        return subprocess.Popen(
            ["strace", "-o", "/dev/null", "-e", "trace=fsync",
             "-e", "inject=fsync:delay_enter=%ds:when=1" % delay_s, program("zarquel")] + args,
            cwd=self.dir, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, preexec_fn=defaults)

    def wait_for_temporary(self, tracer, prefix, size):
        """The program's process once its temporary file, with a name of `prefix`, holds
        `size` bytes."""
        deadline = time.time() + 30
        while time.time() < deadline:
            made = [n for n in os.listdir(self.dir) if n.startswith(prefix)]
            if made and os.path.getsize(self.path(made[0])) == size:
                children = descendants(tracer.pid)
                if children:
                    return children[0]
            self.assertIsNone(tracer.poll(), "the program ended before its write")
            time.sleep(0.01)
        self.fail("no temporary file %s* of %d bytes" % (prefix, size))

    def test_an_interrupted_command_leaves_no_temporary_file(self):
        if shutil.which("strace") is None:
            self.skipTest("needs strace")
        probe = subprocess.run(["strace", "-o", "/dev/null", "true"], capture_output=True)
        if probe.returncode != 0:
            self.skipTest("strace cannot trace here")
        self.write("old.def", b"the old file\n")
        for signo in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
            for args, prefix, size in (
                    (["export", "g.def", "-o", "out.json"], ".out.json.", len(self.exported)),
                    # The first file an import writes is the backup of what it replaces.
                    (["import", "g.json", "-o", "old.def"], ".old.def.bak.", 13)):
                with self.subTest(signal=signo.name, command=args[0]):
                    before = snapshot(self.dir)
                    tracer = self.traced(args, 3)
                    os.kill(self.wait_for_temporary(tracer, prefix, size), signo)
                    tracer.wait(timeout=60)
                    # strace ends as the program did: by the signal.
                    self.assertEqual(tracer.returncode, -signo, tracer.stderr.read())
                    tracer.stderr.close()
                    self.assertEqual(snapshot(self.dir), before)

    def test_an_overwrite_in_place_is_finished_before_the_signal_ends_the_command(self):
        if shutil.which("strace") is None:
            self.skipTest("needs strace")
        # A file with a second hard link is overwritten in place; its old content is longer
        # than the new one, so that a write stopped halfway would leave a damaged mix.
        old = b"x" * (3 * len(self.exported))
        self.write("out.json", old)
        os.link(self.path("out.json"), self.path("other.json"))
        def defaults():
            for s in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
                signal.signal(s, signal.SIG_DFL)
        # The second write to the file (-P: of its writes alone) is held back while the
        # signal comes.
        tracer = subprocess.Popen(
            ["strace", "-o", "/dev/null", "-P", "out.json", "-e", "trace=write",
             "-e", "inject=write:delay_enter=2s:when=2", program("zarquel"), "export", "g.def",
             "-o", "out.json"],
            cwd=self.dir, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, preexec_fn=defaults)
        deadline = time.time() + 30
        while self.read("out.json")[:1] == b"x":
            self.assertLess(time.time(), deadline, "the overwrite did not start")
            self.assertIsNone(tracer.poll(), "the program ended before its write")
            time.sleep(0.01)
        os.kill(descendants(tracer.pid)[0], signal.SIGTERM)
        tracer.wait(timeout=60)
        self.assertEqual(tracer.returncode, -signal.SIGTERM, tracer.stderr.read())
        tracer.stderr.close()
        self.assertEqual(self.read("out.json"), self.exported)
        self.assertEqual(os.stat(self.path("out.json")).st_nlink, 2)
        self.assertEqual(sorted(n for n in os.listdir(self.dir) if n.startswith(".")), [])

    # ---- merge, standard input, --version ----------------------------------------------------

    def test_merge_says_what_of_theirs_is_not_in_the_result(self):
        self.write("tail.def", self.game + b"TAIL")
        counted = bytearray(self.game)
        counted[3] = 1  # count bytes 24 00 00 01
        self.write("count.def", bytes(counted))
        status, out, err = run(["merge", "g.def", "g.def", "tail.def", "-o", "m.def"], self.dir)
        self.assertEqual((status, out), (0, b""))
        self.assertEqual(err, "zarquel merge: tail.def: not in the result: 4 bytes after the "
                              "last record\n")
        self.assertEqual(self.read("m.def"), self.game)
        status, _, err = run(["merge", "g.def", "tail.def", "count.def", "-o", "m.json"], self.dir)
        self.assertEqual(status, 0)
        self.assertEqual(err, "zarquel merge: tail.def: not in the result: 4 bytes after the last "
                              "record\nzarquel merge: count.def: not in the result: count bytes "
                              "24 00 00 01, written with zeros beyond the first two\n")
        # Also when the result is OURS as it stands, which is left alone.
        before = self.read("g.def")
        self.assertEqual(run(["merge", "g.def", "g.def", "tail.def"], self.dir),
                         (0, b"", "zarquel merge: tail.def: not in the result: 4 bytes after the "
                                  "last record\n"))
        self.assertEqual(self.read("g.def"), before)

    def test_standard_input_can_be_named_once_and_version_takes_no_operand(self):
        once = "standard input ('-') can be named only once\n" + HINT
        self.refused([
            (["diff", "-", "-"], 2, "zarquel diff: " + once),
            (["merge", "-", "g.def", "-"], 2, "zarquel merge: " + once),
            (["merge", "g.def", "-", "-", "-o", "x.def"], 2, "zarquel merge: " + once),
            (["--version", "extra"], 2, "zarquel: unexpected argument 'extra'\n" + HINT),
            (["-V", "a", "b"], 2, "zarquel: unexpected argument 'a'\n" + HINT),
        ])
        self.assertEqual(run(["diff", "-", "g.def"], self.dir, stdin=self.game), (0, b"", ""))

    # ---- UTF-16 ------------------------------------------------------------------------------

    def test_a_utf16_json_is_said_to_be_one(self):
        text = self.exported.decode()
        self.write("le.json", text.encode("utf-16"))  # FF FE first
        self.write("be.json", b"\xfe\xff" + text.encode("utf-16-be"))
        said = "a UTF-16 text, to be saved as UTF-8"
        for name in ("le.json", "be.json"):
            self.refused([
                (["show", name], 1, "zarquel show: %s: %s\n" % (name, said)),
                (["check", name], 2, "zarquel check: %s: %s\n" % (name, said)),
                (["export", name, "-o", "x.json"], 1, "zarquel export: %s: %s\n" % (name, said)),
                (["import", name, "-o", "x.def"], 1, "zarquel import: %s: %s\n" % (name, said)),
                (["diff", "g.def", name], 2, "zarquel diff: %s: %s\n" % (name, said)),
                (["merge", "g.def", name, "g.def"], 2, "zarquel merge: %s: %s\n" % (name, said)),
            ])
            status, out, err = run(["textconv", name], self.dir)
            self.assertEqual((status, err), (0, ""))
            self.assertIn(said, out.decode())
            # The editor says it too, on a file named and as the game's file.
            self.assertEqual(run([name], self.dir),
                             (0, b"", "zarquel: %s: %s\n" % (name, said)))
        os.makedirs(self.path("game", "ARENA2"))
        shutil.copy(self.path("le.json"), self.path("game", "ARENA2", "MAGIC.DEF"))
        status, out, _ = run([], self.path("game"))
        self.assertEqual(status, 0)
        self.assertIn(b"       Reason: " + said.encode() + b"\n", out)


class NoLog(unittest.TestCase):
    """The editor without a log: said once on standard error, before anything else, and
    why. The game's file is missing, so that the run ends at once after saying so."""

    NOT_FOUND = "Error: Couldn't load file MAGIC.DEF"

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="zq-nolog-")
        os.chmod(self.dir, 0o755)
        self.addCleanup(shutil.rmtree, self.dir, ignore_errors=True)

    def editor(self, user=None):
        """What the editor says on standard error."""
        status, out, err = run([], self.dir, user=user)
        self.assertEqual(status, 0)
        self.assertIn(self.NOT_FOUND, out.decode())
        return err

    def test_a_log_that_cannot_be_written_is_said_once_with_why(self):
        # A directory that takes no new file, for a user the permissions hold.
        os.chmod(self.dir, 0o555)
        self.addCleanup(os.chmod, self.dir, 0o755)
        if os.geteuid() == 0:
            os.chown(self.dir, PLAIN_USER, PLAIN_USER)
        self.assertEqual(self.editor(user=PLAIN_USER if os.geteuid() == 0 else None),
                         "zarquel: zarquel.log: directory is not writable, so no log is written\n")
        os.chmod(self.dir, 0o755)
        log = os.path.join(self.dir, "zarquel.log")
        with open(log, "wb") as f:
            f.write(b"the last run\n")
        if not set_immutable(log, True):
            self.skipTest("the immutable attribute needs root and a file system that has it")
        try:
            self.assertEqual(self.editor(), "zarquel: zarquel.log: file is immutable, so no log "
                                            "is written\n")
        finally:
            set_immutable(log, False)
        with open(log, "rb") as f:
            self.assertEqual(f.read(), b"the last run\n")
        os.unlink(log)
        self.assertTrue(set_immutable(self.dir, True))
        try:
            self.assertEqual(self.editor(), "zarquel: zarquel.log: directory is immutable, so no "
                                            "log is written\n")
        finally:
            set_immutable(self.dir, False)

    def test_a_full_disk_is_said(self):
        # A small memory file system as the current directory, filled to its last byte.
        script = ("mount -t tmpfs -o size=16k tmpfs . 2>/dev/null || exit 77; cd .. && cd - "
                  ">/dev/null && { dd if=/dev/zero of=FILLER bs=4096 2>/dev/null; "
                  "dd if=/dev/zero bs=1 2>/dev/null >> FILLER; }; exec %s" % program("zarquel"))
        p = subprocess.run(private_mounts(script), cwd=self.dir, capture_output=True, timeout=60)
        if p.returncode == 77:
            self.skipTest("no private mounts here")
        self.assertEqual((p.returncode, p.stderr.decode()),
                         (0, "zarquel: zarquel.log: disk full, so no log is written\n"))
        self.assertIn(self.NOT_FOUND, p.stdout.decode())


if __name__ == "__main__":
    unittest.main()
