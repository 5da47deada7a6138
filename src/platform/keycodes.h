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

// The characters of the keys that have one, as DOS console input reads them.
inline constexpr uint8_t kCharBackspace = 0x08;
inline constexpr uint8_t kCharTab = 0x09;
inline constexpr uint8_t kCharEnter = 0x0D;
inline constexpr uint8_t kCharEsc = 0x1B;

// Extended codes of keys with Ctrl held that the programs here tell apart.
inline constexpr uint8_t kScanCtrlLeft = 0x73;
inline constexpr uint8_t kScanCtrlRight = 0x74;
inline constexpr uint8_t kScanCtrlEnd = 0x75;
inline constexpr uint8_t kScanCtrlPgDn = 0x76;
inline constexpr uint8_t kScanCtrlHome = 0x77;
inline constexpr uint8_t kScanCtrlPgUp = 0x84;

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

static_assert(kAltS == 0x1F && kAltX == 0x2D && kAltY == 0x15 && scan_of_letter('m') == 0x32);
