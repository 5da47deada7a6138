// The keyboard interrupt handler and its tables, fed scan-code bytes through the emulated
// vector 9 as the keyboard controller would, and terminal keys through the platform.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "input/keyboard.h"
#include "input/keybrda.h"
#include "platform/machine/keys.h"
#include "script_fixture.h"

namespace {

using platform::KeyStroke;

void reset_tables() {
    std::memset(key_press, 0, sizeof key_press);
    std::memset(key_release, 0, sizeof key_release);
    std::memset(KEYBUFFER, 0, sizeof KEYBUFFER);
    std::memset(KEYREPEAT, 0, sizeof KEYREPEAT);
    keynumpress = 0;
    keylast = 0;
    scan_key = 0;
    E0FLAG = 0;
    KEYHEAD = 0;
    KEYTAIL = 0;
}

void feed(std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes)
        platform::raise_keyboard_interrupt(b);
}

uint8_t waiting() {
    return uint8_t(KEYHEAD - KEYTAIL);
}

std::vector<uint8_t> waiting_values() {
    std::vector<uint8_t> values;
    for (uint8_t i = KEYTAIL; i != KEYHEAD; ++i)
        values.push_back(KEYBUFFER[i]);
    return values;
}

// The keyboard object outlives every test, and its installed flag and saved vector with
// it: each test starts from the BIOS vector with nothing saved, and ends the same way.
class KeyTablesTest : public ScriptTest {
  protected:
    void SetUp() override {
        if (keyboard.installed) keyboard.destroy();
        ASSERT_EQ(platform::get_vector9(), platform::bios_keyboard_handler());
        keyboard.old_handler = nullptr;
        reset_tables();
        ASSERT_TRUE(keyboard.install(KeyBoard));
    }
    void TearDown() override { keyboard.destroy(); }
};

TEST_F(KeyTablesTest, CharacterTableHoldsTheUsLayout) {
    uint8_t expected[256] = {};
    struct Row {
        uint8_t first;
        const char* plain;
        const char* shifted;
    };
    const Row rows[] = {
        {0x02, "1234567890-=", "!@#$%^&*()_+"},
        {0x10, "qwertyuiop[]", "QWERTYUIOP{}"},
        {0x1E, "asdfghjkl;'`", "ASDFGHJKL:\"~"},
        {0x2B, "\\zxcvbnm,./", "|ZXCVBNM<>?"},
    };
    for (const Row& r : rows) {
        for (std::size_t i = 0; r.plain[i]; ++i) {
            expected[r.first + i] = uint8_t(r.plain[i]);
            expected[0x80 + r.first + i] = uint8_t(r.shifted[i]);
        }
    }
    // Keys that give the same code with and without Shift.
    struct Same {
        uint8_t scan, code;
    };
    const Same same[] = {
        {0x01, 0x1B}, {0x0E, 0x0E}, {0x0F, 0x0F}, {0x1C, 0x0D}, {0x39, 0x20},
        {0x47, 0x18}, {0x48, 0x19}, {0x49, 0x1A}, {0x4A, '-'},  {0x4B, 0x15},
        {0x4C, 0x16}, {0x4D, 0x17}, {0x4F, 0x12}, {0x50, 0x13}, {0x51, 0x14},
        {0x52, 0x10}, {0x53, 0x11}, {0x57, 0x0B}, {0x58, 0x0C},
    };
    for (const Same& s : same)
        expected[s.scan] = expected[0x80 + s.scan] = s.code;
    for (int f = 0; f < 10; ++f)
        expected[0x3B + f] = expected[0xBB + f] = uint8_t(1 + f);

    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(TOASCII[i], expected[i]) << "entry 0x" << std::hex << i;
    }
}

TEST_F(KeyTablesTest, PressAndReleaseOfOneKey) {
    feed({0x1E});
    EXPECT_EQ(key_press[0x1E], 1);
    EXPECT_EQ(key_release[0x1E], 0);
    EXPECT_EQ(keynumpress, 1);
    EXPECT_EQ(KEYREPEAT[0x1E], 1);
    EXPECT_EQ(waiting_values(), std::vector<uint8_t>{0x1E});

    feed({0x9E});
    EXPECT_EQ(key_press[0x1E], 0);
    EXPECT_EQ(key_release[0x1E], 1);
    EXPECT_EQ(keynumpress, 0);
    EXPECT_EQ(KEYREPEAT[0x1E], 0);
    EXPECT_EQ(waiting(), 1); // a release buffers nothing

    EXPECT_EQ(GetKey(), 'a');
    EXPECT_EQ(keylast, 'a');
    EXPECT_EQ(scan_key, 0x1E);
    EXPECT_EQ(waiting(), 0);

    // Pressed again, the key is no longer marked released.
    feed({0x1E});
    EXPECT_EQ(key_release[0x1E], 0);
}

TEST_F(KeyTablesTest, EveryByteEndsWithOneEndOfInterrupt) {
    const unsigned before = platform::end_of_interrupt_count();
    feed({0xE0, 0x48, 0xE0, 0xC8, 0x1E, 0x9E});
    EXPECT_EQ(platform::end_of_interrupt_count() - before, 6u);
}

TEST_F(KeyTablesTest, RingHolds255StrokesAndDropsTheNext) {
    // Start in the middle so that the head wraps from 255 to 0 on the way.
    KEYHEAD = KEYTAIL = 0x80;
    for (int i = 0; i < 255; ++i)
        feed({0x1E, 0x9E});
    EXPECT_EQ(waiting(), 255);
    EXPECT_EQ(KEYHEAD, 0x7F);

    const unsigned before = platform::end_of_interrupt_count();
    feed({0x30}); // "b": no room
    EXPECT_EQ(platform::end_of_interrupt_count() - before, 1u);
    EXPECT_EQ(waiting(), 255);
    EXPECT_EQ(KEYHEAD, 0x7F);
    EXPECT_EQ(key_press[0x30], 1);
    EXPECT_EQ(keynumpress, 1);
    EXPECT_EQ(KEYREPEAT[0x30], 0); // the dropped stroke is not counted as a repeat

    // One taken makes room for one more.
    EXPECT_EQ(GetKey(), 'a');
    feed({0xB0, 0x30});
    EXPECT_EQ(waiting(), 255);
    EXPECT_EQ(KEYBUFFER[0x7F], 0x30);

    for (int i = 0; i < 254; ++i)
        ASSERT_EQ(GetKey(), 'a') << "stroke " << i;
    EXPECT_EQ(GetKey(), 'b');
    EXPECT_EQ(GetKey(), 0);
    EXPECT_EQ(KEYTAIL, KEYHEAD);
}

TEST_F(KeyTablesTest, HeldKeyRepeatsButCountsOnce) {
    const uint8_t repeat_after[] = {1, 2, 2, 2, 2};
    for (uint8_t expected : repeat_after) {
        feed({0x1E});
        EXPECT_EQ(keynumpress, 1);
        EXPECT_EQ(KEYREPEAT[0x1E], expected);
    }
    EXPECT_EQ(waiting(), 5);
    feed({0x9E});
    EXPECT_EQ(keynumpress, 0);
    EXPECT_EQ(KEYREPEAT[0x1E], 0);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(GetKey(), 'a');
}

TEST_F(KeyTablesTest, ReleaseOfAKeyNotSeenDownWrapsTheCount) {
    // A key held while the handler went in: its release is the first we hear of it.
    feed({0x9E});
    EXPECT_EQ(keynumpress, 255);
    EXPECT_EQ(key_release[0x1E], 1);
    EXPECT_EQ(waiting(), 0);
    feed({0x30});
    EXPECT_EQ(keynumpress, 0);
}

TEST_F(KeyTablesTest, EitherShiftGivesTheShiftedHalf) {
    for (uint8_t shift : {uint8_t(0x2A), uint8_t(0x36)}) {
        SCOPED_TRACE(shift);
        reset_tables();
        feed({shift, 0x1E, 0x9E, uint8_t(shift | 0x80)});
        // The Shift key itself is a stroke too, with Shift down.
        EXPECT_EQ(waiting_values(), (std::vector<uint8_t>{uint8_t(shift + 0x80), 0x9E}));
        EXPECT_EQ(GetKey(), 0);
        EXPECT_EQ(scan_key, uint8_t(shift + 0x80));
        EXPECT_EQ(GetKey(), 'A');
        EXPECT_EQ(scan_key, 0x9E);
        EXPECT_EQ(keylast, 'A');

        feed({0x1E}); // Shift is up again
        EXPECT_EQ(GetKey(), 'a');
    }
}

struct Sequence {
    const char* name;
    std::vector<uint8_t> bytes;
    std::vector<uint8_t> values; // buffered
    std::vector<uint8_t> chars;  // what GetKey gives for them
};

// Test names and failure messages show a case by its name.
void PrintTo(const Sequence& s, std::ostream* os) {
    *os << s.name;
}

class KeySequenceTest : public KeyTablesTest, public ::testing::WithParamInterface<Sequence> {};

TEST_P(KeySequenceTest, BuffersValuesAndGivesCharacters) {
    const Sequence& s = GetParam();
    for (uint8_t b : s.bytes)
        platform::raise_keyboard_interrupt(b);
    EXPECT_EQ(waiting_values(), s.values);
    std::vector<uint8_t> chars;
    for (std::size_t i = 0; i < s.values.size(); ++i)
        chars.push_back(uint8_t(GetKey()));
    EXPECT_EQ(chars, s.chars);
    EXPECT_EQ(E0FLAG, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, KeySequenceTest,
    ::testing::Values(
        Sequence{"GreyUp", {0xE0, 0x48, 0xE0, 0xC8}, {0xC8}, {0x19}},
        Sequence{"ShiftGreyUp", {0x2A, 0xE0, 0x48, 0xE0, 0xC8, 0xAA}, {0xAA, 0x48}, {0, 0x19}},
        Sequence{"KeypadUp", {0x48, 0xC8}, {0x48}, {0x19}},
        Sequence{"GreyDel", {0xE0, 0x53, 0xE0, 0xD3}, {0xD3}, {0x11}},
        Sequence{"KeypadEnter", {0xE0, 0x1C, 0xE0, 0x9C}, {0x9C}, {0x0D}},
        Sequence{"KeypadSlash", {0xE0, 0x35, 0xE0, 0xB5}, {0xB5}, {'?'}},
        Sequence{"Pause", {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5}, {0x9D, 0x45}, {0, 0}},
        Sequence{"ControllerReplyActsAsPrefix", {0xFA, 0x1E, 0x1E}, {0x9E, 0x1E}, {'A', 'a'}},
        Sequence{"ShiftTab", {0x2A, 0x0F, 0x8F, 0xAA}, {0xAA, 0x8F}, {0, 0x0F}},
        Sequence{"Backspace", {0x0E, 0x8E}, {0x0E}, {0x0E}},
        Sequence{"Enter", {0x1C, 0x9C}, {0x1C}, {0x0D}},
        Sequence{"F1AndF12", {0x3B, 0xBB, 0x58, 0xD8}, {0x3B, 0x58}, {0x01, 0x0C}},
        Sequence{"CtrlGivesNothing", {0x1D, 0x9D}, {0x1D}, {0}}),
    [](const ::testing::TestParamInfo<Sequence>& info) { return std::string(info.param.name); });

TEST_F(KeyTablesTest, GreyKeyReleaseClearsItsPrefixedIndex) {
    feed({0xE0, 0x48});
    EXPECT_EQ(key_press[0xC8], 1);
    EXPECT_EQ(key_press[0x48], 0);
    feed({0xE0, 0xC8});
    EXPECT_EQ(key_press[0xC8], 0);
    EXPECT_EQ(key_release[0xC8], 1);
    EXPECT_EQ(key_release[0x48], 0);
    EXPECT_EQ(keynumpress, 0);
}

TEST_F(KeyTablesTest, EscGivesItsCharacterUnlessItIsRepeating) {
    feed({0x01, 0x81});
    EXPECT_EQ(GetKey(), 0x1B);
    EXPECT_EQ(scan_key, 0x01);

    // Held until it repeats: the strokes taken while it is down give nothing.
    feed({0x01, 0x01, 0x01});
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(GetKey(), 0);
        EXPECT_EQ(scan_key, 0);
        EXPECT_EQ(keylast, 0);
    }
    // Repeated strokes still waiting when it comes up count again.
    feed({0x01, 0x81});
    EXPECT_EQ(GetKey(), 0x1B);
}

TEST_F(KeyTablesTest, EmptyRingGivesZero) {
    feed({0x1E, 0x9E});
    ASSERT_EQ(GetKey(), 'a');
    ASSERT_EQ(scan_key, 0x1E);
    EXPECT_EQ(GetKey(), 0);
    EXPECT_EQ(keylast, 0);
    EXPECT_EQ(scan_key, 0);
    EXPECT_EQ(KEYTAIL, KEYHEAD);
}

TEST_F(KeyTablesTest, ClearKeysEmptiesTheRingAndKeepsTheKeyStates) {
    feed({0x1E, 0x9E, 0x30});
    ASSERT_EQ(GetKey(), 'a');
    ClearKeys();
    EXPECT_EQ(KEYTAIL, KEYHEAD);
    EXPECT_EQ(keylast, 0);
    EXPECT_EQ(scan_key, 0);
    EXPECT_EQ(key_press[0x30], 1);
    EXPECT_EQ(key_release[0x1E], 1);
    EXPECT_EQ(keynumpress, 1);
    EXPECT_EQ(KEYREPEAT[0x30], 1);
    EXPECT_EQ(GetKey(), 0);
}

// Records every byte the handler is given, then lets KeyBoard have it.
std::vector<uint8_t> delivered;
void recording_handler() {
    delivered.push_back(platform::inportb(0x60));
    KeyBoard();
}

struct TerminalKey {
    const char* name;
    KeyStroke stroke;
    std::vector<uint8_t> bytes;
};

void PrintTo(const TerminalKey& k, std::ostream* os) {
    *os << k.name;
}

class TerminalKeyTest : public KeyTablesTest, public ::testing::WithParamInterface<TerminalKey> {
  protected:
    void SetUp() override {
        KeyTablesTest::SetUp();
        ASSERT_TRUE(keyboard.install(recording_handler));
        delivered.clear();
    }
};

TEST_P(TerminalKeyTest, ArrivesAsMakeAndBreakBytes) {
    const TerminalKey& k = GetParam();
    const unsigned before = platform::end_of_interrupt_count();
    platform::push_key(k.stroke);
    EXPECT_EQ(delivered, k.bytes);
    EXPECT_EQ(platform::end_of_interrupt_count() - before, k.bytes.size());
    // The BIOS side gets nothing while the handler is in.
    EXPECT_EQ(platform::pending_keys(), 0u);
    EXPECT_EQ(keyboard.key_hit(), 0);
    EXPECT_EQ(keynumpress, 0); // every make was followed by its break
}

using platform::kAlt;
using platform::kCtrl;
using platform::kShiftLeft;

INSTANTIATE_TEST_SUITE_P(
    Strokes, TerminalKeyTest,
    ::testing::Values(
        TerminalKey{"a", {'a', 0x1E, 0}, {0x1E, 0x9E}},
        TerminalKey{"A", {'A', 0x1E, kShiftLeft}, {0x2A, 0x1E, 0x9E, 0xAA}},
        TerminalKey{"AWithoutScan", {'A', 0, 0}, {0x2A, 0x1E, 0x9E, 0xAA}},
        TerminalKey{"Esc", {27, 0x01, 0}, {0x01, 0x81}},
        TerminalKey{"Enter", {13, 0x1C, 0}, {0x1C, 0x9C}},
        TerminalKey{"CtrlA", {1, 0x1E, kCtrl}, {0x1D, 0x1E, 0x9E, 0x9D}},
        TerminalKey{"Up", {0, 0x48, 0}, {0xE0, 0x48, 0xE0, 0xC8}},
        TerminalKey{"ShiftUp", {0, 0x48, kShiftLeft}, {0x2A, 0xE0, 0x48, 0xE0, 0xC8, 0xAA}},
        TerminalKey{"CtrlHome", {0, 0x77, kCtrl}, {0x1D, 0xE0, 0x47, 0xE0, 0xC7, 0x9D}},
        TerminalKey{"Del", {0, 0x53, 0}, {0xE0, 0x53, 0xE0, 0xD3}},
        TerminalKey{"AltX", {0, 0x2D, kAlt}, {0x38, 0x2D, 0xAD, 0xB8}},
        TerminalKey{"ShiftTab", {0, 0x0F, kShiftLeft}, {0x2A, 0x0F, 0x8F, 0xAA}},
        TerminalKey{"AltTab", {0, 0xA5, kAlt}, {0x38, 0x0F, 0x8F, 0xB8}},
        TerminalKey{"CtrlKeypad5", {0, 0x8F, kCtrl}, {0x1D, 0x4C, 0xCC, 0x9D}},
        TerminalKey{"F1", {0, 0x3B, 0}, {0x3B, 0xBB}},
        TerminalKey{"ShiftF1", {0, 0x54, kShiftLeft}, {0x2A, 0x3B, 0xBB, 0xAA}},
        // A control character without its key: the key and Ctrl that type it.
        TerminalKey{"CtrlBackslashWithoutScan", {0x1C, 0, 0}, {0x1D, 0x2B, 0xAB, 0x9D}},
        TerminalKey{"CtrlCWithoutScan", {3, 0, 0}, {0x1D, 0x2E, 0xAE, 0x9D}},
        // No PC key sends these: nothing reaches the handler rather than a stray break
        // code or prefix byte.
        TerminalKey{"UnknownExtendedCode", {0, 0xF0, 0}, {}},
        TerminalKey{"CharacterBeyondAscii", {0x82, 0, 0}, {}}),
    [](const ::testing::TestParamInfo<TerminalKey>& info) { return std::string(info.param.name); });

TEST_F(KeyTablesTest, TypedKeysReachTheRingThroughThePolls) {
    screen.type("Hi!");
    screen.esc();
    std::string typed;
    run([&] {
        // GetKey polls, and each poll hands the handler the next key of the script.
        for (int turn = 0; turn < 20 && typed.find('\x1B') == std::string::npos; ++turn) {
            const uint16_t c = GetKey();
            if (c != 0) typed += char(c);
        }
    });
    EXPECT_EQ(typed, "Hi!\x1B");
    EXPECT_TRUE(screen.empty());
    EXPECT_EQ(keyboard.key_hit(), 0);
    EXPECT_EQ(key_release[0x2A], 1); // the Shift of "H" and "!" came and went
    EXPECT_EQ(keynumpress, 0);
}

TEST_F(KeyTablesTest, StrokesWaitingInTheRingAreNotIdleTime) {
    // A script check runs only once the program polls idle; taking strokes is not idle.
    for (int i = 0; i < 50; ++i)
        feed({0x1E, 0x9E});
    int waiting_at_check = -1;
    screen.call([&] { waiting_at_check = waiting(); });
    run([&] {
        for (int turn = 0; turn < 80 && waiting_at_check < 0; ++turn)
            GetKey();
    });
    EXPECT_EQ(waiting_at_check, 0);
}

TEST_F(KeyTablesTest, DestroyPutsTheBiosVectorBack) {
    ASSERT_EQ(platform::get_vector9(), &KeyBoard);
    EXPECT_EQ(keyboard.old_handler, platform::bios_keyboard_handler());
    keyboard.destroy();
    EXPECT_EQ(keyboard.installed, 0);
    EXPECT_EQ(platform::get_vector9(), platform::bios_keyboard_handler());

    // Keys go to the BIOS buffer again and the tables stay as they were.
    platform::push_key({'a', 0x1E, 0});
    EXPECT_EQ(KEYHEAD, 0);
    EXPECT_EQ(key_release[0x1E], 0);
    EXPECT_EQ(keyboard.key_hit(), 1);
    keyboard.check();
    EXPECT_EQ(keyboard.key_char, 'a');
}

TEST_F(KeyTablesTest, SecondInstallKeepsTheFirstSavedVector) {
    ASSERT_TRUE(keyboard.install(recording_handler));
    EXPECT_EQ(platform::get_vector9(), &recording_handler);
    EXPECT_EQ(keyboard.old_handler, platform::bios_keyboard_handler());
    keyboard.destroy();
    EXPECT_EQ(platform::get_vector9(), platform::bios_keyboard_handler());
}

} // namespace
