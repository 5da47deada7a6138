// The enchantment picker, called directly and through the "Change" buttons of the form.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor_fixture.h"
#include "platform/keycodes.h"

namespace {

// Input and checks go into the screen's queue first, and pick() then plays them while the picker
// runs. Each script therefore has to end in something that closes the picker: Ok, Cancel, Enter or
// a double click on an entry.
class PickerTest : public EditorTest {
  protected:
    // What the picker returned in the latest pick(); meaningful only after it.
    int32_t result = 0;

    // Runs the picker on `value` over the script queued so far.
    void pick(int32_t value) {
        run([&] { result = edit_enchantment(value); });
    }
    // Column first, then row, both counted from 1: the cell of the "O" in "Ok".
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
    // The last two rows show that Ok returns the pair of the current entry, not the value passed
    // in. (21, 3) matches no entry, so the list opens on entry 0 and Ok gives (0, 4); (8, 77)
    // opens on entry 202, whose subtype is -1, and Ok gives (8, -1).
    const Case cases[] = {
        {pair(-1, -1), ENCHANT_TYPES_END, "<none>", pair(-1, -1)},
        {pair(-1, 21), find_enchantment(pair(-1, 21)), "Skeleton's Key", pair(-1, 21)},
        {pair(21, 3), 0, "??? Unknown Enchantment ???", pair(0, 4)},
        {pair(15, 11), 283, "Soul Bound: Slaughterfish", pair(15, 11)},
        {pair(8, 77), 202, "Repair Objects", pair(8, -1)},
    };
    for (const Case& c : cases) {
        // Runs with the picker open, before the Ok click queued after it. Capturing `c` by
        // reference works because pick() plays the script within the same pass of the loop.
        screen.call([&] {
            EXPECT_EQ(enchant_list.selected, c.selected) << c.shown;
            EXPECT_EQ(change_from(), c.shown);
            // The current entry must be among the rows shown: top <= selected < top + lines.
            EXPECT_LE(enchant_list.top, enchant_list.selected);
            EXPECT_LT(enchant_list.selected - enchant_list.top, enchant_list.lines);
        });
        click_ok();
        pick(c.value);
        EXPECT_EQ(result, c.ok) << c.shown;
    }
    // Ties entry 0 to the (0, 4) expected for the unknown pair.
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

// Unlike Ok, Cancel must hand back even (21, 3), which has no entry, after the list has been
// moved.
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
    // Read when the script plays, ahead of the clicks, because the picker sets the scroll position
    // on opening.
    screen.call([&] { top = enchant_list.top; });
    // The third row of the list shows entry top + 2.
    screen.click(20, 15);
    screen.click(20, 15);
    pick(pair(0, 94));
    EXPECT_EQ(enchant_list.selected, top + 2);
    const ENCHANT_TYPE_ROW& row = enchant_types[top + 2];
    EXPECT_EQ(result, pair(row.type, row.subtype));
}

TEST_F(PickerTest, WindowOverTheFormAndTheFormAfterwards) {
    // A slot keeps the type in its low byte and the subtype in its high byte: 0x5E00 is type 0,
    // subtype 0x5E = 94, the same pair that is picked below.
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
        // The list's first row is screen row 13, so with top 100 and selected 104 the entry would
        // be on row 17.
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
    // Low byte 0xFF is type -1 and high byte 0x16 is subtype 22, so the slot starts out different
    // from the empty 0xFFFF.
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
    // Slot 0x0315 unpacks to type 0x15 = 21 and subtype 3; the pair holds the subtype in its upper
    // 16 bits, hence 0x00030015.
    screen.call([&] { EXPECT_EQ(row(25, 11, 23), "?? 0x00030015"); });
    screen.click(change_x(), change_y(2));
    click_cancel();
    // Only the wording changes after Cancel; the stored slot must not.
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
    // Stays -1 if the queued check never runs, so the assertion below stops the test before `top`
    // is used as an index.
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
    // The form's own copy is in the packed slot layout too, not the pair layout, where (0, 4)
    // would be 0x00040000.
    EXPECT_EQ(enchant_values[9], 0x0400);
}

} // namespace
