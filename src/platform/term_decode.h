// Turns the bytes a terminal sends, with their arrival times, into BIOS strokes and
// mouse reports. A pure function of its input: no terminal, no clock of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/keys.h"
#include "platform/mousedrv.h"

namespace platform {

struct InputEvent {
    enum Kind : uint8_t { Key, Mouse, Wheel };
    Kind kind = Key;
    KeyStroke key{};             // Key
    MouseEvent mouse{};          // Mouse: cell counted from 0 on the terminal
    int8_t wheel = 0;            // Wheel: -1 up, +1 down
    bool horizontal = false;     // Wheel turned sideways, or with Shift
    int16_t column = 0, row = 0; // Wheel: where
    bool operator==(const InputEvent&) const = default;
};

class InputDecoder {
  public:
    // How long a lone Esc (or the start of a sequence that never finishes) waits for the
    // rest before it counts as the Esc key.
    static constexpr int kEscapeTimeoutMs = 50;

    // Decodes `n` bytes that arrived at `now_ms`, appending what is complete.
    void feed(const uint8_t* bytes, std::size_t n, uint64_t now_ms, std::vector<InputEvent>& out);
    // Turns what waits for more into keys once its time has passed.
    void expire(uint64_t now_ms, std::vector<InputEvent>& out);
    // Milliseconds until pending bytes expire; -1 when nothing waits.
    int timeout_ms(uint64_t now_ms) const;
    bool pending() const { return !held_.empty(); }
    // Modifier keys known to be down while the next bytes arrive (the Linux console can
    // tell them); they are added to the strokes decoded.
    void set_modifiers(uint8_t flags) { extra_flags_ = flags; }

  private:
    // Decodes one item at the front of held_; returns the bytes used, 0 when incomplete.
    std::size_t decode_one(bool flush, std::vector<InputEvent>& out);
    std::size_t decode_escape(bool flush, std::vector<InputEvent>& out);
    std::size_t decode_csi(std::size_t start, bool flush, std::vector<InputEvent>& out);
    std::size_t decode_ss3(bool flush, std::vector<InputEvent>& out);
    std::size_t decode_utf8(bool flush, std::vector<InputEvent>& out);
    void emit_key(std::vector<InputEvent>& out, KeyStroke key);
    void emit_mouse(std::vector<InputEvent>& out, int code, int x, int y, bool release);

    std::string held_;
    uint64_t held_since_ = 0;
    uint8_t extra_flags_ = 0;
    int legacy_button_ = 0; // the button a legacy release report refers to
};

// Strokes for single bytes and for special keys, shared with the tests.
KeyStroke stroke_for_byte(uint8_t byte);
// The extended code of a special key (base code such as Up 0x48 or F1 0x3B) held with
// the given modifiers, as the BIOS reports it.
uint8_t extended_with_modifiers(uint8_t base, uint8_t modifiers);

} // namespace platform
