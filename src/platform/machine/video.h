// The colour text buffer, the text modes and the text cursor, and the console state of
// the console library (current attribute, writing text at the cursor, clearing).
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/machine/screen_area.h"
#include "platform/machine/screen_size.h"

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

// Switches the text mode (25 or 50 rows; anything else counts as 25). Like a BIOS mode
// set it blanks the buffer (spaces in light grey on black), homes and shows the cursor
// and resets the console attribute. Leaving for the standard mode gives the display back
// (the backend in use releases it).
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
void pin_rows(int first, int count);
PinnedRows pinned_rows();
// The windows raised over the screen now (dialogs, the picker, an open list), as the
// toolkit raises and drops them: the last one raised and the rows of the tallest (an
// empty area and 0: none). A terminal too small to show such a window above the pinned
// rows lets it have their place while it is open, and brings it into view as it opens.
void set_raised(const CellArea& last, int tallest_rows);
RaisedWindows raised_windows();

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
FocusMark focus_mark();

// Console library state. Console output writes at the cursor in the current attribute,
// wraps at column 80 and scrolls the shown rows; "\n" moves down a row, "\r" to column 1.
int console_attribute();
void set_console_attribute(int attribute);
void console_write(const char* text, std::size_t length);
void console_clear(); // blank the shown rows in the current attribute, cursor to 1, 1

} // namespace platform
