// The text-mode label (LABEL_TEXT): its colours, and its rows written cell by cell over
// what lies beneath.
#include "toolkit/widgets/label_text.h"

#include "foundation/genutil.h"
#include "input/mouse.h"

LABEL_TEXT::LABEL_TEXT() {
    fore = 15;
    back = 1;
}

LABEL_TEXT::LABEL_TEXT(int16_t x, int16_t y, const char* text, int16_t fore, int16_t back)
    : LABEL_TEXT() {
    init(x, y, text, fore, back);
}

LABEL_TEXT::LABEL_TEXT(const char* text, COLOR_TYPE colors) : LABEL_TEXT() {
    init(text, colors);
}

void LABEL_TEXT::init(int16_t new_x, int16_t new_y, const char* new_text, int16_t new_fore,
                      int16_t new_back) {
    x = new_x;
    y = new_y;
    change_text(new_text);
    fore = uint8_t(new_fore);
    back = uint8_t(new_back);
}

void LABEL_TEXT::init(const char* new_text, COLOR_TYPE colors) {
    change_text(new_text);
    fore = colors.color[2] & 0x0F;
    back = colors.color[2] >> 4;
}

// Painted also while hidden: the owner decides where a label shows.
void LABEL_TEXT::draw() {
    if (!text) return;
    const uint8_t attribute = attribute_of(fore, back);
    const int last_row = get_screenheight();
    int column = x;
    int row = y;
    const HiddenPointer pointer_hidden;
    for (const char* p = text; *p && row <= last_row; ++p) {
        if (*p == '\n') {
            column = x;
            ++row;
        } else {
            put_cell(column++, row, uint8_t(*p), attribute);
        }
    }
}
