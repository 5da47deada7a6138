// Helpers for the window, button, label, check box and dialog tests on the script screen.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/machine/video.h"
#include "script_fixture.h"
#include "toolkit/base/gui_base.h"
#include "toolkit/base/screen.h"
#include "toolkit/widgets/window_text.h"

// One turn of a window's loop as the program's loops run it.
inline GUI_RETURN window_turn(WINDOW_TYPE& window) {
    poll_devices();
    return window.event_loop();
}

// The whole cell buffer, shown rows and the rows beyond them alike.
using Cells = std::vector<uint8_t>;
inline Cells all_cells() {
    return Cells(platform::video_memory, platform::video_memory + platform::kBufferBytes);
}

// Fills every row of the buffer, shown or not, with a pattern in which no two
// neighbouring cells agree, so that any stray write or shifted restore shows.
inline void fill_pattern() {
    for (int i = 0; i < platform::kScreenColumns * platform::kBufferRows; ++i) {
        platform::video_memory[i * 2] = uint8_t('a' + i % 26);
        platform::video_memory[i * 2 + 1] = uint8_t(0x07 + 16 * (i % 7));
    }
}

// The cells that differ between two snapshots, as "column,row" (rows beyond the shown
// ones included), so that a failure says where.
inline std::vector<std::string> changed_cells(const Cells& before, const Cells& after) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i + 1 < before.size(); i += 2) {
        if (before[i] != after[i] || before[i + 1] != after[i + 1]) {
            const std::size_t cell = i / 2;
            out.push_back(std::to_string(cell % 80 + 1) + "," + std::to_string(cell / 80 + 1));
        }
    }
    return out;
}

// The changed cells that lie outside a rectangle of the shown screen.
inline std::vector<std::string> changed_outside(const Cells& before, const Cells& after, int x1,
                                                int y1, int x2, int y2) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i + 1 < before.size(); i += 2) {
        if (before[i] == after[i] && before[i + 1] == after[i + 1]) continue;
        const int x = int(i / 2 % 80) + 1;
        const int y = int(i / 2 / 80) + 1;
        if (x >= x1 && x <= x2 && y >= y1 && y <= y2) continue;
        out.push_back(std::to_string(x) + "," + std::to_string(y));
    }
    return out;
}

// A widget that records what the window does with it and answers as told. Tests declare
// children before their window, so that the window, which unlinks them when it goes, goes
// first.
class Probe : public BASE_GUI {
  public:
    int16_t check_answer = 0;
    int16_t keys_answer = 0;
    int checks = 0, keys = 0, gained = 0, lost = 0, draws = 0;

    explicit Probe(int16_t widget_kind = 1) { kind = widget_kind; }
    int16_t check() override {
        ++checks;
        return check_answer;
    }
    int16_t process_keys() override {
        ++keys;
        return keys_answer;
    }
    void got_focus() override { ++gained; }
    void lost_focus() override { ++lost; }
    void draw() override { ++draws; }
    int16_t move(int16_t nx, int16_t ny) override {
        x = nx;
        y = ny;
        return 1;
    }
};
