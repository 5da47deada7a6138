// Console queries, centred output, key input and the command dispatcher, on the script
// screen.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/genutil.h"
#include "platform/keycodes.h"
#include "platform/script.h"
#include "platform/video.h"
#include "scratch_dir.h"

namespace {

// Checks the text console helpers by setting up a scripted screen, calling a helper and reading
// back cells, colours or return values. Tests that read keys queue them on the screen before the
// call, because the helper takes its input from that queue. Helpers that print to standard output
// run in a child process, and the captured text is compared. Columns and rows count from 1, column
// first, and the fixture gives each of its tests a new screen.
class ConsoleTest : public ::testing::Test {
  protected:
    platform::ScriptScreen screen;
};

TEST_F(ConsoleTest, ScreenSizeAndColours) {
    EXPECT_EQ(get_screenheight(), 25);
    EXPECT_EQ(get_screenwidth(), 80);
    platform::set_text_mode(50);
    EXPECT_EQ(get_screenheight(), 50);
    // One attribute byte holds both colours: the low four bits are the text (0x0E), the high four
    // the background (0x04).
    platform::set_console_attribute(0x4E);
    EXPECT_EQ(get_textattr(), 0x4E);
    EXPECT_EQ(get_text_color(), 0x0E);
    EXPECT_EQ(get_back_color(), 0x04);
}

TEST_F(ConsoleTest, CellColoursOnTheScreenAndZeroOffIt) {
    uint8_t* cells = platform::text_buffer();
    // A cell is a character byte followed by its attribute byte, hence the final + 1. Here that is
    // (2 * 80 + 6) * 2 + 1 = 333.
    cells[((3 - 1) * 80 + (7 - 1)) * 2 + 1] = 0x9C; // column 7, row 3
    // The bottom right cell, offset 3999, is the last byte of an 80 by 25 screen, so it catches a
    // bounds check that is one too strict.
    cells[((25 - 1) * 80 + (80 - 1)) * 2 + 1] = 0x21;
    EXPECT_EQ(get_char_textcolor(7, 3), 0x0C);
    EXPECT_EQ(get_char_backcolor(7, 3), 0x09);
    EXPECT_EQ(get_char_textcolor(80, 25), 0x01);
    EXPECT_EQ(get_char_backcolor(80, 25), 0x02);
    // The first four points lie one step past each edge; the last two are far outside, up to the
    // largest short.
    const short outside[][2] = {{0, 1}, {81, 1}, {1, 0}, {1, 26}, {-5, -5}, {32767, 32767}};
    for (const auto& at : outside) {
        EXPECT_EQ(get_char_textcolor(at[0], at[1]), 0) << at[0] << "," << at[1];
        EXPECT_EQ(get_char_backcolor(at[0], at[1]), 0) << at[0] << "," << at[1];
    }
}

TEST(TextExtent, WidthAndHeightOfLines) {
    EXPECT_EQ(w_strlen("ab\ncde\nf"), 3);
    EXPECT_EQ(w_strhgt("ab\ncde\nf"), 3);
    // A newline opens another row even when nothing follows it, so the height is the number of
    // newlines plus one, except for empty or null text, which has none.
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
    EXPECT_EQ(screen.char_at(38, 3), ' ');
    // The column comes from integer division: (80 - 5) / 2 + 1 = 37 + 1.
    cprintf_cent(2, "%d", 12345); // row 25 / 2 + 2 = 14, column 38
    EXPECT_EQ(screen.text(38, 14, 5), "12345");
    cprintf_centxy(2, "xy"); // one more row on a 25-row screen: 15
    EXPECT_EQ(screen.text(40, 15, 2), "xy");
    platform::set_text_mode(50);
    cprintf_centxy(2, "xy"); // 50 / 2 + 2 = 27, without the extra row
    EXPECT_EQ(screen.text(40, 27, 2), "xy");
}

TEST_F(ConsoleTest, AnOverlongCentredTextIsCutAndStartsInColumnOne) {
    const std::string longer(300, 'w');
    cprintf_centx(2, "%s", longer.c_str());
    // 101 characters from column 1 of row 2: 80 on row 2, 21 wrapped onto row 3.
    EXPECT_EQ(screen.row_text(2), std::string(80, 'w'));
    EXPECT_EQ(screen.row_text(3), std::string(21, 'w') + std::string(59, ' '));
    // Uncut, the 300 characters would have filled row 4 and run on to row 5, so a blank row 4
    // shows the rest was dropped.
    EXPECT_EQ(screen.row_text(4), std::string(80, ' '));
}

TEST(PrintfCentx, CentresOnEightyColumnsOfStandardOutput) {
    const ChildResult child = run_in_child([] {
        printf_centx("%s-%d", "ab", 7);
        std::fflush(stdout);
        std::exit(0);
    });
    // The padding is a count of spaces, (80 - 4) / 2 = 38, not a column number, so nothing is
    // added to it.
    EXPECT_EQ(child.out, "\r" + std::string(38, ' ') + "ab-7");
    const std::string longer(200, 'q');
    const ChildResult cut = run_in_child([&] {
        printf_centx("%s", longer.c_str());
        std::fflush(stdout);
        std::exit(0);
    });
    // Text wider than the line gets no padding and is cut at 101 characters, the same limit as on
    // the screen.
    EXPECT_EQ(cut.out, "\r" + std::string(101, 'q'));
}

TEST(YesNo, Answers) {
    struct Case {
        const char* keys;
        bool all;
        short answer;
    };
    // The answers are 0 for yes, 1 for no, 2 for Esc and 3 for all. Other keys are skipped until
    // one fits: "ay" gives 0 from get_yesno, which passes over the "a", while get_yesnoall takes
    // "A" as an answer.
    const Case cases[] = {
        {"Y", false, 0},    {"y", false, 0},   {"N", false, 1},  {"n", false, 1},
        {"\x1b", false, 2}, {"qzy", false, 0}, {"ay", false, 0}, {"Y", true, 0},
        {"n", true, 1},     {"\x1b", true, 2}, {"A", true, 3},   {"qa", true, 3},
    };
    for (const Case& c : cases) {
        platform::ScriptScreen screen; // a fresh script: no key of one case is left for the next
        screen.type(c.keys);
        EXPECT_EQ(c.all ? get_yesnoall() : get_yesno(), c.answer) << c.keys;
        EXPECT_TRUE(screen.empty()) << c.keys;
    }
}

TEST_F(ConsoleTest, AnExtendedKeyIsNotTakenForALetter) {
    // Taken for a letter, this key would answer 0 and leave the "n" unread.
    screen.extended(kAltDigit1 + 1, platform::kAlt); // Alt+2 carries the code of "y"
    screen.type("n");
    EXPECT_EQ(get_yesno(), 1);
}

TEST_F(ConsoleTest, LineInputEditsAndEnds) {
    // Ten characters at most, plus the terminating zero.
    char buffer[11];
    platform::set_cursor_position(5, 4);
    screen.type("abc");
    screen.key(kCharBackspace, kScanBackspace);
    screen.type("Z");
    screen.extended(kScanUp); // Up: ignored, and its code is not a character
    screen.enter();
    EXPECT_TRUE(get_line(buffer, 10));
    EXPECT_STREQ(buffer, "abZ");
    // The backspace steps back to column 7, where "Z" replaces "c". Three characters from column 5
    // leave the cursor at column 8.
    EXPECT_EQ(screen.text(5, 4, 4), "abZ ");
    EXPECT_EQ(platform::cursor_x(), 8);

    platform::set_cursor_position(1, 6);
    screen.type("xy");
    screen.esc();
    // Esc makes the result false, but the text typed so far stays in the buffer.
    EXPECT_FALSE(get_line(buffer, 10));
    EXPECT_STREQ(buffer, "xy");
}

TEST_F(ConsoleTest, LineInputStopsAtMaxWithoutOverrunningTheBuffer) {
    char buffer[6];
    buffer[5] = '#'; // max 4: the input owns bytes 0 to 4 only
    screen.type("abcd");
    // No Enter is queued: reaching the maximum ends the input by itself, and that also returns
    // false.
    EXPECT_FALSE(get_line(buffer, 4));
    EXPECT_STREQ(buffer, "abcd");
    EXPECT_EQ(buffer[5], '#');
    screen.type("z");
    // With a maximum of 0 there is room for the terminator alone, so the second byte must keep its
    // mark.
    char one[2] = {'#', '#'};
    EXPECT_FALSE(get_line(one, 0));
    EXPECT_STREQ(one, "");
    EXPECT_EQ(one[1], '#');
}

// ---- parse_command --------------------------------------------------------------------

std::vector<std::string> calls;
// Records the handler's name and argument, spelling out a null pointer so that it differs from an
// empty string.
void on_load(char* argument) {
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
    // Case is ignored, and spaces around the argument are dropped while those inside it stay.
    // Extra letters after a full name are ignored, so "loadx" runs load. An unknown command prints
    // the listing, but a blank line fails silently.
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
            COMMAND_TYPE table[] = {{"load", on_load}, {"list", on_list}, {nullptr, nullptr}};
            char line[64];
            // The parser takes a char*, so it gets a writable copy instead of the literal.
            std::strcpy(line, c.line);
            const boolean r = parse_command(line, table);
            // The bar separates what parse_command printed from the result and the recorded call,
            // which travel back in the child's output.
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
