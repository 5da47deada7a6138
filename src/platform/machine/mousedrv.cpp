/*
 * Emulates the mouse driver on one shared state that is built on first use. Backend reports enter
 * a queue through push_mouse_event and change nothing until mouse_get_position polls and applies
 * them, which moves the pointer and updates the button bits and the press and release records. The
 * press and release queries only read those records, so they describe the state as of the last
 * position query.
 */
#include "platform/machine/mousedrv.h"

#include <algorithm>
#include <deque>

#include "platform/machine/backend.h"
#include "platform/machine/poll.h"
#include "platform/machine/screen_size.h"

namespace platform {
namespace {

constexpr int kPixelsPerCell = 8;

struct ButtonRecord {
    int presses = 0, press_x = 0, press_y = 0;
    int releases = 0, release_x = 0, release_y = 0;
};

struct Driver {
    bool present = zarquel_default_backend_has_mouse();
    int hide_level = -1;
    int x = 0, y = 0;
    int buttons = 0;
    ButtonRecord record[3];
    int x_min = 0, x_max = kScreenColumns * kPixelsPerCell - 1;
    int y_min = 0, y_max = kStandardRows * kPixelsPerCell - 1;
    int mickey_x = 8, mickey_y = 16;
    int rows = kStandardRows; // of the text mode, as the last mode set told
    std::deque<MouseEvent> queue;
};

// Built on first use: the mouse object resets the driver among the first constructors.
Driver& driver() {
    static Driver d;
    return d;
}

// Ranges are inclusive, hence the minus 1: 25 rows of 8 pixels give 0 to 199.
void full_screen_ranges(int rows) {
    driver().x_min = 0;
    driver().x_max = kScreenColumns * kPixelsPerCell - 1;
    driver().y_min = 0;
    driver().y_max = rows * kPixelsPerCell - 1;
}

// A cell maps to its top left pixel, so column 10 becomes x 80, then is held inside the current
// ranges.
void place(const MouseEvent& event) {
    driver().x = std::clamp(event.column * kPixelsPerCell, driver().x_min, driver().x_max);
    driver().y = std::clamp(event.row * kPixelsPerCell, driver().y_min, driver().y_max);
}

// Takes queued reports into the driver's state: every motion up to and including the
// next press or release, so that each poll sees at most one new button event.
void apply_queue() {
    while (!driver().queue.empty()) {
        const MouseEvent event = driver().queue.front();
        driver().queue.pop_front();
        // Taking a report counts as input too, so a poll after this one stays busy while a backlog
        // is worked off.
        note_input();
        place(event);
        // Other buttons have no record to index; their report still moves the pointer, and the
        // loop goes on to the next.
        if (event.kind == MouseEvent::Motion || event.button > 2) continue;
        ButtonRecord& r = driver().record[event.button];
        const int bit = 1 << event.button;
        if (event.kind == MouseEvent::Press) {
            driver().buttons |= bit;
            ++r.presses;
            r.press_x = driver().x;
            r.press_y = driver().y;
        } else {
            driver().buttons &= ~bit;
            ++r.releases;
            r.release_x = driver().x;
            r.release_y = driver().y;
        }
        break;
    }
}

// Reading a count clears it, while the stored position stays for later queries. An unknown button
// uses the local empty record, so it yields zeros and leaves the driver's records alone.
void report(int button, int* state, int* count, int* x, int* y, bool presses) {
    ButtonRecord empty;
    ButtonRecord& r = (button >= 0 && button <= 2) ? driver().record[button] : empty;
    int& n = presses ? r.presses : r.releases;
    if (state) *state = driver().buttons;
    if (count) *count = n;
    if (x) *x = presses ? r.press_x : r.release_x;
    if (y) *y = presses ? r.press_y : r.release_y;
    n = 0;
}

} // namespace

int mouse_reset(int* buttons) {
    if (!driver().present) {
        if (buttons) *buttons = 0;
        return 0;
    }
    // Hidden again: one mouse_show brings the level to 0. Queued reports survive a reset and are
    // applied by later position queries.
    driver().hide_level = -1;
    driver().buttons = 0;
    for (ButtonRecord& r : driver().record)
        r = ButtonRecord{};
    // The centre below is derived from these ranges, so they must be set first: y_max 199 gives y
    // 100.
    full_screen_ranges(driver().rows);
    driver().x = (driver().x_max + 1) / 2;
    driver().y = (driver().y_max + 1) / 2;
    driver().mickey_x = 8;
    driver().mickey_y = 16;
    if (buttons) *buttons = 3;
    return 0xFFFF;
}

// Stops at 0, so extra shows are not saved up, but hides nest: two hides from 0 need two shows.
void mouse_show() {
    if (driver().hide_level < 0) ++driver().hide_level;
}
void mouse_hide() {
    --driver().hide_level;
}

void mouse_get_position(int* x, int* y, int* buttons) {
    poll_input();
    apply_queue();
    if (x) *x = driver().x;
    if (y) *y = driver().y;
    if (buttons) *buttons = driver().buttons;
}

void mouse_press_info(int button, int* state, int* count, int* x, int* y) {
    report(button, state, count, x, y, true);
}
void mouse_release_info(int button, int* state, int* count, int* x, int* y) {
    report(button, state, count, x, y, false);
}

// Accepts the limits in either order, since std::clamp requires low <= high, and pulls the pointer
// inside at once.
void mouse_set_horizontal_range(int min, int max) {
    driver().x_min = std::min(min, max);
    driver().x_max = std::max(min, max);
    driver().x = std::clamp(driver().x, driver().x_min, driver().x_max);
}
void mouse_set_vertical_range(int min, int max) {
    driver().y_min = std::min(min, max);
    driver().y_max = std::max(min, max);
    driver().y = std::clamp(driver().y, driver().y_min, driver().y_max);
}
void mouse_set_mickey_ratio(int horizontal, int vertical) {
    driver().mickey_x = horizontal;
    driver().mickey_y = vertical;
}

void set_mouse_driver_present(bool present) {
    driver().present = present;
}
bool mouse_driver_present() {
    return driver().present;
}
int mouse_hide_level() {
    return driver().hide_level;
}

void push_mouse_event(const MouseEvent& event) {
    if (!driver().present) return;
    note_input();
    driver().queue.push_back(event);
}
bool mouse_events_pending() {
    return !driver().queue.empty();
}
std::size_t mouse_events_queued() {
    return driver().queue.size();
}
// Position, ranges and hide level stay as they are.
void clear_mouse_events() {
    driver().queue.clear();
    driver().buttons = 0;
    for (ButtonRecord& r : driver().record)
        r = ButtonRecord{};
}

// The row count is kept for later resets. Buttons, records and hide level are untouched, and the
// pointer moves only if it lies outside the new screen.
void mouse_mode_changed(int rows) {
    driver().rows = rows;
    full_screen_ranges(rows);
    driver().x = std::clamp(driver().x, driver().x_min, driver().x_max);
    driver().y = std::clamp(driver().y, driver().y_min, driver().y_max);
}

} // namespace platform
