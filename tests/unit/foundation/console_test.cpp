// Console queries, centred output, key input and the command dispatcher, on the script
// screen.
#include <fcntl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "foundation/genutil.h"
#include "platform/machine/keycodes.h"
#include "platform/machine/video.h"
#include "platform/script/script.h"
#include "scratch_dir.h"

#if ZARQUEL_HAVE_VTERM
#include <vterm.h>
#endif

namespace {

// Exercises the console queries, centred output, key input and the command dispatcher, checking
// screen cells, return values and captured output. For input tests the keys are queued on a script
// screen before the call that consumes them, and the cells are read back afterwards. Tests of
// standard output run their body in a child process; one gives the child a pseudo-terminal,
// because output to a terminal is placed differently from output to a file. The dispatcher's
// handlers record their calls in one shared vector, which is cleared before each case.
class ConsoleTest : public ::testing::Test {
  protected:
    platform::ScriptScreen screen;
};

TEST_F(ConsoleTest, ScreenSizeAndColours) {
    EXPECT_EQ(get_screenheight(), 25);
    EXPECT_EQ(get_screenwidth(), 80);
    // The height must follow a mode change made after the first query, so it cannot be a value
    // remembered from start-up.
    platform::set_text_mode(50);
    EXPECT_EQ(get_screenheight(), 50);
    // The attribute splits by nibble: 0x4E gives 0x0E for the text and 0x04 for the background.
    platform::set_console_attribute(0x4E);
    EXPECT_EQ(get_textattr(), 0x4E);
    EXPECT_EQ(get_text_color(), 0x0E);
    EXPECT_EQ(get_back_color(), 0x04);
}

TEST_F(ConsoleTest, CellColoursOnTheScreenAndZeroOffIt) {
    uint8_t* cells = platform::text_buffer();
    // A cell is two bytes, character then attribute, and columns and rows count from 1: (2 * 80 +
    // 6) * 2 + 1 = 333.
    cells[((3 - 1) * 80 + (7 - 1)) * 2 + 1] = 0x9C; // column 7, row 3
    // Column 80 of row 25 is the last cell, with its attribute at byte 3999, so both upper limits
    // are inclusive.
    cells[((25 - 1) * 80 + (80 - 1)) * 2 + 1] = 0x21;
    EXPECT_EQ(get_char_textcolor(7, 3), 0x0C);
    // 0x9C has its top bit set; the background keeps all four bits and is not reduced to 0x01.
    EXPECT_EQ(get_char_backcolor(7, 3), 0x09);
    EXPECT_EQ(get_char_textcolor(80, 25), 0x01);
    EXPECT_EQ(get_char_backcolor(80, 25), 0x02);
    // The first four positions miss the screen by one step at each edge; the last two catch index
    // arithmetic done before the range check.
    const short outside[][2] = {{0, 1}, {81, 1}, {1, 0}, {1, 26}, {-5, -5}, {32767, 32767}};
    for (const auto& at : outside) {
        EXPECT_EQ(get_char_textcolor(at[0], at[1]), 0) << at[0] << "," << at[1];
        EXPECT_EQ(get_char_backcolor(at[0], at[1]), 0) << at[0] << "," << at[1];
    }
}

TEST(TextExtent, WidthAndHeightOfLines) {
    // The widest line counts, not the last or the total: the lines measure 2, 3 and 1.
    EXPECT_EQ(w_strlen("ab\ncde\nf"), 3);
    EXPECT_EQ(w_strhgt("ab\ncde\nf"), 3);
    // A newline opens another row even when nothing follows it, so "\n\n" has three rows, while an
    // empty text has none.
    EXPECT_EQ(w_strhgt("ab\n"), 2);
    EXPECT_EQ(w_strlen("ab\n"), 2);
    EXPECT_EQ(w_strlen(""), 0);
    EXPECT_EQ(w_strhgt(""), 0);
    EXPECT_EQ(w_strlen(nullptr), 0);
    EXPECT_EQ(w_strhgt(nullptr), 0);
    EXPECT_EQ(w_strhgt("\n\n"), 3);
}

TEST_F(ConsoleTest, CentredOutputRows) {
    platform::set_console_attribute(0x1F);
    cprintf_centx(3, "%s", "abcd"); // (80 - 4) / 2 + 1 = 39
    EXPECT_EQ(screen.text(39, 3, 4), "abcd");
    EXPECT_EQ(screen.attr_at(39, 3), 0x1F);
    // The cell just left of the text is still blank, which rules out a start one column too early.
    EXPECT_EQ(screen.char_at(38, 3), ' ');
    // The column is (80 - 5) / 2 + 1 = 38: the division rounds down, so an odd-length text leans
    // left.
    cprintf_cent(2, "%d", 12345); // row 25 / 2 + 2 = 14, column 38
    EXPECT_EQ(screen.text(38, 14, 5), "12345");
    cprintf_centxy(2, "xy"); // one more row on a 25-row screen: 15
    EXPECT_EQ(screen.text(40, 15, 2), "xy");
    platform::set_text_mode(50);
    cprintf_centxy(2, "xy"); // 50 / 2 + 2 = 27, without the extra row
    EXPECT_EQ(screen.text(40, 27, 2), "xy");
}

TEST_F(ConsoleTest, AnOverlongCentredTextIsCutAndStartsInColumnOne) {
    // Centring 101 characters on 80 columns would give a start below column 1, hence the clamp to
    // the first column.
    const std::string longer(300, 'w');
    cprintf_centx(2, "%s", longer.c_str());
    // 101 characters from column 1 of row 2: 80 on row 2, 21 wrapped onto row 3.
    EXPECT_EQ(screen.row_text(2), std::string(80, 'w'));
    EXPECT_EQ(screen.row_text(3), std::string(21, 'w') + std::string(59, ' '));
    EXPECT_EQ(screen.row_text(4), std::string(80, ' '));
}

// Standard output to a file has no cursor: blanks lead the text from where the output
// stands, and nothing goes back over what was written before.
TEST(PrintfCentx, CentresOnEightyColumnsOfStandardOutput) {
    const ChildResult child = run_in_child([] {
        std::printf("left");
        printf_centx("%s-%d", "ab", 7);
        std::fflush(stdout);
        std::exit(0);
    });
    // The blanks are (80 - 4) / 2 = 38 for "ab-7" alone. The four characters of "left" are not
    // deducted, so the text ends up starting in column 43.
    EXPECT_EQ(child.out, "left" + std::string(38, ' ') + "ab-7");
    const std::string longer(200, 'q');
    const ChildResult cut = run_in_child([&] {
        printf_centx("%s", longer.c_str());
        std::fflush(stdout);
        std::exit(0);
    });
    EXPECT_EQ(cut.out, std::string(101, 'q'));
}

// What `body` writes to standard output when that is a terminal.
std::string written_to_a_terminal(const std::function<void()>& body) {
    // O_NOCTTY keeps the new terminal from becoming the controlling terminal of the test process.
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return "<no pty>";
    const std::string slave_name = ptsname(master);
    // Pending output has to be flushed before the fork, or the child would inherit a copy of the
    // buffers and write it a second time.
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0) {
        close(master);
        return "<no fork>";
    }
    if (child == 0) {
        const int slave = open(slave_name.c_str(), O_WRONLY | O_NOCTTY);
        // _exit ends the child without running the exit handlers it inherited from the test
        // program.
        if (slave < 0) _exit(98);
        struct termios modes;
        tcgetattr(slave, &modes);
        modes.c_oflag &= ~tcflag_t(OPOST); // the bytes as written
        tcsetattr(slave, TCSANOW, &modes);
        dup2(slave, STDOUT_FILENO);
        close(slave);
        close(master);
        body();
        // _exit does not flush stdio, so without this call buffered text from the body would be
        // lost.
        std::fflush(stdout);
        _exit(0);
    }
    std::string out;
    char buffer[512];
    for (;;) {
        // The output is drained before waitpid, since a child blocked on a full terminal buffer
        // would never exit.
        const ssize_t n = read(master, buffer, sizeof buffer);
        if (n <= 0) break; // EIO once the child has closed its side
        out.append(buffer, std::size_t(n));
    }
    close(master);
    int status = 0;
    waitpid(child, &status, 0);
    return out;
}

// On a terminal the text goes to its column of the cursor's row, and what the row
// already shows stays: the terminal's own picture of the row proves it.
TEST(PrintfCentx, OnATerminalLeavesTheRowLeftOfTheText) {
    const std::string out = written_to_a_terminal([] {
        std::printf("left of it");
        printf_centx("%s-%d", "ab", 7);
    });
    ASSERT_NE(out, "<no pty>");
    ASSERT_NE(out, "<no fork>");
#if ZARQUEL_HAVE_VTERM
    VTerm* vt = vterm_new(25, 80);
    vterm_set_utf8(vt, 1);
    VTermScreen* vts = vterm_obtain_screen(vt);
    vterm_screen_reset(vts, 1);
    vterm_input_write(vt, out.data(), out.size());
    std::string row;
    for (int c = 0; c < 80; ++c) {
        VTermScreenCell cell{};
        vterm_screen_get_cell(vts, VTermPos{0, c}, &cell);
        // A cell that was never written holds 0 and is shown here as a blank, so the row compares
        // as 80 characters.
        row += cell.chars[0] ? char(cell.chars[0]) : ' ';
    }
    vterm_free(vt);
    // 10 + 28 + 4 + 38 = 80: the text starts behind 38 columns, and the words already there count
    // among them.
    EXPECT_EQ(row, "left of it" + std::string(28, ' ') + "ab-7" + std::string(38, ' '));
#else
    // Without an emulator at hand: no blank was written over the row, the text is last.
    EXPECT_EQ(out.find(' ', std::strlen("left of it")), std::string::npos) << out;
    EXPECT_EQ(out.substr(out.size() - 4), "ab-7");
#endif
}

TEST(YesNo, Answers) {
    struct Case {
        const char* keys;
        bool all;
        short answer;
    };
    // The answers are 0 for yes, 1 for no, 2 for Esc and 3 for all. Other keys are skipped until a
    // valid one comes, and "a" is such a key when "all" is not on offer.
    const Case cases[] = {
        {"Y", false, 0},    {"y", false, 0},   {"N", false, 1},  {"n", false, 1},
        {"\x1b", false, 2}, {"qzy", false, 0}, {"ay", false, 0}, {"Y", true, 0},
        {"n", true, 1},     {"\x1b", true, 2}, {"A", true, 3},   {"qa", true, 3},
    };
    for (const Case& c : cases) {
        platform::ScriptScreen screen; // a fresh script: no key of one case is left for the next
        screen.type(c.keys);
        EXPECT_EQ(c.all ? get_yesnoall() : get_yesno(), c.answer) << c.keys;
        // An empty script shows that the skipped keys were consumed along with the answer.
        EXPECT_TRUE(screen.empty()) << c.keys;
    }
}

TEST_F(ConsoleTest, AnExtendedKeyIsNotTakenForALetter) {
    screen.extended(kAltDigit1 + 1, platform::kAlt); // Alt+2 carries the code of "y"
    screen.type("n");
    EXPECT_EQ(get_yesno(), 1);
}

TEST_F(ConsoleTest, LineInputEditsAndEnds) {
    char buffer[11];
    platform::set_cursor_position(5, 4);
    screen.type("abc");
    screen.key(kCharBackspace, kScanBackspace);
    screen.type("Z");
    screen.extended(kScanUp); // Up: ignored, and its code is not a character
    screen.enter();
    EXPECT_TRUE(get_line(buffer, 10));
    EXPECT_STREQ(buffer, "abZ");
    // The fourth cell stays blank: neither Up nor Enter left a character there. Three characters
    // from column 5 put the cursor in column 8.
    EXPECT_EQ(screen.text(5, 4, 4), "abZ ");
    EXPECT_EQ(platform::cursor_x(), 8);

    platform::set_cursor_position(1, 6);
    screen.type("xy");
    screen.esc();
    // Esc makes the result false, yet the buffer still holds the terminated text typed so far.
    EXPECT_FALSE(get_line(buffer, 10));
    EXPECT_STREQ(buffer, "xy");
}

TEST_F(ConsoleTest, LineInputStopsAtMaxWithoutOverrunningTheBuffer) {
    char buffer[6];
    buffer[5] = '#'; // max 4: the input owns bytes 0 to 4 only
    screen.type("abcd");
    // No Enter is queued: the fourth character itself ends the input, and the result is false as
    // it is for Esc.
    EXPECT_FALSE(get_line(buffer, 4));
    EXPECT_STREQ(buffer, "abcd");
    EXPECT_EQ(buffer[5], '#');
    screen.type("z");
    char one[2] = {'#', '#'};
    EXPECT_FALSE(get_line(one, 0));
    EXPECT_STREQ(one, "");
    EXPECT_EQ(one[1], '#');
}

// ---- parse_command --------------------------------------------------------------------

std::vector<std::string> calls;
void on_load(char* argument) {
    // The missing argument gets a visible spelling, because building a string from a null pointer
    // is undefined.
    calls.push_back(std::string("load:") + (argument ? argument : "(null)"));
}
void on_list(char* argument) {
    calls.push_back(std::string("list:") + (argument ? argument : "(null)"));
}

TEST(ParseCommand, FindsTheCommandAndItsArgument) {
    struct Case {
        const char* line;
        boolean result;
        const char* call;
        const char* printed;
    };
    const char* listing = "\n   Possible commands are...\n      load\n      list";
    // Case is ignored and outer blanks are trimmed, but the blank inside "a b" stays. A blank line
    // fails without the listing, while an unknown word prints it.
    const Case cases[] = {
        {"LOAD file.txt", true, "load:file.txt", ""},
        {"lo", true, "load:(null)", ""},
        {"load   ", true, "load:(null)", ""},
        {"  list   a b  ", true, "list:a b", ""},
        {"li", true, "list:(null)", ""},
        {"loadx", true, "load:(null)", ""},
        {"lo file", false, "", listing}, // an abbreviation takes no argument
        {"x", false, "", listing},
        {"   ", false, "", ""},
        {"", false, "", ""},
    };
    for (const Case& c : cases) {
        calls.clear();
        const ChildResult child = run_in_child([&] {
            // The entry with the null name marks the end of the table.
            COMMAND_TYPE table[] = {{"load", on_load}, {"list", on_list}, {nullptr, nullptr}};
            // parse_command takes a char*, so the literal is copied into a writable buffer.
            char line[64];
            std::strcpy(line, c.line);
            const boolean r = parse_command(line, table);
            std::printf("|%d|%s", r, calls.empty() ? "" : calls[0].c_str());
            std::fflush(stdout);
            std::exit(0);
        });
        EXPECT_EQ(child.out, std::string(c.printed) + "|" + std::to_string(c.result) + "|" + c.call)
            << "'" << c.line << "'";
    }
    EXPECT_FALSE(parse_command(nullptr, nullptr));
}

} // namespace
