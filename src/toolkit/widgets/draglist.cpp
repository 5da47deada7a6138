// The drop-down list's logic (DRAGLIST_TYPE): its parts and their places, opening and
// closing the list, the choice, the modal loop while the list is open, the mouse and the
// keys.
#include "toolkit/widgets/draglist.h"

#include "input/keyboard.h"
#include "input/mouse.h"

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
