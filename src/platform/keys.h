// The BIOS keyboard buffer and DOS console input, built from the strokes a backend
// delivers, and the emulated keyboard interrupt (vector 9, data port 0x60).
#pragma once

#include <cstddef>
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
// goes to that handler as PC scan-code bytes instead of into the BIOS buffer.
void push_key(KeyStroke stroke);
std::size_t pending_keys();
void clear_keys(); // empties the BIOS buffer and DOS's pending byte, ends the idle run

// Emulated vector 9 and the ports the handler talks to.
using InterruptHandler = void (*)();
InterruptHandler get_vector9();
void set_vector9(InterruptHandler handler);
InterruptHandler bios_keyboard_handler(); // what vector 9 holds at start
uint8_t inportb(uint16_t port);
void outportb(uint16_t port, uint8_t value);
unsigned end_of_interrupt_count(); // writes of 0x20 to port 0x20, for tests
// Delivers one byte through port 0x60 to whatever vector 9 holds, as the keyboard
// controller would.
void raise_keyboard_interrupt(uint8_t scan_byte);
// The make and break bytes a PC keyboard sends for a stroke (Shift around shifted keys,
// 0xE0 before the grey keys). Writes at most `capacity` bytes; returns how many.
std::size_t stroke_to_scan_bytes(const KeyStroke& stroke, uint8_t* out, std::size_t capacity);

// Scan code and shift need of a printable character on the US layout (0 when none).
uint8_t scan_code_for_char(uint8_t character, bool* needs_shift);

} // namespace platform
