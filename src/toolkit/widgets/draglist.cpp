/*
 * Keeps a text field, a one-cell button at its right and a list box one row below working as one
 * control. Opening saves the cells under the list, paints it and polls keyboard and mouse in a
 * loop until is_open drops to 0; closing puts the cells back. The base class decides when this
 * happens, while the text class makes the parts, paints the button and saves the cells. While the
 * list is open, text_active decides whether keys go to the field or to the list.
 */
#include "toolkit/widgets/draglist_text.h"

#include <algorithm>
#include <cstdlib>

#include "foundation/genutil.h"
#include "input/keyboard.h"
#include "input/mouse.h"
#include "platform/machine/video.h"
#include "toolkit/base/guitxasm.h"
#include "toolkit/widgets/listbox_text.h"
#include "toolkit/widgets/textfield_text.h"

// ---- DRAGLIST_TYPE ----------------------------------------------------------------------

DRAGLIST_TYPE::DRAGLIST_TYPE() {
    kind = GUI_DRAGLIST;
}

// First column past the field: a field at x 10 with width 10 gives 20. It reads text_field
// unchecked, so callers test that pointer first.
int DRAGLIST_TYPE::button_x() const {
    return text_field->x + text_field->width;
}
int DRAGLIST_TYPE::button_y() const {
    return text_field->y;
}

// This and the other add methods return the index of the list's last entry, not the place of the
// new one, so a sorted insertion reports the same number as an append.
int16_t DRAGLIST_TYPE::add_tail(const char* name) {
    return list ? list->add_tail(name) : 0;
}
int16_t DRAGLIST_TYPE::add_head(const char* name) {
    return list ? list->add_head(name) : 0;
}
int16_t DRAGLIST_TYPE::add_sort(const char* name) {
    return list ? list->add_sort(name) : 0;
}
int16_t DRAGLIST_TYPE::add_dual_tail(const char* name, int32_t value) {
    return list ? list->add_dual_tail(name, value) : 0;
}
int16_t DRAGLIST_TYPE::add_dual_sort(const char* name, int32_t value) {
    return list ? list->add_dual_sort(name, value) : 0;
}
void DRAGLIST_TYPE::change_title(const char* title) {
    if (text_field) text_field->change_title(title);
}
void DRAGLIST_TYPE::change_text(const char* text) {
    if (text_field) text_field->change_text(text);
}
// Points into the selected entry itself, so it must not be freed; null when nothing is selected.
char* DRAGLIST_TYPE::get_name() {
    return list ? list->get_name() : nullptr;
}
// 0 also stands for no selection and for an entry without a value.
int32_t DRAGLIST_TYPE::get_value() {
    return list ? list->get_dual_value() : 0;
}

void DRAGLIST_TYPE::draw() {
    if (!visible || !text_field || !list) return;
    text_field->draw();
    draw_button();
    if (is_open) list->draw();
}

void DRAGLIST_TYPE::got_focus() {
    draw();
}
void DRAGLIST_TYPE::lost_focus() {
    draw();
}

int16_t DRAGLIST_TYPE::move(int16_t new_x, int16_t new_y) {
    if (!text_field || !list) return 0;
    // The saved cells must go back at the old place before the list moves, and the new place is
    // saved before anything is painted there. The caller repaints.
    if (is_open) replace_back();
    // The parts carry the geometry; the position is kept too, so that a window moving
    // its children by a displacement moves this one from where it really is.
    x = new_x;
    y = new_y;
    text_field->move(new_x, new_y);
    list->move(int16_t(new_x + 1), int16_t(new_y + 1));
    if (is_open) capture_back();
    return 1;
}

int16_t DRAGLIST_TYPE::open_list() {
    // Set first, because the button's arrow and the modal loop both depend on it.
    is_open = 1;
    list->find_length = 0; // a find starts afresh each time the list opens
    draw_button();
    // Must come before the list is painted, or the list's own cells would be saved and put back on
    // closing.
    capture_back();
    list->draw();
    list->got_focus();
    return do_draglist();
}

int16_t DRAGLIST_TYPE::close_list() {
    // Cleared first so that the button shows the down arrow and do_draglist leaves its loop. A
    // dismissal returns GUI_CHANGED just as a choice does.
    is_open = 0;
    replace_back();
    draw_button();
    return GUI_CHANGED;
}

// Reached on GUI_ACTIVATE, which the list reports only when selected is 0 or more.
int16_t DRAGLIST_TYPE::choose() {
    ++choices;
    text_field->change_text(list->get_name());
    text_field->draw();
    return close_list();
}

int16_t DRAGLIST_TYPE::do_draglist() {
    int16_t a = 0;
    int16_t b = 0;
    // Modal: the window's own turns wait until the list has closed.
    while (is_open) {
        keyboard.check();
        mouse.check(0);
        a = check();
        // A click that closed the list ends the turn: an Enter in it must not reopen it.
        b = is_open ? process_keys() : 0;
    }
    spend_modal_input();
    // These are the results of the last turn; those of earlier turns are overwritten, and the
    // mouse's result wins over the key's.
    return a != 0 ? a : b;
}

int16_t DRAGLIST_TYPE::check() {
    if (!enabled || !visible || !text_field || !list) return 0;

    // The field looks at the input first. Any nonzero result gives it the typing and takes the
    // focus from an open list.
    const int16_t field = text_field->check();
    if (field != 0) {
        if (!text_active) {
            if (is_open) list->lost_focus();
            text_field->got_focus();
            text_active = 1;
        }
        return field;
    }

    const int event = mouse.last_event;
    const int px = mouse.x();
    const int py = mouse.y();
    if (event == kMousePress && px == button_x() && py == button_y()) {
        // The field gives up the typing here, so that keys reach the list once it opens.
        if (text_active) {
            text_field->lost_focus();
            text_active = 0;
        }
        return is_open ? close_list() : open_list();
    }
    // Anywhere but the open list and the field's row above it dismisses the list.
    if (is_open && (event == kMousePress || event == kMouseRelease) &&
        (px < list->x || px > list->x + list->width || py < list->y - 1 ||
         py > list->y + list->height)) {
        // For a field at 10,10 of width 10, the list starts at 11,11 with width 12, so columns 11
        // to 23 from row 10 down keep it open. Row 10 must count as inside: the release of the
        // press that opened the list falls on the button there.
        return close_list();
    }
    if (!is_open) return 0;

    const int16_t result = list->check();
    if (result == GUI_ACTIVATE) return choose();
    if (result == 0) return 0;
    // A nonzero result from the list takes the typing back from the field.
    if (text_active) {
        text_active = 0;
        text_field->lost_focus();
        list->got_focus();
    }
    return result;
}

int16_t DRAGLIST_TYPE::process_keys() {
    if (!text_field || !list) return 0;
    if (is_open && keyboard.get_esc_state()) return close_list();
    if (is_open && !text_active) {
        const int16_t result = list->process_keys();
        // Moving the highlight passes through as the list's own result; the field's text changes
        // only in choose.
        return result == GUI_ACTIVATE ? choose() : result;
    }
    if (!is_open && keyboard.get_enter_state()) return open_list();
    if (text_active || !is_open) return text_field->process_keys();
    return 0;
}

// ---- DRAGLIST_TEXT ----------------------------------------------------------------------

DRAGLIST_TEXT::DRAGLIST_TEXT() {
    text_field = create_object<TEXT_FIELD_TEXT>("::DRAGLIST_TEXT()");
    list = create_object<LIST_TEXT>("::DRAGLIST_TEXT()");
    button_fore = 4;
    button_back = 14;
    text_field->change_width(10);
    list->width = 10;
    list->height = 10;
    list->lines = 10;
    // Needs both parts in place, since move does nothing without them; it puts the list at 11,11.
    move(10, 10);
}

DRAGLIST_TEXT::DRAGLIST_TEXT(int16_t width, int16_t lines, const char* title, boolean editable,
                             COLOR_TYPE colors)
    : DRAGLIST_TEXT() {
    init(width, lines, title, editable, colors);
}

DRAGLIST_TEXT::~DRAGLIST_TEXT() {
    // The cover is registered under this object's address, so it is dropped before the object
    // goes.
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
    // A list row shows width - 2 characters, so the two extra columns let it show as many as the
    // field is wide: 10 gives 12.
    list->width = int16_t(text_field->width + 2);
    list->height = lines;
    list->lines = lines;
    list->move(list->x, list->y); // the bar stands in the list's new last column
}

void DRAGLIST_TEXT::init(int16_t width, int16_t lines, const char* title, boolean editable,
                         COLOR_TYPE colors) {
    size_parts(width, lines, title);
    text_field->enabled = editable;
    // Each colour byte holds the foreground in its low four bits and the background in the high
    // four: 0x1E gives 14 on 1. The list's focus and selection colours keep their defaults.
    text_field->text_fore = colors.color[3] & 0x0F;
    text_field->text_back = colors.color[3] >> 4;
    text_field->title_fore = colors.color[2] & 0x0F;
    text_field->title_back = colors.color[2] >> 4;
    list->fore = colors.color[1] & 0x0F;
    list->back = colors.color[1] >> 4;
    button_fore = colors.color[4] & 0x0F;
    button_back = colors.color[4] >> 4;
}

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
    // An empty rectangle leaves the buffer null, which makes replace_back write nothing.
    if (!list || list->width <= 0 || list->height <= 0) return;
    // One screen's worth at most: the rows wrap at the screen's width and end with the
    // text buffer.
    back_width = std::min<int16_t>(list->width, platform::kScreenColumns);
    back_height = std::min<int16_t>(list->height, platform::kBufferRows);
    back_x = list->x;
    back_y = list->y;
    // Two bytes a cell and one spare: 12 by 10 takes 241.
    back_buffer = create_ptr(uint16_t(back_width * back_height * 2 + 1), nullptr);
    raise_cover(this, back_x, back_y, back_width, back_height);
    const HiddenPointer pointer_hidden;
    get_asmtext(back_x, back_y, back_width, back_height, reinterpret_cast<uint8_t*>(back_buffer));
}

void DRAGLIST_TEXT::replace_back() {
    drop_cover(this);
    // The buffer is kept after use; the next capture or the destructor frees it.
    if (!back_buffer || !visible) return;
    const HiddenPointer pointer_hidden;
    put_asmtext(back_x, back_y, back_width, back_height,
                reinterpret_cast<const uint8_t*>(back_buffer));
}
