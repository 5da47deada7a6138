// The terminal's modes: raw input, the alternate screen, the mouse reports, Alt as Esc.
// Every mode that is set is remembered and undone, in reverse, on every way out,
// including from a signal handler.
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
// `alt_escape` asks for Alt and Meta as Esc before the key (xterm's modes 1036 and 1039),
// after a query of their settings and of autowrap's, so that the same settings are given
// back: the answers come with the input and are handed to modes_note_report. Autowrap is
// turned off both outside and inside the alternate screen.
void modes_enter_screen(int out_fd, bool mouse, bool alt_escape, int resize_rows,
                        int resize_columns, int old_rows, int old_columns);
// Frames draw lines from the DEC line-drawing set (a terminal without UTF-8): the undo
// then puts ASCII back in G0 too, so that no way out leaves the shell drawing lines. Set
// before modes_enter_screen.
void modes_use_line_drawing(bool used);
// The terminal's answer to a mode query (CSI ? mode ; state $ y).
void modes_note_report(int mode, int state);
// Leaves the full screen (modes undone in reverse), drains input still in flight and
// gives the terminal its own settings back.
void modes_restore();
// The same with only async-signal-safe calls, for the fatal signals.
void modes_emergency_restore();
// The bytes that undo the screen's modes now (for tests).
const char* modes_undo_sequence();

} // namespace platform
