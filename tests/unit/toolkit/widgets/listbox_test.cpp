#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "../turns.h"
#include "platform/machine/clock.h"
#include "toolkit/guitext.h"

namespace {

class ListBoxTest : public ScriptTest {
  protected:
    // The names in display order.
    static std::vector<std::string> names(LIST_TYPE& list) {
        std::vector<std::string> out;
        for (char* name = list.get_head(); name; name = list.next())
            out.push_back(name);
        return out;
    }
    // Entries "Entry 00", "Entry 01" … with the values 100, 101 …
    static void fill(LIST_TYPE& list, int n) {
        for (int i = 0; i < n; ++i) {
            char name[24];
            std::snprintf(name, sizeof name, "Entry %02d", i);
            list.add_dual_tail(name, 100 + i);
        }
    }
};

TEST_F(ListBoxTest, ColourSetInitTakesRowsFromByteOneSelectionFromThreeFocusFromFour) {
    LIST_TEXT coloured(18, 6, blue_colors); // 1E rows, 5E selection, 1B focused selection
    EXPECT_EQ(coloured.lines, 6);
    EXPECT_EQ(coloured.fore, 0x0E);
    EXPECT_EQ(coloured.back, 0x01);
    EXPECT_EQ(coloured.select_fore, 0x0E);
    EXPECT_EQ(coloured.select_back, 0x05);
    EXPECT_EQ(coloured.focus_fore, 0x0B);
    EXPECT_EQ(coloured.focus_back, 0x01);
    ASSERT_NE(coloured.bar, nullptr);
    EXPECT_EQ(coloured.bar->x, 18); // the list's last column
}

TEST_F(ListBoxTest, SortedInsertionComparesUnsignedBytes) {
    LIST_TEXT list;
    std::vector<int16_t> results;
    for (const char* name : {"beta", "Alpha", "alpha", "Beta"})
        results.push_back(list.add_sort(name));
    EXPECT_EQ(results, (std::vector<int16_t>{0, 1, 2, 3}));
    EXPECT_EQ(names(list), (std::vector<std::string>{"Alpha", "Beta", "alpha", "beta"}));
    EXPECT_EQ(list.selected, 0);
    EXPECT_STREQ(list.get_name(), "Alpha");
    EXPECT_EQ(list.bar->max, 3);

    list.add_sort("\xE9t\xE9"); // above every ASCII letter
    list.add_sort("Alp");       // a prefix comes first
    EXPECT_EQ(names(list),
              (std::vector<std::string>{"Alp", "Alpha", "Beta", "alpha", "beta", "\xE9t\xE9"}));
}

TEST_F(ListBoxTest, EqualNamesGoBeforeAndValuesAreNotCompared) {
    LIST_TEXT list;
    list.add_dual_sort("same", 1);
    list.add_dual_sort("same", 2);
    list.add_dual_sort("other", 3);
    list.selected = 1;
    EXPECT_EQ(list.get_dual_value(), 2);
    list.selected = 2;
    EXPECT_EQ(list.get_dual_value(), 1);
    list.selected = 0;
    EXPECT_EQ(list.get_dual_value(), 3);
}

TEST_F(ListBoxTest, InsertionsReturnTheLastIndexAndKeepTheSelectedIndex) {
    LIST_TEXT list;
    EXPECT_EQ(list.add_tail("b"), 0);
    EXPECT_EQ(list.add_tail("c"), 1);
    list.selected = 1;
    EXPECT_EQ(list.add_head("a"), 2);
    EXPECT_EQ(list.selected, 1);
    EXPECT_STREQ(list.get_name(), "b");
    EXPECT_EQ(list.add_tail(nullptr), 0);
    EXPECT_EQ(list.add_dual_sort(nullptr, 5), 0);
    EXPECT_EQ(list.count(), 3);
}

TEST_F(ListBoxTest, DualValues) {
    LIST_TEXT list;
    list.add_dual_tail("minus one", -1);
    list.add_dual_tail("big", 0x12345678);
    list.add_tail("plain");
    list.add_dual_tail("", 7);
    const int32_t expected[] = {-1, 0x12345678, 0, 7};
    for (int16_t i = 0; i < 4; ++i) {
        list.selected = i;
        EXPECT_EQ(list.get_dual_value(), expected[i]) << i;
    }
    // A plain entry carries no value: nothing behind its name is read.
    list.selected = 2;
    EXPECT_STREQ(list.get_name(), "plain");
    EXPECT_EQ(list.get_dual_value(), 0);
}

TEST_F(ListBoxTest, EmptyList) {
    LIST_TEXT list(5, 3, 20, 5, 5);
    list.got_focus();
    EXPECT_EQ(list.get_name(), nullptr);
    EXPECT_EQ(list.get_dual_value(), 0);
    EXPECT_EQ(list.move_abs(3), 0);
    for (uint8_t code : {0x48, 0x50, 0x47, 0x4F, 0x49, 0x51})
        screen.extended(code);
    screen.enter();
    std::vector<TurnResult> r;
    run([&] { r = turns(list, 7); });
    for (const TurnResult& t : r)
        EXPECT_EQ(t.keys, 0);
    EXPECT_EQ(list.selected, -1);
}

TEST_F(ListBoxTest, KeysOnAFortyEntryListOfSixteenRows) {
    LIST_TEXT list(5, 3, 20, 16, 16);
    fill(list, 40);
    list.got_focus();
    struct Case {
        int16_t selected, top;
        uint8_t code;
        int16_t after, top_after, result;
    };
    const Case cases[] = {
        {15, 0, 0x50, 16, 8, 6},                            // Down
        {8, 8, 0x48, 7, 7, 6},                              // Up
        {7, 7, 0x4F, 39, 31, 6},                            // End
        {39, 31, 0x47, 0, 0, 6},                            // Home
        {0, 0, 0x51, 15, 0, 6},                             // PgDn
        {30, 20, 0x51, 39, 31, 6},                          // PgDn stops at the last entry
        {39, 31, 0x51, 39, 31, 0}, {20, 20, 0x49, 5, 5, 6}, // PgUp
        {0, 0, 0x48, 0, 0, 0},     {39, 31, 0x50, 39, 31, 0},
    };
    for (const Case& c : cases) {
        list.selected = c.selected;
        list.top = c.top;
        screen.extended(c.code);
        int16_t result = -1;
        run([&] { result = turn(list).keys; });
        EXPECT_EQ(list.selected, c.after) << c.selected << " key " << int(c.code);
        EXPECT_EQ(list.top, c.top_after) << c.selected << " key " << int(c.code);
        EXPECT_EQ(result, c.result) << c.selected << " key " << int(c.code);
        if (c.result == 6) {
            EXPECT_EQ(list.bar->value, list.selected);
        }
    }
    screen.enter();
    screen.esc();
    std::vector<TurnResult> r;
    run([&] { r = turns(list, 2); });
    EXPECT_EQ(r[0].keys, 2);
    EXPECT_EQ(r[1].keys, 0);
}

TEST_F(ListBoxTest, DrawsRowsSelectionAndBar) {
    LIST_TEXT list(3, 2, 10, 4, 4);
    for (const char* name : {"one", "two", "a longer name"})
        list.add_tail(name);
    list.selected = 1;
    list.draw();
    const std::vector<std::string> expected = {
        " one     ↑",
        " two     ■",
        " a longer▒",
        "         ↓",
    };
    EXPECT_EQ(picture(3, 2, 12, 5), expected);
    EXPECT_EQ(screen.attr_at(3, 2), 0x07);
    EXPECT_EQ(screen.attr_at(3, 3), 0x0E); // selected, without the focus
    EXPECT_EQ(screen.attr_at(11, 3), 0x0E);
    EXPECT_EQ(screen.attr_at(13, 3), 0x07); // nothing right of the box
    list.got_focus();
    EXPECT_EQ(screen.attr_at(3, 3), 0x70);
    list.lost_focus();
    EXPECT_EQ(screen.attr_at(3, 3), 0x0E);
}

TEST_F(ListBoxTest, OwnerSetSelectionIsFollowedByTheBar) {
    LIST_TEXT list(5, 3, 20, 10, 10);
    fill(list, 40);
    list.selected = 30;
    list.top = 25;
    list.got_focus();
    EXPECT_EQ(list.bar->value, 30);
    // A step of the bar starts from the shown selection.
    screen.click(24, 12);
    std::vector<TurnResult> r;
    run([&] { r = turns(list, 2); });
    EXPECT_EQ(r[1].check, 6);
    EXPECT_EQ(list.selected, 31);
}

TEST_F(ListBoxTest, DoubleClickIsTwoReleasesWithinTheTime) {
    LIST_TEXT list(5, 3, 20, 10, 10);
    fill(list, 5);
    list.got_focus();
    // The first click selects (on the press) and starts the count (on the release).
    screen.click(8, 5);
    screen.wait_ms(500);
    screen.click(8, 5);
    std::vector<TurnResult> r;
    run([&] { r = turns(list, 4); });
    EXPECT_EQ(list.selected, 2);
    EXPECT_EQ(r[0].check, 6);
    EXPECT_EQ(r[1].check, 1);
    EXPECT_EQ(r[2].check, 1);
    EXPECT_EQ(r[3].check, 2);

    // A second later it is a new first click; half a second after that, a double.
    screen.wait_ms(1000);
    screen.click(8, 5);
    screen.wait_ms(500);
    screen.click(8, 5);
    run([&] { r = turns(list, 4); });
    EXPECT_EQ(r[1].check, 1);
    EXPECT_EQ(r[3].check, 2);
}

TEST_F(ListBoxTest, AReleaseTimedAfterNowIsNoDoubleClick) {
    // The tick counter starts again at midnight: a release stored before it carries a
    // larger count than the one that follows.
    LIST_TEXT list(5, 3, 20, 10, 10);
    fill(list, 5);
    list.got_focus();
    list.click_index = 0;
    list.click_time = int32_t(platform::bios_ticks()) + 5;
    screen.click(8, 3);
    std::vector<TurnResult> r;
    run([&] { r = turns(list, 2); });
    EXPECT_EQ(r[1].check, 1);
    EXPECT_EQ(list.click_time, int32_t(platform::bios_ticks()));
}

TEST_F(ListBoxTest, MouseRowsIncludeTheBarTheColumnRightAndTwoRowsBelow) {
    struct Case {
        int column, row;
        int16_t selected, top, result;
    };
    // A full list at column 5, rows 3 to 18, 20 columns (bar in column 24), top 0.
    const Case cases[] = {
        {6, 5, 2, 0, 6},   {25, 5, 2, 0, 6},  // one right of the box
        {26, 5, 0, 0, 0},                     // two right of it
        {4, 5, 0, 0, 0},   {6, 19, 16, 8, 6}, // one row below: scrolled by half the rows
        {6, 20, 17, 9, 6}, {6, 21, 0, 0, 0},  {6, 2, 0, 0, 0},
    };
    for (const Case& c : cases) {
        LIST_TEXT list(5, 3, 20, 16, 16);
        fill(list, 40);
        list.got_focus();
        screen.press(c.column, c.row);
        int16_t result = -1;
        run([&] { result = turn(list).check; });
        EXPECT_EQ(result, c.result) << c.column << "," << c.row;
        EXPECT_EQ(list.selected, c.selected) << c.column << "," << c.row;
        EXPECT_EQ(list.top, c.top) << c.column << "," << c.row;
        screen.release(c.column, c.row);
        run([&] { turn(list); });
    }
}

TEST_F(ListBoxTest, ClickBelowTheLastEntryOfAShortListSelectsIt) {
    LIST_TEXT list(5, 3, 20, 8, 8);
    fill(list, 3);
    list.got_focus();
    screen.click(8, 9);
    std::vector<TurnResult> r;
    run([&] { r = turns(list, 2); });
    EXPECT_EQ(r[0].check, 6);
    EXPECT_EQ(list.selected, 2);
    EXPECT_EQ(r[1].check, 1) << "a release below the entries is not on the selected one";
}

TEST_F(ListBoxTest, TheBarAsksForTheFocusFirstAndThenMovesTheSelection) {
    LIST_TEXT list(5, 3, 20, 16, 16);
    fill(list, 40);
    list.draw();
    screen.press(24, 18); // the down arrow
    int16_t result = -1;
    run([&] { result = turn(list).check; });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(list.bar->value, 0);
    list.got_focus(); // as the window does on that request
    screen.release(24, 18);
    run([&] { result = turn(list).check; });
    EXPECT_EQ(result, 6);
    EXPECT_EQ(list.selected, 1);

    // Dragging the thumb to the bar's middle scrolls the selection there.
    screen.press(24, 4);
    screen.move(24, 11);
    run([&] { turns(list, 2); });
    EXPECT_EQ(list.bar->dragging, 1);
    EXPECT_EQ(list.selected, list.bar->value);
    EXPECT_GT(list.selected, 15);
    EXPECT_EQ(list.top, list.selected - 8);
}

TEST_F(ListBoxTest, TheReleaseEndingADragLeavesTheDraggedSelection) {
    struct Case {
        int row;
        int16_t selected, top;
    };
    // Bar rows 3 to 18: the thumb dragged to the first track row, and to the middle.
    const Case cases[] = {{4, 0, 0}, {11, 22, 14}};
    for (const Case& c : cases) {
        LIST_TEXT list(5, 3, 20, 16, 16);
        fill(list, 40);
        list.got_focus();
        list.move_abs(10);
        const int thumb = list.bar->find_y(10);
        screen.press(24, thumb);
        screen.move(24, c.row);
        screen.release(24, c.row);
        std::vector<TurnResult> r;
        run([&] { r = turns(list, 3); });
        EXPECT_EQ(r[2].check, 0) << c.row;
        EXPECT_EQ(list.bar->dragging, 0);
        EXPECT_EQ(list.selected, c.selected) << c.row;
        EXPECT_EQ(list.top, c.top) << c.row;
    }
}

TEST_F(ListBoxTest, MoveAbsClampsAndScrolls) {
    LIST_TEXT list(5, 3, 20, 10, 10);
    fill(list, 30);
    EXPECT_EQ(list.move_abs(-5), 0); // already at 0
    EXPECT_EQ(list.move_abs(100), 1);
    EXPECT_EQ(list.selected, 29);
    EXPECT_EQ(list.top, 24);
    EXPECT_EQ(list.move_rel(-3), 1);
    EXPECT_EQ(list.selected, 26);
    EXPECT_EQ(list.top, 24);
    EXPECT_EQ(list.move_abs(2), 1);
    EXPECT_EQ(list.top, 2);
    EXPECT_EQ(list.move_abs(12), 1);
    EXPECT_EQ(list.top, 7);
}

TEST_F(ListBoxTest, DestroyEmptiesTheList) {
    LIST_TEXT list;
    fill(list, 4);
    list.destroy();
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(list.selected, -1);
    EXPECT_EQ(list.top, -1);
    EXPECT_EQ(list.click_time, 0);
    EXPECT_EQ(list.get_name(), nullptr);
    EXPECT_EQ(list.add_tail("again"), 0);
    EXPECT_EQ(list.selected, 0);
}

TEST_F(ListBoxTest, MoveCarriesTheBar) {
    LIST_TEXT list(5, 3, 20, 10, 10);
    EXPECT_EQ(list.move(30, 8), 1);
    EXPECT_EQ(list.x, 30);
    EXPECT_EQ(list.bar->x, 49);
    EXPECT_EQ(list.bar->y, 8);
}

TEST_F(ListBoxTest, DisabledOrHiddenListIgnoresTheMouse) {
    LIST_TEXT list(5, 3, 20, 10, 10);
    fill(list, 5);
    list.enabled = 0;
    screen.click(8, 6);
    std::vector<TurnResult> r;
    run([&] { r = turns(list, 2); });
    EXPECT_EQ(r[0].check + r[1].check, 0);
    list.enabled = 1;
    list.visible = 0;
    screen.click(8, 6);
    run([&] { r = turns(list, 2); });
    EXPECT_EQ(r[0].check + r[1].check, 0);
    EXPECT_EQ(list.selected, 0);
}

TEST_F(ListBoxTest, PaintingIsClippedToTheScreen) {
    LIST_TEXT list(70, 22, 20, 8, 8);
    fill(list, 10);
    list.draw();
    EXPECT_EQ(screen.text(70, 22, 11), " Entry 00  ");
    // Nothing wraps onto the next row's first cells, nor lands below the last row.
    for (int r = 23; r <= 25; ++r)
        EXPECT_EQ(screen.text(1, r, 10), "          ") << r;
    EXPECT_EQ(screen.attr_at(1, 23), 0x07);
}

// ---- Find by typing --------------------------------------------------------------------

class FindTest : public ListBoxTest {
  protected:
    LIST_TEXT list{5, 3, 20, 6, 6};

    void SetUp() override {
        for (const char* name : {"Arrow", "Axe", "Boots", "Broadsword", "Dagger", "Dai-Katana",
                                 "Katana", "Kite Shield", "Long Bow",
                                 "\x82"
                                 "p"
                                 "\x82"
                                 "e"})
            list.add_tail(name);
        list.got_focus();
    }
    // Turns until the script has run out and its last key was taken; what process_keys
    // returned for each key.
    std::vector<int16_t> typed() {
        std::vector<int16_t> results;
        const auto one = [&] {
            const TurnResult r = turn(list);
            if (keyboard.key_char != 0 || keyboard.key_code != 0) results.push_back(r.keys);
        };
        run([&] {
            while (!screen.empty())
                one();
            one();
        });
        return results;
    }
    // Turns until the script has run out and its last key was taken by `l`.
    void typed_into(LIST_TEXT& l) {
        run([&] {
            while (!screen.empty())
                turn(l);
            turn(l);
        });
    }
    static int16_t position(LIST_TYPE& l, const char* name) {
        int16_t i = 0;
        for (char* n = l.get_head(); n; n = l.next(), ++i)
            if (std::string(n) == name) return i;
        return -1;
    }
};

// The script's keys: see type_script. Each case starts after a pause, from `from`.
TEST_F(FindTest, TypedPrefixMovesTheSelection) {
    struct Case {
        const char* from;
        const char* script;
        const char* to;
        int16_t last; // what the last key returned
    };
    const Case cases[] = {
        {"Arrow", "k", "Katana", 6},           // the next entry that starts with it
        {"Arrow", "ki", "Kite Shield", 6},     // a longer prefix, typed at once
        {"Arrow", "kite s", "Kite Shield", 0}, // a blank belongs to it; no move is 0
        {"Arrow", "KI", "Kite Shield", 6},     // case ignored, either way
        {"Arrow", "dAI", "Dai-Katana", 6},     //
        {"Boots", "b", "Broadsword", 6},       // a new prefix starts after the selection
        {"Dagger", "da", "Dai-Katana", 0},     // and a longer one from the selection
        {"Kite Shield", "a", "Arrow", 6},      // wrapping at the end
        {"Long Bow", "l", "Long Bow", 0},      // round to itself
        {"Arrow", "d.a", "Dagger", 0},         // half a second apart: still "da"
        {"Arrow", "d|a", "Arrow", 6},          // after a pause "a" is a prefix of its own
        {"Arrow", "z", "Arrow", 0},            // nothing starts with it
        {"Arrow", "kx", "Katana", 0},          // "kx" finds nothing: the selection stays
        {"Arrow", "kxi", "Katana", 0},         //
        {"Arrow", "kx<i", "Kite Shield", 6},   // Backspace shortened it to "k", then "ki"
        {"Arrow", "ki<<", "Kite Shield", 0},   // shortening never moves the selection
        {"Arrow", "k|<i", "Katana", 0},        // after a pause nothing is left to shorten
        {"Arrow", "k#a", "Arrow", 6},          // another key ends the prefix too
        {"Arrow",
         "\x82"
         "P",
         "\x82"
         "p"
         "\x82"
         "e",
         0}, // any character; ASCII letters fold
    };
    for (const Case& c : cases) {
        list.move_abs(position(list, c.from));
        const int keys = type_script(std::string("|") + c.script);
        const std::vector<int16_t> r = typed();
        ASSERT_EQ(r.size(), size_t(keys));
        EXPECT_STREQ(list.get_name(), c.to) << c.from << " \"" << c.script << "\"";
        EXPECT_EQ(r.back(), c.last) << c.from << " \"" << c.script << "\"";
        EXPECT_LE(list.top, list.selected);
        EXPECT_LT(list.selected - list.top, list.lines);
    }
}

TEST_F(FindTest, FoundEntryIsDrawnAndAnEmptyListFindsNothing) {
    type_script("kit");
    typed();
    const int row = 3 + list.selected - list.top;
    EXPECT_EQ(screen.text(6, row, 11), "Kite Shield");
    EXPECT_EQ(screen.attr_at(6, row), 0x70);
    EXPECT_EQ(list.bar->value, list.selected);

    LIST_TEXT empty(30, 3, 20, 5, 5);
    empty.got_focus();
    type_script("a<");
    std::vector<TurnResult> r;
    run([&] { r = turns(empty, 2); });
    EXPECT_EQ(r[0].keys, 0);
    EXPECT_EQ(r[1].keys, 0);
    EXPECT_EQ(empty.selected, -1);

    // Refilled, the list forgets what was typed for the old entries.
    list.destroy();
    list.add_tail("Katana");
    list.add_tail("Kimono");
    type_script("i");
    typed();
    EXPECT_STREQ(list.get_name(), "Katana");
}

TEST_F(FindTest, NamesAfterAColumnOfTheirOwnAreFoundPastIt) {
    LIST_TEXT numbered(30, 3, 20, 5, 5);
    for (const char* name :
         {"  1  Oghma Infinium", "  2  Wabbajack", " 10  Azura's Star", " 11  a"})
        numbered.add_tail(name);
    numbered.find_skip = 5;
    numbered.got_focus();
    type_script("az");
    typed_into(numbered);
    EXPECT_STREQ(numbered.get_name(), " 10  Azura's Star");
    type_script("|1"); // the numbers are passed over: no name starts with a digit
    typed_into(numbered);
    EXPECT_STREQ(numbered.get_name(), " 10  Azura's Star");
    type_script("|a"); // a name as long as the prefix
    typed_into(numbered);
    EXPECT_STREQ(numbered.get_name(), " 11  a");
}

} // namespace
