/*
 * Finds the key that types a character on the US layout by searching strings laid out in scan-code
 * order, so that a character's place in its string gives its scan code.
 */
#include "platform/keystroke.h"

#include <initializer_list>

#include "platform/keycodes.h"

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
    // Cleared first, so that a space or a character not found also leaves an answer.
    if (needs_shift) *needs_shift = false;
    if (character == ' ') return kScanSpace;
    for (const auto& row : rows) {
        for (const char* keys : {row.plain, row.shifted}) {
            for (int i = 0; keys[i]; ++i) {
                if (uint8_t(keys[i]) != character) continue;
                if (needs_shift) *needs_shift = keys == row.shifted;
                // '~' is at index 11 of the row that starts at A (0x1E), which gives 0x29 with
                // Shift.
                return uint8_t(row.first_scan + i);
            }
        }
    }
    return 0;
}

} // namespace platform
