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

// Edges count from 0 and both ends belong to the area: rows(29, 29) is one full line of the
// screen.
CellArea rows(int top, int bottom, int left = 0, int right = 79) {
    return CellArea{top, bottom, left, right};
}

// The cursors are given as visible, column, row and count from 1, unlike the areas and the view,
// so {true, 20, 30} stands on row 29 of an area. An area of {} means that nothing was painted or
// has the focus.
struct FollowCase {
    const char* what;
    TermView view;
    TextCursor cursor, cursor_was;
    bool focus_moved;
    CellArea focus, painted;
    int row, column; // where the view goes
};

const TextCursor kHidden{false, 1, 1};

// The view moves no further than it must. With 24 rows, a target below puts its last row at the
// bottom: a button ending at row 38 gives 38 - 23 = 15, and a cursor on row 29 gives 6. A target
// above becomes the top row. On a screen of 50 rows the top can be 26 at most. Columns work alike:
// a cursor at column 69 in a view 40 wide gives 69 - 39 = 30.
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
        // The height comes with the change, since the view knows only the terminal's own size; it
        // sets how far down the view can go.
        change.screen_rows = 50;
        change.cursor = k.cursor;
        change.cursor_was = k.cursor_was;
        change.focus_moved = k.focus_moved;
        change.focus = k.focus;
        change.painted = k.painted;
        const TermView v = platform::follow_view(k.view, change);
        EXPECT_EQ(v.row, k.row) << k.what;
        EXPECT_EQ(v.column, k.column) << k.what;
        // Following moves the view but must not resize it.
        EXPECT_EQ(v.rows, k.view.rows) << k.what;
    }
}

TEST(View, TheWheelScrollsWithinTheScreen) {
    // The view is 24 x 80 on 50 rows, so a step from 25 stops at 26 and one from 2 upwards stops
    // at 0. At the full 80 columns there is no room to move sideways, and the last case stays
    // where it is.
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
    // Each cell takes two bytes, the character and then its attribute, in rows of 80. A cell's
    // character is at (row * 80 + column) * 2 and its attribute one byte further.
    std::vector<uint8_t> before(50 * 80 * 2, ' '), now = before;
    EXPECT_TRUE(platform::changed_area(before.data(), now.data(), 50).empty());
    now[(7 * 80 + 12) * 2 + 1] = 0x1E; // an attribute at row 7, column 12
    now[(9 * 80 + 79) * 2] = 'x';      // a character at the end of row 9
    now[(49 * 80 + 3) * 2] = 'y';      // past the rows compared
    // The area is the smallest rectangle around all changes: its left edge comes from row 7 and
    // its right edge from row 9. A change in the attribute alone counts too. Row 49 lies beyond
    // the 25 rows compared.
    EXPECT_EQ(platform::changed_area(before.data(), now.data(), 25), rows(7, 9, 12, 79));
    // With all 50 rows compared, the change in row 49 moves the bottom edge to 49 and the left
    // edge to column 3.
    EXPECT_EQ(platform::changed_area(before.data(), now.data(), 50), rows(7, 49, 3, 79));
}

TEST(View, ShowsAnyCellInView) {
    // This view covers rows 10 to 19 and columns 20 to 59.
    const TermView v = view_at(10, 20, 10, 40);
    // The area shares a single cell with the view, row 19 and column 59, and that is enough. The
    // next two miss it by one row and by one column, and an empty area is never in view.
    EXPECT_TRUE(v.shows(rows(19, 30, 59, 70)));
    EXPECT_FALSE(v.shows(rows(20, 30)));
    EXPECT_FALSE(v.shows(rows(12, 14, 60, 70)));
    EXPECT_FALSE(v.shows(CellArea{}));
}

} // namespace
