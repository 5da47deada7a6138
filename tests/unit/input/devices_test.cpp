// The keyboard and mouse objects and the text screen over the platform's emulated BIOS,
// mouse driver and text buffer.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "input/keyboard.h"
#include "input/mouse.h"
#include "platform/machine/keys.h"
#include "platform/machine/mousedrv.h"
#include "platform/machine/video.h"
#include "script_fixture.h"
#include "toolkit/base/guitxasm.h"
#include "toolkit/base/screen.h"

namespace {

using platform::kAlt;
using platform::kCtrl;
using platform::kShiftLeft;

class Keyboard : public ScriptTest {
  protected:
    // Every key-state query, in one list, so that "no query is true" can be checked.
    std::vector<int> states() {
        return {
            keyboard.get_del_state(),      keyboard.get_bs_state(),     keyboard.get_enter_state(),
            keyboard.get_up_state(),       keyboard.get_down_state(),   keyboard.get_left_state(),
            keyboard.get_right_state(),    keyboard.get_home_state(),   keyboard.get_end_state(),
            keyboard.get_pgup_state(),     keyboard.get_pgdn_state(),   keyboard.get_esc_state(),
            keyboard.get_ctrlhome_state(), keyboard.get_ctrlend_state()};
    }
    int true_states() {
        int n = 0;
        for (int s : states())
            n += s;
        return n;
    }
};

TEST_F(Keyboard, NoKeyWaiting) {
    keyboard.check();
    EXPECT_EQ(keyboard.key_char, 0);
    EXPECT_EQ(keyboard.key_code, 0);
    EXPECT_EQ(true_states(), 0);
}

TEST_F(Keyboard, StrokesTranslateAsTheBiosDeliversThem) {
    struct Case {
        uint8_t character, scan, flags;
        int16_t key_char, key_code;
        int (KEYBOARD_TYPE::*query)();
    };
    const Case cases[] = {
        {'a', 0x1E, 0, 'a', 0, nullptr},
        {8, 0x0E, 0, 0, 0x0E, &KEYBOARD_TYPE::get_bs_state},
        {9, 0x0F, 0, 0, 0x0F, nullptr},
        {13, 0x1C, 0, 0, 0x1C, &KEYBOARD_TYPE::get_enter_state},
        {27, 0x01, 0, 0, 0x01, &KEYBOARD_TYPE::get_esc_state},
        {0, 0x47, 0, 0, 0xC7, &KEYBOARD_TYPE::get_home_state},
        {0, 0x4F, 0, 0, 0xCF, &KEYBOARD_TYPE::get_end_state},
        {0, 0x49, 0, 0, 0xC9, &KEYBOARD_TYPE::get_pgup_state},
        {0, 0x51, 0, 0, 0xD1, &KEYBOARD_TYPE::get_pgdn_state},
        {0, 0x53, 0, 0, 0xD3, &KEYBOARD_TYPE::get_del_state},
        {0, 0x48, 0, 0, 0x48, &KEYBOARD_TYPE::get_up_state},
        {0, 0x77, kCtrl, 0, 0x77, &KEYBOARD_TYPE::get_ctrlhome_state},
        {0, 0x75, kCtrl, 0, 0x75, &KEYBOARD_TYPE::get_ctrlend_state},
        {0, 0x3B, 0, 0, 0x3B, nullptr}, // F1: no query
        {0, 0x52, 0, 0, 0xD2, nullptr}, // Ins: no query
        {0, 0x4C, 0, '5', 0, nullptr},  // keypad 5
    };
    for (const Case& c : cases) {
        screen.key(c.character, c.scan, c.flags);
        keyboard.check();
        EXPECT_EQ(keyboard.key_char, c.key_char) << int(c.scan);
        EXPECT_EQ(keyboard.key_code, c.key_code) << int(c.scan);
        EXPECT_EQ(true_states(), c.query ? 1 : 0) << int(c.scan);
        if (c.query) {
            EXPECT_TRUE((keyboard.*c.query)()) << int(c.scan);
        }
    }
}

TEST_F(Keyboard, ModifiedKeysNeedTheirModifier) {
    screen.tab();
    keyboard.check();
    EXPECT_EQ(keyboard.key_code, 0x0F);
    EXPECT_FALSE(keyboard.get_shift_key(kScanTab));
    screen.shift_tab();
    keyboard.check();
    EXPECT_EQ(keyboard.key_code, 0x0F);
    EXPECT_TRUE(keyboard.get_shift_key(kScanTab));
    screen.extended(kAltX, kAlt);
    keyboard.check();
    EXPECT_TRUE(keyboard.get_alt_key(kAltX));
    screen.type("x");
    keyboard.check();
    EXPECT_EQ(keyboard.key_char, 'x');
    EXPECT_FALSE(keyboard.get_alt_key(kAltX));
}

TEST_F(Keyboard, OneStrokePerTurnInOrder) {
    // Typed in one burst: each turn sees one key, and a later one does not leak into it.
    platform::push_key({0, kScanUp, 0});
    platform::push_key({'a', scan_of_letter('A'), 0});
    keyboard.check();
    EXPECT_TRUE(keyboard.get_up_state());
    keyboard.check();
    EXPECT_EQ(keyboard.key_char, 'a');
    EXPECT_FALSE(keyboard.get_up_state());
    keyboard.check();
    EXPECT_EQ(keyboard.key_char, 0);
    EXPECT_EQ(keyboard.key_code, 0);
}

TEST_F(Keyboard, PressStateConsumesTheKey) {
    platform::push_key({'y', scan_of_letter('Y'), 0});
    EXPECT_TRUE(keyboard.get_press_state('y'));
    platform::push_key({'n', scan_of_letter('N'), 0});
    EXPECT_TRUE(keyboard.get_press_state(scan_of_letter('N')));
    platform::push_key({'n', scan_of_letter('N'), 0});
    EXPECT_FALSE(keyboard.get_press_state('y'));
    EXPECT_FALSE(keyboard.key_hit());
    EXPECT_FALSE(keyboard.get_press_state('y'));
}

void handler_one() {}
void handler_two() {}

TEST_F(Keyboard, InstallKeepsTheFirstVectorAndDestroyRestoresIt) {
    const interrupt_handler bios = platform::get_vector9();
    EXPECT_FALSE(keyboard.install(nullptr));
    EXPECT_EQ(platform::get_vector9(), bios);
    ASSERT_TRUE(keyboard.install(handler_one));
    ASSERT_TRUE(keyboard.install(handler_two));
    EXPECT_EQ(keyboard.old_handler, bios);
    EXPECT_EQ(platform::get_vector9(), handler_two);
    keyboard.destroy();
    EXPECT_EQ(platform::get_vector9(), bios);
    EXPECT_FALSE(keyboard.installed);
    keyboard.old_handler = nullptr;
}

class Mouse : public ScriptTest {};

TEST_F(Mouse, AClickBetweenTwoPollsIsReportedOnTwoTurns) {
    platform::MouseEvent press{platform::MouseEvent::Press, 0, 9, 4};
    platform::MouseEvent release{platform::MouseEvent::Release, 0, 11, 6};
    platform::push_mouse_event(press);
    platform::push_mouse_event(release);
    EXPECT_EQ(mouse.check(0), 1);
    EXPECT_EQ(mouse.buttonx(), 10);
    EXPECT_EQ(mouse.buttony(), 5);
    EXPECT_EQ(mouse.check(0), 2);
    EXPECT_EQ(mouse.buttonx(), 12);
    EXPECT_EQ(mouse.buttony(), 7);
    EXPECT_EQ(mouse.check(0), 0);
    EXPECT_EQ(mouse.x(), 12);
}

TEST_F(Mouse, EveryPressAndReleaseOfADoubleClickIsSeen) {
    screen.click(5, 5);
    screen.click(5, 5);
    std::vector<int> events;
    for (int turn = 0; turn < 20; ++turn) {
        const int e = mouse.check(0);
        if (e) events.push_back(e);
    }
    EXPECT_EQ(events, (std::vector<int>{1, 2, 1, 2}));
}

TEST_F(Mouse, CornerOfTheRangeAndTheTallMode) {
    platform::push_mouse_event({platform::MouseEvent::Motion, 0, 79, 24});
    mouse.check(0);
    EXPECT_EQ(mouse.x(), 80);
    EXPECT_EQ(mouse.y(), 25);
    // In the 50-row mode every row is reachable: the mode switch widens the range.
    platform::set_text_mode(50);
    platform::push_mouse_event({platform::MouseEvent::Motion, 0, 79, 49});
    mouse.check(0);
    EXPECT_EQ(mouse.y(), 50);
    mouse.graphics_mode = 1;
    EXPECT_EQ(mouse.x(), 632);
    EXPECT_EQ(mouse.y(), 392);
    mouse.graphics_mode = 0;
}

// On a display larger than the text screen a press beside it clicks nothing on its edge,
// whichever backend delivers it; a button let go beside it is let go.
TEST_F(Mouse, APressBesideTheScreenIsNoClickButItsReleaseCounts) {
    using platform::MouseEvent;
    platform::deliver_mouse({MouseEvent::Press, 0, 80, 3});
    platform::deliver_mouse({MouseEvent::Press, 0, 3, 25});
    EXPECT_FALSE(platform::mouse_events_pending());
    platform::deliver_mouse({MouseEvent::Press, 0, 79, 3});
    platform::deliver_mouse({MouseEvent::Release, 0, 80, 3});
    EXPECT_EQ(mouse.check(0), 1);
    EXPECT_EQ(mouse.check(0), 2);
    EXPECT_EQ(mouse.button_status(), 0);
    // The rows are the current mode's.
    platform::set_text_mode(50);
    platform::deliver_mouse({MouseEvent::Press, 0, 3, 25});
    platform::deliver_mouse({MouseEvent::Release, 0, 3, 25});
    EXPECT_EQ(mouse.check(0), 1);
    EXPECT_EQ(mouse.buttony(), 26);
    EXPECT_EQ(mouse.check(0), 2);
}

TEST_F(Mouse, HideAndShowAreIdempotent) {
    mouse.hide();
    mouse.hide();
    mouse.show();
    EXPECT_EQ(MouseHidden, 0);
    EXPECT_EQ(platform::mouse_hide_level(), 0);
    mouse.show();
    EXPECT_EQ(platform::mouse_hide_level(), 0);
}

TEST_F(Mouse, WithoutADriverNothingHappens) {
    platform::set_mouse_driver_present(false);
    mouse.installed = mouse_init() != 0;
    MouseInstalled = 0;
    EXPECT_FALSE(mouse.installed);
    platform::push_mouse_event({platform::MouseEvent::Press, 0, 3, 3});
    for (int turn = 0; turn < 3; ++turn)
        EXPECT_EQ(mouse.check(0), 0);
    EXPECT_EQ(mouse.button_status(), 0);
    platform::set_mouse_driver_present(true);
}

class Screen : public ScriptTest {};

TEST_F(Screen, BlockCopiesRestoreExactly) {
    for (int y = 1; y <= 25; ++y) {
        for (int x = 1; x <= 80; ++x)
            put_cell(x, y, uint8_t(x * y), uint8_t(x + y));
    }
    std::vector<uint8_t> saved(10 * 4 * 2);
    get_asmtext(5, 3, 10, 4, saved.data());
    EXPECT_EQ(saved[0], uint8_t(5 * 3));
    EXPECT_EQ(saved[1], uint8_t(5 + 3));
    fill_cells(5, 3, 10, ' ', 0);
    put_asmtext(5, 3, 10, 4, saved.data());
    for (int y = 1; y <= 25; ++y) {
        for (int x = 1; x <= 80; ++x) {
            ASSERT_EQ(screen.char_at(x, y), uint8_t(x * y));
            ASSERT_EQ(screen.attr_at(x, y), uint8_t(x + y));
        }
    }
}

TEST_F(Screen, OneCellCopiesTwoBytesAndWideRectanglesWrap) {
    uint8_t buffer[8];
    std::memset(buffer, 0xAA, sizeof buffer);
    put_cell(7, 2, 'Q', 0x1F);
    get_asmtext(7, 2, 1, 1, buffer);
    EXPECT_EQ(buffer[0], 'Q');
    EXPECT_EQ(buffer[1], 0x1F);
    EXPECT_EQ(buffer[2], 0xAA);
    // Past column 80 the copy continues at column 1 of the next row.
    put_cell(1, 3, 'W', 0x07);
    get_asmtext(80, 2, 2, 1, buffer);
    EXPECT_EQ(buffer[2], 'W');
}

TEST_F(Screen, CopiesNeverLeaveTheBuffer) {
    std::vector<uint8_t> big(80 * 10 * 2, 0x55);
    // Row 256 is the last in memory; a rectangle reaching below it is cut there.
    put_asmtext(1, 256, 80, 10, big.data());
    get_asmtext(1, 256, 80, 10, big.data());
    EXPECT_EQ(platform::text_buffer()[platform::kBufferBytes - 1], 0x55);
    // A rectangle starting left of the first cell writes only the cells inside.
    put_asmtext(-5, 1, 8, 1, big.data());
    EXPECT_EQ(screen.char_at(1, 1), 0x55);
    EXPECT_EQ(screen.char_at(2, 1), 0x55);
    EXPECT_EQ(screen.char_at(3, 1), ' ');
}

TEST_F(Screen, PaintsAreClippedToTheShownRows) {
    put_cell(1, 26, 'X', 0x4F);
    put_cell(81, 1, 'X', 0x4F);
    put_cell(0, 1, 'X', 0x4F);
    EXPECT_EQ(platform::text_buffer()[25 * 160], ' ');
    EXPECT_EQ(cell_char(1, 26), 0);
    put_text(78, 1, "abcdef", 6, 0x1E);
    EXPECT_EQ(screen.text(78, 1, 3), "abc");
    EXPECT_EQ(screen.char_at(1, 2), ' ');
}

TEST_F(Screen, ColourSetsAndFrames) {
    EXPECT_EQ(textvga_ptr, screen_ptr);
    EXPECT_EQ(screen_ptr, platform::text_buffer());
    const uint8_t def[6] = {0x1F, 0x1E, 0x1E, 0x07, 0x07, 0x00};
    EXPECT_EQ(std::memcmp(def_colors.color, def, 6), 0);
    const uint8_t drag[6] = {0x1F, 0x07, 0x1E, 0x07, 0x20, 0x00};
    EXPECT_EQ(std::memcmp(draglist_colors.color, drag, 6), 0);
    EXPECT_EQ(line_chars[2][0], 0xC9);
    EXPECT_EQ(line_chars[1][9], 0xB3);
    EXPECT_EQ(grph_colors.color[0], 0xB8);
}

TEST_F(Screen, ConsoleWritesInTheCurrentAttribute) {
    platform::set_console_attribute(0x1E);
    platform::set_cursor_position(79, 1);
    platform::console_write("abc", 3);
    EXPECT_EQ(screen.text(79, 1, 2), "ab");
    EXPECT_EQ(screen.char_at(1, 2), 'c');
    EXPECT_EQ(screen.attr_at(1, 2), 0x1E);
    platform::console_clear();
    EXPECT_EQ(screen.attr_at(40, 10), 0x1E);
    EXPECT_EQ(platform::cursor_x(), 1);
}

} // namespace

namespace {

class Idle : public ScriptTest {};

// A loop that reads only the mouse (a window being dragged) while a key waits untaken is
// idle all the same: it may sleep until new input comes. On the script screen that shows
// as the run-out-of-script failure, which a busy loop would never reach.
TEST_F(Idle, AKeyWaitingUntakenDoesNotKeepAMouseLoopAwake) {
    platform::push_key({'a', scan_of_letter('A'), 0});
    bool went_idle = false;
    try {
        for (int poll = 0; poll < 100000; ++poll)
            mouse.check(0);
    } catch (const platform::ScriptExhausted&) {
        went_idle = true;
    }
    EXPECT_TRUE(went_idle);
    EXPECT_EQ(platform::pending_keys(), 1u);
}

// While the program takes one key a turn from a backlog it is busy, however long the
// backlog: it never goes idle before the last key is taken.
TEST_F(Idle, TakingABacklogIsBusy) {
    // More turns than the script screen lets an idle program poll before it gives up.
    for (int i = 0; i < 3000; ++i)
        platform::push_key({'a', scan_of_letter('A'), 0});
    int taken = 0;
    EXPECT_NO_THROW({
        while (platform::pending_keys() > 0) {
            keyboard.check();
            mouse.check(0);
            ++taken;
        }
    });
    EXPECT_EQ(taken, 3000);
}

} // namespace
