// The console backend: shows the text buffer in the Windows console the program runs in
// and turns the console's input records into keys and mouse reports. The console is a
// grid of character and attribute cells with the PC's own attribute layout, so a cell
// goes out as it is, its character as the Unicode of its code page 437 glyph.
//
// It takes the console over only once the program switches to the tall mode or paints:
// a screen buffer of its own is made active for the run, sized to the text mode, and the
// console's first buffer (the user's screen, with its scrollback) is made active again on
// every way out: the standard mode, the fatal report, the end of the program, a request
// to end (a Ctrl+C or Ctrl+Break event, closing the window, logoff, shutdown) and a crash
// (the unhandled-exception filter and SIGABRT).
//
// Input is read without the console's processing (no line editing, no echo, Ctrl+C and
// Ctrl+S reach us as keys, as they do on a terminal). A Ctrl+C or Ctrl+Break event that
// another program sends to the console is a request to end, as SIGINT is on POSIX.
//
// As on the terminal, a poll that finds the program idle shows the frame and sleeps in one
// wait on the console's input and on the event that the control handler sets; busy polls
// only read what is already there. A frame writes only the rows that differ from the last
// frame (shown_rows.h, as on the terminal), in one WriteConsoleOutputW a run of them.
#include "platform/console/console.h"

#include <windows.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/console/console_keys.h"
#include "platform/machine/cp437.h"
#include "platform/machine/screen_size.h"
#include "platform/machine/shown_rows.h"

namespace platform {
namespace {

// The state a way out must put back, reachable from the control handler and the
// exception filter (which may run on other threads, or with the program's state broken).
struct Restore {
    std::atomic<HANDLE> first{
        INVALID_HANDLE_VALUE}; // the console's own buffer, to make active again
    std::atomic<HANDLE> input{INVALID_HANDLE_VALUE};
    std::atomic<DWORD> input_mode{0};
    std::atomic<bool> input_saved{false};
    std::atomic<bool> screen_taken{false};
};
Restore restore;

HANDLE quit_event = nullptr;
std::atomic<bool> quit_noted{false};

// Gives the console back as the user had it. Safe from any thread, more than once.
void restore_console() {
    if (restore.screen_taken.exchange(false)) {
        const HANDLE first = restore.first.load();
        if (first != INVALID_HANDLE_VALUE) SetConsoleActiveScreenBuffer(first);
    }
    if (restore.input_saved.load()) {
        const HANDLE input = restore.input.load();
        if (input != INVALID_HANDLE_VALUE) SetConsoleMode(input, restore.input_mode.load());
    }
}

// Ctrl+C and Ctrl+Break (sent by another program, or typed where the console still
// processes them), closing the window, logoff and shutdown: noted for the next poll
// point, as the terminal notes SIGINT, SIGTERM and SIGHUP. Asked twice before the program
// came round to it, the console is given back at once and the program ends.
BOOL WINAPI on_control(const DWORD type) {
    if (quit_noted.exchange(true)) {
        restore_console();
        ExitProcess(1);
    }
    if (quit_event) SetEvent(quit_event);
    // After closing, logoff and shutdown the system ends the program once the handler
    // returns: it waits here while the program leaves as its exit command would.
    if (type == CTRL_CLOSE_EVENT || type == CTRL_LOGOFF_EVENT || type == CTRL_SHUTDOWN_EVENT)
        Sleep(INFINITE);
    return TRUE;
}

LONG WINAPI on_crash(EXCEPTION_POINTERS*) {
    restore_console();
    return EXCEPTION_CONTINUE_SEARCH; // the crash takes its usual course
}

void on_abort(int) {
    restore_console();
}

[[noreturn]] void refuse(const char* why) {
    std::fprintf(stderr, "zarquel: %s\n", why);
    std::exit(0); // the program's status for a fatal error
}

HANDLE open_console(const wchar_t* name) {
    return CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       nullptr, OPEN_EXISTING, 0, nullptr);
}

// Cursor shapes as a percentage of the cell: the PC's underline.
constexpr DWORD kCursorSize = 25;

class ConsoleBackend : public Backend {
  public:
    // As on the terminal: the console is looked at when the program may sleep, and now and
    // then while a backlog of input is worked off; the polls between cost no call.
    void pump(int idle_polls) override {
        screen_ = screen_view();
        if (!open_input()) return;
        const int sleep_from = input_waiting() ? kIdlePollsWithInputWaiting : kIdlePollsBeforeSleep;
        if (idle_polls >= sleep_from && !quit_noted.load()) {
            present();
            read_input(); // what came before the frame, without waiting for more
            if (!input_waiting() && !quit_noted.load()) {
                const HANDLE waits[] = {input_, quit_event};
                WaitForMultipleObjects(2, waits, FALSE, INFINITE);
                read_input();
            }
        } else if (input_waiting() && GetTickCount64() - looked_ms_ >= kBacklogLookMs) {
            present();
            read_input();
        }
        if (quit_noted.load()) quit_requested();
    }

    void present() override {
        screen_ = screen_view();
        if (!active_) {
            if (!screen_painted(screen_)) return;
            take_over();
        }
        if (!active_) return;
        write_changed_rows();
        place_cursor();
    }

    void mode_changed(int rows) override {
        screen_ = screen_view();
        if (rows == kStandardRows) {
            release();
        } else {
            take_over();
            if (active_) size_buffer();
        }
    }

    void release() override {
        if (!active_) return;
        active_ = false;
        restore_console();
        const HANDLE first = restore.first.exchange(INVALID_HANDLE_VALUE);
        if (first != INVALID_HANDLE_VALUE) CloseHandle(first);
        CloseHandle(own_);
        own_ = INVALID_HANDLE_VALUE;
        shown_.forget();
    }

  private:
    // The console's input, in the mode the program reads it in. Keys asked for before the
    // screen is taken over (a console question) are read the same way.
    bool open_input() {
        if (input_ != INVALID_HANDLE_VALUE) return true;
        if (input_tried_) return false;
        input_tried_ = true;
        HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
        DWORD mode = 0;
        if (input == nullptr || input == INVALID_HANDLE_VALUE || !GetConsoleMode(input, &mode)) {
            input = open_console(L"CONIN$");
            if (input == INVALID_HANDLE_VALUE || !GetConsoleMode(input, &mode)) return false;
        }
        input_ = input;
        restore.input.store(input_);
        restore.input_mode.store(mode);
        restore.input_saved.store(true);
        set_input_mode();
        quit_event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        SetConsoleCtrlHandler(on_control, TRUE);
        add_exit_hooks();
        return true;
    }

    // No line editing, no echo, no Ctrl+C processing, no Quick Edit (which would take the
    // mouse for selecting text); window size and mouse events reported. Set again at each
    // take-over, since giving the display back gives the console its own mode back.
    void set_input_mode() {
        DWORD ours = ENABLE_WINDOW_INPUT | ENABLE_EXTENDED_FLAGS;
        if (screen_.mouse) ours |= ENABLE_MOUSE_INPUT;
        SetConsoleMode(input_, ours);
    }

    void add_exit_hooks() {
        if (hooks_) return;
        hooks_ = true;
        std::atexit([] {
            release_display();
            restore_console();
        });
        SetUnhandledExceptionFilter(on_crash);
        std::signal(SIGABRT, on_abort);
    }

    void take_over() {
        if (active_) return;
        if (!open_input()) refuse("no console to show the editor in; it needs one");
        set_input_mode();
        // The buffer active now, by a handle of its own: standard output may go to a file
        // or a pipe, and where it is the console, its handle may stand for whichever buffer
        // is active (Wine's does), so making it active again would keep ours.
        const HANDLE first = open_console(L"CONOUT$");
        CONSOLE_SCREEN_BUFFER_INFO info;
        if (first == INVALID_HANDLE_VALUE || !GetConsoleScreenBufferInfo(first, &info))
            refuse("no console to show the editor in; it needs one");
        own_ = CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                         CONSOLE_TEXTMODE_BUFFER, nullptr);
        if (own_ == INVALID_HANDLE_VALUE) refuse("the console gives no screen buffer of its own");
        restore.first.store(first);
        size_buffer();
        if (!SetConsoleActiveScreenBuffer(own_)) {
            CloseHandle(own_);
            own_ = INVALID_HANDLE_VALUE;
            refuse("the console's screen cannot be taken over");
        }
        restore.screen_taken.store(true);
        active_ = true;
        shown_.forget();
        cursor_shown_ = -1;
    }

    // The buffer is the text mode's screen, 80 columns and its rows; the window shows as
    // much of it as the display allows.
    void size_buffer() {
        const SHORT rows = SHORT(screen_.rows);
        CONSOLE_SCREEN_BUFFER_INFO info;
        if (!GetConsoleScreenBufferInfo(own_, &info)) return;
        if (info.dwSize.X == kScreenColumns && info.dwSize.Y == rows) return;
        const COORD largest = GetLargestConsoleWindowSize(own_);
        const SHORT width =
            SHORT(largest.X > 0 && largest.X < kScreenColumns ? largest.X : kScreenColumns);
        const SHORT height = SHORT(largest.Y > 0 && largest.Y < rows ? largest.Y : rows);
        // The window must fit the buffer at every step: shrink it, size the buffer, grow it.
        const SMALL_RECT tiny = {0, 0, 0, 0};
        SetConsoleWindowInfo(own_, TRUE, &tiny);
        SetConsoleScreenBufferSize(own_, COORD{SHORT(kScreenColumns), rows});
        const SMALL_RECT window = {0, 0, SHORT(width - 1), SHORT(height - 1)};
        SetConsoleWindowInfo(own_, TRUE, &window);
        shown_.forget();
    }

    void read_input() {
        looked_ms_ = GetTickCount64();
        DWORD waiting = 0;
        while (GetNumberOfConsoleInputEvents(input_, &waiting) && waiting > 0) {
            INPUT_RECORD records[128];
            DWORD got = 0;
            if (!ReadConsoleInputW(input_, records, DWORD(std::size(records)), &got) || got == 0)
                return;
            for (DWORD i = 0; i < got; ++i)
                take(records[i]);
        }
    }

    void take(const INPUT_RECORD& record) {
        switch (record.EventType) {
        case KEY_EVENT: {
            const ConsoleKey key = console_key(record.Event.KeyEvent);
            if (key.kind == ConsoleKey::Interrupt) {
                quit_noted.store(true);
            } else if (key.kind == ConsoleKey::Stroke) {
                for (int i = 0; i < key.repeat; ++i)
                    deliver_key(key.stroke);
            }
            break;
        }
        case MOUSE_EVENT: {
            if (!screen_.mouse || !active_) break;
            mouse_.clear();
            console_mouse(record.Event.MouseEvent, buttons_, mouse_);
            for (const MouseEvent& m : mouse_)
                deliver_mouse(m);
            break;
        }
        case WINDOW_BUFFER_SIZE_EVENT:
            // The console changed the buffer (a window resized with its content wrapped):
            // the text mode's size again, and every row drawn anew.
            if (active_) {
                size_buffer();
                shown_.forget();
            }
            break;
        default: break;
        }
    }

    // The rows that differ from the last frame, a run of them a call: all of them in one
    // when nothing is shown yet (or the buffer was sized anew).
    void write_changed_rows() {
        const int rows = screen_.rows;
        if (!shown_.take(screen_.cells, rows)) return;
        int r = 0;
        while (r < rows) {
            if (!shown_.differs(r)) {
                ++r;
                continue;
            }
            int end = r + 1;
            while (end < rows && shown_.differs(end))
                ++end;
            write_rows(r, end);
            r = end;
        }
    }

    // Rows `top` to `end` - 1, in one call.
    void write_rows(int top, int end) {
        const std::size_t row_bytes = std::size_t(kScreenColumns) * 2;
        cells_.resize(std::size_t(end - top) * kScreenColumns);
        const uint8_t* from = screen_.cells + std::size_t(top) * row_bytes;
        for (std::size_t i = 0; i < cells_.size(); ++i) {
            cells_[i].Char.UnicodeChar = WCHAR(cp437_to_unicode(from[i * 2]));
            cells_[i].Attributes = WORD(from[i * 2 + 1]);
        }
        SMALL_RECT area = {0, SHORT(top), SHORT(kScreenColumns - 1), SHORT(end - 1)};
        WriteConsoleOutputW(own_, cells_.data(), COORD{SHORT(kScreenColumns), SHORT(end - top)},
                            COORD{0, 0}, &area);
    }

    void place_cursor() {
        const TextCursor& c = screen_.cursor;
        const bool visible =
            c.visible && c.x >= 1 && c.x <= kScreenColumns && c.y >= 1 && c.y <= screen_.rows;
        if (visible && (c.x != cursor_x_ || c.y != cursor_y_ || cursor_shown_ != 1)) {
            SetConsoleCursorPosition(own_, COORD{SHORT(c.x - 1), SHORT(c.y - 1)});
            cursor_x_ = c.x;
            cursor_y_ = c.y;
        }
        if (int(visible) != cursor_shown_) {
            const CONSOLE_CURSOR_INFO shape = {kCursorSize, visible ? TRUE : FALSE};
            SetConsoleCursorInfo(own_, &shape);
            cursor_shown_ = int(visible);
        }
    }

    HANDLE input_ = INVALID_HANDLE_VALUE;
    HANDLE own_ = INVALID_HANDLE_VALUE;
    bool input_tried_ = false;
    ULONGLONG looked_ms_ = 0; // the last look at the console's input
    bool active_ = false;
    bool hooks_ = false;
    ScreenView screen_;
    ShownRows shown_; // the rows as the console shows them
    std::vector<CHAR_INFO> cells_;
    std::vector<MouseEvent> mouse_;
    DWORD buttons_ = 0;
    int cursor_x_ = 0, cursor_y_ = 0;
    int cursor_shown_ = -1; // unknown
};

} // namespace

Backend* make_console_backend() {
    static ConsoleBackend console;
    return &console;
}

bool console_has_mouse() {
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) || GetConsoleWindow() != nullptr;
}

} // namespace platform
