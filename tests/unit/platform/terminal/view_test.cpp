// Where the view of a small terminal goes as the program paints, moves the focus and the
// text cursor, and as the wheel turns.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/terminal/term_view.h"

using platform::CellArea;
using platform::TermView;
using platform::TextCursor;
using platform::ViewChange;

namespace {

// A terminal of 80 x 24 on the 50-row screen, its view at `row`.
TermView view_at(int row, int column = 0, int rows = 24, int columns = 80) {
    return TermView{row, column, rows, columns};
}

// Both ends are inclusive and counted from 0, so with no columns given the area spans the full 80
// columns, 0 to 79.
CellArea rows(int top, int bottom, int left = 0, int right = 79) {
    return CellArea{top, bottom, left, right};
}

// One call of follow_view. An area left as {} is empty and stands for no focus or nothing painted.
struct FollowCase {
    const char* what;
    TermView view;
    // A cursor is given as visible, column, row, both counted from 1, unlike the areas and the
    // view. {true, 20, 30} is therefore row 29 of the screen, and a 24-row view must start at 29 -
    // 23 = 6 to show it.
    TextCursor cursor, cursor_was;
    bool focus_moved;
    CellArea focus, painted;
    int row, column; // where the view goes
};

const TextCursor kHidden{false, 1, 1};

// A target below the view is brought onto its last row, one above onto its first, so the view
// moves no further than needed: the button ending at row 38 gives 38 - 23 = 15, the one starting
// at row 9 gives 9. Targets are tried in order: a cursor that moved, then the focus, then the
// painted area. Whatever comes out is held to 0 through 50 - 24 = 26.
const FollowCase kFollow[] = {
    {"nothing happened", view_at(10), kHidden, kHidden, false, {}, {}, 10, 0},
    {"a dialog painted below the view comes into view whole",
     view_at(26),
     kHidden,
     kHidden,
     false,
     {},
     rows(19, 27, 18, 61),
     19,
     0},
    {"a repaint larger than the terminal, partly seen, leaves the view",
     view_at(26),
     kHidden,
     kHidden,
     false,
     {},
     rows(3, 44),
     26,
     0},
    {"a repaint larger than the terminal and unseen brings its top",
     view_at(26),
     kHidden,
     kHidden,
     false,
     {},
     rows(0, 25),
     0,
     0},
    {"the focus goes to a button below the view", view_at(0), kHidden, kHidden, true,
     rows(34, 38, 67, 76), rows(9, 38), 15, 0},
    {"the focus on a button above the view", view_at(26), kHidden, kHidden, true,
     rows(9, 13, 67, 76), rows(9, 38), 9, 0},
    {"the focus already in view", view_at(5), kHidden, kHidden, true, rows(9, 13), rows(9, 13), 5,
     0},
    {"the text cursor moved below the view",
     view_at(0),
     {true, 20, 30},
     {true, 19, 30},
     false,
     {},
     rows(29, 29, 14, 40),
     6,
     0},
    {"the cursor wins over the focus",
     view_at(0),
     {true, 5, 40},
     kHidden,
     true,
     rows(10, 12),
     rows(10, 40),
     16,
     0},
    {"a hidden cursor is not followed", view_at(0), {false, 5, 40}, kHidden, false, {}, {}, 0, 0},
    {"a standing cursor lets the view follow the painting",
     view_at(0),
     {true, 5, 3},
     {true, 5, 3},
     false,
     {},
     rows(30, 35),
     12,
     0},
    {"the view stays on the screen", view_at(40), kHidden, kHidden, false, {}, {}, 26, 0},
    {"a narrow terminal follows columns too",
     view_at(0, 0, 24, 40),
     {true, 70, 3},
     {true, 69, 3},
     false,
     {},
     {},
     0,
     30},
    {"a terminal as large as the screen sees it all",
     view_at(7, 3, 50, 80),
     {true, 70, 45},
     kHidden,
     true,
     rows(30, 40),
     rows(0, 49),
     0,
     0},
};

TEST(View, FollowsWhatThePersonLooksAt) {
    for (const FollowCase& k : kFollow) {
        ViewChange change;
        change.screen_rows = 50;
        change.cursor = k.cursor;
        change.cursor_was = k.cursor_was;
        change.focus_moved = k.focus_moved;
        change.focus = k.focus;
        change.painted = k.painted;
        const TermView v = platform::follow_view(k.view, change);
        EXPECT_EQ(v.row, k.row) << k.what;
        EXPECT_EQ(v.column, k.column) << k.what;
        // Following moves the view but must not change its size.
        EXPECT_EQ(v.rows, k.view.rows) << k.what;
    }
}

// The offset is clamped at both ends: 25 + 3 stops at 50 - 24 = 26, and 2 - 3 stops at 0. At 80
// columns there is no room sideways, so the horizontal turn moves nothing.
TEST(View, TheWheelScrollsWithinTheScreen) {
    struct Case {
        int from, by;
        bool horizontal;
        int row, column;
    } const cases[] = {
        {0, 3, false, 3, 0},
        {25, 3, false, 26, 0},
        {2, -3, false, 0, 0},
        {0, 3, true, 0, 0},
    };
    for (const Case& c : cases) {
        const TermView v = platform::scroll_view(view_at(c.from), c.by, c.horizontal, 50);
        EXPECT_EQ(v.row, c.row) << c.from << " by " << c.by;
        EXPECT_EQ(v.column, c.column) << c.from << " by " << c.by;
    }
    // Sideways only where the terminal is narrower than the screen.
    EXPECT_EQ(platform::scroll_view(view_at(0, 0, 24, 60), 30, true, 50).column, 20);
}

TEST(View, ChangedAreaOfTwoBuffers) {
    // Two bytes a cell, the character and then its attribute, in rows of 80 cells. Equal buffers
    // must give an empty area.
    std::vector<uint8_t> before(50 * 80 * 2, ' '), now = before;
    EXPECT_TRUE(platform::changed_area(before.data(), now.data(), 50).empty());
    now[(7 * 80 + 12) * 2 + 1] = 0x1E; // an attribute at row 7, column 12
    now[(9 * 80 + 79) * 2] = 'x';      // a character at the end of row 9
    now[(49 * 80 + 3) * 2] = 'y';      // past the rows compared
    // The result is the smallest rectangle round all changes: the left edge comes from row 7 and
    // the right edge from row 9. Comparing all 50 rows lets the change in row 49 stretch it down,
    // and left to column 3.
    EXPECT_EQ(platform::changed_area(before.data(), now.data(), 25), rows(7, 9, 12, 79));
    EXPECT_EQ(platform::changed_area(before.data(), now.data(), 50), rows(7, 49, 3, 79));
}

TEST(View, ShowsAnyCellInView) {
    // This view covers rows 10 to 19 and columns 20 to 59. The first area shares just the cell at
    // row 19, column 59; the next two start one row below and one column to the right of it.
    const TermView v = view_at(10, 20, 10, 40);
    EXPECT_TRUE(v.shows(rows(19, 30, 59, 70)));
    EXPECT_FALSE(v.shows(rows(20, 30)));
    EXPECT_FALSE(v.shows(rows(12, 14, 60, 70)));
    EXPECT_FALSE(v.shows(CellArea{}));
}

} // namespace

namespace {

// The 80 x 24 terminal with the screen's rows 45 and 46 (counted from 0) pinned.
TermView pinned_at(int row, int rows = 24) {
    return platform::pin_view(view_at(row, 0, rows), 45, 2, 50);
}

// Pinning needs the range to lie on the screen and the view's last position to reach its first
// row. With 5 rows the view ends at 50 - 5 = 45, which still holds row 45; with 4 it ends at 46
// and would pass it. A range from 49 of two rows runs off the screen.
TEST(PinnedRows, OnlyWhereTheTerminalIsSmallerThanTheScreenAndCanShowThemInPlace) {
    struct Case {
        int rows, first, count;
        int pins; // what the view pins
    } const cases[] = {
        {24, 45, 2, 2}, {49, 45, 2, 2}, {5, 45, 2, 2},  {50, 45, 2, 0}, // the whole screen is seen
        {4, 45, 2, 0}, // at the screen's end it would not show them in their place
        {24, 45, 0, 0}, {24, 49, 2, 0}, {24, -1, 2, 0},
    };
    for (const Case& c : cases) {
        const TermView v = platform::pin_view(view_at(0, 0, c.rows), c.first, c.count, 50);
        EXPECT_EQ(v.pins, c.pins) << c.rows << " rows, " << c.count << " from " << c.first;
        // A view that pins nothing keeps pin_row at 0 whatever was asked for.
        EXPECT_EQ(v.pin_row, c.pins ? c.first : 0);
    }
}

// A window raised over the screen that the rows above the pinned ones cannot hold (the
// picker, 24 rows, on a terminal of 24) has the whole terminal while it is open; one that
// fits leaves them pinned, and they come back when it closes.
TEST(PinnedRows, GiveTheirPlaceToARaisedWindowTallerThanTheRowsAboveThem) {
    struct Case {
        int rows, raised;
        int pins;
    } const cases[] = {
        {24, 0, 2},  {24, 12, 2}, {24, 22, 2}, {24, 23, 0}, {24, 24, 0},
        {24, 30, 0}, {30, 24, 2}, {25, 24, 0}, {26, 24, 2},
    };
    for (const Case& c : cases) {
        const TermView v = platform::pin_view(view_at(0, 0, c.rows), 45, 2, 50, c.raised);
        EXPECT_EQ(v.pins, c.pins) << c.rows << " rows, a window of " << c.raised;
    }
    // The picker, rows 9 to 32, comes into view whole with the pins given up, though the
    // button that opened it, further down, was painted with it.
    ViewChange change;
    change.screen_rows = 50;
    change.painted = rows(9, 40, 9, 64);
    change.raised = rows(9, 32, 9, 64);
    const TermView open = platform::follow_view(
        platform::pin_view(view_at(0, 0, 24), 45, 2, 50, 24), change);
    EXPECT_EQ(open.row, 9);
    for (int r = 9; r <= 32; ++r)
        EXPECT_EQ(open.terminal_row(r), r - 9) << r;
    // Once open it is not followed again: the wheel may take the view elsewhere.
    change.raised_was = change.raised;
    change.painted = {};
    EXPECT_EQ(platform::follow_view(platform::scroll_view(open, -5, false, 50), change).row, 4);
}

TEST(PinnedRows, TakeTheLastRowsUntilTheViewReachesThem) {
    // Each terminal row's screen row, and back.
    struct Case {
        int row;
        int shown[24];
    } const cases[] = {
        {0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 45, 46}},
        {22, {22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33,
              34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 45, 46}},
        // The rows above them reach them: they stand in their own place from here on.
        {23, {23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34,
              35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46}},
        {26, {26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37,
              38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49}},
    };
    for (const Case& c : cases) {
        const TermView v = pinned_at(c.row);
        for (int r = 0; r < 24; ++r) {
            // The two mappings must be inverses for every row on show, pinned or not.
            EXPECT_EQ(v.screen_row(r), c.shown[r]) << "view at " << c.row << ", row " << r;
            EXPECT_EQ(v.terminal_row(c.shown[r]), r) << "view at " << c.row << ", row " << r;
        }
    }
    // Rows between the scrolled part and the pinned rows are on no terminal row, which is -1. At
    // 22, row 44 would fall on terminal row 22, but pinned row 45 holds that place.
    EXPECT_EQ(pinned_at(0).terminal_row(22), -1);
    EXPECT_EQ(pinned_at(22).terminal_row(44), -1);
    EXPECT_TRUE(pinned_at(0).shows(rows(46, 46, 3, 5)));
    // Rows 22 to 44 are exactly the hidden gap at view 0; adding row 21, the last one above the
    // pins, makes the area seen.
    EXPECT_FALSE(pinned_at(0).shows(rows(22, 44)));
    EXPECT_TRUE(pinned_at(0).shows(rows(21, 44)));
}

// Two pinned rows leave 24 - 2 = 22 for the rest, so a target above them is brought up to terminal
// row 21: the focus ending at 42 gives 42 - 21 = 21. A target reaching below them uses all 24
// rows, since the pins then stand in their own place: row 47 gives 47 - 23 = 24.
TEST(PinnedRows, TheViewFollowsWithTheRowsLeftAboveThem) {
    struct Case {
        const char* what;
        int from;
        bool focus_moved;
        CellArea focus, painted;
        int row;
    } const cases[] = {
        {"the focus on the Exit button comes above the pinned rows",
         0,
         true,
         rows(39, 42, 67, 76),
         {},
         21},
        {"and back up to the Next button", 21, true, rows(9, 12, 67, 76), {}, 9},
        {"the pinned rows repainted move nothing", 0, false, {}, rows(45, 46), 0},
        {"nor does a field above the view painted with them", 10, false, {}, rows(3, 46), 10},
        {"a dialog of 20 rows comes into view whole above them", 0, false, {}, rows(11, 30), 9},
        {"one of 22 rows just fits", 0, false, {}, rows(23, 44), 23},
        {"one of 23 rows does not: its top", 0, false, {}, rows(22, 44), 22},
        {"a row below them needs the whole view", 0, false, {}, rows(47, 47), 24},
        {"a dialog over them comes into view whole", 0, false, {}, rows(40, 49, 18, 61), 26},
    };
    for (const Case& c : cases) {
        ViewChange change;
        change.screen_rows = 50;
        change.focus_moved = c.focus_moved;
        change.focus = c.focus;
        change.painted = c.painted;
        const TermView v = platform::follow_view(pinned_at(c.from), change);
        EXPECT_EQ(v.row, c.row) << c.what;
        // Wherever the view goes, the pinned rows must stay on show.
        EXPECT_TRUE(v.shows(rows(45, 46))) << c.what;
    }
    // The wheel still reaches the screen's last row.
    EXPECT_EQ(platform::scroll_view(pinned_at(20), 30, false, 50).row, 26);
}

} // namespace
