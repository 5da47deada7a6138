// A test program that paints as a DOS program writes video memory: straight through
// textvga_ptr, with no helper of the toolkit's. What it writes must reach the terminal.
// Each key writes a line at row 2; 'c' writes a single cell (column 40 of row 4), 'r'
// copies a whole row over row 3 with memcpy, 'l' writes the last row, a mouse press
// writes row 22, and 'q' ends.
#include <cstdio>
#include <cstring>

#include "input/keyboard.h"
#include "input/mouse.h"
#include "toolkit/base/screen.h"

namespace {

constexpr int kColumns = 80;
constexpr int kRows = 25; // the mode the program starts in

uint8_t* cell(int x, int y) {
    return textvga_ptr + ((y - 1) * kColumns + (x - 1)) * 2;
}

// A whole row, the text padded with blanks.
void line(int y, const char* text, uint8_t attribute) {
    const std::size_t length = std::strlen(text);
    for (int x = 1; x <= kColumns; ++x) {
        uint8_t* c = cell(x, y);
        c[0] = std::size_t(x - 1) < length ? uint8_t(text[x - 1]) : uint8_t(' ');
        c[1] = attribute;
    }
}

void colour_table() {
    for (int a = 0; a < 256; ++a) {
        uint8_t* c = cell(1 + (a % 16) * 3, 5 + a / 16);
        c[0] = "0123456789ABCDEF"[a >> 4];
        c[1] = uint8_t(a);
        c[2] = "0123456789ABCDEF"[a & 15];
        c[3] = uint8_t(a);
    }
}

} // namespace

int main() {
    line(1, "PROBE READY", 0x0F);
    colour_table();
    int keys = 0;
    char text[kColumns + 1];
    for (;;) {
        keyboard.check();
        const int event = mouse.check(0);
        if (keyboard.key_char != 0 || keyboard.key_code != 0) {
            ++keys;
            std::snprintf(text, sizeof text, "K%03d c=%02X k=%02X", keys, keyboard.key_char & 0xFF,
                          keyboard.key_code & 0xFF);
            line(2, text, 0x0E);
            if (keyboard.key_char == 'c') {
                uint8_t* c = cell(40, 4);
                c[0] = '#';
                c[1] = 0x4E;
            }
            if (keyboard.key_char == 'r') {
                uint8_t row[kColumns * 2];
                std::snprintf(text, sizeof text, "ROW COPIED %03d", keys);
                for (int x = 0; x < kColumns; ++x) {
                    row[x * 2] = x < int(std::strlen(text)) ? uint8_t(text[x]) : uint8_t('.');
                    row[x * 2 + 1] = 0x1F;
                }
                std::memcpy(cell(1, 3), row, sizeof row);
            }
            if (keyboard.key_char == 'l') {
                std::snprintf(text, sizeof text, "LAST ROW %03d", keys);
                line(kRows, text, 0x4F);
            }
            if (keyboard.key_char == 'q') break;
        }
        if (event == kMousePress) {
            std::snprintf(text, sizeof text, "M x=%d y=%d", mouse.buttonx(), mouse.buttony());
            line(22, text, 0x0A);
        }
    }
    return 0;
}
