// The log file, allocation, openfile and the fatal report.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "foundation/genutil.h"
#include "foundation/host_file.h"
#include "memory_limit.h"
#include "platform/machine/clock.h"
#include "platform/machine/dos.h"
#include "platform/machine/heap.h"
#include "platform/machine/video.h"
#include "platform/script/script.h"
#include "restricted.h"
#include "scratch_dir.h"

namespace {

// Lines of a text, without their line ends.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // A line end closes a line and does not start another, so "a\nb\n" gives two entries, an empty
    // text gives none, and a blank line in the middle is kept as an empty entry.
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        // A last piece without a line end still counts as a line, so the line counts in the tests
        // below also notice half-written text.
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// Whether `text` is `pattern` where every "#" in the pattern stands for a number (digits,
// perhaps after a minus sign).
bool like(const std::string& text, const std::string& pattern) {
    // The index t walks the text while p walks the pattern. A plain character moves both by one,
    // while a "#" takes the whole run of digits, so "Mem = # (#)" matches "Mem = 640 (12)".
    std::size_t t = 0;
    for (std::size_t p = 0; p < pattern.size(); ++p) {
        if (pattern[p] != '#') {
            if (t >= text.size() || text[t] != pattern[p]) return false;
            ++t;
            continue;
        }
        if (t < text.size() && text[t] == '-') ++t;
        const std::size_t digits = t;
        while (t < text.size() && text[t] >= '0' && text[t] <= '9')
            ++t;
        // A "#" needs at least one digit. A lone minus sign or nothing at all is no match.
        if (t == digits) return false;
    }
    // The whole text has to be used up. Anything left after the end of the pattern makes the match
    // fail.
    return t == text.size();
}

// The log is global state, so each test starts and ends with it closed. The manual clock makes the
// stamps predictable, and entering the scratch directory lets the tests use bare file names.
class LogTest : public ::testing::Test {
  protected:
    ScratchDir dir;
    void SetUp() override {
        platform::use_manual_clock(true);
        dir.enter();
    }
    void TearDown() override {
        // Closing comes first, while the clock is still manual, so the closing line gets a
        // predictable stamp. A test that has already closed its log loses nothing, because a
        // second close writes no line.
        close_log_file();
        dir.leave();
        platform::use_manual_clock(false);
    }
    // Reads the file by its path on disk, usually while the log is still open, so a test sees just
    // what has really been written out.
    std::string log_text(const char* name = "zarquel.log") {
        return read_whole_file(dir.file(name));
    }
};

TEST_F(LogTest, FirstLineNamesTheFileAndTodaysDateUnpadded) {
    open_log_file("zarquel.log");
    ASSERT_TRUE(log_file_open);
    const platform::Date d = platform::today();
    const auto lines = lines_of(log_text());
    ASSERT_EQ(lines.size(), 1u);
    // The manual clock stands at noon.
    EXPECT_EQ(lines[0], "12:00:00.00 - Opened Log File zarquel.log on " + std::to_string(d.day) +
                            "/" + std::to_string(d.month) + "/" + std::to_string(d.year));
}

TEST_F(LogTest, EveryLineIsOnDiskWhenTheCallReturns) {
    open_log_file("zarquel.log");
    // Counted from noon. The last field of the stamp is hundredths of a second, so the 60 ms at
    // the end show as ".06".
    platform::advance_clock(3 * 3600 * 1000 + 4 * 60 * 1000 + 5 * 1000 + 60); // 15:04:05.06
    write_log_entry("value %d and %s", 42, "text");
    const auto lines = lines_of(log_text());
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], "15:04:05.06 - value 42 and text");
}

// Before ten o'clock the hour is one digit after a blank, never a leading zero; the
// manual clock starts at noon and wraps at midnight.
TEST_F(LogTest, HoursBeforeTenArePaddedByABlank) {
    open_log_file("zarquel.log");
    // The advances add up, each starting where the one before stopped. Noon plus 12 hours is
    // midnight; 9:05:07.080 plus 54 min 52.910 s is 9:59:59.990; the last 10 ms carry through
    // every field to 10:00:00.00.
    const struct {
        unsigned advance_ms;
        const char* line;
    } steps[] = {
        {12 * 3600 * 1000, " 0:00:00.00 - midnight"},
        {9 * 3600 * 1000 + 5 * 60 * 1000 + 7 * 1000 + 80, " 9:05:07.08 - morning"},
        {54 * 60 * 1000 + 52 * 1000 + 910, " 9:59:59.99 - last before ten"},
        {10, "10:00:00.00 - ten"},
    };
    std::vector<std::string> want = {};
    for (const auto& step : steps) {
        platform::advance_clock(step.advance_ms);
        // The message is taken from the expected line itself: the first "-" ends the stamp, and
        // two characters further the text begins.
        write_log_entry("%s", std::strchr(step.line, '-') + 2);
        want.push_back(step.line);
    }
    auto lines = lines_of(log_text());
    // The opening line and one for each of the four steps.
    ASSERT_EQ(lines.size(), 5u);
    lines.erase(lines.begin()); // the opening line
    EXPECT_EQ(lines, want);
}

TEST_F(LogTest, StampsComeFromTheClockWithTheHourPaddedByABlank) {
    // Goes back to the real clock, so only the shape of the stamp can be checked and not its
    // value.
    platform::use_manual_clock(false);
    open_log_file("zarquel.log");
    write_log_entry("now");
    const auto lines = lines_of(log_text());
    ASSERT_EQ(lines.size(), 2u);
    // Before ten o'clock the hour is " 9", never "09".
    const std::string& line = lines[1];
    // Eleven characters of stamp, three for " - " and three for "now".
    ASSERT_EQ(line.size(), 17u) << line;
    EXPECT_TRUE(line[0] == ' ' || line[0] == '1' || line[0] == '2') << line;
    // The first column is left out because it may be a blank, which "#" does not accept.
    EXPECT_TRUE(like(line.substr(1), "#:#:#.# - now")) << line;
    // "#" takes a number of any length, so the pattern alone does not prove two-digit fields.
    // These are the digit columns of "hh:mm:ss.cc" after the first; columns 2, 5 and 8 hold the
    // separators.
    for (std::size_t at : {1u, 3u, 4u, 6u, 7u, 9u, 10u})
        EXPECT_TRUE(std::isdigit(line[at])) << line;
}

TEST_F(LogTest, NothingIsWrittenBeforeTheLogOpensOrForANullFormat) {
    write_log_entry("too early %d", 1);
    EXPECT_FALSE(log_file_open);
    open_log_file("zarquel.log");
    write_log_entry(nullptr);
    // Just the opening line. The early entry is dropped and not kept for later, and the null
    // format adds no line, not even a bare stamp.
    EXPECT_EQ(lines_of(log_text()).size(), 1u);
}

TEST_F(LogTest, ReopeningClosesTheFirstLogWithItsClosingLine) {
    open_log_file("first.log");
    open_log_file("second.log");
    const auto first = lines_of(log_text("first.log"));
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[1], "12:00:00.00 - Closing log file...");
    const auto second = lines_of(log_text("second.log"));
    // The closing line went to the first log alone; the second starts afresh with its own opening
    // line.
    ASSERT_EQ(second.size(), 1u);
    EXPECT_NE(second[0].find("Opened Log File second.log on "), std::string::npos);
}

TEST_F(LogTest, ClosingTwiceWritesOneClosingLine) {
    open_log_file("zarquel.log");
    close_log_file();
    close_log_file();
    EXPECT_FALSE(log_file_open);
    EXPECT_EQ(log_file, nullptr);
    const auto lines = lines_of(log_text());
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], "12:00:00.00 - Closing log file...");
}

TEST_F(LogTest, ALogThatCannotBeCreatedStaysClosed) {
    open_log_file("no-such-dir/zarquel.log");
    EXPECT_FALSE(log_file_open);
    EXPECT_EQ(log_open_error(), ENOENT);
    write_log_entry("dropped");
    // The failed open must not stand in the way of a later one, and success sets the stored error
    // back to 0.
    open_log_file("zarquel.log");
    EXPECT_TRUE(log_file_open);
    EXPECT_EQ(log_open_error(), 0);
}

// A log that cannot be written is no log, and says why: what the caller tells the user.
// Each case in a child, where the place cannot be written.
TEST_F(LogTest, ALogThatCannotBeWrittenStaysClosedAndSaysWhy) {
    // Runs in a child process, whose variables the parent cannot see, so the outcome is printed
    // and compared as text.
    const auto open_and_say = [] {
        open_log_file("zarquel.log");
        std::printf("open %d: %s\n", log_file_open,
                    log_file_open ? ""
                                  : unwritable_reason("zarquel.log", log_open_error()).c_str());
    };
    // A full disk takes the file but not its first line.
    ChildResult r = run_in_child([&] {
        // Set inside the child, so the failure ends with it and the later cases write normally.
        platform::inject_write_failure(0);
        open_and_say();
    });
    EXPECT_EQ(r.out, "open 0: disk full\n");
    EXPECT_EQ(log_text(), "");
    // The failed open left an empty file behind. It has to go, or the next case would find an
    // existing log where it wants to test creating one.
    std::filesystem::remove(dir.file("zarquel.log"));
    // A directory that takes no new file.
    ASSERT_EQ(chmod(dir.path().c_str(), 0555), 0);
    // Root is not held back by permission bits, so this case runs as an ordinary user.
    r = as_plain_user(dir, open_and_say);
    // The mode is restored before the checks, so that a failing check cannot leave the directory
    // locked for the clean-up.
    ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
    EXPECT_EQ(r.out, "open 0: directory is not writable\n");
    EXPECT_FALSE(std::filesystem::exists(dir.file("zarquel.log")));
    // An immutable log, and an immutable directory.
    dir.write("zarquel.log", "last run\n");
    // The two cases above have already been checked by now; a skip here gives up just the
    // immutable ones.
    if (!set_immutable(dir.file("zarquel.log"), true))
        GTEST_SKIP() << "the immutable attribute needs root and a file system that has it";
    r = run_in_child(open_and_say);
    // Cleared as soon as the child is done: an immutable file can be neither removed nor written,
    // not even by root.
    set_immutable(dir.file("zarquel.log"), false);
    EXPECT_EQ(r.out, "open 0: file is immutable\n");
    EXPECT_EQ(log_text(), "last run\n");
    std::filesystem::remove(dir.file("zarquel.log"));
    ASSERT_TRUE(set_immutable(dir.path(), true));
    r = run_in_child(open_and_say);
    set_immutable(dir.path(), false);
    EXPECT_EQ(r.out, "open 0: directory is immutable\n");
    EXPECT_FALSE(std::filesystem::exists(dir.file("zarquel.log")));
}

// Only a plain file of that name is the log. A link in its place (to a file the user
// holds dear, or to nothing yet), a FIFO, a device or a directory is left as it is, and
// the program goes on without a log; the child's alarm ends it if the open waits.
TEST_F(LogTest, OnlyAPlainFileBecomesTheLog) {
    dir.write("precious", "precious\n");
    // The link targets are relative and resolve in the scratch directory, which SetUp has entered.
    // "precious" exists and "created" does not, so the two links cover overwriting a file and
    // creating one.
    const struct {
        const char* what;
        std::function<int()> make;
    } cases[] = {
        {"link to a file", [] { return symlink("precious", "zarquel.log"); }},
        {"dangling link", [] { return symlink("created", "zarquel.log"); }},
        {"FIFO", [] { return mkfifo("zarquel.log", 0644); }},
        {"device", [] { return symlink("/dev/null", "zarquel.log"); }},
        {"directory", [] { return mkdir("zarquel.log", 0755); }},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(c.make(), 0) << c.what;
        const ChildResult r = run_in_child([] {
            alarm(5);
            open_log_file("zarquel.log");
            write_log_entry("a line");
            std::printf("open %d\n", log_file_open);
        });
        EXPECT_EQ(r.out, "open 0\n") << c.what;
        // Removes the link itself and not what it points to, which clears the name for the next
        // case.
        std::filesystem::remove("zarquel.log");
    }
    // Checked after all the cases: an open that followed a link would have emptied or extended
    // "precious", or brought "created" into being.
    EXPECT_EQ(read_whole_file(dir.file("precious")), "precious\n");
    EXPECT_FALSE(std::filesystem::exists(dir.file("created")));
}

TEST_F(LogTest, AtExitTheLogEndsWithOneClosingLine) {
    // Two opens register the closing twice; the second call finds the log closed.
    const ChildResult child = run_in_child([] {
        open_log_file("one.log");
        open_log_file("two.log");
        write_log_entry("last words");
        // std::exit runs the functions registered for exit, and the closing line depends on them.
        // The status 1 shows that they leave the caller's status alone.
        std::exit(1);
    });
    ASSERT_TRUE(child.exited);
    EXPECT_EQ(child.status, 1);
    const auto lines = lines_of(log_text("two.log"));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1], "12:00:00.00 - last words");
    EXPECT_EQ(lines[2], "12:00:00.00 - Closing log file...");
}

TEST_F(LogTest, OpenfileFindsTheGamesCapitalisedFileAndLogsTheAttempt) {
    dir.write("ARENA2/MAGIC.DEF", "magic");
    open_log_file("zarquel.log");
    // Both the case and the separator differ from the file on disk. The log line below keeps the
    // name as it was asked for, not as it was found.
    FILE* file = openfile("arena2\\magic.def", "rb", false);
    ASSERT_NE(file, nullptr);
    char bytes[8] = {};
    // Five of the eight zeroed bytes are filled, so the rest end the string for the comparison
    // that follows.
    EXPECT_EQ(std::fread(bytes, 1, sizeof bytes, file), 5u);
    EXPECT_STREQ(bytes, "magic");
    std::fclose(file);
    const auto lines = lines_of(log_text());
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], "12:00:00.00 - Attempting to open file 'arena2\\magic.def' in mode 'rb'");
}

TEST_F(LogTest, OpenfileFailureIsLoggedWithTheHeapFigures) {
    open_log_file("zarquel.log");
    // Cleared first, so that ENOENT below can only come from this call.
    errno = 0;
    EXPECT_EQ(openfile("missing.dat", "rb", false), nullptr);
    EXPECT_EQ(errno, ENOENT); // the failure's own number survives the logging
    const auto lines = lines_of(log_text());
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1], "12:00:00.00 - Attempting to open file 'missing.dat' in mode 'rb'");
    EXPECT_TRUE(like(lines[2], "12:00:00.00 -      Failed to open file missing.dat, Mem = # (#)"))
        << lines[2];
}

TEST_F(LogTest, FatalOpenfileFailureEndsInTheFileReport) {
    const ChildResult child = run_in_child([] {
        platform::ScriptScreen screen;
        open_log_file("zarquel.log");
        // The "%s" inside the name would be taken as a conversion if the name were ever used as a
        // format. The report must show it unchanged.
        openfile("100%sure.dat", "rb", true);
    });
    ASSERT_TRUE(child.exited);
    EXPECT_EQ(child.status, 0);
    // rfind with position 0 tests for a prefix. The banner has no line end of its own, so the
    // report's first sentence follows it directly.
    EXPECT_EQ(child.out.rfind("FILEUTIL v0.20 - January 1997, the Zarquel developersAn error has "
                              "occured.  You should record this information along with\n",
                              0),
              0u)
        << child.out;
    EXPECT_NE(child.out.find("BUG: Bad filename or file does not exist\n"
                             "    Filename = '100%sure.dat'\n   Mode = 'rb'\n\n\n"),
              std::string::npos)
        << child.out;
    const auto lines = lines_of(log_text());
    // Opening, attempt and closing. Unlike the non-fatal failure, the fatal one logs no "Failed to
    // open" line, since the report takes its place.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[2], "12:00:00.00 - Closing log file...");
}

TEST_F(LogTest, TheFileReportEscapesTheBytesOfAName) {
    // A name that steers the terminal reaches it escaped, never raw.
    const ChildResult child = run_in_child([] {
        platform::ScriptScreen screen;
        openfile("evil\x1b[2J\x01\xff.dat", "rb", true);
    });
    ASSERT_TRUE(child.exited);
    EXPECT_NE(child.out.find("    Filename = 'evil\\x1B[2J\\x01\\xFF.dat'\n"), std::string::npos)
        << child.out;
    EXPECT_EQ(child.out.find('\x1b'), std::string::npos);
}

// ---- create_ptr -----------------------------------------------------------------------

TEST(CreatePtr, CopiesTheTextAndFreesTheOldOne) {
    char* text = create_ptr("first", nullptr);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "first");
    text = create_ptr("second text", text);
    EXPECT_STREQ(text, "second text");
    // The cast selects the overload for texts. A null text gives null back, so nothing is left to
    // free at the end.
    text = create_ptr(static_cast<const char*>(nullptr), text);
    EXPECT_EQ(text, nullptr);
}

TEST(CreatePtr, ReplacingATextWithItselfKeepsIt) {
    char* text = create_ptr("same", nullptr);
    text = create_ptr(text, text);
    EXPECT_STREQ(text, "same");
    // The new text lies inside the old block, so the copy has to be made before the old block is
    // freed. "same" from its third character on is "me".
    text = create_ptr(text + 2, text);
    EXPECT_STREQ(text, "me");
    std::free(text);
}

TEST(CreatePtr, BlocksAreAllZero) {
    // The cast selects the overload that takes a size in bytes instead of a text.
    char* block = create_ptr(static_cast<unsigned short>(5000), nullptr);
    ASSERT_NE(block, nullptr);
    for (int i = 0; i < 5000; ++i)
        ASSERT_EQ(block[i], 0) << "byte " << i;
    // Size zero gives null and, like a null text, leaves nothing to free.
    block = create_ptr(static_cast<unsigned short>(0), block);
    EXPECT_EQ(block, nullptr);
}

// ---- The fatal report -----------------------------------------------------------------

const char kReportHead[] = "An error has occured.  You should record this information along with\n"
                           "conditions before the crash (filenames, actions, etc...), system info\n"
                           "(CPU type, OS, memory, etc...) and send a bug report to...\n"
                           "                 the Zarquel developers, see README.md\n\n";

TEST(Bug, ReportsWithTheSystemErrorAndEndsWithStatusZero) {
    const ChildResult child = run_in_child([] {
        platform::ScriptScreen screen;
        // Set directly before the call, because the report prints the errno it finds.
        errno = ENOENT;
        bug("Something broke", "value %d of %s", 7, "x");
    });
    ASSERT_TRUE(child.exited);
    EXPECT_EQ(child.status, 0);
    ASSERT_EQ(child.out.rfind(kReportHead, 0), 0u) << child.out;
    // sizeof counts the terminating zero, so one less is the length of the head, and the rest of
    // the output starts there.
    EXPECT_TRUE(like(child.out.substr(sizeof kReportHead - 1),
                     "farheapcheck() = #   farcoreleft = #\n"
                     "System Error Code = No such file or directory (2)\n\n"
                     "BUG: Something broke\n"
                     "    value 7 of x\n\n\n"))
        << child.out;
    EXPECT_NE(child.out.find("farheapcheck() = 2   "), std::string::npos) << child.out;
}

TEST(Bug, UnknownErrorNumberAndNullDetailPrintNeitherLine) {
    const ChildResult child = run_in_child([] {
        platform::ScriptScreen screen;
        errno = 99999;
        bug("Plain", nullptr);
    });
    ASSERT_TRUE(child.exited);
    EXPECT_EQ(child.status, 0);
    EXPECT_EQ(child.out.find("System Error Code"), std::string::npos) << child.out;
    // The line end of the title is followed at once by the three that close a report, which leaves
    // no room for a detail line.
    const std::string tail = "\nBUG: Plain\n\n\n\n";
    ASSERT_GE(child.out.size(), tail.size());
    EXPECT_EQ(child.out.substr(child.out.size() - tail.size()), tail) << child.out;
    EXPECT_EQ(child.out.find("\n    "), child.out.find("\n                 the Zarquel"))
        << child.out; // the contact line is the only one that starts with blanks
}

TEST(Bug, AnOverlongFileDetailIsCutTo101Characters) {
    const std::string name(300, 'n');
    const ChildResult child = run_in_child([&] {
        platform::ScriptScreen screen;
        file_bug("Too long", "Filename = '%s'", name.c_str());
    });
    ASSERT_TRUE(child.exited);
    EXPECT_EQ(child.status, 0);
    // "Filename = '" takes 12 of the 101 characters, so 89 of the 300 letters remain and the
    // closing quote is cut off too. The four blanks before the detail are not counted.
    const std::string expected =
        "BUG: Too long\n    Filename = '" + std::string(101 - 12, 'n') + "\n\n\n";
    ASSERT_GE(child.out.size(), expected.size());
    EXPECT_EQ(child.out.substr(child.out.size() - expected.size()), expected) << child.out;
}

TEST(Bug, ExitTimeFunctionsRunSoTheLogCloses) {
    ScratchDir dir;
    const std::string path = dir.file("zarquel.log");
    const ChildResult child = run_in_child([&] {
        platform::ScriptScreen screen;
        // This test has no fixture: the scratch directory is not entered, so the log is opened by
        // its path, and the clock is not made manual, so the check below leaves out the stamp.
        open_log_file(path.c_str());
        bug("Out of luck", nullptr);
    });
    ASSERT_TRUE(child.exited);
    EXPECT_EQ(child.status, 0);
    const auto lines = lines_of(read_whole_file(path));
    ASSERT_EQ(lines.size(), 2u);
    // bug itself writes nothing to the log; its only line comes from the exit.
    EXPECT_NE(lines[1].find(" - Closing log file..."), std::string::npos) << lines[1];
}

// Prints the number of rows and the top left cell, whose character comes first in the buffer and
// its attribute second.
void print_screen_state() {
    std::printf("[rows=%d cell=%c attr=%02X]", platform::text_mode_rows(),
                platform::text_buffer()[0], platform::text_buffer()[1]);
}

TEST(Bug, LeavesTheTallModeAndClearsTheScreenFirst) {
    const ChildResult child = run_in_child([] {
        platform::ScriptScreen screen;
        // Sets up a state unlike the expected one in each value: tall mode, attribute 4F and an
        // "X" in the corner. The report has to bring back 25 rows, a blank and attribute 07.
        platform::set_text_mode(platform::kTallRows);
        platform::set_console_attribute(0x4F);
        platform::console_write("X", 1);
        std::atexit(print_screen_state); // runs on the exit that the report takes
        bug("Mode", nullptr);
    });
    ASSERT_TRUE(child.exited);
    EXPECT_EQ(child.status, 0);
    const std::string tail = "BUG: Mode\n\n\n\n[rows=25 cell=  attr=07]";
    ASSERT_GE(child.out.size(), tail.size());
    EXPECT_EQ(child.out.substr(child.out.size() - tail.size()), tail) << child.out;
}

} // namespace

namespace {

TEST(CreatePtr, ExhaustedMemoryEndsInTheReport) {
#if defined(ZARQUEL_TEST_SANITIZED)
    GTEST_SKIP() << "the sanitizer's allocator cannot be capped";
#else
    const ChildResult child = run_in_child([] {
        platform::ScriptScreen screen;
        // Leaves room for 32 MiB more, about 559 blocks of 60000 bytes. Status 98 tells a limit
        // that could not be set from the report's status 0.
        if (!limit_memory_to_current_plus(32ul << 20)) std::exit(98);
        // The blocks are dropped on purpose to use up the memory. The count is only an upper
        // bound, as the report ends the child long before it is reached.
        for (long i = 0; i < 1000000; ++i)
            create_ptr(static_cast<unsigned short>(60000), nullptr);
    });
    ASSERT_TRUE(child.exited);
    EXPECT_EQ(child.status, 0);
    EXPECT_NE(child.out.find("BUG: Could not allocate memory for pointer!\n"
                             "    create_ptr() - *temp_ptr (60000)\n\n\n"),
              std::string::npos)
        << child.out;
#endif
}

} // namespace

namespace {

// Runs while the first report is already ending the program, so bug is entered a second time
// during the exit.
void report_again() {
    bug("Second", nullptr);
}

TEST(Bug, AReportFromAnExitTimeFunctionEndsTheProgramQuietly) {
    const ChildResult child = run_in_child([] {
        platform::ScriptScreen screen;
        std::atexit(report_again);
        bug("First", nullptr);
    });
    ASSERT_TRUE(child.exited);
    EXPECT_EQ(child.status, 0);
    EXPECT_NE(child.out.find("BUG: First\n"), std::string::npos) << child.out;
    // The second call must neither print nor change the status, and must not start another round
    // of exit functions that never ends.
    EXPECT_EQ(child.out.find("BUG: Second"), std::string::npos) << child.out;
}

} // namespace
