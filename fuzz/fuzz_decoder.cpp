// The terminal's key and mouse decoder on arbitrary bytes, cut into pieces at arbitrary
// places and times: it never overruns, never holds more than it must, and always ends
// with nothing pending once the escape timeout has passed.
#include <vector>

#include "platform/terminal/term_decode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    platform::InputDecoder decoder;
    std::vector<platform::InputEvent> events;
    uint64_t now = 1000;
    std::size_t at = 0;
    while (at < size) {
        // The first byte of each piece says how long it is and how long after the last.
        const uint8_t control = data[at++];
        const std::size_t n = std::min<std::size_t>(size - at, 1 + (control & 15));
        now += (control >> 4) * 7;
        decoder.feed(data + at, n, now, events);
        // An ESC, a second one for Alt, ESC [ and the longest sequence that may wait.
        if (decoder.pending_bytes() > platform::InputDecoder::kLongestSequence + 4)
            __builtin_trap();
        decoder.expire(now, events);
        at += n;
    }
    decoder.expire(now + platform::InputDecoder::kEscapeTimeoutMs, events);
    if (decoder.pending()) __builtin_trap();
    return 0;
}
