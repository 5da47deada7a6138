// The Windows console backend: shows the machine's screen in the console the program runs
// in (a screen buffer of its own, written cell by cell) and hands the key and mouse
// events the console reports to the machine. It is the default backend of the Windows
// build (default_backend.cpp).
#pragma once

#include "platform/machine/backend.h"

namespace platform {

// The console backend, one for the program.
Backend* make_console_backend();
// Whether the program runs in a console that can report the mouse; decided before
// anything else is built, so that the mouse driver can be reset.
bool console_has_mouse();

} // namespace platform
