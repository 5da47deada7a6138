#include "platform/terminal/term_modes.h"

#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "platform/terminal/term_write.h"

namespace platform {
namespace {

// Bytes for the terminal in a fixed array, so that a signal handler can write them out.
// An append that does not fit is left out whole.
struct Sequence {
    char bytes[256] = {};
    std::size_t length = 0;
    void add(const char* s) {
        const std::size_t n = std::strlen(s);
        if (n >= sizeof bytes - length) return;
        std::memcpy(bytes + length, s, n);
        length += n;
        bytes[length] = '\0';
    }
};

// Each mode: the sequence that sets it, the one that undoes it, and the undo when the
// terminal had autowrap off before we came. The cursor and autowrap modes are set around
// the alternate screen: tmux restores the modes it saved on entering when the alternate
// screen is left. Autowrap goes off inside it too: konsole keeps it per screen, and its
// alternate screen would wrap at the last column.
struct Mode {
    const char* set;
    const char* unset;
    const char* unset_without_wrap;
};
// Modes that go together share one sequence: a terminal takes a mode list in its order.
constexpr Mode kScreenModes[] = {
    // The cursor hidden until the program shows it; no autowrap: the last column stays put.
    {"\x1b[?25;7l", "\x1b[?7;25h", "\x1b[?25h"},
    {"\x1b[?1049h", "\x1b[?1049l", "\x1b[?1049l"}, // alternate screen
    {"\x1b[?7l", "\x1b[?7h", ""},                  // autowrap, in the alternate screen
    {"\x1b[?1000;1002;1003;1006h", "\x1b[?1006;1003;1002;1000l",
     "\x1b[?1006;1003;1002;1000l"}, // mouse: press, drag, motion, SGR
};
constexpr int kModesWithoutMouse = 3;

// Modes the terminal is asked about, so that the undo gives back what it had. Each is
// asked with DECRQM, without waiting: the query goes out before the mode is set, the
// terminal answers in order and the answer comes in with the keys; the first answer is
// the one to our query, a later one would be stale.
//
// Autowrap (7) is asked about so that a terminal that had it off keeps it off; it is set
// and undone with the screen modes above. xterm by default sends Alt+x as the 8-bit
// character x + 0x80 (in UTF-8, Alt+x is C3 B8), which no decoder can tell from a typed
// letter: Alt+i is é. Modes 1036 (Meta) and 1039 (Alt) make it send Esc before the key
// instead. Many users set them in their resources, and a shell's line editor depends on
// them. Until an answer has come (or from a terminal that does not answer), the undo
// resets them, which is xterm's default.
struct AskedMode {
    int number;
    const char* query;
    const char* set;   // null: set with the screen modes
    const char* reset; // null: undone with the screen modes
    int previous;      // the answer's state; kNoAnswer until it comes
};
constexpr int kNoAnswer = -1;
AskedMode asked_modes[] = {
    {7, "\x1b[?7$p", nullptr, nullptr, kNoAnswer},
    {1036, "\x1b[?1036$p", "\x1b[?1036h", "\x1b[?1036l", kNoAnswer},
    {1039, "\x1b[?1039$p", "\x1b[?1039h", "\x1b[?1039l", kNoAnswer},
};
const AskedMode& autowrap = asked_modes[0];

// Our setting changed the mode only if it was reset (2) or is not known to have been
// set; "set" (1, 3), "always reset" (4) and "unknown mode" (0) need nothing.
bool needs_reset(int previous) {
    return previous == kNoAnswer || previous == 2;
}

// Whether the terminal said it had autowrap off (reset, or reset for good).
bool autowrap_was_off() {
    return autowrap.previous == 2 || autowrap.previous == 4;
}

bool saved = false;
termios original{};
// Read by the fatal-signal path.
volatile sig_atomic_t input_fd = -1;
volatile sig_atomic_t output_fd = -1;
volatile sig_atomic_t input_changed = 0;
volatile sig_atomic_t screen = 0;

// The undo sequence, in two arrays: the one in use is what a signal handler writes; the
// other is rebuilt when an answer changes the undo, and then put in use.
Sequence undo[2];
volatile sig_atomic_t undo_in_use = 0;
int screen_mode_count = 0;
bool alt_escape = false;
bool line_drawing = false;
char resize_undo[32] = "";

// The undo list, in reverse of the setting: colours back to normal first (and the screen
// cleared in them), the size last.
void build_undo() {
    const int next = 1 - undo_in_use;
    Sequence& u = undo[next];
    u = Sequence{};
    u.add("\x1b[0m");
    // Cleared, in the default colours, before the alternate screen is left: where there is
    // none (GNU screen by default, the Linux console) the form would stay and what comes
    // next would start in its last cell. Where there is one, it is left blank and the
    // terminal's own screen comes back as it was.
    u.add("\x1b[H\x1b[2J");
    if (line_drawing) u.add("\x1b(B");
    for (int i = screen_mode_count; i-- > 0;)
        u.add(autowrap_was_off() ? kScreenModes[i].unset_without_wrap : kScreenModes[i].unset);
    if (alt_escape) {
        for (int i = int(std::size(asked_modes)); i-- > 0;) {
            const AskedMode& m = asked_modes[i];
            if (m.reset && needs_reset(m.previous)) u.add(m.reset);
        }
    }
    u.add(resize_undo);
    std::atomic_signal_fence(std::memory_order_release);
    undo_in_use = next;
}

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

void modes_enter_screen(int out_fd, bool mouse, bool alt, int resize_rows, int resize_columns,
                        int old_rows, int old_columns) {
    output_fd = out_fd;
    Sequence set;
    resize_undo[0] = '\0';
    if (resize_rows > 0 && resize_columns > 0) {
        char resize[32];
        std::snprintf(resize, sizeof resize, "\x1b[8;%d;%dt", resize_rows, resize_columns);
        set.add(resize);
        std::snprintf(resize_undo, sizeof resize_undo, "\x1b[8;%d;%dt", old_rows, old_columns);
    }
    alt_escape = alt;
    for (AskedMode& m : asked_modes) {
        m.previous = kNoAnswer;
        if (!alt) continue;
        set.add(m.query);
        if (m.set) set.add(m.set);
    }
    screen_mode_count = mouse ? int(std::size(kScreenModes)) : kModesWithoutMouse;
    for (int i = 0; i < screen_mode_count; ++i)
        set.add(kScreenModes[i].set);
    build_undo();
    screen = 1;
    write_all(out_fd, set.bytes, set.length);
}

void modes_use_line_drawing(bool used) {
    line_drawing = used;
}

void modes_note_report(int mode, int state) {
    if (!screen || !alt_escape) return;
    for (AskedMode& m : asked_modes) {
        if (m.number != mode || m.previous != kNoAnswer) continue;
        m.previous = state;
        build_undo();
    }
}

void modes_restore() {
    if (screen) {
        const Sequence& u = undo[undo_in_use];
        write_all(output_fd, u.bytes, u.length);
        screen = 0;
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
        input_changed = 0;
    }
}

void modes_emergency_restore() {
    if (screen) {
        const Sequence& u = undo[undo_in_use];
        write_all(output_fd, u.bytes, u.length);
        screen = 0;
    }
    if (input_changed) {
        tcsetattr(input_fd, TCSANOW, &original);
        input_changed = 0;
    }
}

const char* modes_undo_sequence() {
    return undo[undo_in_use].bytes;
}

} // namespace platform
