// The text screen: the buffer pointers, the frame character sets and the colour sets.
#pragma once

#include <cstdint>

struct COLOR_TYPE {
    uint8_t color[6]; // bytes 0 to 4 are attributes whose roles each widget defines
};

// A cell's attribute: the foreground colour in the low four bits, the background in the
// high four.
constexpr uint8_t attribute_of(int fore, int back) {
    return uint8_t(fore + 16 * back);
}

extern uint8_t* screen_ptr;
extern uint8_t* textvga_ptr;

// The frame character sets: line_chars[set][glyph]. The widgets draw their frames from
// these sets (a window the double line, a button the single one); the table is constant,
// so a frame always has the same characters.
extern const unsigned char line_chars[3][10];
enum : int { kBlankLine = 0, kSingleLine = 1, kDoubleLine = 2 };
enum : int {
    kFrameTopLeft = 0,
    kFrameBottomLeft = 1,
    kFrameTopRight = 2,
    kFrameBottomRight = 3,
    kFrameRightTee = 4, // the tee on a right-hand edge
    kFrameLeftTee = 5,  // the tee on a left-hand edge
    kFrameBottomTee = 6,
    kFrameTopTee = 7,
    kFrameHorizontal = 8,
    kFrameVertical = 9,
};
// Arrows of the scroll bar and the drop-down button (code page 437).
inline constexpr uint8_t kUpArrowGlyph = 24;
inline constexpr uint8_t kDownArrowGlyph = 25;

extern COLOR_TYPE gray_colors, blue_colors, cyan_colors, red_colors, inv_colors, mono_colors,
    err_colors, msg_colors, grph_colors, def_colors, altdef_colors, button_colors, altbut_colors,
    label_colors, altlabel_colors, text_colors, alttext_colors, list_colors, draglist_colors;

// Cell access through textvga_ptr, columns and rows counted from 1. Nothing is written
// outside the rows of the current text mode.
bool on_screen(int x, int y);
void put_cell(int x, int y, uint8_t character, uint8_t attribute);
uint8_t cell_char(int x, int y); // 0 outside the screen
uint8_t cell_attr(int x, int y); // 0 outside the screen
// Writes up to `count` characters of `text` (fewer at its terminator) from (x, y) on.
void put_text(int x, int y, const char* text, int count, uint8_t attribute);
// Fills `count` cells from (x, y) on with one character.
void fill_cells(int x, int y, int count, uint8_t character, uint8_t attribute);

// Windows raised over the screen: a window that saved the cells under it (a dialog, the
// picker, an open list) holds its rectangle until it puts them back. What a window
// beneath paints outside its own turn (a status row, say) leaves those cells alone, or
// the raised window would show it and later put stale cells back.
void raise_cover(const void* owner, int x, int y, int width, int height);
void drop_cover(const void* owner);
// Whether a window raised after `beneath` covers the cell (any raised window, when
// `beneath` holds no rectangle). A window raised again keeps its place in the order.
bool covered_above(const void* beneath, int x, int y);
// Whether any window was raised after `beneath` (any at all, when it holds none).
bool raised_above(const void* beneath);
