// The text-mode drop-down list (DRAGLIST_TEXT): the text field and list box it makes, their
// sizes and colours, the drop button, and the saving and restoring of the cells under the
// open list.
#include "toolkit/widgets/draglist_text.h"

#include <algorithm>
#include <cstdlib>

#include "foundation/genutil.h"
#include "input/mouse.h"
#include "platform/machine/video.h"
#include "toolkit/base/guitxasm.h"
#include "toolkit/widgets/listbox_text.h"
#include "toolkit/widgets/textfield_text.h"

// Makes the field and list that the base class's logic drives, and supplies the painting and
// cell-saving steps which that logic calls. Both init overloads size the parts through size_parts,
// then set colours, one from packed attributes, the other from separate numbers. capture_back
// copies the cells under the list and records their rectangle, so it must run before the list is
// painted; replace_back writes them back to that same rectangle.
DRAGLIST_TEXT::DRAGLIST_TEXT() {
    text_field = create_object<TEXT_FIELD_TEXT>("::DRAGLIST_TEXT()");
    list = create_object<LIST_TEXT>("::DRAGLIST_TEXT()");
    button_fore = 4;
    button_back = 14;
    text_field->change_width(10);
    list->width = 10;
    list->height = 10;
    list->lines = 10;
    // Puts the list at (11, 11), one column and one row in from the field's position; nothing is
    // captured, as the list is still closed.
    move(10, 10);
}

DRAGLIST_TEXT::DRAGLIST_TEXT(int16_t width, int16_t lines, const char* title, boolean editable,
                             COLOR_TYPE colors)
    : DRAGLIST_TEXT() {
    init(width, lines, title, editable, colors);
}

DRAGLIST_TEXT::~DRAGLIST_TEXT() {
    drop_cover(this);
    std::free(back_buffer);
    back_buffer = nullptr;
    delete text_field;
    delete list;
    text_field = nullptr;
    list = nullptr;
}

void DRAGLIST_TEXT::size_parts(int16_t width, int16_t lines, const char* title) {
    change_title(title);
    text_field->change_width(width);
    list->width = int16_t(text_field->width + 2);
    list->height = lines;
    list->lines = lines;
    list->move(list->x, list->y); // the bar stands in the list's new last column
}

void DRAGLIST_TEXT::init(int16_t width, int16_t lines, const char* title, boolean editable,
                         COLOR_TYPE colors) {
    size_parts(width, lines, title);
    text_field->enabled = editable;
    // Each attribute packs the background in its high four bits and the foreground in the low
    // four: 0x1E gives foreground 14 on background 1.
    text_field->text_fore = colors.color[3] & 0x0F;
    text_field->text_back = colors.color[3] >> 4;
    text_field->title_fore = colors.color[2] & 0x0F;
    text_field->title_back = colors.color[2] >> 4;
    list->fore = colors.color[1] & 0x0F;
    list->back = colors.color[1] >> 4;
    button_fore = colors.color[4] & 0x0F;
    button_back = colors.color[4] >> 4;
}

// Here each background comes before its foreground, the seventh number is ignored, and the field's
// enabled state stays as it was.
void DRAGLIST_TEXT::init(int16_t width, int16_t lines, const char* title, int16_t c1, int16_t c2,
                         int16_t c3, int16_t c4, int16_t c5, int16_t c6, int16_t, int16_t c8,
                         int16_t c9) {
    size_parts(width, lines, title);
    text_field->text_back = uint8_t(c1);
    text_field->text_fore = uint8_t(c2);
    text_field->title_back = uint8_t(c3);
    text_field->title_fore = uint8_t(c4);
    list->back = uint8_t(c5);
    list->fore = uint8_t(c6);
    button_back = uint8_t(c8);
    button_fore = uint8_t(c9);
}

void DRAGLIST_TEXT::draw_button() {
    if (!visible || !text_field) return;
    const uint8_t a = attribute_of(has_focus ? 15 : button_fore, button_back);
    const HiddenPointer pointer_hidden;
    put_cell(button_x(), button_y(), is_open ? kUpArrowGlyph : kDownArrowGlyph, a);
}

void DRAGLIST_TEXT::capture_back() {
    std::free(back_buffer);
    back_buffer = nullptr;
    // With no area to save the buffer stays null, which makes replace_back paint nothing.
    if (!list || list->width <= 0 || list->height <= 0) return;
    // One screen's worth at most: the rows wrap at the screen's width and end with the
    // text buffer.
    back_width = std::min<int16_t>(list->width, platform::kScreenColumns);
    back_height = std::min<int16_t>(list->height, platform::kBufferRows);
    back_x = list->x;
    back_y = list->y;
    // Two bytes per cell, character and attribute, plus one: a list 12 wide and 10 high takes 241.
    back_buffer = create_ptr(uint16_t(back_width * back_height * 2 + 1), nullptr);
    raise_cover(this, back_x, back_y, back_width, back_height);
    const HiddenPointer pointer_hidden;
    get_asmtext(back_x, back_y, back_width, back_height, reinterpret_cast<uint8_t*>(back_buffer));
}

void DRAGLIST_TEXT::replace_back() {
    // Comes before the early return, so the cover is dropped even when no cells go back.
    drop_cover(this);
    if (!back_buffer || !visible) return;
    const HiddenPointer pointer_hidden;
    put_asmtext(back_x, back_y, back_width, back_height,
                reinterpret_cast<const uint8_t*>(back_buffer));
}
