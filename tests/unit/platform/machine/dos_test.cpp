// DOS paths, files, directory search, drives and the full-disk seam.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "platform/machine/dos.h"
#include "scratch_dir.h"

namespace {

using platform::ffblk;

// "/tmp/x/y" as DOS writes it: "C:\tmp\x\y".
std::string dos_form(const std::string& host) {
    // The path must be absolute, because its leading slash becomes the backslash after "C:". A
    // relative "x/y" would come out as "C:x\y", which names a place under the drive's current
    // directory instead.
    std::string dos = "C:";
    for (char ch : host)
        dos += ch == '/' ? '\\' : ch;
    return dos;
}

// Each test gets a fixture of its own, with a new small ARENA2 tree and the working directory set
// to its parent, so relative names such as "arena2\magic.def" resolve there. The working directory
// and the write limit belong to the whole process, not to the fixture, which is why TearDown puts
// them back.
class DosTest : public ::testing::Test {
  protected:
    ScratchDir dir;
    void SetUp() override {
        // Contents and spelling matter to the tests below: "magic" is compared to show that a
        // refused open changed nothing, the lengths 5 and 11 are expected as found sizes, and the
        // mix of upper and lower case tests the lookup and the sort order.
        dir.write("ARENA2/MAGIC.DEF", "magic");
        dir.write("ARENA2/readme.txt", "hello world");
        dir.write("ARENA2/.hidden", "");
        dir.write("ARENA2/LOCKED.DAT", "x");
        // Taking away all write permission is what makes a search report this file with FA_RDONLY.
        chmod(dir.file("ARENA2/LOCKED.DAT").c_str(), 0444);
        dir.make_dir("ARENA2/SAVE0");
        dir.enter();
    }
    void TearDown() override {
        // Done here and not just in the tests, since a failed ASSERT returns from a test early and
        // a limit left behind would cut the writes of later tests.
        platform::clear_write_failure();
        // Some tests change the working directory and do not change back; this runs before the
        // member `dir` is destroyed.
        dir.leave();
    }
    // Every name a search finds, in the order found.
    static std::vector<std::string> search(const char* pattern, int attributes) {
        std::vector<std::string> names;
        ffblk block;
        // The first nonzero result ends the loop, from findfirst as well as findnext, so a pattern
        // without a match gives an empty list. There is no dos_findclose because a search that
        // runs to its end has released its state.
        for (int r = platform::findfirst(pattern, &block, attributes); r == 0;
             r = platform::findnext(&block)) {
            // The name is copied out because the next findnext fills the same block again.
            names.emplace_back(block.ff_name);
        }
        EXPECT_EQ(block.ff_state, nullptr); // a search that ended let go of its state
        return names;
    }
};

TEST_F(DosTest, PathsMatchEachComponentWithoutRegardToCase) {
    struct Case {
        const char* dos;
        const char* host;
    };
    // A component found on disk takes the disk's spelling and one that is not found keeps its own:
    // "arena2\new.def" becomes "ARENA2/new.def". Doubled separators shrink to one, while "." and
    // ".." stay in the result and are not folded away.
    const Case cases[] = {
        {"arena2\\magic.def", "ARENA2/MAGIC.DEF"},
        {"arena2/Magic.Def", "ARENA2/MAGIC.DEF"},
        {"ARENA2\\\\README.TXT", "ARENA2/readme.txt"},
        {"arena2\\new.def", "ARENA2/new.def"}, // a file about to be made keeps its name
        {"nodir\\magic.def", "nodir/magic.def"},
        {".\\arena2\\save0", "./ARENA2/SAVE0"},
        {"arena2\\save0\\..\\magic.def", "ARENA2/SAVE0/../MAGIC.DEF"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::resolve_dos_path(c.dos), c.host) << c.dos;
}

TEST_F(DosTest, TheExactNameWinsElseTheFirstInSortedOrder) {
    // The three names differ in case alone, so this test needs a host file system that tells them
    // apart.
    dir.write("Case/Data.txt", "1");
    dir.write("Case/data.txt", "2");
    dir.write("Case/DATA.TXT", "3");
    EXPECT_EQ(platform::resolve_dos_path("case\\data.txt"), "Case/data.txt");
    EXPECT_EQ(platform::resolve_dos_path("case\\Data.txt"), "Case/Data.txt");
    // No file is spelled "dATA.txt", so sorting decides: capitals come before small letters in
    // byte order, which gives DATA.TXT, Data.txt, data.txt, and the first of these wins.
    EXPECT_EQ(platform::resolve_dos_path("case\\dATA.txt"), "Case/DATA.TXT");
}

// A name the user gives for a file to be written is that name, exactly: no other file is
// found for it without regard to case, while the separators and the drive are DOS's still.
TEST_F(DosTest, ANameAsNamedKeepsItsCase) {
    dir.write("out/result.def", "old");
    struct Case {
        const char* dos;
        const char* host;
    };
    // The disk plays no part in these results: "arena2\magic.def" stays in small letters although
    // ARENA2/MAGIC.DEF exists. What does change is the form: backslashes turn into slashes,
    // doubled ones shrink to one and "C:" is dropped.
    const Case cases[] = {
        {"out\\RESULT.DEF", "out/RESULT.DEF"}, // result.def stays another file
        {"OUT\\result.def", "OUT/result.def"}, // so does the directory
        {"out\\result.def", "out/result.def"}, // the exact name is the file it names
        {"arena2\\magic.def", "arena2/magic.def"},
        {".\\out\\\\x.json", "./out/x.json"},
        {"C:\\tmp\\X", "/tmp/X"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::dos_path_as_named(c.dos), c.host) << c.dos;
    }
    EXPECT_EQ(platform::resolve_dos_path("out\\RESULT.DEF"), "out/result.def"); // read: found
    // An empty result stands for "no such path", both for an empty name and for a drive other than
    // C:.
    EXPECT_EQ(platform::dos_path_as_named(""), "");
    EXPECT_EQ(platform::dos_path_as_named("A:\\x"), "");
}

// A name that ends in a separator is a directory's: it keeps its slash, and no file opens
// or is made under it, as the system's own tools have it.
TEST_F(DosTest, ANameEndingInASeparatorNamesADirectory) {
    EXPECT_EQ(platform::resolve_dos_path("arena2\\"), "ARENA2/");
    // The slash stays even behind a plain file, so the result cannot be mistaken for the file's
    // own name.
    EXPECT_EQ(platform::resolve_dos_path("arena2\\magic.def/"), "ARENA2/MAGIC.DEF/");
    EXPECT_EQ(platform::dos_path_as_named("new\\\\"), "new/");
    EXPECT_EQ(platform::resolve_dos_path("C:\\"), "/");
    struct Case {
        const char* path;
        const char* mode;
        int error;
    };
    // The error depends on what stands before the separator. A plain file gives ENOTDIR in each
    // mode tried, a directory gives EISDIR even for reading, and a missing name gives ENOENT for
    // reading but ENOTDIR for the modes that would create it.
    const Case cases[] = {
        {"arena2\\magic.def\\", "rb", ENOTDIR},  {"arena2\\magic.def/", "wb", ENOTDIR},
        {"arena2\\magic.def\\", "r+b", ENOTDIR}, {"arena2\\", "rb", EISDIR},
        {"arena2\\save0\\", "wb", EISDIR},       {"arena2\\new\\", "rb", ENOENT},
        {"arena2\\new\\", "wb", ENOTDIR},        {"arena2\\new\\", "ab", ENOTDIR},
    };
    for (const Case& c : cases) {
        // Cleared for each row, so that the number checked comes from this open and not from the
        // row before.
        errno = 0;
        EXPECT_EQ(platform::dos_fopen(c.path, c.mode), nullptr) << c.path << " " << c.mode;
        EXPECT_EQ(errno, c.error) << c.path << " " << c.mode;
    }
    // The "wb" row would have emptied the file had its open gone through to it.
    EXPECT_EQ(read_whole_file(dir.file("ARENA2/MAGIC.DEF")), "magic");
    struct stat st;
    // lstat looks at the name itself, so even a dangling link left there would be noticed.
    EXPECT_NE(lstat(dir.file("ARENA2/new").c_str(), &st), 0);
}

TEST_F(DosTest, DriveAndRootPrefixes) {
    const std::string absolute = dos_form(dir.path()) + "\\arena2\\magic.def";
    EXPECT_EQ(platform::resolve_dos_path(absolute.c_str()), dir.path() + "/ARENA2/MAGIC.DEF");
    // substr(2) cuts off the two characters "C:", here to put a small drive letter in their place
    // and below to leave a path that starts at the root.
    const std::string lower = "c:" + absolute.substr(2);
    EXPECT_EQ(platform::resolve_dos_path(lower.c_str()), dir.path() + "/ARENA2/MAGIC.DEF");
    const std::string rooted = absolute.substr(2); // "\tmp\..."
    EXPECT_EQ(platform::resolve_dos_path(rooted.c_str()), dir.path() + "/ARENA2/MAGIC.DEF");
    EXPECT_EQ(platform::resolve_dos_path("\\"), "/");
    EXPECT_EQ(platform::resolve_dos_path("C:\\"), "/");
    EXPECT_EQ(platform::resolve_dos_path("C:arena2"), "ARENA2"); // the drive's current directory
    EXPECT_EQ(platform::resolve_dos_path("A:\\file"), "");       // no disk in A:
    EXPECT_EQ(platform::resolve_dos_path("D:\\file"), "");
    EXPECT_EQ(platform::resolve_dos_path(""), "");
    EXPECT_EQ(platform::resolve_dos_path(nullptr), "");
}

TEST_F(DosTest, StreamsAreByteExactInTextMode) {
    FILE* out = platform::dos_fopen("arena2\\lines.txt", "wt");
    ASSERT_NE(out, nullptr);
    std::fputs("a\nb\n", out);
    std::fclose(out);
    EXPECT_EQ(read_whole_file(dir.file("ARENA2/lines.txt")), "a\nb\n");
    FILE* in = platform::dos_fopen("ARENA2\\LINES.TXT", "rt");
    ASSERT_NE(in, nullptr);
    char buffer[8] = {};
    // Four bytes are "a", newline, "b", newline. Turning line ends into carriage return and
    // newline, as DOS text mode does, would have made six on disk.
    EXPECT_EQ(std::fread(buffer, 1, sizeof buffer, in), 4u);
    std::fclose(in);
    // "r+b" does not create a file, so this succeeds by finding MAGIC.DEF under its other
    // spelling.
    FILE* both = platform::dos_fopen("arena2\\magic.def", "r+b");
    ASSERT_NE(both, nullptr);
    std::fclose(both);
}

TEST_F(DosTest, FailedOpensSetTheErrorNumberAndItsMessage) {
    errno = 0;
    EXPECT_EQ(platform::dos_fopen("arena2\\missing.def", "rb"), nullptr);
    EXPECT_EQ(platform::dos_errno(), ENOENT);
    EXPECT_STREQ(platform::dos_error_message(ENOENT), "No such file or directory");
    EXPECT_EQ(platform::dos_fopen("A:\\magic.def", "rb"), nullptr);
    EXPECT_EQ(platform::dos_errno(), ENOENT);
    EXPECT_EQ(platform::dos_fopen(nullptr, "rb"), nullptr);
    // Numbers without a message give null, too large or negative alike, so a caller has to check
    // before printing.
    EXPECT_EQ(platform::dos_error_message(99999), nullptr);
    EXPECT_EQ(platform::dos_error_message(-1), nullptr);
}

// A FIFO, a device or a socket is no file: opening one by name fails at once, reading or
// writing (a FIFO would wait for its peer for ever), and changes nothing. The child ends
// by its alarm, and the test fails, if an open waits.
TEST_F(DosTest, OnlyPlainFilesOpenAndNothingWaits) {
    ASSERT_EQ(mkfifo(dir.file("ARENA2/PIPE.DEF").c_str(), 0644), 0);
    // The socket's name appears in the directory through bind; nothing needs to listen or connect
    // for the test.
    const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socket_path = dir.file("ARENA2/SOCK");
    // sun_path is a fixed array, so a long scratch path must stop the test before the copy. The
    // strict comparison leaves room for the terminating zero, which the "+ 1" below copies.
    ASSERT_LT(socket_path.size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, socket_path.c_str(), socket_path.size() + 1);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    const ChildResult r = run_in_child([] {
        // SIGALRM ends the process by default, so a blocked open costs five seconds and not the
        // whole test run.
        alarm(5);
        for (const char* path : {"arena2\\pipe.def", "/dev/null", "/dev/zero", "arena2\\sock"}) {
            for (const char* mode : {"rb", "wb", "r+b", "ab"}) {
                errno = 0;
                FILE* f = platform::dos_fopen(path, mode);
                // The child reports through its output, since a failed EXPECT in it would not be
                // counted in the parent. A line is printed for a wrong error number as well as for
                // an open that succeeded, so the parent expects "done" and nothing else.
                if (f != nullptr || errno != ENXIO) std::printf("%s %s opened\n", path, mode);
                if (f != nullptr) std::fclose(f);
            }
        }
        std::printf("done\n");
    });
    close(listener);
    // An exclusive open fails on any name that is taken, as it would on a file, so that a
    // caller looking for a free name goes on to the next.
    errno = 0;
    // The same FIFO gave ENXIO in the plain modes; with "x" the taken name counts first, hence
    // EEXIST.
    EXPECT_EQ(platform::dos_fopen("arena2\\pipe.def", "wbx"), nullptr);
    EXPECT_EQ(errno, EEXIST);
    EXPECT_TRUE(r.exited) << "an open waited";
    EXPECT_EQ(r.out, "done\n");
    EXPECT_STREQ(platform::dos_error_message(ENXIO), "No such device or address");
}

// A link is followed, unless the caller refuses links: then neither a link to a file
// nor a dangling one is written through, and nothing is created at its end.
TEST_F(DosTest, ALinkIsFollowedUnlessRefused) {
    // A relative link target is read from the link's own directory, so this one leads to
    // ARENA2/MAGIC.DEF.
    ASSERT_EQ(symlink("MAGIC.DEF", dir.file("ARENA2/LINK.DEF").c_str()), 0);
    ASSERT_EQ(symlink("NOWHERE", dir.file("ARENA2/DANGLING").c_str()), 0);
    FILE* f = platform::dos_fopen("arena2\\link.def", "rb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    // The third argument, false, refuses links. Reading is refused like writing, with the same
    // ENXIO that a FIFO or a device gives.
    for (const char* path : {"arena2\\link.def", "arena2\\dangling"}) {
        for (const char* mode : {"rb", "wb", "ab"}) {
            errno = 0;
            EXPECT_EQ(platform::dos_fopen(path, mode, false), nullptr) << path << " " << mode;
            EXPECT_EQ(errno, ENXIO) << path << " " << mode;
        }
    }
    // Following the link with "wb" would have emptied this file, and following the dangling one
    // would have created NOWHERE.
    EXPECT_EQ(read_whole_file(dir.file("ARENA2/MAGIC.DEF")), "magic");
    struct stat st;
    EXPECT_NE(lstat(dir.file("ARENA2/NOWHERE").c_str(), &st), 0);
    // A plain file opens either way; "x" refuses one that exists.
    f = platform::dos_fopen("arena2\\magic.def", "ab", false);
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    // Links are not refused here, yet "x" fails on them all the same: the name itself is taken,
    // even where the link leads nowhere.
    for (const char* taken : {"arena2\\magic.def", "arena2\\link.def", "arena2\\dangling"}) {
        errno = 0;
        EXPECT_EQ(platform::dos_fopen(taken, "wbx"), nullptr) << taken;
        EXPECT_EQ(errno, EEXIST) << taken;
    }
    // The file exists, so EINVAL comes from the mode alone.
    EXPECT_EQ(platform::dos_fopen("arena2\\magic.def", "q"), nullptr);
    EXPECT_EQ(errno, EINVAL);
}

TEST_F(DosTest, SearchFollowsDosAttributesAndWildcards) {
    struct Case {
        const char* pattern;
        int attributes;
        std::vector<std::string> names;
    };
    // Names are expected in byte order: the dot first, then capitals, then small letters, so
    // "readme.txt" follows "SAVE0". The attributes add hidden files or directories to the plain
    // files and do not narrow the result; read-only LOCKED.DAT is found even with 0. A "?" stands
    // for one character here: five of them match MAGIC, four do not.
    const Case cases[] = {
        {"arena2\\*.*", 0, {"LOCKED.DAT", "MAGIC.DEF", "readme.txt"}},
        {"arena2\\*.*",
         platform::FA_DIREC,
         {".", "..", "LOCKED.DAT", "MAGIC.DEF", "SAVE0", "readme.txt"}},
        {"arena2\\*.*", platform::FA_HIDDEN, {".hidden", "LOCKED.DAT", "MAGIC.DEF", "readme.txt"}},
        {"arena2\\*", 0, {"LOCKED.DAT", "MAGIC.DEF", "readme.txt"}},
        {"arena2\\*.def", 0, {"MAGIC.DEF"}},
        {"ARENA2/M?GIC.*", 0, {"MAGIC.DEF"}},
        {"arena2\\?????.DEF", 0, {"MAGIC.DEF"}},
        {"arena2\\????.DEF", 0, {}},
        {"arena2\\save*.*", 0, {}}, // a directory needs the directory attribute
        {"arena2\\save*.*", platform::FA_DIREC, {"SAVE0"}},
        {"arena2\\*.TXT", platform::FA_RDONLY, {"readme.txt"}},
        {"arena2\\", platform::FA_DIREC, {}},
        {"nowhere\\*.*", platform::FA_DIREC, {}},
        {"A:\\*.*", platform::FA_DIREC, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(search(c.pattern, c.attributes), c.names) << c.pattern << " " << c.attributes;
    }
}

TEST_F(DosTest, SearchPatternsWithADirectoryPart) {
    // From inside SAVE0 the ".." of the next pattern leads back to ARENA2.
    ASSERT_EQ(chdir("ARENA2/SAVE0"), 0);
    EXPECT_EQ(search("..\\*.DEF", 0), (std::vector<std::string>{"MAGIC.DEF"}));
    const std::string absolute = dos_form(dir.path()) + "\\ARENA2\\*.DEF";
    EXPECT_EQ(search(absolute.c_str(), 0), (std::vector<std::string>{"MAGIC.DEF"}));
    // The root of the drive has neither "." nor "..".
    const auto root = search("C:\\*.*", platform::FA_DIREC);
    EXPECT_EQ(std::count(root.begin(), root.end(), "."), 0);
    EXPECT_EQ(std::count(root.begin(), root.end(), ".."), 0);
    // Hosts differ, so either name will do. Without this check an empty listing would pass the two
    // counts of zero above.
    EXPECT_NE(std::count(root.begin(), root.end(), "tmp") +
                  std::count(root.begin(), root.end(), "usr"),
              0);
}

TEST_F(DosTest, FoundEntriesCarryAttributesSizeAndPackedTime) {
    std::tm when{};
    // struct tm counts years from 1900 and months from 0, so these lines mean January 1997.
    when.tm_year = 1997 - 1900;
    when.tm_mon = 0;
    when.tm_mday = 15;
    when.tm_hour = 13;
    when.tm_min = 45;
    // An odd second on purpose: DOS stores seconds in steps of two, so 31 is kept as 15, which
    // reads back as 30.
    when.tm_sec = 31;
    // With -1 mktime itself decides about summer time, so the stamp is 13:45:31 in local time, the
    // time the packed fields are expected to show.
    when.tm_isdst = -1;
    const time_t stamp = std::mktime(&when);
    // utimes takes the access time first and the modification time second.
    const struct timeval times[2] = {{stamp, 0}, {stamp, 0}};
    ASSERT_EQ(utimes(dir.file("ARENA2/readme.txt").c_str(), times), 0);
    const struct timeval old_times[2] = {{100, 0}, {100, 0}}; // 1970: before DOS dates
    ASSERT_EQ(utimes(dir.file("ARENA2/MAGIC.DEF").c_str(), old_times), 0);

    struct Case {
        const char* pattern;
        int attributes;
        uint8_t attrib;
        int32_t size;
    };
    // The attributes are built from host facts: a leading dot gives FA_HIDDEN and missing write
    // permission FA_RDONLY, each on top of the FA_ARCH of a file. A directory has FA_DIREC without
    // FA_ARCH, and size 0.
    const Case cases[] = {
        {"arena2\\README.TXT", 0, platform::FA_ARCH, 11},
        {"arena2\\locked.dat", 0, platform::FA_ARCH | platform::FA_RDONLY, 1},
        {"arena2\\save0", platform::FA_DIREC, platform::FA_DIREC, 0},
        {"arena2\\.hidden", platform::FA_HIDDEN, platform::FA_ARCH | platform::FA_HIDDEN, 0},
        {"arena2\\magic.def", 0, platform::FA_ARCH, 5},
    };
    for (const Case& c : cases) {
        ffblk block;
        ASSERT_EQ(platform::findfirst(c.pattern, &block, c.attributes), 0) << c.pattern;
        EXPECT_EQ(block.ff_attrib, c.attrib) << c.pattern;
        EXPECT_EQ(block.ff_fsize, c.size) << c.pattern;
        // One match was read and the search has not reached its end, so its state must be released
        // by hand.
        platform::dos_findclose(&block);
    }
    ffblk block;
    ASSERT_EQ(platform::findfirst("arena2\\readme.txt", &block, 0), 0);
    EXPECT_STREQ(block.ff_name, "readme.txt");
    // The year since 1980 sits from bit 9 up, the month from bit 5 and the day in the low five
    // bits: 17 * 512 + 32 + 15 = 8751.
    EXPECT_EQ(block.ff_fdate, (17 << 9) | (1 << 5) | 15);
    // The hour sits from bit 11 up, the minute from bit 5 and the halved second below: 13 * 2048 +
    // 45 * 32 + 15 = 28079.
    EXPECT_EQ(block.ff_ftime, (13 << 11) | (45 << 5) | 15);
    ASSERT_EQ(platform::findfirst("arena2\\magic.def", &block, 0), 0);
    EXPECT_EQ(block.ff_fdate, (0 << 9) | (1 << 5) | 1); // 1 January 1980, the first DOS date
    // A stamp before 1980 loses its time of day too; it becomes midnight and does not carry over
    // the 100 seconds.
    EXPECT_EQ(block.ff_ftime, 0);
    platform::dos_findclose(&block);
}

TEST_F(DosTest, SearchEndsWithENOENTAndCanBeEndedEarly) {
    ffblk block;
    errno = 0;
    EXPECT_EQ(platform::findfirst("arena2\\*.xyz", &block, 0), -1);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(block.ff_state, nullptr);
    ASSERT_EQ(platform::findfirst("arena2\\*.*", &block, 0), 0);
    EXPECT_NE(block.ff_state, nullptr);
    platform::dos_findclose(&block);
    EXPECT_EQ(block.ff_state, nullptr);
    // A closed block has no state to go on from, and findnext answers as it does at the end of a
    // search.
    EXPECT_EQ(platform::findnext(&block), -1);
    EXPECT_EQ(errno, ENOENT);
    // A second findfirst on a block in use starts afresh.
    ASSERT_EQ(platform::findfirst("arena2\\*.*", &block, 0), 0);
    ASSERT_EQ(platform::findfirst("arena2\\*.def", &block, 0), 0);
    EXPECT_STREQ(block.ff_name, "MAGIC.DEF");
    EXPECT_EQ(platform::findnext(&block), -1);
    // Asked again after the end, findnext gives the same answer.
    EXPECT_EQ(platform::findnext(&block), -1);
}

TEST_F(DosTest, CurrentDirectoryInDosForm) {
    char cwd[512];
    ASSERT_EQ(platform::dos_chdir("arena2\\save0"), 0);
    ASSERT_TRUE(platform::dos_getcwd(cwd, sizeof cwd));
    // The system reports the working directory with links resolved, so the scratch path, which may
    // pass through a link, is resolved before comparing.
    char* real = realpath(dir.path().c_str(), nullptr);
    ASSERT_NE(real, nullptr);
    const std::string expected = dos_form(real) + "\\ARENA2\\SAVE0";
    // realpath allocates the result when given a null buffer, and the caller has to free it.
    std::free(real);
    EXPECT_EQ(std::string(cwd), expected);
    ASSERT_EQ(platform::dos_chdir(".."), 0);
    ASSERT_TRUE(platform::dos_getcwd(cwd, sizeof cwd));
    // The six characters cut off are "\SAVE0".
    EXPECT_EQ(std::string(cwd), expected.substr(0, expected.size() - 6));

    // Room for five characters and the terminating zero, so a longer path is cut after its fifth
    // character and still ends properly.
    char small[6];
    errno = 0;
    EXPECT_FALSE(platform::dos_getcwd(small, sizeof small)); // cut, and told so
    EXPECT_EQ(errno, ERANGE);
    EXPECT_STREQ(small, expected.substr(0, 5).c_str());
    EXPECT_FALSE(platform::dos_getcwd(nullptr, 10));

    ASSERT_EQ(platform::dos_chdir("C:\\"), 0);
    ASSERT_TRUE(platform::dos_getcwd(cwd, sizeof cwd));
    // The root keeps its backslash, because "C:" alone would mean the drive's current directory.
    EXPECT_STREQ(cwd, "C:\\");
    EXPECT_EQ(platform::dos_chdir("A:\\"), -1);
    EXPECT_EQ(platform::dos_chdir("no\\such\\dir"), -1);
    EXPECT_EQ(errno, ENOENT);
}

TEST(DosDrives, OnlyCIsCurrentAndThreeDrivesExist) {
    EXPECT_EQ(platform::getdisk(), 2);
    EXPECT_EQ(platform::dos_drive_count(), 3);
    // Drives count from 0 for A:, so 2 is C:. Whatever is asked for, even 25 or -1, setdisk
    // returns the number of drives and C: stays current.
    for (int drive : {0, 1, 2, 3, 25, -1}) {
        EXPECT_EQ(platform::setdisk(drive), 3) << drive;
        EXPECT_EQ(platform::getdisk(), 2) << drive;
    }
}

TEST_F(DosTest, AFullDiskFailsWritesPastTheLimit) {
    // Ten bytes of room for each stream opened for writing from here on; the count is per stream,
    // not for the disk as a whole.
    platform::inject_write_failure(10);
    FILE* out = platform::dos_fopen("arena2\\save.dat", "wb");
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(std::fwrite("12345678", 1, 8, out), 8u);
    // This flush brings eight bytes to the file and leaves room for two.
    EXPECT_EQ(std::fflush(out), 0);
    EXPECT_EQ(std::fwrite("abcdefgh", 1, 8, out), 8u); // buffered: the failure shows on flush
    errno = 0;
    // Eight more bytes would make sixteen. The two that fit, "ab", still reach the file, and the
    // rest fails with ENOSPC.
    EXPECT_NE(std::fflush(out), 0);
    EXPECT_EQ(errno, ENOSPC);
    EXPECT_TRUE(std::ferror(out));
    std::fclose(out);
    EXPECT_EQ(read_whole_file(dir.file("ARENA2/save.dat")), "12345678ab");

    // Reading is not touched, and every new writing stream gets the same room.
    FILE* in = platform::dos_fopen("arena2\\magic.def", "rb");
    ASSERT_NE(in, nullptr);
    char bytes[8] = {};
    EXPECT_EQ(std::fread(bytes, 1, sizeof bytes, in), 5u);
    std::fclose(in);
    FILE* again = platform::dos_fopen("arena2\\other.dat", "wb");
    ASSERT_NE(again, nullptr);
    // Without a buffer the limit shows in the call that crosses it: ten bytes fit exactly, and the
    // eleventh makes fputc itself return EOF.
    std::setvbuf(again, nullptr, _IONBF, 0);
    EXPECT_EQ(std::fwrite("0123456789", 1, 10, again), 10u);
    EXPECT_EQ(std::fputc('x', again), EOF);
    std::fclose(again);

    platform::clear_write_failure();
    FILE* free_again = platform::dos_fopen("arena2\\save.dat", "wb");
    ASSERT_NE(free_again, nullptr);
    // Far more than the old limit, so one still in force would show as a failed write or close or
    // as a shorter file.
    const std::string big(100000, 'b');
    EXPECT_EQ(std::fwrite(big.data(), 1, big.size(), free_again), big.size());
    EXPECT_EQ(std::fclose(free_again), 0);
    EXPECT_EQ(read_whole_file(dir.file("ARENA2/save.dat")), big);
}

TEST_F(DosTest, AFullDiskStreamStillSeeksAndReadsBack) {
    // The limit is set high enough not to be reached; what is tested is that a stream opened under
    // a limit can still seek, read and write.
    platform::inject_write_failure(1000);
    FILE* both = platform::dos_fopen("arena2\\magic.def", "r+b");
    ASSERT_NE(both, nullptr);
    ASSERT_EQ(std::fseek(both, 2, SEEK_SET), 0);
    EXPECT_EQ(std::fputc('G', both), 'G');
    // C requires a seek or flush between writing and reading on one stream; this one also passes
    // the buffered "G" on before the read.
    ASSERT_EQ(std::fseek(both, 0, SEEK_SET), 0);
    char bytes[8] = {};
    EXPECT_EQ(std::fread(bytes, 1, sizeof bytes, both), 5u);
    // The buffer starts as eight zeros and five bytes were read, so it is a terminated string.
    // Offset 2 is the "g" of "magic".
    EXPECT_STREQ(bytes, "maGic");
    ASSERT_EQ(std::fseek(both, 0, SEEK_END), 0);
    // The write replaced a byte inside the file, so the length is still 5.
    EXPECT_EQ(std::ftell(both), 5);
    std::fclose(both);
}

} // namespace
