/*
 * Checks labels and check boxes by painting them on the text screen and reading the cells back.
 * Tests that must show what was left untouched fill the screen with a pattern and copy it before
 * drawing. The tests of Tab, Enter and clicks put the widgets in a window and play queued input
 * through window_turn(), one step per turn.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../core_support.h"
#include "toolkit/guitext.h"

namespace {

class LabelTest : public ScriptTest {};
class CheckTest : public ScriptTest {};

TEST_F(LabelTest, InitialisersAndTheTextCopy) {
    char source[] = "Name";
    LABEL_TEXT placed(5, 3, source, 14, 2);
    source[0] = 'X'; // the label keeps its own copy
    EXPECT_STREQ(placed.text, "Name");
    EXPECT_EQ(placed.length, 4);
    EXPECT_EQ(placed.fore, 14);
    EXPECT_EQ(placed.back, 2);
    LABEL_TEXT coloured("a\nbc", label_colors); // byte 2 is 1F
    // The low hex digit of the colour byte is the foreground, the high digit the background.
    EXPECT_EQ(coloured.fore, 0x0F);
    EXPECT_EQ(coloured.back, 0x01);
    EXPECT_EQ(coloured.length, 4); // newlines count
}

TEST_F(LabelTest, NullTextGivesAnEmptyLabelThatPaintsNothing) {
    fill_pattern();
    const Cells before = all_cells();
    LABEL_TEXT label(5, 3, "Old", 15, 1);
    label.change_text(nullptr);
    // Null is stored as an empty string, so `text` can still be read as one afterwards.
    ASSERT_NE(label.text, nullptr);
    EXPECT_STREQ(label.text, "");
    EXPECT_EQ(label.length, 0);
    label.draw();
    EXPECT_EQ(all_cells(), before);
}

TEST_F(LabelTest, NewlineStartsTheNextRowAtTheLabelsColumn) {
    LABEL_TEXT label(5, 3, "a\nbc", 14, 1);
    label.draw();
    EXPECT_EQ(screen.char_at(5, 3), 'a');
    EXPECT_EQ(screen.char_at(6, 3), ' ');
    EXPECT_EQ(screen.char_at(5, 4), 'b');
    EXPECT_EQ(screen.char_at(6, 4), 'c');
    // Background 1 is the high digit and foreground 14 the low one, giving 0x1E.
    EXPECT_EQ(screen.attr_at(5, 3), 0x1E);
    EXPECT_EQ(screen.attr_at(6, 4), 0x1E);
    EXPECT_EQ(screen.attr_at(6, 3), 0x07); // the newline is not written
}

TEST_F(LabelTest, CellsAreWrittenNeverCleared) {
    LABEL_TEXT label(5, 3, "Longer", 15, 1);
    label.draw();
    label.change_text("Hi");
    label.draw();
    // "Hi" covers only the first two letters of "Longer" and "nger" stays, so shortening a label
    // needs its old cells cleared separately.
    EXPECT_EQ(screen.text(5, 3, 6), "Hinger");
}

TEST_F(LabelTest, PaintsAlsoWhileHidden) {
    LABEL_TEXT label(5, 3, "Hidden", 15, 1);
    // draw() paints whatever `visible` says, so leaving out a hidden label is up to the caller.
    label.visible = 0;
    label.draw();
    EXPECT_EQ(screen.text(5, 3, 6), "Hidden");
}

TEST_F(LabelTest, TextBeyondTheScreenIsNotWritten) {
    fill_pattern();
    const Cells before = all_cells();
    // Sixty rows from row 3 on a 25-row screen, and a row that runs past column 80.
    std::string text;
    for (int i = 0; i < 60; ++i)
        text += "row\n";
    text += std::string(100, 'x');
    LABEL_TEXT label(70, 3, text.c_str(), 15, 1);
    label.draw();
    EXPECT_EQ(screen.text(70, 25, 3), "row");
    EXPECT_EQ(changed_outside(before, all_cells(), 70, 3, 80, 25), std::vector<std::string>{});
    // The row of x falls on row 63, below the screen, so this label tests the right edge on a
    // visible row: columns 75 to 80 take six letters. The temporary string may go after this
    // statement because the label keeps a copy.
    LABEL_TEXT wide(75, 25, std::string(100, 'y').c_str(), 15, 1);
    wide.draw();
    EXPECT_EQ(screen.text(75, 25, 6), "yyyyyy");
    EXPECT_EQ(changed_outside(before, all_cells(), 70, 3, 80, 25), std::vector<std::string>{});
}

TEST_F(LabelTest, TabNeverStopsOnALabel) {
    LABEL_TEXT a(1, 1, "A", 15, 1), b(1, 2, "B", 15, 1);
    WINDOW_TEXT window(1, 1, 30, 10, "", def_colors);
    window.open(1, 1, &a);
    window.open(1, 2, &b);
    screen.tab();
    GUI_RETURN r;
    run([&] { r = window_turn(window); });
    EXPECT_EQ(r.focus, -1);
}

// ---- Check box -------------------------------------------------------------------------------

TEST_F(CheckTest, TitleEndsTwoColumnsLeftOfTheTick) {
    fill_pattern();
    CHECK_TEXT box;
    box.init(20, 4, 1, "Loud", 2, 14, 0x70);
    const uint8_t between = screen.char_at(19, 4);
    box.draw();
    // Four letters start at 20 - 4 - 1 = 15 and end at 18, leaving column 19 as the gap.
    EXPECT_EQ(screen.text(15, 4, 4), "Loud");
    EXPECT_EQ(screen.attr_at(15, 4), 0x2E);
    EXPECT_EQ(screen.char_at(19, 4), between); // untouched
    EXPECT_EQ(screen.char_at(20, 4), 0xFB);
    EXPECT_EQ(screen.attr_at(20, 4), 0x70);
    box.value = 0;
    box.draw_value();
    EXPECT_EQ(screen.char_at(20, 4), ' ');
}

TEST_F(CheckTest, TitleThatDoesNotFitLeftOfTheBoxIsCutAtColumnOne) {
    fill_pattern();
    const Cells before = all_cells();
    CHECK_TEXT box;
    box.init(3, 4, 0, "abcdef", 1, 14, 15);
    box.draw();
    // The title would start at 3 - 6 - 1 = -4, which puts only its last letter on column 1.
    EXPECT_EQ(screen.char_at(1, 4), 'f');
    EXPECT_EQ(changed_outside(before, all_cells(), 1, 4, 3, 4), std::vector<std::string>{});
}

TEST_F(CheckTest, PressOnTheTickCellFlipsTheValue) {
    CHECK_TEXT box;
    WINDOW_TEXT window(1, 1, 40, 10, "", def_colors);
    box.init(0, 0, 0, "Loud", 1, 14, 15);
    // open() replaces the 0, 0 given to init(): 1 + 20 = 21 and 1 + 4 = 5.
    const int16_t index = window.open(20, 4, &box); // the tick at (21, 5)
    window.draw();
    struct Step {
        int x, y;
        int16_t event;
        boolean value;
    };
    // The steps share one box, so each expected value builds on the step before it.
    const Step steps[] = {
        {21, 5, 2, 1}, // flips and reports
        {21, 5, 2, 0}, // flips back
        {17, 5, 0, 0}, // on the title: nothing
        {22, 5, 0, 0}, // beside it: nothing
    };
    for (const Step& s : steps) {
        screen.click(s.x, s.y);
        GUI_RETURN press, release;
        run([&] {
            press = window_turn(window);
            // The flip happens on the press, so the release must report nothing and leave the
            // value alone.
            release = window_turn(window);
        });
        EXPECT_EQ(press.event, s.event) << s.x;
        EXPECT_EQ(press.index, s.event ? index : -1) << s.x;
        EXPECT_EQ(release.event, 0) << s.x;
        EXPECT_EQ(box.value, s.value) << s.x;
        EXPECT_EQ(screen.char_at(21, 5), s.value ? 0xFB : ' ');
    }
}

TEST_F(CheckTest, DisabledBoxAndEnterDoNothing) {
    CHECK_TEXT box;
    WINDOW_TEXT window(1, 1, 40, 10, "", def_colors);
    box.init(0, 0, 0, "Loud", 1, 14, 15);
    const int16_t index = window.open(20, 4, &box);
    window.change_focus(index);
    screen.enter();
    // Even with the focus on the box, Enter does not flip it; only the press on the tick does, and
    // that needs `enabled`.
    run([&] { EXPECT_EQ(window_turn(window).event, 0); });
    box.enabled = 0;
    screen.press(21, 5);
    run([&] { EXPECT_EQ(window_turn(window).event, 0); });
    // Checked once at the end, this covers both the Enter and the press.
    EXPECT_EQ(box.value, 0);
}

} // namespace
