/*
 * Keeps the double-click limit and clears key and mouse event together.
 */
#include "toolkit/base/gui_base.h"

#include "input/keyboard.h"
#include "input/mouse.h"

int16_t Max_Double_Click_Time = 15;

void spend_modal_input() {
    keyboard.key_char = 0;
    keyboard.key_code = 0;
    mouse.last_event = kMouseNoEvent;
}
