// The text-mode text box (TEXTBOX_TEXT): its colours, the painting of its rows, the
// hardware cursor while it has the focus, and the cell a click gives as a place in the text.
#include "toolkit/widgets/textbox_text.h"

#include <algorithm>

#include "foundation/genutil.h"
#include "input/mouse.h"
#include "platform/machine/video.h"
#include "toolkit/widgets/textbox_line.h"

TEXTBOX_TEXT::TEXTBOX_TEXT() {
    height = 8;
    width = 20;
    fore = 7;
    back = 0;
    border_color = 15;
}

TEXTBOX_TEXT::TEXTBOX_TEXT(int16_t new_width, int16_t new_height, COLOR_TYPE colors)
    : TEXTBOX_TEXT() {
    width = new_width;
    height = new_height;
    fore = colors.color[1] & 0x0F;
    back = colors.color[1] >> 4;
    border_color = colors.color[0] & 0x0F;
}

TEXTBOX_TEXT::~TEXTBOX_TEXT() = default;

void TEXTBOX_TEXT::draw() {
    if (!visible) return;
    if (has_border) draw_border();
    const uint8_t a = attribute_of(fore, back);
    const HiddenPointer pointer_hidden;
    const DBLENTRY* entry = entry_at(top);
    for (int row = 0; row < height; ++row) {
        fill_cells(x, y + row, width, ' ', a);
        if (entry) {
            put_text(x, y + row, static_cast<const char*>(entry->body), width, a);
            entry = entry->next;
        }
    }
    if (has_focus) display_cursor();
}

void TEXTBOX_TEXT::display_cursor() {
    if (!visible || !enabled || !has_focus) return;
    platform::set_cursor_position(x + cur_col, y + cur_line - top);
}

void TEXTBOX_TEXT::got_focus() {
    if (!enabled) return;
    platform::set_console_attribute(attribute_of(fore, back));
    platform::set_cursor_visible(true);
    display_cursor();
}

void TEXTBOX_TEXT::lost_focus() {
    if (!enabled) return;
    platform::set_cursor_visible(false);
}

// A click right of a line's end puts the cursor at that end; below the last line, on the
// last line.
int16_t TEXTBOX_TEXT::move_mouse(int16_t col, int16_t row) {
    move_cursor(clamp16(top + row - y), 0);
    const int length = length_of(cur_text);
    move_cursor(cur_line, int16_t(std::clamp(col - x, 0, length)));
    return 1;
}
