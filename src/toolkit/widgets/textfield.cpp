/*
 * Keeps a one-line text and a cursor within a fixed number of columns, edits the text from the
 * keyboard and paints it with its title into the text screen. A key first changes the text or the
 * cursor, then process_keys() repaints through the virtual draw_text(), which the text-mode class
 * supplies. Replacing the text or the width builds a new block and clamps the cursor last. Enter,
 * Escape and a click reach the owner as return codes, an edit does not.
 */
#include "toolkit/widgets/textfield_text.h"

#include <cstdlib>
#include <cstring>

#include "foundation/genutil.h"
#include "input/keyboard.h"
#include "input/mouse.h"
#include "platform/machine/video.h"

namespace {
// A zeroed text block for a field `width` columns wide, holding as much of `text` as the
// field takes (width - 1 characters).
char* text_block(const char* text, int16_t width) {
    // The copy skips widths below 2, where width - 1 would be zero or turn into a huge
    // std::size_t. Width 8 gives 9 bytes and at most 7 characters, so zeros end the text.
    char* block = create_ptr(uint16_t(width + 1), nullptr);
    if (text && width > 1) std::memcpy(block, text, strnlen(text, std::size_t(width - 1)));
    return block;
}
} // namespace

// ---- TEXT_FIELD -------------------------------------------------------------------------

TEXT_FIELD::TEXT_FIELD() {
    kind = GUI_TEXT_FIELD;
    text = create_ptr(uint16_t(width + 1), nullptr);
}

TEXT_FIELD::~TEXT_FIELD() {
    destroy();
}

// Nulling both pointers lets the destructor call this again after an owner has; text_length() and
// title_length() then give 0.
void TEXT_FIELD::destroy() {
    std::free(text);
    std::free(title);
    text = nullptr;
    title = nullptr;
}

int16_t TEXT_FIELD::text_length() const {
    return text ? int16_t(strnlen(text, std::size_t(width > 0 ? width : 0) + 1)) : 0;
}

int16_t TEXT_FIELD::title_length() const {
    return title ? int16_t(std::strlen(title)) : 0;
}

void TEXT_FIELD::clamp_cursor() {
    const int16_t length = text_length();
    if (cursor > length) cursor = length;
    if (cursor < 0) cursor = 0;
}

void TEXT_FIELD::change_title(const char* new_title) {
    title = create_ptr(new_title, title);
}

void TEXT_FIELD::change_text(const char* new_text) {
    // Copying before freeing lets new_text point into the present text.
    char* fresh = text_block(new_text, width);
    std::free(text);
    text = fresh;
    // A shorter text must not leave the cursor behind its end, or the next key would
    // type where nothing is shown.
    clamp_cursor();
}

void TEXT_FIELD::change_width(int16_t new_width) {
    if (new_width < 0) new_width = 0;
    if (new_width > kMaxWidth) new_width = kMaxWidth;
    // The old text is the source here: going from width 8 to 5 keeps its first 4 characters.
    char* fresh = text_block(text, new_width);
    std::free(text);
    text = fresh;
    width = new_width;
    clamp_cursor();
}

int16_t TEXT_FIELD::check() {
    if (!enabled || !visible || mouse.last_event != kMouseRelease) return 0;
    const int c = mouse.buttonx();
    const int r = mouse.buttony();
    // The title and the gap before the text count as the field.
    if (r != y || c < x - title_length() - 3 || c >= x + width) return 0;
    // With x 20, width 8 and a title of 4 characters, columns 13 to 27 hit: 13 to 19 put the
    // cursor at 0, a column behind the text puts it at the text's end.
    int place = c - x;
    if (place < 0) place = 0;
    if (place > text_length()) place = text_length();
    if (place != cursor) {
        cursor = int16_t(place);
        platform::set_cursor_position(x + cursor, y);
    }
    return GUI_FOCUS;
}

int16_t TEXT_FIELD::process_keys() {
    if (!enabled || !visible) return 0;
    if (keyboard.get_enter_state()) return GUI_ACTIVATE;
    if (keyboard.get_esc_state()) return GUI_UNFOCUS;
    if (!text) return 0;
    // cursor is public, so it is brought back into the text before it serves as an index.
    clamp_cursor();
    const int16_t length = text_length();
    const int16_t ch = keyboard.key_char;
    if (ch >= 32 && ch <= 126) {
        // A full field takes no more: the text never outgrows the visible columns.
        if (length >= width - 1) return 0;
        // There is room: width 8 lets at most 6 characters reach this line, and a seventh still
        // leaves two bytes of the block of 9.
        chradd(text, cursor, char(ch));
        ++cursor;
    } else if (keyboard.get_bs_state() && cursor > 0) {
        chrdel(text, int16_t(cursor - 1));
        --cursor;
    } else if (keyboard.get_del_state()) {
        chrdel(text, cursor);
    } else if (keyboard.get_home_state() && cursor > 0) {
        cursor = 0;
    } else if (keyboard.get_end_state()) {
        cursor = length;
    } else if (keyboard.get_right_state() && cursor < length) {
        ++cursor;
    } else if (keyboard.get_left_state() && cursor > 0) {
        --cursor;
    } else {
        // A key that changes nothing, such as Left at the start, ends here without a repaint.
        return 0;
    }
    draw_text();
    return 0;
}

// ---- TEXT_FIELD_TEXT --------------------------------------------------------------------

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
    change_width(new_width);
    title_fore = uint8_t(new_title_fore);
    title_back = uint8_t(new_title_back);
    text_fore = uint8_t(new_text_fore);
    text_back = uint8_t(new_text_back);
}

void TEXT_FIELD_TEXT::init(int16_t new_width, const char* new_title, COLOR_TYPE colors) {
    change_title(new_title);
    change_width(new_width);
    // Each colour byte holds the foreground in its low four bits and the background in its high
    // four: 0x1E gives 14 on 1.
    title_fore = colors.color[2] & 0x0F;
    title_back = colors.color[2] >> 4;
    text_fore = colors.color[3] & 0x0F;
    text_back = colors.color[3] >> 4;
}

void TEXT_FIELD_TEXT::draw() {
    if (!text || !visible) return;
    // The title goes first: one too long for the space before the field starts at column 1 and
    // runs into the text's cells, which draw_text() then paints over.
    draw_title();
    draw_text();
}

void TEXT_FIELD_TEXT::draw_title() {
    if (!title || !visible) return;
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
        // Blanks first, so that a character just deleted at the end leaves the screen.
        fill_cells(x, y, width, ' ', a);
        put_text(x, y, text, width, a);
    }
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
