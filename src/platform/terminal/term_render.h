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
// A cell is laid out as in the text buffer, so that rows are compared and copied whole.
static_assert(sizeof(TermCell) == 2);

// Where the terminal's cursor stands and what its pen draws once a frame is written; the
// next frame starts from there instead of from a reset. -1: not known.
struct TermPen {
    int attribute = -1;
    int row = -1, column = -1;
    bool reversed = false; // in reverse video (SGR 7): the colours set are swapped
    bool operator==(const TermPen&) const = default;
};

// What the terminal shows: its own rows and columns (not the text mode's), filled from
// the text buffer through the view, with the cursor where it should be.
struct TermFrame {
    int rows = 0, columns = 0;
    std::vector<TermCell> cells; // rows * columns, row after row
    bool cursor_visible = false;
    int cursor_row = 0, cursor_column = 0; // counted from 0
    TermPen pen;                           // left by render_frame
    TermCell& at(int row, int column) { return cells[std::size_t(row) * columns + column]; }
    const TermCell& at(int row, int column) const {
        return cells[std::size_t(row) * columns + column];
    }
};

// TermCaps::colours of a terminal that shows any red, green and blue it is given.
constexpr int kDirectColours = 1 << 24;

// Which glyphs REP (CSI n b) repeats: none, ASCII alone (tmux, which repeats nothing
// after a character beyond it), or any.
enum class Repeat : uint8_t { None, Ascii, Any };

// What the terminal can do.
struct TermCaps {
    // kDirectColours: each of the PC's colours as its own red, green and blue (38;2 and
    // 48;2), whatever the terminal's theme. 256: the nearest of the 256 colours (38;5 and
    // 48;5, from 16 on: the cube and the greys, which themes leave alone). 16: the
    // terminal's own sixteen, bright foregrounds as 90-97. 8: bright foregrounds as bold.
    // In all, the attribute's top bit (a bright or blinking background on the PC) is SGR
    // 5, which the Linux console shows as a bright background and other terminals as
    // blink.
    int colours = 16;
    // Erasing (ECH, EL, ED) fills the cells with the pen's background colour, as xterm,
    // tmux, VTE, kitty and the Linux console do; GNU screen, by default, does not.
    bool erase = true;
    // Output processing is off, as in the raw mode the terminal layer sets: a line feed
    // moves the cursor one row down in its column and a carriage return to the row's start
    // (no LF to CR LF, no CR to LF).
    bool raw_output = true;
    // The terminal takes UTF-8 (the locale's character set says so): glyphs go out in
    // their Unicode look. Otherwise every byte stays below 0x80: lines and corners are
    // drawn from the DEC line-drawing set (ESC ( 0, and ESC ( B back to ASCII before any
    // other glyph and at the end of every frame), every other glyph as its closest ASCII.
    bool utf8 = true;
    // REP (CSI n b) repeats the glyph just written n times more, as xterm, the VTE
    // terminals, konsole, kitty and alacritty do for any glyph and tmux for ASCII: a
    // line across a frame costs a glyph and a few bytes. GNU screen, urxvt and the Linux
    // console do not know it.
    Repeat repeat = Repeat::None;
};

// Appends to `out` the bytes that turn `last` into `next` and leaves in `next.pen` where
// they left the terminal. With `last` null (or of another size) the terminal's content is
// taken as unknown: it is cleared, autowrap is turned off again and the whole frame
// written. Nothing is appended when nothing changed. A frame that changes three rows or
// more in more than a kilobyte goes inside synchronized-output brackets (mode 2026); the
// cursor is hidden while cells are written, and the autowrap mode is assumed off. Every
// glyph is taken to be one cell wide.
// `may_differ`, when given, has a flag for each row of `next`: rows without it are the
// same in both frames and are not looked at.
void render_frame(const TermFrame* last, TermFrame& next, const TermCaps& caps, std::string& out,
                  const uint8_t* may_differ = nullptr);

// A colour's red, green and blue.
struct PcRgb {
    uint8_t red, green, blue;
    bool operator==(const PcRgb&) const = default;
};
// The PC's own values of its sixteen text colours (0 black to 15 white).
PcRgb pc_rgb(int colour);
// The entry of the 256-colour palette, from 16 on, nearest to the PC's colour.
int nearest_256(int colour);

// The SGR sequence for an attribute from scratch ("\x1b[0;...m").
std::string sgr_for_attribute(uint8_t attribute, const TermCaps& caps);

} // namespace platform
