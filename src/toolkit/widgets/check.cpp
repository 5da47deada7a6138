// The check box's logic (CHECK_TYPE): its title and value, and the press on the tick cell
// that flips the value.
#include "toolkit/widgets/check.h"

#include <cstdlib>

#include "foundation/genutil.h"
#include "input/mouse.h"

CHECK_TYPE::CHECK_TYPE() {
    kind = GUI_CHECK;
}

CHECK_TYPE::~CHECK_TYPE() {
    std::free(title);
    title = nullptr;
}

void CHECK_TYPE::change_title(const char* new_title) {
    title = create_ptr(new_title, title);
}

void CHECK_TYPE::draw() {
    draw_title();
    draw_value();
}

// Only a press on the tick cell itself counts; the title is not a target.
int16_t CHECK_TYPE::check() {
    if (!enabled || !visible || mouse.last_event != kMousePress) return 0;
    if (mouse.x() != x || mouse.y() != y) return 0;
    value = value ? 0 : 1;
    draw_value();
    return GUI_ACTIVATE;
}
