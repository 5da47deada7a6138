// The keyboard interrupt handler and its key tables: which keys are down, which were
// released, a ring of key strokes, a repeat count per stroke value and the table that
// turns a stroke value into a character. Put KeyBoard on vector 9 with
// keyboard.install(KeyBoard); while it is there the BIOS queries of the keyboard object
// see no keys.
//
// A key's index is its scan code without the release bit (0x00 to 0x7F), or 0x80 plus the
// scan code for a key sent after a prefix byte. A buffered stroke's value is the index,
// plus 0x80 (wrapping) when a Shift key was down at the press. Every table is unsigned
// bytes and every index wraps as a byte does.
#pragma once

#include <cstdint>

extern uint8_t key_press[256];   // 1 while the key is down
extern uint8_t key_release[256]; // 1 once the key was released, until it is pressed again
extern uint8_t keynumpress;      // presses minus releases
extern uint8_t keylast;          // character of the stroke GetKey took last (0: none)
extern uint8_t scan_key;         // value of the stroke GetKey took last (0: none)

// Character of each stroke value: 0x00 to 0x7F without Shift, 0x80 to 0xFF with it.
extern const uint8_t TOASCII[256];

extern uint8_t E0FLAG;         // 0x80 after a prefix byte, else 0
extern uint8_t KEYHEAD;        // where the handler puts the next stroke
extern uint8_t KEYTAIL;        // where GetKey takes the next stroke
extern uint8_t KEYBUFFER[256]; // the ring; empty at KEYHEAD == KEYTAIL, 255 strokes at most
extern uint8_t KEYREPEAT[256]; // make codes per value since its release: 0, 1, or 2 and more

// The handler for vector 9: one byte from port 0x60 per call, end of interrupt at the end.
void KeyBoard();

// Takes the oldest stroke: returns its character (0 to 255) and keeps it in keylast, its
// value in scan_key. An empty ring, and an Esc that is repeating while held, give 0.
uint16_t GetKey();
// Forgets the waiting strokes and the last one taken; the key states stay.
void ClearKeys();
