// Turns the bytes a terminal sends, with their arrival times, into BIOS strokes and
// mouse reports. A pure function of its input: no terminal, no clock of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/machine/backend.h"
#include "platform/machine/keystroke.h"

namespace platform {

struct InputEvent {
    enum Kind : uint8_t { Key, Mouse, Wheel, ModeReport, TerminalKind };
    Kind kind = Key;
    KeyStroke key{};             // Key
    MouseEvent mouse{};          // Mouse: cell counted from 0 on the terminal
    int8_t wheel = 0;            // Wheel: -1 up, +1 down
    bool horizontal = false;     // Wheel turned sideways, or with Shift
    int16_t column = 0, row = 0; // Wheel: where
    // ModeReport: the terminal's answer to a mode query (DECRQM): the private mode and its
    // state (0 unknown to the terminal, 1 set, 2 reset, 3 always set, 4 always reset).
    // TerminalKind: the terminal's answer to the secondary device attributes query
    // (CSI > c), its kind in `mode`: 83 ('S') for GNU screen, 84 ('T') for tmux.
    int mode = 0;
    uint8_t mode_state = 0;
    bool operator==(const InputEvent&) const = default;
};

class InputDecoder {
  public:
    // How long a lone Esc (or the start of a sequence that never finishes) waits for the
    // rest before it counts as the Esc key.
    static constexpr int kEscapeTimeoutMs = 50;
    // No terminal sends a longer sequence as input; a longer one is garbage and does not
    // wait for its end. What waits is never much more than this.
    static constexpr std::size_t kLongestSequence = 64;

    // Decodes `n` bytes that arrived at `now_ms`, appending what is complete.
    void feed(const uint8_t* bytes, std::size_t n, uint64_t now_ms, std::vector<InputEvent>& out);
    // Turns what waits for more into keys once its time has passed.
    void expire(uint64_t now_ms, std::vector<InputEvent>& out);
    // Milliseconds until pending bytes expire; -1 when nothing waits.
    int timeout_ms(uint64_t now_ms) const;
    bool pending() const { return !held_.empty(); }
    std::size_t pending_bytes() const { return held_.size(); }
    // Modifier keys known to be down while the next bytes arrive; they are added to the
    // strokes decoded. Only the Linux console can tell them, so a decoder that is given
    // them reads the console's own forms (Shift+F1 to F8 arrive as F13 to F20).
    void set_modifiers(uint8_t flags) {
        extra_flags_ = flags;
        console_ = true;
    }
    // The terminal holds a lone Esc until the next key and sends both at once (GNU screen
    // while mouse reporting is on): Esc before a character is the Escape key then, never
    // Alt; sequences after it still are what they are.
    void set_escape_held(bool held) { escape_held_ = held; }

  private:
    // Each decodes one item that starts at held_[at] (the byte after ESC, ESC [ or ESC O
    // for the sequences) and returns the index just past it, or 0 while it is incomplete
    // and not `flush`. `prefix` holds Alt for a sequence after an extra ESC (rxvt's Alt).
    std::size_t decode_one(bool flush, std::vector<InputEvent>& out);
    std::size_t decode_escape(bool flush, std::vector<InputEvent>& out);
    std::size_t decode_csi(std::size_t at, uint8_t prefix, bool flush,
                           std::vector<InputEvent>& out);
    std::size_t decode_legacy_mouse(std::size_t at, bool flush, std::vector<InputEvent>& out);
    std::size_t decode_console_function(std::size_t at, uint8_t prefix, bool flush,
                                        std::vector<InputEvent>& out);
    std::size_t decode_ss3(std::size_t at, uint8_t prefix, bool flush,
                           std::vector<InputEvent>& out);
    std::size_t decode_utf8(std::size_t at, uint8_t prefix, bool flush,
                            std::vector<InputEvent>& out);
    void emit_key(std::vector<InputEvent>& out, KeyStroke key);
    void emit_mouse(std::vector<InputEvent>& out, int code, int x, int y, bool release);

    std::string held_;
    uint64_t held_since_ = 0;
    uint8_t extra_flags_ = 0;
    bool console_ = false;
    bool escape_held_ = false;
    int legacy_button_ = 0; // the button a legacy release report refers to
};

} // namespace platform
