#include "platform/console/console_keys.h"

#include "platform/machine/cp437.h"
#include "platform/machine/keycodes.h"

namespace platform {
namespace {

constexpr DWORD kCtrlKeys = LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED;
constexpr DWORD kAltKeys = LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED;
// Repeats of a held key that one record may carry; more would only flood the buffer.
constexpr int kMostRepeats = 64;

ConsoleKey stroke(KeyStroke s) {
    ConsoleKey key;
    key.kind = ConsoleKey::Stroke;
    key.stroke = s;
    return key;
}

// The keys without a character, by their virtual key: the base code the BIOS gives each
// alone (0 for a key it does not name this way).
uint8_t base_of(const WORD vk) {
    switch (vk) {
    case VK_HOME: return kScanHome;
    case VK_UP: return kScanUp;
    case VK_PRIOR: return kScanPgUp;
    case VK_LEFT: return kScanLeft;
    case VK_CLEAR: return kScanKeypad5;
    case VK_RIGHT: return kScanRight;
    case VK_END: return kScanEnd;
    case VK_DOWN: return kScanDown;
    case VK_NEXT: return kScanPgDn;
    case VK_INSERT: return kScanIns;
    case VK_DELETE: return kScanDel;
    case VK_F11: return kScanF11;
    case VK_F12: return kScanF12;
    default: break;
    }
    if (vk >= VK_F1 && vk <= VK_F10) return uint8_t(kScanF1 + (vk - VK_F1));
    return 0;
}

bool modifier_alone(const WORD vk) {
    switch (vk) {
    case VK_SHIFT:
    case VK_CONTROL:
    case VK_MENU:
    case VK_LSHIFT:
    case VK_RSHIFT:
    case VK_LCONTROL:
    case VK_RCONTROL:
    case VK_LMENU:
    case VK_RMENU:
    case VK_CAPITAL:
    case VK_NUMLOCK:
    case VK_SCROLL:
    case VK_LWIN:
    case VK_RWIN: return true;
    default: return false;
    }
}

// The key a virtual key names on the US layout, as its character without Shift: letters
// and digits by their own codes, the signs by the OEM keys.
uint8_t us_character(const WORD vk) {
    if (vk >= 'A' && vk <= 'Z') return uint8_t(vk - 'A' + 'a');
    if (vk >= '0' && vk <= '9') return uint8_t(vk);
    switch (vk) {
    case VK_SPACE: return ' ';
    case VK_OEM_MINUS: return '-';
    case VK_OEM_PLUS: return '=';
    case VK_OEM_4: return '[';
    case VK_OEM_6: return ']';
    case VK_OEM_5: return '\\';
    case VK_OEM_1: return ';';
    case VK_OEM_7: return '\'';
    case VK_OEM_3: return '`';
    case VK_OEM_COMMA: return ',';
    case VK_OEM_PERIOD: return '.';
    case VK_OEM_2: return '/';
    default: return 0;
    }
}

// Alt held with a character key: the BIOS reports the key's code with no character (its
// scan code, but for the keys the tables give codes of their own with Alt). A key beyond
// the main rows (the keypad's, which types digits with Num Lock on) comes by its scan code
// alone and keeps it: the tables' Alt codes for those scan codes are the cursor keys'.
ConsoleKey alt_key(const KEY_EVENT_RECORD& r, uint8_t flags) {
    uint8_t scan = scan_code_for_char(us_character(r.wVirtualKeyCode), nullptr);
    if (scan == 0 && r.wVirtualScanCode > 0 && r.wVirtualScanCode < kScanReleaseBit)
        scan = uint8_t(r.wVirtualScanCode);
    if (scan == 0) return {};
    if (scan >= kScanF1) return stroke({0, scan, flags});
    return stroke(extended_stroke(scan, flags));
}

ConsoleKey translate(const KEY_EVENT_RECORD& r) {
    const WORD vk = r.wVirtualKeyCode;
    const DWORD state = r.dwControlKeyState;
    const wchar_t ch = r.uChar.UnicodeChar;
    if (!r.bKeyDown || modifier_alone(vk)) return {};
    bool ctrl = (state & kCtrlKeys) != 0, alt = (state & kAltKeys) != 0;
    // AltGr is right Alt with left Ctrl: what it types is a character like any other.
    if ((state & RIGHT_ALT_PRESSED) && (state & LEFT_CTRL_PRESSED) && ch >= 0x20)
        ctrl = alt = false;
    const bool shift = (state & SHIFT_PRESSED) != 0;
    const uint8_t flags = uint8_t((shift ? kShiftLeft : 0) | (ctrl ? kCtrl : 0) | (alt ? kAlt : 0));

    // Ctrl+Break is the console's own way to break a program, and stays one; Ctrl+C is a
    // key like Ctrl+S (Copy, to a Windows user), which the program reads as a terminal
    // gives it: the control character with its scan code.
    if (vk == VK_CANCEL) {
        ConsoleKey key;
        key.kind = ConsoleKey::Interrupt;
        return key;
    }
    switch (vk) {
    case VK_RETURN: return stroke(named_key_stroke(kScanEnter, flags));
    case VK_TAB: return stroke(named_key_stroke(kScanTab, flags));
    case VK_BACK: return stroke(named_key_stroke(kScanBackspace, flags));
    case VK_ESCAPE: return stroke(named_key_stroke(kScanEsc, flags));
    default: break;
    }
    // The cursor block and the function keys; with Num Lock on, the keypad's digits
    // arrive as characters instead.
    if (const uint8_t base = base_of(vk); base != 0 && (ch == 0 || (state & ENHANCED_KEY)))
        return stroke(extended_stroke(base, flags));
    if (alt) return alt_key(r, flags);
    if (ctrl) {
        // The console gives the control character where the PC has one.
        if (ch > 0 && ch < 0x20) {
            KeyStroke s = stroke_for_byte(uint8_t(ch));
            s.flags |= flags;
            return stroke(s);
        }
        if (vk == '2' || vk == VK_SPACE) return stroke({0, kScanCtrlAt, flags});
        if (ch == 0) return {};
    }
    if (ch == 0) return {};
    const int code = ch < 0x80 ? int(ch) : unicode_to_cp437(char32_t(ch));
    if (code < 0x20 || code == 0x7F) {
        if (code > 0 && code < 0x20) {
            KeyStroke s = stroke_for_byte(uint8_t(code));
            s.flags |= flags;
            return stroke(s);
        }
        return {};
    }
    uint8_t scan = code < 0x80 ? scan_code_for_char(uint8_t(code), nullptr) : 0;
    if (scan == 0 && r.wVirtualScanCode < kScanReleaseBit) scan = uint8_t(r.wVirtualScanCode);
    return stroke({uint8_t(code), scan, flags});
}

} // namespace

ConsoleKey console_key(const KEY_EVENT_RECORD& record) {
    ConsoleKey key = translate(record);
    if (key.kind == ConsoleKey::Stroke) {
        const int n = record.wRepeatCount;
        key.repeat = n < 1 ? 1 : n > kMostRepeats ? kMostRepeats : n;
    }
    return key;
}

void console_mouse(const MOUSE_EVENT_RECORD& record, DWORD& buttons, std::vector<MouseEvent>& out) {
    if (record.dwEventFlags & (MOUSE_WHEELED | MOUSE_HWHEELED)) return;
    MouseEvent m;
    m.column = int16_t(record.dwMousePosition.X);
    m.row = int16_t(record.dwMousePosition.Y);
    // Windows' bits: left, right, middle (the second from the left); the driver's
    // numbers: 0 left, 1 right, 2 middle.
    static const DWORD bits[] = {FROM_LEFT_1ST_BUTTON_PRESSED, RIGHTMOST_BUTTON_PRESSED,
                                 FROM_LEFT_2ND_BUTTON_PRESSED};
    const DWORD now = record.dwButtonState & (bits[0] | bits[1] | bits[2]);
    bool any = false;
    for (uint8_t b = 0; b < 3; ++b) {
        const bool was = buttons & bits[b], is = now & bits[b];
        // A double click reports a press of a button the console may not have seen go up.
        if (was && is && (record.dwEventFlags & DOUBLE_CLICK)) {
            m.kind = MouseEvent::Release;
            m.button = b;
            out.push_back(m);
        }
        if (was == is && !(is && (record.dwEventFlags & DOUBLE_CLICK))) continue;
        m.kind = is ? MouseEvent::Press : MouseEvent::Release;
        m.button = b;
        out.push_back(m);
        any = true;
    }
    buttons = now;
    if (!any && (record.dwEventFlags & MOUSE_MOVED)) {
        m.kind = MouseEvent::Motion;
        m.button = 0;
        out.push_back(m);
    }
}

} // namespace platform
