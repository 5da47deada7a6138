// The terminal backend's frames: the view that a terminal smaller than the screen shows,
// following the program, and each frame built from the buffer through that view and
// written as the bytes that turn the last frame into it. Only the rows of the screen that
// differ from the last frame (shown_rows.h) are built again, so a cell shows however it
// was written: through the toolkit's helpers, straight through textvga_ptr, or by a copy
// over a whole row.
#include <algorithm>
#include <cstring>

#include "platform/machine/screen_size.h"
#include "platform/terminal/term_backend.h"
#include "platform/terminal/term_write.h"

namespace platform {

void TerminalBackend::present() {
    screen_ = screen_view();
    if (!active_) {
        if (!screen_painted(screen_)) return;
        take_over();
    }
    if (dead_) return;
    watch();
    // The whole frame is built when the terminal shows something else or another part
    // of the screen; otherwise only the rows that differ from the last frame.
    const bool whole = !have_last_ || !(view_ == shown_view_);
    shown_rows_.take(screen_.cells, screen_.rows);
    if (whole) build_frame(frame_);
    const bool changed = whole || take_changed_rows();
    if (!changed) return;
    out_.clear();
    render_frame(have_last_ ? &last_ : nullptr, frame_, caps_, out_,
                 whole ? nullptr : rows_taken_.data());
    if (!out_.empty()) {
        if (!write_all(out_fd_, out_.data(), out_.size())) dead_ = true;
        presented_ms_ = now_ms();
    }
    keep_shown(whole);
    have_last_ = true;
    shown_view_ = view_;
}

// On a terminal smaller than the text mode the view goes where the user's attention
// is (term_view.h): what the program did since the last poll point decides.
void TerminalBackend::watch() {
    ViewChange change;
    change.screen_rows = screen_.rows;
    view_ = pin_view(view_, screen_.pinned.first - 1, screen_.pinned.count, change.screen_rows,
                     screen_.raised.tallest_rows);
    change.raised = screen_.raised.last;
    change.raised_was = watched_raised_;
    watched_raised_ = change.raised;
    change.cursor = screen_.cursor;
    change.cursor_was = watched_cursor_;
    const FocusMark& focus = screen_.focus;
    change.focus_moved = focus.moves != watched_focus_moves_;
    change.focus = focus.area;
    // What was painted matters only while the terminal shows part of the screen.
    const uint8_t* buffer = screen_.cells;
    const std::size_t n = std::size_t(change.screen_rows) * kScreenColumns * 2;
    if (view_.rows >= change.screen_rows && view_.columns >= kScreenColumns) {
        watched_.clear();
    } else if (watched_.size() != n) {
        watched_.assign(buffer, buffer + n);
    } else if (std::memcmp(watched_.data(), buffer, n) != 0) {
        change.painted = changed_area(watched_.data(), buffer, change.screen_rows);
        watched_.assign(buffer, buffer + n);
    }
    watched_cursor_ = change.cursor;
    watched_focus_moves_ = focus.moves;
    const TermView before = view_;
    view_ = follow_view(view_, change);
    if (!(view_ == before)) wheeled_ = false;
}

// The view's columns of the buffer row that row `r` of a frame shows, and how many
// cells of the frame's row they fill (0, and no cells, below the screen's last row).
const uint8_t* TerminalBackend::buffer_row(const TermFrame& f, int r, int& filled) const {
    filled = 0;
    const int shown = view_.screen_row(r);
    if (shown >= screen_.rows) return nullptr;
    filled = std::max(0, std::min(f.columns, kScreenColumns - view_.column));
    return screen_.cells + (std::size_t(shown) * kScreenColumns + view_.column) * 2;
}

// Row `r` of the frame from the view's columns of its buffer row; blanks where the
// terminal reaches past the screen.
void TerminalBackend::build_row(TermFrame& f, int r) const {
    TermCell* row = &f.at(r, 0);
    int filled = 0;
    const uint8_t* from = buffer_row(f, r, filled);
    if (filled > 0) std::memcpy(row, from, std::size_t(filled) * sizeof(TermCell));
    std::fill(row + filled, row + f.columns, TermCell{});
}

// Whether row `r` of the frame, built for the same view, shows a buffer row that differed
// from the last frame; blank rows below the screen's last never do.
bool TerminalBackend::row_changed(int r) const {
    const int shown = view_.screen_row(r);
    return shown < screen_.rows && shown_rows_.differs(shown);
}

void TerminalBackend::build_frame(TermFrame& f) const {
    f.rows = view_.rows;
    f.columns = view_.columns;
    f.cells.resize(std::size_t(f.rows) * f.columns);
    for (int r = 0; r < f.rows; ++r)
        build_row(f, r);
    place_cursor(f);
}

void TerminalBackend::place_cursor(TermFrame& f) const {
    const TextCursor& cursor = screen_.cursor;
    const int cr = view_.terminal_row(cursor.y - 1), cc = cursor.x - 1 - view_.column;
    f.cursor_visible = cursor.visible && cr >= 0 && cr < f.rows && cc >= 0 && cc < f.columns &&
                       cursor.y <= screen_.rows && cursor.x <= kScreenColumns;
    f.cursor_row = cr;
    f.cursor_column = cc;
}

// frame_ holds the last frame: brings the rows whose buffer rows differ into it, and
// notes them in rows_taken_. Returns whether anything may have changed (the cursor
// included).
bool TerminalBackend::take_changed_rows() {
    rows_taken_.assign(std::size_t(frame_.rows), 0);
    bool any = false;
    for (int r = 0; r < frame_.rows; ++r) {
        if (!row_changed(r)) continue;
        build_row(frame_, r);
        rows_taken_[std::size_t(r)] = 1;
        any = true;
    }
    place_cursor(frame_);
    return any || frame_.cursor_visible != last_.cursor_visible ||
           (frame_.cursor_visible &&
            (frame_.cursor_row != last_.cursor_row || frame_.cursor_column != last_.cursor_column));
}

// last_ becomes the frame just shown; frame_ stays equal to it.
void TerminalBackend::keep_shown(bool whole) {
    if (whole) {
        last_ = frame_;
        return;
    }
    for (int r = 0; r < frame_.rows; ++r) {
        if (!rows_taken_[std::size_t(r)]) continue;
        std::memcpy(&last_.at(r, 0), &frame_.at(r, 0),
                    std::size_t(frame_.columns) * sizeof(TermCell));
    }
    last_.cursor_visible = frame_.cursor_visible;
    last_.cursor_row = frame_.cursor_row;
    last_.cursor_column = frame_.cursor_column;
    last_.pen = frame_.pen;
}

} // namespace platform
