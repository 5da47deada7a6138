// A test program for the keyboard interrupt handler: puts it on vector 9 and shows its
// tables live while you type (the ring with its head and tail, the counters, the last
// stroke taken, the state of every key). Esc ends it.
#include <cstdio>

#include "input/keyboard.h"
#include "input/keybrda.h"
#include "platform/machine/keycodes.h"
#include "platform/machine/keys.h"
#include "platform/machine/poll.h"
#include "platform/machine/video.h"
#include "toolkit/base/screen.h"

namespace {

// Repaints the interrupt handler's shared tables on every pass of one loop, then polls the input
// and takes a stroke with GetKey. The painters only read the handler's globals; taking strokes is
// left to the loop. Each stroke taken goes into two short histories, which the next pass shows
// under the counters. The fixed labels are drawn once, so the painters must keep to their own rows
// and cells.
constexpr uint8_t kPlain = 0x07;
constexpr uint8_t kTitle = 0x1F;
constexpr uint8_t kLabel = 0x0B;
constexpr uint8_t kValue = 0x0F;
constexpr uint8_t kWaiting = 0x1E;
constexpr uint8_t kMarker = 0x0E;
constexpr uint8_t kDown = 0x0C;
constexpr uint8_t kReleased = 0x0A;

constexpr int kRingTop = 10; // first of the 16 rows of the ring
constexpr int kKeysTop = 29; // first of the 16 rows of the key states

// What GetKey gave so far, newest last: the characters and the stroke values.
constexpr int kHistory = 24;
// Holds 72 characters and the terminator, as wide on screen as 24 stroke values at three columns
// each.
char typed[kHistory * 3 + 1];
uint8_t taken[kHistory];
int typed_count = 0;
int taken_count = 0;

void text(int x, int y, const char* s, uint8_t attribute) {
    put_text(x, y, s, 80, attribute);
}

// Reads the global scan_key, so it must run before the next GetKey. A stroke without a character
// enters only the stroke history.
void remember(uint16_t character) {
    if (taken_count == kHistory) {
        for (int i = 1; i < kHistory; ++i)
            taken[i - 1] = taken[i];
        --taken_count;
    }
    taken[taken_count++] = scan_key;
    if (character == 0) return;
    // When full, the oldest character drops out: the count goes from 72 to 71, the new character
    // lands at 71 and the terminator stays at 72.
    if (typed_count == int(sizeof typed) - 1) {
        for (int i = 1; i < typed_count; ++i)
            typed[i - 1] = typed[i];
        --typed_count;
    }
    typed[typed_count++] = char(character);
    typed[typed_count] = '\0';
}

void paint_frame() {
    fill_cells(1, 1, 80, ' ', kTitle);
    text(2, 1, "Keyboard handler tables", kTitle);
    text(60, 1, "Type keys, Esc ends", kTitle);
    text(1, 8, "KEYBUFFER", kLabel);
    text(12, 8, "T tail  H head  = both (empty)  bright: waiting", kPlain);
    text(1, 27, "Key states by index", kLabel);
    text(22, 27, "D down  r released  digit: KEYREPEAT", kPlain);
    char line[8];
    for (int column = 0; column < 16; ++column) {
        std::snprintf(line, sizeof line, "%X", column);
        text(7 + column * 3, 9, line, kLabel);
        text(7 + column * 3, 28, line, kLabel);
    }
    for (int row = 0; row < 16; ++row) {
        std::snprintf(line, sizeof line, "%X0:", row);
        text(1, kRingTop + row, line, kLabel);
        text(1, kKeysTop + row, line, kLabel);
    }
}

void paint_counters() {
    char line[96];
    // The cast to eight bits keeps the waiting count right after the head wraps: head 02 and tail
    // FE give 4.
    std::snprintf(line, sizeof line,
                  "KEYHEAD %02X  KEYTAIL %02X  waiting %3u  E0FLAG %02X  keynumpress %3u", KEYHEAD,
                  KEYTAIL, unsigned(uint8_t(KEYHEAD - KEYTAIL)), E0FLAG, keynumpress);
    fill_cells(1, 3, 80, ' ', kPlain);
    text(1, 3, line, kValue);
    std::snprintf(line, sizeof line, "keylast %02X  scan_key %02X  TOASCII[scan_key] %02X", keylast,
                  scan_key, TOASCII[scan_key]);
    fill_cells(1, 4, 80, ' ', kPlain);
    text(1, 4, line, kValue);

    fill_cells(1, 5, 80, ' ', kPlain);
    text(1, 5, "Taken:", kLabel);
    for (int i = 0; i < taken_count; ++i) {
        std::snprintf(line, sizeof line, "%02X", taken[i]);
        text(8 + i * 3, 5, line, kValue);
    }
    fill_cells(1, 6, 80, ' ', kPlain);
    text(1, 6, "Typed:", kLabel);
    text(8, 6, typed, kValue);
}

void paint_ring() {
    char value[4];
    for (int slot = 0; slot < 256; ++slot) {
        const int x = 5 + (slot % 16) * 3, y = kRingTop + slot / 16;
        // A slot waits when its distance from the tail, modulo 256, is below the waiting count.
        // With tail FE and head 02, slot 01 is 3 away and waits; slot 02 is 4 away and does not.
        const bool waiting = uint8_t(slot - KEYTAIL) < uint8_t(KEYHEAD - KEYTAIL);
        char marker = ' ';
        // Equality is tested first, or an empty ring would show only the head's mark.
        if (slot == KEYHEAD && slot == KEYTAIL)
            marker = '=';
        else if (slot == KEYHEAD)
            marker = 'H';
        else if (slot == KEYTAIL)
            marker = 'T';
        put_cell(x, y, uint8_t(marker), kMarker);
        std::snprintf(value, sizeof value, "%02X", KEYBUFFER[slot]);
        put_text(x + 1, y, value, 2, waiting ? kWaiting : kPlain);
    }
}

void paint_keys() {
    char line[96];
    int length = 0;
    length += std::snprintf(line, sizeof line, "Down now:");
    for (int index = 0; index < 256; ++index) {
        const int x = 5 + (index % 16) * 3, y = kKeysTop + index / 16;
        const uint8_t state = key_press[index] ? 'D' : key_release[index] ? 'r' : 0xFA;
        put_cell(x + 1, y, state,
                 key_press[index]     ? kDown
                 : key_release[index] ? kReleased
                                      : kPlain);
        // Only the last decimal digit fits: 12 shows 2 and 10 shows 0, while a blank means zero.
        put_cell(x + 2, y, KEYREPEAT[index] ? uint8_t('0' + (KEYREPEAT[index] % 10)) : ' ', kValue);
        // Each entry takes three characters, so stopping below 92 leaves room for the last one and
        // its terminator.
        if (key_press[index] && length < int(sizeof line) - 4) {
            length +=
                std::snprintf(line + length, sizeof line - std::size_t(length), " %02X", index);
        }
    }
    fill_cells(1, 46, 80, ' ', kPlain);
    text(1, 46, line, kValue);
}

} // namespace

int main() {
    keyboard.install(KeyBoard);
    platform::set_text_mode(platform::kTallRows);
    platform::set_cursor_visible(false);
    paint_frame();
    for (;;) {
        paint_counters();
        paint_ring();
        paint_keys();
        platform::poll_input();
        const uint16_t character = GetKey();
        // Tests scan_key because a stroke can come with character 0 and still belongs in the
        // history.
        if (scan_key != 0) remember(character);
        if (character == kCharEsc) break;
    }
    keyboard.destroy();
    platform::set_text_mode(platform::kStandardRows);
    std::printf("keytables done\n");
    return 0;
}
