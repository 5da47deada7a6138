/*
 * Joins the emulated PC to the backend that shows it. A backend put in place wins over the
 * default, which is made on first need and then kept; keys and mouse reports pass inward to the
 * input queues, and the view gathers the screen state outward.
 */
#include "platform/machine/backend.h"

#include <cstdlib>

#include "platform/machine/keys.h"
#include "platform/machine/mousedrv.h"
#include "platform/machine/video.h"

namespace platform {
namespace {

Backend* active = nullptr;
Backend* fallback = nullptr; // the default one, once made
QuitHandler quit_handler = nullptr;
DisplayChoices choices;

} // namespace

Backend& backend() {
    if (active) return *active;
    if (!fallback) fallback = zarquel_default_backend();
    return *fallback;
}

void set_backend(Backend* b) {
    active = b;
}

// Tests the pointers instead of calling backend(), so that giving the display back never builds a
// default backend; with neither set it does nothing.
void release_display() {
    if (active) {
        active->release();
    } else if (fallback) {
        fallback->release();
    }
}

void set_display_choices(const DisplayChoices& c) {
    choices = c;
}

const DisplayChoices& display_choices() {
    return choices;
}

void deliver_key(const KeyStroke& stroke) {
    push_key(stroke);
}

void deliver_mouse(const MouseEvent& event) {
    const bool outside = event.row >= text_mode_rows() || event.column >= kScreenColumns;
    if (outside && event.kind == MouseEvent::Press) return;
    push_mouse_event(event);
}

bool input_waiting() {
    return pending_keys() != 0 || mouse_events_pending();
}

void set_quit_handler(QuitHandler handler) {
    quit_handler = handler;
}

void quit_requested() {
    // A handler that returns falls through to the release and exit(1), which keeps the noreturn
    // promise.
    if (quit_handler) quit_handler();
    release_display();
    std::exit(1);
}

ScreenView screen_view() {
    ScreenView view;
    view.cells = text_buffer();
    view.rows = text_mode_rows();
    view.cursor = {cursor_visible(), cursor_x(), cursor_y()};
    view.focus = focus_mark();
    view.pinned = pinned_rows();
    view.raised = raised_windows();
    view.mouse = mouse_driver_present();
    return view;
}

bool screen_painted(const ScreenView& view) {
    // At 25 rows this is 2000 cells, cell i at bytes 2i and 2i+1.
    const std::size_t n = std::size_t(view.rows) * kScreenColumns;
    for (std::size_t i = 0; i < n; ++i) {
        if (view.cells[i * 2] != ' ' || view.cells[i * 2 + 1] != 0x07) return true;
    }
    return false;
}

} // namespace platform
