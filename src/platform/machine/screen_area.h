// Areas of the text screen and the text cursor, as the machine reports them to whatever
// shows the screen.
#pragma once

#include <cstdint>

namespace platform {

// A rectangle of the text screen's cells, counted from 0, bounds included; empty while
// top is below 0.
struct CellArea {
    int top = -1, bottom = -1, left = 0, right = -1;
    bool empty() const { return top < 0; }
    bool operator==(const CellArea&) const = default;
};

// The text cursor as the program left it, counted from 1 as the video module counts.
struct TextCursor {
    bool visible = false;
    int x = 1, y = 1;
    bool operator==(const TextCursor&) const = default;
};

// Where the user's eyes go when a widget takes the focus: the area it painted as it did,
// its top left cell included, and a count of the times the focus moved.
struct FocusMark {
    unsigned long moves = 0;
    CellArea area;
};

// Rows a display with fewer rows than the text mode keeps in view at its bottom: `count`
// rows from row `first`, counted from 1 (video.h, pin_rows).
struct PinnedRows {
    int first = 1, count = 0;
};

// The windows raised over the screen: the area of the one raised last and the rows of
// the tallest (video.h, set_raised).
struct RaisedWindows {
    CellArea last;
    int tallest_rows = 0;
};

// Where two copies of the first `rows` rows of a text buffer (80 cells of two bytes a
// row) differ.
CellArea changed_area(const uint8_t* before, const uint8_t* now, int rows);
// The smallest area that holds both.
CellArea merge_areas(const CellArea& a, const CellArea& b);

} // namespace platform
