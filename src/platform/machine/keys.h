// The BIOS keyboard buffer and DOS console input, built from the strokes a backend
// delivers. With a handler of the program's own on the emulated vector 9 (keyboard_port.h)
// the strokes go to it as make and break bytes instead.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/machine/keyboard_port.h"
#include "platform/machine/keystroke.h"

namespace platform {

// BIOS side (int 16h): is a stroke waiting, take one (waiting for it), and the shift
// flags, which describe the stroke last taken (a terminal reports no key releases).
bool bios_key_ready();
KeyStroke bios_read_key();
uint8_t bios_shift_flags();

// DOS direct console input without echo: a key without a character arrives as 0 followed
// by its extended code.
bool dos_kbhit();
int dos_getch();

// Fed by the backends. While a handler other than the BIOS one is on vector 9 the stroke
// goes to that handler as PC scan-code bytes instead of into the BIOS buffer. The buffer
// grows as it must: no stroke is ever dropped, however much is pasted at once.
void push_key(KeyStroke stroke);
std::size_t pending_keys();
void clear_keys(); // empties the BIOS buffer and DOS's pending byte, ends the idle run

} // namespace platform
