// The button's logic (BUTTON_TYPE): its captions, the mouse rule (a press and release over
// it, sliding on and off with the button held) and the Enter rule.
#include "toolkit/widgets/button.h"

#include <cstdlib>

#include "foundation/genutil.h"
#include "input/keyboard.h"
#include "input/mouse.h"
#include "platform/machine/clock.h"

BUTTON_TYPE::BUTTON_TYPE() {
    kind = GUI_BUTTON;
    x = 1;
    y = 1;
}

BUTTON_TYPE::~BUTTON_TYPE() {
    destroy();
}

// Nulling the pointers lets this run more than once: the destructor calls it again after an
// explicit call, and freeing null does nothing.
void BUTTON_TYPE::destroy() {
    std::free(text);
    std::free(text1);
    text = nullptr;
    text1 = nullptr;
}

void BUTTON_TYPE::change_text(const char* caption) {
    text = create_ptr(caption, text);
}

void BUTTON_TYPE::change_text1(const char* caption) {
    text1 = create_ptr(caption, text1);
}

bool BUTTON_TYPE::over(int column, int row) const {
    // The far edges are exclusive: x 10 and width 8 cover columns 10 to 17, so the shadow at 18 is
    // no target.
    return column >= x && column < x + width && row >= y && row < y + height;
}

// The order matters: pressed and toggled change before the repaint, so the button comes up raised
// with its new caption before the action runs.
void BUTTON_TYPE::activate() {
    pressed = 0;
    if (text1) toggled = !toggled;
    draw();
    if (action) action();
}

int16_t BUTTON_TYPE::check() {
    if (!enabled || !visible) return 0;
    const int event = mouse.last_event;
    if (event == kMouseNoEvent) {
        // Without an event the pointer's place alone decides: sliding on with the mouse
        // button held sinks the button, sliding off raises it without activating it.
        if (over(mouse.x(), mouse.y())) {
            if (!pressed && mouse.button_status() != 0) {
                pressed = 1;
                lit = 1;
                draw();
                return GUI_FOCUS;
            }
            if (!lit) {
                lit = 1;
                draw_border();
            }
        } else if (pressed) {
            pressed = 0;
            lit = 0;
            draw();
        } else if (lit) {
            lit = 0;
            draw_border();
        }
        return 0;
    }
    // Events are tested against buttonx and buttony, not the pointer's current place. A release
    // elsewhere returns here with pressed still set; a later call without an event raises the
    // button once the pointer is off it.
    if (!over(mouse.buttonx(), mouse.buttony())) return 0;
    if (event == kMousePress && !pressed) {
        pressed = 1;
        draw();
        return GUI_FOCUS;
    }
    if (event == kMouseRelease && pressed) {
        activate();
        return GUI_ACTIVATE;
    }
    return 0;
}

int16_t BUTTON_TYPE::process_keys() {
    if (!enabled || !visible || !keyboard.get_enter_state()) return 0;
    // Enter repaints nothing: a two-state button shows its new caption when next drawn.
    if (text1) toggled = !toggled;
    if (action) action();
    platform::delay_ms(100);
    return GUI_ACTIVATE;
}
