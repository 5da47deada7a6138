/*
 * Gives the program one global object over the driver routines: get_pos and get_event refresh
 * globals shared with them, and the coordinate methods only read those, so a position is as old as
 * the last poll.
 */
#include "input/mouse.h"

#include "foundation/init_order.h"

ZQ_INIT_MOUSE MOUSE_TYPE mouse;

MOUSE_TYPE::MOUSE_TYPE() {
    installed = mouse_init() != 0;
    // Must follow mouse_init, since the range is dropped while no mouse is installed.
    window(0, 0, 319, 199);
    graphics_mode = 0;
    last_event = kMouseNoEvent;
    last_button = 0;
}

MOUSE_TYPE::~MOUSE_TYPE() {
    remove();
}

void MOUSE_TYPE::remove() {
    if (installed) mouse_remove();
    installed = 0;
}

int MOUSE_TYPE::check(const int button) {
    get_pos();
    return get_event(button);
}

void MOUSE_TYPE::get_pos() {
    get_mouse_pos();
}

int MOUSE_TYPE::get_event(const int button) {
    last_button = int16_t(button);
    last_event = int16_t(get_mouse_event(button));
    return last_event;
}

int MOUSE_TYPE::button_status() {
    return MouseButtonStatus;
}
int MOUSE_TYPE::x() {
    return graphics_mode ? MouseX : textx();
}
int MOUSE_TYPE::y() {
    return graphics_mode ? MouseY : texty();
}
int MOUSE_TYPE::buttonx() {
    return graphics_mode ? ButtonX : text_butx();
}
int MOUSE_TYPE::buttony() {
    return graphics_mode ? ButtonY : text_buty();
}
int MOUSE_TYPE::textx() {
    // Text cells are 8 units wide and count from 1: the right limit set at construction, 2 * 319 =
    // 638, gives column 80.
    return (MouseX >> 3) + 1;
}
int MOUSE_TYPE::texty() {
    return (MouseY >> 3) + 1;
}
int MOUSE_TYPE::text_butx() {
    return (ButtonX >> 3) + 1;
}
int MOUSE_TYPE::text_buty() {
    return (ButtonY >> 3) + 1;
}
void MOUSE_TYPE::window(int x1, int y1, int x2, int y2) {
    mouse_window(x1, y1, x2, y2);
}
void MOUSE_TYPE::show() {
    show_mouse();
}
void MOUSE_TYPE::hide() {
    hide_mouse();
}
