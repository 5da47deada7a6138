// The console's input records as the PC strokes they give.
#include <gtest/gtest.h>

#include <vector>

#include "platform/console/console_keys.h"
#include "platform/machine/keycodes.h"

namespace {

using platform::ConsoleKey;
using platform::KeyStroke;
using platform::MouseEvent;

// Builds the record for one key event. It is zeroed first, so fields not set here hold no stray
// values. `state` carries the modifier bits and also ENHANCED_KEY, the only thing that tells Enter
// from keypad Enter here, as both come with scan 0x1C. The defaults make a single press with
// nothing held.
KEY_EVENT_RECORD key(WORD vk, WORD scan, wchar_t ch, DWORD state = 0, BOOL down = TRUE) {
    KEY_EVENT_RECORD r{};
    r.bKeyDown = down;
    r.wRepeatCount = 1;
    r.wVirtualKeyCode = vk;
    r.wVirtualScanCode = scan;
    r.uChar.UnicodeChar = ch;
    r.dwControlKeyState = state;
    return r;
}

TEST(ConsoleKeys, KeysGiveTheStrokesOfAPc) {
    struct Case {
        const char* what;
        KEY_EVENT_RECORD record;
        KeyStroke stroke;
    };
    // The console has one SHIFT_PRESSED bit for both Shift keys, so a shifted stroke is expected
    // with the left Shift's flag. The left and right Ctrl bits likewise both end as the one kCtrl
    // flag.
    const uint8_t shift = platform::kShiftLeft, ctrl = platform::kCtrl, alt = platform::kAlt;
    // A stroke is character, scan and flags, and the scan is not always the one recorded. Keypad 7
    // with Num Lock on comes as 0x47 but is expected as 0x08, the 7 of the top row. AltGr+Q comes
    // as 0x10 with right Alt and left Ctrl held, yet is expected as a plain '@' with scan 0x03 and
    // no flags. Alt with a letter loses its character whether or not the console supplied one, and
    // Shift+Tab loses its tab.
    const Case cases[] = {
        {"a", key('A', 0x1E, L'a'), {'a', 0x1E, 0}},
        {"Shift+a", key('A', 0x1E, L'A', SHIFT_PRESSED), {'A', 0x1E, shift}},
        {"Up", key(VK_UP, 0x48, 0, ENHANCED_KEY), {0, kScanUp, 0}},
        {"keypad Home, Num Lock off", key(VK_HOME, 0x47, 0), {0, kScanHome, 0}},
        {"keypad 7, Num Lock on", key(VK_NUMPAD7, 0x47, L'7', NUMLOCK_ON), {'7', 0x08, 0}},
        {"Ctrl+Home",
         key(VK_HOME, 0x47, 0, LEFT_CTRL_PRESSED | ENHANCED_KEY),
         {0, kScanCtrlHome, ctrl}},
        {"Ctrl+End",
         key(VK_END, 0x4F, 0, RIGHT_CTRL_PRESSED | ENHANCED_KEY),
         {0, kScanCtrlEnd, ctrl}},
        {"Del", key(VK_DELETE, 0x53, 0, ENHANCED_KEY), {0, kScanDel, 0}},
        {"PgDn", key(VK_NEXT, 0x51, 0, ENHANCED_KEY), {0, kScanPgDn, 0}},
        {"F1", key(VK_F1, 0x3B, 0), {0, kScanF1, 0}},
        {"Shift+F1", key(VK_F1, 0x3B, 0, SHIFT_PRESSED), {0, kScanShiftF1, shift}},
        {"F12", key(VK_F12, 0x58, 0), {0, kScanF12, 0}},
        {"Tab", key(VK_TAB, 0x0F, L'\t'), {kCharTab, kScanTab, 0}},
        {"Shift+Tab", key(VK_TAB, 0x0F, L'\t', SHIFT_PRESSED), {0, kScanTab, shift}},
        {"Enter", key(VK_RETURN, 0x1C, L'\r'), {kCharEnter, kScanEnter, 0}},
        {"keypad Enter", key(VK_RETURN, 0x1C, L'\r', ENHANCED_KEY), {kCharEnter, kScanEnter, 0}},
        {"Esc", key(VK_ESCAPE, 0x01, 0x1B), {kCharEsc, kScanEsc, 0}},
        {"Backspace", key(VK_BACK, 0x0E, 0x08), {kCharBackspace, kScanBackspace, 0}},
        {"Alt+X", key('X', 0x2D, L'x', LEFT_ALT_PRESSED), {0, kAltX, alt}},
        {"Alt+S", key('S', 0x1F, L's', LEFT_ALT_PRESSED), {0, kAltS, alt}},
        {"Alt+X without a character", key('X', 0x2D, 0, LEFT_ALT_PRESSED), {0, kAltX, alt}},
        {"Alt+1", key('1', 0x02, L'1', LEFT_ALT_PRESSED), {0, kAltDigit1, alt}},
        {"Ctrl+S", key('S', 0x1F, 0x13, LEFT_CTRL_PRESSED), {kCtrlS, 0x1F, ctrl}},
        // Copy to a Windows user: the key a terminal gives, which the editor leaves alone.
        {"Ctrl+C", key('C', 0x2E, 0x03, LEFT_CTRL_PRESSED), {0x03, 0x2E, ctrl}},
        {"right Ctrl+C", key('C', 0x2E, 0x03, RIGHT_CTRL_PRESSED), {0x03, 0x2E, ctrl}},
        {"Ctrl+Shift+C",
         key('C', 0x2E, 0x03, LEFT_CTRL_PRESSED | SHIFT_PRESSED),
         {0x03, 0x2E, uint8_t(ctrl | shift)}},
        {"Ctrl+Z", key('Z', 0x2C, 0x1A, LEFT_CTRL_PRESSED), {kCtrlZ, 0x2C, ctrl}},
        {"Ctrl+Space", key(VK_SPACE, 0x39, 0, LEFT_CTRL_PRESSED), {0, kScanCtrlAt, ctrl}},
        {"AltGr+Q types @",
         key('Q', 0x10, L'@', RIGHT_ALT_PRESSED | LEFT_CTRL_PRESSED),
         {'@', 0x03, 0}},
        {"e acute, code page 437's 0x82", key(0, 0, L'\u00e9'), {0x82, 0, 0}},
    };
    // A wrong kind ends the test at that case, since the stroke is worth comparing only when the
    // kind is Stroke. A wrong stroke is reported with its three numbers and the loop goes on.
    for (const Case& c : cases) {
        const ConsoleKey k = platform::console_key(c.record);
        ASSERT_EQ(k.kind, ConsoleKey::Stroke) << c.what;
        EXPECT_EQ(k.stroke, c.stroke) << c.what << ": got " << int(k.stroke.character) << " "
                                      << int(k.stroke.scan) << " " << int(k.stroke.flags);
    }
}

// A modifier pressed alone gives nothing, though its own bit is already set in the record; it
// shows only in the flags of the key pressed with it. Ctrl+1 has no character and gives nothing,
// whereas Ctrl+Space, equally without one, gives a stroke in the table above.
TEST(ConsoleKeys, ReleasesModifiersAndKeysThePcLacksGiveNothing) {
    const KEY_EVENT_RECORD none[] = {
        key('A', 0x1E, L'a', 0, FALSE),
        key(VK_SHIFT, 0x2A, 0, SHIFT_PRESSED),
        key(VK_CONTROL, 0x1D, 0, LEFT_CTRL_PRESSED),
        key(VK_MENU, 0x38, 0, LEFT_ALT_PRESSED),
        key(VK_CAPITAL, 0x3A, 0),
        key(VK_LWIN, 0x5B, 0, ENHANCED_KEY),
        key(VK_VOLUME_UP, 0, 0),
        key('1', 0x02, 0, LEFT_CTRL_PRESSED),
    };
    for (const KEY_EVENT_RECORD& r : none)
        EXPECT_EQ(platform::console_key(r).kind, ConsoleKey::None) << r.wVirtualKeyCode;
}

// Ctrl+Break is the console's break, whichever Ctrl is held; Ctrl+C and a plain c are keys.
TEST(ConsoleKeys, CtrlBreakAsksToEndAndCtrlCIsAKey) {
    // Ctrl+Break and Ctrl+C both carry the character 0x03, so the character cannot decide between
    // them; the virtual key VK_CANCEL marks the break.
    EXPECT_EQ(platform::console_key(key(VK_CANCEL, 0x46, 0x03, RIGHT_CTRL_PRESSED)).kind,
              ConsoleKey::Interrupt);
    EXPECT_EQ(platform::console_key(key(VK_CANCEL, 0x46, 0x03, LEFT_CTRL_PRESSED)).kind,
              ConsoleKey::Interrupt);
    EXPECT_EQ(platform::console_key(key('C', 0x2E, 0x03, LEFT_CTRL_PRESSED)).kind,
              ConsoleKey::Stroke);
    EXPECT_EQ(platform::console_key(key('C', 0x2E, L'c')).kind, ConsoleKey::Stroke);
}

// One record can stand for several presses. A count of 3 passes through unchanged, while 60000 is
// cut to 64, so that one record cannot flood the reader with strokes.
TEST(ConsoleKeys, AHeldKeyRepeatsAsTheRecordSays) {
    KEY_EVENT_RECORD r = key(VK_DOWN, 0x50, 0, ENHANCED_KEY);
    r.wRepeatCount = 3;
    EXPECT_EQ(platform::console_key(r).repeat, 3);
    r.wRepeatCount = 60000;
    EXPECT_EQ(platform::console_key(r).repeat, 64);
}

// `buttons` is the set of buttons down at the time of the event, not the button that changed. A
// release is therefore a record in which a bit is missing.
MOUSE_EVENT_RECORD mouse(SHORT x, SHORT y, DWORD buttons, DWORD flags = 0) {
    MOUSE_EVENT_RECORD m{};
    m.dwMousePosition = COORD{x, y};
    m.dwButtonState = buttons;
    m.dwEventFlags = flags;
    return m;
}

// `held` carries the button state from one call to the next, so the records must be fed in order:
// presses and releases come from comparing it with the new state. Buttons are numbered 0 for left,
// 1 for right and 2 for middle.
TEST(ConsoleMouse, PressesReleasesAndMotion) {
    DWORD held = 0;
    std::vector<MouseEvent> out;
    platform::console_mouse(mouse(10, 20, FROM_LEFT_1ST_BUTTON_PRESSED), held, out);
    platform::console_mouse(mouse(11, 20, FROM_LEFT_1ST_BUTTON_PRESSED, MOUSE_MOVED), held, out);
    // The position differs from the last record, but the record is not flagged as a move, so only
    // the release is expected, at the new place.
    platform::console_mouse(mouse(11, 21, 0), held, out);
    platform::console_mouse(mouse(11, 21, RIGHTMOST_BUTTON_PRESSED), held, out);
    // Right goes up and middle goes down within one record. That makes two events, the release of
    // 1 before the press of 2.
    platform::console_mouse(mouse(11, 21, FROM_LEFT_2ND_BUTTON_PRESSED), held, out);
    // The wheel record has no button bits. Read as a button state it would release the middle
    // button, so it must neither add an event nor alter `held`.
    platform::console_mouse(mouse(11, 21, 0, MOUSE_WHEELED), held, out);
    const std::vector<MouseEvent> expected = {
        {MouseEvent::Press, 0, 10, 20},   {MouseEvent::Motion, 0, 11, 20},
        {MouseEvent::Release, 0, 11, 21}, {MouseEvent::Press, 1, 11, 21},
        {MouseEvent::Release, 1, 11, 21}, {MouseEvent::Press, 2, 11, 21},
    };
    EXPECT_EQ(out, expected);
    EXPECT_EQ(held, DWORD(FROM_LEFT_2ND_BUTTON_PRESSED)); // the wheel changes nothing
}

TEST(ConsoleMouse, ADoubleClickIsASecondPress) {
    DWORD held = 0;
    std::vector<MouseEvent> out;
    platform::console_mouse(mouse(3, 4, FROM_LEFT_1ST_BUTTON_PRESSED), held, out);
    platform::console_mouse(mouse(3, 4, 0), held, out);
    // With nothing held, the DOUBLE_CLICK flag makes no event of its own, only an ordinary press.
    // The next record repeats it with the button still held, and there a comparison of states
    // alone would find no change and lose the click.
    platform::console_mouse(mouse(3, 4, FROM_LEFT_1ST_BUTTON_PRESSED, DOUBLE_CLICK), held, out);
    // Reported while the console still counts the button as down: released first.
    platform::console_mouse(mouse(3, 4, FROM_LEFT_1ST_BUTTON_PRESSED, DOUBLE_CLICK), held, out);
    const std::vector<MouseEvent> expected = {
        {MouseEvent::Press, 0, 3, 4}, {MouseEvent::Release, 0, 3, 4},
        {MouseEvent::Press, 0, 3, 4}, {MouseEvent::Release, 0, 3, 4},
        {MouseEvent::Press, 0, 3, 4},
    };
    EXPECT_EQ(out, expected);
}

} // namespace
