// What the dialogs and the file dialog share: the buttons they make, the deleting of
// their parts, the showing of their message and one turn of their loop.
#pragma once

#include <cstdint>

#include "toolkit/base/gui_base.h"
#include "toolkit/widgets/button_text.h"
#include "toolkit/widgets/label.h"
#include "toolkit/widgets/window.h"

// A dialog's push button, one row high in the alternative button colours; `detail` names
// the part in the fatal report when memory runs out.
BUTTON_TEXT* dialog_button(const char* detail, int16_t width, const char* caption);

// Deletes the parts in the order given and sets each pointer to null. The window comes
// first: emptying it writes the links of the parts.
template <typename... Parts> void delete_parts(Parts*&... parts) {
    ((delete parts, parts = nullptr), ...);
}

// Moves the window to (x, y) (clamped to the screen, the parts along), gives it the title
// and the label the message.
void place_message(WINDOW_TYPE* window, LABEL_TYPE* label, int16_t x, int16_t y, const char* title,
                   const char* message);

// One turn of a modal dialog's loop: the mouse's last press or release and its place,
// the keyboard, then the window's turn.
GUI_RETURN dialog_turn(WINDOW_TYPE* window);
