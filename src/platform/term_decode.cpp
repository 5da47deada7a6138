/*
 * Turns the byte stream of a terminal into key, mouse and wheel events, with keys expressed as
 * BIOS character and scan codes. feed() appends bytes to held_ and decodes from its front; each
 * decoder returns the number of bytes it used, or 0 when the sequence may still be incomplete.
 * Such a rest stays held until more bytes arrive or expire() decodes it with flush set, which
 * settles what an unfinished sequence means. Keys pass through emit_key and mouse reports through
 * emit_mouse, so corrections common to all sequences belong there.
 */
#include "platform/term_decode.h"

#include "platform/cp437.h"

namespace platform {
namespace {

constexpr uint8_t ESC = 0x1B;

// xterm's modifier parameter is 1 + (1 Shift, 2 Alt, 4 Ctrl, 8 Meta).
uint8_t flags_from_parameter(int parameter) {
    // A missing parameter, 0 and 1 all mean no modifier. Parameter 6 gives bits 5, which is Shift
    // and Ctrl.
    if (parameter < 2) return 0;
    const int bits = parameter - 1;
    uint8_t flags = 0;
    if (bits & 1) flags |= kShiftLeft;
    if (bits & (2 | 8)) flags |= kAlt;
    if (bits & 4) flags |= kCtrl;
    return flags;
}

KeyStroke extended(uint8_t base, uint8_t flags) {
    return {0, extended_with_modifiers(base, flags), flags};
}

// Alt held with a character key: the BIOS reports the key's scan code with no character.
KeyStroke alt_stroke(uint8_t byte) {
    // The codes of the digit row run from 1 to 9 and then 0, so '1' gives 0x78, '9' gives 0x80 and
    // '0' gives 0x81.
    if (byte >= '0' && byte <= '9') {
        return {0, uint8_t(byte == '0' ? 0x81 : 0x78 + (byte - '1')), kAlt};
    }
    if (byte == '-') return {0, 0x82, kAlt};
    if (byte == '=') return {0, 0x83, kAlt};
    if (byte == 0x7F || byte == 0x08) return {0, 0x0E, kAlt};
    if (byte == '\r') return {0, 0x1C, kAlt};
    if (byte == '\t') return {0, 0xA5, kAlt};
    bool shift = false;
    const uint8_t scan = scan_code_for_char(byte, &shift);
    // No scan code is known for the character, so it is kept and only marked with Alt; otherwise
    // the keypress would be lost.
    if (scan == 0) {
        KeyStroke plain = stroke_for_byte(byte);
        plain.flags |= kAlt;
        return plain;
    }
    return {0, scan, uint8_t(kAlt | (shift ? kShiftLeft : 0))};
}

// Keys that CSI and SS3 both end with a letter: the arrows, Home, End, keypad 5 and F1
// to F4. Returns the key's base code, 0 for any other letter.
uint8_t letter_key_base(uint8_t letter) {
    switch (letter) {
    case 'A': return 0x48;
    case 'B': return 0x50;
    case 'C': return 0x4D;
    case 'D': return 0x4B;
    case 'H': return 0x47;
    case 'F': return 0x4F;
    case 'E': return 0x4C;
    case 'P': return 0x3B;
    case 'Q': return 0x3C;
    case 'R': return 0x3D;
    case 'S': return 0x3E;
    default: return 0;
    }
}

struct Csi {
    char marker = 0; // '<', '?', '>' or 0
    int params[8] = {};
    int count = 0;
    char final = 0;
    // A parameter that is absent, empty or 0 takes the fallback. Where 0 has a meaning of its own,
    // as in mouse button codes, params must be read directly.
    int param(int i, int fallback) const {
        return i < count && params[i] > 0 ? params[i] : fallback;
    }
};

} // namespace

// With several modifiers held, Alt wins over Ctrl and Ctrl over Shift, as the code has room for
// just one. F3 (0x3D) is the third of its run: it becomes 0x6A with Alt, 0x60 with Ctrl and 0x56
// with Shift. A code found in none of the groups comes back unchanged.
uint8_t extended_with_modifiers(uint8_t base, uint8_t modifiers) {
    const bool alt = modifiers & kAlt, ctrl = modifiers & kCtrl, shift = modifiers & kShiftAny;
    if (base >= 0x3B && base <= 0x44) {
        const int i = base - 0x3B;
        if (alt) return uint8_t(0x68 + i);
        if (ctrl) return uint8_t(0x5E + i);
        if (shift) return uint8_t(0x54 + i);
        return base;
    }
    if (base == 0x85 || base == 0x86) {
        const int i = base - 0x85;
        if (alt) return uint8_t(0x8B + i);
        if (ctrl) return uint8_t(0x89 + i);
        if (shift) return uint8_t(0x87 + i);
        return base;
    }
    // These keys have no separate code for Shift, so a shifted arrow keeps its base code and shows
    // Shift in the flags alone.
    struct Row {
        uint8_t base, ctrl, alt;
    };
    static const Row rows[] = {
        {0x47, 0x77, 0x97}, {0x48, 0x8D, 0x98}, {0x49, 0x84, 0x99}, {0x4B, 0x73, 0x9B},
        {0x4C, 0x8F, 0x4C}, {0x4D, 0x74, 0x9D}, {0x4F, 0x75, 0x9F}, {0x50, 0x91, 0xA0},
        {0x51, 0x76, 0xA1}, {0x52, 0x92, 0xA2}, {0x53, 0x93, 0xA3},
    };
    for (const Row& r : rows) {
        if (r.base == base) return alt ? r.alt : ctrl ? r.ctrl : base;
    }
    return base;
}

KeyStroke stroke_for_byte(uint8_t byte) {
    switch (byte) {
    case 0x00: return {0, 0x03, kCtrl}; // Ctrl+Space, Ctrl+@
    case 0x08:                          // Ctrl+H, which many terminals send for Backspace
    case 0x7F: return {8, 0x0E, 0};
    case 0x09: return {9, 0x0F, 0};
    case 0x0A: return {10, 0x1C, kCtrl}; // Ctrl+Enter
    case 0x0D: return {13, 0x1C, 0};
    case 0x1B: return {27, 0x01, 0};
    case 0x1C: return {0x1C, 0x2B, kCtrl};
    case 0x1D: return {0x1D, 0x1B, kCtrl};
    case 0x1E: return {0x1E, 0x07, kCtrl};
    case 0x1F: return {0x1F, 0x0C, kCtrl};
    default: break;
    }
    // The control bytes 8, 9, 10 and 13 were answered above as keys of their own. The rest are
    // Ctrl with a letter: byte 3 takes the scan code of 'c'.
    if (byte >= 1 && byte <= 26) {
        return {byte, scan_code_for_char(uint8_t('a' + byte - 1), nullptr), kCtrl};
    }
    bool shift = false;
    const uint8_t scan = scan_code_for_char(byte, &shift);
    return {byte, scan, uint8_t(shift ? kShiftLeft : 0)};
}

void InputDecoder::emit_key(std::vector<InputEvent>& out, KeyStroke key) {
    const uint8_t extra = extra_flags_;
    if (extra) {
        // The Linux console sends a plain Tab, arrow or F-key whatever modifier is held;
        // the console's own shift state tells the rest.
        if (key.character == 9 && (extra & kShiftAny)) key = {0, 0x0F, 0};
        // A plain F1 (0x3B) with Ctrl in the extra flags becomes 0x5E here. A code that already
        // carries its modifier, such as 0x5E, matches no base code and stays as it is.
        if (key.character == 0) key.scan = extended_with_modifiers(key.scan, extra);
        key.flags |= extra;
    }
    InputEvent e;
    e.kind = InputEvent::Key;
    e.key = key;
    out.push_back(e);
}

void InputDecoder::emit_mouse(std::vector<InputEvent>& out, int code, int x, int y, bool release) {
    InputEvent e;
    const int column = x - 1, row = y - 1;
    if (column < 0 || row < 0) return;
    // Wheel reports set bit 64, and the low two bits give the direction: 64 is -1, 65 is 1, and 66
    // and 67 are the same two steps sideways. Bit 4 also makes a step horizontal, so 68 is -1
    // sideways.
    if (code & 64) {
        e.kind = InputEvent::Wheel;
        const int which = code & 3;
        e.wheel = int8_t(which == 0 || which == 2 ? -1 : 1);
        e.horizontal = which >= 2 || (code & 4);
        e.column = int16_t(column);
        e.row = int16_t(row);
        if (!release) out.push_back(e);
        return;
    }
    e.kind = InputEvent::Mouse;
    e.mouse.column = int16_t(column);
    e.mouse.row = int16_t(row);
    // The terminal numbers left, middle, right; the driver left, right, middle.
    static const uint8_t driver_button[] = {0, 2, 1, 0};
    const int which = code & 3;
    // Motion has to be tested before the value 3: a move with no button held arrives as 35, that
    // is 32 + 3, and would otherwise count as a release.
    if (code & 32) {
        e.mouse.kind = MouseEvent::Motion;
    } else if (which == 3) {
        if (!release && code >= 128) return; // buttons beyond the third
        // A legacy release does not say which button; it is the one last pressed.
        e.mouse.kind = MouseEvent::Release;
        e.mouse.button = uint8_t(legacy_button_);
    } else {
        if (code >= 128) return;
        e.mouse.kind = release ? MouseEvent::Release : MouseEvent::Press;
        e.mouse.button = driver_button[which];
        // Remembered for the legacy release: a right press (code 2) stores driver button 1, and
        // the following code 3 is then reported as a release of button 1.
        if (!release) legacy_button_ = e.mouse.button;
    }
    out.push_back(e);
}

// Returns the bytes used counted from the start of held_, the ESC and the bracket included, or 0
// to wait for more. With flush set it does not return 0.
std::size_t InputDecoder::decode_csi(std::size_t start, bool flush, std::vector<InputEvent>& out) {
    // held_[start] is the byte after ESC [. Find the final byte.
    std::size_t i = start;
    const std::size_t n = held_.size();
    if (i < n && held_[i] == 'M' && i == start) {
        // Legacy mouse report: three bytes of button and position, each plus 32.
        if (n < i + 4) return flush ? n : 0;
        const int code = uint8_t(held_[i + 1]) - 32;
        const int x = uint8_t(held_[i + 2]) - 32, y = uint8_t(held_[i + 3]) - 32;
        emit_mouse(out, code, x, y, false);
        return i + 4;
    }
    if (i < n && held_[i] == '[') {
        // The Linux console's F1 to F5: ESC [ [ A to E.
        if (n < i + 2) return flush ? n : 0;
        const uint8_t f = uint8_t(held_[i + 1]);
        if (f >= 'A' && f <= 'E') emit_key(out, extended(uint8_t(0x3B + (f - 'A')), 0));
        return i + 2;
    }
    Csi csi;
    if (i < n && (held_[i] == '<' || held_[i] == '?' || held_[i] == '>' || held_[i] == '=')) {
        csi.marker = held_[i++];
    }
    bool in_number = false;
    for (; i < n; ++i) {
        const uint8_t c = uint8_t(held_[i]);
        if (c >= '0' && c <= '9') {
            if (!in_number) {
                // Parameters beyond the eighth are counted but not stored, so a long sequence is
                // still read to its final byte without writing past the array.
                if (csi.count < 8) csi.params[csi.count] = 0;
                ++csi.count;
                in_number = true;
            }
            if (csi.count <= 8) {
                int& p = csi.params[csi.count - 1];
                // Digits stop being added once the value reaches 100000, which keeps a long run of
                // them from overflowing the int.
                if (p < 100000) p = p * 10 + (c - '0');
            }
        } else if (c == ';' || c == ':') {
            // A separator with no digits before it stands for an empty parameter, stored as 0, so
            // the later ones keep their places: 1;;3 gives 1, 0, 3.
            if (!in_number) {
                if (csi.count < 8) csi.params[csi.count] = 0;
                ++csi.count;
            }
            in_number = false;
        } else if (c >= 0x40 && c <= 0x7E) {
            csi.final = char(c);
            break;
        } else if (c >= 0x20 && c <= 0x2F) {
            continue; // intermediate bytes
        } else {
            // Not a sequence after all: give up on it at this byte.
            return i;
        }
    }
    if (!csi.final) {
        if (!flush) return 0;
        // On flush an unfinished ESC [ 1 becomes Esc, then '[' and '1' as typed.
        emit_key(out, stroke_for_byte(ESC));
        return 1; // the rest is decoded as typed bytes
    }
    // The loops and reads that follow trust count, so it must not exceed the size of params.
    if (csi.count > 8) csi.count = 8;
    const std::size_t used = i + 1;
    // The modifier is the second parameter: CSI 1;5A carries 5, Ctrl, and Up changes from 0x48 to
    // 0x8D.
    const uint8_t flags = flags_from_parameter(csi.param(1, 1));

    if (csi.marker == '<') {
        if ((csi.final == 'M' || csi.final == 'm') && csi.count >= 3) {
            // The parameters are read directly because button 0 is the left one. CSI < 0;5;3M is a
            // left press at column 4, row 2, and a final 'm' makes it the release.
            emit_mouse(out, csi.params[0], csi.params[1], csi.params[2], csi.final == 'm');
        }
        return used;
    }
    if (csi.marker) return used; // replies to queries we did not make

    if (const uint8_t base = letter_key_base(uint8_t(csi.final))) {
        emit_key(out, extended(base, flags));
        return used;
    }
    switch (csi.final) {
    case 'G': emit_key(out, extended(0x4C, flags)); break; // keypad 5 on the Linux console
    case 'Z': emit_key(out, {0, 0x0F, uint8_t(kShiftLeft | flags)}); break;
    case '~': {
        // tmux and the Linux console send Home as CSI 1 ~, rxvt as CSI 7 ~.
        static const struct {
            int number;
            uint8_t base;
        } tilde[] = {
            {1, 0x47},  {2, 0x52},  {3, 0x53},  {4, 0x4F},  {5, 0x49},  {6, 0x51},  {7, 0x47},
            {8, 0x4F},  {11, 0x3B}, {12, 0x3C}, {13, 0x3D}, {14, 0x3E}, {15, 0x3F}, {17, 0x40},
            {18, 0x41}, {19, 0x42}, {20, 0x43}, {21, 0x44}, {23, 0x85}, {24, 0x86},
        };
        const int number = csi.param(0, 0);
        for (const auto& t : tilde) {
            // A number missing from the table produces no key, but the sequence is still used up
            // and does not appear as typed text.
            if (t.number == number) emit_key(out, extended(t.base, flags));
        }
        break;
    }
    case 'u': {
        // Keys reported by their code point (CSI code ; modifiers u).
        const int code = csi.param(0, 0);
        if (code == 27 || code == 13 || code == 9 || code == 127 || code == 8) {
            KeyStroke key = stroke_for_byte(uint8_t(code));
            if (code == 9 && (flags & kShiftAny)) key = {0, 0x0F, 0};
            key.flags |= flags;
            // Alt is handled last because its stroke replaces the one built above, its flags
            // included.
            if (flags & kAlt) key = alt_stroke(uint8_t(code));
            emit_key(out, key);
        } else if (code >= 0x20 && code < 0x7F) {
            if (flags & kAlt) {
                emit_key(out, alt_stroke(uint8_t(code)));
            } else if ((flags & kCtrl) && code >= 'a' && code <= 'z') {
                // Ctrl with a letter is turned into its control byte so that it matches what
                // terminals without this protocol send: 'c' (99) becomes byte 3.
                emit_key(out, stroke_for_byte(uint8_t(code - 'a' + 1)));
            } else {
                KeyStroke key = stroke_for_byte(uint8_t(code));
                key.flags |= flags;
                emit_key(out, key);
            }
        }
        break;
    }
    default: break; // focus reports, paste brackets and the like
    }
    return used;
}

// Anything that proves not to be a key here is taken as Alt+O, the other meaning of these two
// bytes. Two bytes are then used, so digits and the letter behind them are decoded again as typed.
std::size_t InputDecoder::decode_ss3(bool flush, std::vector<InputEvent>& out) {
    // ESC O, optional modifier digits, then the key: xterm's application cursor and
    // keypad keys (xterm sends Home as ESC O H in application cursor mode).
    std::size_t i = 2;
    int modifier = 0;
    while (i < held_.size() && held_[i] >= '0' && held_[i] <= '9') {
        modifier = modifier * 10 + (held_[i] - '0');
        // The cap keeps endless digits from overflowing the int.
        if (modifier > 1000) modifier = 1000;
        ++i;
    }
    if (i >= held_.size()) {
        if (!flush) return 0;
        emit_key(out, alt_stroke('O'));
        return 2;
    }
    const uint8_t flags = flags_from_parameter(modifier);
    const uint8_t f = uint8_t(held_[i]);
    if (const uint8_t base = letter_key_base(f)) {
        emit_key(out, extended(base, flags));
        return i + 1;
    }
    switch (f) {
    case 'M': emit_key(out, {13, 0x1C, flags}); break; // keypad Enter
    default:
        if (f >= 'j' && f <= 'y') {
            // The keypad in application mode: * + , - . / and the digits.
            static const char keypad[] = "*+,-./0123456789";
            // The letters j to y run in step with the string: 'j' is '*', 'p' at index 6 is '0'
            // and 'y' at index 15 is '9'.
            emit_key(out, stroke_for_byte(uint8_t(keypad[f - 'j'])));
        } else if (f == 'X') {
            emit_key(out, stroke_for_byte('='));
        } else {
            emit_key(out, alt_stroke('O'));
            return 2;
        }
    }
    return i + 1;
}

std::size_t InputDecoder::decode_escape(bool flush, std::vector<InputEvent>& out) {
    if (held_.size() < 2) {
        // A lone ESC may be the Esc key or the start of a sequence; only the timeout can tell them
        // apart.
        if (!flush) return 0;
        emit_key(out, stroke_for_byte(ESC));
        return 1;
    }
    const uint8_t next = uint8_t(held_[1]);
    if (next == '[') return decode_csi(2, flush, out);
    if (next == 'O') return decode_ss3(flush, out);
    // The first ESC is the Esc key. The second stays held, since it may open a sequence of its
    // own.
    if (next == ESC) {
        emit_key(out, stroke_for_byte(ESC));
        return 1;
    }
    if (next >= 0x80) {
        // Alt with a character beyond ASCII: the character alone.
        emit_key(out, stroke_for_byte(ESC));
        return 1;
    }
    // Terminals send Alt+key as ESC followed by the key.
    emit_key(out, alt_stroke(next));
    return 2;
}

// Builds the code point from six bits of each following byte: 0xC3 0xA9 gives 3 * 64 + 0x29 =
// 0xE9. A character with no place in code page 437 is used up without giving a key.
std::size_t InputDecoder::decode_utf8(bool flush, std::vector<InputEvent>& out) {
    const uint8_t lead = uint8_t(held_[0]);
    int length = 0;
    char32_t cp = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        cp = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        cp = lead & 0x07;
    }
    bool valid = length > 0;
    std::size_t i = 1;
    for (; valid && i < std::size_t(length); ++i) {
        if (i >= held_.size()) {
            if (!flush) return 0;
            valid = false;
            break;
        }
        const uint8_t c = uint8_t(held_[i]);
        if ((c & 0xC0) != 0x80) {
            valid = false;
            break;
        }
        cp = (cp << 6) | (c & 0x3F);
    }
    if (!valid) {
        // Not UTF-8: a Latin-1 byte.
        cp = lead;
        // Only the lead byte is used, so a byte that broke the sequence is decoded on its own.
        length = 1;
    }
    const int code = unicode_to_cp437(cp);
    if (code > 0) {
        KeyStroke key{uint8_t(code), 0, 0};
        // An ASCII result goes through stroke_for_byte to gain the scan code and flags of its key.
        if (code < 0x80) key = stroke_for_byte(uint8_t(code));
        emit_key(out, key);
    }
    return std::size_t(length);
}

std::size_t InputDecoder::decode_one(bool flush, std::vector<InputEvent>& out) {
    const uint8_t b = uint8_t(held_[0]);
    if (b == ESC) return decode_escape(flush, out);
    if (b >= 0x80) return decode_utf8(flush, out);
    emit_key(out, stroke_for_byte(b));
    return 1;
}

void InputDecoder::feed(const uint8_t* bytes, std::size_t n, uint64_t now_ms,
                        std::vector<InputEvent>& out) {
    // The wait is counted from when the front of held_ came up for decoding. Bytes that arrive
    // without completing the sequence do not restart it.
    if (held_.empty()) held_since_ = now_ms;
    held_.append(reinterpret_cast<const char*>(bytes), n);
    while (!held_.empty()) {
        const std::size_t used = decode_one(false, out);
        // Nothing can be decoded without more bytes, so the loop must stop here or it would never
        // end.
        if (used == 0) break;
        held_.erase(0, used);
        held_since_ = now_ms;
    }
}

void InputDecoder::expire(uint64_t now_ms, std::vector<InputEvent>& out) {
    if (held_.empty() || now_ms - held_since_ < uint64_t(kEscapeTimeoutMs)) return;
    while (!held_.empty()) {
        const std::size_t used = decode_one(true, out);
        // At least one byte goes in each round, which guarantees that the loop ends.
        held_.erase(0, used ? used : 1);
    }
}

// Gives -1 when nothing is held and no timeout is needed, and 0 when expire() is due. Callers must
// pass the same clock as to feed(), and it must not run backwards, because the difference is
// unsigned.
int InputDecoder::timeout_ms(uint64_t now_ms) const {
    if (held_.empty()) return -1;
    const uint64_t waited = now_ms - held_since_;
    return waited >= uint64_t(kEscapeTimeoutMs) ? 0 : int(kEscapeTimeoutMs - waited);
}

} // namespace platform
