/*
 * Drives a text-mode scroll bar with scripted mouse and key input and checks its value, thumb row,
 * return codes and painted cells. A test builds a bar, queues events on the fixture's screen, then
 * runs turns in which the bar takes them; a click needs two turns, one for the press and one for
 * the release. From check, 1 means a press was taken, 6 a handled change and 0 nothing to report.
 * find_y turns a value into a row and find_value turns a row back into a value, with the arrows on
 * the first and last rows and the track between them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../turns.h"
#include "platform/machine/keycodes.h"
#include "platform/machine/video.h"
#include "toolkit/guitext.h"

namespace {

class ScrollTest : public ScriptTest {
  protected:
    // The bar's column as text, top to bottom.
    std::vector<std::string> column(const SCROLL_TYPE& bar) const {
        return picture(bar.x, bar.y, bar.x, bar.y + bar.height - 1);
    }
};

// A bar of 10 rows at column 5, rows 3 to 12, over 0…99.
constexpr int16_t X = 5;
constexpr int16_t Y = 3;

TEST_F(ScrollTest, ABarForARangeStartsAtItsMinimum) {
    SCROLL_TEXT bar(X, Y, 12, -5, 20);
    EXPECT_EQ(bar.value, -5);
    bar.draw();
    EXPECT_EQ(screen.char_at(X, Y + 1), 254) << "the thumb on the first track row";
    EXPECT_EQ(bar.button_y, Y + 1);
}

TEST_F(ScrollTest, ThumbRowsOfATenRowBar) {
    // The arrows take two rows, so the thumb can travel height - 3 rows, here 7. The expected rows
    // fit value * 7 / 99 rounded down: 14 gives 0.98 and stays on the first track row, 15 gives
    // 1.06 and stands one row lower. Values outside the range land on the nearer end.
    struct Case {
        int16_t value, row;
    };
    const Case cases[] = {{0, Y + 1},  {14, Y + 1}, {15, Y + 2}, {28, Y + 2},
                          {50, Y + 4}, {99, Y + 8}, {-3, Y + 1}, {120, Y + 8}};
    SCROLL_TEXT bar(X, Y, 10, 0, 99);
    for (const Case& c : cases)
        EXPECT_EQ(bar.find_y(c.value), c.row) << c.value;
}

TEST_F(ScrollTest, DrawsArrowsTrackAndThumb) {
    SCROLL_TEXT bar(X, Y, 10, 0, 99);
    bar.change_absvalue(50);
    bar.draw();
    const std::vector<std::string> expected = {"↑", "▒", "▒", "▒", "■", "▒", "▒", "▒", "▒", "↓"};
    EXPECT_EQ(column(bar), expected);
    for (int r = Y; r < Y + 10; ++r)
        EXPECT_EQ(screen.attr_at(X, r), 0x30) << r;
    EXPECT_EQ(bar.button_y, Y + 4);
}

TEST_F(ScrollTest, DraggingTheThumb) {
    SCROLL_TEXT bar(X, Y, 10, 0, 99);
    bar.draw();
    bar.change_absvalue(50);
    ASSERT_EQ(bar.button_y, Y + 4);

    int16_t result = -1;
    screen.press(X, Y + 4);
    run([&] { result = turn(bar).check; });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(bar.dragging, 1);

    struct Step {
        int column, row;
        int16_t value, result;
    };
    // The steps share one bar and one press, so each starts from the value the step before it
    // left. Y + 10 is one row below the bar yet still gives the maximum: from 99 it reports 0,
    // from 18 in the last step it reports 6. A dragged value maps back to its own row: 18 * 7 / 99
    // is 1, hence Y + 2.
    const Step steps[] = {
        {X, Y + 2, 18, 6},
        {X, Y + 1, 0, 6},
        {X, Y + 1, 0, 0}, // resting on the first track row keeps the minimum
        {X, Y, 0, 0},
        {X, Y + 2, 18, 6},
        {X, Y - 1, 18, 0}, // above the bar: nothing changes
        {X, Y + 8, 99, 6},
        {X, Y + 9, 99, 6}, // the down arrow's row lies past the maximum: it may change
        {X, Y + 10, 99, 0},
        {X, Y + 4, 46, 6},
        {X, Y + 11, 46, 0}, // below the bar: nothing changes
        {30, Y + 2, 18, 6}, // the drag follows the row, whatever the column
        {X, Y + 10, 99, 6},
    };
    for (const Step& s : steps) {
        screen.move(s.column, s.row);
        run([&] { result = turn(bar).check; });
        EXPECT_EQ(bar.value, s.value) << "row " << s.row - Y;
        EXPECT_EQ(result, s.result) << "row " << s.row - Y;
        EXPECT_EQ(bar.button_lit, 1);
    }
    // The thumb follows the value on the screen.
    EXPECT_EQ(screen.char_at(X, Y + 8), 254);
    EXPECT_EQ(screen.attr_at(X, Y + 8), 0x3F);

    // A release far from the bar still ends the drag. The highlight is checked one turn later.
    screen.release(40, 20);
    run([&] { result = turn(bar).check; });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(bar.dragging, 0);
    run([&] { turn(bar); });
    EXPECT_EQ(bar.button_lit, 0);
    EXPECT_EQ(screen.attr_at(X, Y + 8), 0x30);
}

TEST_F(ScrollTest, UpArrowFromFifteenGivesZero) {
    SCROLL_TEXT bar(X, Y, 10, 0, 99);
    bar.draw();
    bar.change_absvalue(15);
    // 15 is the lowest value on the second track row. One less, 14, belongs to the first track
    // row, and a step that reaches that row goes on to the minimum, so a single click gives 0.
    ASSERT_EQ(bar.button_y, Y + 2);
    screen.click(X, Y);
    std::vector<TurnResult> r;
    run([&] { r = turns(bar, 2); });
    EXPECT_EQ(r[0].check, 1);
    EXPECT_EQ(r[1].check, 6);
    EXPECT_EQ(bar.value, 0);
    EXPECT_EQ(screen.char_at(X, Y + 1), 254);
    EXPECT_EQ(screen.char_at(X, Y + 2), 177);
}

TEST_F(ScrollTest, ArrowsStepByOne) {
    SCROLL_TEXT bar(X, Y, 10, 0, 99);
    bar.change_absvalue(50);
    screen.click(X, Y + 9);
    screen.click(X, Y);
    std::vector<TurnResult> r;
    run([&] { r = turns(bar, 2); });
    EXPECT_EQ(bar.value, 51);
    run([&] { r = turns(bar, 2); });
    EXPECT_EQ(bar.value, 50);
}

TEST_F(ScrollTest, PagesOfASixteenRowBar) {
    struct Case {
        int row;
        int16_t value;
    };
    // 60 * 13 / 99 is 7, which puts the thumb on Y + 8. A click on the track moves by 15 towards
    // the pointer, and the distance does not matter: Y + 1 and Y + 3 both give 45.
    const Case cases[] = {{Y + 3, 45}, {Y + 1, 45}, {Y + 12, 75}, {Y + 14, 75}};
    for (const Case& c : cases) {
        SCROLL_TEXT bar(X, Y, 16, 0, 99);
        bar.change_absvalue(60);
        ASSERT_EQ(bar.button_y, Y + 8);
        screen.click(X, c.row);
        std::vector<TurnResult> r;
        run([&] { r = turns(bar, 2); });
        EXPECT_EQ(r[0].check, 1) << c.row - Y;
        EXPECT_EQ(r[1].check, 6) << c.row - Y;
        EXPECT_EQ(bar.value, c.value) << c.row - Y;
    }
}

TEST_F(ScrollTest, ClickOnTheThumbWithoutDraggingChangesNothing) {
    SCROLL_TEXT bar(X, Y, 10, 0, 99);
    bar.change_absvalue(50);
    screen.click(X, Y + 4);
    std::vector<TurnResult> r;
    run([&] { r = turns(bar, 3); });
    EXPECT_EQ(r[0].check, 1);
    EXPECT_EQ(r[1].check, 0);
    EXPECT_EQ(bar.dragging, 0);
    EXPECT_EQ(bar.value, 50);
}

TEST_F(ScrollTest, EmptyRangeChangesNothingButArrowsStillReport) {
    // With min equal to max there is no span to divide by, and the thumb stays on the first track
    // row. Clicks on the arrow and the track still report 6 on the release, while keys that move
    // nothing report 0.
    SCROLL_TEXT bar(X, Y, 10, 7, 7);
    bar.draw();
    EXPECT_EQ(screen.char_at(X, Y + 1), 254);
    screen.click(X, Y + 9);
    screen.click(X, Y + 5);
    std::vector<TurnResult> r;
    run([&] { r = turns(bar, 4); });
    EXPECT_EQ(r[1].check, 6);
    EXPECT_EQ(r[3].check, 6);
    EXPECT_EQ(bar.value, 7);
    screen.extended(kScanDown);
    screen.extended(kScanUp);
    run([&] { r = turns(bar, 2); });
    EXPECT_EQ(r[0].keys, 0);
    EXPECT_EQ(r[1].keys, 0);
    EXPECT_EQ(bar.value, 7);
    EXPECT_EQ(screen.char_at(X, Y + 1), 254);
}

TEST_F(ScrollTest, Keys) {
    struct Case {
        int16_t value;
        uint8_t code;
        int16_t after, result;
    };
    // A page is 10 here and stops at the ends: 95 goes to 99, 5 goes to 0. A key returns 6 only
    // when the value changed, so Home at 0 returns 0. The last code is a key the bar does not use.
    const Case cases[] = {
        {50, 0x48, 49, 6}, {50, 0x50, 51, 6}, {50, 0x47, 0, 6},  {50, 0x4F, 99, 6},
        {50, 0x49, 40, 6}, {50, 0x51, 60, 6}, {95, 0x51, 99, 6}, {5, 0x49, 0, 6},
        {15, 0x48, 0, 6}, // onto the first track row
        {0, 0x48, 0, 0},   {0, 0x47, 0, 0},   {0, 0x49, 0, 0},   {99, 0x50, 99, 0},
        {99, 0x4F, 99, 0}, {99, 0x51, 99, 0}, {50, 0x3B, 50, 0},
    };
    for (const Case& c : cases) {
        SCROLL_TEXT bar(X, Y, 10, 0, 99);
        bar.change_absvalue(c.value);
        bar.draw();
        const std::vector<std::string> before = column(bar);
        screen.extended(c.code);
        int16_t result = -1;
        run([&] { result = turn(bar).keys; });
        EXPECT_EQ(bar.value, c.after) << c.value << " key " << int(c.code);
        EXPECT_EQ(result, c.result) << c.value << " key " << int(c.code);
        if (c.result == 0) {
            EXPECT_EQ(column(bar), before) << "nothing is drawn at the ends";
        }
    }
}

TEST_F(ScrollTest, ShortBarsHaveNoUsableTrack) {
    // Three rows leave one track row and a travel of 3 - 3 = 0 rows, so every value shares that
    // row and a drag off it must leave the value alone.
    SCROLL_TEXT bar(X, Y, 3, 0, 99);
    for (int16_t v : {0, 50, 99})
        EXPECT_EQ(bar.find_y(v), Y + 1);
    bar.draw();
    screen.press(X, Y + 1);
    screen.move(X, Y + 2);
    std::vector<TurnResult> r;
    run([&] { r = turns(bar, 2); });
    EXPECT_EQ(r[0].check, 1);
    EXPECT_EQ(r[1].check, 0);
    EXPECT_EQ(bar.value, 0);

    // Two rows hold just the arrows; the blank third row of the picture shows that nothing is
    // painted below them.
    SCROLL_TEXT two(X + 2, Y, 2, 0, 9);
    two.draw();
    EXPECT_EQ(picture(X + 2, Y, X + 2, Y + 2), (std::vector<std::string>{"↑", "↓", " "}));
}

TEST_F(ScrollTest, ArithmeticHoldsForTheWholeSixteenBitRange) {
    // 15000 * 17 is 255000, too much for 16 bits, and the span of the second bar, 65535, does not
    // fit an int16_t either. The mapping therefore has to calculate in a wider type.
    SCROLL_TEXT bar(X, Y, 20, 0, 30000);
    EXPECT_EQ(bar.find_y(15000), Y + 9);
    EXPECT_EQ(bar.find_y(30000), Y + 18);
    SCROLL_TEXT wide(X, Y, 20, INT16_MIN, INT16_MAX);
    EXPECT_EQ(wide.find_y(INT16_MIN), Y + 1);
    EXPECT_EQ(wide.find_y(0), Y + 9);
    EXPECT_EQ(wide.find_y(INT16_MAX), Y + 18);
    // The down arrow's row lies past the maximum and must not wrap around to a minimum.
    EXPECT_EQ(wide.find_value(Y + 19), INT16_MAX);
    EXPECT_EQ(wide.find_value(Y + 20), INT16_MAX);
    EXPECT_EQ(wide.find_value(Y), INT16_MIN);
    // Adding to the largest value must stop there and not wrap to a negative one; the arrow click
    // below tries the same with a step of one.
    wide.change_absvalue(INT16_MAX);
    wide.change_relvalue(INT16_MAX);
    EXPECT_EQ(wide.value, INT16_MAX);
    screen.click(X, Y + 19);
    std::vector<TurnResult> r;
    run([&] { r = turns(wide, 2); });
    EXPECT_EQ(wide.value, INT16_MAX);
}

TEST_F(ScrollTest, RangeChanges) {
    SCROLL_TEXT bar(X, Y, 10, 0, 99);
    bar.change_absvalue(80);
    // After each change min <= value <= max holds. A new bound is stopped by the opposite bound,
    // so a max of -10 becomes 0 and a min of 40 becomes 30, and the value is pulled along when it
    // falls outside.
    bar.change_absmax(50);
    EXPECT_EQ(bar.max, 50);
    EXPECT_EQ(bar.value, 50);
    bar.change_absmax(-10);
    EXPECT_EQ(bar.max, 0);
    EXPECT_EQ(bar.value, 0);
    bar.change_relmax(30);
    EXPECT_EQ(bar.max, 30);
    bar.change_absmin(40);
    EXPECT_EQ(bar.min, 30);
    EXPECT_EQ(bar.value, 30);
    bar.change_absmax(60);
    bar.change_relmin(-20);
    EXPECT_EQ(bar.min, 10);
    EXPECT_EQ(bar.value, 30);
}

TEST_F(ScrollTest, HighlightFollowsThePointer) {
    SCROLL_TEXT bar(X, Y, 10, 0, 99);
    bar.change_absvalue(50);
    bar.draw();
    struct Step {
        int column, row;
        uint8_t up, thumb, down;
    };
    const Step steps[] = {
        {X, Y, 0x3F, 0x30, 0x30},     {X, Y + 4, 0x30, 0x3F, 0x30},
        {X, Y + 9, 0x30, 0x30, 0x3F}, {X + 1, Y + 9, 0x30, 0x30, 0x30},
        {X, Y + 5, 0x30, 0x30, 0x30},
    };
    for (const Step& s : steps) {
        screen.move(s.column, s.row);
        run([&] { turn(bar); });
        EXPECT_EQ(screen.attr_at(X, Y), s.up) << s.column << "," << s.row;
        EXPECT_EQ(screen.attr_at(X, Y + 4), s.thumb) << s.column << "," << s.row;
        EXPECT_EQ(screen.attr_at(X, Y + 9), s.down) << s.column << "," << s.row;
    }
}

TEST_F(ScrollTest, ResetHidesTheBar) {
    SCROLL_TEXT bar(X, Y, 10, 0, 99);
    bar.change_absvalue(50);
    bar.reset();
    EXPECT_EQ(bar.min + bar.value + bar.max, 0);
    EXPECT_EQ(bar.visible, 0);
    EXPECT_EQ(screen.char_at(X, Y + 1), 254) << "drawn once before it hides";
    screen.click(X, Y);
    std::vector<TurnResult> r;
    run([&] { r = turns(bar, 2); });
    EXPECT_EQ(r[0].check + r[1].check, 0);
}

TEST_F(ScrollTest, PaintingIsClippedToTheScreen) {
    SCROLL_TEXT bar(X, 22, 10, 0, 99);
    bar.draw();
    EXPECT_EQ(screen.char_at(X, 25), 177);
    // The bar covers rows 22 to 31 of a 25-row screen. This points at the bar's column in the
    // first row past the screen: 25 rows of 80 cells, two bytes a cell, with columns counted from
    // 1. The loop then steps 160 bytes a row through rows 26 to 31.
    const uint8_t* below = platform::text_buffer() + (25 * 80 + X - 1) * 2;
    for (int r = 0; r < 6; ++r)
        EXPECT_EQ(below[r * 160], ' ') << "row " << 26 + r;
}

} // namespace
