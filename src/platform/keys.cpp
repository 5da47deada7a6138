#include "platform/keys.h"

#include <deque>

#include "platform/poll.h"

namespace platform {
namespace {

// The BIOS keeps 15 strokes; we keep enough that no burst of typing is lost.
constexpr std::size_t kBufferCapacity = 4096;

// Built on first use: the keyboard object is among the first globals to be constructed.
std::deque<KeyStroke>& buffer() {
    static std::deque<KeyStroke> strokes;
    return strokes;
}
uint8_t last_flags = 0;
int dos_pending = -1; // the extended code still to be read after a 0

uint8_t port60 = 0;
unsigned eoi_count = 0;

// What vector 9 holds at start. A terminal delivers strokes, not scan codes, so the BIOS
// side takes strokes directly; bytes raised through the port are acknowledged and only
// the modifier keys among them are followed.
uint8_t bios_modifiers = 0;
void bios_isr() {
    const uint8_t byte = inportb(0x60);
    const bool release = byte & 0x80;
    const auto follow = [&](uint8_t flag) {
        bios_modifiers = release ? uint8_t(bios_modifiers & ~flag) : uint8_t(bios_modifiers | flag);
    };
    switch (byte & 0x7F) {
    case 0x2A: follow(kShiftLeft); break;
    case 0x36: follow(kShiftRight); break;
    case 0x1D: follow(kCtrl); break;
    case 0x38: follow(kAlt); break;
    default: break;
    }
    outportb(0x20, 0x20);
}

InterruptHandler vector9 = bios_isr;

// US layout: scan code of each printable character, and whether it needs Shift.
struct CharKey {
    uint8_t scan;
    bool shift;
};
CharKey char_key(uint8_t ch) {
    static const char* const rows[][2] = {
        {"1234567890-=", "!@#$%^&*()_+"},
        {"qwertyuiop[]", "QWERTYUIOP{}"},
        {"asdfghjkl;'`", "ASDFGHJKL:\"~"},
        {"\\zxcvbnm,./", "|ZXCVBNM<>?"},
    };
    static const uint8_t first_scan[] = {0x02, 0x10, 0x1E, 0x2B};
    if (ch == ' ') return {0x39, false};
    for (int r = 0; r < 4; ++r) {
        for (int shifted = 0; shifted < 2; ++shifted) {
            const char* row = rows[r][shifted];
            for (int i = 0; row[i]; ++i) {
                if (uint8_t(row[i]) == ch) return {uint8_t(first_scan[r] + i), shifted == 1};
            }
        }
    }
    return {0, false};
}

} // namespace

uint8_t scan_code_for_char(uint8_t character, bool* needs_shift) {
    const CharKey key = char_key(character);
    if (needs_shift) *needs_shift = key.shift;
    return key.scan;
}

bool bios_key_ready() {
    poll_input();
    return !buffer().empty();
}

KeyStroke bios_read_key() {
    while (!bios_key_ready()) {
    }
    const KeyStroke stroke = buffer().front();
    buffer().pop_front();
    note_input();
    last_flags = stroke.flags;
    return stroke;
}

uint8_t bios_shift_flags() {
    return last_flags | bios_modifiers;
}

bool dos_kbhit() {
    return dos_pending >= 0 || bios_key_ready();
}

int dos_getch() {
    if (dos_pending >= 0) {
        const int code = dos_pending;
        dos_pending = -1;
        return code;
    }
    const KeyStroke stroke = bios_read_key();
    if (stroke.character != 0) return stroke.character;
    dos_pending = stroke.scan;
    return 0;
}

void push_key(KeyStroke stroke) {
    note_input();
    if (vector9 != bios_isr) {
        uint8_t bytes[16];
        const std::size_t n = stroke_to_scan_bytes(stroke, bytes, sizeof bytes);
        for (std::size_t i = 0; i < n; ++i)
            raise_keyboard_interrupt(bytes[i]);
        return;
    }
    if (buffer().size() < kBufferCapacity) buffer().push_back(stroke);
}

std::size_t pending_keys() {
    return buffer().size() + (dos_pending >= 0 ? 1 : 0);
}

void clear_keys() {
    // A fresh start for the input, the idle run included: polls that found nothing before
    // must not count towards the sleep (or the end of a test script) after it.
    note_input();
    buffer().clear();
    dos_pending = -1;
    last_flags = 0;
    bios_modifiers = 0;
}

InterruptHandler get_vector9() {
    return vector9;
}
void set_vector9(InterruptHandler handler) {
    vector9 = handler ? handler : bios_isr;
}
InterruptHandler bios_keyboard_handler() {
    return bios_isr;
}

uint8_t inportb(uint16_t port) {
    return port == 0x60 ? port60 : 0xFF;
}

void outportb(uint16_t port, uint8_t value) {
    if (port == 0x20 && value == 0x20) ++eoi_count;
}

unsigned end_of_interrupt_count() {
    return eoi_count;
}

void raise_keyboard_interrupt(uint8_t scan_byte) {
    port60 = scan_byte;
    vector9();
}

namespace {

// A key without character, split into the key a PC keyboard would send and the
// modifiers the extended code implies.
struct PhysicalKey {
    uint8_t scan = 0;
    bool grey = false;
    uint8_t modifiers = 0;
};

PhysicalKey physical_key_for_extended(uint8_t code) {
    struct Range {
        uint8_t first, last, base;
        bool grey;
        uint8_t modifiers;
    };
    static const Range ranges[] = {
        {0x3B, 0x44, 0x3B, false, 0}, // F1-F10
        {0x54, 0x5D, 0x3B, false, kShiftLeft}, {0x5E, 0x67, 0x3B, false, kCtrl},
        {0x68, 0x71, 0x3B, false, kAlt},       {0x85, 0x86, 0x57, false, 0}, // F11, F12
        {0x87, 0x88, 0x57, false, kShiftLeft}, {0x89, 0x8A, 0x57, false, kCtrl},
        {0x8B, 0x8C, 0x57, false, kAlt},       {0x78, 0x81, 0x02, false, kAlt}, // Alt+1 ... Alt+0
        {0x82, 0x83, 0x0C, false, kAlt}, // Alt+minus, Alt+equals
        {0x10, 0x19, 0x10, false, kAlt}, // Alt+letters
        {0x1E, 0x26, 0x1E, false, kAlt},       {0x2C, 0x32, 0x2C, false, kAlt},
        {0x47, 0x49, 0x47, true, 0}, // Home Up PgUp
        {0x4B, 0x4B, 0x4B, true, 0},           {0x4D, 0x4D, 0x4D, true, 0},
        {0x4F, 0x53, 0x4F, true, 0}, // End Down PgDn Ins Del
    };
    static const struct {
        uint8_t code, scan;
        bool grey;
        uint8_t modifiers;
    } singles[] = {
        {0x0F, 0x0F, false, kShiftLeft}, // Shift+Tab
        {0x4C, 0x4C, false, 0},          // keypad 5
        {0x77, 0x47, true, kCtrl},       {0x8D, 0x48, true, kCtrl},  {0x84, 0x49, true, kCtrl},
        {0x73, 0x4B, true, kCtrl},       {0x74, 0x4D, true, kCtrl},  {0x75, 0x4F, true, kCtrl},
        {0x91, 0x50, true, kCtrl},       {0x76, 0x51, true, kCtrl},  {0x92, 0x52, true, kCtrl},
        {0x93, 0x53, true, kCtrl},       {0x97, 0x47, true, kAlt},   {0x98, 0x48, true, kAlt},
        {0x99, 0x49, true, kAlt},        {0x9B, 0x4B, true, kAlt},   {0x9D, 0x4D, true, kAlt},
        {0x9F, 0x4F, true, kAlt},        {0xA0, 0x50, true, kAlt},   {0xA1, 0x51, true, kAlt},
        {0xA2, 0x52, true, kAlt},        {0xA3, 0x53, true, kAlt},   {0x01, 0x01, false, kAlt},
        {0x0E, 0x0E, false, kAlt},       {0x1C, 0x1C, false, kAlt},  {0x94, 0x0F, false, kCtrl},
        {0xA5, 0x0F, false, kAlt},       {0x8F, 0x4C, false, kCtrl},
    };
    for (const auto& s : singles) {
        if (s.code == code) return {s.scan, s.grey, s.modifiers};
    }
    for (const Range& r : ranges) {
        if (code >= r.first && code <= r.last) {
            return {uint8_t(r.base + (code - r.first)), r.grey, r.modifiers};
        }
    }
    // Any other code below 0x80 is the key's own scan code (the modifiers come with the
    // stroke's flags); one above would go out as a bare break code or a prefix byte.
    if (code >= 0x80) return {};
    return {code, false, 0};
}

} // namespace

std::size_t stroke_to_scan_bytes(const KeyStroke& stroke, uint8_t* out, std::size_t capacity) {
    PhysicalKey key;
    if (stroke.character != 0) {
        bool shift = false;
        key.scan = stroke.scan ? stroke.scan : scan_code_for_char(stroke.character, &shift);
        if (key.scan == 0) {
            // Control characters: Ctrl with the letter, or the key that sends them.
            const uint8_t ch = stroke.character;
            if (ch == 8)
                key.scan = 0x0E;
            else if (ch == 9)
                key.scan = 0x0F;
            else if (ch == 13)
                key.scan = 0x1C;
            else if (ch == 27)
                key.scan = 0x01;
            else if (ch >= 1 && ch <= 26) {
                key.scan = scan_code_for_char(uint8_t('a' + ch - 1), nullptr);
                key.modifiers |= kCtrl;
            }
        } else {
            scan_code_for_char(stroke.character, &shift);
        }
        if (shift) key.modifiers |= kShiftLeft;
    } else {
        key = physical_key_for_extended(stroke.scan);
    }
    if (key.scan == 0) return 0;
    const uint8_t modifiers = key.modifiers | stroke.flags;

    std::size_t n = 0;
    const auto put = [&](uint8_t b) {
        if (n < capacity) out[n++] = b;
    };
    if (modifiers & kCtrl) put(0x1D);
    if (modifiers & kAlt) put(0x38);
    if (modifiers & kShiftAny) put(0x2A);
    if (key.grey) put(0xE0);
    put(key.scan);
    if (key.grey) put(0xE0);
    put(uint8_t(key.scan | 0x80));
    if (modifiers & kShiftAny) put(0xAA);
    if (modifiers & kAlt) put(0xB8);
    if (modifiers & kCtrl) put(0x9D);
    return n;
}

} // namespace platform
