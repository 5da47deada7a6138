// A test fixture on the script screen: the program's display, keys and mouse are the
// test's, the clock stands still until the script moves it.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/script/script.h"

class ScriptTest : public ::testing::Test {
  protected:
    platform::ScriptScreen screen;

    // The mouse object was reset before any test began, on whatever terminal ran the
    // tests; the script screen always has a mouse, so reset it again here.
    ScriptTest();

    // Rows y1..y2, columns x1..x2 of the screen as UTF-8 text (code page 437 glyphs),
    // for comparing with a golden picture.
    std::vector<std::string> picture(int x1, int y1, int x2, int y2) const;
    // One row of the same.
    std::string row(int y, int x1 = 1, int x2 = 80) const;
    // Queues keys written as a short script, for find by typing: a printable character is
    // typed, '<' is Backspace, '#' is Down, '.' lets half a second pass and '|' a second
    // and a half (a pause that ends the prefix being typed), each once the program has
    // dealt with the key before and waits for more. Returns the keys queued.
    int type_script(const std::string& script);
    // Runs `body`, failing the test with a clear message when the program waits for
    // input after the script has run out.
    template <typename F> void run(F body) {
        try {
            body();
        } catch (const platform::ScriptExhausted& e) {
            FAIL() << e.what();
        }
    }
};

// One turn of an event loop as every loop of the program runs it: keyboard, mouse, then
// the caller's window turn.
void poll_devices();
