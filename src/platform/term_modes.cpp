#include "platform/term_modes.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/term_write.h"

namespace platform {
namespace {

int input_fd = -1;
int output_fd = -1;
bool saved = false;
bool input_changed = false;
termios original{};

// The undo sequence is kept in a plain array so that a signal handler can write it.
char undo[256];
volatile std::size_t undo_length = 0;
bool screen = false;

bool save(int fd) {
    if (!saved) {
        if (tcgetattr(fd, &original) != 0) return false;
        saved = true;
        input_fd = fd;
    }
    return true;
}

} // namespace

bool modes_raw_input(int fd) {
    if (!save(fd)) return false;
    termios raw = original;
    raw.c_iflag &= ~tcflag_t(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    raw.c_oflag &= ~tcflag_t(OPOST);
    raw.c_lflag &= ~tcflag_t(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    raw.c_cflag |= CS8;
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    input_changed = tcsetattr(fd, TCSANOW, &raw) == 0;
    return input_changed;
}

bool modes_console_input(int fd) {
    if (!save(fd)) return false;
    termios cooked = original;
    cooked.c_lflag &= ~tcflag_t(ECHO | ICANON);
    cooked.c_cc[VMIN] = 0;
    cooked.c_cc[VTIME] = 0;
    input_changed = tcsetattr(fd, TCSANOW, &cooked) == 0;
    return input_changed;
}

void modes_enter_screen(int out_fd, bool mouse, int resize_rows, int resize_columns, int old_rows,
                        int old_columns) {
    output_fd = out_fd;
    // Each mode: the sequence that sets it, and the one that undoes it.
    struct Mode {
        const char* set;
        const char* unset;
    };
    // The cursor and autowrap modes go around the alternate screen, not inside it: tmux
    // restores the modes it saved on entering when the alternate screen is left.
    const Mode modes[] = {
        {"\x1b[?25l", "\x1b[?25h"},     // cursor hidden until the program shows it
        {"\x1b[?7l", "\x1b[?7h"},       // no autowrap: the last column stays put
        {"\x1b[?1049h", "\x1b[?1049l"}, // alternate screen
        {"\x1b[?1000h\x1b[?1002h\x1b[?1003h\x1b[?1006h",
         "\x1b[?1006l\x1b[?1003l\x1b[?1002l\x1b[?1000l"}, // mouse: press, drag, motion, SGR
    };
    const std::size_t count = mouse ? 4 : 3;
    char set[256];
    std::size_t set_length = 0, length = 0;
    char resize_undo[32] = "";
    if (resize_rows > 0 && resize_columns > 0) {
        const int n = std::snprintf(set, sizeof set, "\x1b[8;%d;%dt", resize_rows, resize_columns);
        set_length = std::size_t(n);
        std::snprintf(resize_undo, sizeof resize_undo, "\x1b[8;%d;%dt", old_rows, old_columns);
    }
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t n = std::strlen(modes[i].set);
        std::memcpy(set + set_length, modes[i].set, n);
        set_length += n;
    }
    // The undo list, in reverse: colours back to normal first, the size last.
    length = 0;
    const auto add = [&](const char* s) {
        const std::size_t n = std::strlen(s);
        if (length + n < sizeof undo) {
            std::memcpy(undo + length, s, n);
            length += n;
        }
    };
    add("\x1b[0m");
    for (std::size_t i = count; i-- > 0;)
        add(modes[i].unset);
    add(resize_undo);
    undo_length = length;
    screen = true;
    write_all(out_fd, set, set_length);
}

void modes_restore() {
    if (screen) {
        write_all(output_fd, undo, undo_length);
        screen = false;
        // A mouse report already on its way would land in the shell: wait until the
        // input has been quiet for a moment, then drop what came.
        if (input_fd >= 0) {
            char sink[512];
            for (int round = 0; round < 20; ++round) {
                pollfd p{input_fd, POLLIN, 0};
                if (::poll(&p, 1, 30) <= 0) break;
                if (::read(input_fd, sink, sizeof sink) <= 0) break;
            }
        }
    }
    if (input_changed) {
        tcsetattr(input_fd, TCSAFLUSH, &original);
        input_changed = false;
    }
}

void modes_emergency_restore() {
    if (screen) {
        const std::size_t n = undo_length;
        std::size_t done = 0;
        while (done < n) {
            const ssize_t w = ::write(output_fd, undo + done, n - done);
            if (w <= 0) break;
            done += std::size_t(w);
        }
        screen = false;
    }
    if (input_changed) {
        tcsetattr(input_fd, TCSANOW, &original);
        input_changed = false;
    }
}

bool modes_screen_active() {
    return screen;
}

} // namespace platform
