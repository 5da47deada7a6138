// The terminal backend: shows the text buffer on the user's terminal and turns what the
// terminal sends into keys and mouse reports (term_backend.h says which of its files does
// what). This one holds what the backend learns of the terminal from the environment, and
// the taking over and giving back: it touches the terminal only once the program switches
// to the tall mode or paints, and gives it back on every way out, a suspension and the
// signals that end the program included.
#include <errno.h> // program_invocation_short_name
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/terminal/terminal.h"

#include "platform/machine/screen_size.h"
#include "platform/terminal/term_backend.h"
#include "platform/terminal/term_environment.h"
#include "platform/terminal/term_locale.h"
#include "platform/terminal/term_modes.h"
#include "platform/terminal/term_signals.h"
#include "platform/terminal/term_write.h"

namespace platform {
namespace {

std::string term_name() {
    const char* t = std::getenv("TERM");
    return t ? t : "";
}

bool term_unusable(const std::string& term) {
    return term.empty() || term == "dumb" || term == "unknown";
}

[[noreturn]] void refuse(const char* why) {
    std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, why);
    std::exit(0); // the program's status for a fatal error
}

} // namespace

uint64_t TerminalBackend::now_ms() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * 1000 + uint64_t(ts.tv_nsec) / 1000000;
}

// The rest of what the terminal can do is found as it is taken over, the command line's
// choices known by then.
TerminalBackend::TerminalBackend() {
    linux_console_ = term_name() == "linux";
    caps_.utf8 = locale_uses_utf8();
}

void TerminalBackend::mode_changed(int rows) {
    screen_ = screen_view();
    // The terminal's content stays known: the next frame is drawn over the last one.
    if (rows == kStandardRows) {
        release();
    } else {
        take_over();
    }
}

void TerminalBackend::release() {
    if (active_ || console_) modes_restore();
    active_ = false;
    console_ = false;
    have_last_ = false;
}

void TerminalBackend::take_over() {
    if (active_ || dead_) return;
    if (!isatty(out_fd_)) refuse("standard output is not a terminal; the editor needs one");
    const TermEnvironment env = read_environment();
    if (term_unusable(env.term)) {
        refuse("the terminal type (TERM) cannot show a full-screen display");
    }
    // The command line's choices are known by now.
    const DisplayChoices& choices = display_choices();
    caps_.colours = terminal_colours(env, choices.palette);
    caps_.repeat = terminal_repeats(env);
    // GNU screen erases in the default background unless told otherwise; tmux
    // inside it (or it inside tmux) erases in the pen's.
    caps_.erase = !in_gnu_screen(env);
    open_input();
    // The Linux console in its Unicode mode (the usual one) shows UTF-8 whatever the
    // locale says, and would ignore the line-drawing set.
    if (linux_console_ && console_in_unicode_mode(out_fd_)) caps_.utf8 = true;
    signals_install();
    modes_raw_input(in_fd_);
    caps_.raw_output = output_unprocessed();
    query_size();
    // The terminal stays the size its user made it, and the view fits it; only when asked
    // is it asked to grow (xterm and the VTE terminals do, and shrink back at the end;
    // multiplexers and the console cannot).
    int ask_rows = 0, ask_columns = 0;
    const int rows = screen_.rows;
    if (choices.ask_size && (view_.rows < rows || view_.columns < kScreenColumns) &&
        !linux_console_ && !env.tmux && !env.gnu_screen) {
        ask_rows = std::max(view_.rows, rows);
        ask_columns = std::max(view_.columns, kScreenColumns);
    }
    // The Linux console sends Alt as Esc already, and would print part of a mode query.
    // A multiplexer reads the keys from the terminal outside it itself: the modes would
    // not reach that terminal.
    const bool alt_modes = !linux_console_ && !in_multiplexer(env);
    const bool mouse = screen_.mouse && !linux_console_;
    // GNU screen holds a lone Esc while any mouse tracking mode is on (9 and 1000 to 1003
    // alike; maptimeout does not govern it) and sends it with the next key. Where tmux's
    // variable is set too, one runs inside the other, and the inner one answers CSI > c:
    // screen as 83, tmux as 84.
    ask_kind_ = mouse && env.gnu_screen && in_multiplexer(env);
    decoder_.set_escape_held(ask_kind_ && !env.tmux);
    modes_use_line_drawing(!caps_.utf8);
    modes_enter_screen(out_fd_, mouse, alt_modes, ask_rows, ask_columns, view_.rows,
                       view_.columns);
    if (ask_kind_ && env.tmux) write_all(out_fd_, "\x1b[>c", 4);
    add_exit_hook();
    active_ = true;
    console_ = false;
    have_last_ = false;
    view_.row = view_.column = 0;
}

void TerminalBackend::add_exit_hook() {
    if (exit_hook_) return;
    std::atexit([] { release_display(); });
    exit_hook_ = true;
}

// Line feeds and carriage returns are moves only while output processing is off (the
// raw mode turns it off on the input's terminal, which is nearly always ours too).
bool TerminalBackend::output_unprocessed() const {
    termios t{};
    return ::tcgetattr(out_fd_, &t) == 0 && !(t.c_oflag & OPOST);
}

void TerminalBackend::query_size() {
    winsize ws{};
    if (::ioctl(out_fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
        view_.rows = ws.ws_row;
        view_.columns = ws.ws_col;
    } else {
        view_.rows = screen_.rows;
        view_.columns = kScreenColumns;
    }
}

void TerminalBackend::take_signals() {
    const uint32_t bits = signals_take();
    if (bits == 0) return;
    if (bits & kSigQuit) quit_requested();
    if (bits & kSigSuspend) {
        const bool was_active = active_;
        release();
        signals_suspend_self(); // returns once continued
        if (was_active) take_over();
    }
    if (bits & (kSigResize | kSigContinue)) {
        query_size();
        have_last_ = false; // the terminal's content is not known any more
    }
}

Backend* make_terminal_backend() {
    static TerminalBackend terminal;
    return &terminal;
}

bool terminal_has_mouse() {
    const std::string term = term_name();
    return !term_unusable(term) && term != "linux";
}

} // namespace platform
