// The text-mode button (BUTTON_TEXT): its colours, and its painting, raised with a shadow
// or pressed one column to the right, with a single-line border that lights up under the
// pointer.
#include "toolkit/widgets/button_text.h"

#include <cstring>

#include "input/mouse.h"
#include "platform/machine/video.h"

namespace {
// The shadow right of and below a raised button (code page 437 half and full blocks).
constexpr uint8_t kShadowTop = 0xDC;    // beside the top row
constexpr uint8_t kShadowSide = 0xDB;   // beside the rows below it
constexpr uint8_t kShadowBottom = 0xDF; // under the button

// The attribute with its foreground made white, keeping its background.
uint8_t white_on(uint8_t attribute) {
    return uint8_t((attribute & 0xF0) | 0x0F);
}
} // namespace

BUTTON_TEXT::BUTTON_TEXT() {
    face_attr = 0x03;
}

BUTTON_TEXT::BUTTON_TEXT(int16_t x, int16_t y, int16_t width, int16_t height, boolean border,
                         const char* text, button_action action, int16_t border_fore,
                         int16_t text_fore, int16_t back)
    : BUTTON_TEXT() {
    init(x, y, width, height, border, text, action, border_fore, text_fore, back);
}

BUTTON_TEXT::BUTTON_TEXT(int16_t width, int16_t height, const char* text, const char* text1,
                         button_action action, COLOR_TYPE colors)
    : BUTTON_TEXT() {
    init(width, height, text, text1, action, colors);
}

void BUTTON_TEXT::init(int16_t new_x, int16_t new_y, int16_t new_width, int16_t new_height,
                       boolean new_border, const char* caption, button_action new_action,
                       int16_t border_fore, int16_t text_fore, int16_t back) {
    change_text(caption);
    x = new_x;
    y = new_y;
    width = new_width;
    height = new_height;
    face_attr = attribute_of(0, back);
    border_attr = attribute_of(border_fore & 15, back);
    text_attr = attribute_of(text_fore & 15, back);
    pressed = 0;
    border = new_border;
    action = new_action;
}

void BUTTON_TEXT::init(int16_t new_width, int16_t new_height, const char* caption,
                       const char* caption1, button_action new_action, COLOR_TYPE colors) {
    width = new_width;
    height = new_height;
    border = 1;
    action = new_action;
    if (caption) change_text(caption);
    if (caption1) change_text1(caption1);
    border_attr = colors.color[0];
    face_attr = colors.color[1];
    text_attr = colors.color[2];
}

void BUTTON_TEXT::got_focus() {
    platform::set_cursor_visible(false);
    draw();
}

void BUTTON_TEXT::draw() {
    if (!visible) return;
    const HiddenPointer pointer_hidden;
    const int16_t stored_x = x;
    // A pressed button is drawn one column to the right, without its shadow.
    if (pressed) x = int16_t(x + 1);
    const uint8_t shadow = cell_attr(x, y + height) & 0xF0;

    draw_border();
    if (border && height < 3) border = 0;

    const int b = border ? 1 : 0;
    for (int row = y + b; row <= y + height - 1 - b; ++row)
        fill_cells(x + b, row, width - 2 * b, ' ', face_attr);

    const char* caption = (toggled && text1) ? text1 : text;
    const uint8_t caption_attr = has_focus ? white_on(text_attr) : text_attr;
    if (caption) {
        const int length = int(std::strlen(caption));
        // A caption wider than the button is cut at its right edge.
        const int shown = length < width ? length : (width > 0 ? width : 0);
        put_text(x + (width - shown) / 2, y + height / 2, caption, shown, caption_attr);
    }

    if (!pressed) {
        put_cell(x + width, y, kShadowTop, shadow);
        for (int row = y + 1; row < y + height; ++row)
            put_cell(x + width, row, kShadowSide, shadow);
        platform::set_cursor_position(x + 1, y + height);
        fill_cells(x + 1, y + height, width, kShadowBottom, shadow);
    } else {
        const uint8_t wipe = uint8_t(shadow | (caption_attr & 0x0F));
        for (int row = y; row < y + height; ++row)
            put_cell(x - 1, row, ' ', wipe);
        fill_cells(x, y + height, width, ' ', wipe);
    }

    x = stored_x;
}

void BUTTON_TEXT::draw_border() {
    if (!visible || !border || height < 3) return;
    const uint8_t a = lit ? white_on(border_attr) : border_attr;
    const int right = x + width - 1;
    const int bottom = y + height - 1;
    const unsigned char* const line = line_chars[kSingleLine];
    const HiddenPointer pointer_hidden;
    put_cell(x, y, line[kFrameTopLeft], a);
    fill_cells(x + 1, y, width - 2, line[kFrameHorizontal], a);
    put_cell(right, y, line[kFrameTopRight], a);
    for (int row = y + 1; row < bottom; ++row) {
        put_cell(x, row, line[kFrameVertical], a);
        put_cell(right, row, line[kFrameVertical], a);
    }
    put_cell(x, bottom, line[kFrameBottomLeft], a);
    fill_cells(x + 1, bottom, width - 2, line[kFrameHorizontal], a);
    put_cell(right, bottom, line[kFrameBottomRight], a);
}
