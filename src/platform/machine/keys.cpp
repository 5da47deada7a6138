#include "platform/machine/keys.h"

#include <deque>

#include "platform/machine/poll.h"

namespace platform {
namespace {

// The BIOS keeps 15 strokes; we keep every one that arrives, so that a paste of thousands
// of characters reaches the program whole (a stroke is three bytes). Built on first use:
// the keyboard object is among the first globals to be constructed.
std::deque<KeyStroke>& buffer() {
    static std::deque<KeyStroke> strokes;
    return strokes;
}
uint8_t last_flags = 0;
int dos_pending = -1; // the extended code still to be read after a 0

} // namespace

bool bios_key_ready() {
    poll_input();
    return !buffer().empty();
}

KeyStroke bios_read_key() {
    while (!bios_key_ready()) {
    }
    const KeyStroke stroke = buffer().front();
    buffer().pop_front();
    note_input();
    last_flags = stroke.flags;
    return stroke;
}

uint8_t bios_shift_flags() {
    return last_flags | port_modifiers();
}

bool dos_kbhit() {
    return dos_pending >= 0 || bios_key_ready();
}

int dos_getch() {
    if (dos_pending >= 0) {
        const int code = dos_pending;
        dos_pending = -1;
        return code;
    }
    const KeyStroke stroke = bios_read_key();
    if (stroke.character != 0) return stroke.character;
    dos_pending = stroke.scan;
    return 0;
}

void push_key(KeyStroke stroke) {
    note_input();
    if (keyboard_handler_installed()) {
        raise_stroke(stroke);
        return;
    }
    buffer().push_back(stroke);
}

std::size_t pending_keys() {
    return buffer().size() + (dos_pending >= 0 ? 1 : 0);
}

void clear_keys() {
    // A fresh start for the input, the idle run included: polls that found nothing before
    // must not count towards the sleep (or the end of a test script) after it.
    note_input();
    buffer().clear();
    dos_pending = -1;
    last_flags = 0;
    reset_port_modifiers();
}

} // namespace platform
