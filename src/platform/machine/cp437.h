// Code page 437: every one of the 256 codes with its Unicode look (the control range
// shows its glyphs, as the PC's text screen does), and the way back.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

char32_t cp437_to_unicode(uint8_t code);
// UTF-8 of the code's glyph (1 to 3 bytes) into `out`; returns the count.
int cp437_to_utf8(uint8_t code, char* out);
std::string cp437_string_to_utf8(const std::string& bytes);
// The code page 437 code of a Unicode character, or -1 where it has none. Besides the
// glyphs themselves, the Latin-1 letters and signs map to their CP437 places.
int unicode_to_cp437(char32_t ch);

// For a terminal whose character set is not UTF-8 (seven bits are all that is sure to
// show). A line or a corner as the character that draws it in the DEC special graphics
// set (the VT100 line-drawing set, ESC ( 0): 'q' for a horizontal line, 'l' for the top
// left corner ...; double lines draw as single ones, which is all the set has. 0 where
// the code draws no line.
char cp437_to_line_drawing(uint8_t code);
// The closest ASCII character (32 to 126) to the code's glyph: an accented letter as its
// base letter, an arrow as '^', 'v', '<' or '>', a shade or a block as '.', ':' or '#',
// a line as '-', '=' or '|' and a corner as '+'.
char cp437_to_ascii(uint8_t code);

} // namespace platform
