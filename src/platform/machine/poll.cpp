#include "platform/machine/poll.h"

#include "platform/machine/backend.h"

namespace platform {
namespace {

unsigned long serial = 0;
unsigned long serial_seen = 0; // at the start of the last poll
int idle_polls = 0;

} // namespace

void note_input() {
    ++serial;
}

void poll_input() {
    // Busy while input arrives or the program takes what waits (one key a turn): then it
    // must not sleep on a backlog. What the last poll took in counts too, as the program
    // has not had its turn at it yet. Input that waits untaken (a key typed during a drag
    // that reads only the mouse) does not keep the program awake.
    const bool busy = serial != serial_seen;
    serial_seen = serial;
    if (busy) {
        idle_polls = 0;
    } else if (idle_polls < 1 << 20) {
        ++idle_polls;
    }
    backend().pump(idle_polls);
}

} // namespace platform
