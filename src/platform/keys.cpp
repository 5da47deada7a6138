#include "platform/keys.h"

#include <deque>

#include "platform/backend.h"
#include "platform/mousedrv.h"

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
unsigned long serial = 0;
unsigned long serial_seen = 0; // at the end of the last poll
int idle_polls = 0;
std::size_t waiting_seen = 0; // input waiting to be read at the last poll

} // namespace

unsigned long input_serial() {
    return serial;
}
void note_input() {
    ++serial;
}

void poll_input() {
    // Busy while input arrives or the program takes what waits (one key a turn): then it
    // must not sleep on a backlog. Input noted since the last poll counts too: a keyboard
    // handler's ring is invisible here, so its reader notes each stroke it takes. Input
    // that waits untaken (a key typed during a drag that reads only the mouse) does not
    // keep the program awake.
    const std::size_t waiting = pending_keys() + mouse_events_queued();
    const bool busy = serial != serial_seen || waiting < waiting_seen;
    waiting_seen = waiting;
    backend().pump(busy ? 0 : idle_polls);
    if (serial != serial_seen || busy) {
        idle_polls = 0;
    } else if (idle_polls < 1 << 20) {
        ++idle_polls;
    }
    serial_seen = serial;
}

bool bios_key_ready() {
    poll_input();
    return !buffer().empty();
}

KeyStroke bios_read_key() {
    while (!bios_key_ready()) {
    }
    const KeyStroke stroke = buffer().front();
    buffer().pop_front();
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

bool input_pending() {
    return pending_keys() != 0 || mouse_events_pending();
}

std::size_t pending_keys() {
    return buffer().size() + (dos_pending >= 0 ? 1 : 0);
}

void clear_keys() {
    // A fresh start for the input, the idle run included: polls that found nothing before
    // must not count towards the sleep (or the end of a test script) after it.
    idle_polls = 0;
    buffer().clear();
    dos_pending = -1;
    last_flags = 0;
    reset_port_modifiers();
}

} // namespace platform
