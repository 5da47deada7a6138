// The terminal is the default backend: what the machine shows its screen through unless
// a program puts another in place (the tests' script screen).
#include "platform/terminal/terminal.h"

extern "C" platform::Backend* zarquel_default_backend() {
    return platform::make_terminal_backend();
}

extern "C" bool zarquel_default_backend_has_mouse() {
    return platform::terminal_has_mouse();
}
