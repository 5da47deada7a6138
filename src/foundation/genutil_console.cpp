// Console queries, centred output, yes/no and line input, and the command dispatcher.
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>

#include "foundation/genutil.h"
#include "platform/machine/keycodes.h"
#include "platform/machine/keys.h"
#include "platform/machine/video.h"

namespace {

// A formatted line for the centred output: 101 characters, cut beyond.
constexpr std::size_t kLineRoom = 101 + 1;

// Writes `text` on row `y`, centred on the screen's width. A text wider than the screen
// starts in column 1 rather than left of it.
void write_centred(const short y, const char* text) {
    const int length = int(std::strlen(text));
    int x = (get_screenwidth() - length) / 2 + 1;
    if (x < 1) x = 1;
    platform::set_cursor_position(x, y);
    platform::console_write(text, std::size_t(length));
}

// The attribute byte of the cell at column x, row y of the shown screen; 0 off it.
int cell_attribute(const short x, const short y) {
    if (x < 1 || x > platform::kScreenColumns || y < 1 || y > platform::text_mode_rows()) return 0;
    const std::size_t cell = std::size_t(y - 1) * platform::kScreenColumns + std::size_t(x - 1);
    return platform::text_buffer()[cell * 2 + 1];
}

// One key from the console. A key without a character arrives as 0 and its extended
// code; the code is taken here as well, so that it is never mistaken for a character
// (Alt+2 sends the code of "y"). Such a key gives 0.
int read_key() {
    const int c = platform::dos_getch();
    if (c == 0) {
        platform::dos_getch();
        return 0;
    }
    return c;
}

// Waits for one of `answers` (letters in either case) and returns its place in them;
// other keys are passed over.
short read_answer(const char* answers) {
    for (;;) {
        const char typed = lower_ascii(char(read_key()));
        const char* found = typed != 0 ? std::strchr(answers, typed) : nullptr;
        if (found) return short(found - answers);
    }
}

// y (0), n (1), Esc (2) and, for get_yesnoall, a (3).
const char yes_no_esc[] = {'y', 'n', char(kCharEsc), '\0'};
const char yes_no_esc_all[] = {'y', 'n', char(kCharEsc), 'a', '\0'};

bool same_start_ignoring_case(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b) {
        if (lower_ascii(*a) != lower_ascii(*b)) return false;
    }
    return true;
}

} // namespace

// ---- Queries --------------------------------------------------------------------------

short get_screenheight() {
    return short(platform::text_mode_rows());
}
short get_screenwidth() {
    return short(platform::kScreenColumns);
}
short get_textattr() {
    return short(platform::console_attribute() & 0xFF);
}
short get_text_color() {
    return short(get_textattr() & 0x0F);
}
short get_back_color() {
    return short((get_textattr() >> 4) & 0x0F);
}
short get_char_textcolor(const short x, const short y) {
    return short(cell_attribute(x, y) & 0x0F);
}
short get_char_backcolor(const short x, const short y) {
    return short((cell_attribute(x, y) >> 4) & 0x0F);
}

short w_strlen(const char* text) {
    if (!text) return 0;
    int widest = 0, width = 0;
    for (const char* p = text; *p; ++p) {
        if (*p == '\n') {
            width = 0;
        } else if (++width > widest) {
            widest = width;
        }
    }
    return short(widest > SHRT_MAX ? SHRT_MAX : widest);
}

short w_strhgt(const char* text) {
    if (!text || !*text) return 0;
    int lines = 1;
    for (const char* p = text; *p; ++p)
        lines += *p == '\n';
    return short(lines > SHRT_MAX ? SHRT_MAX : lines);
}

// ---- Centred output -------------------------------------------------------------------

void cprintf_centxy(const short y, const char* format, ...) {
    if (!format) return;
    char line[kLineRoom];
    ZQ_FORMAT_ARGS(line, format);
    const short rows = get_screenheight();
    write_centred(short(rows / 2 + y + (rows <= platform::kStandardRows ? 1 : 0)), line);
}

void cprintf_cent(const short y, const char* format, ...) {
    if (!format) return;
    char line[kLineRoom];
    ZQ_FORMAT_ARGS(line, format);
    write_centred(short(get_screenheight() / 2 + y), line);
}

void cprintf_centx(const short y, const char* format, ...) {
    if (!format) return;
    char line[kLineRoom];
    ZQ_FORMAT_ARGS(line, format);
    write_centred(y, line);
}

void printf_centx(const char* format, ...) {
    if (!format) return;
    char line[kLineRoom];
    ZQ_FORMAT_ARGS(line, format);
    const int length = int(std::strlen(line));
    int x = (platform::kScreenColumns - length) / 2 + 1;
    if (x < 1) x = 1;
    // Only the place changes, never what the row already shows. On a terminal the cursor
    // goes back to the row's start and forward to the column (CSI n C moves, it does not
    // write); a file or a pipe has no cursor, so blanks lead the text from where the
    // output stands.
    if (isatty(fileno(stdout))) {
        std::fputc('\r', stdout);
        if (x > 1) std::printf("\x1b[%dC", x - 1);
        std::fputs(line, stdout);
    } else {
        std::printf("%*s%s", x - 1, "", line);
    }
}

// ---- Input ----------------------------------------------------------------------------

short get_yesno() {
    return read_answer(yes_no_esc);
}

boolean console_yes_no(const char* question) {
    std::printf("%s", question);
    std::fflush(stdout);
    const bool yes = read_answer("yn") == 0;
    std::printf("\n");
    std::fflush(stdout);
    return yes;
}

short get_yesnoall() {
    return read_answer(yes_no_esc_all);
}

boolean get_line(char* buffer, const short max) {
    if (!buffer) return false;
    const int x = platform::cursor_x(), y = platform::cursor_y();
    buffer[0] = 0;
    for (;;) {
        platform::set_cursor_position(x, y);
        const std::size_t length = std::strlen(buffer);
        platform::console_write(buffer, length);
        const int after_x = platform::cursor_x(), after_y = platform::cursor_y();
        platform::console_write(" ", 1); // wipes a character just taken back
        platform::set_cursor_position(after_x, after_y);
        const int c = read_key();
        // The buffer holds `max` + 1 bytes: a character beyond that is never stored.
        if (c >= 32 && c <= 126 && length < std::size_t(max > 0 ? max : 0)) {
            chrcat(buffer, char(c));
        } else if (c == kCharBackspace && length > 0) {
            buffer[length - 1] = 0;
        }
        if (std::strlen(buffer) >= std::size_t(max > 0 ? max : 0) || c == kCharEsc) return false;
        if (c == kCharEnter) return true;
    }
}

boolean parse_command(char* line, COMMAND_TYPE* commands) {
    if (!line || !*line || !commands) return false;
    char* typed = lstrip(line);
    rstrip(line);
    if (!*typed) return false;
    for (COMMAND_TYPE* row = commands; row->cmd_name && row->cmd_func; ++row) {
        if (!same_start_ignoring_case(typed, row->cmd_name)) continue;
        char* blank = std::strchr(typed, ' ');
        row->cmd_func(blank ? lstrip(blank + 1) : nullptr);
        return true;
    }
    std::printf("\n   Possible commands are...");
    for (COMMAND_TYPE* row = commands; row->cmd_name && row->cmd_func; ++row) {
        std::printf("\n      %s", row->cmd_name);
    }
    return false;
}
