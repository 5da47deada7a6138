/*
 * Hands out the backend in use, making the terminal's on first need, and runs the way out after a
 * quit request.
 */
#include "platform/backend.h"

#include <cstdlib>

namespace platform {

namespace {
Backend* active = nullptr;
Backend* terminal = nullptr;
QuitHandler quit_handler = nullptr;
} // namespace

Backend& backend() {
    if (!active) {
        if (!terminal) terminal = make_terminal_backend();
        active = terminal;
    }
    return *active;
}

void set_backend(Backend* b) {
    active = b;
}

void release_display() {
    // Tests active itself, as backend() could make a terminal just to release it.
    if (active) active->release();
}

void set_quit_handler(QuitHandler handler) {
    quit_handler = handler;
}

void quit_requested() {
    if (quit_handler) quit_handler();
    release_display();
    std::exit(1);
}

} // namespace platform
