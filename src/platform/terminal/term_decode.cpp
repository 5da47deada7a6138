#include "platform/terminal/term_decode.h"

#include <algorithm>
#include <optional>

#include "platform/machine/cp437.h"
#include "platform/machine/keycodes.h"

namespace platform {
namespace {

using Key = std::optional<KeyStroke>;

// xterm's modifier parameter is 1 + (1 Shift, 2 Alt, 4 Ctrl, 8 Meta).
uint8_t flags_from_parameter(int parameter) {
    if (parameter < 2) return 0;
    const int bits = parameter - 1;
    uint8_t flags = 0;
    if (bits & 1) flags |= kShiftLeft;
    if (bits & (2 | 8)) flags |= kAlt;
    if (bits & 4) flags |= kCtrl;
    return flags;
}

KeyStroke with_flags(KeyStroke key, uint8_t flags) {
    key.flags |= flags;
    return key;
}

// The key of Tab, Esc, Enter and Backspace a byte stands for, by its scan code (Delete is
// what most terminals send for Backspace); 0 for any other byte.
uint8_t named_key(int code) {
    switch (code) {
    case kCharTab: return kScanTab;
    case kCharEsc: return kScanEsc;
    case kCharEnter: return kScanEnter;
    case kCharBackspace:
    case kCharDelete: return kScanBackspace;
    default: return 0;
    }
}

// Alt held with a character key: the BIOS reports the key's code with no character (its
// scan code, but for the keys the tables give codes of their own with Alt).
KeyStroke alt_stroke(uint8_t byte) {
    if (const uint8_t named = named_key(byte)) return named_key_stroke(named, kAlt);
    bool shift = false;
    const uint8_t scan = scan_code_for_char(byte, &shift);
    if (scan == 0) return with_flags(stroke_for_byte(byte), kAlt);
    return extended_stroke(scan, uint8_t(kAlt | (shift ? kShiftLeft : 0)));
}

// Keys that CSI and SS3 both end with a letter: the arrows, Home, End, keypad 5 and F1
// to F4. Returns the key's base code, 0 for any other letter.
uint8_t letter_key_base(uint8_t letter) {
    switch (letter) {
    case 'A': return kScanUp;
    case 'B': return kScanDown;
    case 'C': return kScanRight;
    case 'D': return kScanLeft;
    case 'H': return kScanHome;
    case 'F': return kScanEnd;
    case 'E': return kScanKeypad5;
    case 'P': return kScanF1;
    case 'Q': return kScanF1 + 1;
    case 'R': return kScanF1 + 2;
    case 'S': return kScanF1 + 3;
    default: return 0;
    }
}

// rxvt marks its modified arrows with a lower-case final: ESC [ a is Shift+Up, ESC O a
// Ctrl+Up.
uint8_t lower_arrow_base(uint8_t letter) {
    return letter >= 'a' && letter <= 'd' ? letter_key_base(uint8_t(letter - 'a' + 'A')) : 0;
}

// Ctrl with a character key gives the control character where the PC has one (the
// letters, @ [ \ ] ^ _, and the keys 2, 6 and minus) and nothing elsewhere.
Key ctrl_character(uint8_t ch, uint8_t flags) {
    uint8_t control = 0;
    if (ch >= 'a' && ch <= 'z') {
        control = uint8_t(ch - 'a' + 1);
    } else if (ch >= '@' && ch <= '_') {
        control = uint8_t(ch - '@');
    } else if (ch == '2' || ch == ' ') {
        control = 0;
    } else if (ch == '6') {
        control = kCtrlCaret;
    } else if (ch == '-') {
        control = kCtrlUnderscore;
    } else {
        return std::nullopt;
    }
    return with_flags(stroke_for_byte(control), flags);
}

// A character key with modifiers, as xterm's modifyOtherKeys (CSI 27 ; mod ; code ~) and
// CSI u (kitty, xterm's formatOtherKeys) report it: what a PC gives for the same keys.
Key character_key(int code, uint8_t flags) {
    if (const uint8_t named = named_key(code)) return named_key_stroke(named, flags);
    if (code < 0x20) return std::nullopt;
    if (code >= 0x80) {
        const int cp437 = unicode_to_cp437(char32_t(code));
        if (cp437 < 0x80) return std::nullopt; // no glyph, or a control character's
        return KeyStroke{uint8_t(cp437), 0, flags};
    }
    uint8_t ch = uint8_t(code);
    const bool alt = flags & kAlt, ctrl = flags & kCtrl, shift = flags & kShiftAny;
    if (alt) return with_flags(alt_stroke(ch), flags);
    if (ctrl) return ctrl_character(ch, flags);
    // kitty reports Shift+a as the key a with Shift.
    if (shift && ch >= 'a' && ch <= 'z') ch = uint8_t(ch - 'a' + 'A');
    return with_flags(stroke_for_byte(ch), flags);
}

struct Csi {
    char marker = 0; // '<', '=', '>' or '?' before the parameters
    int params[8] = {};
    int count = 0;
    char intermediate = 0; // the last byte 0x20 to 0x2F, such as the '$' of a mode report
    char final = 0;
    int param(int i, int fallback) const {
        return i < count && params[i] > 0 ? params[i] : fallback;
    }
    uint8_t modifiers() const { return flags_from_parameter(param(1, 1)); }
};

enum class Parse { Complete, Incomplete, Broken };

constexpr std::size_t kLongestSequence = InputDecoder::kLongestSequence;

// Reads the CSI sequence that starts at s[at] (the byte after ESC [). `end` becomes the
// index past its final byte (Complete) or that of the byte that cannot belong to it
// (Broken). Sub-parameters after ':' (kitty's) are skipped.
Parse parse_csi(const std::string& s, std::size_t at, Csi& csi, std::size_t& end) {
    std::size_t i = at;
    if (i < s.size() && (s[i] == '<' || s[i] == '=' || s[i] == '>' || s[i] == '?')) {
        csi.marker = s[i++];
    }
    int k = 0; // the parameter being read
    bool any = false, sub = false;
    for (; i < s.size() && !csi.final; ++i) {
        const uint8_t c = uint8_t(s[i]);
        if (i - at > kLongestSequence) break;
        if (c >= '0' && c <= '9') {
            any = true;
            int& p = csi.params[std::min(k, 7)];
            if (!sub && k < 8 && p < 100000) p = p * 10 + (c - '0');
        } else if (c == ';') {
            any = true;
            sub = false;
            ++k;
        } else if (c == ':') {
            any = true;
            sub = true;
        } else if (c == '$' && !csi.marker) {
            csi.final = '$'; // rxvt's Shift keys end in $ (Shift+Home is CSI 7 $)
        } else if (c >= 0x20 && c <= 0x2F) {
            csi.intermediate = char(c);
        } else if (c >= 0x40 && c <= 0x7E) {
            csi.final = char(c);
        } else {
            break;
        }
    }
    end = i;
    if (csi.final) {
        csi.count = any ? std::min(k + 1, 8) : 0;
        return Parse::Complete;
    }
    return i < s.size() ? Parse::Broken : Parse::Incomplete;
}

// The keys that end in ~ by their number: tmux and the Linux console send Home as CSI 1 ~,
// rxvt as CSI 7 ~. F13 to F20 are rxvt's Shift+F3 to Shift+F10, and the Linux console's
// Shift+F1 to Shift+F8 (where the console's own shift state adds the Shift).
KeyStroke tilde_key_base(int number, bool console) {
    static const struct {
        int number;
        uint8_t base;
    } keys[] = {
        {1, kScanHome},    {2, kScanIns},     {3, kScanDel},     {4, kScanEnd},
        {5, kScanPgUp},    {6, kScanPgDn},    {7, kScanHome},    {8, kScanEnd},
        {11, kScanF1},     {12, kScanF1 + 1}, {13, kScanF1 + 2}, {14, kScanF1 + 3},
        {15, kScanF1 + 4}, {17, kScanF1 + 5}, {18, kScanF1 + 6}, {19, kScanF1 + 7},
        {20, kScanF1 + 8}, {21, kScanF10},    {23, kScanF11},    {24, kScanF12},
    };
    for (const auto& k : keys) {
        if (k.number == number) return {0, k.base, 0};
    }
    static const int high[] = {25, 26, 28, 29, 31, 32, 33, 34};
    for (int i = 0; i < 8; ++i) {
        if (high[i] != number) continue;
        if (console) return {0, uint8_t(kScanF1 + i), 0};
        return {0, uint8_t(kScanF1 + 2 + i), kShiftLeft};
    }
    return {};
}

// CSI number ~ with xterm's modifiers in the second parameter (Ctrl+PgUp is CSI 5 ; 5 ~);
// rxvt ends the same numbers in $ for Shift, ^ for Ctrl and @ for both (Ctrl+Home is
// CSI 7 ^). CSI 27 ; mod ; code ~ is xterm's modifyOtherKeys form of a character key.
Key tilde_key(const Csi& csi, uint8_t prefix, bool console) {
    const uint8_t flags = uint8_t(prefix | csi.modifiers());
    const int number = csi.param(0, 0);
    if (number == 27 && csi.final == '~' && csi.count >= 3) {
        return character_key(csi.params[2], flags);
    }
    uint8_t rxvt = 0;
    if (csi.final == '$') rxvt = kShiftLeft;
    if (csi.final == '^') rxvt = kCtrl;
    if (csi.final == '@') rxvt = kCtrl | kShiftLeft;
    const KeyStroke base = tilde_key_base(number, console);
    if (base.scan == 0) return std::nullopt;
    return extended_stroke(base.scan, uint8_t(flags | rxvt | base.flags));
}

// Keys that end in a letter: the cursor keys, Home, End, keypad 5 and F1 to F4 (with
// xterm's modifiers in the second parameter: Ctrl+Home is CSI 1 ; 5 H), Shift+Tab, the
// Linux console's keypad 5 (CSI G) and rxvt's Shift+arrows (CSI a to d).
Key letter_key(const Csi& csi, uint8_t prefix) {
    const uint8_t flags = uint8_t(prefix | csi.modifiers());
    const uint8_t f = uint8_t(csi.final);
    if (const uint8_t base = letter_key_base(f)) return extended_stroke(base, flags);
    if (const uint8_t base = lower_arrow_base(f)) return extended_stroke(base, flags | kShiftLeft);
    if (f == 'G') return extended_stroke(kScanKeypad5, flags);
    if (f == 'Z') return KeyStroke{0, kScanTab, uint8_t(kShiftLeft | flags)};
    return std::nullopt; // focus reports (CSI I, CSI O) and the like
}

Key csi_key(const Csi& csi, uint8_t prefix, bool console) {
    switch (csi.final) {
    case '~':
    case '$':
    case '^':
    case '@': return tilde_key(csi, prefix, console);
    // Keys reported by their code point: CSI code ; modifiers u.
    case 'u': return character_key(csi.param(0, 0), uint8_t(prefix | csi.modifiers()));
    default: return letter_key(csi, prefix);
    }
}

// After ESC O: xterm's application cursor and keypad keys (xterm sends Home as ESC O H in
// application cursor mode) and rxvt's Ctrl+arrows (ESC O a to d).
Key ss3_key(uint8_t f, uint8_t flags) {
    if (const uint8_t base = letter_key_base(f)) return extended_stroke(base, flags);
    if (const uint8_t base = lower_arrow_base(f)) return extended_stroke(base, flags | kCtrl);
    if (f == 'M') return KeyStroke{kCharEnter, kScanEnter, flags}; // keypad Enter
    if (f == 'I') return KeyStroke{kCharTab, kScanTab, flags};     // keypad Tab
    if (f == 'X') return with_flags(stroke_for_byte('='), flags);
    if (f == ' ') return with_flags(stroke_for_byte(' '), flags);
    if (f >= 'j' && f <= 'y') {
        // The keypad in application mode: * + , - . / and the digits.
        static const char keypad[] = "*+,-./0123456789";
        return with_flags(stroke_for_byte(uint8_t(keypad[f - 'j'])), flags);
    }
    return std::nullopt;
}

// The code point of the UTF-8 sequence at s[at], and its length; a byte that starts no
// valid sequence is a Latin-1 character of its own. 0 while a sequence is incomplete.
std::size_t utf8_sequence(const std::string& s, std::size_t at, bool flush, char32_t& cp) {
    const uint8_t lead = uint8_t(s[at]);
    std::size_t length = 0;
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
    for (std::size_t i = 1; i < length; ++i) {
        if (at + i >= s.size()) {
            if (!flush) return 0;
            length = 0;
            break;
        }
        const uint8_t c = uint8_t(s[at + i]);
        if ((c & 0xC0) != 0x80) {
            length = 0;
            break;
        }
        cp = (cp << 6) | (c & 0x3F);
    }
    if (length == 0) {
        cp = lead;
        return 1;
    }
    return length;
}

} // namespace

void InputDecoder::emit_key(std::vector<InputEvent>& out, KeyStroke key) {
    const uint8_t extra = extra_flags_;
    if (extra) {
        // The Linux console sends a plain Tab, arrow or F-key whatever modifier is held;
        // the console's own shift state tells the rest.
        if (key.character == kCharTab && (extra & (kShiftAny | kCtrl | kAlt)))
            key = {0, kScanTab, 0};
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
    // urxvt keeps the wheel's bit in the reports after a wheel step: a drag then comes
    // as CSI < 96 (wheel and motion). A wheel step is never motion; that one is a drag.
    if ((code & 64) && !(code & 32)) {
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
        if (!release) legacy_button_ = e.mouse.button;
    }
    out.push_back(e);
}

std::size_t InputDecoder::decode_legacy_mouse(std::size_t at, bool flush,
                                              std::vector<InputEvent>& out) {
    // ESC [ M and three bytes of button and position, each plus 32.
    if (held_.size() < at + 3) return flush ? held_.size() : 0;
    const auto byte = [&](std::size_t i) { return int(uint8_t(held_[at + i])) - 32; };
    emit_mouse(out, byte(0), byte(1), byte(2), false);
    return at + 3;
}

std::size_t InputDecoder::decode_console_function(std::size_t at, uint8_t prefix, bool flush,
                                                  std::vector<InputEvent>& out) {
    // The Linux console's F1 to F5: ESC [ [ A to E.
    if (at >= held_.size()) return flush ? held_.size() : 0;
    const uint8_t f = uint8_t(held_[at]);
    if (f >= 'A' && f <= 'E') {
        emit_key(out, extended_stroke(uint8_t(kScanF1 + (f - 'A')), prefix));
        return at + 1;
    }
    // No key of the console's: dropped, but a key typed after it is kept.
    return f >= 0x20 && f <= 0x7E ? at + 1 : at;
}

std::size_t InputDecoder::decode_csi(std::size_t at, uint8_t prefix, bool flush,
                                     std::vector<InputEvent>& out) {
    if (at < held_.size() && held_[at] == 'M') return decode_legacy_mouse(at + 1, flush, out);
    if (at < held_.size() && held_[at] == '[') {
        return decode_console_function(at + 1, prefix, flush, out);
    }
    Csi csi;
    std::size_t end = 0;
    switch (parse_csi(held_, at, csi, end)) {
    case Parse::Broken: return end; // dropped; the byte that broke it is decoded next
    case Parse::Incomplete:
        if (!flush) return 0;
        // ESC [ and nothing after it for a while is Alt+[; a sequence cut short is
        // dropped whole rather than typed.
        if (at == held_.size()) emit_key(out, with_flags(alt_stroke('['), prefix));
        return held_.size();
    case Parse::Complete: break;
    }
    if (csi.marker == '<') {
        if ((csi.final == 'M' || csi.final == 'm') && csi.count >= 3) {
            emit_mouse(out, csi.params[0], csi.params[1], csi.params[2], csi.final == 'm');
        }
    } else if (csi.marker == '?' && csi.intermediate == '$' && csi.final == 'y') {
        // The answer to a mode query: CSI ? mode ; state $ y.
        if (csi.count >= 2 && csi.params[1] <= 4) {
            InputEvent e;
            e.kind = InputEvent::ModeReport;
            e.mode = csi.params[0];
            e.mode_state = uint8_t(csi.params[1]);
            out.push_back(e);
        }
    } else if (csi.marker == '>' && csi.final == 'c' && !csi.intermediate) {
        // The answer to CSI > c: CSI > kind ; version ; ... c.
        InputEvent e;
        e.kind = InputEvent::TerminalKind;
        e.mode = csi.count >= 1 ? csi.params[0] : 0;
        out.push_back(e);
    } else if (!csi.marker && !csi.intermediate) {
        if (const Key key = csi_key(csi, prefix, console_)) emit_key(out, *key);
    }
    // Anything else is an answer to a query we did not make, or no key we know: dropped.
    return end;
}

std::size_t InputDecoder::decode_ss3(std::size_t at, uint8_t prefix, bool flush,
                                     std::vector<InputEvent>& out) {
    // Old xterms put the modifiers between ESC O and the key (ESC O 5 A is Ctrl+Up).
    std::size_t i = at;
    int modifier = 0;
    while (i < held_.size() && held_[i] >= '0' && held_[i] <= '9' && i - at < kLongestSequence) {
        modifier = std::min(modifier * 10 + (held_[i] - '0'), 1000);
        ++i;
    }
    const uint8_t f = i < held_.size() ? uint8_t(held_[i]) : 0;
    if (i >= held_.size() || f < 0x20 || f > 0x7E) {
        // ESC O alone, or before a key that ends no sequence: Alt+Shift+O.
        if (i >= held_.size() && !flush) return 0;
        emit_key(out, with_flags(alt_stroke('O'), prefix));
        return at;
    }
    const uint8_t flags = uint8_t(prefix | flags_from_parameter(modifier));
    if (const Key key = ss3_key(f, flags)) emit_key(out, *key);
    return i + 1; // an unknown key is dropped whole
}

std::size_t InputDecoder::decode_utf8(std::size_t at, uint8_t prefix, bool flush,
                                      std::vector<InputEvent>& out) {
    char32_t cp = 0;
    const std::size_t length = utf8_sequence(held_, at, flush, cp);
    if (length == 0) return 0;
    const int code = unicode_to_cp437(cp);
    if (code > 0) {
        const KeyStroke key =
            code < 0x80 ? stroke_for_byte(uint8_t(code)) : KeyStroke{uint8_t(code)};
        emit_key(out, with_flags(key, prefix));
    }
    return at + length;
}

std::size_t InputDecoder::decode_escape(bool flush, std::vector<InputEvent>& out) {
    if (held_.size() < 2) {
        if (!flush) return 0;
        emit_key(out, stroke_for_byte(kCharEsc));
        return 1;
    }
    const uint8_t next = uint8_t(held_[1]);
    if (next == '[') return decode_csi(2, 0, flush, out);
    if (next == 'O') return decode_ss3(2, 0, flush, out);
    if (next == kCharEsc) {
        // rxvt sends Alt with a cursor or function key as ESC before the key's sequence.
        if (held_.size() < 3 && !flush) return 0;
        if (held_.size() >= 3 && held_[2] == '[') return decode_csi(3, kAlt, flush, out);
        if (held_.size() >= 3 && held_[2] == 'O') return decode_ss3(3, kAlt, flush, out);
        emit_key(out, stroke_for_byte(kCharEsc));
        return 1;
    }
    // GNU screen, while mouse reporting is on, holds a lone Esc until the next key comes
    // and then sends the two together, the very bytes of Alt and that key: there Escape
    // then x would be Alt+X. The Esc is the Escape key, and the key comes after it.
    if (escape_held_) {
        emit_key(out, stroke_for_byte(kCharEsc));
        return 1;
    }
    // Alt with a character beyond ASCII: the character, with Alt held.
    if (next >= 0x80) return decode_utf8(1, kAlt, flush, out);
    // Terminals send Alt+key as ESC followed by the key.
    emit_key(out, alt_stroke(next));
    return 2;
}

std::size_t InputDecoder::decode_one(bool flush, std::vector<InputEvent>& out) {
    const uint8_t b = uint8_t(held_[0]);
    if (b == kCharEsc) return decode_escape(flush, out);
    if (b >= 0x80) return decode_utf8(0, 0, flush, out);
    emit_key(out, stroke_for_byte(b));
    return 1;
}

void InputDecoder::feed(const uint8_t* bytes, std::size_t n, uint64_t now_ms,
                        std::vector<InputEvent>& out) {
    if (held_.empty()) held_since_ = now_ms;
    held_.append(reinterpret_cast<const char*>(bytes), n);
    while (!held_.empty()) {
        const std::size_t used = decode_one(false, out);
        if (used == 0) break;
        held_.erase(0, used);
        held_since_ = now_ms;
    }
}

void InputDecoder::expire(uint64_t now_ms, std::vector<InputEvent>& out) {
    if (held_.empty() || now_ms - held_since_ < uint64_t(kEscapeTimeoutMs)) return;
    while (!held_.empty()) {
        const std::size_t used = decode_one(true, out);
        held_.erase(0, used ? used : 1);
    }
}

int InputDecoder::timeout_ms(uint64_t now_ms) const {
    if (held_.empty()) return -1;
    const uint64_t waited = now_ms - held_since_;
    return waited >= uint64_t(kEscapeTimeoutMs) ? 0 : int(kEscapeTimeoutMs - waited);
}

} // namespace platform
