// One BIOS key stroke and the PC keyboard's US layout: which key, with or without Shift,
// makes which character. Shared by the BIOS buffer, the emulated keyboard port and the
// terminal's decoder.
#pragma once

#include <cstdint>

namespace platform {

// Shift-state bits as the BIOS keeps them.
enum : uint8_t {
    kShiftRight = 0x01,
    kShiftLeft = 0x02,
    kShiftAny = 0x03,
    kCtrl = 0x04,
    kAlt = 0x08,
};

// One BIOS stroke: the character (0 for a key without one) and the PC scan code, or for
// a key without character the extended code (Home 0x47, F1 0x3B, Alt+X 0x2D ...), with
// the shift state at the moment of the key.
struct KeyStroke {
    uint8_t character = 0;
    uint8_t scan = 0;
    uint8_t flags = 0;
    bool operator==(const KeyStroke&) const = default;
};

// Scan code and shift need of a printable character on the US layout (0 when none).
uint8_t scan_code_for_char(uint8_t character, bool* needs_shift);

} // namespace platform
