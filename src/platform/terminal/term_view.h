// The view of a terminal smaller than the text screen: which of the screen's cells its top
// left shows, and where it goes as the program paints. Pure functions, no terminal.
#pragma once

#include <cstdint>

#include "platform/machine/screen_area.h"

namespace platform {

struct TermView {
    int row = 0, column = 0;     // the screen's cell at the terminal's top left
    int rows = 25, columns = 80; // the terminal's size
    bool operator==(const TermView&) const = default;
    // Whether any cell of `area` is in view.
    bool shows(const CellArea& area) const;
};

// What the view follows from one poll point to the next.
struct ViewChange {
    int screen_rows = 25;          // of the text mode
    TextCursor cursor, cursor_was; // now, and at the poll before
    bool focus_moved = false;      // a widget took the focus since the poll before
    CellArea focus;                // what it painted as it did, its top left included
    CellArea painted;              // where the buffer changed since the poll before
};

// Where the view goes: to what was just painted, when it fits the terminal (a dialog
// opening, a selection bar moving) or when all of it lies outside the view (a repaint
// larger than the terminal only moves the view when none of it is seen); then to the
// widget that took the focus; and to the text cursor when it moved, which has the last
// word (and then what was painted is not followed: typing repaints the field). The wheel
// moves the view in between.
TermView follow_view(TermView view, const ViewChange& change);
// Moves the view as little as it takes to show `area` (as much of it as fits, its top
// and left first).
TermView bring_into_view(TermView view, const CellArea& area);
// The wheel: `by` rows (or columns) on, within the screen.
TermView scroll_view(TermView view, int by, bool horizontal, int screen_rows);
// Keeps the view on the screen; a terminal as large as the screen sees it all.
TermView clamp_view(TermView view, int screen_rows);

} // namespace platform
