"""The editor end to end where saving is hard: a file it must refuse, a directory that
takes no new file, a read-only mount, an immutable file, a full disk, and the backup of
the file as it was loaded. The real program in tmux; the files checked afterwards."""

import array
import fcntl
import os
import shutil
import struct
import tempfile
import unittest

from harness import SessionTest, program
from test_editor import KATANA, CUIRASS, MYSTERY, magic_def, record

PLAIN_USER = 65534  # the user a root test run drops to, so that permissions hold
FS_IOC_GETFLAGS = 0x80086601
FS_IOC_SETFLAGS = 0x40086602
FS_IMMUTABLE_FL = 0x10

ORIGINAL = magic_def(KATANA, CUIRASS, MYSTERY)
EDITED = magic_def(record("Katana of Flame!", group=3, subgroup=8, slots=[0x16FF], material=9),
                   CUIRASS, MYSTERY)


def set_immutable(path, on):
    """The immutable attribute through the file system's ioctl; False where it is refused."""
    fd = os.open(path, os.O_RDONLY | os.O_NONBLOCK)
    try:
        flags = array.array("i", [0, 0])  # the kernel reads and writes one int of it
        fcntl.ioctl(fd, FS_IOC_GETFLAGS, flags, True)
        flags[0] = flags[0] | FS_IMMUTABLE_FL if on else flags[0] & ~FS_IMMUTABLE_FL
        fcntl.ioctl(fd, FS_IOC_SETFLAGS, flags, True)
        return True
    except OSError:
        return False
    finally:
        os.close(fd)


def private_mounts(script):
    """argv that runs the shell `script` with mounts of its own (as root of a user
    namespace of its own when we are not root)."""
    return ["unshare", "-m" if os.geteuid() == 0 else "-rm", "sh", "-c", script]


class SaveSafety(SessionTest):
    def setUp(self):
        super().setUp()
        self.dir = tempfile.mkdtemp(prefix="zq-safe-")
        os.chmod(self.dir, 0o755)
        self.addCleanup(lambda: shutil.rmtree(self.dir, ignore_errors=True))
        self.arena = os.path.join(self.dir, "ARENA2")
        os.mkdir(self.arena)
        self.magic = os.path.join(self.arena, "MAGIC.DEF")
        self.write(self.magic, ORIGINAL)

    def write(self, path, data):
        with open(path, "wb") as f:
            f.write(data)

    def read(self, path):
        with open(path, "rb") as f:
            return f.read()

    def listing(self):
        return sorted(os.listdir(self.arena))

    def run_editor(self, argv=None):
        s = self.start_editor(argv, cwd=self.dir)
        s.wait_for("Record   1 of   3")
        return s

    def edit_name(self, s, typed="!", shows="Katana of Flame!"):
        """Types behind the end of the first record's name."""
        s.click(48, 5)
        s.type(typed)
        s.wait_for(shows)
        s.keys("Escape")

    def failed_save(self, s, reason, message="File not open or was not found"):
        """A save that fails: the module's message, and the reason on the line below."""
        s.keys("M-s")
        rows = s.wait_for(reason).split("\n")
        s.dismiss("File Error")
        top = next(y for y, row in enumerate(rows) if " File Error " in row)
        left = rows[top].index("╔")
        right = rows[top].index("╗", left)
        inside = [row[left + 1:right].strip() for row in rows[top + 1:]]
        inside = [line for line in inside[:inside.index("Ok   ▄")] if line]
        self.assertEqual(inside, ["Couldn't save DEF file!", message, reason.strip()])

    def log(self):
        return self.read(os.path.join(self.dir, "zarquel.log")).decode("latin-1")

    # ---- a file to refuse --------------------------------------------------------------

    def test_refuses_a_file_with_a_negative_count(self):
        data = struct.pack("<I", 0xFFFFFFFF) + ORIGINAL[4:]
        self.write(self.magic, data)
        s = self.start_editor(cwd=self.dir)
        self.assertEqual(s.exit_status(), 0)
        lines = s.history_text().split("\n")
        first = next(i for i, l in enumerate(lines) if l.startswith("Error: Couldn't load"))
        self.assertEqual(lines[first - 1:first + 4], [
            "",
            "Error: Couldn't load file MAGIC.DEF. Make sure Zarquel is in the",
            "       root Daggerfall directory.",
            "       Reason: count -1 that the file cannot hold",
            ""])
        self.assertEqual(self.read(self.magic), data)
        self.assertEqual(self.listing(), ["MAGIC.DEF"])
        self.assertIn("     Could not load file arena2\\magic.def: count -1 that the file "
                      "cannot hold", self.log())

    # ---- the backup ----------------------------------------------------------------------

    def test_backup_is_the_file_as_loaded(self):
        s = self.run_editor()
        # Nobody else writes the file: the backup is the file the editor started from,
        # and no save asks anything.
        self.edit_name(s)
        s.save_and_dismiss()
        self.assertEqual(self.read(self.magic + ".bak"), ORIGINAL)
        self.assertEqual(self.read(self.magic), EDITED)
        # Later saves of the run leave the backup alone.
        self.edit_name(s, "?", "Katana of Flame!?")
        s.save_and_dismiss()
        self.assertEqual(self.read(self.magic + ".bak"), ORIGINAL)
        self.assertIn(b"Katana of Flame!?", self.read(self.magic))
        s.leave()
        self.assertEqual(self.listing(), ["MAGIC.DEF", "MAGIC.DEF.bak", "MAGIC.DEF.orig"])
        self.assertEqual(self.read(self.magic + ".orig"), ORIGINAL)
        self.assertNotIn("File Changed", s.history_text())

    # ---- another program's save ----------------------------------------------------------

    QUESTION = "MAGIC.DEF was changed by another program since it was loaded."

    def ask(self, s):
        """Alt+S where another program has saved: the question, in a box of its own, with
        the form still behind it; returns the box's lines."""
        s.keys("M-s")
        rows = s.wait_for(" File Changed ").split("\n")
        top = next(y for y, row in enumerate(rows) if " File Changed " in row)
        left = rows[top].index("╔")
        right = rows[top].index("╗", left)
        bottom = next(y for y in range(top + 1, len(rows)) if rows[y][left] == "╚")
        return [row[left + 1:right].strip() for row in rows[top + 1:bottom]]

    def answered(self, s):
        s.wait_until(lambda: "File Changed" not in s.screen_text(), what="the question closed")

    def test_two_editors_on_one_file_each_saving(self):
        a = self.run_editor()
        b = self.run_editor()
        self.edit_name(a, "!", "Katana of Flame!")
        a.save_and_dismiss()
        by_a = self.read(self.magic)
        self.assertEqual(by_a, EDITED)
        self.assertEqual(self.read(self.magic + ".bak"), ORIGINAL)

        # B, opened before A saved, asks before it replaces A's save; Enter is No, and No
        # leaves every file as it was, and B's edit in its form.
        self.edit_name(b, "?", "Katana of Flame?")
        lines = self.ask(b)
        self.assertIn(self.QUESTION, lines)
        self.assertIn("Replace it?", lines)
        self.assertTrue(any(line.startswith("Yes") and " No " in line for line in lines), lines)
        self.assertIn("Record   1 of   3", b.screen_text())
        before = {name: self.read(os.path.join(self.arena, name)) for name in self.listing()}
        b.keys("Enter")
        self.answered(b)
        self.assertNotIn("File Saved", b.screen_text())
        self.assertEqual({n: self.read(os.path.join(self.arena, n)) for n in self.listing()},
                         before)
        self.assertIn("Katana of Flame?", b.screen_text())
        # Escape says No as well.
        self.ask(b)
        b.keys("Escape")
        self.answered(b)
        self.assertEqual(self.read(self.magic), by_a)

        # Yes: B's table is saved, and A's save is the backup, so no saved version is lost;
        # the copy of the file as shipped stays.
        self.ask(b)
        b.keys("y")
        b.dismiss_saved()
        by_b = self.read(self.magic)
        self.assertIn(b"Katana of Flame?\0", by_b)
        self.assertEqual(self.read(self.magic + ".bak"), by_a)
        self.assertEqual(self.read(self.magic + ".orig"), ORIGINAL)
        self.assertEqual(self.listing(), ["MAGIC.DEF", "MAGIC.DEF.bak", "MAGIC.DEF.orig"])

        # B's own save since: no question, and the backup stays A's.
        self.edit_name(b, "?", "Katana of Flame??")
        b.save_and_dismiss()
        self.assertEqual(self.read(self.magic + ".bak"), by_a)
        self.assertIn(b"Katana of Flame??\0", self.read(self.magic))

        # A, whose last save B has replaced since, asks in its turn.
        self.assertIn(self.QUESTION, self.ask(a))
        a.keys("n")
        self.answered(a)
        self.assertIn(b"Katana of Flame??\0", self.read(self.magic))
        a.leave()
        b.leave()
        self.assertEqual(self.listing(), ["MAGIC.DEF", "MAGIC.DEF.bak", "MAGIC.DEF.orig"])

    def test_a_file_changed_by_another_program_is_kept_as_the_backup(self):
        s = self.run_editor()
        other = magic_def(CUIRASS)
        self.write(self.magic, other)
        self.edit_name(s)
        self.ask(s)
        # Tab to Yes, and Enter on it.
        s.keys("BTab")
        s.keys("Enter")
        s.dismiss_saved()
        s.leave()
        self.assertEqual(self.read(self.magic), EDITED)
        self.assertEqual(self.read(self.magic + ".bak"), other)
        self.assertEqual(self.read(self.magic + ".orig"), other)
        self.assertEqual(self.listing(), ["MAGIC.DEF", "MAGIC.DEF.bak", "MAGIC.DEF.orig"])

    def test_two_runs_that_each_save_keep_the_file_as_shipped(self):
        for typed, name in (("!", b"Katana of Flame!"), ("?", b"Katana of Flame!?")):
            s = self.run_editor()
            self.edit_name(s, typed, name.decode())
            s.save_and_leave()
            self.assertIn(name + b"\0", self.read(self.magic))
        # The run's backup is the first run's file; the copy of the file as it was before
        # it was first replaced is the file as shipped, and stays so.
        self.assertEqual(self.read(self.magic + ".bak"), EDITED)
        self.assertEqual(self.read(self.magic + ".orig"), ORIGINAL)
        self.assertEqual(self.listing(), ["MAGIC.DEF", "MAGIC.DEF.bak", "MAGIC.DEF.orig"])

    def test_bytes_after_the_counted_records_are_told_before_any_save(self):
        # The count says 10, the data holds 59 records: a save writes 624 bytes of 3,662.
        data = struct.pack("<I", 10) + b"".join(
            record("Item %d" % i, group=2, subgroup=2) for i in range(59))
        self.write(self.magic, data)
        s = self.start_editor(cwd=self.dir)
        shown = s.wait_for(" File Warning ")
        self.assertIn("Record   1 of  10", shown)  # over the form, which shows first
        self.assertIn("MAGIC.DEF holds 3038 bytes after its 10 records,", shown)
        self.assertIn("which a save does not write back.", shown)
        self.assertIn("The first save keeps the whole file in MAGIC.DEF.bak.", shown)
        s.dismiss("File Warning")
        s.save_and_leave()
        self.assertEqual(self.read(self.magic), data[:624])
        self.assertEqual(self.read(self.magic + ".bak"), data)
        self.assertIn("arena2\\magic.def: 3038 bytes after the last record (from byte 624), "
                      "which a save does not write back", self.log())

    def test_a_group_member_saves_and_the_owner_stays(self):
        if os.geteuid() != 0:
            self.skipTest("needs root to play the owner and a member of the file's group")
        # Numbers no user of the machine has: the file's owner, its group, another member.
        owner, group, member = 47201, 47202, 47203
        for root, dirs, files in os.walk(self.dir):
            for name in [root] + [os.path.join(root, n) for n in dirs + files]:
                os.chown(name, owner, group)
                os.chmod(name, 0o775 if os.path.isdir(name) else 0o664)
        inode = os.stat(self.magic).st_ino
        s = self.run_editor(["setpriv", "--reuid=%d" % member, "--regid=%d" % member,
                             "--groups=%d" % group, program("zarquel")])
        self.edit_name(s)
        s.save_and_leave()
        after = os.stat(self.magic)
        self.assertEqual((after.st_uid, after.st_gid, after.st_mode & 0o7777, after.st_ino),
                         (owner, group, 0o664, inode))
        self.assertEqual(self.read(self.magic), EDITED)
        self.assertEqual(self.read(self.magic + ".bak"), ORIGINAL)
        self.assertIn("cannot keep its owner and group in a new file: overwritten in place",
                      self.log())

    # ---- a directory that takes no new file ----------------------------------------------

    def as_plain_user(self):
        """argv of the editor as a user the permissions hold; the game becomes theirs."""
        if os.geteuid() != 0:
            return [program("zarquel")]
        for root, dirs, files in os.walk(self.dir):
            for name in [root] + [os.path.join(root, n) for n in dirs + files]:
                os.chown(name, PLAIN_USER, PLAIN_USER)
        return ["setpriv", "--reuid=%d" % PLAIN_USER, "--regid=%d" % PLAIN_USER,
                "--clear-groups", program("zarquel")]

    def test_saves_in_a_read_only_directory_through_the_fallback(self):
        argv = self.as_plain_user()
        os.chmod(self.arena, 0o555)
        self.addCleanup(lambda: os.chmod(self.arena, 0o755))
        inode = os.stat(self.magic).st_ino

        # No backup can be made where no file can be made: the file is saved in place
        # without one, and a box of its own after the save's says so, as the log does.
        s = self.run_editor(argv)
        self.edit_name(s)
        s.keys("M-s")
        s.wait_for("File MAGIC.DEF was successfully saved")
        s.keys("Enter")  # the save's own box; the one about the backup comes next
        shown = s.wait_for(" No Backup ")
        self.assertIn("MAGIC.DEF was saved without a backup:", shown)
        self.assertIn("   directory is not writable", shown)
        s.dismiss("No Backup")
        s.leave()
        self.assertEqual(self.read(self.magic), EDITED)
        self.assertEqual(os.stat(self.magic).st_ino, inode)
        self.assertEqual(self.listing(), ["MAGIC.DEF"])
        self.assertIn("No backup arena2\\magic.def.bak kept: directory is not writable",
                      self.log())

        # The directory's owner puts a backup file there; now both are written in place.
        self.write(self.magic, ORIGINAL)
        os.chmod(self.arena, 0o755)
        self.write(self.magic + ".bak", b"an older backup")
        if os.geteuid() == 0:
            os.chown(self.magic + ".bak", PLAIN_USER, PLAIN_USER)
        os.chmod(self.arena, 0o555)
        s = self.run_editor(argv)
        self.edit_name(s)
        s.save_and_leave()
        self.assertEqual(self.read(self.magic), EDITED)
        self.assertEqual(self.read(self.magic + ".bak"), ORIGINAL)
        self.assertEqual(os.stat(self.magic).st_ino, inode)
        self.assertEqual(self.listing(), ["MAGIC.DEF", "MAGIC.DEF.bak"])
        self.assertIn("takes no new file: overwritten in place", self.log())

    # ---- saves that fail, each with its reason -------------------------------------------

    def test_read_only_mount_names_its_reason(self):
        script = ("mount --bind ARENA2 ARENA2 && mount -o remount,bind,ro ARENA2 && exec %s"
                  % program("zarquel"))
        s = self.run_editor(private_mounts(script))
        self.edit_name(s)
        self.failed_save(s, "   read-only file system")
        s.leave()
        self.assertEqual(self.read(self.magic), ORIGINAL)
        self.assertEqual(self.listing(), ["MAGIC.DEF"])
        self.assertIn("     Failed to write file arena2\\magic.def: read-only file system "
                      "(Read-only file system)", self.log())

    def test_immutable_file_names_its_reason(self):
        if not set_immutable(self.magic, True):
            self.skipTest("the immutable attribute needs root and a file system that has it")
        self.addCleanup(lambda: set_immutable(self.magic, False))
        s = self.run_editor()
        self.edit_name(s)
        self.failed_save(s, "   file is immutable")
        s.leave()
        self.assertEqual(self.read(self.magic), ORIGINAL)
        self.assertEqual(self.listing(), ["MAGIC.DEF"])  # no backup for a file that stays
        self.assertIn("     Failed to write file arena2\\magic.def: file is immutable "
                      "(Operation not permitted)", self.log())

    def test_full_disk_names_its_reason(self):
        out = tempfile.mkdtemp(prefix="zq-safe-out-")
        self.addCleanup(lambda: shutil.rmtree(out, ignore_errors=True))
        # A small memory file system over ARENA2 holds the file and is then filled up to
        # its last byte; what it holds afterwards is copied out before it goes.
        script = ("mount -t tmpfs -o size=64k tmpfs ARENA2 && cp {orig} ARENA2/MAGIC.DEF && "
                  "{{ dd if=/dev/zero of=ARENA2/FILLER bs=4096 2>/dev/null; "
                  "dd if=/dev/zero bs=1 2>/dev/null >> ARENA2/FILLER; }}; "
                  "{zarquel}; status=$?; cp ARENA2/MAGIC.DEF {out}/after.def; "
                  "ls -A ARENA2 > {out}/listing; exit $status").format(
                      orig=os.path.join(out, "orig.def"), zarquel=program("zarquel"), out=out)
        self.write(os.path.join(out, "orig.def"), ORIGINAL)
        s = self.run_editor(private_mounts(script))
        self.edit_name(s)
        self.failed_save(s, "backup MAGIC.DEF.bak: disk full", "Failed writing data to file")
        s.leave()
        self.assertEqual(self.read(os.path.join(out, "after.def")), ORIGINAL)
        self.assertEqual(self.read(os.path.join(out, "listing")).split(), [b"FILLER", b"MAGIC.DEF"])
        self.assertIn("disk full (No space left on device)", self.log())


if __name__ == "__main__":
    unittest.main()
