// The keyboard hardware as a handler on vector 9 sees it: the emulated interrupt vector,
// the controller's data port 0x60 and the interrupt controller's port 0x20, and the make
// and break bytes a PC keyboard sends for a stroke.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/machine/keystroke.h"

namespace platform {

inline constexpr uint16_t kKeyboardDataPort = 0x60;
inline constexpr uint16_t kInterruptControllerPort = 0x20;
inline constexpr uint8_t kEndOfInterrupt = 0x20;

using InterruptHandler = void (*)();
InterruptHandler get_vector9();
void set_vector9(InterruptHandler handler); // null puts the BIOS handler back
InterruptHandler bios_keyboard_handler();   // what vector 9 holds at start
// Whether a handler other than the BIOS one is on vector 9.
bool keyboard_handler_installed();

uint8_t inportb(uint16_t port);
void outportb(uint16_t port, uint8_t value);
unsigned end_of_interrupt_count(); // writes of the end-of-interrupt to port 0x20, for tests
// Delivers one byte through port 0x60 to whatever vector 9 holds, as the keyboard
// controller would.
void raise_keyboard_interrupt(uint8_t scan_byte);
// The make and break bytes of a stroke, raised one after the other.
void raise_stroke(const KeyStroke& stroke);

// The make and break bytes a PC keyboard sends for a stroke (Shift around shifted keys,
// 0xE0 before the grey keys). Writes at most `capacity` bytes; returns how many.
std::size_t stroke_to_scan_bytes(const KeyStroke& stroke, uint8_t* out, std::size_t capacity);

// The modifier keys the BIOS handler saw go down through the port and not yet up (a
// terminal reports no key releases, so only bytes raised through the port count).
uint8_t port_modifiers();
void reset_port_modifiers();

} // namespace platform
