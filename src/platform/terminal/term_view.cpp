#include "platform/terminal/term_view.h"

#include <algorithm>

#include "platform/machine/screen_size.h"

namespace platform {

namespace {

bool overlaps(int top, int bottom, int first, int last) {
    return bottom >= first && top <= last;
}

// `area` less the pinned rows at its top or bottom, which are in view whatever the view
// shows; empty when it lies within them. Pinned rows amid an area stay in it.
CellArea outside_pins(const TermView& view, CellArea area) {
    if (view.pins <= 0 || area.empty()) return area;
    const int first = view.pin_row, last = view.pin_row + view.pins - 1;
    // With row 24 pinned, an area of rows 20 to 24 is cut to 20 to 23, and one of row 24 alone
    // becomes empty.
    if (area.top >= first && area.bottom <= last) return CellArea{};
    if (area.bottom >= first && area.bottom <= last) area.bottom = first - 1;
    if (area.top >= first && area.top <= last) area.top = last + 1;
    return area;
}

// The rows the view has for an area: one that ends above the pinned rows must fit above
// them, since they take the bottom rows until the view reaches them.
int rows_for(const TermView& view, const CellArea& area) {
    return view.pins > 0 && area.bottom < view.pin_row ? view.rows - view.pins : view.rows;
}

// Whether the view can show all of `area` at once.
bool fits(const TermView& view, const CellArea& whole) {
    // Area edges are inclusive: a difference of 79 is 80 columns, which still fits a view of 80.
    if (whole.empty() || whole.right - whole.left >= view.columns) return false;
    const CellArea area = outside_pins(view, whole);
    return area.empty() || area.bottom - area.top < rows_for(view, area);
}

} // namespace

bool TermView::shows(const CellArea& area) const {
    if (area.empty() || area.right < column || area.left >= column + columns) return false;
    if (!pinned_below()) return overlaps(area.top, area.bottom, row, row + rows - 1);
    // Ten rows from row 0 with row 24 pinned show rows 0 to 8 and row 24.
    return overlaps(area.top, area.bottom, row, row + rows - pins - 1) ||
           overlaps(area.top, area.bottom, pin_row, pin_row + pins - 1);
}

int TermView::terminal_row(int r) const {
    if (pinned_below()) {
        // In a view of 10 rows with row 24 pinned, screen row 24 gives 10 - 1 + 24 - 24 = 9, the
        // last terminal row.
        if (r >= pin_row && r < pin_row + pins) return rows - pins + r - pin_row;
        return r >= row && r < row + rows - pins ? r - row : -1;
    }
    return r >= row && r < row + rows ? r - row : -1;
}

TermView pin_view(TermView view, int first, int count, int screen_rows, int raised_rows) {
    view.pin_row = view.pins = 0;
    const bool fits = count > 0 && first >= 0 && first + count <= screen_rows &&
                      view.rows < screen_rows && view.rows > count &&
                      screen_rows - view.rows <= first && raised_rows <= view.rows - count;
    if (fits) {
        view.pin_row = first;
        view.pins = count;
    }
    return view;
}

TermView clamp_view(TermView view, int screen_rows) {
    // A terminal larger than the screen would give a negative limit, and std::clamp needs its
    // bounds in order.
    const int max_row = std::max(0, screen_rows - view.rows);
    const int max_column = std::max(0, kScreenColumns - view.columns);
    view.row = std::clamp(view.row, 0, max_row);
    view.column = std::clamp(view.column, 0, max_column);
    return view;
}

TermView bring_into_view(TermView view, const CellArea& whole) {
    if (whole.empty()) return view;
    const CellArea area = outside_pins(view, whole);
    if (!area.empty()) {
        const int rows = rows_for(view, area);
        // Bottom before top, so the top wins in a tall area: from row 0 with 10 rows, rows 5 to 20
        // move the view to 11, then back to 5.
        if (area.bottom >= view.row + rows) view.row = area.bottom - rows + 1;
        if (area.top < view.row) view.row = area.top;
    }
    // Pins take no columns, so even an area inside them can move the view sideways.
    if (whole.right >= view.column + view.columns) view.column = whole.right - view.columns + 1;
    if (whole.left < view.column) view.column = whole.left;
    return view;
}

TermView scroll_view(TermView view, int by, bool horizontal, int screen_rows) {
    if (horizontal)
        view.column += by;
    else
        view.row += by;
    return clamp_view(view, screen_rows);
}

TermView follow_view(TermView view, const ViewChange& change) {
    view = clamp_view(view, change.screen_rows);
    if (view.rows >= change.screen_rows && view.columns >= kScreenColumns) return view;
    const TextCursor& cursor = change.cursor;
    const bool cursor_moved = cursor.visible && !(cursor == change.cursor_was);
    const CellArea& painted = change.painted;
    // A window opening comes into view whole, however much else was painted with it (the
    // button that opened it, say).
    if (!(change.raised == change.raised_was) && fits(view, change.raised))
        view = bring_into_view(view, change.raised);
    if (!cursor_moved && (fits(view, painted) || !view.shows(painted)))
        view = bring_into_view(view, painted);
    if (change.focus_moved) view = bring_into_view(view, change.focus);
    if (cursor_moved) {
        view = bring_into_view(view, {cursor.y - 1, cursor.y - 1, cursor.x - 1, cursor.x - 1});
    }
    return clamp_view(view, change.screen_rows);
}

} // namespace platform
