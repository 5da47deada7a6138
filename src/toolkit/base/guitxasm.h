// Block copies between the text screen and a buffer, whole rows of cells at a time.
#pragma once

#include <cstdint>

// Copies the rectangle of w columns and h rows whose top-left cell is (x, y) from the
// screen into `buffer` (w * h * 2 bytes, rows one after another), and back. Cells are
// addressed linearly with a stride of 80, so a rectangle past column 80 continues on the
// next row; nothing outside the text buffer is ever read or written.
void get_asmtext(int16_t x, int16_t y, int16_t w, int16_t h, uint8_t* buffer);
void put_asmtext(int16_t x, int16_t y, int16_t w, int16_t h, const uint8_t* buffer);
