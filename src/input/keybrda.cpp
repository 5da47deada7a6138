#include "input/keybrda.h"

#include "input/keyboard.h"
#include "platform/machine/keycodes.h"
#include "platform/machine/keys.h"
#include "platform/machine/poll.h"

uint8_t key_press[256];
uint8_t key_release[256];
uint8_t keynumpress;
uint8_t keylast;
uint8_t scan_key;

uint8_t E0FLAG;
uint8_t KEYHEAD;
uint8_t KEYTAIL;
uint8_t KEYBUFFER[256];
uint8_t KEYREPEAT[256];

// US layout, scan code set 1. The keypad and the grey cursor keys give 0x10 to 0x1A
// whatever Num Lock says (nobody tracks it), the function keys 1 to 12, Backspace and Tab
// their own scan codes. A prefixed key reads the shifted half under its own scan code, so
// the grey keys match the keypad ones and the keypad slash gives '?'.
// clang-format off
const uint8_t TOASCII[256] = {
    // without Shift
    0x00, 0x1B, '1',  '2',  '3',  '4',  '5',  '6',  '7',  '8',  '9',  '0',  '-',  '=',  0x0E, 0x0F,
    'q',  'w',  'e',  'r',  't',  'y',  'u',  'i',  'o',  'p',  '[',  ']',  0x0D, 0x00, 'a',  's',
    'd',  'f',  'g',  'h',  'j',  'k',  'l',  ';',  '\'', '`',  0x00, '\\', 'z',  'x',  'c',  'v',
    'b',  'n',  'm',  ',',  '.',  '/',  0x00, 0x00, 0x00, ' ',  0x00, 0x01, 0x02, 0x03, 0x04, 0x05,
    0x06, 0x07, 0x08, 0x09, 0x0A, 0x00, 0x00, 0x18, 0x19, 0x1A, '-',  0x15, 0x16, 0x17, 0x00, 0x12,
    0x13, 0x14, 0x10, 0x11, 0x00, 0x00, 0x00, 0x0B, 0x0C, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    // with Shift
    0x00, 0x1B, '!',  '@',  '#',  '$',  '%',  '^',  '&',  '*',  '(',  ')',  '_',  '+',  0x0E, 0x0F,
    'Q',  'W',  'E',  'R',  'T',  'Y',  'U',  'I',  'O',  'P',  '{',  '}',  0x0D, 0x00, 'A',  'S',
    'D',  'F',  'G',  'H',  'J',  'K',  'L',  ':',  '"',  '~',  0x00, '|',  'Z',  'X',  'C',  'V',
    'B',  'N',  'M',  '<',  '>',  '?',  0x00, 0x00, 0x00, ' ',  0x00, 0x01, 0x02, 0x03, 0x04, 0x05,
    0x06, 0x07, 0x08, 0x09, 0x0A, 0x00, 0x00, 0x18, 0x19, 0x1A, '-',  0x15, 0x16, 0x17, 0x00, 0x12,
    0x13, 0x14, 0x10, 0x11, 0x00, 0x00, 0x00, 0x0B, 0x0C, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
};
// clang-format on

namespace {
constexpr uint16_t kDataPort = 0x60;      // the keyboard controller's data
constexpr uint16_t kInterruptPort = 0x20; // the first interrupt controller
constexpr uint8_t kEndOfInterrupt = 0x20;
constexpr uint8_t kFirstPrefixByte = 0xE0; // 0xE0 and every byte above it
constexpr uint8_t kPrefixed = kGreyKeyBit;
constexpr uint8_t kShiftedValue = 0x80;
} // namespace

// Runs as the keyboard interrupt: short, no loops, nothing but table updates. The ring has
// one writer (here) and one reader (GetKey, ClearKeys); the slot is stored before the head
// moves, so a reader never sees a stroke half written.
void KeyBoard() {
    const uint8_t byte = platform::inportb(kDataPort);
    if (byte >= kFirstPrefixByte) {
        // 0xE0 before a grey key, 0xE1 before Pause, and controller replies alike.
        E0FLAG = kPrefixed;
    } else {
        const uint8_t index = uint8_t((byte & ~kScanReleaseBit) + E0FLAG);
        E0FLAG = 0;
        if (byte & kScanReleaseBit) {
            // Every release counts down, also one of a key held since before we were
            // installed; the count wraps as a byte.
            --keynumpress;
            key_press[index] = 0;
            key_release[index] = 1;
            KEYREPEAT[index] = 0;
        } else {
            // Typematic repeats of a held key send make codes again; count the key once.
            if (key_press[index] == 0) ++keynumpress;
            key_press[index] = 1;
            key_release[index] = 0;
            uint8_t value = index;
            if (key_press[kScanLeftShift] == 1 || key_press[kScanRightShift] == 1) {
                value = uint8_t(value + kShiftedValue);
            }
            if (uint8_t(KEYHEAD + 1) != KEYTAIL) {
                KEYBUFFER[KEYHEAD] = value;
                KEYHEAD = uint8_t(KEYHEAD + 1);
                if (KEYREPEAT[value] < 2) ++KEYREPEAT[value];
            }
        }
    }
    platform::outportb(kInterruptPort, kEndOfInterrupt);
}

// Interrupts are emulated: the handler runs only at the platform's poll points, where the
// terminal's input is taken in. So GetKey and ClearKeys poll first, as the keys that came
// in since the last poll would otherwise wait for some other part of the program to poll.
// A stroke taken is noted as input, so that polls do not go to sleep (waiting for the
// terminal) while strokes are still waiting in the ring.

uint16_t GetKey() {
    platform::poll_input();
    uint8_t value = 0;
    if (KEYTAIL != KEYHEAD) {
        value = KEYBUFFER[KEYTAIL];
        KEYTAIL = uint8_t(KEYTAIL + 1);
        platform::note_input();
        // An Esc held until it repeats gives nothing while it is still down, so that a
        // key left resting on Esc does not back out of one screen after another.
        if (value == kScanEsc && KEYREPEAT[kScanEsc] >= 2) value = 0;
    }
    scan_key = value;
    keylast = TOASCII[value];
    return keylast;
}

void ClearKeys() {
    platform::poll_input();
    KEYTAIL = KEYHEAD;
    keylast = 0;
    scan_key = 0;
}
