// The terminal backend's poll point and input: what the terminal sends is polled for,
// read, decoded into keys, mouse reports and wheel turns, and delivered to the machine.
//
// The program polls the keyboard and the mouse every turn and never sleeps; this backend
// decides when it waits. A poll that finds the program idle (nothing arrived or taken
// since the poll before: poll.cpp) shows the frame and blocks in one poll() on the
// terminal and the signal pipe. Busy polls make no system call (but for a look at the
// terminal every 40 ms while a backlog is worked off), so a typed key costs poll, read
// and write. Input that streams in (a paste, keys sent by a program) costs one more poll
// within 40 ms of the last frame, to take what came meanwhile in before showing anything.
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "platform/terminal/term_backend.h"
#include "platform/terminal/term_modes.h"
#include "platform/terminal/term_signals.h"

#ifndef TIOCLINUX
#define TIOCLINUX 0x541C
#endif

namespace platform {

void TerminalBackend::pump(int idle_polls) {
    screen_ = screen_view();
    take_signals();
    watch();
    if (!active_) console_input();
    const int sleep_from = input_waiting() ? kIdlePollsWithInputWaiting : kIdlePollsBeforeSleep;
    if (idle_polls >= sleep_from) {
        wait_for_input();
    } else if (input_waiting() && now_ms() - checked_ms_ >= kBacklogLookMs) {
        // A backlog being worked off: show where the program is now and then, and
        // take in what came meanwhile, signals included.
        present();
        read_input(0);
    }
    take_signals();
    expire_escape();
}

// Idle: show the frame and sleep until the terminal or a signal wakes us (or a lone
// Esc has waited long enough to count as the key). Keys typed ahead cost one frame:
// while input streams in (a paste, keys sent by a program) and shortly after a frame,
// what already waits is taken in before anything is shown. Typed keys come tens of
// milliseconds apart, and that look would find nothing.
void TerminalBackend::wait_for_input() {
    if (streaming_ && now_ms() - presented_ms_ < kTypeaheadFrameMs && read_input(0)) return;
    present();
    read_input(decoder_.pending() ? decoder_.timeout_ms(now_ms()) : -1);
}

void TerminalBackend::open_input() {
    if (in_fd_ >= 0) return;
    in_fd_ = isatty(0) ? 0 : ::open("/dev/tty", O_RDWR | O_CLOEXEC);
    if (in_fd_ < 0) in_fd_ = 0;
}

// Keys asked for before the screen is taken over (a console question) are read
// without echo, in the terminal's normal output mode.
void TerminalBackend::console_input() {
    open_input();
    if (console_ || !isatty(in_fd_)) return;
    console_ = modes_console_input(in_fd_);
    if (console_) add_exit_hook();
}

// Waits up to `timeout` ms (-1: without end) for the terminal or the signal pipe, and
// reads what the terminal sent. Returns whether anything came.
bool TerminalBackend::read_input(int timeout) {
    pollfd fds[2] = {{in_fd_, POLLIN, 0}, {signals_fd(), POLLIN, 0}};
    const nfds_t count = fds[1].fd >= 0 ? 2 : 1;
    const int ready = ::poll(fds, count, timeout);
    checked_ms_ = now_ms();
    // Interrupted by a signal: the caller takes it.
    if (ready <= 0) return false;
    if (count == 2 && (fds[1].revents & POLLIN)) signals_drain();
    if (fds[0].revents & POLLIN) return read_terminal(fds[0].revents);
    if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) input_gone();
    return false;
}

// Reads what is there: a short read has taken it all.
bool TerminalBackend::read_terminal(short revents) {
    bool got = false;
    for (;;) {
        uint8_t bytes[4096];
        const ssize_t n = ::read(in_fd_, bytes, sizeof bytes);
        if (n > 0) {
            if (!got) {
                streaming_ = checked_ms_ - received_ms_ < kStreamGapMs;
                received_ms_ = checked_ms_;
            }
            decode(bytes, std::size_t(n));
            got = true;
            if (std::size_t(n) < sizeof bytes) return true;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // A terminal that hung up reads as its end, or as an error for ever.
        if (n == 0 && (!isatty(in_fd_) || (revents & POLLHUP))) input_gone();
        if (n < 0 && errno != EAGAIN) input_gone();
        return got;
    }
}

// The terminal hung up, or input ended for good: no key can come any more, so end
// as a quit request would.
[[noreturn]] void TerminalBackend::input_gone() {
    dead_ = true;
    quit_requested();
}

void TerminalBackend::decode(const uint8_t* bytes, std::size_t n) {
    if (linux_console_) decoder_.set_modifiers(console_modifiers());
    events_.clear();
    decoder_.feed(bytes, n, checked_ms_, events_); // read just after the look
    deliver();
}

void TerminalBackend::expire_escape() {
    if (!decoder_.pending()) return;
    events_.clear();
    decoder_.expire(now_ms(), events_);
    deliver();
}

// The Linux console tells the real state of Shift, Ctrl and Alt.
uint8_t TerminalBackend::console_modifiers() const {
    char state = 6;
    if (::ioctl(in_fd_, TIOCLINUX, &state) != 0) return 0;
    uint8_t flags = 0;
    if (state & 0x01) flags |= kShiftLeft;
    if (state & 0x04) flags |= kCtrl;
    if (state & 0x0A) flags |= kAlt; // Alt and AltGr
    return flags;
}

void TerminalBackend::deliver() {
    for (const InputEvent& e : events_) {
        switch (e.kind) {
        case InputEvent::Key: deliver_key(e.key); break;
        case InputEvent::Mouse: deliver_mouse(e.mouse); break;
        case InputEvent::Wheel:
            view_ = scroll_view(view_, e.wheel * 3, e.horizontal, screen_.rows);
            wheeled_ = true;
            break;
        case InputEvent::ModeReport: modes_note_report(e.mode, e.mode_state); break;
        case InputEvent::TerminalKind:
            if (ask_kind_) decoder_.set_escape_held(e.mode == 83);
            break;
        }
    }
}

// The wheel may have taken the view away from the focused widget: a key brings it
// back, so that what the key does is seen.
void TerminalBackend::deliver_key(const KeyStroke& key) {
    if (wheeled_) {
        wheeled_ = false;
        const CellArea focus = screen_.focus.area;
        if (!focus.empty() && !shown_view_.shows(focus)) {
            view_ = clamp_view(bring_into_view(view_, focus), screen_.rows);
        }
    }
    platform::deliver_key(key);
}

// Mouse reports are cells of what the terminal shows: the view last presented, whose
// pinned rows stand for theirs.
void TerminalBackend::deliver_mouse(MouseEvent m) {
    m.column = int16_t(m.column + shown_view_.column);
    m.row = int16_t(shown_view_.screen_row(m.row));
    platform::deliver_mouse(m);
}

} // namespace platform
