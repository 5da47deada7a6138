// One BIOS key stroke and the PC keyboard's tables: which key, with or without Shift,
// makes which character on the US layout, and which extended code the BIOS gives a key
// without a character alone and with Shift, Ctrl or Alt held. The tables are read both
// ways: every backend turns the keys it sees into strokes with them, and the emulated
// keyboard port turns strokes back into the keys a PC keyboard would send.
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

// The stroke a single byte of input gives: a character with its key, or a control
// character as the key (with Ctrl) that makes it on a PC.
KeyStroke stroke_for_byte(uint8_t byte);

// The extended code of a key without character (named by the code it gives alone, such
// as Up 0x48 or F1 0x3B; also Tab, Esc, Backspace, Enter, the digits and the letters,
// which give one with Alt) held with the given modifiers, as the BIOS reports it. A key
// the tables do not know keeps its code.
uint8_t extended_with_modifiers(uint8_t base, uint8_t modifiers);

// The stroke of a key without character held with the given modifiers: no character,
// the code extended_with_modifiers gives, and the modifiers as its flags.
KeyStroke extended_stroke(uint8_t base, uint8_t modifiers);

// The stroke of Tab, Esc, Enter or Backspace (named by its scan code) held with the given
// modifiers: where the tables give the key a code of its own with them (Shift+Tab,
// Ctrl+Tab, Alt with any of the four), that code and no character; otherwise the key's
// character (Ctrl+Enter's is the line feed) and its scan code.
KeyStroke named_key_stroke(uint8_t scan, uint8_t modifiers);

// The key of a PC keyboard that gives an extended code, and the modifiers the code
// implies: its make code, and whether it is one of the grey keys (sent after 0xE0).
struct PhysicalKey {
    uint8_t scan = 0; // 0: no key gives the code
    bool grey = false;
    uint8_t modifiers = 0;
};
PhysicalKey physical_key_for_extended(uint8_t code);

} // namespace platform
