// Files as Windows keeps them: DOS paths in both forms and with drive letters, the disk's
// spelling of a name given in any case, the refusals of the file layer, directory search,
// drives, and the safe replacement with its fallback to writing in place.
#include <gtest/gtest.h>

#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "foundation/file_replace.h"
#include "foundation/host_file.h"
#include "platform/machine/dos.h"
#include "platform/machine/unfinished_file.h"
#include "scratch_dir.h"

namespace {

// "C:/x/y" as DOS writes it: "C:\x\y".
std::string backslashed(std::string path) {
    for (char& ch : path)
        if (ch == '/') ch = '\\';
    return path;
}

// A drive letter the system has no drive for.
char missing_drive() {
    // Bit 0 stands for A: and bit 25 for Z:. The search runs down from Z:, and returns 0 when all
    // 26 letters are taken, so the caller has to test the result before using it.
    const DWORD drives = GetLogicalDrives();
    for (int d = 25; d >= 0; --d)
        if (!(drives >> d & 1)) return char('A' + d);
    return 0;
}

// Gives each test a fresh small tree and makes it the current directory, so the relative paths in
// the tests resolve inside it. The names mix upper and lower case on purpose, so that a path given
// in another case shows whether the disk's spelling came back.
class WindowsFiles : public ::testing::Test {
  protected:
    ScratchDir dir;
    void SetUp() override {
        // When this fails, SetUp returns before anything is written and the test body is skipped,
        // but TearDown still runs.
        ASSERT_FALSE(dir.path().empty());
        dir.write("ARENA2/MAGIC.DEF", "magic");
        dir.write("ARENA2/readme.txt", "hello world");
        dir.make_dir("ARENA2/SAVE0");
        dir.enter();
    }
    void TearDown() override { dir.leave(); }
    // The scratch directory as the disk spells it, with forward slashes.
    std::string root() const { return platform::resolve_dos_path(dir.path().c_str()); }
};

TEST_F(WindowsFiles, PathsInBothFormsFindTheNameTheDiskKeeps) {
    const std::string absolute = root() + "/ARENA2/MAGIC.DEF";
    // The last case has a small drive letter: 'C' is 0x43, and 0x43 | 0x20 is 0x63, 'c'.
    const std::string cases[] = {
        "arena2\\magic.def",
        "arena2/Magic.Def",
        ".\\ARENA2\\..\\arena2\\magic.def",
        backslashed(root()) + "\\arena2\\magic.def",
        root() + "/arena2/magic.def",
        std::string(1, char(root()[0] | 0x20)) + backslashed(root()).substr(1) +
            "\\ARENA2\\MAGIC.DEF",
    };
    for (const std::string& c : cases) {
        const std::string host = platform::resolve_dos_path(c.c_str());
        // A relative path stays relative and keeps its dot parts, and an absolute one stays
        // absolute; only the case and the separators change.
        EXPECT_TRUE(host == "ARENA2/MAGIC.DEF" || host == "./ARENA2/../ARENA2/MAGIC.DEF" ||
                    host == absolute)
            << c << " -> " << host;
        FILE* f = platform::dos_fopen(c.c_str(), "rb");
        ASSERT_NE(f, nullptr) << c;
        char text[8] = {};
        // The buffer is larger than the five bytes of "magic", so a longer file would show as a
        // wrong count.
        EXPECT_EQ(std::fread(text, 1, sizeof text, f), 5u) << c;
        std::fclose(f);
    }
    // Parts that exist take the disk's spelling and the rest stays as typed. Under the missing
    // "nodir" nothing can be looked up, so "magic.def" keeps its small letters although ARENA2
    // holds a MAGIC.DEF.
    EXPECT_EQ(platform::resolve_dos_path("arena2\\new.def"), "ARENA2/new.def");
    EXPECT_EQ(platform::resolve_dos_path("nodir\\magic.def"), "nodir/magic.def");
}

TEST_F(WindowsFiles, DriveLettersNameTheirDrives) {
    const char drive = root()[0];
    // "X:NAME" is NAME in the current directory of drive X:.
    EXPECT_EQ(platform::resolve_dos_path((std::string(1, drive) + ":arena2").c_str()), "ARENA2");
    // Drives are numbered from 0 for A:, so on C: both sides are 2. The 0x20 bit makes the letter
    // small before 'a' is taken off.
    EXPECT_EQ(platform::getdisk(), (drive | 0x20) - 'a');
    // Skipped on a system where every letter has a drive.
    if (const char none = missing_drive()) {
        const std::string on_none = std::string(1, none) + ":\\MAGIC.DEF";
        EXPECT_EQ(platform::resolve_dos_path(on_none.c_str()), "");
        errno = 0;
        EXPECT_EQ(platform::dos_fopen(on_none.c_str(), "rb"), nullptr);
        EXPECT_EQ(errno, ENOENT);
        const int current = platform::getdisk();
        // The return value is 26 even for a letter without a drive, so it says nothing of failure;
        // only getdisk shows that the current drive did not change.
        EXPECT_EQ(platform::setdisk(none - 'A'), 26);
        EXPECT_EQ(platform::getdisk(), current); // a letter without a drive stays unused
    }
    char cwd[MAX_PATH];
    ASSERT_EQ(platform::dos_chdir("arena2\\save0"), 0);
    ASSERT_TRUE(platform::dos_getcwd(cwd, sizeof cwd));
    // The directory was entered in small letters, but its name comes back in the disk's spelling,
    // with a drive letter and backslashes.
    EXPECT_EQ(std::string(cwd), backslashed(root()) + "\\ARENA2\\SAVE0");
    ASSERT_EQ(platform::dos_chdir("..\\.."), 0);
}

TEST_F(WindowsFiles, OnlyPlainFilesOpenAndStreamsAreBinary) {
    // errno is cleared before a call that should fail, so a value left by an earlier call cannot
    // pass for this one's.
    errno = 0;
    EXPECT_EQ(platform::dos_fopen("arena2", "rb"), nullptr);
    EXPECT_EQ(errno, EISDIR);
    errno = 0;
    EXPECT_EQ(platform::dos_fopen("NUL", "wb"), nullptr); // a device
    EXPECT_EQ(errno, ENXIO);
    errno = 0;
    EXPECT_EQ(platform::dos_fopen("arena2\\missing.def", "rb"), nullptr);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_STREQ(errno_reason(ENOENT), "not found");
    EXPECT_STREQ(errno_reason(EBUSY), "in use by another program");

    // The "t" asks for text mode, in which the Windows C library would write each "\n" as CR LF.
    // The file must still hold exactly the four bytes given.
    FILE* out = platform::dos_fopen("arena2\\lines.txt", "wt");
    ASSERT_NE(out, nullptr);
    std::fputs("a\nb\n", out);
    std::fclose(out);
    EXPECT_EQ(read_whole_file("ARENA2/lines.txt"), "a\nb\n"); // no CR LF
    FILE* again = platform::dos_fopen("arena2\\lines.txt", "wbx");
    EXPECT_EQ(again, nullptr);
    EXPECT_EQ(errno, EEXIST);
    // An empty mode, an unknown letter, and "x" without writing are each refused as invalid,
    // although the file itself exists.
    for (const char* mode : {"", "q", "rx"}) {
        errno = 0;
        EXPECT_EQ(platform::dos_fopen("arena2\\lines.txt", mode), nullptr) << mode;
        EXPECT_EQ(errno, EINVAL) << mode;
    }
}

TEST_F(WindowsFiles, SearchFindsNamesAttributesAndSizes) {
    std::vector<std::string> names;
    platform::ffblk block;
    // FA_DIREC lets directories into the search, which is why SAVE0 and the dot entries appear.
    // The loop runs until findnext has no more to give.
    for (int r = platform::findfirst("arena2\\*.*", &block, platform::FA_DIREC); r == 0;
         r = platform::findnext(&block)) {
        names.emplace_back(block.ff_name);
        if (names.back() == "readme.txt") {
            EXPECT_EQ(block.ff_attrib, platform::FA_ARCH);
            EXPECT_EQ(block.ff_fsize, 11);
        }
        if (names.back() == "SAVE0") {
            EXPECT_EQ(block.ff_attrib, platform::FA_DIREC);
        }
    }
    // The order is part of the check: the dot entries come first, then names by byte value, so
    // "SAVE0" comes before "readme.txt". An order without regard to case would put readme.txt
    // first.
    EXPECT_EQ(names, (std::vector<std::string>{".", "..", "MAGIC.DEF", "SAVE0", "readme.txt"}));
    EXPECT_EQ(platform::findfirst("ARENA2/M?GIC.*", &block, 0), 0);
    EXPECT_STREQ(block.ff_name, "MAGIC.DEF");
    // This search stopped at its first match, so it is closed by hand, unlike the one above that
    // ran to its end.
    platform::dos_findclose(&block);
}

// Identity belongs to the file and not to its spelling, so another case and another separator give
// an equal id, while a neighbour in the same directory gives a different one.
TEST_F(WindowsFiles, TwoNamesOfOneFileAreOneFile) {
    HostFileId a, b, c;
    ASSERT_TRUE(host_file_id("ARENA2/MAGIC.DEF", &a));
    ASSERT_TRUE(host_file_id("arena2\\magic.def", &b));
    ASSERT_TRUE(host_file_id("ARENA2/readme.txt", &c));
    EXPECT_EQ(a, b);
    EXPECT_FALSE(a == c);
    EXPECT_EQ(host_entry("ARENA2/MAGIC.DEF"), HostEntry::plain_file);
    EXPECT_EQ(host_entry("ARENA2"), HostEntry::directory);
    EXPECT_EQ(host_entry("ARENA2/none"), HostEntry::none);
}

// Passes the bytes with their size, so no terminating zero is written. Unlike dos_fopen, it is
// given names with forward slashes, already spelled as the disk has them.
ReplaceOutcome replace(const std::string& path, const std::string& bytes,
                       ReplaceOptions options = {}) {
    return replace_host_file(path, path.c_str(), options, bytes.data(), bytes.size());
}

TEST_F(WindowsFiles, AReplacementIsWholeAndKeepsWhatTheFileHad) {
    const std::string file = "ARENA2/MAGIC.DEF";
    // A new file put in the old one's place would start without the hidden attribute, so finding
    // it afterwards shows that it was carried over.
    ASSERT_TRUE(SetFileAttributesW(L"ARENA2\\MAGIC.DEF", FILE_ATTRIBUTE_HIDDEN));
    const ReplaceOutcome done = replace(file, "new magic");
    EXPECT_EQ(done.result, ReplaceResult::done) << done.reason;
    EXPECT_FALSE(done.in_place);
    EXPECT_EQ(read_whole_file(file), "new magic");
    EXPECT_TRUE(GetFileAttributesW(L"ARENA2\\MAGIC.DEF") & FILE_ATTRIBUTE_HIDDEN);
    // No hidden file of ours is left beside it.
    WIN32_FIND_DATAW found;
    EXPECT_EQ(FindFirstFileW(L"ARENA2\\.MAGIC.DEF.*", &found), INVALID_HANDLE_VALUE);

    EXPECT_EQ(replace("ARENA2/NEW.DEF", "made").result, ReplaceResult::done);
    EXPECT_EQ(read_whole_file("ARENA2/NEW.DEF"), "made");
    // With keep_existing a file that is already there is an error, EEXIST, and its content stays.
    // Without it the same call would have written "again".
    ReplaceOptions keep;
    keep.keep_existing = true;
    const ReplaceOutcome kept = replace("ARENA2/NEW.DEF", "again", keep);
    EXPECT_EQ(kept.error, EEXIST);
    EXPECT_EQ(read_whole_file("ARENA2/NEW.DEF"), "made");
    EXPECT_EQ(replace("NODIR/X.DEF", "x").reason, "directory not found");
    EXPECT_EQ(replace("ARENA2", "x").reason, "a directory");
}

TEST_F(WindowsFiles, AReadOnlyFileIsRefusedAndStaysAsItWas) {
    ASSERT_TRUE(SetFileAttributesW(L"ARENA2\\readme.txt", FILE_ATTRIBUTE_READONLY));
    const ReplaceOutcome refused = replace("ARENA2/readme.txt", "changed");
    EXPECT_EQ(refused.result, ReplaceResult::not_open);
    EXPECT_EQ(refused.reason, "permission denied");
    EXPECT_EQ(read_whole_file("ARENA2/readme.txt"), "hello world");
    // Windows does not delete a read-only file, so the attribute is taken off again before the
    // scratch directory is left.
    SetFileAttributesW(L"ARENA2\\readme.txt", FILE_ATTRIBUTE_NORMAL);
}

TEST_F(WindowsFiles, AFileWithSeveralLinksIsWrittenInPlace) {
    // Both names now lead to one file. A new file renamed over MAGIC.DEF would part them and leave
    // OTHER.DEF with the old bytes, so the content has to go into the existing file.
    ASSERT_TRUE(CreateHardLinkW(L"ARENA2\\OTHER.DEF", L"ARENA2\\MAGIC.DEF", nullptr));
    const ReplaceOutcome done = replace("ARENA2/MAGIC.DEF", "written in place, longer");
    EXPECT_EQ(done.result, ReplaceResult::done) << done.reason;
    EXPECT_TRUE(done.in_place);
    EXPECT_EQ(read_whole_file("ARENA2/OTHER.DEF"), "written in place, longer");
    // Writing in place must also shorten the file. Without that, "short" over the 24 bytes from
    // before would leave "shorten in place, longer".
    EXPECT_EQ(replace("ARENA2/MAGIC.DEF", "short").result, ReplaceResult::done);
    EXPECT_EQ(read_whole_file("ARENA2/OTHER.DEF"), "short");
}

// Another program holds the file open and lets others read and write it but not rename
// it: the file cannot be renamed over, so it is written in place, and nothing of ours is
// left beside it.
TEST_F(WindowsFiles, AFileHeldOpenAgainstRenamingIsWrittenInPlace) {
    // The share mode leaves out FILE_SHARE_DELETE, which Windows requires of every open handle
    // before the file may be renamed over or deleted.
    const HANDLE held =
        CreateFileW(L"ARENA2\\MAGIC.DEF", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    const ReplaceOutcome done = replace("ARENA2/MAGIC.DEF", "written while held open");
    CloseHandle(held);
    EXPECT_EQ(done.result, ReplaceResult::done) << done.reason;
    EXPECT_TRUE(done.in_place);
    EXPECT_EQ(read_whole_file("ARENA2/MAGIC.DEF"), "written while held open");
    WIN32_FIND_DATAW found;
    EXPECT_EQ(FindFirstFileW(L"ARENA2\\.MAGIC.DEF.*", &found), INVALID_HANDLE_VALUE);
}

TEST_F(WindowsFiles, ASaveThatDidNotFinishIsClearedOnceItsProcessIsGone) {
    // A process number no process has (the system ignores the low two bits).
    dir.write("ARENA2/.MAGIC.DEF.99999996-0.new", "left over");
    dir.write("ARENA2/.MAGIC.DEF.notours.new", "kept");
    // The clearing is a side effect of the next save of the same file. Only a leftover whose name
    // has a process number in the right place is taken; "notours" is no number, so that file
    // stays.
    EXPECT_EQ(replace("ARENA2/MAGIC.DEF", "saved").result, ReplaceResult::done);
    EXPECT_EQ(GetFileAttributesW(L"ARENA2\\.MAGIC.DEF.99999996-0.new"), INVALID_FILE_ATTRIBUTES);
    EXPECT_NE(GetFileAttributesW(L"ARENA2\\.MAGIC.DEF.notours.new"), INVALID_FILE_ATTRIBUTES);
}

TEST_F(WindowsFiles, ContentGatheredFirstReplacesTheFileWhole) {
    // The callback writes the content and tells by its result whether it succeeded. False gives
    // write_failed and leaves the old bytes, as the last check shows; a missing target gives
    // not_open even though the callback would succeed.
    const ReplaceResult result = replace_file_safely(
        "arena2\\magic.def", true, [](FILE* out) { return std::fputs("gathered", out) >= 0; });
    EXPECT_EQ(result, ReplaceResult::done);
    EXPECT_EQ(read_whole_file("ARENA2/MAGIC.DEF"), "gathered");
    EXPECT_EQ(replace_file_safely("arena2\\none.def", true, [](FILE*) { return true; }),
              ReplaceResult::not_open);
    EXPECT_EQ(replace_file_safely("arena2\\magic.def", true, [](FILE*) { return false; }),
              ReplaceResult::write_failed);
    EXPECT_EQ(read_whole_file("ARENA2/MAGIC.DEF"), "gathered");
}

// A name written as given finds its file by the file system's own rule; a name that ends
// in a separator is a directory's, and nothing opens or is written under it.
TEST_F(WindowsFiles, NamesAsGivenAndNamesOfDirectories) {
    // Only the separators change here and the typed case stays, where resolve_dos_path would give
    // "ARENA2/MAGIC.DEF".
    EXPECT_EQ(platform::dos_path_as_named("arena2\\Magic.Def"), "arena2/Magic.Def");
    FILE* f = platform::dos_fopen(platform::dos_path_as_named("arena2\\Magic.Def").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    EXPECT_EQ(platform::resolve_dos_path("arena2\\"), "ARENA2/");
    struct Case {
        const char* path;
        const char* mode;
        int error;
    };
    // The error depends on what the name leads to and on the mode. A file with a separator after
    // it is ENOTDIR and an existing directory EISDIR; a missing name is ENOENT for reading but
    // ENOTDIR for writing, as no file can be made under a directory's name.
    const Case cases[] = {
        {"arena2\\magic.def\\", "rb", ENOTDIR}, {"arena2\\magic.def/", "wb", ENOTDIR},
        {"arena2\\save0\\", "rb", EISDIR},      {"arena2\\new\\", "rb", ENOENT},
        {"arena2\\new\\", "wb", ENOTDIR},
    };
    for (const Case& c : cases) {
        errno = 0;
        EXPECT_EQ(platform::dos_fopen(c.path, c.mode), nullptr) << c.path << " " << c.mode;
        EXPECT_EQ(errno, c.error) << c.path << " " << c.mode;
    }
    for (const char* name : {"ARENA2/MAGIC.DEF/", "ARENA2/SAVE0/", "ARENA2/NEW/"}) {
        const ReplaceOutcome refused = replace(name, "x");
        EXPECT_EQ(refused.result, ReplaceResult::not_open) << name;
        EXPECT_EQ(refused.error, std::string(name) == "ARENA2/SAVE0/" ? EISDIR : ENOTDIR) << name;
    }
    // The refusals must leave no trace: the old content is intact, and no NEW was made.
    EXPECT_EQ(read_whole_file("ARENA2/MAGIC.DEF"), "magic");
    EXPECT_EQ(GetFileAttributesW(L"ARENA2\\NEW"), INVALID_FILE_ATTRIBUTES);
}

// What the console's Ctrl+C does to a save's temporary file: it goes, also while the
// save holds it open, and a file no longer noted stays.
TEST_F(WindowsFiles, TheUnfinishedFileIsDeletedEvenWhileOpen) {
    FILE* f = platform::dos_fopen("ARENA2\\.MAGIC.DEF.1-0.new", "wbx");
    ASSERT_NE(f, nullptr);
    std::fputs("half", f);
    // The file is noted by its absolute path, while the stream is still open and "half" may still
    // sit in its buffer.
    ASSERT_TRUE(platform::note_unfinished_file(root() + "/ARENA2/.MAGIC.DEF.1-0.new"));
    platform::remove_unfinished_file();
    // Windows can keep a deleted file's name until the last handle closes, so the stream is closed
    // before the name is looked for.
    std::fclose(f);
    EXPECT_EQ(GetFileAttributesW(L"ARENA2\\.MAGIC.DEF.1-0.new"), INVALID_FILE_ATTRIBUTES);
    dir.write("ARENA2/kept.new", "whole");
    ASSERT_TRUE(platform::note_unfinished_file(root() + "/ARENA2/kept.new"));
    // Once forgotten, the file is out of reach of remove_unfinished_file, which then has nothing
    // to delete. A finished save needs this order, or its file could still be taken away.
    platform::forget_unfinished_file();
    platform::remove_unfinished_file();
    EXPECT_EQ(read_whole_file("ARENA2/kept.new"), "whole");
}

} // namespace
