#include "platform/machine/keystroke.h"

#include <initializer_list>

#include "platform/machine/keycodes.h"

namespace platform {

uint8_t scan_code_for_char(uint8_t character, bool* needs_shift) {
    // The four rows of the US layout, each from its first key, without and with Shift.
    static const struct {
        uint8_t first_scan;
        const char* plain;
        const char* shifted;
    } rows[] = {
        {kScanDigit1, "1234567890-=", "!@#$%^&*()_+"},
        {scan_of_letter('Q'), "qwertyuiop[]", "QWERTYUIOP{}"},
        {scan_of_letter('A'), "asdfghjkl;'`", "ASDFGHJKL:\"~"},
        {kScanBackslash, "\\zxcvbnm,./", "|ZXCVBNM<>?"},
    };
    if (needs_shift) *needs_shift = false;
    if (character == ' ') return kScanSpace;
    for (const auto& row : rows) {
        for (const char* keys : {row.plain, row.shifted}) {
            for (int i = 0; keys[i]; ++i) {
                if (uint8_t(keys[i]) != character) continue;
                if (needs_shift) *needs_shift = keys == row.shifted;
                return uint8_t(row.first_scan + i);
            }
        }
    }
    return 0;
}

} // namespace platform

namespace platform {

KeyStroke stroke_for_byte(uint8_t byte) {
    switch (byte) {
    case 0x00: return {0, kScanCtrlAt, kCtrl}; // Ctrl+Space, Ctrl+@
    case kCharBackspace:                       // Ctrl+H, which many terminals send for Backspace
    case kCharDelete: return {kCharBackspace, kScanBackspace, 0};
    case kCharTab: return {kCharTab, kScanTab, 0};
    case kCharLineFeed: return {kCharLineFeed, kScanEnter, kCtrl}; // Ctrl+Enter
    case kCharEnter: return {kCharEnter, kScanEnter, 0};
    case kCharEsc: return {kCharEsc, kScanEsc, 0};
    case kCtrlBackslash: return {kCtrlBackslash, kScanBackslash, kCtrl};
    case kCtrlRightBracket: return {kCtrlRightBracket, kScanRightBracket, kCtrl};
    case kCtrlCaret: return {kCtrlCaret, kScanDigit6, kCtrl};
    case kCtrlUnderscore: return {kCtrlUnderscore, kScanMinus, kCtrl};
    default: break;
    }
    if (byte >= 1 && byte <= 26) return {byte, scan_of_letter(char('a' + byte - 1)), kCtrl};
    bool shift = false;
    const uint8_t scan = scan_code_for_char(byte, &shift);
    return {byte, scan, uint8_t(shift ? kShiftLeft : 0)};
}

namespace {

// A key and the extended codes the BIOS gives it alone and with a modifier held; 0 where
// the modifier gives no code of its own (it shows in the shift flags only). A key whose
// code alone comes with a character (Tab, Esc, the letters) gives its extended code
// without one only with that modifier: Shift+Tab, Alt+Esc, Alt+Q.
struct ExtendedKey {
    uint8_t base, shift, ctrl, alt;
};

constexpr int kFunctionKeys = 10;
constexpr int kDigitKeys = 10;

// Built at compile time: an entry past the end would not compile.
struct ExtendedTable {
    ExtendedKey keys[72] = {};
    int count = 0;
    constexpr void add(uint8_t base, uint8_t shift, uint8_t ctrl, uint8_t alt) {
        keys[count++] = {base, shift, ctrl, alt};
    }
};

constexpr ExtendedTable make_extended_table() {
    ExtendedTable t;
    for (int i = 0; i < kFunctionKeys; ++i)
        t.add(uint8_t(kScanF1 + i), uint8_t(kScanShiftF1 + i), uint8_t(kScanCtrlF1 + i),
              uint8_t(kScanAltF1 + i));
    for (int i = 0; i < 2; ++i)
        t.add(uint8_t(kScanF11 + i), uint8_t(kScanShiftF11 + i), uint8_t(kScanCtrlF11 + i),
              uint8_t(kScanAltF11 + i));
    t.add(kScanHome, 0, kScanCtrlHome, kScanAltHome);
    t.add(kScanUp, 0, kScanCtrlUp, kScanAltUp);
    t.add(kScanPgUp, 0, kScanCtrlPgUp, kScanAltPgUp);
    t.add(kScanLeft, 0, kScanCtrlLeft, kScanAltLeft);
    t.add(kScanRight, 0, kScanCtrlRight, kScanAltRight);
    t.add(kScanEnd, 0, kScanCtrlEnd, kScanAltEnd);
    t.add(kScanDown, 0, kScanCtrlDown, kScanAltDown);
    t.add(kScanPgDn, 0, kScanCtrlPgDn, kScanAltPgDn);
    t.add(kScanIns, 0, kScanCtrlIns, kScanAltIns);
    t.add(kScanDel, 0, kScanCtrlDel, kScanAltDel);
    t.add(kScanKeypad5, 0, kScanCtrlKeypad5, 0);
    t.add(kScanTab, kScanTab, kScanCtrlTab, kScanAltTab);
    t.add(kScanEsc, 0, 0, kScanEsc);
    t.add(kScanBackspace, 0, 0, kScanBackspace);
    t.add(kScanEnter, 0, 0, kScanEnter);
    for (int i = 0; i < kDigitKeys; ++i)
        t.add(uint8_t(kScanDigit1 + i), 0, 0, uint8_t(kAltDigit1 + i));
    t.add(kScanMinus, 0, 0, kAltMinus);
    t.add(kScanEquals, 0, 0, kAltEquals);
    for (char letter = 'A'; letter <= 'Z'; ++letter)
        t.add(scan_of_letter(letter), 0, 0, scan_of_letter(letter));
    return t;
}

constexpr ExtendedTable kExtended = make_extended_table();

const ExtendedKey* key_with_base(uint8_t base) {
    for (int i = 0; i < kExtended.count; ++i)
        if (kExtended.keys[i].base == base) return &kExtended.keys[i];
    return nullptr;
}

// The grey keys of the cursor block (keypad 5 has none).
bool grey(uint8_t base) {
    return (base >= kScanHome && base <= kScanDel && base != kScanKeypadMinus &&
            base != kScanKeypad5 && base != kScanKeypadPlus);
}

// The make code of a key: its base code, but for F11 and F12.
uint8_t make_code(uint8_t base) {
    if (base == kScanF11) return kMakeF11;
    if (base == kScanF12) return kMakeF12;
    return base;
}

// The code the key gives with the modifiers held; 0 where they give it none of its own.
uint8_t own_code(uint8_t base, uint8_t modifiers) {
    const ExtendedKey* key = key_with_base(base);
    if (!key) return 0;
    if (modifiers & kAlt) return key->alt;
    if (modifiers & kCtrl) return key->ctrl;
    if (modifiers & kShiftAny) return key->shift;
    return 0;
}

} // namespace

uint8_t extended_with_modifiers(uint8_t base, uint8_t modifiers) {
    const uint8_t own = own_code(base, modifiers);
    return own ? own : base;
}

KeyStroke extended_stroke(uint8_t base, uint8_t modifiers) {
    return {0, extended_with_modifiers(base, modifiers), modifiers};
}

KeyStroke named_key_stroke(uint8_t scan, uint8_t modifiers) {
    if (const uint8_t own = own_code(scan, modifiers)) return {0, own, modifiers};
    uint8_t character = 0;
    switch (scan) {
    case kScanTab: character = kCharTab; break;
    case kScanEsc: character = kCharEsc; break;
    case kScanEnter: character = (modifiers & kCtrl) ? kCharLineFeed : kCharEnter; break;
    case kScanBackspace: character = kCharBackspace; break;
    default: break;
    }
    return {character, scan, modifiers};
}

PhysicalKey physical_key_for_extended(uint8_t code) {
    if (code == 0) return {};
    // A code a modifier gives before the code a key gives alone: without a character,
    // Tab's code is Shift+Tab and a letter's is Alt with the letter.
    for (int i = 0; i < kExtended.count; ++i) {
        const ExtendedKey& k = kExtended.keys[i];
        const uint8_t modifiers = code == k.alt     ? kAlt
                                  : code == k.ctrl  ? kCtrl
                                  : code == k.shift ? kShiftLeft
                                  : code == k.base  ? 0
                                                    : 0xFF;
        if (modifiers != 0xFF) return {make_code(k.base), grey(k.base), modifiers};
    }
    // Any other code below 0x80 is the key's own scan code (the modifiers come with the
    // stroke's flags); one above would go out as a bare break code or a prefix byte.
    if (code & kScanReleaseBit) return {};
    return {code, false, 0};
}

} // namespace platform
