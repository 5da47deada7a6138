// The script screen: a backend for tests. A test queues keys, mouse actions, pauses and
// checks; the program under test takes them as a user would give them, each once the
// one before was taken, and a check once the program has settled. A modal loop that runs
// out of script fails the test with a clear message instead of hanging.
#pragma once

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "platform/machine/backend.h"
#include "platform/machine/keys.h"

namespace platform {

struct ScriptExhausted : std::runtime_error {
    ScriptExhausted()
        : std::runtime_error("the program waits for input, but the script has run out") {}
};

class ScriptScreen : public Backend {
  public:
    // Puts itself in place as the backend, on a manual clock, with a mouse driver, in the
    // standard mode with a blank buffer and empty queues.
    ScriptScreen();
    ~ScriptScreen() override;
    // One script screen is the backend at a time; a copy would be a second.
    ScriptScreen(const ScriptScreen&) = delete;
    ScriptScreen& operator=(const ScriptScreen&) = delete;

    // Keys: a character, or a key without character by its extended code.
    void key(uint8_t character, uint8_t scan, uint8_t flags = 0);
    void type(const std::string& text); // each byte as the stroke it gives (stroke_for_byte)
    void enter();
    void esc();
    void tab();
    void shift_tab();
    void extended(uint8_t code, uint8_t flags = 0); // e.g. kScanUp, kAltX with kAlt
    // Mouse at cells counted from 1.
    void move(int x, int y);
    void press(int x, int y, int button = 0);
    void release(int x, int y, int button = 0);
    void click(int x, int y, int button = 0); // press, then release
    // Time passes (the manual clock).
    void wait_ms(unsigned milliseconds);
    // Runs once the program has taken everything before it and polled a few times idle.
    void call(std::function<void()> check);

    bool empty() const;

    // Screen access, cells counted from 1.
    uint8_t char_at(int x, int y) const;
    uint8_t attr_at(int x, int y) const;
    std::string row_text(int y, int from_x = 1, int to_x = 80) const; // characters as bytes
    std::string text(int x, int y, int length) const;

    void pump(int idle_polls) override;
    void present() override;
    void mode_changed(int rows) override;
    void release() override;

  private:
    struct Item;
    struct Queue;
    std::unique_ptr<Queue> queue_;
};

} // namespace platform
