#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "../core_support.h"
#include "platform/machine/keycodes.h"
#include "toolkit/guitext.h"

namespace {

using Picture = std::vector<std::string>;

// The dialogs on the editor's 50-row screen, over a pattern that shows any cell they
// leave behind.
class DialogTest : public ScriptTest {
  protected:
    Cells before;
    DialogTest() {
        platform::set_text_mode(50);
        fill_pattern();
        before = all_cells();
    }
    // The screen is exactly as it was before the dialog opened.
    void expect_restored() {
        EXPECT_EQ(changed_cells(before, all_cells()), std::vector<std::string>{});
    }
};

// ---- Message box --------------------------------------------------------------------------

TEST_F(DialogTest, ShortMessageGetsTheSmallestCentredBox) {
    screen.call([&] {
        const Picture expected = {
            "╔══════ Note ══════╗", "║                  ║", "║ Hello            ║",
            "║                  ║", "║                  ║", "║       Ok   ▄     ║",
            "║     ▀▀▀▀▀▀▀▀     ║", "║                  ║", "╚══════════════════╝",
        };
        EXPECT_EQ(picture(32, 21, 51, 29), expected);
        EXPECT_EQ(screen.attr_at(32, 21), 0x7F); // white frame on light grey
        EXPECT_EQ(screen.attr_at(40, 21), 0x74); // red title
        EXPECT_EQ(screen.attr_at(39, 21), 0x7F);
        EXPECT_EQ(screen.attr_at(34, 23), 0x70); // black text
        EXPECT_EQ(screen.attr_at(37, 26), 0x20); // the button's face
        EXPECT_EQ(screen.attr_at(45, 26), 0x70); // its shadow, black on the grey below
        EXPECT_EQ(changed_outside(before, all_cells(), 32, 21, 51, 29), std::vector<std::string>{});
    });
    screen.enter();
    run([] { msg_window("Note", "Hello"); });
    EXPECT_TRUE(screen.empty());
    expect_restored();
}

TEST_F(DialogTest, SeventyCharacterMessage) {
    const std::string line(70, 'm');
    screen.call([&] {
        // 77 columns from column 3; the text at column 5; Ok still at column 37.
        EXPECT_EQ(row(21, 3, 4), "╔═");
        EXPECT_EQ(row(21, 79, 79), "╗");
        EXPECT_EQ(screen.text(5, 23, 70), line);
        EXPECT_EQ(screen.text(40, 26, 2), "Ok");
        EXPECT_EQ(row(29, 3, 3), "╚");
        EXPECT_EQ(changed_outside(before, all_cells(), 3, 21, 79, 29), std::vector<std::string>{});
    });
    screen.esc();
    run([&] { msg_window("Long", "%s", line.c_str()); });
    expect_restored();
}

TEST_F(DialogTest, MoreLinesThanTheScreenHoldsAreCutToItsHeight) {
    // Sixty short rows: cut to H - 8 = 42, a window of the screen's full height.
    std::string text;
    char line[8];
    for (int i = 0; i < 60; ++i) {
        std::snprintf(line, sizeof line, "%02d\n", i);
        text += line;
    }
    screen.call([&] {
        EXPECT_EQ(row(1, 32, 32), "╔");
        EXPECT_EQ(screen.text(34, 3, 2), "00");
        EXPECT_EQ(screen.text(34, 50, 2), "47"); // the label paints every row it can
        EXPECT_EQ(changed_outside(before, all_cells(), 32, 1, 51, 50), std::vector<std::string>{});
    });
    screen.enter();
    run([&] { msg_window("Rows", "%s", text.c_str()); });
    expect_restored();
}

TEST_F(DialogTest, MessageBoxClosesOnOkEnterOrEscapeWhateverHasTheFocus) {
    for (int way = 0; way < 3; ++way) {
        if (way == 0) screen.click(40, 26);
        if (way == 1) screen.enter();
        if (way == 2) screen.esc();
        run([] { msg_window("Note", "Hello"); });
        EXPECT_TRUE(screen.empty()) << way;
        expect_restored();
    }
}

TEST_F(DialogTest, OtherKeysLeaveTheMessageBoxOpen) {
    screen.type("x");
    screen.tab(); // gives the Ok button the focus: its caption turns white
    screen.call([&] {
        EXPECT_EQ(screen.text(40, 26, 2), "Ok");
        EXPECT_EQ(screen.attr_at(40, 26), 0x2F);
    });
    screen.enter();
    run([] { msg_window("Note", "Hello"); });
    EXPECT_TRUE(screen.empty());
}

TEST_F(DialogTest, PercentSignsAndFormatsInTheMessageAreShownAsText) {
    screen.call([&] { EXPECT_EQ(screen.text(34, 23, 3), "50%"); });
    screen.enter();
    run([] { msg_window("Note", "%d%%", 50); });
    // A message that holds conversions of its own goes through unchanged.
    const char* tricky = "100% %s %n %x";
    screen.call([&] { EXPECT_EQ(screen.text(34, 23, 13), tricky); });
    screen.enter();
    run([&] { msg_window("Note", "%s", tricky); });
    screen.call([&] { EXPECT_EQ(screen.text(34, 23, 13), tricky); });
    screen.enter();
    run([&] { error_window("Note", "%s", tricky); });
    expect_restored();
}

TEST_F(DialogTest, MessageLongerThanTheBufferIsCut) {
    // Ten rows of 30 letters and a newline: 310 characters, of which 255 are kept, so the
    // ninth row ends after 7 letters and the tenth never comes.
    std::string text;
    for (int i = 0; i < 10; ++i)
        text += std::string(30, char('a' + i)) + "\n";
    // Nine rows: a window of 17 rows from row 17, 37 columns from column 23.
    screen.call([&] {
        EXPECT_EQ(screen.text(25, 19, 30), std::string(30, 'a'));
        EXPECT_EQ(screen.text(25, 26, 30), std::string(30, 'h'));
        EXPECT_EQ(screen.text(25, 27, 8), std::string(7, 'i') + " ");
        EXPECT_EQ(screen.text(25, 28, 1), " ");
        EXPECT_EQ(row(33, 23, 23), "╚");
    });
    screen.enter();
    run([&] { msg_window("Cut", "%s", text.c_str()); });
    // And a single line far longer than the screen: the window is clipped to it.
    const std::string wide(1000, 'w');
    screen.call([&] {
        EXPECT_EQ(screen.text(3, 23, 78), std::string(78, 'w'));
        EXPECT_EQ(changed_outside(before, all_cells(), 1, 21, 80, 29), std::vector<std::string>{});
    });
    screen.enter();
    run([&] { msg_window("Wide", "%s", wide.c_str()); });
    expect_restored();
}

TEST_F(DialogTest, ErrorBoxUsesTheErrorColours) {
    screen.call([&] {
        EXPECT_EQ(row(21, 32, 51), "╔═════ Failed ═════╗");
        EXPECT_EQ(screen.attr_at(32, 21), 0x47); // light grey frame on red
        EXPECT_EQ(screen.attr_at(40, 21), 0x4E); // yellow title
        EXPECT_EQ(screen.text(34, 23, 5), "Oops!");
        EXPECT_EQ(screen.attr_at(34, 23), 0x4F); // white text
        EXPECT_EQ(screen.attr_at(38, 26), 0x7F); // the grey button's face
        EXPECT_EQ(screen.attr_at(40, 26), 0x70);
        EXPECT_EQ(screen.attr_at(45, 26), 0x40); // shadow on red
    });
    screen.enter();
    run([] { error_window("Failed", "Oops!"); });
    expect_restored();
}

TEST_F(DialogTest, MessageOnTheStandardScreen) {
    platform::set_text_mode(25);
    fill_pattern();
    before = all_cells();
    screen.call([&] {
        EXPECT_EQ(row(9, 32, 32), "╔"); // (25 - 1 - 8) / 2 + 1
        EXPECT_EQ(screen.text(40, 14, 2), "Ok");
    });
    screen.enter();
    run([] { msg_window("Note", "Hello"); });
    expect_restored();
}

// ---- Prompt -----------------------------------------------------------------------------------

TEST_F(DialogTest, PromptLayoutAndColours) {
    // A 30-character question: W 32, a window of 37 columns from column 24, rows 21 to 29.
    const std::string question(30, 'q');
    screen.call([&] {
        EXPECT_EQ(row(21, 24, 24), "╔");
        EXPECT_EQ(row(21, 60, 60), "╗");
        EXPECT_EQ(screen.attr_at(24, 21), 0x7F);
        EXPECT_EQ(screen.text(26, 23, 30), question);
        EXPECT_EQ(screen.attr_at(26, 23), 0x70);
        EXPECT_EQ(screen.text(32, 26, 7), "  Yes  ");
        EXPECT_EQ(screen.text(48, 26, 6), "  No  ");
        EXPECT_EQ(screen.attr_at(34, 26), 0x00); // black caption on a black face
        EXPECT_EQ(screen.attr_at(32, 26), 0x02);
        EXPECT_EQ(changed_outside(before, all_cells(), 24, 21, 60, 29), std::vector<std::string>{});
    });
    screen.type("y");
    boolean answer = 0;
    run([&] { answer = prompt_window("Sure?", "%s", question.c_str()); });
    EXPECT_EQ(answer, 1);
    expect_restored();
}

TEST_F(DialogTest, ShortPromptKeepsItsButtonsInsideTheWindow) {
    screen.call([&] {
        EXPECT_EQ(changed_outside(before, all_cells(), 29, 21, 55, 29), std::vector<std::string>{});
        EXPECT_EQ(row(21, 29, 29), "╔");
        EXPECT_EQ(row(21, 55, 55), "╗");
    });
    screen.type("n");
    run([] { prompt_window("Q", "Go?"); });
    expect_restored();
}

TEST_F(DialogTest, PromptAnswersByLetterEitherCase) {
    struct Case {
        const char* key;
        boolean answer;
    };
    const Case cases[] = {{"y", 1}, {"Y", 1}, {"n", 0}, {"N", 0}};
    for (const Case& c : cases) {
        screen.type(c.key);
        boolean answer = 2;
        run([&] { answer = prompt_window("Sure?", "Really?"); });
        EXPECT_EQ(answer, c.answer) << c.key;
        expect_restored();
    }
}

TEST_F(DialogTest, PromptIgnoresEscapeAndEnterWithoutAFocusedButton) {
    screen.esc();
    screen.enter();
    screen.type("x");
    screen.call([&] { EXPECT_EQ(screen.text(34, 26, 3), "Yes"); }); // still open
    screen.type("y");
    boolean answer = 0;
    run([&] { answer = prompt_window("Sure?", "Really?"); });
    EXPECT_EQ(answer, 1);
    EXPECT_TRUE(screen.empty());
}

TEST_F(DialogTest, PromptAnswersByItsButtons) {
    screen.click(34, 26);
    boolean answer = 0;
    run([&] { answer = prompt_window("Sure?", "Really?"); });
    EXPECT_EQ(answer, 1);
    screen.click(50, 26);
    answer = 1;
    run([&] { answer = prompt_window("Sure?", "Really?"); });
    EXPECT_EQ(answer, 0);
    // Tab to Yes, Enter: the focused button's Enter answers too.
    screen.tab();
    screen.enter();
    answer = 0;
    run([&] { answer = prompt_window("Sure?", "Really?"); });
    EXPECT_EQ(answer, 1);
    expect_restored();
}

// ---- The question whose answer is no unless the user says yes -------------------------------

// The prompt's box and colours, with No focused: its caption white, Yes's black.
TEST_F(DialogTest, ConfirmShowsThePromptWithNoFocused) {
    screen.call([&] {
        EXPECT_EQ(row(21, 29, 29), "╔");
        EXPECT_EQ(row(21, 55, 55), "╗");
        EXPECT_EQ(screen.text(31, 23, 3), "Go?");
        EXPECT_EQ(screen.text(34, 26, 3), "Yes");
        EXPECT_EQ(screen.text(50, 26, 2), "No");
        EXPECT_EQ(screen.attr_at(34, 26), 0x00);
        EXPECT_EQ(screen.attr_at(50, 26), 0x0F);
        EXPECT_EQ(changed_outside(before, all_cells(), 29, 21, 55, 29), std::vector<std::string>{});
    });
    screen.enter();
    boolean answer = 1;
    run([&] { answer = confirm_window("Q", "Go?"); });
    EXPECT_EQ(answer, 0);
    expect_restored();
}

// Enter, Escape and n say no; y, Yes's button and Enter on a focused Yes say yes.
TEST_F(DialogTest, ConfirmAnswersNoUnlessToldYes) {
    struct Case {
        const char* what;
        std::function<void(platform::ScriptScreen&)> keys;
        boolean answer;
    };
    const Case cases[] = {
        {"Enter", [](platform::ScriptScreen& s) { s.enter(); }, 0},
        {"Escape", [](platform::ScriptScreen& s) { s.esc(); }, 0},
        {"n", [](platform::ScriptScreen& s) { s.type("N"); }, 0},
        {"No's button", [](platform::ScriptScreen& s) { s.click(50, 26); }, 0},
        {"y", [](platform::ScriptScreen& s) { s.type("y"); }, 1},
        {"Yes's button", [](platform::ScriptScreen& s) { s.click(34, 26); }, 1},
        {"Shift+Tab to Yes, Enter",
         [](platform::ScriptScreen& s) {
             s.shift_tab();
             s.enter();
         },
         1},
        {"a key that answers nothing, then Enter",
         [](platform::ScriptScreen& s) {
             s.type("x");
             s.enter();
         },
         0},
    };
    for (const Case& c : cases) {
        c.keys(screen);
        boolean answer = 2;
        run([&] { answer = confirm_window("Sure?", "Really?"); });
        EXPECT_EQ(answer, c.answer) << c.what;
        EXPECT_TRUE(screen.empty()) << c.what;
        expect_restored();
    }
}

// ---- Input box --------------------------------------------------------------------------------

TEST_F(DialogTest, InputShowsTheInitialTextCutToItsFieldAndCancelKeepsTheBuffer) {
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%s", "abcdefghijklmnopqrstuvwxyz0123"); // 30
    // W = 12 + 20 + 4 = 36: 41 columns from column 22, rows 21 to 30; the field at
    // column 40, row 25; Ok at 32 and Cancel at 45 on row 28.
    screen.call([&] {
        EXPECT_EQ(row(21, 22, 22), "╔");
        EXPECT_EQ(row(21, 62, 62), "╗");
        EXPECT_EQ(row(30, 22, 22), "╚");
        EXPECT_EQ(screen.attr_at(22, 21), 0x7F);
        EXPECT_EQ(screen.text(24, 23, 5), "Name?");
        EXPECT_EQ(screen.text(26, 25, 12), "Enter Value:");
        EXPECT_EQ(screen.text(40, 25, 20), "abcdefghijklmnopqrs ");
        EXPECT_EQ(screen.attr_at(40, 25), 0x07);
        EXPECT_EQ(screen.text(35, 28, 2), "Ok");
        EXPECT_EQ(screen.text(46, 28, 6), "Cancel");
        EXPECT_TRUE(platform::cursor_visible());
        EXPECT_EQ(platform::cursor_y(), 25);
        EXPECT_EQ(changed_outside(before, all_cells(), 22, 21, 62, 30), std::vector<std::string>{});
    });
    screen.click(48, 28);
    boolean accepted = 1;
    run([&] { accepted = input_window(buffer, 20, "Input", "Name?"); });
    EXPECT_EQ(accepted, 0);
    EXPECT_STREQ(buffer, "abcdefghijklmnopqrstuvwxyz0123");
    expect_restored();
}

TEST_F(DialogTest, InputAcceptedByEnterInTheFieldOrByOk) {
    char buffer[20] = "";
    screen.type("Hero");
    screen.enter();
    boolean accepted = 0;
    run([&] { accepted = input_window(buffer, 20, "Input", "Name?"); });
    EXPECT_EQ(accepted, 1);
    EXPECT_STREQ(buffer, "Hero");
    expect_restored();

    // A fresh field has its cursor at the start of the initial text.
    screen.type("!");
    screen.click(35, 28);
    accepted = 0;
    run([&] { accepted = input_window(buffer, 20, "Input", "Name?"); });
    EXPECT_EQ(accepted, 1);
    EXPECT_STREQ(buffer, "!Hero");
}

TEST_F(DialogTest, EscapeInTheFieldOnlyTakesTheFocus) {
    char buffer[20] = "keep";
    screen.esc();
    screen.call([&] { EXPECT_FALSE(platform::cursor_visible()); });
    screen.type("zz"); // no focus: the field takes nothing
    screen.click(48, 28);
    boolean accepted = 1;
    run([&] { accepted = input_window(buffer, 20, "Input", "Name?"); });
    EXPECT_EQ(accepted, 0);
    EXPECT_STREQ(buffer, "keep");
}

TEST_F(DialogTest, InputNeverWritesMoreThanTheBufferHolds) {
    // Four bytes of room: the field takes three characters and the answer fits.
    char buffer[8] = "ab";
    std::memset(buffer + 4, 'X', 4);
    screen.extended(kScanEnd);
    screen.type("cdef");
    screen.enter();
    run([&] { input_window(buffer, 4, "Input", "Code?"); });
    EXPECT_STREQ(buffer, "abc");
    EXPECT_EQ(std::string(buffer + 4, 4), "XXXX");
    // A buffer larger than any field: the field stops at 79 columns.
    char large[200] = "";
    screen.type(std::string(100, 'k'));
    screen.enter();
    run([&] { input_window(large, 200, "Input", "Long?"); });
    EXPECT_EQ(std::strlen(large), 78u);
    EXPECT_EQ(changed_outside(before, all_cells(), 1, 1, 80, 50), std::vector<std::string>{});
}

} // namespace
