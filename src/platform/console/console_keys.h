// What the console's input records mean to the PC: a key event (virtual key, PC scan
// code, character, control-key state) becomes the BIOS stroke the same key gives on a
// PC, through the machine's own tables; mouse events become presses, releases and
// motion. Kept apart from the backend so that the tests can feed it records.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "platform/machine/backend.h"

namespace platform {

struct ConsoleKey {
    enum Kind : uint8_t {
        None,      // nothing for the program: a key release, a modifier alone, a key the PC lacks
        Stroke,    // `stroke`, `repeat` times
        Interrupt, // Ctrl+Break: a request to end, as the console's own break is
    };
    Kind kind = None;
    KeyStroke stroke;
    int repeat = 1;
};
ConsoleKey console_key(const KEY_EVENT_RECORD& record);

// The reports a mouse event makes, given the buttons held before it (Windows' bits:
// 1 left, 2 right, 4 middle); `buttons` becomes the state after it.
void console_mouse(const MOUSE_EVENT_RECORD& record, DWORD& buttons, std::vector<MouseEvent>& out);

} // namespace platform
