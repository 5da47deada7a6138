// The terminal backend: shows the text buffer on the user's terminal and turns what the
// terminal sends into keys and mouse reports. It touches the terminal only once the
// program switches to the tall mode or paints, and gives it back on every way out.
//
// The program polls the keyboard and the mouse every turn and never sleeps; this backend
// decides when it waits. A poll that finds the program idle (nothing arrived or taken
// since the poll before: poll.cpp) shows the frame and blocks in one poll() on the
// terminal and the signal pipe. Busy polls make no system call (but for a look at the
// terminal every 40 ms while a backlog is worked off), so a typed key costs poll, read
// and write. Input that streams in (a paste, keys sent by a program) costs one more poll
// within 40 ms of the last frame, to take what came meanwhile in before showing anything.
// A frame compares every shown row with the frame before and copies only those that
// differ, so a cell shows however it was written: through the toolkit's helpers, straight
// through textvga_ptr, or by a copy over a whole row.
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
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

#include "platform/terminal/terminal.h"

#include "platform/machine/screen_size.h"
#include "platform/terminal/term_decode.h"
#include "platform/terminal/term_locale.h"
#include "platform/terminal/term_modes.h"
#include "platform/terminal/term_render.h"
#include "platform/terminal/term_signals.h"
#include "platform/terminal/term_view.h"
#include "platform/terminal/term_write.h"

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

// tmux or GNU screen, by their own terminal names; a terminal started from inside one
// inherits its variable but sets a name of its own.
bool multiplexer(const std::string& term) {
    return (std::getenv("TMUX") || std::getenv("STY")) &&
           (starts_with(term, "tmux") || starts_with(term, "screen"));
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

class TerminalBackend : public Backend {
  public:
    TerminalBackend() {
        const std::string term = term_name();
        linux_console_ = term == "linux";
        caps_.colours = colour_count(term);
        // GNU screen erases in the default background unless told otherwise; tmux
        // inside it (or it inside tmux) erases in the pen's.
        caps_.erase = !(std::getenv("STY") && !std::getenv("TMUX"));
        caps_.utf8 = locale_uses_utf8();
    }

    void pump(int idle_polls) override {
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

    void present() override {
        screen_ = screen_view();
        if (!active_) {
            if (!screen_painted(screen_)) return;
            take_over();
        }
        if (dead_) return;
        watch();
        // The whole frame is built when the terminal shows something else or another part
        // of the screen; otherwise only the rows that differ from the last frame.
        const bool whole = !have_last_ || !(view_ == shown_view_);
        if (whole) build_frame(frame_);
        const bool changed = whole || take_changed_rows();
        if (!changed) return;
        out_.clear();
        render_frame(have_last_ ? &last_ : nullptr, frame_, caps_, out_,
                     whole ? nullptr : rows_taken_.data());
        if (!out_.empty()) {
            if (!write_all(out_fd_, out_.data(), out_.size())) dead_ = true;
            presented_ms_ = now_ms();
        }
        keep_shown(whole);
        have_last_ = true;
        shown_view_ = view_;
    }

    void mode_changed(int rows) override {
        screen_ = screen_view();
        // The terminal's content stays known: the next frame is drawn over the last one.
        if (rows == kStandardRows) {
            release();
        } else {
            take_over();
        }
    }

    void release() override {
        if (active_ || console_) modes_restore();
        active_ = false;
        console_ = false;
        have_last_ = false;
    }

  private:
    // Idle: show the frame and sleep until the terminal or a signal wakes us (or a lone
    // Esc has waited long enough to count as the key). Keys typed ahead cost one frame:
    // while input streams in (a paste, keys sent by a program) and shortly after a frame,
    // what already waits is taken in before anything is shown. Typed keys come tens of
    // milliseconds apart, and that look would find nothing.
    void wait_for_input() {
        if (streaming_ && now_ms() - presented_ms_ < kTypeaheadFrameMs && read_input(0)) return;
        present();
        read_input(decoder_.pending() ? decoder_.timeout_ms(now_ms()) : -1);
    }

    void take_over() {
        if (active_ || dead_) return;
        if (!isatty(out_fd_)) refuse("standard output is not a terminal; the editor needs one");
        const std::string term = term_name();
        if (term_unusable(term)) {
            refuse("the terminal type (TERM) cannot show a full-screen display");
        }
        open_input();
        // The Linux console in its Unicode mode (the usual one) shows UTF-8 whatever the
        // locale says, and would ignore the line-drawing set.
        if (linux_console_ && console_in_unicode_mode(out_fd_)) caps_.utf8 = true;
        signals_install();
        modes_raw_input(in_fd_);
        caps_.raw_output = output_unprocessed();
        query_size();
        int ask_rows = 0, ask_columns = 0;
        const int rows = screen_.rows;
        // xterm can be asked to grow; multiplexers and the console cannot.
        if ((view_.rows < rows || view_.columns < kScreenColumns) && starts_with(term, "xterm") &&
            !std::getenv("TMUX") && !std::getenv("STY")) {
            ask_rows = std::max(view_.rows, rows);
            ask_columns = std::max(view_.columns, kScreenColumns);
        }
        // The Linux console sends Alt as Esc already, and would print part of a mode query.
        // A multiplexer reads the keys from the terminal outside it itself: the modes would
        // not reach that terminal.
        const bool alt_modes = !linux_console_ && !multiplexer(term);
        modes_use_line_drawing(!caps_.utf8);
        modes_enter_screen(out_fd_, screen_.mouse && !linux_console_, alt_modes, ask_rows,
                           ask_columns, view_.rows, view_.columns);
        add_exit_hook();
        active_ = true;
        console_ = false;
        have_last_ = false;
        view_.row = view_.column = 0;
    }

    void add_exit_hook() {
        if (exit_hook_) return;
        std::atexit([] { release_display(); });
        exit_hook_ = true;
    }

    // Line feeds and carriage returns are moves only while output processing is off (the
    // raw mode turns it off on the input's terminal, which is nearly always ours too).
    bool output_unprocessed() const {
        termios t{};
        return ::tcgetattr(out_fd_, &t) == 0 && !(t.c_oflag & OPOST);
    }

    void open_input() {
        if (in_fd_ >= 0) return;
        in_fd_ = isatty(0) ? 0 : ::open("/dev/tty", O_RDWR | O_CLOEXEC);
        if (in_fd_ < 0) in_fd_ = 0;
    }

    void query_size() {
        winsize ws{};
        if (::ioctl(out_fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
            view_.rows = ws.ws_row;
            view_.columns = ws.ws_col;
        } else {
            view_.rows = screen_.rows;
            view_.columns = kScreenColumns;
        }
    }

    // Keys asked for before the screen is taken over (a console question) are read
    // without echo, in the terminal's normal output mode.
    void console_input() {
        open_input();
        if (console_ || !isatty(in_fd_)) return;
        console_ = modes_console_input(in_fd_);
        if (console_) add_exit_hook();
    }

    // Waits up to `timeout` ms (-1: without end) for the terminal or the signal pipe, and
    // reads what the terminal sent. Returns whether anything came.
    bool read_input(int timeout) {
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
    bool read_terminal(short revents) {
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
    [[noreturn]] void input_gone() {
        dead_ = true;
        quit_requested();
    }

    void decode(const uint8_t* bytes, std::size_t n) {
        if (linux_console_) decoder_.set_modifiers(console_modifiers());
        events_.clear();
        decoder_.feed(bytes, n, checked_ms_, events_); // read just after the look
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
            case InputEvent::Key: deliver_key(e.key); break;
            case InputEvent::Mouse: deliver_mouse(e.mouse); break;
            case InputEvent::Wheel:
                view_ = scroll_view(view_, e.wheel * 3, e.horizontal, screen_.rows);
                wheeled_ = true;
                break;
            case InputEvent::ModeReport: modes_note_report(e.mode, e.mode_state); break;
            }
        }
    }

    // The wheel may have taken the view away from the focused widget: a key brings it
    // back, so that what the key does is seen.
    void deliver_key(const KeyStroke& key) {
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
    void deliver_mouse(MouseEvent m) {
        m.column = int16_t(m.column + shown_view_.column);
        m.row = int16_t(shown_view_.screen_row(m.row));
        platform::deliver_mouse(m);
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
            have_last_ = false; // the terminal's content is not known any more
        }
    }

    // On a terminal smaller than the text mode the view goes where the user's attention
    // is (term_view.h): what the program did since the last poll point decides.
    void watch() {
        ViewChange change;
        change.screen_rows = screen_.rows;
        view_ = pin_view(view_, screen_.pinned.first - 1, screen_.pinned.count, change.screen_rows);
        change.cursor = screen_.cursor;
        change.cursor_was = watched_cursor_;
        const FocusMark& focus = screen_.focus;
        change.focus_moved = focus.moves != watched_focus_moves_;
        change.focus = focus.area;
        // What was painted matters only while the terminal shows part of the screen.
        const uint8_t* buffer = screen_.cells;
        const std::size_t n = std::size_t(change.screen_rows) * kScreenColumns * 2;
        if (view_.rows >= change.screen_rows && view_.columns >= kScreenColumns) {
            watched_.clear();
        } else if (watched_.size() != n) {
            watched_.assign(buffer, buffer + n);
        } else if (std::memcmp(watched_.data(), buffer, n) != 0) {
            change.painted = changed_area(watched_.data(), buffer, change.screen_rows);
            watched_.assign(buffer, buffer + n);
        }
        watched_cursor_ = change.cursor;
        watched_focus_moves_ = focus.moves;
        const TermView before = view_;
        view_ = follow_view(view_, change);
        if (!(view_ == before)) wheeled_ = false;
    }

    // The view's columns of the buffer row that row `r` of a frame shows, and how many
    // cells of the frame's row they fill (0, and no cells, below the screen's last row).
    const uint8_t* buffer_row(const TermFrame& f, int r, int& filled) const {
        filled = 0;
        const int shown = view_.screen_row(r);
        if (shown >= screen_.rows) return nullptr;
        filled = std::max(0, std::min(f.columns, kScreenColumns - view_.column));
        return screen_.cells + (std::size_t(shown) * kScreenColumns + view_.column) * 2;
    }

    // Row `r` of the frame from the view's columns of its buffer row; blanks where the
    // terminal reaches past the screen.
    void build_row(TermFrame& f, int r) const {
        TermCell* row = &f.at(r, 0);
        int filled = 0;
        const uint8_t* from = buffer_row(f, r, filled);
        if (filled > 0) std::memcpy(row, from, std::size_t(filled) * sizeof(TermCell));
        std::fill(row + filled, row + f.columns, TermCell{});
    }

    // Whether row `r` of the frame, built for the same view, still shows its buffer row.
    // A row compare costs 160 bytes: all the shown rows together cost less than a frame's
    // system call.
    bool row_current(const TermFrame& f, int r) const {
        int filled = 0;
        const uint8_t* from = buffer_row(f, r, filled);
        return filled == 0 ||
               std::memcmp(&f.at(r, 0), from, std::size_t(filled) * sizeof(TermCell)) == 0;
    }

    void build_frame(TermFrame& f) const {
        f.rows = view_.rows;
        f.columns = view_.columns;
        f.cells.resize(std::size_t(f.rows) * f.columns);
        for (int r = 0; r < f.rows; ++r)
            build_row(f, r);
        place_cursor(f);
    }

    void place_cursor(TermFrame& f) const {
        const TextCursor& cursor = screen_.cursor;
        const int cr = view_.terminal_row(cursor.y - 1), cc = cursor.x - 1 - view_.column;
        f.cursor_visible = cursor.visible && cr >= 0 && cr < f.rows && cc >= 0 && cc < f.columns &&
                           cursor.y <= screen_.rows && cursor.x <= kScreenColumns;
        f.cursor_row = cr;
        f.cursor_column = cc;
    }

    // frame_ holds the last frame: brings the rows that differ from the buffer into it,
    // and notes them in rows_taken_. Returns whether anything may have changed (the cursor
    // included).
    bool take_changed_rows() {
        rows_taken_.assign(std::size_t(frame_.rows), 0);
        bool any = false;
        for (int r = 0; r < frame_.rows; ++r) {
            if (row_current(frame_, r)) continue;
            build_row(frame_, r);
            rows_taken_[std::size_t(r)] = 1;
            any = true;
        }
        place_cursor(frame_);
        return any || frame_.cursor_visible != last_.cursor_visible ||
               (frame_.cursor_visible && (frame_.cursor_row != last_.cursor_row ||
                                          frame_.cursor_column != last_.cursor_column));
    }

    // last_ becomes the frame just shown; frame_ stays equal to it.
    void keep_shown(bool whole) {
        if (whole) {
            last_ = frame_;
            return;
        }
        for (int r = 0; r < frame_.rows; ++r) {
            if (!rows_taken_[std::size_t(r)]) continue;
            std::memcpy(&last_.at(r, 0), &frame_.at(r, 0),
                        std::size_t(frame_.columns) * sizeof(TermCell));
        }
        last_.cursor_visible = frame_.cursor_visible;
        last_.cursor_row = frame_.cursor_row;
        last_.cursor_column = frame_.cursor_column;
        last_.pen = frame_.pen;
    }

    static constexpr uint64_t kTypeaheadFrameMs = 40;
    // Input that comes this soon after the input before is streaming in, not typed.
    static constexpr uint64_t kStreamGapMs = 10;

    int in_fd_ = -1;
    const int out_fd_ = 1;
    bool active_ = false;
    bool console_ = false;
    bool dead_ = false;
    bool exit_hook_ = false;
    bool linux_console_ = false;
    bool wheeled_ = false; // the wheel moved the view since it last followed the program
    ScreenView screen_;    // the machine's screen, as the current call into the backend found it
    TermCaps caps_;
    InputDecoder decoder_;
    std::vector<InputEvent> events_;
    TermView view_;
    TermFrame last_;                  // what the terminal shows
    TermFrame frame_;                 // the next frame, built over a copy of the last
    std::vector<uint8_t> rows_taken_; // the rows of frame_ built again, for render_frame
    bool have_last_ = false;
    TermView shown_view_; // of the last frame
    // What the last poll point saw, for the view to follow.
    std::vector<uint8_t> watched_;
    TextCursor watched_cursor_;
    unsigned long watched_focus_moves_ = 0;
    std::string out_;
    uint64_t presented_ms_ = 0; // the last frame written
    uint64_t checked_ms_ = 0;   // the last look at the terminal
    uint64_t received_ms_ = 0;  // the last look that found input
    bool streaming_ = false;    // that input came within kStreamGapMs of the input before
};

} // namespace

Backend* make_terminal_backend() {
    static TerminalBackend terminal;
    return &terminal;
}

bool terminal_has_mouse() {
    const std::string term = term_name();
    return !term_unusable(term) && term != "linux";
}

} // namespace platform
