// The view of a terminal smaller than the text screen: which of the screen's cells its top
// left shows, and where it goes as the program paints. Pure functions, no terminal.
#pragma once

#include "platform/machine/screen_area.h"

namespace platform {

struct TermView {
    int row = 0, column = 0;     // the screen's cell at the terminal's top left
    int rows = 25, columns = 80; // the terminal's size
    // Rows the program keeps in view (a status line): while their own place is below the
    // rest of the view, the terminal's last `pins` rows show the screen's rows from
    // `pin_row` on (counted from 0), in the view's columns. 0 pins: none (pin_view).
    int pin_row = 0, pins = 0;
    bool operator==(const TermView&) const = default;
    // Whether any cell of `area` is in view.
    bool shows(const CellArea& area) const;
    // Whether the pinned rows stand at the bottom now, in the place of the rows the view
    // would show there.
    bool pinned_below() const { return pins > 0 && row + rows - pins < pin_row; }
    // The screen's row that row `r` of the terminal shows.
    int screen_row(int r) const {
        return pinned_below() && r >= rows - pins ? pin_row + r - (rows - pins) : row + r;
    }
    // The terminal's row that shows the screen's row `r`, or -1.
    int terminal_row(int r) const;
};

// What the view follows from one poll point to the next.
struct ViewChange {
    int screen_rows = 25;          // of the text mode
    TextCursor cursor, cursor_was; // now, and at the poll before
    bool focus_moved = false;      // a widget took the focus since the poll before
    CellArea focus;                // what it painted as it did, its top left included
    CellArea painted;              // where the buffer changed since the poll before
    CellArea raised, raised_was;   // the window raised last (video.h), now and before
};

// The view with the screen's rows `first` to `first` + `count` - 1 (counted from 0) pinned,
// where that helps: on a terminal with fewer rows than the screen that still shows them
// in their own place when it looks at the screen's end, with a row to spare, and while no
// window of more than the rows above them is raised (`raised_rows`: the picker on a
// terminal of 24 rows has them all while it is open). Otherwise nothing is pinned.
TermView pin_view(TermView view, int first, int count, int screen_rows, int raised_rows = 0);

// Where the view goes: to a window raised since the poll before, when it fits the
// terminal; to what was just painted, when it fits the terminal (a dialog opening, a
// selection bar moving) or when all of it lies outside the view (a repaint larger than
// the terminal only moves the view when none of it is seen); then to the widget that
// took the focus; and to the text cursor when it moved, which has the last
// word (and then what was painted is not followed: typing repaints the field). The wheel
// moves the view in between.
TermView follow_view(TermView view, const ViewChange& change);
// Moves the view as little as it takes to show `area` (as much of it as fits, its top
// and left first). Pinned rows are always in view: an area that ends above them has the
// rows above them only.
TermView bring_into_view(TermView view, const CellArea& area);
// The wheel: `by` rows (or columns) on, within the screen.
TermView scroll_view(TermView view, int by, bool horizontal, int screen_rows);
// Keeps the view on the screen; a terminal as large as the screen sees it all.
TermView clamp_view(TermView view, int screen_rows);

} // namespace platform
