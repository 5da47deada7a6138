// The enchantment picker, called directly and through the "Change" buttons of the form.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor_fixture.h"
#include "platform/machine/keycodes.h"

namespace {

class PickerTest : public EditorTest {
  protected:
    int32_t result = 0;

    // Runs the picker on `value` over the script queued so far.
    void pick(int32_t value) {
        run([&] { result = edit_enchantment(value); });
    }
    void click_ok() { screen.click(58, 16); }
    void click_cancel() { screen.click(58, 24); }
    std::string change_from() const { return text_of(enchant_label2); }
};

constexpr int32_t pair(int16_t type, int16_t subtype) {
    return enchantment_pair(type, subtype);
}

TEST_F(PickerTest, OpensOnTheSlotsEntry) {
    struct Case {
        int32_t value;
        int16_t selected;
        const char* shown;
        int32_t ok;
    };
    const Case cases[] = {
        {pair(-1, -1), ENCHANT_TYPES_END, "<none>", pair(-1, -1)},
        {pair(-1, 21), find_enchantment(pair(-1, 21)), "Skeleton's Key", pair(-1, 21)},
        {pair(21, 3), 0, "??? Unknown Enchantment ???", pair(0, 4)},
        {pair(15, 11), 283, "Soul Bound: Slaughterfish", pair(15, 11)},
        {pair(8, 77), 202, "Repair Objects", pair(8, -1)},
    };
    for (const Case& c : cases) {
        screen.call([&] {
            EXPECT_EQ(enchant_list.selected, c.selected) << c.shown;
            EXPECT_EQ(change_from(), c.shown);
            EXPECT_LE(enchant_list.top, enchant_list.selected);
            EXPECT_LT(enchant_list.selected - enchant_list.top, enchant_list.lines);
        });
        click_ok();
        pick(c.value);
        EXPECT_EQ(result, c.ok) << c.shown;
    }
    EXPECT_STREQ(enchant_types[0].name, "Cast Used: Levitate");
}

TEST_F(PickerTest, ChoosingAnotherEntryByKeys) {
    screen.tab(); // the list
    up();
    screen.call([&] { EXPECT_STREQ(enchant_list.get_name(), "Spell Breaker"); });
    click_ok();
    pick(pair(-1, 21));
    EXPECT_EQ(result, pair(-1, 20));
}

TEST_F(PickerTest, EnterInTheListEndsLikeOk) {
    screen.tab();
    end();
    screen.enter();
    pick(pair(0, 94));
    EXPECT_EQ(result, pair(-1, -1));
}

TEST_F(PickerTest, CancelReturnsTheValueWhateverIsCurrent) {
    for (int32_t value : {pair(0, 94), pair(21, 3), pair(-1, -1)}) {
        screen.tab();
        down();
        down();
        click_cancel();
        pick(value);
        EXPECT_EQ(result, value);
    }
}

TEST_F(PickerTest, DoubleClickOnAnEntryChoosesIt) {
    int16_t top = 0;
    screen.call([&] { top = enchant_list.top; });
    // The third row of the list shows entry top + 2.
    screen.click(20, 15);
    screen.click(20, 15);
    pick(pair(0, 94));
    EXPECT_EQ(enchant_list.selected, top + 2);
    const ENCHANT_TYPE_ROW& row = enchant_types[top + 2];
    EXPECT_EQ(result, pair(row.type, row.subtype));
}

// As the picker opens nothing has the focus; a key that steers a list gives the list the
// focus and acts there at once.
TEST_F(PickerTest, SteeringKeysGiveTheListTheFocusAndAct) {
    const int16_t key = find_enchantment(pair(-1, 21)); // "Skeleton's Key", 346
    struct Case {
        uint8_t code; // an extended code, or 0 for the character "c"
        int16_t selected;
    };
    const Case cases[] = {
        {kScanUp, int16_t(key - 1)},
        {kScanDown, int16_t(key + 1)},
        {kScanPgUp, int16_t(key - 15)},
        {kScanPgDn, ENCHANT_TYPES_END},
        {kScanHome, 0},
        {kScanEnd, ENCHANT_TYPES_END},
        {kScanLeft, key},
        {kScanRight, key},
        {0, 0}, // "c": the next entry that starts with it, round from the end to the first
    };
    for (const Case& c : cases) {
        screen.call([&] {
            EXPECT_EQ(enchant_window.focus, -1);
            EXPECT_EQ(enchant_list.selected, key);
        });
        if (c.code != 0) {
            screen.extended(c.code);
        } else {
            screen.type("c");
        }
        screen.call([&] {
            EXPECT_EQ(enchant_window.focus, enchantlist_index) << int(c.code);
            EXPECT_EQ(enchant_list.has_focus, 1) << int(c.code);
            EXPECT_EQ(enchant_list.selected, c.selected) << int(c.code);
        });
        click_cancel();
        pick(pair(-1, 21));
        EXPECT_EQ(result, pair(-1, 21));
        enchant_window.change_focus(-1);
    }
}

// Keys that already mean something keep their meaning: Tab moves the focus (to the list,
// the first stop), Enter with nothing focused does nothing.
TEST_F(PickerTest, TabAndEnterKeepTheirMeaning) {
    screen.enter();
    screen.call([&] {
        EXPECT_EQ(enchant_window.focus, -1);
        EXPECT_EQ(enchant_list.selected, ENCHANT_TYPES_END);
    });
    screen.tab();
    screen.call([&] {
        EXPECT_EQ(enchant_window.focus, enchantlist_index);
        EXPECT_EQ(enchant_list.selected, ENCHANT_TYPES_END);
    });
    screen.tab();
    screen.type("x"); // the field "Change From:" has the focus: the list finds nothing
    screen.call([&] {
        EXPECT_NE(enchant_window.focus, enchantlist_index);
        EXPECT_EQ(enchant_list.selected, ENCHANT_TYPES_END);
    });
    click_cancel();
    pick(pair(-1, -1));
    EXPECT_EQ(result, pair(-1, -1));
}

// Typing in the picker, straight away, finds the entry; the script's keys: type_script.
TEST_F(PickerTest, FindByTyping) {
    struct Case {
        int32_t from;
        const char* script;
        const char* found;
        int16_t index; // -1: the first entry of that name
    };
    const Case cases[] = {
        {pair(-1, -1), "soul bound: sl", "Soul Bound: Slaughterfish", 283},
        {pair(-1, -1), "SOUL BOUND: SX<L", "Soul Bound: Slaughterfish", 283}, // Backspace
        {pair(-1, -1), "ma", "Masque of Clavicus", 319},
        {pair(0, 4), "ma|ma", "Masque of Clavicus", 325}, // a pause: the next of that name
        {pair(-1, 22), "c", "Cast Used: Levitate", 0},    // from "Ebony Blade", wrapping
        {pair(0, 4), "c|a", "Absorbs Spells", -1},        // a pause starts a new prefix
        {pair(0, 4), "c.a", "Cast Used: Light", 1},       // half a second does not
    };
    for (const Case& c : cases) {
        type_script(c.script);
        screen.call([&] {
            EXPECT_STREQ(enchant_list.get_name(), c.found) << c.script;
            if (c.index >= 0) {
                EXPECT_EQ(enchant_list.selected, c.index) << c.script;
            }
        });
        click_ok();
        pick(c.from);
        const ENCHANT_TYPE_ROW& row = enchant_types[enchant_list.selected];
        EXPECT_STREQ(row.name, c.found);
        EXPECT_EQ(result, pair(row.type, row.subtype)) << c.script;
        enchant_window.change_focus(-1);
        screen.wait_ms(2000);
    }
}

TEST_F(PickerTest, WindowOverTheFormAndTheFormAfterwards) {
    add().enchantments[0] = 0x5E00;
    show(0);
    const std::vector<std::string> before = picture(1, 1, 80, 50);
    std::vector<uint8_t> attributes_before;
    for (int y = 1; y <= 50; ++y)
        for (int x = 1; x <= 80; ++x)
            attributes_before.push_back(screen.attr_at(x, y));
    screen.call([&] {
        const std::vector<std::string> shown = picture(10, 10, 65, 14);
        EXPECT_EQ(shown[0], "╔═════════════════ Edit Enchantments ══════════════════╗");
        EXPECT_EQ(screen.attr_at(10, 10), 0x7F); // white frame on light grey
        EXPECT_EQ(screen.attr_at(29, 10), 0x71); // blue title
        EXPECT_EQ(row(30, 12, 23), "Change From:");
        EXPECT_EQ(screen.attr_at(12, 30), 0x78);
        EXPECT_EQ(row(30, 26, 42), "Cast Used: Recall");
        EXPECT_EQ(row(16, 58, 59), "Ok");
        EXPECT_EQ(row(24, 56, 61), "Cancel");
        EXPECT_EQ(screen.attr_at(56, 24), 0x20);
        // The list: 40 columns from column 13, its bar in the last.
        EXPECT_EQ(screen.char_at(52, 13), 24); // up arrow of the bar
        const int shown_row = 13 + enchant_list.selected - enchant_list.top;
        EXPECT_EQ(row(shown_row, 14, 30), "Cast Used: Recall");
    });
    click_cancel();
    pick(pair(0, 94));
    EXPECT_EQ(picture(1, 1, 80, 50), before);
    std::vector<uint8_t> attributes_after;
    for (int y = 1; y <= 50; ++y)
        for (int x = 1; x <= 80; ++x)
            attributes_after.push_back(screen.attr_at(x, y));
    EXPECT_EQ(attributes_after, attributes_before);
}

// ---- Through the form ------------------------------------------------------------------

TEST_F(PickerTest, NoneStoresAnEmptySlot) {
    MAGICDEF_RECORD& r = add();
    r.enchantments[0] = 0x16FF;
    show(0);
    screen.click(change_x(), change_y(0));
    screen.tab();
    end();
    screen.enter();
    screen.call([&] { EXPECT_EQ(row(21, 11, 16), "<none>"); });
    pgup();
    loop();
    EXPECT_EQ(r.enchantments[0], 0xFFFF);
    EXPECT_EQ(text_of(enchant[0]), "<none>");
}

TEST_F(PickerTest, CancelKeepsTheSlot) {
    MAGICDEF_RECORD& r = add();
    r.enchantments[2] = 0x0315;
    show(0);
    screen.call([&] { EXPECT_EQ(row(25, 11, 23), "?? 0x00030015"); });
    screen.click(change_x(), change_y(2));
    click_cancel();
    screen.call([&] { EXPECT_EQ(row(25, 11, 37), "??? Unknown Enchantment ???"); });
    pgup();
    loop();
    EXPECT_EQ(r.enchantments[2], 0x0315);
}

TEST_F(PickerTest, ChangeButtonByKeysAndAChoiceByMouse) {
    MAGICDEF_RECORD& r = add();
    show(0);
    // Tab past the six commands and the six fields to the first "Change".
    for (int i = 0; i < 13; ++i)
        screen.tab();
    screen.enter();
    int16_t top = -1;
    screen.call([&] {
        EXPECT_EQ(enchant_list.selected, ENCHANT_TYPES_END);
        top = enchant_list.top;
    });
    screen.click(20, 13); // the first row shown
    click_ok();
    pgup();
    loop();
    ASSERT_GE(top, 0);
    const ENCHANT_TYPE_ROW& row = enchant_types[top];
    EXPECT_EQ(r.enchantments[0], magicdef_pair_to_slot(pair(row.type, row.subtype)));
    EXPECT_EQ(text_of(enchant[0]), row.name);
}

TEST_F(PickerTest, PackingTheChosenPairIntoTheSlot) {
    MAGICDEF_RECORD& r = add();
    show(0);
    screen.click(change_x(), change_y(9));
    screen.tab();
    screen.extended(kScanHome); // Home: "Cast Used: Levitate", (0, 4)
    screen.enter();
    pgup();
    loop();
    EXPECT_EQ(r.enchantments[9], 0x0400);
    EXPECT_EQ(enchant_values[9], 0x0400);
}

} // namespace
