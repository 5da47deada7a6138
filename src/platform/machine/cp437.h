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

} // namespace platform
