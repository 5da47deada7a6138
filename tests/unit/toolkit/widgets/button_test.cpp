/*
 * Checks the text-mode button: its colours, the cells it paints when raised, pressed or lit, and
 * what activates it. Painting tests draw a button standing alone on a blue area and compare
 * characters and attributes with the expected picture. Activation tests put the button in a window
 * and feed it scripted mouse and key steps, one window turn at a time, because press, focus and
 * release spread over several turns. The last tests paint over a pattern to show that nothing
 * outside the button and its shadow changes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../core_support.h"
#include "platform/machine/clock.h"
#include "toolkit/guitext.h"

namespace {

using Picture = std::vector<std::string>;

// Global because a button's action is a plain function pointer and cannot carry a counter of its
// own. The fixture's constructor sets it back to 0 for each test.
int actions = 0;
int16_t count_action() {
    ++actions;
    return 0;
}

// Milliseconds of the (manual) clock since the top of the hour.
long clock_ms() {
    // Hundredths are the finest unit, so the result moves in steps of 10: minute 1, second 2,
    // hundredths 34 gives 6234 * 10 = 62340. The hour is left out, so two readings can be
    // subtracted only within the same hour.
    const platform::TimeOfDay t = platform::time_of_day();
    return ((long(t.minute) * 60 + t.second) * 100 + t.hundredths) * 10;
}

class ButtonTest : public ScriptTest {
  protected:
    ButtonTest() {
        actions = 0;
        // A blue window interior behind the buttons.
        for (int y = 1; y <= 12; ++y)
            fill_cells(1, y, 40, ' ', 0x1F);
    }
};

TEST_F(ButtonTest, InitialisersSplitTheColours) {
    // The three numbers after the action are the border, caption and face colours. Each attribute
    // joins the face as background with a foreground: face 3 and border 0x1F give 0x3F, face 3 and
    // caption 0x2E give 0x3E.
    BUTTON_TEXT lng(5, 6, 10, 3, 1, "Save", count_action, 0x1F, 0x2E, 3);
    EXPECT_EQ(lng.x, 5);
    EXPECT_EQ(lng.y, 6);
    EXPECT_EQ(lng.face_attr, 0x30);
    EXPECT_EQ(lng.border_attr, 0x3F); // only the low four bits of the foregrounds count
    EXPECT_EQ(lng.text_attr, 0x3E);
    EXPECT_TRUE(lng.border);
    EXPECT_STREQ(lng.text, "Save");
    EXPECT_EQ(lng.action, count_action);

    BUTTON_TEXT set(7, 2, "Off", "On", nullptr, button_colors);
    EXPECT_EQ(set.width, 7);
    EXPECT_EQ(set.height, 2);
    EXPECT_TRUE(set.border);
    EXPECT_EQ(set.border_attr, 0x30);
    EXPECT_EQ(set.face_attr, 0x30);
    EXPECT_EQ(set.text_attr, 0x34);
    EXPECT_STREQ(set.text1, "On");
    // A null caption leaves the one there.
    set.init(7, 2, nullptr, nullptr, nullptr, altbut_colors);
    EXPECT_STREQ(set.text, "Off");
    EXPECT_STREQ(set.text1, "On");
    set.destroy();
    EXPECT_EQ(set.text, nullptr);
    EXPECT_EQ(set.text1, nullptr);
}

TEST_F(ButtonTest, RaisedButtonWithShadowFromTheScreen) {
    BUTTON_TEXT button(8, 1, "Ok", nullptr, nullptr, altbut_colors);
    button.move(10, 5);
    button.draw();
    // The button covers columns 10 to 17. Its shadow is one column to the right and one row below,
    // shifted by one, so the cell at (10, 6) is not part of it and keeps its 0x1F.
    const Picture expected = {
        "   Ok   ▄",
        " ▀▀▀▀▀▀▀▀",
    };
    EXPECT_EQ(picture(10, 5, 18, 6), expected);
    for (int x = 10; x <= 17; ++x)
        EXPECT_EQ(screen.attr_at(x, 5), 0x20) << x;
    // Black on the blue found below the button.
    EXPECT_EQ(screen.attr_at(18, 5), 0x10);
    for (int x = 11; x <= 18; ++x)
        EXPECT_EQ(screen.attr_at(x, 6), 0x10) << x;
    EXPECT_EQ(screen.attr_at(10, 6), 0x1F);
    EXPECT_FALSE(button.border); // too low for a border: cleared for good
    EXPECT_EQ(platform::cursor_x(), 11);
    EXPECT_EQ(platform::cursor_y(), 6);
}

TEST_F(ButtonTest, PressedButtonMovesRightAndWipesItsShadow) {
    BUTTON_TEXT button(8, 1, "Ok", nullptr, nullptr, altbut_colors);
    button.move(10, 5);
    // Painted raised first, so that there is a shadow for the pressed painting to wipe.
    button.draw();
    button.pressed = 1;
    button.has_focus = 1;
    button.draw();
    const Picture expected = {
        "    Ok   ",
        "         ",
    };
    EXPECT_EQ(picture(10, 5, 18, 6), expected);
    // The face, with the focused caption in white.
    for (int x = 11; x <= 18; ++x)
        EXPECT_EQ(screen.attr_at(x, 5), x == 14 || x == 15 ? 0x2F : 0x20) << x;
    // The wiped cells: the background below with the caption's foreground.
    EXPECT_EQ(screen.attr_at(10, 5), 0x1F);
    for (int x = 11; x <= 18; ++x)
        EXPECT_EQ(screen.attr_at(x, 6), 0x1F) << x;
    // The shift to the right exists only in the painting. If it were stored, the button would move
    // on with every press.
    EXPECT_EQ(button.x, 10); // the stored place is kept
}

TEST_F(ButtonTest, BorderedButtonsFillExactlyTheirInterior) {
    BUTTON_TEXT three(5, 3, 10, 3, 1, "Save", nullptr, 15, 14, 3);
    three.draw();
    // The caption is centred in the eight columns inside the border: (8 - 4) / 2 = 2 blanks on
    // each side of "Save". The shadow adds an eleventh column and a fourth row to the picture.
    const Picture raised = {
        "┌────────┐▄",
        "│  Save  │█",
        "└────────┘█",
        " ▀▀▀▀▀▀▀▀▀▀",
    };
    EXPECT_EQ(picture(5, 3, 15, 6), raised);
    EXPECT_EQ(screen.attr_at(5, 3), 0x3F);
    EXPECT_EQ(screen.attr_at(6, 4), 0x30);
    EXPECT_EQ(screen.attr_at(8, 4), 0x3E);
    EXPECT_TRUE(three.border);

    // Two interior rows and no caption: the face colour has to fill columns 21 to 24 in both rows.
    BUTTON_TEXT four(20, 3, 6, 4, 1, nullptr, nullptr, 15, 14, 3);
    four.draw();
    const Picture tall = {
        "┌────┐▄", "│    │█", "│    │█", "└────┘█", " ▀▀▀▀▀▀",
    };
    EXPECT_EQ(picture(20, 3, 26, 7), tall);
    for (int y = 4; y <= 5; ++y)
        for (int x = 21; x <= 24; ++x)
            EXPECT_EQ(screen.attr_at(x, y), 0x30) << x << "," << y;
}

TEST_F(ButtonTest, BorderOfALowButtonIsDroppedAtTheFirstPainting) {
    // A border needs three rows. The initialiser keeps the flag even for a height of 2; it is
    // draw() that clears it, so the check has to come after the painting.
    for (int16_t h : {1, 2}) {
        BUTTON_TEXT button(5, 3, 8, h, 1, "Low", nullptr, 15, 14, 3);
        button.draw();
        EXPECT_FALSE(button.border) << h;
        EXPECT_EQ(screen.char_at(5, 3), ' ') << h;
    }
}

TEST_F(ButtonTest, LitBorderTurnsWhiteWhileThePointerIsOver) {
    BUTTON_TEXT button(5, 3, 10, 3, 1, "Save", nullptr, 0, 14, 3);
    button.draw();
    EXPECT_EQ(screen.attr_at(5, 3), 0x30);
    screen.move(7, 4);
    // The scripted move reaches the widget only through poll_devices, and check() then repaints
    // the border itself, without a call of draw(). It returns 0, as hovering is no activation.
    run([&] { poll_devices(); });
    EXPECT_EQ(button.check(), 0);
    EXPECT_TRUE(button.lit);
    EXPECT_EQ(screen.attr_at(5, 3), 0x3F);
    EXPECT_EQ(screen.attr_at(14, 5), 0x3F);
    screen.move(30, 10);
    run([&] { poll_devices(); });
    EXPECT_EQ(button.check(), 0);
    EXPECT_FALSE(button.lit);
    EXPECT_EQ(screen.attr_at(5, 3), 0x30);
}

// ---- Activation ---------------------------------------------------------------------------

class ButtonInWindow : public ButtonTest {
  protected:
    // Declared before the window, so the window, destroyed in reverse order, goes first while its
    // child still exists.
    BUTTON_TEXT button{8, 1, "Ok", nullptr, count_action, altbut_colors};
    WINDOW_TEXT window{1, 1, 40, 12, "", def_colors};
    int16_t index = -1;
    ButtonInWindow() {
        index = window.open(9, 4, &button); // the button at (10, 5)
        window.draw();
    }
};

TEST_F(ButtonInWindow, PressAndReleaseInTwoTurns) {
    // The press gives the button the focus and sinks it in the same turn, but runs nothing. The
    // action waits for the release over the button, in the next turn.
    screen.press(12, 5);
    GUI_RETURN first, second;
    run([&] { first = window_turn(window); });
    EXPECT_EQ(first.event, 0); // asked for the focus and got it
    EXPECT_EQ(first.focus, index);
    EXPECT_TRUE(button.pressed);
    EXPECT_EQ(row(5, 10, 18), "    Ok   ");
    EXPECT_EQ(actions, 0);

    screen.release(12, 5);
    run([&] { second = window_turn(window); });
    EXPECT_EQ(second.event, 2);
    EXPECT_EQ(second.index, index);
    EXPECT_EQ(second.kind, 1);
    EXPECT_EQ(actions, 1);
    EXPECT_FALSE(button.pressed);
    EXPECT_EQ(row(5, 10, 18), "   Ok   ▄");
    EXPECT_EQ(screen.attr_at(13, 5), 0x2F); // raised and focused
}

TEST_F(ButtonInWindow, PressMoveOffReleaseElsewhereDoesNotActivate) {
    screen.press(12, 5);
    screen.move(30, 9);
    std::vector<GUI_RETURN> results;
    run([&] {
        results.push_back(window_turn(window));
        results.push_back(window_turn(window));
    });
    EXPECT_FALSE(button.pressed);
    EXPECT_EQ(row(5, 10, 18), "   Ok   ▄"); // raised as soon as the pointer is off
    screen.release(30, 9);
    run([&] { results.push_back(window_turn(window)); });
    for (const GUI_RETURN& r : results)
        EXPECT_EQ(r.event, 0);
    EXPECT_EQ(actions, 0);
    EXPECT_FALSE(button.pressed);
}

TEST_F(ButtonInWindow, SlidingOnWithTheButtonHeldSinksIt) {
    // The press lands outside the button. The move onto it with the mouse button held gives it the
    // focus in the second turn, and the release there activates it in the third, just as a press
    // on it would.
    screen.press(30, 9);
    screen.move(11, 5);
    screen.release(11, 5);
    std::vector<GUI_RETURN> results;
    run([&] {
        for (int i = 0; i < 3; ++i)
            results.push_back(window_turn(window));
    });
    EXPECT_EQ(results[1].focus, index);
    EXPECT_EQ(results[2].event, 2);
    EXPECT_EQ(actions, 1);
}

TEST_F(ButtonInWindow, EnterActivatesOncePerTurnAndPauses) {
    // Keys go to the focused widget, and without a click nothing else gives this button the focus.
    window.change_focus(index);
    screen.enter();
    screen.enter();
    const long start = clock_ms();
    std::vector<GUI_RETURN> results;
    run([&] {
        for (int i = 0; i < 3; ++i)
            results.push_back(window_turn(window));
    });
    EXPECT_EQ(results[0].event, 2);
    EXPECT_EQ(results[0].index, index);
    EXPECT_EQ(results[1].event, 2);
    EXPECT_EQ(results[2].event, 0);
    EXPECT_EQ(actions, 2);
    // The clock is manual, so the figure is exact: two activations with a pause of 100 ms each.
    // The third turn finds no key and adds nothing.
    EXPECT_EQ(clock_ms() - start, 200);
}

TEST_F(ButtonInWindow, DisabledOrHiddenButtonIgnoresTheMouse) {
    for (int i = 0; i < 2; ++i) {
        // The first round has the button disabled but visible, the second enabled but hidden, so
        // each state has to stop the mouse by itself.
        button.enabled = i != 0;
        button.visible = i == 0;
        screen.press(12, 5);
        screen.release(12, 5);
        run([&] {
            window_turn(window);
            window_turn(window);
        });
        EXPECT_FALSE(button.pressed);
    }
    EXPECT_EQ(actions, 0);
}

TEST_F(ButtonInWindow, TwoStateButtonFlipsAndShowsItsCaptionWhenPainted) {
    button.change_text("Off");
    button.change_text1("On");
    button.draw();
    window.change_focus(index);
    screen.enter();
    run([&] { window_turn(window); });
    // The flag picks the caption: `text` while it is off, `text1` while it is on. It flips with
    // each activation, so Enter and then the click bring back "Off" with two actions counted.
    EXPECT_TRUE(button.toggled);
    EXPECT_EQ(row(5, 10, 17), "  Off   "); // Enter repaints nothing
    button.draw();
    EXPECT_EQ(row(5, 10, 17), "   On   ");
    // The mouse repaints at once.
    screen.click(12, 5);
    run([&] {
        window_turn(window);
        window_turn(window);
    });
    EXPECT_FALSE(button.toggled);
    EXPECT_EQ(row(5, 10, 17), "  Off   ");
    EXPECT_EQ(actions, 2);
}

// ---- Edges ---------------------------------------------------------------------------------

TEST_F(ButtonTest, CaptionLongerThanTheButtonIsCutAtItsEdge) {
    fill_pattern();
    // With a pattern on the screen, a stray write shows up as a changed cell. The permitted area,
    // columns 10 to 14 and rows 5 to 6, is the four-column button plus its shadow.
    const Cells before = all_cells();
    BUTTON_TEXT button(10, 5, 4, 1, 0, "Cancel", nullptr, 0, 0, 2);
    button.draw();
    EXPECT_EQ(row(5, 10, 14), "Canc▄");
    EXPECT_EQ(changed_outside(before, all_cells(), 10, 5, 14, 6), std::vector<std::string>{});
}

TEST_F(ButtonTest, ButtonWithoutCaptionPaintsFaceAndShadow) {
    BUTTON_TEXT button(10, 5, 4, 1, 0, nullptr, nullptr, 0, 0, 2);
    button.draw();
    EXPECT_EQ(row(5, 10, 14), "    ▄");
    EXPECT_EQ(row(6, 10, 14), " ▀▀▀▀");
}

TEST_F(ButtonTest, ButtonsAtTheScreensEdgesWriteNothingBeyondIt) {
    fill_pattern();
    const Cells before = all_cells();
    BUTTON_TEXT bottom(10, 25, 8, 1, 0, "Low", nullptr, 0, 0, 2);
    bottom.draw(); // its shadow row lies below the screen
    EXPECT_EQ(changed_outside(before, all_cells(), 10, 25, 18, 25), std::vector<std::string>{});
    bottom.pressed = 1;
    bottom.draw();
    EXPECT_EQ(changed_outside(before, all_cells(), 10, 25, 18, 25), std::vector<std::string>{});

    // A new snapshot, because the button at the bottom has already changed cells that would
    // otherwise count as written by this one.
    const Cells again = all_cells();
    // Eight columns from 76 would reach 83. Only columns 76 to 80 exist, so the corner and four
    // cells of the border are all that appears.
    BUTTON_TEXT right(76, 3, 8, 3, 1, "Far right", nullptr, 15, 14, 3);
    right.draw(); // past column 80: nothing lands on the next rows' first columns
    EXPECT_EQ(changed_outside(again, all_cells(), 76, 3, 80, 6), std::vector<std::string>{});
    EXPECT_EQ(row(3, 76, 80), "┌────");
}

TEST_F(ButtonTest, KeysOtherThanEnterDoNothing) {
    BUTTON_TEXT button(10, 5, 8, 1, 0, "Go", count_action, 0, 0, 2);
    screen.type("a");
    screen.tab();
    screen.esc();
    run([&] {
        // One key per turn. No window stands between the script and the button here, so Tab and
        // Esc reach process_keys as well, and it has to answer 0 to them.
        for (int i = 0; i < 3; ++i) {
            poll_devices();
            EXPECT_EQ(button.process_keys(), 0);
        }
    });
    EXPECT_EQ(actions, 0);
}

} // namespace
