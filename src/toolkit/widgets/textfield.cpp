// The text field's logic (TEXT_FIELD): its title, its text block sized to its width, the
// cursor kept on the text, the click that places the cursor and the editing keys.
#include "toolkit/widgets/textfield.h"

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
