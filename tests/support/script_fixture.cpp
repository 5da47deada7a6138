#include "script_fixture.h"

#include "input/keyboard.h"
#include "input/mouse.h"
#include "platform/machine/clock.h"
#include "platform/machine/cp437.h"
#include "platform/machine/keycodes.h"

ScriptTest::ScriptTest() {
    mouse.installed = mouse_init() != 0;
    mouse.window(0, 0, 319, 199);
}

std::vector<std::string> ScriptTest::picture(int x1, int y1, int x2, int y2) const {
    std::vector<std::string> rows;
    for (int y = y1; y <= y2; ++y)
        rows.push_back(row(y, x1, x2));
    return rows;
}

std::string ScriptTest::row(int y, int x1, int x2) const {
    return platform::cp437_string_to_utf8(screen.row_text(y, x1, x2));
}

int ScriptTest::type_script(const std::string& script) {
    int keys = 0;
    for (const char c : script) {
        // The time passes once the key before has been dealt with: a plain wait would be
        // taken at the next poll of any device, before the program has seen that key.
        if (c == '.' || c == '|') {
            const unsigned ms = c == '.' ? 500 : 1500;
            screen.call([ms] { platform::advance_clock(ms); });
            continue;
        }
        if (c == '<') {
            screen.key(kCharBackspace, kScanBackspace);
        } else if (c == '#') {
            screen.extended(kScanDown);
        } else {
            screen.type(std::string(1, c));
        }
        ++keys;
    }
    return keys;
}

void poll_devices() {
    keyboard.check();
    mouse.check(0);
}
