#include "platform/machine/keyboard_port.h"

#include "platform/machine/keycodes.h"

namespace platform {
namespace {

uint8_t port60 = 0;
unsigned eoi_count = 0;
uint8_t bios_modifiers = 0;

// What vector 9 holds at start. A terminal delivers strokes, not scan codes, so the BIOS
// side takes strokes directly; bytes raised through the port are acknowledged and only
// the modifier keys among them are followed.
void bios_isr() {
    const uint8_t byte = inportb(kKeyboardDataPort);
    const bool release = byte & kScanReleaseBit;
    const auto follow = [&](uint8_t flag) {
        bios_modifiers = release ? uint8_t(bios_modifiers & ~flag) : uint8_t(bios_modifiers | flag);
    };
    switch (uint8_t(byte & ~kScanReleaseBit)) {
    case kScanLeftShift: follow(kShiftLeft); break;
    case kScanRightShift: follow(kShiftRight); break;
    case kScanCtrlKey: follow(kCtrl); break;
    case kScanAltKey: follow(kAlt); break;
    default: break;
    }
    outportb(kInterruptControllerPort, kEndOfInterrupt);
}

InterruptHandler vector9 = bios_isr;

// The key that sends a character: its own on the US layout, or for a control character
// the key that sends it (Backspace, Tab, Enter, Esc) or Ctrl with its key, as a typed
// byte is read.
PhysicalKey physical_key_for_character(const KeyStroke& stroke) {
    PhysicalKey key;
    bool shift = false;
    const uint8_t own = scan_code_for_char(stroke.character, &shift);
    key.scan = stroke.scan ? stroke.scan : own;
    if (shift) key.modifiers |= kShiftLeft;
    if (key.scan != 0) return key;
    const KeyStroke typed = stroke_for_byte(stroke.character);
    key.scan = typed.scan;
    key.modifiers |= typed.flags & kCtrl;
    return key;
}

} // namespace

InterruptHandler get_vector9() {
    return vector9;
}
void set_vector9(InterruptHandler handler) {
    vector9 = handler ? handler : bios_isr;
}
InterruptHandler bios_keyboard_handler() {
    return bios_isr;
}
bool keyboard_handler_installed() {
    return vector9 != bios_isr;
}

uint8_t inportb(uint16_t port) {
    return port == kKeyboardDataPort ? port60 : 0xFF; // nothing answers on other ports
}

void outportb(uint16_t port, uint8_t value) {
    if (port == kInterruptControllerPort && value == kEndOfInterrupt) ++eoi_count;
}

unsigned end_of_interrupt_count() {
    return eoi_count;
}

void raise_keyboard_interrupt(uint8_t scan_byte) {
    port60 = scan_byte;
    vector9();
}

void raise_stroke(const KeyStroke& stroke) {
    uint8_t bytes[16];
    const std::size_t n = stroke_to_scan_bytes(stroke, bytes, sizeof bytes);
    for (std::size_t i = 0; i < n; ++i)
        raise_keyboard_interrupt(bytes[i]);
}

std::size_t stroke_to_scan_bytes(const KeyStroke& stroke, uint8_t* out, std::size_t capacity) {
    const PhysicalKey key = stroke.character != 0 ? physical_key_for_character(stroke)
                                                  : physical_key_for_extended(stroke.scan);
    if (key.scan == 0) return 0;
    const uint8_t modifiers = key.modifiers | stroke.flags;

    std::size_t n = 0;
    const auto put = [&](uint8_t b) {
        if (n < capacity) out[n++] = b;
    };
    const auto release = [](uint8_t scan) { return uint8_t(scan | kScanReleaseBit); };
    if (modifiers & kCtrl) put(kScanCtrlKey);
    if (modifiers & kAlt) put(kScanAltKey);
    if (modifiers & kShiftAny) put(kScanLeftShift);
    if (key.grey) put(kScanGreyPrefix);
    put(key.scan);
    if (key.grey) put(kScanGreyPrefix);
    put(release(key.scan));
    if (modifiers & kShiftAny) put(release(kScanLeftShift));
    if (modifiers & kAlt) put(release(kScanAltKey));
    if (modifiers & kCtrl) put(release(kScanCtrlKey));
    return n;
}

uint8_t port_modifiers() {
    return bios_modifiers;
}
void reset_port_modifiers() {
    bios_modifiers = 0;
}

} // namespace platform
