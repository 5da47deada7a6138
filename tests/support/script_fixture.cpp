#include "script_fixture.h"

#include "input/keyboard.h"
#include "input/mouse.h"
#include "platform/cp437.h"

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

void poll_devices() {
    keyboard.check();
    mouse.check(0);
}
