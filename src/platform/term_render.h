// Turns one frame of the terminal's screen into the bytes that show it, given the frame
// shown before. A pure function: tested by replaying its bytes through an emulator.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

struct TermCell {
    uint8_t character = ' ';
    uint8_t attribute = 0x07;
    bool operator==(const TermCell&) const = default;
};

// What the terminal shows: its own rows and columns (not the text mode's), filled from
// the text buffer through the view, with the cursor where it should be.
struct TermFrame {
    int rows = 0, columns = 0;
    std::vector<TermCell> cells; // rows * columns, row after row
    bool cursor_visible = false;
    int cursor_row = 0, cursor_column = 0; // counted from 0
    TermCell& at(int row, int column) { return cells[std::size_t(row) * columns + column]; }
    const TermCell& at(int row, int column) const {
        return cells[std::size_t(row) * columns + column];
    }
};

struct TermColours {
    // 16: bright foregrounds as 90-97. 8: bright foregrounds as bold. In both, the
    // attribute's top bit (a bright or blinking background on the PC) is SGR 5, which
    // the Linux console shows as a bright background and other terminals as blink.
    int colours = 16;
};

// Appends to `out` the bytes that turn `last` into `next`. With `last` null (or of
// another size) the whole frame is written. Nothing is appended when nothing changed.
// Output goes inside synchronized-output brackets (mode 2026); the cursor is hidden while
// cells are written and the autowrap mode is assumed off.
void render_frame(const TermFrame* last, const TermFrame& next, const TermColours& colours,
                  std::string& out);

// The SGR sequence for an attribute from scratch ("\x1b[0;...m").
std::string sgr_for_attribute(uint8_t attribute, const TermColours& colours);

} // namespace platform
