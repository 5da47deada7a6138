// The terminal backend: shows the text buffer on the user's terminal and turns what the
// terminal sends into keys and mouse reports. It touches the terminal only once the
// program switches to the tall mode or paints, and gives it back on every way out.
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/keys.h"
#include "platform/mousedrv.h"
#include "platform/term_decode.h"
#include "platform/term_modes.h"
#include "platform/term_render.h"
#include "platform/term_signals.h"
#include "platform/video.h"

#ifndef TIOCLINUX
#define TIOCLINUX 0x541C
#endif

namespace platform {
namespace {

uint64_t now_ms() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * 1000 + uint64_t(ts.tv_nsec) / 1000000;
}

std::string term_name() {
    const char* t = std::getenv("TERM");
    return t ? t : "";
}

bool term_unusable(const std::string& term) {
    return term.empty() || term == "dumb" || term == "unknown";
}

bool starts_with(const std::string& s, const char* prefix) {
    return s.compare(0, std::strlen(prefix), prefix) == 0;
}

// Terminals that know only the eight colours draw bright foregrounds in bold.
int colour_count(const std::string& term) {
    if (term == "linux" || term == "vt100" || term == "vt220" || term == "ansi" ||
        term == "xterm-color" || term == "cons25") {
        return std::getenv("COLORTERM") && term != "linux" ? 16 : 8;
    }
    return 16;
}

[[noreturn]] void refuse(const char* why) {
    std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, why);
    std::exit(0); // the program's status for a fatal error
}

void write_all(int fd, const std::string& data, bool& dead) {
    std::size_t done = 0;
    while (done < data.size() && !dead) {
        const ssize_t w = ::write(fd, data.data() + done, data.size() - done);
        if (w > 0) {
            done += std::size_t(w);
        } else if (w < 0 && errno == EINTR) {
            continue;
        } else if (w < 0 && errno == EAGAIN) {
            pollfd p{fd, POLLOUT, 0};
            ::poll(&p, 1, 100);
        } else {
            dead = true; // the terminal is gone
        }
    }
}

class TerminalBackend : public Backend {
  public:
    TerminalBackend() {
        const std::string term = term_name();
        linux_console_ = term == "linux";
        colours_.colours = colour_count(term);
    }

    void pump(int idle_polls) override {
        // While keys typed ahead wait to be read, the screen is about to change again:
        // show it only now and then, as curses does, so a burst of keys costs one frame.
        const uint64_t now = now_ms();
        if (!input_pending() || now - presented_ms_ >= kTypeaheadFrameMs) {
            present();
            presented_ms_ = now;
        }
        take_signals();
        if (!active_) {
            console_input(idle_polls);
            return;
        }
        bool got = read_input(0);
        if (!got && idle_polls >= kIdlePollsBeforeSleep) {
            // Nothing for a while: sleep until the terminal or a signal wakes us (or a
            // lone Esc has waited long enough to count as the key).
            present();
            got = read_input(decoder_.timeout_ms(now_ms()));
            take_signals();
        }
        expire_escape();
    }

    void present() override {
        if (!active_) {
            if (!screen_painted()) return;
            take_over();
        }
        if (dead_) return;
        follow_cursor();
        if (unchanged()) return;
        build_frame(frame_);
        out_.clear();
        if (!have_last_) out_ += "\x1b[0m\x1b[2J";
        render_frame(have_last_ ? &last_ : nullptr, frame_, colours_, out_);
        if (!out_.empty()) write_all(out_fd_, out_, dead_);
        std::swap(last_, frame_);
        have_last_ = true;
        remember();
    }

    void mode_changed(int rows) override {
        if (rows == kStandardRows) {
            release();
        } else {
            take_over();
            have_last_ = false;
        }
    }

    void release() override {
        if (active_ || console_) modes_restore();
        active_ = false;
        console_ = false;
        have_last_ = false;
    }

  private:
    // Whether the program has written anything into the shown rows since the buffer was
    // last blanked.
    bool screen_painted() const {
        const uint8_t* cell = text_buffer();
        const std::size_t n = std::size_t(text_mode_rows()) * kScreenColumns;
        for (std::size_t i = 0; i < n; ++i) {
            if (cell[i * 2] != ' ' || cell[i * 2 + 1] != 0x07) return true;
        }
        return false;
    }

    void take_over() {
        if (active_ || dead_) return;
        if (!isatty(out_fd_)) refuse("standard output is not a terminal; the editor needs one");
        const std::string term = term_name();
        if (term_unusable(term)) {
            refuse("the terminal type (TERM) cannot show a full-screen display");
        }
        open_input();
        signals_install();
        modes_raw_input(in_fd_);
        query_size();
        int ask_rows = 0, ask_columns = 0;
        const int rows = text_mode_rows();
        // xterm can be asked to grow; multiplexers and the console cannot.
        if ((term_rows_ < rows || term_columns_ < kScreenColumns) && starts_with(term, "xterm") &&
            !std::getenv("TMUX") && !std::getenv("STY")) {
            ask_rows = term_rows_ < rows ? rows : term_rows_;
            ask_columns = term_columns_ < kScreenColumns ? kScreenColumns : term_columns_;
        }
        // The Linux console sends Alt as Esc already, and would print part of a mode query.
        modes_enter_screen(out_fd_, mouse_driver_present() && !linux_console_, !linux_console_,
                           ask_rows, ask_columns, term_rows_, term_columns_);
        if (!exit_hook_) {
            std::atexit([] { release_display(); });
            exit_hook_ = true;
        }
        active_ = true;
        console_ = false;
        have_last_ = false;
        view_row_ = view_column_ = 0;
    }

    void open_input() {
        if (in_fd_ >= 0) return;
        in_fd_ = isatty(0) ? 0 : ::open("/dev/tty", O_RDWR | O_CLOEXEC);
        if (in_fd_ < 0) in_fd_ = 0;
    }

    void query_size() {
        winsize ws{};
        if (::ioctl(out_fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
            term_rows_ = ws.ws_row;
            term_columns_ = ws.ws_col;
        } else {
            term_rows_ = text_mode_rows();
            term_columns_ = kScreenColumns;
        }
    }

    // Keys asked for before the screen is taken over (a console question): read without
    // echo, in the terminal's normal output mode.
    void console_input(int idle_polls) {
        open_input();
        if (!console_ && isatty(in_fd_)) {
            console_ = modes_console_input(in_fd_);
            if (console_ && !exit_hook_) {
                std::atexit([] { release_display(); });
                exit_hook_ = true;
            }
        }
        if (!read_input(0) && idle_polls >= kIdlePollsBeforeSleep) {
            read_input(decoder_.timeout_ms(now_ms()));
        }
        expire_escape();
    }

    // Reads what the terminal has sent, waiting up to `timeout` ms (-1: without end) for
    // the first byte. Returns whether anything came.
    bool read_input(int timeout) {
        pollfd fds[2] = {{in_fd_, POLLIN, 0}, {signals_fd(), POLLIN, 0}};
        const nfds_t count = fds[1].fd >= 0 ? 2 : 1;
        bool got = false;
        for (;;) {
            const int ready = ::poll(fds, count, got ? 0 : timeout);
            if (ready < 0 && errno == EINTR) {
                if (timeout != 0) break; // a signal: handle it at once
                continue;
            }
            if (ready <= 0) break;
            if (fds[0].revents & POLLIN) {
                uint8_t bytes[4096];
                const ssize_t n = ::read(in_fd_, bytes, sizeof bytes);
                if (n > 0) {
                    decode(bytes, std::size_t(n));
                    got = true;
                    continue;
                }
                if (n == 0 && !isatty(in_fd_)) input_gone();
                // A terminal that hung up answers reads with an error for ever.
                if (n < 0 && errno != EAGAIN && errno != EINTR) input_gone();
            } else if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
                input_gone();
            }
            break;
        }
        return got;
    }

    // The terminal hung up, or input ended for good: no key can come any more, so end
    // as a quit request would.
    [[noreturn]] void input_gone() {
        dead_ = true;
        quit_requested();
    }

    void decode(const uint8_t* bytes, std::size_t n) {
        if (linux_console_) decoder_.set_modifiers(console_modifiers());
        events_.clear();
        decoder_.feed(bytes, n, now_ms(), events_);
        deliver();
    }

    void expire_escape() {
        if (!decoder_.pending()) return;
        events_.clear();
        decoder_.expire(now_ms(), events_);
        deliver();
    }

    // The Linux console tells the real state of Shift, Ctrl and Alt.
    uint8_t console_modifiers() const {
        char state = 6;
        if (::ioctl(in_fd_, TIOCLINUX, &state) != 0) return 0;
        uint8_t flags = 0;
        if (state & 0x01) flags |= kShiftLeft;
        if (state & 0x04) flags |= kCtrl;
        if (state & 0x0A) flags |= kAlt; // Alt and AltGr
        return flags;
    }

    void deliver() {
        for (const InputEvent& e : events_) {
            switch (e.kind) {
            case InputEvent::Key: push_key(e.key); break;
            case InputEvent::Mouse: {
                MouseEvent m = e.mouse;
                m.column = int16_t(m.column + view_column_);
                m.row = int16_t(m.row + view_row_);
                // A press beside the text screen (on a terminal larger than it) is no
                // click on the screen's edge; releases and motion still count, so that
                // no button stays down.
                const bool outside = m.row >= text_mode_rows() || m.column >= kScreenColumns;
                if (outside && m.kind == MouseEvent::Press) break;
                push_mouse_event(m);
                break;
            }
            case InputEvent::Wheel: scroll_view(e.wheel * 3, e.horizontal); break;
            case InputEvent::ModeReport: modes_note_report(e.mode, e.mode_state); break;
            }
        }
    }

    void take_signals() {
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
            have_last_ = false;
        }
    }

    // On a terminal smaller than the text mode the view goes where the user's attention
    // is: to the text cursor when it has moved, else to what the program just painted
    // when all of it lies outside the view (a dialog, a button taking the focus). The
    // wheel moves it freely in between.
    void follow_cursor() {
        const int rows = text_mode_rows();
        if (term_rows_ >= rows) view_row_ = 0;
        if (term_columns_ >= kScreenColumns) view_column_ = 0;
        if (term_rows_ >= rows && term_columns_ >= kScreenColumns) return;
        if (cursor_visible() && cursor_state() != seen_cursor_) {
            bring_into_view(cursor_y() - 1, cursor_y() - 1, cursor_x() - 1, cursor_x() - 1);
        } else {
            follow_changes();
        }
        clamp_view();
    }

    // Moves the view as little as it takes to show rows r1..r2 and columns c1..c2 (as much
    // of them as fits, their top and left first).
    void bring_into_view(int r1, int r2, int c1, int c2) {
        if (r2 >= view_row_ + term_rows_) view_row_ = r2 - term_rows_ + 1;
        if (r1 < view_row_) view_row_ = r1;
        if (c2 >= view_column_ + term_columns_) view_column_ = c2 - term_columns_ + 1;
        if (c1 < view_column_) view_column_ = c1;
    }

    void follow_changes() {
        const std::size_t n = std::size_t(text_mode_rows()) * kScreenColumns * 2;
        if (!have_last_ || seen_.size() != n) return;
        const uint8_t* now = text_buffer();
        int r1 = -1, r2 = -1, c1 = kScreenColumns, c2 = -1;
        for (int r = 0; r < text_mode_rows(); ++r) {
            const std::size_t row = std::size_t(r) * kScreenColumns * 2;
            if (std::memcmp(seen_.data() + row, now + row, kScreenColumns * 2) == 0) continue;
            if (r1 < 0) r1 = r;
            r2 = r;
            for (int c = 0; c < kScreenColumns; ++c) {
                const std::size_t at = row + std::size_t(c) * 2;
                if (seen_[at] != now[at] || seen_[at + 1] != now[at + 1]) {
                    c1 = std::min(c1, c);
                    c2 = std::max(c2, c);
                }
            }
        }
        if (r1 < 0) return;
        const bool rows_seen = r2 >= view_row_ && r1 < view_row_ + term_rows_;
        const bool columns_seen = c2 >= view_column_ && c1 < view_column_ + term_columns_;
        if (rows_seen && columns_seen) return;
        bring_into_view(r1, r2, c1, c2);
    }

    void scroll_view(int by, bool horizontal) {
        if (horizontal)
            view_column_ += by;
        else
            view_row_ += by;
        clamp_view();
    }

    void clamp_view() {
        const int max_row = text_mode_rows() - term_rows_;
        const int max_column = kScreenColumns - term_columns_;
        view_row_ = std::max(0, std::min(view_row_, std::max(0, max_row)));
        view_column_ = std::max(0, std::min(view_column_, std::max(0, max_column)));
    }

    void build_frame(TermFrame& f) const {
        const int rows = text_mode_rows();
        f.rows = term_rows_;
        f.columns = term_columns_;
        f.cells.assign(std::size_t(term_rows_) * term_columns_, TermCell{});
        const uint8_t* buffer = text_buffer();
        for (int r = 0; r < term_rows_; ++r) {
            const int row = view_row_ + r;
            if (row >= rows) break;
            for (int c = 0; c < term_columns_; ++c) {
                const int column = view_column_ + c;
                if (column >= kScreenColumns) break;
                const uint8_t* cell = buffer + (std::size_t(row) * kScreenColumns + column) * 2;
                f.at(r, c) = {cell[0], cell[1]};
            }
        }
        const int cr = cursor_y() - 1 - view_row_, cc = cursor_x() - 1 - view_column_;
        f.cursor_visible = cursor_visible() && cr >= 0 && cr < term_rows_ && cc >= 0 &&
                           cc < term_columns_ && cursor_y() <= rows && cursor_x() <= kScreenColumns;
        f.cursor_row = cr;
        f.cursor_column = cc;
    }

    // A copy of what the last frame was made from, to skip the work when nothing changed.
    bool unchanged() const {
        if (!have_last_) return false;
        const std::size_t n = std::size_t(text_mode_rows()) * kScreenColumns * 2;
        return seen_.size() == n && std::memcmp(seen_.data(), text_buffer(), n) == 0 &&
               seen_cursor_ == cursor_state() && seen_view_ == view_state();
    }

    void remember() {
        const std::size_t n = std::size_t(text_mode_rows()) * kScreenColumns * 2;
        seen_.assign(text_buffer(), text_buffer() + n);
        seen_cursor_ = cursor_state();
        seen_view_ = view_state();
    }

    long cursor_state() const {
        return (cursor_visible() ? 1L << 40 : 0) | (long(cursor_y()) << 20) |
               long(cursor_x() & 0xFFFFF);
    }
    long view_state() const {
        return (long(view_row_) << 48) | (long(view_column_) << 32) | (long(term_rows_) << 16) |
               long(term_columns_);
    }

    int in_fd_ = -1;
    const int out_fd_ = 1;
    bool active_ = false;
    bool console_ = false;
    bool dead_ = false;
    bool exit_hook_ = false;
    bool linux_console_ = false;
    TermColours colours_;
    InputDecoder decoder_;
    std::vector<InputEvent> events_;
    int term_rows_ = 25, term_columns_ = 80;
    int view_row_ = 0, view_column_ = 0;
    TermFrame last_, frame_;
    bool have_last_ = false;
    std::vector<uint8_t> seen_;
    long seen_cursor_ = 0, seen_view_ = 0;
    std::string out_;
    uint64_t presented_ms_ = 0;
    static constexpr uint64_t kTypeaheadFrameMs = 40;
};

} // namespace

Backend* make_terminal_backend() {
    static TerminalBackend terminal;
    return &terminal;
}

bool detected_mouse_support() {
    const std::string term = term_name();
    return !term_unusable(term) && term != "linux";
}

} // namespace platform
