// The scroll bar's logic (SCROLL_TYPE): the value between its minimum and maximum, the
// lit arrows and thumb under the pointer, the clicks, the thumb drag and the keys.
#include "toolkit/widgets/scroll.h"

#include "foundation/genutil.h"
#include "input/keyboard.h"
#include "input/mouse.h"

SCROLL_TYPE::SCROLL_TYPE() {
    kind = GUI_SCROLL;
    x = 1;
    y = 1;
}

SCROLL_TYPE::SCROLL_TYPE(const int16_t new_x, const int16_t new_y, const int16_t new_height,
                         const int16_t new_min, const int16_t new_max)
    : SCROLL_TYPE() {
    x = new_x;
    y = new_y;
    height = new_height;
    min = new_min;
    max = new_max;
    value = new_min;
    button_y = clamp16(int32_t(new_y) + 1);
}

// A maximum below the minimum collapses the range onto the minimum: with min 5, asking for 3
// leaves max and value at 5. Otherwise a value above the new maximum is pulled down to it.
void SCROLL_TYPE::change_absmax(int16_t n) {
    clear_button();
    if (n < min) {
        max = min;
        value = min;
    } else {
        max = n;
    }
    if (value > max) value = max;
    update_button();
}

// Mirrors change_absmax: a minimum above the maximum collapses the range onto the maximum.
void SCROLL_TYPE::change_absmin(int16_t n) {
    clear_button();
    if (n > max) {
        min = max;
        value = max;
    } else {
        min = n;
    }
    if (value < min) value = min;
    update_button();
}

// The sum is made in 32 bits and then clamped, so a large step stops at the 16-bit limit instead
// of wrapping round.
void SCROLL_TYPE::change_relmax(int16_t d) {
    change_absmax(clamp16(int32_t(max) + d));
}
void SCROLL_TYPE::change_relmin(int16_t d) {
    change_absmin(clamp16(int32_t(min) + d));
}
void SCROLL_TYPE::change_relvalue(int16_t d) {
    change_absvalue(clamp16(int32_t(value) + d));
}

// Clamps n to the range and repaints only when the thumb changes row. With y 1, height 10 and
// range 0 to 100, going from 20 to 11 moves the thumb from row 3 to row 2, the first track row, so
// the value becomes 0. Going from 0 to 5 stays on row 2 and keeps the 5.
void SCROLL_TYPE::change_absvalue(int16_t n) {
    if (min == max) return;
    if (n < min) n = min;
    if (n > max) n = max;
    if (n == value) return;
    if (find_y(value) == find_y(n)) {
        value = n; // the thumb stays where it is
        return;
    }
    clear_button();
    value = n;
    button_y = find_y(n);
    // The first track row stands for the minimum itself, or the top could never be
    // reached by a step that lands on that row.
    if (button_y == y + 1) value = min;
    update_button();
}

void SCROLL_TYPE::reset() {
    min = 0;
    value = 0;
    max = 0;
    // Must come before visible is cleared, since a hidden bar paints nothing.
    draw();
    visible = 0;
}

int16_t SCROLL_TYPE::thumb_row() {
    return min == max ? clamp16(int32_t(y) + 1) : find_y(value);
}

bool SCROLL_TYPE::on_bar(int column, int row) const {
    return column == x && row >= y && row <= y + height - 1;
}

// Uses the pointer's present cell, not that of the last button event. During a drag a lit thumb
// stays lit even when the pointer leaves it; the arrows are lit only while the pointer is on them.
void SCROLL_TYPE::highlight() {
    const int px = mouse.x();
    const int py = mouse.y();
    int16_t thumb = button_lit;
    int16_t up = 0;
    int16_t down = 0;
    if (on_bar(px, py)) {
        if (py == button_y) {
            thumb = 1;
        } else if (!dragging) {
            thumb = 0;
        }
        up = py == y;
        down = py == y + height - 1;
    } else if (!dragging) {
        thumb = 0;
    }
    if (thumb != button_lit) {
        button_lit = thumb;
        update_button();
    }
    if (up != uarrow_lit) {
        uarrow_lit = up;
        update_uarrow();
    }
    if (down != darrow_lit) {
        darrow_lit = down;
        update_darrow();
    }
}

int16_t SCROLL_TYPE::check() {
    if (!enabled || !visible) return 0;
    highlight();

    const int event = mouse.last_event;
    const int c = mouse.buttonx();
    const int r = mouse.buttony();
    if (!dragging && !on_bar(c, r)) return 0;

    const int16_t thumb = thumb_row();
    if (r == thumb && event == kMousePress) {
        dragging = 1;
        return GUI_FOCUS;
    }
    // Tested before the pointer is read, so letting go leaves the value as the last drag step set
    // it.
    if (dragging && event == kMouseRelease) {
        dragging = 0;
        return 0;
    }
    if (dragging) {
        // The drag follows the pointer's row wherever its column is.
        mouse.get_pos();
        const int p = mouse.y();
        // One row below the bar still counts and gives the maximum; farther out the value holds.
        // Under four rows there is no room for the thumb to travel.
        if (p < y || p > y + height || height < 4) return 0;
        int16_t v = find_value(int16_t(p));
        // The first track row shows the minimum; taking the row's own value here would
        // let the value creep away from it on the next poll while the pointer rests.
        if (find_y(v) == y + 1) v = min;
        if (v == value) return 0;
        change_absvalue(v);
        return GUI_CHANGED;
    }

    int step;
    if (r == y) {
        step = -1;
    } else if (r == y + height - 1) {
        step = 1;
    } else if (r < thumb) {
        // A click on the track moves by one less than the bar's height, 9 for a height of 10.
        step = -(height - 1);
    } else if (r > thumb) {
        step = height - 1;
    } else {
        return 0; // on the thumb, without a press
    }
    if (event == kMousePress) return GUI_FOCUS;
    if (event != kMouseRelease) return 0;
    // A step is taken once per click, when the button comes up.
    change_absvalue(clamp16(int32_t(value) + step));
    return GUI_CHANGED;
}

// A key pressed at its own limit returns 0, so the caller sees no change. Page keys move by 10
// whatever the bar's height.
int16_t SCROLL_TYPE::process_keys() {
    if (keyboard.get_up_state()) {
        if (value <= min) return 0;
        change_relvalue(-1);
    } else if (keyboard.get_down_state()) {
        if (value >= max) return 0;
        change_relvalue(1);
    } else if (keyboard.get_home_state()) {
        if (value <= min) return 0;
        change_absvalue(min);
    } else if (keyboard.get_end_state()) {
        if (value >= max) return 0;
        change_absvalue(max);
    } else if (keyboard.get_pgup_state()) {
        if (value <= min) return 0;
        change_relvalue(-10);
    } else if (keyboard.get_pgdn_state()) {
        if (value >= max) return 0;
        change_relvalue(10);
    } else {
        return 0;
    }
    return GUI_CHANGED;
}
