// The Windows console is the default backend of the Windows build: what the machine shows
// its screen through unless a program puts another in place (the tests' script screen).
#include "platform/console/console.h"

extern "C" platform::Backend* zarquel_default_backend() {
    return platform::make_console_backend();
}

extern "C" bool zarquel_default_backend_has_mouse() {
    return platform::console_has_mouse();
}
