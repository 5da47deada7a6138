// The POSIX terminal backend: shows the machine's screen on the user's terminal (termios,
// poll, signals, our own input decoder and frame renderer) and hands the keys and mouse
// reports it decodes to the machine. It is the default backend of the POSIX build
// (default_backend.cpp).
#pragma once

#include "platform/machine/backend.h"

namespace platform {

// The terminal backend, one for the program.
Backend* make_terminal_backend();
// Whether the terminal we run on reports the mouse; decided from the environment alone,
// so that the mouse driver can be reset before anything else is built.
bool terminal_has_mouse();

} // namespace platform
