// The text-mode scroll bar (SCROLL_TEXT): its colours, the mapping between values and
// rows, and the painting of the arrows, the track and the thumb.
#include "toolkit/widgets/scroll_text.h"

#include "foundation/genutil.h"
#include "input/mouse.h"

namespace {

constexpr uint8_t kTrack = 177;
constexpr uint8_t kThumb = 254;

} // namespace

SCROLL_TEXT::SCROLL_TEXT() {
    fore = 0;
    back = 3;
}

SCROLL_TEXT::SCROLL_TEXT(const int16_t new_x, const int16_t new_y, const int16_t new_height,
                         const int16_t new_min, const int16_t new_max)
    : SCROLL_TYPE(new_x, new_y, new_height, new_min, new_max) {
    fore = 0;
    back = 3;
}

uint8_t SCROLL_TEXT::plain() const {
    return attribute_of(fore, back);
}
uint8_t SCROLL_TEXT::lit() const {
    return attribute_of(15, back);
}

int16_t SCROLL_TEXT::find_y(int16_t v) {
    if (height <= 3 || v < min) return clamp16(int32_t(y) + 1);
    if (v > max) return clamp16(int32_t(y) + height - 2);
    if (max == min) return clamp16(int32_t(y) + 1);
    // 16-bit values times up to 16-bit rows: the product needs the wider type.
    const int64_t offset = int64_t(v - min) * (height - 3) / (int32_t(max) - min);
    return clamp16(int64_t(y) + 1 + offset);
}

int16_t SCROLL_TEXT::find_value(int16_t r) {
    if (r >= int32_t(y) + height) return max;
    if (r <= y || max < min || height <= 3) return min;
    const int32_t span = int32_t(max) - min;
    const int32_t half = span / height / 2;
    // May pass the maximum on the down arrow's row; change_absvalue clamps it.
    return clamp16(int64_t(min) + half + int64_t(r - y - 1) * span / (height - 3));
}

void SCROLL_TEXT::draw() {
    if (!visible) return;
    {
        const HiddenPointer pointer_hidden;
        put_cell(x, y, kUpArrowGlyph, plain());
        for (int row = y + 1; row <= y + height - 2; ++row)
            put_cell(x, row, kTrack, plain());
        put_cell(x, y + height - 1, kDownArrowGlyph, plain());
    }
    update_button();
}

void SCROLL_TEXT::update_button() {
    if (!visible || height <= 2) return;
    button_y = thumb_row();
    const HiddenPointer pointer_hidden;
    put_cell(x, button_y, kThumb, button_lit ? lit() : plain());
}

void SCROLL_TEXT::clear_button() {
    if (!visible || height <= 2) return;
    const HiddenPointer pointer_hidden;
    put_cell(x, thumb_row(), kTrack, plain());
}

void SCROLL_TEXT::update_uarrow() {
    if (!visible) return;
    const HiddenPointer pointer_hidden;
    put_cell(x, y, kUpArrowGlyph, uarrow_lit ? lit() : plain());
}

void SCROLL_TEXT::update_darrow() {
    if (!visible) return;
    const HiddenPointer pointer_hidden;
    put_cell(x, y + height - 1, kDownArrowGlyph, darrow_lit ? lit() : plain());
}
