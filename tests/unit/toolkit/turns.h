// Turns of an event loop for a widget standing alone: the devices are polled, then the
// widget sees the mouse and, when it asks, the keys, as a window would hand them out.
#pragma once

#include <cstdint>
#include <vector>

#include "script_fixture.h"
#include "toolkit/base/gui_base.h"

struct TurnResult {
    int16_t check = 0;
    int16_t keys = 0;
};

inline TurnResult turn(BASE_GUI& widget) {
    poll_devices();
    TurnResult r;
    r.check = widget.check();
    r.keys = widget.process_keys();
    return r;
}

// `n` turns; the results of each.
inline std::vector<TurnResult> turns(BASE_GUI& widget, int n) {
    std::vector<TurnResult> results;
    for (int i = 0; i < n; ++i)
        results.push_back(turn(widget));
    return results;
}
