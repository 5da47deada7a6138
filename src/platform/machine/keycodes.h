// The PC's key numbers, named once: the scan codes the keyboard sends, the extended codes
// the BIOS gives keys without a character (with Shift, Ctrl or Alt held), and the codes
// the keyboard object reports for the grey keys. Every layer compares keys by these names.
#pragma once

#include <cstdint>

// Scan codes of the main keys; for a key without a character the BIOS reports the same
// number as its extended code.
inline constexpr uint8_t kScanEsc = 0x01;
inline constexpr uint8_t kScanDigit1 = 0x02; // 1 to 9 follow, then 0 at 0x0B
inline constexpr uint8_t kScanMinus = 0x0C;
inline constexpr uint8_t kScanEquals = 0x0D;
inline constexpr uint8_t kScanBackspace = 0x0E;
inline constexpr uint8_t kScanTab = 0x0F; // Shift+Tab arrives as 0 and this code
inline constexpr uint8_t kScanEnter = 0x1C;
inline constexpr uint8_t kScanCtrlKey = 0x1D;
inline constexpr uint8_t kScanLeftShift = 0x2A;
inline constexpr uint8_t kScanRightShift = 0x36;
inline constexpr uint8_t kScanAltKey = 0x38;
inline constexpr uint8_t kScanSpace = 0x39;
inline constexpr uint8_t kScanF1 = 0x3B; // F2 to F10 follow, up to 0x44
inline constexpr uint8_t kScanF10 = 0x44;
inline constexpr uint8_t kScanHome = 0x47;
inline constexpr uint8_t kScanUp = 0x48;
inline constexpr uint8_t kScanPgUp = 0x49;
inline constexpr uint8_t kScanKeypadMinus = 0x4A;
inline constexpr uint8_t kScanLeft = 0x4B;
inline constexpr uint8_t kScanKeypad5 = 0x4C;
inline constexpr uint8_t kScanRight = 0x4D;
inline constexpr uint8_t kScanKeypadPlus = 0x4E;
inline constexpr uint8_t kScanEnd = 0x4F;
inline constexpr uint8_t kScanDown = 0x50;
inline constexpr uint8_t kScanPgDn = 0x51;
inline constexpr uint8_t kScanIns = 0x52;
inline constexpr uint8_t kScanDel = 0x53;
inline constexpr uint8_t kScanF11 = 0x85;
inline constexpr uint8_t kScanF12 = 0x86;

// A make code with this bit set is the key's release (break code).
inline constexpr uint8_t kScanReleaseBit = 0x80;

// Extended codes of keys with Ctrl held that the programs here tell apart.
inline constexpr uint8_t kScanCtrlLeft = 0x73;
inline constexpr uint8_t kScanCtrlRight = 0x74;
inline constexpr uint8_t kScanCtrlEnd = 0x75;
inline constexpr uint8_t kScanCtrlPgDn = 0x76;
inline constexpr uint8_t kScanCtrlHome = 0x77;
inline constexpr uint8_t kScanCtrlPgUp = 0x84;
inline constexpr uint8_t kScanCtrlUp = 0x8D;
inline constexpr uint8_t kScanCtrlKeypad5 = 0x8F;
inline constexpr uint8_t kScanCtrlDown = 0x91;
inline constexpr uint8_t kScanCtrlIns = 0x92;
inline constexpr uint8_t kScanCtrlDel = 0x93;
inline constexpr uint8_t kScanCtrlTab = 0x94;
// Ctrl+2 (also Ctrl+@ and Ctrl+Space) gives the character 0, so the BIOS reports it as a
// key without character: 0 and this code.
inline constexpr uint8_t kScanCtrlAt = 0x03;

// Extended codes of the cursor block with Alt held.
inline constexpr uint8_t kScanAltHome = 0x97;
inline constexpr uint8_t kScanAltUp = 0x98;
inline constexpr uint8_t kScanAltPgUp = 0x99;
inline constexpr uint8_t kScanAltLeft = 0x9B;
inline constexpr uint8_t kScanAltRight = 0x9D;
inline constexpr uint8_t kScanAltEnd = 0x9F;
inline constexpr uint8_t kScanAltDown = 0xA0;
inline constexpr uint8_t kScanAltPgDn = 0xA1;
inline constexpr uint8_t kScanAltIns = 0xA2;
inline constexpr uint8_t kScanAltDel = 0xA3;
inline constexpr uint8_t kScanAltTab = 0xA5;

// The function keys with a modifier: each block of ten (F1 to F10) and of two (F11, F12)
// starts here.
inline constexpr uint8_t kScanShiftF1 = 0x54;
inline constexpr uint8_t kScanCtrlF1 = 0x5E;
inline constexpr uint8_t kScanAltF1 = 0x68;
inline constexpr uint8_t kScanShiftF11 = 0x87;
inline constexpr uint8_t kScanCtrlF11 = 0x89;
inline constexpr uint8_t kScanAltF11 = 0x8B;

// Make codes the keyboard sends that differ from the extended codes the BIOS reports:
// F11 and F12, the prefix byte of the grey keys, and the keys of the main rows that have
// no name above.
inline constexpr uint8_t kMakeF11 = 0x57;
inline constexpr uint8_t kMakeF12 = 0x58;
inline constexpr uint8_t kScanGreyPrefix = 0xE0;
inline constexpr uint8_t kScanDigit2 = 0x03;
inline constexpr uint8_t kScanDigit6 = 0x07;
inline constexpr uint8_t kScanDigit0 = 0x0B;
inline constexpr uint8_t kScanLeftBracket = 0x1A;
inline constexpr uint8_t kScanRightBracket = 0x1B;
inline constexpr uint8_t kScanBackquote = 0x29;
inline constexpr uint8_t kScanBackslash = 0x2B;

// Characters of the keys that have one, as the BIOS and DOS give them.
inline constexpr uint8_t kCharBackspace = 0x08;
inline constexpr uint8_t kCharTab = 0x09;
inline constexpr uint8_t kCharLineFeed = 0x0A; // Ctrl+Enter
inline constexpr uint8_t kCharEnter = 0x0D;
inline constexpr uint8_t kCharEsc = 0x1B;
inline constexpr uint8_t kCharDelete = 0x7F; // what most terminals send for Backspace
// Control characters that Ctrl gives with the keys \ ] 6 and minus.
inline constexpr uint8_t kCtrlBackslash = 0x1C;
inline constexpr uint8_t kCtrlRightBracket = 0x1D;
inline constexpr uint8_t kCtrlCaret = 0x1E;
inline constexpr uint8_t kCtrlUnderscore = 0x1F;

// Alt+letter arrives as 0 and the letter's scan code: the keyboard's rows QWERTYUIOP
// (0x10-0x19), ASDFGHJKL (0x1E-0x26) and ZXCVBNM (0x2C-0x32).
constexpr uint8_t scan_of_letter(char letter) {
    constexpr const char* rows = "QWERTYUIOP\0\0\0\0ASDFGHJKL\0\0\0\0\0ZXCVBNM";
    const char upper = (letter >= 'a' && letter <= 'z') ? char(letter - 'a' + 'A') : letter;
    for (int i = 0; i < 35; ++i)
        if (rows[i] == upper && upper != '\0') return uint8_t(0x10 + i);
    return 0;
}
inline constexpr uint8_t kAltS = scan_of_letter('S');
inline constexpr uint8_t kAltX = scan_of_letter('X');
inline constexpr uint8_t kAltY = scan_of_letter('Y');
inline constexpr uint8_t kAltDigit1 = 0x78; // Alt+1 to Alt+9 follow, Alt+0 is 0x81
inline constexpr uint8_t kAltDigit0 = 0x81;
inline constexpr uint8_t kAltMinus = 0x82;
inline constexpr uint8_t kAltEquals = 0x83;

// Ctrl+letter arrives as the letter's control character, Ctrl+A 1 to Ctrl+Z 26.
constexpr uint8_t control_of(char letter) {
    const char upper = (letter >= 'a' && letter <= 'z') ? char(letter - 'a' + 'A') : letter;
    return upper >= 'A' && upper <= 'Z' ? uint8_t(upper - 'A' + 1) : 0;
}
inline constexpr uint8_t kCtrlG = control_of('G');
inline constexpr uint8_t kCtrlQ = control_of('Q');
inline constexpr uint8_t kCtrlS = control_of('S');
inline constexpr uint8_t kCtrlZ = control_of('Z');
static_assert(kCtrlG == 0x07 && kCtrlQ == 0x11 && kCtrlS == 0x13 && kCtrlZ == 0x1A);

static_assert(kAltS == 0x1F && kAltX == 0x2D && kAltY == 0x15 && scan_of_letter('m') == 0x32);
