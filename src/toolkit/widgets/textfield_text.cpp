// The text-mode text field (TEXT_FIELD_TEXT): its colours, the painting of the title and
// the text, and the hardware cursor shown while it has the focus.
#include "toolkit/widgets/textfield_text.h"

#include "input/mouse.h"
#include "platform/machine/video.h"

TEXT_FIELD_TEXT::TEXT_FIELD_TEXT() {
    title_fore = 14;
    title_back = 3;
    text_fore = 7;
    text_back = 0;
}

TEXT_FIELD_TEXT::TEXT_FIELD_TEXT(int16_t x, int16_t y, int16_t width, const char* title,
                                 int16_t title_fore, int16_t title_back, int16_t text_fore,
                                 int16_t text_back)
    : TEXT_FIELD_TEXT() {
    // A virtual call in a constructor stops at this class, so an init overridden further down does
    // not run here.
    init(x, y, width, title, title_fore, title_back, text_fore, text_back);
}

TEXT_FIELD_TEXT::TEXT_FIELD_TEXT(int16_t width, const char* title, COLOR_TYPE colors)
    : TEXT_FIELD_TEXT() {
    init(width, title, colors);
}

TEXT_FIELD_TEXT::~TEXT_FIELD_TEXT() = default;

void TEXT_FIELD_TEXT::init(int16_t new_x, int16_t new_y, int16_t new_width, const char* new_title,
                           int16_t new_title_fore, int16_t new_title_back, int16_t new_text_fore,
                           int16_t new_text_back) {
    x = new_x;
    y = new_y;
    change_title(new_title);
    // Goes through change_width because the text block must be resized together with the width,
    // which is also limited to 0 through kMaxWidth.
    change_width(new_width);
    title_fore = uint8_t(new_title_fore);
    title_back = uint8_t(new_title_back);
    text_fore = uint8_t(new_text_fore);
    text_back = uint8_t(new_text_back);
}

void TEXT_FIELD_TEXT::init(int16_t new_width, const char* new_title, COLOR_TYPE colors) {
    change_title(new_title);
    change_width(new_width);
    // The low four bits are the foreground, the high four the background: 0x3E gives 14 on 3.
    title_fore = colors.color[2] & 0x0F;
    title_back = colors.color[2] >> 4;
    text_fore = colors.color[3] & 0x0F;
    text_back = colors.color[3] >> 4;
}

void TEXT_FIELD_TEXT::draw() {
    if (!text || !visible) return;
    draw_title();
    draw_text();
}

void TEXT_FIELD_TEXT::draw_title() {
    if (!title || !visible) return;
    // With x 20 and a five-letter title, start is 13: the title fills 13 to 17, 18 stays untouched
    // and 19 is the blank from draw_text. A title cut off at column 1 may reach into the field,
    // where draw paints the text over it.
    int start = x - title_length() - 2;
    if (start < 1) start = 1;
    const HiddenPointer pointer_hidden;
    put_text(start, y, title, title_length(), attribute_of(title_fore, title_back));
}

void TEXT_FIELD_TEXT::draw_text() {
    if (!text || !visible) return;
    const uint8_t a = attribute_of(text_fore, text_back);
    {
        const HiddenPointer pointer_hidden;
        put_cell(x - 1, y, ' ', a);
        // Blanks the whole width first, so a shortened text leaves no old characters behind.
        fill_cells(x, y, width, ' ', a);
        put_text(x, y, text, width, a);
    }
    // process_keys calls draw_text even for plain cursor keys, and this line makes their move
    // visible.
    platform::set_cursor_position(x + cursor, y);
}

void TEXT_FIELD_TEXT::got_focus() {
    platform::set_cursor_visible(true);
    platform::set_console_attribute(attribute_of(text_fore, text_back));
    platform::set_cursor_position(text ? x + cursor : x, y);
}

void TEXT_FIELD_TEXT::lost_focus() {
    platform::set_cursor_visible(false);
}
