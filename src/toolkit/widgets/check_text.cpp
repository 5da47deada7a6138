// The text-mode check box (CHECK_TEXT): its colours, the title ending two columns left of
// the tick cell, and the tick.
#include "toolkit/widgets/check_text.h"

#include <cstring>

#include "input/mouse.h"

namespace {
constexpr uint8_t kTick = 0xFB; // the square root sign of code page 437
} // namespace

CHECK_TEXT::CHECK_TEXT() {
    x = 1;
    y = 1;
    title_fore = 14;
    box_attr = 15;
    title_back = 1;
}

void CHECK_TEXT::init(int16_t new_x, int16_t new_y, boolean new_value, const char* new_title,
                      int16_t back, int16_t fore, int16_t box) {
    x = new_x;
    y = new_y;
    value = new_value;
    change_title(new_title);
    title_back = back;
    title_fore = fore;
    box_attr = box;
}

void CHECK_TEXT::draw_title() {
    if (!title) return;
    const std::size_t length = std::strlen(title);
    const long start = long(x) - long(length) - 1;
    // Characters that would land left of column 1 are not shown.
    const std::size_t hidden = start < 1 ? std::size_t(1 - start) : 0;
    if (hidden >= length) return;
    const HiddenPointer pointer_hidden;
    put_text(int(start + long(hidden)), y, title + hidden, int(length - hidden),
             attribute_of(title_fore, title_back));
}

void CHECK_TEXT::draw_value() {
    const HiddenPointer pointer_hidden;
    put_cell(x, y, value ? kTick : ' ', uint8_t(box_attr & 0xFF));
}
