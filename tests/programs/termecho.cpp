// A test program for the terminal layer: paints every code page 437 character and every
// attribute, and echoes the keys and mouse events it receives, on the screen and as
// lines in the file named by ECHO_LOG. Alt+Q ends it.
#include <cstdio>
#include <cstdlib>

#include "input/keyboard.h"
#include "input/mouse.h"
#include "platform/machine/keycodes.h"
#include "platform/machine/keys.h"
#include "platform/machine/video.h"
#include "toolkit/base/screen.h"

namespace {

// Stays null when ECHO_LOG is unset or its file cannot be opened; the lines then appear on the
// screen only.
FILE* log_out = nullptr;
// Offset of the next line from row 22: 0 to 26 while rows are free, 27 once row 48 is taken.
int next_line = 0;

// Adds a line to rows 22 to 48 and to the log. When next_line is 27, rows 23 to 48 are copied up
// one row, top first so that each row is read before it is overwritten, and the new text goes to
// row 48.
void say(const char* text) {
    const int first = 22, last = 48;
    if (next_line > last - first) {
        for (int y = first; y < last; ++y) {
            for (int x = 1; x <= 80; ++x)
                put_cell(x, y, cell_char(x, y + 1), cell_attr(x, y + 1));
        }
        next_line = last - first;
    }
    fill_cells(1, first + next_line, 80, ' ', 0x07);
    put_text(1, first + next_line, text, 80, 0x0F);
    ++next_line;
    if (log_out) {
        std::fprintf(log_out, "%s\n", text);
        // Whoever follows the file sees each line at once, while the program still runs.
        std::fflush(log_out);
    }
}

void paint_tables() {
    put_text(1, 1, "Every character:", 80, 0x0E);
    put_text(40, 1, "Every attribute:", 80, 0x0E);
    for (int i = 0; i < 256; ++i) {
        // Sixteen to a row with a blank column between: character 178 lands at column 6, row 14,
        // and attribute 178 at columns 44 and 45 of that row.
        put_cell(2 + (i % 16) * 2, 3 + i / 16, uint8_t(i), 0x07);
        put_cell(40 + (i % 16) * 2, 3 + i / 16, 'A' + (i % 26), uint8_t(i));
        put_cell(41 + (i % 16) * 2, 3 + i / 16, 'a' + (i % 26), uint8_t(i));
    }
    put_text(1, 20, "Keys and mouse (Alt+Q ends):", 80, 0x0E);
}

} // namespace

int main() {
    if (const char* path = std::getenv("ECHO_LOG")) log_out = std::fopen(path, "w");
    // The lines go down to row 48 and the position to row 50, so 25 rows would not hold them.
    platform::set_text_mode(50);
    platform::set_cursor_visible(false);
    paint_tables();
    say("READY");
    int last_x = -1, last_y = -1;
    char line[128];
    for (;;) {
        keyboard.check();
        const int event = mouse.check(0);
        if (keyboard.key_char || keyboard.key_code) {
            const uint8_t flags = platform::bios_shift_flags();
            std::snprintf(line, sizeof line, "KEY char=%d code=0x%02X shift=%d ctrl=%d alt=%d",
                          keyboard.key_char, keyboard.key_code, (flags & platform::kShiftAny) != 0,
                          (flags & platform::kCtrl) != 0, (flags & platform::kAlt) != 0);
            say(line);
            // Tested after say, so that Alt+Q itself is still logged.
            if (keyboard.get_alt_key(scan_of_letter('Q'))) break;
        }
        for (int button = 1; button <= 2; ++button) {
            const int other = mouse.get_event(button);
            if (other) {
                std::snprintf(line, sizeof line, "MOUSE %s button=%d x=%d y=%d",
                              other == kMousePress ? "press" : "release", button, mouse.buttonx(),
                              mouse.buttony());
                say(line);
            }
        }
        if (event) {
            std::snprintf(line, sizeof line, "MOUSE %s button=0 x=%d y=%d",
                          event == kMousePress ? "press" : "release", mouse.buttonx(),
                          mouse.buttony());
            say(line);
        }
        if (mouse.x() != last_x || mouse.y() != last_y) {
            last_x = mouse.x();
            last_y = mouse.y();
            std::snprintf(line, sizeof line, "POS x=%d y=%d buttons=%d", last_x, last_y,
                          mouse.button_status());
            // Row 50 is rewritten in place, outside the rows say scrolls; the log still gets a
            // line for each change.
            fill_cells(1, 50, 80, ' ', 0x70);
            put_text(1, 50, line, 80, 0x70);
            if (log_out) {
                std::fprintf(log_out, "%s\n", line);
                std::fflush(log_out);
            }
        }
    }
    platform::set_text_mode(25);
    std::printf("termecho done\n");
    return 0;
}
