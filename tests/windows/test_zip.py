"""The zip a Windows user downloads (tools/windows-zip, `make windows-zip`): the same bytes
from the same build whenever it is packed, a program that carries no time, its manifest
and the name of the README it ships, and a README.txt that reads as Windows text."""

import os
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
import zipfile

sys.path.insert(0, os.path.dirname(__file__))
from wine import SOURCE, WIN_BUILD  # noqa: E402

VERSION = "0.0b"
NAME = "zarquel-%s-windows-x86_64" % VERSION
MEMBERS = ["zarquel.exe", "README.txt", "MANUAL.txt", "COPYRIGHT.txt", "CHANGELOG.txt"]


def pack(build, out):
    subprocess.run([os.path.join(SOURCE, "tools", "windows-zip"), SOURCE, build, VERSION, out],
                   check=True, capture_output=True)
    with open(os.path.join(out, NAME + ".zip"), "rb") as f:
        return f.read()


def pe_time_stamp(exe):
    """The TimeDateStamp of a PE file's COFF header."""
    (pe,) = struct.unpack_from("<I", exe, 0x3C)
    assert exe[pe:pe + 4] == b"PE\0\0"
    (stamp,) = struct.unpack_from("<I", exe, pe + 8)
    return stamp


class Zip(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.mkdtemp(prefix="zq-zip-")
        # The program as two builds of one commit leave it, a minute apart.
        build = os.path.join(cls.dir, "build")
        os.mkdir(build)
        shutil.copy(os.path.join(WIN_BUILD, "zarquel.exe"), build)
        exe = os.path.join(build, "zarquel.exe")
        os.utime(exe, (1_700_000_000, 1_700_000_000))
        cls.first = pack(build, os.path.join(cls.dir, "first"))
        os.utime(exe, (1_700_000_060, 1_700_000_060))
        cls.second = pack(build, os.path.join(cls.dir, "second"))
        cls.zip = zipfile.ZipFile(os.path.join(cls.dir, "first", NAME + ".zip"))

    @classmethod
    def tearDownClass(cls):
        cls.zip.close()
        shutil.rmtree(cls.dir, ignore_errors=True)

    def test_two_packings_give_the_same_bytes(self):
        self.assertEqual(self.first, self.second)
        self.assertEqual([i.filename for i in self.zip.infolist()],
                         [NAME + "/"] + [NAME + "/" + m for m in MEMBERS])
        for info in self.zip.infolist():
            self.assertEqual(info.date_time, (2000, 1, 1, 0, 0, 0), info.filename)
            self.assertEqual(info.extra, b"", info.filename)  # no owner, no times of its own

    def test_the_program_carries_no_time_its_manifest_and_its_readmes_name(self):
        exe = self.zip.read(NAME + "/zarquel.exe")
        self.assertEqual(pe_time_stamp(exe), 0)
        with open(os.path.join(WIN_BUILD, "zarquel.exe"), "rb") as f:
            self.assertEqual(pe_time_stamp(f.read()), 0)  # as linked, before the strip
        for setting in (b"<activeCodePage", b">UTF-8<", b"<longPathAware", b">true<",
                        b"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}", b'level="asInvoker"'):
            self.assertIn(setting, exe)
        # The report at the end names the README the zip has.
        self.assertIn(b"by the Zarquel developers, see README.txt", exe)
        self.assertNotIn(b"see README.md", exe)

    def test_the_readme_reads_as_windows_text(self):
        text = self.zip.read(NAME + "/README.txt")
        with open(os.path.join(SOURCE, "doc", "README.txt"), "rb") as f:
            self.assertEqual(text, f.read().replace(b"\n", b"\r\n"))
        self.assertTrue(text.endswith(b"\r\n"))
        self.assertNotIn(b"\n", text.replace(b"\r\n", b""))  # no line without its CR
        lines = text.decode("ascii").split("\r\n")[:-1]
        for line in lines:
            self.assertLess(len(line), 80, line)
            self.assertFalse(line.lstrip().startswith("|"), line)  # no Markdown table
        first_screen = "\n".join(lines[:24])
        for said in ("Alt+S", "Alt+X", "double-click", "zarquel.exe", "console"):
            self.assertIn(said, first_screen)
        self.assertNotIn("README.md", text.decode("ascii"))

    def test_the_other_texts_are_windows_text_too(self):
        for member in MEMBERS[2:]:
            text = self.zip.read(NAME + "/" + member)
            self.assertTrue(text.endswith(b"\r\n"), member)
            self.assertNotIn(b"\n", text.replace(b"\r\n", b""), member)
        self.assertIn(b"zarquel", self.zip.read(NAME + "/MANUAL.txt"))


if __name__ == "__main__":
    unittest.main(verbosity=2)
