// What the dialogs and the file dialog share: the buttons they make, the showing of their
// message and one turn of their loop.
#include "toolkit/dialogs/dialog_parts.h"

#include "foundation/genutil.h"
#include "input/keyboard.h"
#include "input/mouse.h"

BUTTON_TEXT* dialog_button(const char* detail, int16_t width, const char* caption) {
    return create_object<BUTTON_TEXT>(detail, width, int16_t(1), caption, nullptr, nullptr,
                                      altbut_colors);
}

void place_message(WINDOW_TYPE* window, LABEL_TYPE* label, int16_t x, int16_t y, const char* title,
                   const char* message) {
    window->move(x, y);
    window->change_title(title);
    label->change_text(message);
}

GUI_RETURN dialog_turn(WINDOW_TYPE* window) {
    mouse.get_event(0);
    mouse.get_pos();
    keyboard.check();
    return window->event_loop();
}
