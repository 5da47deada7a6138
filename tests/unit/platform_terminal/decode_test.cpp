// The terminal's bytes to BIOS strokes and mouse reports.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/term_decode.h"

using platform::InputDecoder;
using platform::InputEvent;
using platform::KeyStroke;
using platform::MouseEvent;

namespace {

constexpr uint8_t SHIFT = platform::kShiftLeft, CTRL = platform::kCtrl, ALT = platform::kAlt;

// Runs one read through a fresh decoder, so no state carries over from one case to the next. The
// clock then moves to exactly the escape timeout, which ends the wait for bytes that might have
// continued a sequence; without that step a string ending in a lone Esc would give no event.
std::vector<InputEvent> decode(const std::string& bytes, uint64_t now = 1000) {
    InputDecoder d;
    std::vector<InputEvent> out;
    d.feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), now, out);
    d.expire(now + InputDecoder::kEscapeTimeoutMs, out);
    return out;
}

// One read and the single stroke it must give. The bytes reach decode() as a C string, so a row
// cannot contain a NUL byte: the text would end there.
struct KeyCase {
    const char* bytes;
    uint8_t character, scan, flags;
    const char* what;
};

// A character of 0 marks a key told by its scan code alone; a scan of 0 marks a character given
// without a key, such as the accented ones. Alt+1 and Alt+0 are written as two literals because a
// hex escape takes in every hex digit after it: "\x1b1" would be the single value 0x1B1, too large
// for a char. The byte 0xE9 can also open a three-byte UTF-8 character, so it counts as Latin-1
// only when no such character follows.
const KeyCase key_cases[] = {
    {"a", 'a', 0x1E, 0, "plain letter"},
    {"A", 'A', 0x1E, SHIFT, "capital"},
    {"5", '5', 0x06, 0, "digit"},
    {"~", '~', 0x29, SHIFT, "shifted symbol"},
    {"\r", 13, 0x1C, 0, "Enter"},
    {"\t", 9, 0x0F, 0, "Tab"},
    {"\x7f", 8, 0x0E, 0, "Backspace as DEL"},
    {"\x08", 8, 0x0E, 0, "Backspace as Ctrl+H"},
    {"\x03", 3, 0x2E, CTRL, "Ctrl+C is the key it is"},
    {"\x01", 1, 0x1E, CTRL, "Ctrl+A"},
    {"\x1a", 26, 0x2C, CTRL, "Ctrl+Z"},
    {"\x1b[Z", 0, 0x0F, SHIFT, "Shift+Tab"},
    {"\x1b[A", 0, 0x48, 0, "Up"},
    {"\x1b[B", 0, 0x50, 0, "Down"},
    {"\x1b[C", 0, 0x4D, 0, "Right"},
    {"\x1b[D", 0, 0x4B, 0, "Left"},
    {"\x1bOA", 0, 0x48, 0, "Up in application cursor mode"},
    {"\x1b[H", 0, 0x47, 0, "Home, xterm"},
    {"\x1bOH", 0, 0x47, 0, "Home, xterm application mode"},
    {"\x1b[1~", 0, 0x47, 0, "Home, tmux and the Linux console"},
    {"\x1b[7~", 0, 0x47, 0, "Home, rxvt"},
    {"\x1b[F", 0, 0x4F, 0, "End, xterm"},
    {"\x1b[4~", 0, 0x4F, 0, "End, tmux"},
    {"\x1b[8~", 0, 0x4F, 0, "End, rxvt"},
    {"\x1b[5~", 0, 0x49, 0, "PgUp"},
    {"\x1b[6~", 0, 0x51, 0, "PgDn"},
    {"\x1b[2~", 0, 0x52, 0, "Ins"},
    {"\x1b[3~", 0, 0x53, 0, "Del"},
    {"\x1b[E", 0, 0x4C, 0, "keypad 5"},
    {"\x1b[1;5H", 0, 0x77, CTRL, "Ctrl+Home"},
    {"\x1b[1;5F", 0, 0x75, CTRL, "Ctrl+End"},
    {"\x1b[4;5~", 0, 0x75, CTRL, "Ctrl+End as CSI 4;5 ~"},
    {"\x1b[1;5A", 0, 0x8D, CTRL, "Ctrl+Up"},
    {"\x1b[1;3D", 0, 0x9B, ALT, "Alt+Left"},
    {"\x1b[1;2A", 0, 0x48, SHIFT, "Shift+Up"},
    {"\x1b[5;5~", 0, 0x84, CTRL, "Ctrl+PgUp"},
    {"\x1b[1;7H", 0, 0x97, CTRL | ALT, "Ctrl+Alt+Home counts as Alt"},
    {"\x1bOP", 0, 0x3B, 0, "F1, xterm"},
    {"\x1b[11~", 0, 0x3B, 0, "F1, rxvt"},
    {"\x1b[[A", 0, 0x3B, 0, "F1, Linux console"},
    {"\x1b[[E", 0, 0x3F, 0, "F5, Linux console"},
    {"\x1bOS", 0, 0x3E, 0, "F4"},
    {"\x1b[15~", 0, 0x3F, 0, "F5"},
    {"\x1b[21~", 0, 0x44, 0, "F10"},
    {"\x1b[23~", 0, 0x85, 0, "F11"},
    {"\x1b[24~", 0, 0x86, 0, "F12"},
    {"\x1b[1;2P", 0, 0x54, SHIFT, "Shift+F1"},
    {"\x1b[15;5~", 0, 0x62, CTRL, "Ctrl+F5"},
    {"\x1b[1;3S", 0, 0x6B, ALT, "Alt+F4"},
    {"\x1bx", 0, 0x2D, ALT, "Alt+X"},
    {"\x1bs", 0, 0x1F, ALT, "Alt+S"},
    {"\x1bX", 0, 0x2D, ALT | SHIFT, "Alt+Shift+X"},
    {"\x1b"
     "1",
     0, 0x78, ALT, "Alt+1"},
    {"\x1b"
     "0",
     0, 0x81, ALT, "Alt+0"},
    {"\x1b[120;3u", 0, 0x2D, ALT, "Alt+X as CSI u"},
    {"\x1b[27u", 27, 0x01, 0, "Esc as CSI u"},
    {"\x1bOM", 13, 0x1C, 0, "keypad Enter"},
    {"\x1bOk", '+', 0x0D, SHIFT, "keypad plus in application mode"},
    {"\xc3\xa9", 0x82, 0, 0, "UTF-8 e acute"},
    {"\xe2\x94\x80", 0xC4, 0, 0, "UTF-8 box line"},
    {"\xe9", 0x82, 0, 0, "Latin-1 e acute"},
    {"\x1b", 27, 0x01, 0, "a lone Esc, after the timeout"},
};

TEST(Decoder, KeysBecomeBiosStrokes) {
    for (const KeyCase& c : key_cases) {
        const std::vector<InputEvent> events = decode(c.bytes);
        // An assertion rather than an expectation, because events[0] below does not exist when
        // nothing was decoded. It ends the whole test, so the rows after a failing one are not
        // tried.
        ASSERT_EQ(events.size(), 1u) << c.what;
        EXPECT_EQ(events[0].kind, InputEvent::Key) << c.what;
        const KeyStroke expected{c.character, c.scan, c.flags};
        // The stroke is compared as a whole, so a stray modifier flag fails the row too. The casts
        // make the bytes print as numbers instead of characters, and std::hex stays in force, so
        // the flags are shown in hex as well.
        EXPECT_EQ(events[0].key, expected)
            << c.what << ": got char " << int(events[0].key.character) << " scan 0x" << std::hex
            << int(events[0].key.scan) << " flags " << int(events[0].key.flags);
    }
}

TEST(Decoder, LoneEscWaitsForItsTimeoutButASequenceDoesNot) {
    InputDecoder d;
    std::vector<InputEvent> out;
    const uint8_t esc = 0x1B;
    d.feed(&esc, 1, 1000, out);
    EXPECT_TRUE(out.empty());
    // The wait counts from the arrival of the Esc at 1000, so at 1010 ten milliseconds of it are
    // used up.
    EXPECT_EQ(d.timeout_ms(1010), InputDecoder::kEscapeTimeoutMs - 10);
    // The rest of the sequence arrives within the timeout: one key, no Esc.
    const std::string rest = "[A";
    d.feed(reinterpret_cast<const uint8_t*>(rest.data()), rest.size(), 1010, out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].key.scan, 0x48);
    // With the sequence complete there is nothing to wait for, which the decoder reports as -1.
    EXPECT_EQ(d.timeout_ms(1010), -1);

    out.clear();
    // The same decoder goes on, so this also shows that the finished sequence left nothing behind.
    // One millisecond before the limit the Esc is still held; at the limit itself it is delivered.
    d.feed(&esc, 1, 2000, out);
    d.expire(2000 + InputDecoder::kEscapeTimeoutMs - 1, out);
    EXPECT_TRUE(out.empty());
    d.expire(2000 + InputDecoder::kEscapeTimeoutMs, out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].key.character, 27);
}

TEST(Decoder, ABurstGivesEveryKeyInOrder) {
    // Seven events from one read: a, b, Up, Enter, a mouse press, its release and z. The two mouse
    // reports differ only in their last letter, capital M for a press and small m for a release.
    const std::vector<InputEvent> events = decode("ab\x1b[A\r\x1b[<0;3;4M\x1b[<0;3;4mz");
    ASSERT_EQ(events.size(), 7u);
    EXPECT_EQ(events[0].key.character, 'a');
    EXPECT_EQ(events[1].key.character, 'b');
    EXPECT_EQ(events[2].key.scan, 0x48);
    EXPECT_EQ(events[3].key.character, 13);
    EXPECT_EQ(events[4].mouse.kind, MouseEvent::Press);
    EXPECT_EQ(events[5].mouse.kind, MouseEvent::Release);
    EXPECT_EQ(events[6].key.character, 'z');
}

TEST(Decoder, SequencesSplitAcrossReadsAreJoined) {
    const std::string all = "\x1b[1;5H\x1b[<35;100;60M\xe2\x94\x80";
    // The stream has 22 bytes, so the cut runs from 1 to 21 and neither piece is ever empty. It
    // falls inside the key sequence, inside the mouse report, inside the UTF-8 character and on
    // the borders between them. No call to expire() follows, so feed() alone must complete all
    // three events.
    for (std::size_t cut = 1; cut < all.size(); ++cut) {
        InputDecoder d;
        std::vector<InputEvent> out;
        d.feed(reinterpret_cast<const uint8_t*>(all.data()), cut, 1000, out);
        d.feed(reinterpret_cast<const uint8_t*>(all.data()) + cut, all.size() - cut, 1001, out);
        ASSERT_EQ(out.size(), 3u) << "cut at " << cut;
        EXPECT_EQ(out[0].key.scan, 0x77);
        EXPECT_EQ(out[1].mouse.column, 99);
        EXPECT_EQ(out[2].key.character, 0xC4);
    }
}

// Columns and rows are expected from 0, while the terminal's reports count from 1. Buttons are in
// the driver's order, with right before middle, where the terminal has middle as 1 and right as 2.
struct MouseCase {
    const char* bytes;
    MouseEvent::Kind kind;
    uint8_t button;
    int16_t column, row;
    const char* what;
};

// In the reports that open with "<", 32 added to the button number means movement, and 3 in the
// low bits means no button: 35 is 32 + 3. The legacy form sends three single bytes, each raised by
// 32: the space is button 0, "#" is 35 - 32 = 3 and so column 2 from 0, and "%" is 5 and so row 4.
const MouseCase mouse_cases[] = {
    {"\x1b[<0;1;1M", MouseEvent::Press, 0, 0, 0, "left press at the corner"},
    {"\x1b[<0;80;50m", MouseEvent::Release, 0, 79, 49, "left release"},
    {"\x1b[<2;10;5M", MouseEvent::Press, 1, 9, 4, "right is the driver's button 1"},
    {"\x1b[<1;10;5M", MouseEvent::Press, 2, 9, 4, "middle is the driver's button 2"},
    {"\x1b[<32;12;7M", MouseEvent::Motion, 0, 11, 6, "drag with the left button"},
    {"\x1b[<35;12;7M", MouseEvent::Motion, 0, 11, 6, "motion with no button"},
    {"\x1b[<0;300;200M", MouseEvent::Press, 0, 299, 199, "every cell of a wide terminal"},
    {"\x1b[M #%", MouseEvent::Press, 0, 2, 4, "legacy report"},
};

TEST(Decoder, MouseReports) {
    for (const MouseCase& c : mouse_cases) {
        const std::vector<InputEvent> events = decode(c.bytes);
        ASSERT_EQ(events.size(), 1u) << c.what;
        ASSERT_EQ(events[0].kind, InputEvent::Mouse) << c.what;
        EXPECT_EQ(events[0].mouse.kind, c.kind) << c.what;
        // Both motion rows list button 0, one with the left button held and one with none, so the
        // button is not compared for them.
        if (c.kind != MouseEvent::Motion) {
            EXPECT_EQ(events[0].mouse.button, c.button) << c.what;
        }
        EXPECT_EQ(events[0].mouse.column, c.column) << c.what;
        EXPECT_EQ(events[0].mouse.row, c.row) << c.what;
    }
}

TEST(Decoder, WheelAndUnknownSequences) {
    // Button codes 64 and 65 are the wheel turning up and down. They come out as steps of -1 and
    // 1, not as presses.
    std::vector<InputEvent> events = decode("\x1b[<64;5;5M\x1b[<65;5;5M");
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].kind, InputEvent::Wheel);
    EXPECT_EQ(events[0].wheel, -1);
    EXPECT_EQ(events[1].wheel, 1);
    // Focus reports, paste brackets and replies we never asked for give nothing.
    EXPECT_TRUE(decode("\x1b[I\x1b[O\x1b[200~\x1b[?1;2c").empty());
    // A legacy release names no button: it is the one pressed before.
    events = decode("\x1b[M\"!!\x1b[M#!!");
    // In the first report the quote character is 34 - 32 = 2, the right button and so the driver's
    // 1. In the second "#" gives 3, a release, which must carry that 1 over. Both reports have to
    // pass through one decoder for this to work.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].mouse.kind, MouseEvent::Release);
    EXPECT_EQ(events[1].mouse.button, 1);
}

TEST(Decoder, ConsoleModifiersTurnPlainKeysIntoTheirModifiedForms) {
    InputDecoder d;
    std::vector<InputEvent> out;
    // The modifiers come from outside the byte stream and must be set before the bytes they belong
    // to. A plain Tab then matches what "\x1b[Z" gives, and a plain Home what "\x1b[1;5H" gives.
    // Each call replaces the earlier state: the second stroke carries Ctrl and no Shift.
    d.set_modifiers(SHIFT);
    const std::string tab = "\t";
    d.feed(reinterpret_cast<const uint8_t*>(tab.data()), 1, 0, out);
    d.set_modifiers(CTRL);
    const std::string home = "\x1b[1~";
    d.feed(reinterpret_cast<const uint8_t*>(home.data()), home.size(), 0, out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].key, (KeyStroke{0, 0x0F, SHIFT}));
    EXPECT_EQ(out[1].key, (KeyStroke{0, 0x77, CTRL}));
}

TEST(Decoder, ArbitraryBytesNeverHangOrOverrun) {
    // A fixed pseudo-random stream, fed in uneven pieces.
    std::string bytes;
    uint32_t seed = 12345;
    for (int i = 0; i < 20000; ++i) {
        // Unsigned arithmetic wraps around, so every run gets the same stream and a failure can be
        // repeated.
        seed = seed * 1103515245 + 12345;
        const uint8_t b = uint8_t(seed >> 16);
        // About three bytes in four are arbitrary. The rest are split between Esc and "[", so that
        // sequences start far more often than chance would make them.
        bytes += (seed & 0x300) ? char(b) : (seed & 0x400) ? '\x1b' : '[';
    }
    InputDecoder d;
    std::vector<InputEvent> out;
    std::size_t at = 0;
    uint64_t t = 0;
    while (at < bytes.size()) {
        // Pieces of 1 to 7 bytes, shorter at the end of the stream, so that sequences are cut at
        // many different places.
        const std::size_t n = std::min<std::size_t>(bytes.size() - at, 1 + at % 7);
        // The clock advances by 60 ms inside this call, and expire() below then sees the same new
        // time.
        d.feed(reinterpret_cast<const uint8_t*>(bytes.data()) + at, n, t += 60, out);
        d.expire(t, out);
        at += n;
    }
    // Whatever is still unfinished at the end must be settled once enough time has passed, leaving
    // nothing pending.
    d.expire(t + 1000, out);
    EXPECT_FALSE(d.pending());
    // A loose lower bound for 20000 bytes; it catches a decoder that gets stuck in a sequence and
    // swallows the rest.
    EXPECT_GT(out.size(), 1000u);
}

} // namespace
