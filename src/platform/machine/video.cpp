/*
 * Keeps the text screen's cells in memory together with the state that describes them: mode,
 * cursor, attribute, focus area, pinned rows and raised windows. Console output changes the cells
 * directly, and a backend reads cells and state back to show them. Only a mode change calls out,
 * to the mouse code and the backend. FocusPainting finds what was painted during its life by
 * comparing the shown rows with a copy taken at its start.
 */
#include "platform/machine/video.h"

#include <algorithm>
#include <cstring>

#include "platform/machine/backend.h"
#include "platform/machine/mousedrv.h"

namespace platform {

uint8_t video_memory[kBufferBytes];

namespace {

uint8_t* const buffer = video_memory;

int rows = kStandardRows;
int cursor_col = 1, cursor_row = 1;
bool cursor_shown = true;
int attribute = 0x07;

// The shown rows as they were when the focus began to move, and where it went.
uint8_t focus_before[kTallRows * kScreenColumns * 2];
int focus_rows = 0; // rows in focus_before
bool focus_painting = false;
FocusMark focus;
PinnedRows pinned;
RaisedWindows raised;

// Rows count from 1 and both ends are included; row 2 starts at byte 160.
void blank(int first_row, int last_row, uint8_t attr) {
    for (int r = first_row; r <= last_row; ++r) {
        uint8_t* cell = buffer + std::size_t(r - 1) * kScreenColumns * 2;
        for (int c = 0; c < kScreenColumns; ++c) {
            cell[c * 2] = ' ';
            cell[c * 2 + 1] = attr;
        }
    }
}

// The buffer starts as a PC screen does after a mode set.
const bool initialised = (blank(1, kBufferRows, 0x07), true);

} // namespace

void set_text_mode(int new_rows) {
    (void)initialised;
    rows = new_rows == kTallRows ? kTallRows : kStandardRows;
    blank(1, kBufferRows, 0x07);
    cursor_col = cursor_row = 1;
    cursor_shown = true;
    attribute = 0x07;
    // The new state is complete before these calls, because a backend may read the row count and
    // the cells back while it handles the change.
    mouse_mode_changed(rows);
    backend().mode_changed(rows);
}

int text_mode_rows() {
    return rows;
}

void set_cursor_position(int x, int y) {
    cursor_col = x;
    cursor_row = y;
}
int cursor_x() {
    return cursor_col;
}
int cursor_y() {
    return cursor_row;
}
void set_cursor_visible(bool visible) {
    cursor_shown = visible;
}
bool cursor_visible() {
    return cursor_shown;
}

void pin_rows(int first, int count) {
    pinned = count > 0 ? PinnedRows{first, count} : PinnedRows{};
}
PinnedRows pinned_rows() {
    return pinned;
}

void set_raised(const CellArea& last, int tallest_rows) {
    raised = {last, tallest_rows > 0 ? tallest_rows : 0};
}
RaisedWindows raised_windows() {
    return raised;
}

// An object made while another lives records nothing, so nested focus changes count as one move
// with the outer anchor.
FocusPainting::FocusPainting(int x, int y)
    : outermost_(!focus_painting), anchor_{y - 1, y - 1, x - 1, x - 1} {
    if (!outermost_) return;
    focus_painting = true;
    focus_rows = rows;
    std::memcpy(focus_before, buffer, std::size_t(rows) * kScreenColumns * 2);
}

FocusPainting::~FocusPainting() {
    if (!outermost_) return;
    focus_painting = false;
    // The mode may have changed since the copy, so only rows present both then and now are
    // compared: 25 after going from 50 to 25.
    CellArea area = changed_area(focus_before, buffer, std::min(rows, focus_rows));
    // A widget beside the screen (a position a caller got wrong) is no place to go to.
    if (anchor_.top >= 0 && anchor_.top < rows && anchor_.left >= 0 &&
        anchor_.left < kScreenColumns)
        area = merge_areas(area, anchor_);
    focus.area = area;
    ++focus.moves;
}

FocusMark focus_mark() {
    return focus;
}

int console_attribute() {
    return attribute;
}
void set_console_attribute(int attr) {
    attribute = attr & 0xFF;
}

void console_write(const char* text, std::size_t length) {
    const auto scroll_into_view = [] {
        if (cursor_row <= rows) return;
        std::memmove(buffer, buffer + kScreenColumns * 2,
                     std::size_t(rows - 1) * kScreenColumns * 2);
        blank(rows, rows, uint8_t(attribute));
        cursor_row = rows;
    };
    for (std::size_t i = 0; i < length; ++i) {
        const uint8_t ch = uint8_t(text[i]);
        // Positions are stored unchecked, and a column or row below 1 would address memory before
        // the buffer.
        if (cursor_col < 1) cursor_col = 1;
        if (cursor_row < 1) cursor_row = 1;
        if (ch == '\n') {
            ++cursor_row; // the console library's line feed keeps the column
        } else if (ch == '\r') {
            cursor_col = 1;
        } else {
            // The wrap waits for the next character: after column 80 the cursor stands at 81, so a
            // carriage return still goes back to the start of the same row.
            if (cursor_col > kScreenColumns) {
                cursor_col = 1;
                ++cursor_row;
            }
            // A wrap on the last row has just moved the cursor below the shown rows, so scroll
            // before the cell address is computed.
            scroll_into_view();
            uint8_t* cell =
                buffer +
                (std::size_t(cursor_row - 1) * kScreenColumns + std::size_t(cursor_col - 1)) * 2;
            cell[0] = ch;
            cell[1] = uint8_t(attribute);
            ++cursor_col;
        }
        scroll_into_view();
    }
}

void console_clear() {
    blank(1, rows, uint8_t(attribute));
    cursor_col = cursor_row = 1;
}

} // namespace platform
