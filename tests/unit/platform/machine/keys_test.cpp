// The BIOS keyboard buffer as the terminal fills it: every stroke of a read at once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/machine/keycodes.h"
#include "platform/machine/keys.h"
#include "platform/script/script.h"
#include "platform/terminal/term_decode.h"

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

namespace {

// One table gives a key's extended code with a modifier and, read the other way, the key
// and modifier of a code: every code a modifier gives comes back as that key and that
// modifier, so a stroke a backend makes reaches a keyboard handler as the same key.
TEST(KeyTables, EveryCodeAModifierGivesIsReadBackAsThatKeyAndModifier) {
    std::vector<uint8_t> keys = {kScanF11,       kScanF12,   kScanHome,    kScanUp,    kScanPgUp,
                                 kScanLeft,      kScanRight, kScanEnd,     kScanDown,  kScanPgDn,
                                 kScanIns,       kScanDel,   kScanKeypad5, kScanTab,   kScanEsc,
                                 kScanBackspace, kScanEnter, kScanMinus,   kScanEquals};
    for (int i = 0; i < 10; ++i) {
        keys.push_back(uint8_t(kScanF1 + i));
        keys.push_back(uint8_t(kScanDigit1 + i));
    }
    for (const char* letter = "QWERTYUIOPASDFGHJKLZXCVBNM"; *letter; ++letter)
        keys.push_back(scan_of_letter(*letter));
    for (uint8_t key : keys) {
        for (uint8_t modifier : {platform::kShiftLeft, platform::kCtrl, platform::kAlt}) {
            const uint8_t code = platform::extended_with_modifiers(key, modifier);
            if (code == key) continue; // no code of its own: the modifier is in the flags
            const platform::PhysicalKey physical = platform::physical_key_for_extended(code);
            const uint8_t make = key == kScanF11 ? kMakeF11 : key == kScanF12 ? kMakeF12 : key;
            EXPECT_EQ(physical.scan, make) << int(key) << " with " << int(modifier);
            EXPECT_EQ(physical.modifiers, modifier) << int(key) << " with " << int(modifier);
            EXPECT_EQ(physical.grey, key >= kScanHome && key <= kScanDel && key != kScanKeypad5)
                << int(key);
        }
    }
    // Keys whose code alone comes with a character: without one, the code is the key with
    // the modifier that takes the character away.
    struct Same {
        uint8_t key, modifier;
    };
    const Same same[] = {
        {kScanTab, platform::kShiftLeft},      {kScanEsc, platform::kAlt},
        {kScanBackspace, platform::kAlt},      {kScanEnter, platform::kAlt},
        {scan_of_letter('A'), platform::kAlt}, {scan_of_letter('M'), platform::kAlt}};
    for (const Same& c : same) {
        EXPECT_EQ(platform::extended_with_modifiers(c.key, c.modifier), c.key) << int(c.key);
        EXPECT_EQ(platform::physical_key_for_extended(c.key).modifiers, c.modifier) << int(c.key);
    }
    // The F-keys, F11 and F12 with their own make codes, and the grey keys alone.
    EXPECT_EQ(platform::physical_key_for_extended(kScanF11).scan, kMakeF11);
    EXPECT_EQ(platform::physical_key_for_extended(kScanF1).modifiers, 0);
    EXPECT_TRUE(platform::physical_key_for_extended(kScanDel).grey);
    EXPECT_FALSE(platform::physical_key_for_extended(kScanKeypad5).grey);
}

} // namespace
