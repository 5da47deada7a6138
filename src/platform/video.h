// The colour text buffer, the text modes and the text cursor, and the console state of
// the console library (current attribute, writing text at the cursor, clearing).
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/screen_size.h"
#include "platform/term_view.h"

namespace platform {

// Rows 1 to 256 exist in memory so that no linear cell address a widget can compute
// (its row is an 8-bit quantity times 80) falls outside the buffer; only the rows of the
// current text mode are shown.
constexpr int kBufferRows = 256;
constexpr std::size_t kBufferBytes = std::size_t(kScreenColumns) * kBufferRows * 2;

// The cell buffer: character byte, attribute byte, 80 cells a row. An array, so that its
// address is known before any constructor runs.
extern uint8_t video_memory[kBufferBytes];
inline uint8_t* text_buffer() {
    return video_memory;
}

// The rows written since the terminal last took them, a bit a buffer row: a frame copies
// and compares only these. Whatever writes the buffer marks the rows it wrote.
extern uint64_t painted_rows[kBufferRows / 64];
// Buffer rows counted from 0; rows outside the buffer are not marked.
inline void mark_painted(int row) {
    if (row >= 0 && row < kBufferRows) painted_rows[row >> 6] |= uint64_t(1) << (row & 63);
}
void mark_painted_rows(int first_row, int count);
inline bool painted(int row) {
    return row >= 0 && row < kBufferRows && (painted_rows[row >> 6] >> (row & 63) & 1) != 0;
}
inline void clear_painted() {
    for (uint64_t& bits : painted_rows)
        bits = 0;
}

// Switches the text mode (25 or 50 rows; anything else counts as 25). Like a BIOS mode
// set it blanks the buffer (spaces in light grey on black), homes and shows the cursor
// and resets the console attribute. Leaving for the standard mode gives the terminal back.
void set_text_mode(int rows);
int text_mode_rows();

// The hardware text cursor, columns and rows counted from 1.
void set_cursor_position(int x, int y);
int cursor_x();
int cursor_y();
void set_cursor_visible(bool visible);
bool cursor_visible();

// Rows that a terminal with fewer rows than the text mode keeps in view at its bottom (a
// status line that must be seen whatever part of the screen the view shows): `count`
// rows from row `first`, counted from 1. A count of 0 pins nothing; a terminal that shows
// the whole screen shows them in their place.
struct PinnedRows {
    int first = 1, count = 0;
};
void pin_rows(int first, int count);
PinnedRows pinned_rows();

// Where the user's eyes go when a widget takes the focus: what it paints as it does, and
// its top left cell (x, y counted from 1), so that a terminal smaller than the screen can
// bring it into view. Marks what is painted while it lives.
class FocusPainting {
  public:
    FocusPainting(int x, int y);
    ~FocusPainting();
    FocusPainting(const FocusPainting&) = delete;
    FocusPainting& operator=(const FocusPainting&) = delete;

  private:
    bool outermost_;
    CellArea anchor_;
};
// The area the focus last took (cells counted from 0) and a count of the times it moved.
struct FocusMark {
    unsigned long moves = 0;
    CellArea area;
};
FocusMark focus_mark();

// Console library state. Console output writes at the cursor in the current attribute,
// wraps at column 80 and scrolls the shown rows; "\n" moves down a row, "\r" to column 1.
int console_attribute();
void set_console_attribute(int attribute);
void console_write(const char* text, std::size_t length);
void console_clear(); // blank the shown rows in the current attribute, cursor to 1, 1

} // namespace platform
