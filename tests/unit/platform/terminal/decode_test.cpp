// The terminal's bytes to BIOS strokes and mouse reports: one table of keys for each
// family of terminals, as each sends them.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine/keycodes.h"
#include "platform/terminal/term_decode.h"

using platform::InputDecoder;
using platform::InputEvent;
using platform::KeyStroke;
using platform::MouseEvent;

namespace {

// The tables below join these with |, as in CTRL | ALT, so each one serves as a flag bit in a
// stroke.
constexpr uint8_t SHIFT = platform::kShiftLeft, CTRL = platform::kCtrl, ALT = platform::kAlt;

// Every call starts a fresh decoder, so nothing half read carries over from one call to the next.
// Events from feed and from expire land in the same list, in that order.
std::vector<InputEvent> decode(const std::string& bytes, uint64_t now = 1000) {
    InputDecoder d;
    std::vector<InputEvent> out;
    d.feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), now, out);
    // A lone Esc or a sequence cut short is still waiting after feed. The clock is moved to
    // exactly the timeout, which is enough to settle it.
    d.expire(now + InputDecoder::kEscapeTimeoutMs, out);
    return out;
}

// Text for failure messages only; no check depends on its form.
std::string describe(const std::vector<KeyStroke>& keys) {
    std::ostringstream text;
    for (const KeyStroke& k : keys) {
        // The int casts matter: a uint8_t would go to the stream as a raw character. std::hex
        // stays in force until changed, so std::dec has to follow the scan code, or the flags and
        // the next stroke's character would come out in hex too.
        text << "{char " << int(k.character) << " scan 0x" << std::hex << int(k.scan) << std::dec
             << " flags " << int(k.flags) << "} ";
    }
    // An empty list gets a word of its own, so that a failed case does not end in a blank.
    return keys.empty() ? "nothing" : text.str();
}

// What one terminal sends for a key (or a few keys), and the strokes the program must
// get; none at all where the PC has no such key.
struct KeyCase {
    // A view rather than a const char*, because the bytes may hold a zero: the Ctrl+Space case
    // gives its length of 1, where a plain "\0" would count as empty. The views point at string
    // literals, which outlive the table.
    std::string_view bytes;
    // Left empty when the bytes must be swallowed without any stroke.
    std::vector<KeyStroke> keys;
    const char* what;
};

// Character 0 marks such a key, and the code alone tells which it is. The code may already include
// the modifier (kScanCtrlUp) while the flags name it as well.
KeyStroke ext(uint8_t code, uint8_t flags = 0) { // a key without character
    return {0, code, flags};
}
// A scan of 0 is used for characters that come from no key of the PC keyboard, such as e acute.
KeyStroke chr(uint8_t character, uint8_t scan, uint8_t flags = 0) {
    return {character, scan, flags};
}

// Decodes each case as a terminal delivers it, all in one read, then lets the escape
// timeout pass. `console_modifiers` >= 0 makes the decoder the Linux console's, with
// those modifiers held.
void expect_keys(const std::vector<KeyCase>& cases, int console_modifiers = -1,
                 bool escape_held = false) {
    for (const KeyCase& c : cases) {
        // A new decoder for each case keeps a sequence left open by one case from eating the first
        // bytes of the next.
        InputDecoder d;
        // 0 differs from the default of -1: it still makes the call, for a console with no
        // modifier held, while -1 leaves the decoder as constructed.
        if (console_modifiers >= 0) d.set_modifiers(uint8_t(console_modifiers));
        d.set_escape_held(escape_held);
        std::vector<InputEvent> events;
        d.feed(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size(), 1000, events);
        // Needed by the cases that end in the middle of something, such as "\x1b" or "\x1b[1;5":
        // they are settled only once the time is up.
        d.expire(1000 + InputDecoder::kEscapeTimeoutMs, events);
        std::vector<KeyStroke> got;
        for (const InputEvent& e : events) {
            // The secondary device attributes case among the unknown sequences relies on this: its
            // reply makes such an event ahead of the letter b.
            if (e.kind == InputEvent::TerminalKind) continue; // an answer: its own test
            // An expectation, not an assertion: the loop goes on, so the comparison below still
            // shows the whole list that came out.
            EXPECT_EQ(e.kind, InputEvent::Key) << c.what;
            got.push_back(e.key);
        }
        // Comparing whole lists checks number, order, code and flags at once, so a stray Esc in
        // front of the right key fails too.
        EXPECT_EQ(got, c.keys) << c.what << ": got " << describe(got);
    }
}

// Bytes typed the same on every terminal: characters, control keys, UTF-8.
TEST(Decoder, TypedBytes) {
    // The digit codes run on from 1, so 5 is kScanDigit1 + 4. DEL and Ctrl+H both give character 8
    // without a Ctrl flag. E acute must come out as 0x82, its place in code page 437, whether sent
    // as UTF-8 (C3 A9) or as the single Latin-1 byte E9, which UTF-8 would take for the start of a
    // longer character.
    expect_keys({
        {"a", {chr('a', scan_of_letter('a'))}, "plain letter"},
        {"A", {chr('A', scan_of_letter('A'), SHIFT)}, "capital"},
        {"5", {chr('5', kScanDigit1 + 4)}, "digit"},
        {"~", {chr('~', kScanBackquote, SHIFT)}, "shifted symbol (back quote key)"},
        {"\r", {chr(13, kScanEnter)}, "Enter"},
        {"\t", {chr(9, kScanTab)}, "Tab"},
        {"\x7f", {chr(8, kScanBackspace)}, "Backspace as DEL"},
        {"\x08", {chr(8, kScanBackspace)}, "Backspace as Ctrl+H"},
        {"\x03", {chr(3, scan_of_letter('C'), CTRL)}, "Ctrl+C is the key it is"},
        {"\x01", {chr(1, scan_of_letter('A'), CTRL)}, "Ctrl+A"},
        {"\x1a", {chr(26, scan_of_letter('Z'), CTRL)}, "Ctrl+Z"},
        {std::string_view("\0", 1), {ext(kScanCtrlAt, CTRL)}, "Ctrl+Space"},
        {"\x1c", {chr(0x1C, kScanBackslash, CTRL)}, "Ctrl+backslash"},
        {"\xc3\xa9", {chr(0x82, 0)}, "UTF-8 e acute"},
        {"\xe2\x94\x80", {chr(0xC4, 0)}, "UTF-8 box line"},
        {"\xe9", {chr(0x82, 0)}, "Latin-1 e acute"},
        {"\x1b", {chr(27, kScanEsc)}, "a lone Esc, after the timeout"},
    });
}

// xterm with its default settings, once the program has asked for Esc-prefixed Alt.
TEST(Decoder, Xterm) {
    // The modifier number is 1 plus Shift 1, Alt 2 and Ctrl 4: 5 is Ctrl, 4 is Shift+Alt, 7 is
    // Ctrl+Alt. With both Ctrl and Alt the code is Alt's, but both flags stay. Ctrl with a letter
    // keeps the low five bits: x is 120, which gives 0x18. The pair C3 B8 is x (0x78) with its
    // high bit set, 0xF8, in UTF-8. "\x1b" and "1" are separate literals because a hex escape
    // would take the digit in.
    expect_keys({
        {"\x1b[A", {ext(kScanUp)}, "Up"},
        {"\x1b[B", {ext(kScanDown)}, "Down"},
        {"\x1b[C", {ext(kScanRight)}, "Right"},
        {"\x1b[D", {ext(kScanLeft)}, "Left"},
        {"\x1bOA", {ext(kScanUp)}, "Up in application cursor mode"},
        {"\x1b[H", {ext(kScanHome)}, "Home"},
        {"\x1bOH", {ext(kScanHome)}, "Home in application cursor mode"},
        {"\x1b[F", {ext(kScanEnd)}, "End"},
        {"\x1bOF", {ext(kScanEnd)}, "End in application cursor mode"},
        {"\x1b[5~", {ext(kScanPgUp)}, "PgUp"},
        {"\x1b[6~", {ext(kScanPgDn)}, "PgDn"},
        {"\x1b[2~", {ext(kScanIns)}, "Ins"},
        {"\x1b[3~", {ext(kScanDel)}, "Del"},
        {"\x1b[E", {ext(kScanKeypad5)}, "keypad 5"},
        {"\x1b[1;5H", {ext(kScanCtrlHome, CTRL)}, "Ctrl+Home"},
        {"\x1b[1;5F", {ext(kScanCtrlEnd, CTRL)}, "Ctrl+End"},
        {"\x1b[1;5A", {ext(kScanCtrlUp, CTRL)}, "Ctrl+Up"},
        {"\x1b[1;3D", {ext(kScanAltLeft, ALT)}, "Alt+Left"},
        {"\x1b[1;2A", {ext(kScanUp, SHIFT)}, "Shift+Up"},
        {"\x1b[5;5~", {ext(kScanCtrlPgUp, CTRL)}, "Ctrl+PgUp"},
        {"\x1b[3;5~", {ext(kScanCtrlDel, CTRL)}, "Ctrl+Del"},
        {"\x1b[1;7H", {ext(kScanAltHome, CTRL | ALT)}, "Ctrl+Alt+Home counts as Alt"},
        {"\x1bO5A", {ext(kScanCtrlUp, CTRL)}, "Ctrl+Up of old xterms"},
        {"\x1bOP", {ext(kScanF1)}, "F1"},
        {"\x1bOS", {ext(kScanF1 + 3)}, "F4"},
        {"\x1b[15~", {ext(kScanF1 + 4)}, "F5"},
        {"\x1b[21~", {ext(kScanF10)}, "F10"},
        {"\x1b[23~", {ext(kScanF11)}, "F11"},
        {"\x1b[24~", {ext(kScanF12)}, "F12"},
        {"\x1b[1;2P", {ext(kScanShiftF1, SHIFT)}, "Shift+F1"},
        {"\x1b[15;5~", {ext(kScanCtrlF1 + 4, CTRL)}, "Ctrl+F5"},
        {"\x1b[1;3S", {ext(kScanAltF1 + 3, ALT)}, "Alt+F4"},
        {"\x1b[24;2~", {ext(kScanShiftF11 + 1, SHIFT)}, "Shift+F12"},
        {"\x1b[Z", {ext(kScanTab, SHIFT)}, "Shift+Tab"},
        {"\x1bOM", {chr(13, kScanEnter)}, "keypad Enter"},
        {"\x1bOk", {chr('+', kScanEquals, SHIFT)}, "keypad plus in application mode"},
        {"\x1bOw", {chr('7', kScanDigit1 + 6)}, "keypad 7 in application mode"},
        {"\x1bx", {ext(kAltX, ALT)}, "Alt+X"},
        {"\x1bs", {ext(kAltS, ALT)}, "Alt+S"},
        {"\x1bX", {ext(kAltX, ALT | SHIFT)}, "Alt+Shift+X"},
        {"\x1b"
         "1",
         {ext(kAltDigit1, ALT)},
         "Alt+1"},
        {"\x1b"
         "0",
         {ext(kAltDigit0, ALT)},
         "Alt+0"},
        {"\x1b!", {ext(kAltDigit1, ALT | SHIFT)}, "Alt+Shift+1 is Alt+1"},
        {"\x1b-", {ext(kAltMinus, ALT)}, "Alt+minus"},
        {"\x1b\x7f", {ext(kScanBackspace, ALT)}, "Alt+Backspace"},
        {"\x1b\r", {ext(kScanEnter, ALT)}, "Alt+Enter"},
        {"\x1b\t", {ext(kScanAltTab, ALT)}, "Alt+Tab"},
        {"\x1b\xc3\xa9", {chr(0x82, 0, ALT)}, "Alt+e acute: the letter, no Esc"},
        {"\xc3\xb8", {}, "Alt+x as xterm sends it without mode 1036: no glyph, no key"},
        // modifyOtherKeys (CSI 27 ; mod ; code ~) and formatOtherKeys (CSI code ; mod u)
        {"\x1b[27;5;9~", {ext(kScanCtrlTab, CTRL)}, "Ctrl+Tab"},
        {"\x1b[27;2;9~", {ext(kScanTab, SHIFT)}, "Shift+Tab"},
        {"\x1b[27;5;13~", {chr(10, kScanEnter, CTRL)}, "Ctrl+Enter"},
        {"\x1b[27;5;127~", {chr(8, kScanBackspace, CTRL)}, "Ctrl+Backspace"},
        {"\x1b[27;3;120~", {ext(kAltX, ALT)}, "Alt+x"},
        {"\x1b[27;4;88~", {ext(kAltX, ALT | SHIFT)}, "Alt+Shift+X"},
        {"\x1b[27;5;120~", {chr(0x18, kAltX, CTRL)}, "Ctrl+x"},
        {"\x1b[27;6;88~", {chr(0x18, kAltX, CTRL | SHIFT)}, "Ctrl+Shift+X"},
        {"\x1b[27;7;115~", {ext(kAltS, CTRL | ALT)}, "Ctrl+Alt+s counts as Alt"},
        {"\x1b[27;5;50~", {ext(kScanCtrlAt, CTRL)}, "Ctrl+2"},
        {"\x1b[27;5;91~", {chr(27, kScanEsc, CTRL)}, "Ctrl+[ is Esc"},
        {"\x1b[27;5;49~", {}, "Ctrl+1: no such PC key"},
        {"\x1b[27;3;233~", {chr(0x82, 0, ALT)}, "Alt+e acute"},
        {"\x1b[120;5u", {chr(0x18, kAltX, CTRL)}, "Ctrl+x as CSI u"},
    });
}

// rxvt and urxvt: modifiers in the final byte, Alt as an extra Esc.
TEST(Decoder, Rxvt) {
    // The last byte carries the modifier: ~ none, ^ Ctrl, $ Shift, @ both. For arrows a small
    // letter means Shift after ESC [ and Ctrl after ESC O. An extra Esc is Alt only when a whole
    // sequence follows; before another Esc or a plain Alt+X it is an Escape of its own. 25~ is
    // Shift+F3 here, though on the Linux console the same bytes are Shift+F1.
    expect_keys({
        {"\x1b[a", {ext(kScanUp, SHIFT)}, "Shift+Up"},
        {"\x1b[b", {ext(kScanDown, SHIFT)}, "Shift+Down"},
        {"\x1b[c", {ext(kScanRight, SHIFT)}, "Shift+Right"},
        {"\x1b[d", {ext(kScanLeft, SHIFT)}, "Shift+Left"},
        {"\x1bOa", {ext(kScanCtrlUp, CTRL)}, "Ctrl+Up"},
        {"\x1bOb", {ext(kScanCtrlDown, CTRL)}, "Ctrl+Down"},
        {"\x1bOc", {ext(kScanCtrlRight, CTRL)}, "Ctrl+Right"},
        {"\x1bOd", {ext(kScanCtrlLeft, CTRL)}, "Ctrl+Left"},
        {"\x1b\x1b[A", {ext(kScanAltUp, ALT)}, "Alt+Up"},
        {"\x1b\x1bOd", {ext(kScanAltLeft, CTRL | ALT)}, "Ctrl+Alt+Left"},
        {"\x1b[7~", {ext(kScanHome)}, "Home"},
        {"\x1b[8~", {ext(kScanEnd)}, "End"},
        {"\x1b[7^", {ext(kScanCtrlHome, CTRL)}, "Ctrl+Home"},
        {"\x1b[8^", {ext(kScanCtrlEnd, CTRL)}, "Ctrl+End"},
        {"\x1b[7$", {ext(kScanHome, SHIFT)}, "Shift+Home"},
        {"\x1b[8@", {ext(kScanCtrlEnd, CTRL | SHIFT)}, "Ctrl+Shift+End"},
        {"\x1b[5^", {ext(kScanCtrlPgUp, CTRL)}, "Ctrl+PgUp"},
        {"\x1b[6$", {ext(kScanPgDn, SHIFT)}, "Shift+PgDn"},
        {"\x1b[2$", {ext(kScanIns, SHIFT)}, "Shift+Ins"},
        {"\x1b[3^", {ext(kScanCtrlDel, CTRL)}, "Ctrl+Del"},
        {"\x1b\x1b[7~", {ext(kScanAltHome, ALT)}, "Alt+Home"},
        {"\x1b[11~", {ext(kScanF1)}, "F1"},
        {"\x1b[14~", {ext(kScanF1 + 3)}, "F4"},
        {"\x1b[25~", {ext(kScanShiftF1 + 2, SHIFT)}, "Shift+F3 (F13)"},
        {"\x1b[34~", {ext(kScanShiftF1 + 9, SHIFT)}, "Shift+F10 (F20)"},
        {"\x1b[11^", {ext(kScanCtrlF1, CTRL)}, "Ctrl+F1"},
        {"\x1b[23$", {ext(kScanShiftF11, SHIFT)}, "Shift+F11"},
        {"\x1b[24^", {ext(kScanCtrlF11 + 1, CTRL)}, "Ctrl+F12"},
        {"\x1b\x1b[11~", {ext(kScanAltF1, ALT)}, "Alt+F1"},
        {"\x1b[Z", {ext(kScanTab, SHIFT)}, "Shift+Tab"},
        {"\x1bx", {ext(kAltX, ALT)}, "Alt+X"},
        {"\x1b\x1b", {chr(27, kScanEsc), chr(27, kScanEsc)}, "Esc twice in one read"},
        {"\x1b\x1bx", {chr(27, kScanEsc), ext(kAltX, ALT)}, "Esc, then Alt+X"},
        {"\x1b[7$a",
         {ext(kScanHome, SHIFT), chr('a', scan_of_letter('a'))},
         "the key after Shift+Home is kept"},
    });
}

// tmux, as it passes keys on to the program in its pane (xterm keys, extended keys).
TEST(Decoder, Tmux) {
    // Home and End come as 1~ and 4~ here and as 7~ and 8~ from rxvt. The decoder is not told
    // which terminal it serves, so it has to accept both pairs. Modifier 6 is Shift+Ctrl: the code
    // is that of Ctrl+Tab and the flags keep both. Focus reports end in a letter as arrow keys do,
    // yet must give no stroke.
    expect_keys({
        {"\x1b[A", {ext(kScanUp)}, "Up"},
        {"\x1b[1~", {ext(kScanHome)}, "Home"},
        {"\x1b[4~", {ext(kScanEnd)}, "End"},
        {"\x1b[2~", {ext(kScanIns)}, "Ins"},
        {"\x1b[3~", {ext(kScanDel)}, "Del"},
        {"\x1b[5~", {ext(kScanPgUp)}, "PgUp"},
        {"\x1b[6~", {ext(kScanPgDn)}, "PgDn"},
        {"\x1b[4;5~", {ext(kScanCtrlEnd, CTRL)}, "Ctrl+End as CSI 4;5 ~"},
        {"\x1b[1;5H", {ext(kScanCtrlHome, CTRL)}, "C-Home"},
        {"\x1b[1;5F", {ext(kScanCtrlEnd, CTRL)}, "C-End"},
        {"\x1b[1;3A", {ext(kScanAltUp, ALT)}, "M-Up"},
        {"\x1b[6;5~", {ext(kScanCtrlPgDn, CTRL)}, "C-PgDn"},
        {"\x1bOP", {ext(kScanF1)}, "F1"},
        {"\x1b[1;2P", {ext(kScanShiftF1, SHIFT)}, "S-F1"},
        {"\x1b[24~", {ext(kScanF12)}, "F12"},
        {"\x1b[Z", {ext(kScanTab, SHIFT)}, "BTab"},
        {"\x1bx", {ext(kAltX, ALT)}, "M-x"},
        {"\x1b\r", {ext(kScanEnter, ALT)}, "M-Enter"},
        {"\x1b[27;5;9~", {ext(kScanCtrlTab, CTRL)}, "C-Tab with extended keys"},
        {"\x1b[27;6;9~", {ext(kScanCtrlTab, CTRL | SHIFT)}, "C-S-Tab with extended keys"},
        {"\x1b[9;5u", {ext(kScanCtrlTab, CTRL)}, "C-Tab in the CSI u format"},
        {"\x1b[I\x1b[O", {}, "focus in and out"},
    });
}

// GNU screen while mouse reporting is on: it holds a lone Esc until the next key and
// sends both in one write, so Esc before a character is Escape and then the character
// (Escape then x must not be Alt+X, which leaves); sequences stay whole.
TEST(Decoder, GnuScreenHoldingEscape) {
    // The arguments after the table leave the console modifiers unset and turn escape_held on.
    // Without the latter the same "\x1bx" is Alt+X, as in the xterm table.
    expect_keys(
        {
            {"\x1bx", {chr(27, kScanEsc), chr('x', scan_of_letter('x'))}, "Escape, then x"},
            {"\x1bs", {chr(27, kScanEsc), chr('s', scan_of_letter('s'))}, "Escape, then s"},
            {"\x1b\r", {chr(27, kScanEsc), chr('\r', kScanEnter)}, "Escape, then Enter"},
            {"\x1b\x1b", {chr(27, kScanEsc), chr(27, kScanEsc)}, "Escape twice"},
            {"\x1b", {chr(27, kScanEsc)}, "a lone Esc that came at last"},
            {"\x1b[A", {ext(kScanUp)}, "Up"},
            {"\x1bOP", {ext(kScanF1)}, "F1"},
            {"\x1b\x1b[A", {ext(kScanAltUp, ALT)}, "Alt+Up, as rxvt sends it"},
        },
        -1, true);
    // A mouse report through screen stays one.
    InputDecoder d;
    // Set before the bytes are fed, since it changes how an Esc in them is read.
    d.set_escape_held(true);
    std::vector<InputEvent> events;
    // After ESC [ M come three bytes, each 32 above its value: the space is button 0, # (35) is
    // column 3 and % (37) is row 5, counted from 1.
    const std::string report = "\x1b[M #%";
    // No expire follows: a complete report has to come out of feed itself.
    d.feed(reinterpret_cast<const uint8_t*>(report.data()), report.size(), 1000, events);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, InputEvent::Mouse);
}

// VTE terminals: xterm's forms; Alt always as Esc before the key.
TEST(Decoder, Vte) {
    // The byte 0x08 cannot be told from Ctrl+H, so it is plain Backspace without the Ctrl flag. Of
    // a bracketed paste only the content is left: 200~ and 201~ vanish around the x.
    expect_keys({
        {"\x1bOA", {ext(kScanUp)}, "Up in application cursor mode"},
        {"\x1b[H", {ext(kScanHome)}, "Home"},
        {"\x1b[F", {ext(kScanEnd)}, "End"},
        {"\x1b[1;5H", {ext(kScanCtrlHome, CTRL)}, "Ctrl+Home"},
        {"\x1b[1;5D", {ext(kScanCtrlLeft, CTRL)}, "Ctrl+Left"},
        {"\x1b[1;3B", {ext(kScanAltDown, ALT)}, "Alt+Down"},
        {"\x1b[1;2Q", {ext(kScanShiftF1 + 1, SHIFT)}, "Shift+F2"},
        {"\x1b[15;5~", {ext(kScanCtrlF1 + 4, CTRL)}, "Ctrl+F5"},
        {"\x1b[E", {ext(kScanKeypad5)}, "keypad 5"},
        {"\x08", {chr(8, kScanBackspace)}, "Ctrl+Backspace, sent as Ctrl+H"},
        {"\x1b\x7f", {ext(kScanBackspace, ALT)}, "Alt+Backspace"},
        {"\x1bs", {ext(kAltS, ALT)}, "Alt+S"},
        {"\x1b\xc3\xa9", {chr(0x82, 0, ALT)}, "Alt+e acute"},
        {"\x1b[200~x\x1b[201~", {chr('x', scan_of_letter('x'))}, "paste brackets around a key"},
    });
}

// kitty: the legacy forms, and its keyboard protocol (CSI code ; modifiers u).
TEST(Decoder, Kitty) {
    // A colon adds detail to a number: 97:65 gives the shifted key as well, and 5:1 the event type
    // after the modifiers; neither may change the result. The code names the unshifted key, so
    // 97;2 has to be turned into a capital A by the decoder. 228 is a umlaut in Unicode and 0x84
    // in code page 437.
    expect_keys({
        {"\x1b[A", {ext(kScanUp)}, "Up"},
        {"\x1bOR", {ext(kScanF1 + 2)}, "F3, legacy"},
        {"\x1b[13~", {ext(kScanF1 + 2)}, "F3, keyboard protocol"},
        {"\x1b[13;5~", {ext(kScanCtrlF1 + 2, CTRL)}, "Ctrl+F3"},
        {"\x1b[120;3u", {ext(kAltX, ALT)}, "Alt+X as CSI u"},
        {"\x1b[120;4u", {ext(kAltX, ALT | SHIFT)}, "Alt+Shift+X"},
        {"\x1b[97;5u", {chr(1, scan_of_letter('a'), CTRL)}, "Ctrl+a"},
        {"\x1b[97;6u", {chr(1, scan_of_letter('a'), CTRL | SHIFT)}, "Ctrl+Shift+a"},
        {"\x1b[97;2u", {chr('A', scan_of_letter('a'), SHIFT)}, "Shift+a"},
        {"\x1b[97:65;2u", {chr('A', scan_of_letter('a'), SHIFT)}, "Shift+a with its shifted key"},
        {"\x1b[97;5:1u", {chr(1, scan_of_letter('a'), CTRL)}, "Ctrl+a with its event type"},
        {"\x1b[27u", {chr(27, kScanEsc)}, "Esc as CSI u"},
        {"\x1b[27;3u", {ext(kScanEsc, ALT)}, "Alt+Esc"},
        {"\x1b[13;5u", {chr(10, kScanEnter, CTRL)}, "Ctrl+Enter"},
        {"\x1b[13;2u", {chr(13, kScanEnter, SHIFT)}, "Shift+Enter"},
        {"\x1b[9;5u", {ext(kScanCtrlTab, CTRL)}, "Ctrl+Tab"},
        {"\x1b[9;2u", {ext(kScanTab, SHIFT)}, "Shift+Tab"},
        {"\x1b[127;3u", {ext(kScanBackspace, ALT)}, "Alt+Backspace"},
        {"\x1b[228;3u", {chr(0x84, 0, ALT)}, "Alt+a umlaut"},
        {"\x1b[49;5u", {}, "Ctrl+1: no such PC key"},
        {"\x1b[57399u", {}, "keypad 0 by its private code"},
    });
}

// The Linux console: its own F1 to F5, and the kernel's shift state for the modifiers
// (Shift+F1 arrives as F13).
TEST(Decoder, LinuxConsole) {
    // F1 to F5 have a second [, which elsewhere would itself end the sequence and leave the letter
    // to be typed. The last case checks this for a letter that is no key: Z goes with the sequence
    // and only q is typed. The 0 below means a console with nothing held.
    expect_keys(
        {
            {"\x1b[A", {ext(kScanUp)}, "Up"},
            {"\x1b[1~", {ext(kScanHome)}, "Home"},
            {"\x1b[4~", {ext(kScanEnd)}, "End"},
            {"\x1b[[A", {ext(kScanF1)}, "F1"},
            {"\x1b[[E", {ext(kScanF1 + 4)}, "F5"},
            {"\x1b[17~", {ext(kScanF1 + 5)}, "F6"},
            {"\x1b[G", {ext(kScanKeypad5)}, "keypad 5"},
            {"\x1bx", {ext(kAltX, ALT)}, "Alt+X"},
            {"\x1b[[Zq", {chr('q', scan_of_letter('q'))}, "no console key, and the key after it"},
        },
        0);
    // The bytes for Tab are the same with and without Shift, so the flag can come only from the
    // modifiers set. F13 to F20 have the numbers 25, 26, 28, 29, 31, 32, 33 and 34, which makes 34
    // the eighth: Shift+F8, or kScanShiftF1 + 7.
    expect_keys({{"\t", {ext(kScanTab, SHIFT)}, "Shift+Tab"},
                 {"\x1b[25~", {ext(kScanShiftF1, SHIFT)}, "Shift+F1 (F13)"},
                 {"\x1b[34~", {ext(kScanShiftF1 + 7, SHIFT)}, "Shift+F8 (F20)"}},
                SHIFT);
    // With Ctrl held the code changes too, not only the flag: plain Home bytes become
    // kScanCtrlHome.
    expect_keys({{"\x1b[1~", {ext(kScanCtrlHome, CTRL)}, "Ctrl+Home"},
                 {"\x1b[D", {ext(kScanCtrlLeft, CTRL)}, "Ctrl+Left"},
                 {"\t", {ext(kScanCtrlTab, CTRL)}, "Ctrl+Tab"}},
                CTRL);
}

// A sequence that makes no key of ours goes whole: no Esc, nothing typed from its bytes,
// and the key typed after it still comes.
TEST(Decoder, UnknownSequencesAreDroppedWhole) {
    // Typed after most of the sequences below. If the decoder stops too early, bytes of the
    // sequence turn up before it; if it reads too far, it is missing.
    const KeyStroke b = chr('b', scan_of_letter('b'));
    // A control byte such as Enter breaks off an open sequence and still counts as a key. At the
    // timeout "\x1b[1;5" is dropped, since no key is typed that way, but a bare ESC [ or ESC O is
    // also what Alt+[ and Alt+Shift+O send, so those become strokes.
    expect_keys({
        {"\x1b[99~b", {b}, "unknown number"},
        {"\x1b[1;5Xb", {b}, "unknown letter"},
        {"\x1bOzb", {b}, "unknown SS3 key"},
        {"\x1b[?1;2cb", {b}, "device attributes"},
        {"\x1b[>0;95;0cb", {b}, "secondary device attributes"},
        {"\x1b[2 qb", {b}, "an intermediate byte"},
        {"\x1b[1;5\r", {chr(13, kScanEnter)}, "broken off by Enter"},
        {"\x1b[1;5", {}, "cut short, after the timeout"},
        {"\x1b[", {ext(kScanLeftBracket, ALT)}, "ESC [ alone is Alt+["},
        {"\x1bO", {ext(scan_of_letter('O'), ALT | SHIFT)}, "ESC O alone is Alt+Shift+O"},
        {"\x1bO\x7f",
         {ext(scan_of_letter('O'), ALT | SHIFT), chr(8, kScanBackspace)},
         "ESC O before Backspace: Alt+Shift+O, then Backspace"},
    });
}

// In a mode report such as "\x1b[?1036;2$y" the $ is followed by one more byte, so the decoder has
// to tell the two uses apart by what came before the $.
TEST(Decoder, UnknownSequenceSplitAcrossReadsKeepsTheNextKey) {
    // rxvt's Shift+Home ends in $, which other terminals use inside longer sequences:
    // the decoder must not wait for more and take the next key as the end.
    InputDecoder d;
    std::vector<InputEvent> out;
    const std::string first = "\x1b[7$", second = "q";
    d.feed(reinterpret_cast<const uint8_t*>(first.data()), first.size(), 1000, out);
    // Nothing may be left waiting: the key was complete with the first read. No expire is called
    // in this test, so the timeout cannot hide a decoder that waits.
    EXPECT_FALSE(d.pending());
    d.feed(reinterpret_cast<const uint8_t*>(second.data()), second.size(), 1001, out);
    ASSERT_EQ(out.size(), 2u);
    // Both sizes were asserted first, so the two entries can be indexed.
    EXPECT_EQ(out[0].key, ext(kScanHome, SHIFT));
    EXPECT_EQ(out[1].key.character, 'q');
}

// The answer to CSI > c names the terminal's kind: GNU screen 83, tmux 84.
TEST(Decoder, TheTerminalsKindIsNoKey) {
    // The kind is the first number after the >, and the numbers behind it are passed over. A kind
    // of 0 is still reported as an event. The test uses decode because expect_keys skips these
    // events.
    for (const auto& [bytes, kind] : {std::pair{"\x1b[>83;40900;0c", 83}, {"\x1b[>84;0;0c", 84},
                                      {"\x1b[>0;276;0c", 0}}) {
        const std::vector<InputEvent> events = decode(bytes);
        ASSERT_EQ(events.size(), 1u) << bytes;
        EXPECT_EQ(events[0].kind, InputEvent::TerminalKind) << bytes;
        // The event carries the kind in its mode field, the same field that holds the mode number
        // in a mode report.
        EXPECT_EQ(events[0].mode, kind) << bytes;
    }
}

TEST(Decoder, ModeReportsAreNoKeys) {
    // Two reports and a letter in one read: the first number of each goes to mode and the second
    // to mode_state, and the letter shows that the y was taken as the end of the report.
    const std::vector<InputEvent> events = decode("\x1b[?1036;2$y\x1b[?1039;1$ya");
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].kind, InputEvent::ModeReport);
    EXPECT_EQ(events[0].mode, 1036);
    EXPECT_EQ(events[0].mode_state, 2);
    EXPECT_EQ(events[1].mode, 1039);
    EXPECT_EQ(events[1].mode_state, 1);
    EXPECT_EQ(events[2].key.character, 'a');
}

TEST(Decoder, LoneEscWaitsForItsTimeoutButASequenceDoesNot) {
    // One decoder serves both halves, so the second Esc also shows that the joined sequence left
    // nothing behind.
    InputDecoder d;
    std::vector<InputEvent> out;
    const uint8_t esc = 0x1B;
    d.feed(&esc, 1, 1000, out);
    EXPECT_TRUE(out.empty());
    // The time left counts from when the Esc arrived: fed at 1000 and asked at 1010, 10 ms are
    // used up.
    EXPECT_EQ(d.timeout_ms(1010), InputDecoder::kEscapeTimeoutMs - 10);
    // The rest of the sequence arrives within the timeout: one key, no Esc.
    const std::string rest = "[A";
    // Fed at 1010, well before the Esc runs out, so the three bytes make one Up.
    d.feed(reinterpret_cast<const uint8_t*>(rest.data()), rest.size(), 1010, out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].key.scan, 0x48);
    // -1 says that nothing is waiting, so there is no deadline to wake up for.
    EXPECT_EQ(d.timeout_ms(1010), -1);

    out.clear();
    d.feed(&esc, 1, 2000, out);
    // One millisecond short of the timeout nothing may come out yet.
    d.expire(2000 + InputDecoder::kEscapeTimeoutMs - 1, out);
    EXPECT_TRUE(out.empty());
    // The limit itself counts as expired; decode and expect_keys depend on this, as they call
    // expire at just that time.
    d.expire(2000 + InputDecoder::kEscapeTimeoutMs, out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].key.character, 27);
}

TEST(Decoder, ABurstGivesEveryKeyInOrder) {
    // In these mouse reports the last letter alone separates a press (M) from a release (m); the
    // numbers are the same.
    const std::vector<InputEvent> events = decode("ab\x1b[A\r\x1b[<0;3;4M\x1b[<0;3;4mz");
    ASSERT_EQ(events.size(), 7u);
    EXPECT_EQ(events[0].key.character, 'a');
    EXPECT_EQ(events[1].key.character, 'b');
    EXPECT_EQ(events[2].key.scan, 0x48);
    EXPECT_EQ(events[3].key.character, 13);
    EXPECT_EQ(events[4].mouse.kind, MouseEvent::Press);
    EXPECT_EQ(events[5].mouse.kind, MouseEvent::Release);
    EXPECT_EQ(events[6].key.character, 'z');
}

TEST(Decoder, SequencesSplitAcrossReadsAreJoined) {
    // Ctrl+Home, a mouse motion and a three-byte UTF-8 character, so that the cuts fall inside
    // each kind of sequence.
    const std::string all = "\x1b[1;5H\x1b[<35;100;60M\xe2\x94\x80";
    // From 1 to one less than the length, so both pieces hold at least one byte.
    for (std::size_t cut = 1; cut < all.size(); ++cut) {
        InputDecoder d;
        std::vector<InputEvent> out;
        d.feed(reinterpret_cast<const uint8_t*>(all.data()), cut, 1000, out);
        // Only 1 ms later, so that an Esc left at the end of the first piece is still waiting for
        // the rest.
        d.feed(reinterpret_cast<const uint8_t*>(all.data()) + cut, all.size() - cut, 1001, out);
        ASSERT_EQ(out.size(), 3u) << "cut at " << cut;
        EXPECT_EQ(out[0].key.scan, 0x77);
        // Reports count cells from 1 and events from 0: column 100 becomes 99.
        EXPECT_EQ(out[1].mouse.column, 99);
        EXPECT_EQ(out[2].key.character, 0xC4);
    }
}

TEST(Decoder, AltPrefixedSequencesSplitAcrossReadsAreJoined) {
    // rxvt's Alt+Ctrl+Home, and a key after it, cut at every place.
    const std::string all = "\x1b\x1b[7^x";
    for (std::size_t cut = 1; cut < all.size(); ++cut) {
        InputDecoder d;
        std::vector<InputEvent> out;
        d.feed(reinterpret_cast<const uint8_t*>(all.data()), cut, 1000, out);
        d.feed(reinterpret_cast<const uint8_t*>(all.data()) + cut, all.size() - cut, 1001, out);
        ASSERT_EQ(out.size(), 2u) << "cut at " << cut;
        // The ^ gives Ctrl and the leading Esc gives Alt; the code is Alt's, the flags show both.
        EXPECT_EQ(out[0].key, ext(kScanAltHome, CTRL | ALT)) << "cut at " << cut;
        EXPECT_EQ(out[1].key.character, 'x') << "cut at " << cut;
    }
}

struct MouseCase {
    const char* bytes;
    MouseEvent::Kind kind;
    // Numbered as the mouse driver does it, 0 left, 1 right, 2 middle, while the terminal sends 1
    // for middle and 2 for right.
    uint8_t button;
    // Counted from 0, one less than in the report.
    int16_t column, row;
    const char* what;
};

// In the button number 32 marks motion and 64 the wheel, and a low part of 3 means no button. So
// 96 is 64 + 32 and 99 is that plus 3: both have to be read as motion, not as wheel steps. The
// legacy form adds 32 to each value: 0x80 is 128, giving 96; the comma is 44, giving column 12;
// the quote is 39, giving row 7.
const MouseCase mouse_cases[] = {
    {"\x1b[<0;1;1M", MouseEvent::Press, 0, 0, 0, "left press at the corner"},
    {"\x1b[<0;80;50m", MouseEvent::Release, 0, 79, 49, "left release"},
    {"\x1b[<2;10;5M", MouseEvent::Press, 1, 9, 4, "right is the driver's button 1"},
    {"\x1b[<1;10;5M", MouseEvent::Press, 2, 9, 4, "middle is the driver's button 2"},
    {"\x1b[<32;12;7M", MouseEvent::Motion, 0, 11, 6, "drag with the left button"},
    {"\x1b[<35;12;7M", MouseEvent::Motion, 0, 11, 6, "motion with no button"},
    {"\x1b[<96;12;7M", MouseEvent::Motion, 0, 11, 6, "urxvt's drag after a wheel step"},
    {"\x1b[<99;12;7M", MouseEvent::Motion, 0, 11, 6, "urxvt's motion after a wheel step"},
    {"\x1b[M\x80,'", MouseEvent::Motion, 0, 11, 6, "the same drag in a legacy report"},
    {"\x1b[<0;300;200M", MouseEvent::Press, 0, 299, 199, "every cell of a wide terminal"},
    {"\x1b[M #%", MouseEvent::Press, 0, 2, 4, "legacy report"},
};

TEST(Decoder, MouseReports) {
    for (const MouseCase& c : mouse_cases) {
        const std::vector<InputEvent> events = decode(c.bytes);
        ASSERT_EQ(events.size(), 1u) << c.what;
        // Asserted, because the mouse fields compared below mean something only for this kind of
        // event.
        ASSERT_EQ(events[0].kind, InputEvent::Mouse) << c.what;
        EXPECT_EQ(events[0].mouse.kind, c.kind) << c.what;
        // For motion the button is left unchecked, and the 0 in those rows is only a filler.
        if (c.kind != MouseEvent::Motion) {
            EXPECT_EQ(events[0].mouse.button, c.button) << c.what;
        }
        EXPECT_EQ(events[0].mouse.column, c.column) << c.what;
        EXPECT_EQ(events[0].mouse.row, c.row) << c.what;
    }
}

TEST(Decoder, WheelAndUnknownSequences) {
    // Wheel steps arrive as presses of button 64 or 65, but must give events of their own kind,
    // with -1 for 64 and 1 for 65.
    std::vector<InputEvent> events = decode("\x1b[<64;5;5M\x1b[<65;5;5M");
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].kind, InputEvent::Wheel);
    EXPECT_EQ(events[0].wheel, -1);
    EXPECT_EQ(events[1].wheel, 1);
    // Focus reports, paste brackets and replies we never asked for give nothing.
    EXPECT_TRUE(decode("\x1b[I\x1b[O\x1b[200~\x1b[?1;2c").empty());
    // A legacy release names no button: it is the one pressed before.
    events = decode("\x1b[M\"!!\x1b[M#!!");
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].mouse.kind, MouseEvent::Release);
    // The first report's quote mark is 34, so button 2, which is the driver's 1. The second's # is
    // 35, giving 3, a release with no button named, so the 1 has to be remembered from the press.
    EXPECT_EQ(events[1].mouse.button, 1);
}

// A single decoder is used throughout: a change of modifiers applies to the bytes fed after it,
// and Shift must not linger once Ctrl is set.
TEST(Decoder, ConsoleModifiersTurnPlainKeysIntoTheirModifiedForms) {
    InputDecoder d;
    std::vector<InputEvent> out;
    d.set_modifiers(SHIFT);
    const std::string tab = "\t";
    d.feed(reinterpret_cast<const uint8_t*>(tab.data()), 1, 0, out);
    d.set_modifiers(CTRL);
    const std::string home = "\x1b[1~";
    d.feed(reinterpret_cast<const uint8_t*>(home.data()), home.size(), 0, out);
    ASSERT_EQ(out.size(), 2u);
    // Character 9 is gone: Shift+Tab has no character on the PC, only its code.
    EXPECT_EQ(out[0].key, (KeyStroke{0, 0x0F, SHIFT}));
    EXPECT_EQ(out[1].key, (KeyStroke{0, 0x77, CTRL}));
}

TEST(Decoder, ArbitraryBytesNeverHangOrOverrun) {
    // A fixed pseudo-random stream, fed in uneven pieces.
    std::string bytes;
    uint32_t seed = 12345;
    for (int i = 0; i < 20000; ++i) {
        // Unsigned arithmetic wraps, so every run gets the same bytes and a failure can be
        // repeated.
        seed = seed * 1103515245 + 12345;
        const uint8_t b = uint8_t(seed >> 16);
        // About a quarter of the bytes are replaced, half of those by Esc and half by [, so that
        // the stream opens far more sequences than plain random bytes would.
        bytes += (seed & 0x300) ? char(b) : (seed & 0x400) ? '\x1b' : '[';
    }
    InputDecoder d;
    std::vector<InputEvent> out;
    std::size_t at = 0;
    uint64_t t = 0;
    while (at < bytes.size()) {
        // Pieces of 1 to 7 bytes, cut down at the end so that the read stays inside the string.
        const std::size_t n = std::min<std::size_t>(bytes.size() - at, 1 + at % 7);
        // The clock moves 60 ms with each piece, and expire on the next line sees the same time at
        // which the piece arrived.
        d.feed(reinterpret_cast<const uint8_t*>(bytes.data()) + at, n, t += 60, out);
        d.expire(t, out);
        at += n;
    }
    // The stream may end inside a sequence. After this last long wait nothing may be left pending,
    // whatever the final bytes were.
    d.expire(t + 1000, out);
    EXPECT_FALSE(d.pending());
    // A loose lower bound: it catches a decoder that gets stuck in one sequence and swallows the
    // rest without output.
    EXPECT_GT(out.size(), 1000u);
}

} // namespace
