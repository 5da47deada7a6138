// The terminal's modes: raw input, the alternate screen, the mouse reports. Every mode
// that is set is remembered and undone, in reverse, on every way out, including from a
// signal handler.
#pragma once

namespace platform {

// Raw input on `fd` (no echo, no line editing, no signal keys: Ctrl+C is the key it is
// on a PC). The terminal's own settings are saved the first time.
bool modes_raw_input(int fd);
// Input without echo or line editing but with the signal keys and output processing
// kept, for console questions asked before the screen is taken over.
bool modes_console_input(int fd);
// The full-screen modes on `out_fd`; `resize_rows`/`resize_columns` > 0 ask the terminal
// to become that size (undone with the size given as `old_rows`/`old_columns`).
void modes_enter_screen(int out_fd, bool mouse, int resize_rows, int resize_columns, int old_rows,
                        int old_columns);
// Leaves the full screen (modes undone in reverse), drains input still in flight and
// gives the terminal its own settings back.
void modes_restore();
// The same with only async-signal-safe calls, for the fatal signals.
void modes_emergency_restore();
bool modes_screen_active();

} // namespace platform
