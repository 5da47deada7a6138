#include "platform/terminal/term_view.h"

#include <algorithm>
#include <cstring>

#include "platform/machine/screen_size.h"

namespace platform {

bool TermView::shows(const CellArea& area) const {
    return !area.empty() && area.bottom >= row && area.top < row + rows && area.right >= column &&
           area.left < column + columns;
}

TermView clamp_view(TermView view, int screen_rows) {
    const int max_row = std::max(0, screen_rows - view.rows);
    const int max_column = std::max(0, kScreenColumns - view.columns);
    view.row = std::clamp(view.row, 0, max_row);
    view.column = std::clamp(view.column, 0, max_column);
    return view;
}

TermView bring_into_view(TermView view, const CellArea& area) {
    if (area.empty()) return view;
    if (area.bottom >= view.row + view.rows) view.row = area.bottom - view.rows + 1;
    if (area.top < view.row) view.row = area.top;
    if (area.right >= view.column + view.columns) view.column = area.right - view.columns + 1;
    if (area.left < view.column) view.column = area.left;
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
    const bool fits = !painted.empty() && painted.bottom - painted.top < view.rows &&
                      painted.right - painted.left < view.columns;
    if (!cursor_moved && (fits || !view.shows(painted))) view = bring_into_view(view, painted);
    if (change.focus_moved) view = bring_into_view(view, change.focus);
    if (cursor_moved) {
        view = bring_into_view(view, {cursor.y - 1, cursor.y - 1, cursor.x - 1, cursor.x - 1});
    }
    return clamp_view(view, change.screen_rows);
}

} // namespace platform
