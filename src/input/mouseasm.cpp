/*
 * Keeps the mouse driver's last answers in globals; until mouse_init gets a nonzero status and
 * sets MouseInstalled, the other routines touch neither the driver nor the globals.
 */
#include "input/mouseasm.h"

#include "platform/machine/mousedrv.h"

int16_t MouseInstalled = 0;
int16_t MouseHidden = 0;
int16_t MouseButtonStatus = 0;
int16_t MouseX = 0, MouseY = 0;
int16_t ButtonX = 0, ButtonY = 0;

int mouse_init() {
    int buttons = 0;
    const int status = platform::mouse_reset(&buttons);
    if (status == 0) return 0;
    MouseInstalled = int16_t(status);
    platform::mouse_set_mickey_ratio(4, 8);
    MouseHidden = 1; // the reset leaves the pointer hidden
    return MouseInstalled;
}

void mouse_remove() {}

void get_mouse_pos() {
    if (!MouseInstalled) return;
    int x = 0, y = 0, buttons = 0;
    platform::mouse_get_position(&x, &y, &buttons);
    MouseX = int16_t(x);
    MouseY = int16_t(y);
    MouseButtonStatus = int16_t(buttons);
}

int get_mouse_event(int button) {
    if (!MouseInstalled) return kMouseNoEvent;
    int state = 0, count = 0, x = 0, y = 0;
    platform::mouse_press_info(button, &state, &count, &x, &y);
    // A press returns before the releases are asked for, so a click made between two queries gives
    // its press now and leaves the release for a later call.
    if (count != 0) {
        ButtonX = int16_t(x);
        ButtonY = int16_t(y);
        return kMousePress;
    }
    platform::mouse_release_info(button, &state, &count, &x, &y);
    if (count != 0) {
        ButtonX = int16_t(x);
        ButtonY = int16_t(y);
        return kMouseRelease;
    }
    return kMouseNoEvent;
}

void mouse_window(int x1, int y1, int x2, int y2) {
    if (!MouseInstalled) return;
    // Only x is doubled: 0 to 319 becomes 0 to 638, while y stays 0 to 199.
    platform::mouse_set_horizontal_range(2 * x1, 2 * x2);
    platform::mouse_set_vertical_range(y1, y2);
}

void show_mouse() {
    // MouseHidden lets only a change through to the driver, so one show undoes two hides.
    if (MouseInstalled && MouseHidden) {
        platform::mouse_show();
        MouseHidden = 0;
    }
}

void hide_mouse() {
    if (MouseInstalled && !MouseHidden) {
        platform::mouse_hide();
        MouseHidden = 1;
    }
}
