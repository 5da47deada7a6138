// The BIOS keyboard buffer as the terminal fills it: every stroke of a read at once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/keycodes.h"
#include "platform/keys.h"
#include "platform/script.h"
#include "platform/term_decode.h"

namespace {

// The bytes of a long paste, in reads of the size the terminal backend uses, decoded and
// handed to the buffer before the program takes a single key.
void paste(const std::string& text) {
    platform::InputDecoder decoder;
    std::vector<platform::InputEvent> events;
    for (std::size_t at = 0; at < text.size(); at += 4096) {
        events.clear();
        const std::size_t n = std::min<std::size_t>(4096, text.size() - at);
        decoder.feed(reinterpret_cast<const uint8_t*>(text.data()) + at, n, 1000, events);
        for (const platform::InputEvent& e : events)
            platform::push_key(e.key);
    }
}

TEST(BiosBuffer, APasteOfSixThousandCharactersArrivesWhole) {
    platform::ScriptScreen screen; // the backend, so that polls touch no terminal
    std::string text;
    for (int i = 0; i < 6000; ++i)
        text += "The quick brown fox, 0123456789. "[i % 33];
    paste(text);
    EXPECT_EQ(platform::pending_keys(), text.size());
    std::string got;
    while (platform::dos_kbhit())
        got += char(platform::dos_getch());
    EXPECT_EQ(got.size(), text.size());
    EXPECT_EQ(got, text);
}

TEST(BiosBuffer, KeysWithoutCharacterKeepTheirPlaceInALongQueue) {
    platform::ScriptScreen screen;
    // Up after 5000 letters: DOS gives it as 0 and its code, in its place.
    paste(std::string(5000, 'x') + "\x1b[Ay");
    std::vector<int> tail;
    int count = 0;
    while (platform::dos_kbhit()) {
        const int c = platform::dos_getch();
        if (++count > 5000) tail.push_back(c);
    }
    EXPECT_EQ(count, 5003);
    EXPECT_EQ(tail, (std::vector<int>{0, kScanUp, 'y'}));
}

} // namespace
