// The terminal backend's one object, its code in three files by concern: terminal.cpp the
// taking over and giving back of the terminal (its modes, size and signals), term_input.cpp
// the poll point and the input (poll, read, decode, deliver, the sleeping poll),
// term_frame.cpp the frames (the view following the program, the rows that differ from the
// last frame, writing them). Only those files see it; the rest of the program knows the
// backend by terminal.h.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/machine/backend.h"
#include "platform/machine/screen_area.h"
#include "platform/machine/shown_rows.h"
#include "platform/terminal/term_decode.h"
#include "platform/terminal/term_render.h"
#include "platform/terminal/term_view.h"

namespace platform {

class TerminalBackend : public Backend {
  public:
    TerminalBackend();

    void pump(int idle_polls) override;
    void present() override;
    void mode_changed(int rows) override;
    void release() override;

  private:
    // Milliseconds on the monotonic clock.
    static uint64_t now_ms();

    // Taking the terminal over and giving it back (terminal.cpp).
    void take_over();
    void add_exit_hook();
    bool output_unprocessed() const;
    void query_size();
    void take_signals();

    // The input (term_input.cpp).
    void wait_for_input();
    void open_input();
    void console_input();
    bool read_input(int timeout);
    bool read_terminal(short revents);
    [[noreturn]] void input_gone();
    void decode(const uint8_t* bytes, std::size_t n);
    void expire_escape();
    uint8_t console_modifiers() const;
    void deliver();
    void deliver_key(const KeyStroke& key);
    void deliver_mouse(MouseEvent m);

    // The frames (term_frame.cpp).
    void watch();
    const uint8_t* buffer_row(const TermFrame& f, int r, int& filled) const;
    void build_row(TermFrame& f, int r) const;
    bool row_changed(int r) const;
    void build_frame(TermFrame& f) const;
    void place_cursor(TermFrame& f) const;
    bool take_changed_rows();
    void keep_shown(bool whole);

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
    bool ask_kind_ = false; // GNU screen may hold a lone Esc: its answer to CSI > c says
    bool wheeled_ = false; // the wheel moved the view since it last followed the program
    ScreenView screen_;    // the machine's screen, as the current call into the backend found it
    TermCaps caps_;
    InputDecoder decoder_;
    std::vector<InputEvent> events_;
    TermView view_;
    TermFrame last_;                  // what the terminal shows
    TermFrame frame_;                 // the next frame, built over a copy of the last
    std::vector<uint8_t> rows_taken_; // the rows of frame_ built again, for render_frame
    ShownRows shown_rows_;            // the screen's rows as frame_ was last built from them
    bool have_last_ = false;
    TermView shown_view_; // of the last frame
    // What the last poll point saw, for the view to follow.
    std::vector<uint8_t> watched_;
    TextCursor watched_cursor_;
    unsigned long watched_focus_moves_ = 0;
    CellArea watched_raised_;
    std::string out_;
    uint64_t presented_ms_ = 0; // the last frame written
    uint64_t checked_ms_ = 0;   // the last look at the terminal
    uint64_t received_ms_ = 0;  // the last look that found input
    bool streaming_ = false;    // that input came within kStreamGapMs of the input before
};

} // namespace platform
