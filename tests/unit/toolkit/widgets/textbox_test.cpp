/*
 * Checks a multi-line text editor box: how it breaks loaded text into lines, how the cursor moves,
 * how typing and deleting reflow lines, and what the mouse, the focus and painting do. Events are
 * queued on the fixture's screen; the small helpers then poll once per event and pass it to
 * process_keys for keys or check for the mouse. Tests compare the complete list of lines with the
 * cursor's line and column, since an edit changes both. Much of it rests on one limit: a line
 * holds at most width - 1 characters, 19 in a box of width 20, and never more than 80.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/machine/keycodes.h"
#include "platform/machine/keys.h"
#include "platform/machine/video.h"
#include "script_fixture.h"
#include "toolkit/widgets/textbox_text.h"
#include "toolkit/widgets/window_text.h"

namespace {

class TextBoxTest : public ScriptTest {};

// Walks the lines until next returns null, so an empty string in the result is a real empty line
// and not the end of the text.
std::vector<std::string> lines_of(TEXTBOX_TYPE& box) {
    std::vector<std::string> lines;
    for (char* line = box.get_head(); line; line = box.next())
        lines.emplace_back(line);
    return lines;
}

// One turn per queued key; the results of process_keys.
std::vector<int16_t> key_turns(TEXTBOX_TYPE& box, int n) {
    std::vector<int16_t> results;
    for (int i = 0; i < n; ++i) {
        // process_keys takes no key as an argument; it works on what this poll has just fetched,
        // so there must be one poll for each call.
        poll_devices();
        results.push_back(box.process_keys());
    }
    return results;
}

// Polls once and handles that one mouse event, so a press and its release need two calls.
int16_t mouse_turn(TEXTBOX_TYPE& box) {
    poll_devices();
    return box.check();
}

// get_text gives its caller a heap buffer to free, or null when the text is too large. The marker
// keeps the null case apart from an empty text in a failed comparison.
std::string get_text_of(TEXTBOX_TYPE& box) {
    char* text = box.get_text();
    if (!text) return "<null>";
    std::string s(text);
    std::free(text);
    return s;
}

// A box of the given width (maxw = width - 1) holding `text`, cursor placed.
struct Box {
    TEXTBOX_TEXT box;
    Box(int16_t width, const char* text, int16_t line = 0, int16_t col = 0) {
        box.width = width;
        box.height = 5;
        box.move(5, 3);
        box.parse_text(text);
        box.move_cursor(line, col);
    }
};

// ---- construction -------------------------------------------------------------------------

TEST_F(TextBoxTest, AFreshBoxHoldsOneEmptyLine) {
    // The box is never without a line: the cursor always has one to stand on.
    TEXTBOX_TEXT box;
    EXPECT_EQ(lines_of(box), std::vector<std::string>{""});
    ASSERT_NE(box.cur_text, nullptr);
    EXPECT_EQ(box.cur_line, 0);
    EXPECT_EQ(box.cur_col, 0);
    char* text = box.get_text();
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "\n");
    std::free(text);
}

TEST_F(TextBoxTest, ColourSetTakesTheTextFromByteOneAndTheBorderFromByteZero) {
    TEXTBOX_TEXT coloured(30, 6, def_colors); // 1F 1E: yellow on blue text, white border
    EXPECT_EQ(coloured.width, 30);
    EXPECT_EQ(coloured.height, 6);
    EXPECT_EQ(coloured.fore, 0x0E);
    EXPECT_EQ(coloured.back, 0x01);
    EXPECT_EQ(coloured.border_color, 0x0F);
}

// ---- loading and reading back -------------------------------------------------------------

struct ParseCase {
    // Printed when a check fails, to tell which row of the table it came from.
    const char* name;
    int16_t width;
    std::string text;
    std::vector<std::string> lines;
};

TEST_F(TextBoxTest, ParseTextMakesLines) {
    const std::string a30(30, 'a');
    const std::string b25(25, 'b');
    const std::string x19(19, 'x');
    // With 19 characters to a line, a line of exactly 19 that ends in a newline stays whole, while
    // an overlong word is cut after 18: 30 letters become 18 and 12. In the box of width 100 the
    // cut comes after 79. A break character moves to the next line with the word behind it, so
    // "alpha beta gamma" is followed by " delta epsilon". A newline closes a line and does not
    // open another, so "a\n" is one line. Empty text becomes a line with one blank.
    const ParseCase cases[] = {
        {"two lines", 20, "ab\ncd", {"ab", "cd"}},
        {"empty text", 20, "", {" "}},
        {"a word without breaks", 20, a30, {std::string(18, 'a'), std::string(12, 'a')}},
        {"words", 20, "alpha beta gamma delta epsilon", {"alpha beta gamma", " delta epsilon"}},
        // After a wrap the span starts with its break; a long word there is split, not
        // preceded by an empty line.
        {"long word after a wrap",
         20,
         "ab " + b25,
         {"ab", " " + std::string(17, 'b'), std::string(8, 'b')}},
        {"a line of exactly maxw", 20, x19 + "\ny", {x19, "y"}},
        {"a closing newline", 20, "a\n", {"a"}},
        {"empty lines", 20, "\n\n", {"", ""}},
        {"carriage return is a character", 20, "a\r\nb", {"a\r", "b"}},
        {"hyphen and slashes break",
         20,
         "abcdefghij-klmnopqrstuv",
         {"abcdefghij", "-klmnopqrstuv"}},
        {"lines stop at 80 in a wide box",
         100,
         std::string(100, 'w'),
         {std::string(79, 'w'), std::string(21, 'w')}},
    };
    for (const ParseCase& c : cases) {
        TEXTBOX_TYPE box;
        box.width = c.width;
        EXPECT_EQ(box.parse_text(c.text.c_str()), 1) << c.name;
        EXPECT_EQ(lines_of(box), c.lines) << c.name;
        EXPECT_EQ(box.cur_line, 0) << c.name;
        EXPECT_EQ(box.cur_col, 0) << c.name;
        EXPECT_EQ(box.top, 0) << c.name;
        EXPECT_EQ(box.cur_text, box.get_head()) << c.name;
    }
}

TEST_F(TextBoxTest, ParseTextOfNullKeepsTheContent) {
    TEXTBOX_TYPE box;
    box.parse_text("keep");
    EXPECT_EQ(box.parse_text(nullptr), 0);
    EXPECT_EQ(lines_of(box), std::vector<std::string>{"keep"});
}

TEST_F(TextBoxTest, GetTextEndsEveryLineWithANewline) {
    TEXTBOX_TYPE box;
    box.parse_text("ab\ncd");
    EXPECT_EQ(get_text_of(box), "ab\ncd\n");
    EXPECT_EQ(box.get_size(), 6);

    box.parse_text("");
    // The blank that stands for empty text is part of the content: it is read back, and with its
    // newline it counts as 2 bytes.
    EXPECT_EQ(get_text_of(box), " \n");
    EXPECT_EQ(box.get_size(), 2);
}

TEST_F(TextBoxTest, GetTextRefusesMoreThan64000Bytes) {
    const std::string line = std::string(19, 'x') + "\n"; // 20 bytes a line
    std::string text;
    // 3200 lines of 20 bytes are exactly 64000 bytes, the largest text get_text returns.
    for (int i = 0; i < 3200; ++i)
        text += line;
    TEXTBOX_TYPE box;
    box.parse_text(text.c_str());
    EXPECT_EQ(box.get_size(), 64000);
    EXPECT_EQ(get_text_of(box), text);

    // The extra "x" becomes a line of its own and gets a newline, which adds 2 bytes. get_size
    // still reports the full size when get_text refuses.
    box.parse_text((text + "x").c_str());
    EXPECT_EQ(box.get_size(), 64002);
    EXPECT_EQ(box.get_text(), nullptr);
}

TEST_F(TextBoxTest, LinesStopAtWhatSixteenBitsCount) {
    // 40000 newlines would make 40000 lines, more than the 32767 a signed 16-bit line number can
    // reach, so parse_text has to stop at the limit.
    const std::string text(40000, '\n');
    TEXTBOX_TYPE box;
    box.parse_text(text.c_str());
    EXPECT_EQ(box.text_lines.count(), TEXTBOX_TYPE::kMaxLines);
    // The keys still work at the limit: Ctrl+End reaches the last line, Enter adds none.
    screen.extended(kScanCtrlEnd);
    screen.enter();
    run([&] { key_turns(box, 2); });
    EXPECT_EQ(box.text_lines.count(), TEXTBOX_TYPE::kMaxLines);
    EXPECT_EQ(box.cur_line, TEXTBOX_TYPE::kMaxLines - 1);
}

TEST_F(TextBoxTest, DestroyLeavesOneEmptyLine) {
    TEXTBOX_TYPE box;
    box.parse_text("one\ntwo\nthree");
    box.move_cursor(2, 3);
    box.destroy();
    EXPECT_EQ(lines_of(box), std::vector<std::string>{""});
    EXPECT_EQ(box.cur_line + box.cur_col + box.top, 0);
    EXPECT_EQ(box.cur_text, box.get_head());
}

// ---- the cursor rule ------------------------------------------------------------------------

struct CursorCase {
    const char* name;
    int16_t line, col;  // start
    uint8_t key, flags; // extended key
    int16_t want_line, want_col;
};

TEST_F(TextBoxTest, CursorKeys) {
    // Lines of 11, 3, 3, 5 characters.
    const CursorCase cases[] = {
        {"Down to a shorter line goes past it", 0, 10, kScanDown, 0, 2, 0},
        {"Down keeps the column when it fits", 1, 2, kScanDown, 0, 2, 2},
        {"Down on the last line stays", 3, 4, kScanDown, 0, 3, 4},
        {"Up keeps the column", 2, 1, kScanUp, 0, 1, 1},
        {"Up on the first line stays", 0, 4, kScanUp, 0, 0, 4},
        {"Up to a shorter line goes to the one after it", 3, 5, kScanUp, 0, 3, 0},
        {"Right at a line's end goes to the next start", 1, 3, kScanRight, 0, 2, 0},
        {"Right at the very end stays", 3, 5, kScanRight, 0, 3, 5},
        {"Left at column 0 goes to the previous end", 2, 0, kScanLeft, 0, 1, 3},
        {"Left at the very start stays", 0, 0, kScanLeft, 0, 0, 0},
        {"Home", 0, 7, kScanHome, 0, 0, 0},
        {"End", 0, 2, kScanEnd, 0, 0, 11},
        {"Ctrl+Home", 3, 4, kScanCtrlHome, 0, 0, 0},
        {"Ctrl+End goes to the start of the last line", 0, 4, kScanCtrlEnd, 0, 3, 0},
        {"PgDn past the end lands on the last line", 0, 2, kScanPgDn, 0, 3, 2},
        {"PgUp before the start lands on the first line", 3, 2, kScanPgUp, 0, 0, 2},
    };
    for (const CursorCase& c : cases) {
        Box b(20, "hello world\nabc\ndef\nghijk", c.line, c.col);
        screen.extended(c.key, c.flags);
        std::vector<int16_t> r;
        run([&] { r = key_turns(b.box, 1); });
        // Cursor keys report 6 even when the cursor stays where it was, as with Up on the first
        // line.
        EXPECT_EQ(r, std::vector<int16_t>{6}) << c.name;
        EXPECT_EQ(b.box.cur_line, c.want_line) << c.name;
        EXPECT_EQ(b.box.cur_col, c.want_col) << c.name;
        // cur_text must point at the text of line cur_line; editing goes through both, so they may
        // not drift apart.
        EXPECT_STREQ(b.box.cur_text, lines_of(b.box)[std::size_t(b.box.cur_line)].c_str())
            << c.name;
    }
}

TEST_F(TextBoxTest, PagesScrollTheTopLine) {
    std::string text;
    for (int i = 0; i < 20; ++i)
        text += "line " + std::to_string(i) + "\n";
    Box b(20, text.c_str());
    ASSERT_EQ(b.box.height, 5);
    screen.extended(kScanPgDn);
    screen.extended(kScanPgDn);
    screen.extended(kScanDown);
    screen.extended(kScanPgUp);
    screen.extended(kScanCtrlHome);
    std::vector<int> seen;
    run([&] {
        for (int i = 0; i < 5; ++i) {
            key_turns(b.box, 1);
            seen.push_back(b.box.cur_line);
            seen.push_back(b.box.top);
        }
    });
    // Leaving the rows makes the cursor's line the first row.
    EXPECT_EQ(seen, (std::vector<int>{4, 0, 8, 8, 9, 8, 5, 5, 0, 0}));
}

// ---- editing -------------------------------------------------------------------------------

TEST_F(TextBoxTest, EnterSplitsAndBackspaceJoins) {
    Box b(20, "hello", 0, 2);
    screen.enter();
    run([&] { key_turns(b.box, 1); });
    EXPECT_EQ(lines_of(b.box), (std::vector<std::string>{"he", "llo"}));
    EXPECT_EQ(b.box.cur_line, 1);
    EXPECT_EQ(b.box.cur_col, 0);

    // At column 0 Backspace joins the line to the one above, and the cursor stands at the seam,
    // column 2, where "he" ended.
    screen.key(kCharBackspace, kScanBackspace);
    run([&] { key_turns(b.box, 1); });
    EXPECT_EQ(lines_of(b.box), std::vector<std::string>{"hello"});
    EXPECT_EQ(b.box.cur_line, 0);
    EXPECT_EQ(b.box.cur_col, 2);
}

TEST_F(TextBoxTest, EditsAtTheEdgesChangeNothing) {
    Box b(20, "ab\ncd", 0, 0);
    screen.key(kCharBackspace, kScanBackspace); // Backspace at the very start
    run([&] { key_turns(b.box, 1); });
    EXPECT_EQ(lines_of(b.box), (std::vector<std::string>{"ab", "cd"}));
    b.box.move_cursor(1, 2);
    screen.extended(kScanDel); // Delete at the very end
    run([&] { key_turns(b.box, 1); });
    EXPECT_EQ(lines_of(b.box), (std::vector<std::string>{"ab", "cd"}));
    EXPECT_EQ(b.box.cur_line, 1);
    EXPECT_EQ(b.box.cur_col, 2);
}

struct JoinCase {
    const char* name;
    int16_t width;
    std::string text;
    int16_t line, col;
    // True sends Delete from the end of the upper line, false sends Backspace from the start of
    // the lower one. At a seam both move text up in the same way.
    bool forward;
    std::vector<std::string> lines;
    int16_t want_line, want_col;
};

TEST_F(TextBoxTest, BackspaceAndDeleteJoinLines) {
    // 14 letters leave 5 free places in a line of 19. A lower line shorter than that moves up
    // whole and its line goes. A longer or equally long one moves up to a break: "bb cc dd" gives
    // "bb cc" and leaves " dd", while "bb cc" gives just "bb". Without a break as much moves as
    // fits. The cursor stays at the seam, column 14 in these cases.
    const JoinCase cases[] = {
        {"Backspace moves the part up to a break",
         20,
         "aaaaaaaaaaaaaa\nbb cc dd",
         1,
         0,
         false,
         {"aaaaaaaaaaaaaabb cc", " dd"},
         0,
         14},
        {"Backspace without a break moves what fits",
         20,
         "aaaaaaaaaaaaaa\nbbbbbbbbbb",
         1,
         0,
         false,
         {"aaaaaaaaaaaaaabbbbb", "bbbbb"},
         0,
         14},
        // A line only as long as the free space moves up by the rule for a long one: all
        // of it when it has no break, which leaves its line empty for the next key.
        {"Backspace moves a line that fits exactly and keeps its line",
         20,
         "aaaaaaaaaaaaaa\nbbbbb",
         1,
         0,
         false,
         {"aaaaaaaaaaaaaabbbbb", ""},
         0,
         14},
        {"Backspace moves an exact fit up to its break",
         20,
         "aaaaaaaaaaaaaa\nbb cc",
         1,
         0,
         false,
         {"aaaaaaaaaaaaaabb", " cc"},
         0,
         14},
        {"Backspace joins a line shorter than the free space",
         20,
         "aaaaaaaaaaaaaa\nbbbb",
         1,
         0,
         false,
         {"aaaaaaaaaaaaaabbbb"},
         0,
         14},
        {"Backspace takes an empty line under a full one",
         20,
         "aaaaaaaaaaaaaaaaaaa\n\nz",
         1,
         0,
         false,
         {"aaaaaaaaaaaaaaaaaaa", "z"},
         0,
         19},
        {"Backspace deletes before the cursor", 20, "abc", 0, 2, false, {"ac"}, 0, 1},
        {"Delete joins the next line", 20, "ab\ncd\nef", 0, 2, true, {"abcd", "ef"}, 0, 2},
        {"Delete moves a next line that fits exactly and keeps its line",
         20,
         "aaaaaaaaaaaaaa\nbbbbb",
         0,
         14,
         true,
         {"aaaaaaaaaaaaaabbbbb", ""},
         0,
         14},
        // An empty line always goes, or nothing could remove it under a full line.
        {"Delete takes an empty line under a full one",
         20,
         "aaaaaaaaaaaaaaaaaaa\n\nz",
         0,
         19,
         true,
         {"aaaaaaaaaaaaaaaaaaa", "z"},
         0,
         19},
        {"Delete moves the next line's part up to a break",
         20,
         "aaaaaaaaaaaaaa\nbb cc dd",
         0,
         14,
         true,
         {"aaaaaaaaaaaaaabb cc", " dd"},
         0,
         14},
        {"Delete deletes at the cursor", 20, "abc", 0, 1, true, {"ac"}, 0, 1},
        // In a box wider than a line's buffer the join still stops at 80 characters.
        {"Backspace in a wide box",
         100,
         std::string(70, 'a') + "\n" + std::string(20, 'b'),
         1,
         0,
         false,
         {std::string(70, 'a') + std::string(10, 'b'), std::string(10, 'b')},
         0,
         70},
    };
    for (const JoinCase& c : cases) {
        Box b(c.width, c.text.c_str(), c.line, c.col);
        // move_cursor may place the cursor elsewhere when a column does not fit its line, so the
        // start is confirmed before the key is sent.
        ASSERT_EQ(b.box.cur_line, c.line) << c.name;
        ASSERT_EQ(b.box.cur_col, c.col) << c.name;
        if (c.forward) {
            screen.extended(kScanDel);
        } else {
            screen.key(kCharBackspace, kScanBackspace);
        }
        run([&] { key_turns(b.box, 1); });
        EXPECT_EQ(lines_of(b.box), c.lines) << c.name;
        EXPECT_EQ(b.box.cur_line, c.want_line) << c.name;
        EXPECT_EQ(b.box.cur_col, c.want_col) << c.name;
    }
}

TEST_F(TextBoxTest, AltYDeletesTheLine) {
    Box b(20, "one\ntwo\nthree", 1, 2);
    // Alt+Y needs the Alt flag as well as the key code; the last step of this test sends the code
    // alone and gets 0.
    screen.extended(kAltY, platform::kAlt);
    run([&] { key_turns(b.box, 1); });
    EXPECT_EQ(lines_of(b.box), (std::vector<std::string>{"one", "three"}));
    EXPECT_EQ(b.box.cur_line, 1);
    EXPECT_EQ(b.box.cur_col, 0);
    EXPECT_STREQ(b.box.cur_text, "three");

    // Deleting the last line leaves nothing below to move to, so the cursor goes up a line and
    // cur_text must follow it.
    b.box.move_cursor(1, 3);
    screen.extended(kAltY, platform::kAlt); // the last line: the cursor moves up
    run([&] { key_turns(b.box, 1); });
    EXPECT_EQ(lines_of(b.box), std::vector<std::string>{"one"});
    EXPECT_EQ(b.box.cur_line, 0);
    EXPECT_STREQ(b.box.cur_text, "one");

    screen.extended(kAltY, platform::kAlt); // the only line is emptied
    run([&] { key_turns(b.box, 1); });
    EXPECT_EQ(lines_of(b.box), std::vector<std::string>{""});
    EXPECT_EQ(b.box.cur_col, 0);

    screen.extended(kAltY); // Y without Alt is not the key
    run([&] { EXPECT_EQ(key_turns(b.box, 1), std::vector<int16_t>{0}); });
}

// ---- typing into full lines -------------------------------------------------------------------

struct WrapCase {
    const char* name;
    const char* text;
    int16_t line, col;
    char typed;
    std::vector<std::string> lines;
    int16_t want_line, want_col;
};

TEST_F(TextBoxTest, TypingIntoAFullLineWraps) {
    // Width 20, maxw 19.
    const WrapCase cases[] = {
        {"last line without a break",
         "aaaaaaaaaaaaaaaaaaa",
         0,
         19,
         'b',
         {"aaaaaaaaaaaaaaaaaaa", "b"},
         1,
         1},
        // The moved word makes a line of its own: nothing is added to it.
        {"last line with a break",
         "alpha beta gamma de",
         0,
         19,
         'l',
         {"alpha beta gamma", " del"},
         1,
         4},
        {"inside the line, the word goes to the next line",
         "aaaa bbbb cccc dddd\nxy",
         0,
         2,
         'Z',
         {"aaZaa bbbb cccc", " dddd xy"},
         0,
         3},
        // One blank parts the moved word from the next line's text, unless either side
        // has one already.
        {"a next line that begins with a blank takes the word without another",
         "aaaa bbbb cccc dddd\n xy",
         0,
         2,
         'Z',
         {"aaZaa bbbb cccc", " dddd xy"},
         0,
         3},
        {"a moved blank needs no blank to part it",
         "aaaa bbbb cccc ddd \nxy",
         0,
         18,
         'd',
         {"aaaa bbbb cccc dddd", " xy"},
         0,
         19},
        {"a full next line gets a new line in front of it",
         "aaaa bbbb cccc dddd\nyyyyyyyyyyyyyyyyyyy",
         0,
         19,
         'e',
         {"aaaa bbbb cccc", " dddde", "yyyyyyyyyyyyyyyyyyy"},
         1,
         6},
        // An empty line is the user's, a gap between paragraphs: the word goes in front
        // of it.
        {"an empty next line is kept",
         "aaaa bbbb cccc dddd\n\nzz",
         0,
         19,
         'e',
         {"aaaa bbbb cccc", " dddde", "", "zz"},
         1,
         6},
        {"a blank typed at the end",
         "aaaaaaaaaaaaaaaaaaa",
         0,
         19,
         ' ',
         {"aaaaaaaaaaaaaaaaaaa", " "},
         1,
         1},
        {"no break, the cut keeps maxw",
         "aaaaaaaaaaaaaaaaaaa\nzz",
         0,
         5,
         'Q',
         {"aaaaaQaaaaaaaaaaaaa", "a", "zz"},
         0,
         6},
        {"a break only at the start is not used",
         " aaaaaaaaaaaaaaaaaa",
         0,
         19,
         'b',
         {" aaaaaaaaaaaaaaaaaa", "b"},
         1,
         1},
    };
    for (const WrapCase& c : cases) {
        Box b(20, c.text, c.line, c.col);
        ASSERT_EQ(b.box.cur_col, c.col) << c.name;
        screen.key(uint8_t(c.typed), 0);
        std::vector<int16_t> r;
        run([&] { r = key_turns(b.box, 1); });
        EXPECT_EQ(r, std::vector<int16_t>{6}) << c.name;
        EXPECT_EQ(lines_of(b.box), c.lines) << c.name;
        EXPECT_EQ(b.box.cur_line, c.want_line) << c.name;
        EXPECT_EQ(b.box.cur_col, c.want_col) << c.name;
        // Whichever line the character ended up in, it must stand directly left of the cursor.
        EXPECT_EQ(b.box.cur_text[b.box.cur_col - 1], c.typed) << c.name;
    }
}

TEST_F(TextBoxTest, AddCharReportsTheWrap) {
    // add_char returns 1 when the character fitted and 0 when the line had to wrap, not when the
    // character was refused. The width is left at its default, with which 19 characters fill a
    // line.
    TEXTBOX_TYPE box;
    box.parse_text("abc");
    box.move_cursor(0, 3);
    EXPECT_EQ(box.add_char('d'), 1);
    box.parse_text("aaaaaaaaaaaaaaaaaaa");
    box.move_cursor(0, 19);
    EXPECT_EQ(box.add_char('d'), 0);
}

int count_of(const std::string& text, char ch) {
    return int(std::count(text.begin(), text.end(), ch));
}

// Copies the text without the characters listed in dropped. A zero byte would be left out too,
// because strchr also finds the terminator.
std::string without(const std::string& text, const char* dropped) {
    std::string out;
    for (char ch : text)
        if (!std::strchr(dropped, ch)) out += ch;
    return out;
}

// Typing at the end of the text: each wrap starts a new line with the word that did not
// fit, and adds nothing to the text but that line break.
TEST_F(TextBoxTest, TypingAtTheEndWrapsWithoutAddingBlanks) {
    // "aaaaaa bbbbbb" has 13 characters, and " cccccc" would make 20, one too many. Later lines
    // start with the blank they took along and have 14 characters, so a third word would make 21.
    // Two words to a line give 15 lines for the 30 words.
    std::string typed; // 30 words of six letters, each followed by a blank
    for (int i = 0; i < 30; ++i)
        typed += std::string(6, char('a' + i % 26)) + " ";
    TEXTBOX_TEXT box(20, 5, text_colors);
    screen.type(typed);
    run([&] { key_turns(box, int(typed.size())); });
    const std::vector<std::string> lines = {
        "aaaaaa bbbbbb",  " cccccc dddddd", " eeeeee ffffff", " gggggg hhhhhh", " iiiiii jjjjjj",
        " kkkkkk llllll", " mmmmmm nnnnnn", " oooooo pppppp", " qqqqqq rrrrrr", " ssssss tttttt",
        " uuuuuu vvvvvv", " wwwwww xxxxxx", " yyyyyy zzzzzz", " aaaaaa bbbbbb", " cccccc dddddd ",
    };
    EXPECT_EQ(lines_of(box), lines);
    EXPECT_EQ(box.text_lines.count(), 15);
    EXPECT_EQ(box.cur_line, 14);
    // The last line ends with the blank typed after the final word, which makes it 15 characters
    // long, with the cursor behind it.
    EXPECT_EQ(box.cur_col, 15);
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    EXPECT_EQ(get_text_of(box), text);
    // 210 typed characters plus one newline for each of the 15 lines make 225.
    EXPECT_EQ(box.get_size(), int32_t(typed.size()) + 15);
}

// A long paste typed at the end: taking the line breaks out gives back exactly what was
// typed, every line is full (the next word would not have fitted), none is only blanks.
TEST_F(TextBoxTest, AFourKilobytePasteComesBackAsTyped) {
    // The sentence contains all the characters a line may break at: blank, hyphen, slash and
    // backslash.
    const std::string sentence = "the quick brown fox jumps over the lazy dog, then a-b/c\\d ";
    std::string typed;
    while (typed.size() < 4096)
        typed += sentence;
    typed.resize(4096);
    TEXTBOX_TEXT box(20, 5, text_colors);
    screen.type(typed);
    run([&] { key_turns(box, int(typed.size())); });
    const std::string text = get_text_of(box);
    // If this holds, the wraps added no blanks and dropped none; the newlines are the only
    // difference.
    EXPECT_EQ(without(text, "\n"), typed);
    const std::vector<std::string> lines = lines_of(box);
    EXPECT_EQ(count_of(text, '\n'), int(lines.size()));
    EXPECT_EQ(box.get_size(), 4096 + int32_t(lines.size()));
    std::vector<std::size_t> too_long, only_blanks, room_left;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].size() > 19) too_long.push_back(i);
        if (lines[i].find_first_not_of(' ') == std::string::npos) only_blanks.push_back(i);
        if (i + 1 < lines.size()) {
            const std::string& next = lines[i + 1];
            // The search starts at index 1 because index 0 may be the break character that came
            // along with the word. The result is the length of the next line's first word
            // including that break. If it would have fitted behind the line above within 19
            // characters, the wrap came too early.
            const std::size_t word = next.find_first_of(" -/\\", 1);
            if (lines[i].size() + (word == std::string::npos ? next.size() : word) <= 19)
                room_left.push_back(i);
        }
    }
    EXPECT_EQ(too_long, std::vector<std::size_t>{});
    EXPECT_EQ(only_blanks, std::vector<std::size_t>{});
    EXPECT_EQ(room_left, std::vector<std::size_t>{}) << "lines that had room for the next word";
}

// Whatever is typed, wherever: no line outgrows maxw, the cursor stands right of the
// character just typed, and a key adds its character and, when the line wraps, either
// the line break or one blank that parts the moved word from the line it joined.
TEST_F(TextBoxTest, LongTypingKeepsEveryCharacterWithinTheWidth) {
    const std::string inputs[] = {
        "the quick brown fox jumps over the lazy dog and keeps on running far away",
        "abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyz",
        "a-very/long\\path-like/thing-with/many\\breaks-in/it-and/more",
        "                                             x",
    };
    // Column 0 types in front of the existing text and column 3 inside the word "first", so the
    // text behind the cursor is pushed along through the following lines.
    for (int16_t start_col : {int16_t(0), int16_t(3)}) {
        for (const std::string& input : inputs) {
            Box b(20, "first line\nsecond line here\nthird", 0, start_col);
            const std::string first = get_text_of(b.box);
            for (char ch : input) {
                const std::string before = get_text_of(b.box);
                screen.key(uint8_t(ch), 0);
                run([&] { key_turns(b.box, 1); });
                const std::string after = get_text_of(b.box);
                const int breaks = count_of(after, '\n') - count_of(before, '\n');
                // A typed blank is taken off the count, so what remains is a blank the box added
                // by itself.
                const int blanks = count_of(after, ' ') - count_of(before, ' ') - (ch == ' ');
                // One key may add a line break or a parting blank, but not both: a word that gets
                // a new line needs no blank, and a word that joins a line adds no break.
                ASSERT_TRUE((breaks == 0 || breaks == 1) && (blanks == 0 || blanks == 1) &&
                            breaks + blanks <= 1)
                    << input << ": typing '" << ch << "' turned\n"
                    << before << "into\n"
                    << after;
                for (const std::string& line : lines_of(b.box))
                    ASSERT_LE(line.size(), 19u) << input << " line " << line;
                ASSERT_GT(b.box.cur_col, 0);
                ASSERT_EQ(b.box.cur_text[b.box.cur_col - 1], ch) << input;
            }
            // Nothing typed is lost or moved out of its order.
            const std::string letters = without(first, " \n");
            // The first three characters, "fir", contain no blank, so the starting column is also
            // the position in the text without blanks. The typed letters must appear there in one
            // piece, with the old text on both sides unchanged.
            const std::string head = letters.substr(0, std::size_t(start_col));
            EXPECT_EQ(without(get_text_of(b.box), " \n"),
                      head + without(input, " ") + letters.substr(head.size()))
                << input;
        }
    }
}

TEST_F(TextBoxTest, TypingAndIgnoredKeys) {
    Box b(20, "ac", 0, 1);
    screen.type("b");
    screen.key(0xE9, 0);      // beyond printable
    screen.extended(kScanF1); // F1
    std::vector<int16_t> r;
    run([&] { r = key_turns(b.box, 3); });
    EXPECT_EQ(r, (std::vector<int16_t>{6, 0, 0}));
    EXPECT_EQ(lines_of(b.box), std::vector<std::string>{"abc"});
    EXPECT_EQ(b.box.cur_col, 2);

    // A disabled box and a hidden one each leave the key alone and return 0; the unchanged text at
    // the end covers both cases.
    b.box.enabled = 0;
    screen.type("x");
    run([&] { EXPECT_EQ(key_turns(b.box, 1), std::vector<int16_t>{0}); });
    b.box.enabled = 1;
    b.box.visible = 0;
    screen.type("x");
    run([&] { EXPECT_EQ(key_turns(b.box, 1), std::vector<int16_t>{0}); });
    EXPECT_EQ(lines_of(b.box), std::vector<std::string>{"abc"});
}

// ---- mouse --------------------------------------------------------------------------------

TEST_F(TextBoxTest, PressAsksForTheFocusAndPlacesTheCursor) {
    Box b(20, "hello\nab\nlast line", 0, 0); // at (5, 3), 20 x 5
    screen.press(8, 4);                      // line 1, column 3: right of "ab"
    screen.release(8, 4);
    screen.press(4, 4); // left of the box
    screen.release(4, 4);
    std::vector<int16_t> r;
    run([&] {
        r.push_back(mouse_turn(b.box));
        EXPECT_EQ(b.box.cur_line, 1);
        EXPECT_EQ(b.box.cur_col, 2);
        for (int i = 0; i < 3; ++i)
            r.push_back(mouse_turn(b.box));
    });
    EXPECT_EQ(r, (std::vector<int16_t>{1, 0, 0, 0}));

    // Below the last line: the last line.
    screen.press(9, 7);
    run([&] { r = {mouse_turn(b.box)}; });
    EXPECT_EQ(r, std::vector<int16_t>{1});
    EXPECT_EQ(b.box.cur_line, 2);
    EXPECT_EQ(b.box.cur_col, 4);
}

TEST_F(TextBoxTest, DraggingWithTheFocusMovesTheCursor) {
    Box b(20, "hello world\nsecond line", 0, 0);
    // No window is involved here, so the test sets the flag and calls got_focus by itself. With
    // the focus the press returns 6 for a moved cursor, where without it a press returns 1.
    b.box.has_focus = 1;
    b.box.got_focus();
    screen.press(5, 3);
    screen.move(8, 3);
    screen.move(10, 4);
    screen.release(10, 4);
    screen.move(12, 4);
    std::vector<int16_t> r;
    std::vector<int> where;
    run([&] {
        for (int i = 0; i < 5; ++i) {
            r.push_back(mouse_turn(b.box));
            where.push_back(b.box.cur_line * 100 + b.box.cur_col);
        }
    });
    EXPECT_EQ(r, (std::vector<int16_t>{6, 6, 6, 0, 0}));
    EXPECT_EQ(where, (std::vector<int>{0, 3, 105, 105, 105}));
    // The screen cursor follows: column 5 + 5 = 10 and row 3 + 1 = 4.
    EXPECT_EQ(platform::cursor_x(), 10);
    EXPECT_EQ(platform::cursor_y(), 4);
}

// ---- painting -------------------------------------------------------------------------------

TEST_F(TextBoxTest, DrawPaintsTheRowsFromTop) {
    TEXTBOX_TEXT box(10, 3, text_colors); // 07: light grey on black
    box.fore = 14;
    box.back = 1;
    box.move(3, 2);
    box.parse_text("one\ntwo two\nthree\nfour");
    box.move_cursor(3, 0); // leaves the rows: top becomes 3
    EXPECT_EQ(box.top, 3);
    box.move_cursor(1, 0);
    box.draw();
    EXPECT_EQ(screen.text(3, 2, 10), "two two   ");
    EXPECT_EQ(screen.text(3, 3, 10), "three     ");
    EXPECT_EQ(screen.text(3, 4, 10), "four      ");
    EXPECT_EQ(screen.attr_at(3, 2), 0x1E);
    EXPECT_EQ(screen.attr_at(12, 4), 0x1E);
    EXPECT_EQ(screen.attr_at(13, 4), 0x07) << "nothing right of the box";
    EXPECT_EQ(screen.attr_at(3, 5), 0x07) << "nothing below the box";
}

TEST_F(TextBoxTest, RowsWithoutLinesAreBlank) {
    TEXTBOX_TEXT box(6, 3, text_colors);
    box.move(1, 1);
    // The X cells make the painting visible: the box must blank its 6 columns, also in a row
    // without a line, and leave the seventh column alone.
    fill_cells(1, 1, 80, 'X', 0x07);
    fill_cells(1, 2, 80, 'X', 0x07);
    box.parse_text("hi");
    box.draw();
    EXPECT_EQ(screen.text(1, 1, 7), "hi    X");
    EXPECT_EQ(screen.text(1, 2, 7), "      X");
}

TEST_F(TextBoxTest, PaintingStaysOnTheScreen) {
    platform::set_text_mode(platform::kTallRows);
    const std::size_t row_bytes = platform::kScreenColumns * 2;
    // The two rows behind the 50 visible ones are saved before painting, so that a write past the
    // end of the screen shows up as a difference.
    std::vector<uint8_t> below(platform::text_buffer() + 50 * row_bytes,
                               platform::text_buffer() + 52 * row_bytes);
    TEXTBOX_TEXT box(30, 4, text_colors);
    box.move(70, 49); // past the last column and the last row
    // 200 letters fill more lines than the box has rows, so each of its rows has something to
    // paint, also the two below the screen. Of 30 columns, 11 are visible, 70 to 80.
    box.parse_text(std::string(200, 'z').c_str());
    box.draw();
    EXPECT_EQ(screen.text(70, 49, 11), "zzzzzzzzzzz");
    EXPECT_EQ(screen.char_at(1, 50), ' ') << "no spill into the next row";
    EXPECT_EQ(std::vector<uint8_t>(platform::text_buffer() + 50 * row_bytes,
                                   platform::text_buffer() + 52 * row_bytes),
              below);
    // The text mode belongs to the platform and not to the box, so it is set back here. The checks
    // above use EXPECT, which lets the test reach this line even when one of them fails.
    platform::set_text_mode(platform::kStandardRows);
}

TEST_F(TextBoxTest, FocusShowsAndHidesTheCursor) {
    Box b(20, "abc\ndef", 1, 2);
    b.box.fore = 14;
    b.box.back = 1;
    b.box.has_focus = 1;
    b.box.got_focus();
    EXPECT_TRUE(platform::cursor_visible());
    EXPECT_EQ(platform::cursor_x(), 5 + 2);
    EXPECT_EQ(platform::cursor_y(), 3 + 1);
    // The console attribute combines the box's colours, background 1 in the high half and
    // foreground 14 in the low half.
    EXPECT_EQ(platform::console_attribute(), 0x1E);
    b.box.has_focus = 0;
    b.box.lost_focus();
    EXPECT_FALSE(platform::cursor_visible());
}

// In a window: a press gives the box the focus, keys then report it changed.
TEST_F(TextBoxTest, InAWindowThePressFocusesAndKeysReportChanges) {
    WINDOW_TEXT window(10, 5, 30, 10, "Notes", def_colors);
    TEXTBOX_TEXT box(20, 5, text_colors);
    const int16_t index = window.open(2, 2, &box);
    box.parse_text("first\nsecond");
    window.draw();
    // The window stands at (10, 5) and the box was opened at (2, 2) in it, so its first cell is at
    // (12, 7) and this press is 2 columns and 1 row further.
    screen.press(14, 8); // line 1, column 2
    screen.release(14, 8);
    screen.type("X");
    std::vector<GUI_RETURN> r;
    run([&] {
        for (int i = 0; i < 3; ++i) {
            poll_devices();
            r.push_back(window.event_loop());
        }
    });
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0].event, 0) << "the press asks for the focus, reports nothing";
    EXPECT_EQ(r[0].focus, index);
    EXPECT_EQ(r[2].event, 6);
    EXPECT_EQ(r[2].index, index);
    EXPECT_EQ(r[2].kind, 9);
    EXPECT_EQ(lines_of(box), (std::vector<std::string>{"first", "seXcond"}));
    EXPECT_EQ(screen.text(12, 8, 8), "seXcond ");
    EXPECT_EQ(platform::cursor_x(), 15);
    EXPECT_EQ(platform::cursor_y(), 8);
    // The box is declared after the window, so it would be destructed first. The window is taken
    // down here, while the box it holds still exists.
    window.destroy();
}

} // namespace
