// The form: where everything stands and in which colours, what the lists hold, and the
// transfers between the form and the record shown.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "editor_fixture.h"
#include "platform/machine/keycodes.h"

namespace {

using FormTest = EditorTest;

// ---- Layout ------------------------------------------------------------------------------

// The "None" record that Add makes, as the user sees it on the 50-row screen: the form
// cell for cell, and under "Record n of m" the status row with the record's codes.
TEST_F(FormTest, NewRecordFormCellForCell) {
    // The table has to hold the record before show() runs, since show() takes the table as it
    // stands for the saved one and posts record 0 from it.
    add();
    show();
    const std::vector<std::string> expected = {
        "╔═══════════════════════════════ Zarquel v0.0b ════════════════════════════════╗",
        "║                                                                              ║",
        "║                                                                              ║",
        "║                                                                              ║",
        "║        Name:  None                                                           ║",
        "║                                                                              ║",
        "║  Magic Type:  Regular         ↓                                              ║",
        "║                                                                              ║",
        "║        Type:  Greaves                       ↓                                ║",
        "║                                                                              ║",
        "║        Uses:  0                                                   ┌──────┐▄  ║",
        "║                                                                   │ Next │█  ║",
        "║    Material:  Iron        ↓                                       └──────┘█  ║",
        "║                                                                    ▀▀▀▀▀▀▀▀  ║",
        "║     Unknown:  0x00000000                                                     ║",
        "║                                                                   ┌──────┐▄  ║",
        "║                                                                   │ Prev │█  ║",
        "║                                                                   └──────┘█  ║",
        "║    Enchantments                                                    ▀▀▀▀▀▀▀▀  ║",
        "║                                                                              ║",
        "║         <none>                                     Change ▄                  ║",
        "║                                                    ▀▀▀▀▀▀▀▀                  ║",
        "║         <none>                                     Change ▄                  ║",
        "║                                                    ▀▀▀▀▀▀▀▀       ┌──────┐▄  ║",
        "║         <none>                                     Change ▄       │ Add  │█  ║",
        "║                                                    ▀▀▀▀▀▀▀▀       └──────┘█  ║",
        "║         <none>                                     Change ▄        ▀▀▀▀▀▀▀▀  ║",
        "║                                                    ▀▀▀▀▀▀▀▀                  ║",
        "║         <none>                                     Change ▄       ┌──────┐▄  ║",
        "║                                                    ▀▀▀▀▀▀▀▀       │ Del  │█  ║",
        "║         <none>                                     Change ▄       └──────┘█  ║",
        "║                                                    ▀▀▀▀▀▀▀▀        ▀▀▀▀▀▀▀▀  ║",
        "║         <none>                                     Change ▄                  ║",
        "║                                                    ▀▀▀▀▀▀▀▀                  ║",
        "║         <none>                                     Change ▄                  ║",
        "║                                                    ▀▀▀▀▀▀▀▀       ┌──────┐▄  ║",
        "║         <none>                                     Change ▄       │ Save │█  ║",
        "║                                                    ▀▀▀▀▀▀▀▀       └──────┘█  ║",
        "║         <none>                                     Change ▄        ▀▀▀▀▀▀▀▀  ║",
        "║                                                    ▀▀▀▀▀▀▀▀                  ║",
        "║                                                                   ┌──────┐▄  ║",
        "║                                                                   │ Exit │█  ║",
        "║                                                                   └──────┘█  ║",
        "║                                                                    ▀▀▀▀▀▀▀▀  ║",
        "║                                                                              ║",
        "║  Record   1 of   1                                                           ║",
        "║ Type 02,02 Mag 00 Mat 00   FFFF FFFF FFFF FFFF FFFF FFFF FFFF FFFF FFFF FFFF ║",
        "║                                                                              ║",
        "║                                                                              ║",
        "╚══════════════════════════════════════════════════════════════════════════════╝",
    };
    // The comparison is only queued here. It runs inside loop(), once the program has taken what
    // came before it, so `expected` must live until loop() returns. Alt+X is queued behind it and
    // cannot end the program before the picture is taken.
    screen.call([&] { EXPECT_EQ(picture(1, 1, 80, 50), expected); });
    loop();
    // The 50-row mode outlasts main_loop. Going back to 25 rows belongs to the program around the
    // loop, so it must not be expected here.
    EXPECT_EQ(platform::text_mode_rows(), 50);
    EXPECT_FALSE(platform::cursor_visible());
}

// A text expected on the screen from column x of row y on, both counted from 1 as on the form
// above.
struct Cell {
    int x, y;
    const char* text;
    // A text mode attribute: the high digit is the background, the low digit the text colour. 0x1E
    // is yellow (14) on blue (1).
    uint8_t attribute;
};

// The colour is compared at the first cell of a text only, while the characters are compared over
// its whole length. A part whose colour changes midway needs an entry for each colour, as the
// button's face and caption have.
TEST_F(FormTest, EveryPartInItsColours) {
    add();
    show();
    const Cell cells[] = {
        {1, 1, "╔═", 0x1F},                  // white frame on blue
        {34, 1, "Zarquel v0.0b", 0x1E},      // yellow title
        {10, 5, "Name:", 0x1E},              // field titles yellow on blue
        {16, 5, " None", 0x07},              // field text light grey on black
        {4, 7, "Magic Type:", 0x1E},         // drop-down titles
        {17, 7, "Regular", 0x07},            //
        {33, 7, "↓", 0x20},                  // drop buttons black on green
        {47, 9, "↓", 0x20},                  //
        {29, 13, "↓", 0x20},                 //
        {10, 11, "Uses:", 0x1E},             //
        {6, 13, "Material:", 0x1E},          //
        {7, 15, "Unknown:", 0x1E},           //
        {17, 15, "0x00000000", 0x07},        //
        {6, 19, "Enchantments", 0x1F},       // white on blue
        {10, 21, " <none>", 0x07},           //
        {53, 21, " Change ", 0x20},          // black on green
        {61, 21, "▄", 0x10},                 // shadow black on blue
        {69, 11, "┌──────┐", 0x30},          // black frame on cyan
        {70, 12, " ", 0x30},                 // cyan face
        {71, 12, "Next", 0x34},              // red caption
        {77, 12, "█", 0x10},                 //
        {71, 17, "Prev", 0x34},              //
        {71, 25, "Add ", 0x34},              //
        {71, 30, "Del ", 0x34},              //
        {71, 37, "Save", 0x34},              //
        {71, 42, "Exit", 0x34},              //
        {4, 46, "Record   1 of   1 ", 0x13}, // cyan on blue
    };
    screen.call([&] {
        for (const Cell& c : cells) {
            const std::string text = c.text;
            // Both strings are UTF-8, so the cut is in bytes and not in cells: "╔═" is two cells
            // but six bytes. Reading up to column 80 leaves enough bytes for whatever text is
            // asked for.
            const std::string shown = row(c.y, c.x, 80).substr(0, text.size());
            EXPECT_EQ(shown, text) << c.x << "," << c.y;
            EXPECT_EQ(screen.attr_at(c.x, c.y), c.attribute) << c.x << "," << c.y << " " << text;
        }
    });
    loop();
}

// Tab visits the command buttons, the editable fields, the drop-downs and the "Change"
// buttons in the order they were opened; the enchantment lines and labels are no stops.
TEST_F(FormTest, TabOrderFollowsTheForm) {
    // One record is enough here, as the stops depend on the widgets and not on what they show.
    add();
    show();
    std::vector<BASE_GUI*> expected = {&next_button, &prev_button, &add_button, &del_button,
                                       &save_button, &exit_button, &name,       &magic_type,
                                       &type,        &usage,       &material,   &unknown1};
    // The "Change" buttons come last, slot 0 first. Opening a widget at another place in the
    // form's construction changes this order and must be followed here.
    for (BUTTON_TEXT& b : enchant_but)
        expected.push_back(&b);
    // The focus is collected during the loop and judged after it, so a failure can be told with
    // its position in the order.
    std::vector<int16_t> seen;
    for (size_t i = 0; i < expected.size(); ++i) {
        screen.tab();
        // The call between two Tabs makes the program take the first before the second arrives.
        // Without it several Tabs could pass in one turn and only the last stop would be seen.
        screen.call([&] { seen.push_back(main_window.focus); });
    }
    loop();
    // Checked first and fatally, because the loop below indexes `seen` by the length of
    // `expected`.
    ASSERT_EQ(seen.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(seen[i], expected[i]->index) << i;
    // enchant_index leads from a slot to the widget index of its button, so the two must agree
    // slot by slot. The lines showing the enchantments are disabled, which fits their absence from
    // the stops above.
    for (int i = 0; i < ZQ_ENCHANTMENTS; ++i) {
        EXPECT_EQ(enchant_index[i], enchant_but[i].index);
        EXPECT_FALSE(enchant[i].enabled);
    }
}

// ---- The lists -------------------------------------------------------------------------

TEST_F(FormTest, PickerListHoldsTheTableInOrderEndingInNone) {
    // The size is fixed as a number of its own, so that a row lost from both the table and the
    // list is still noticed.
    ASSERT_EQ(enchant_list.count(), 349);
    int16_t i = 0;
    for (const DBLENTRY* e = enchant_list.entries.head; e; e = e->next, ++i) {
        // List position and table row are the same number here, unlike in the type list, which is
        // sorted. The status row test below relies on it when it looks up enchant_types by the
        // selected position.
        const ENCHANT_TYPE_ROW& row = enchant_types[i];
        ASSERT_STREQ(static_cast<const char*>(e->body), row.name) << i;
        const int16_t saved = enchant_list.selected;
        // get_dual_value answers for the selected entry, so the selection is moved to each entry
        // in turn and put back. The form is shared by the tests of the run. The fatal name check
        // stands before the move, so it cannot return with the selection displaced.
        enchant_list.selected = i;
        EXPECT_EQ(enchant_list.get_dual_value(), enchantment_pair(row.type, row.subtype)) << i;
        enchant_list.selected = saved;
    }
    EXPECT_STREQ(static_cast<const char*>(enchant_list.entries.tail->body), "<none>");
}

// Sorting parts the position in the list from the row in item_types, so each entry has to carry
// its row as its value. The end of this test checks that link in both directions.
TEST_F(FormTest, TypeListIsSortedWithUnknownLast) {
    LIST_TYPE& list = *type.list;
    // One entry for each row of item_types, and "? Unknown" behind them at position
    // ITEM_TYPES_END.
    ASSERT_EQ(list.count(), ITEM_TYPES_END + 1);
    std::vector<std::string> names;
    for (const DBLENTRY* e = list.entries.head; e; e = e->next)
        names.push_back(static_cast<const char*>(e->body));
    EXPECT_EQ(names.back(), "? Unknown");
    // '?' sorts before the letters in ASCII, so this entry stands last against the order and has
    // to go before the order is checked.
    names.pop_back();
    // Equal neighbours are allowed, because a name can occur more than once: there is a "Boots" in
    // group 2, in group 6 and in group 12.
    for (size_t i = 1; i < names.size(); ++i)
        EXPECT_LE(std::strcmp(names[i - 1].c_str(), names[i].c_str()), 0) << names[i];
    // Each entry carries its row.
    const int16_t katana = position_of(list, "Katana");
    ASSERT_GE(katana, 0);
    // Row -1 means an item the table lacks, and selects "? Unknown".
    set_typelist(-1);
    EXPECT_EQ(list.selected, ITEM_TYPES_END);
    // set_typelist takes a row of item_types, not a position. It looks for the entry carrying that
    // row, selects it and makes it the first line shown; get_value then gives the row back.
    set_typelist(find_item(3, 8));
    EXPECT_EQ(list.selected, katana);
    EXPECT_EQ(list.top, katana);
    EXPECT_EQ(type.get_value(), find_item(3, 8));
}

// In these two lists the position is also the stored value, so their order is part of the file
// format: moving "Steel" from position 1 would change what is written for it.
TEST_F(FormTest, MaterialAndMagicTypeLists) {
    const char* materials[] = {"Iron",    "Steel",      "Silver", "Elven",  "Dwarven",
                               "Mithril", "Adamantium", "Ebony",  "Orcish", "Daedric"};
    ASSERT_EQ(material.list->count(), 10);
    for (int16_t i = 0; i < 10; ++i) {
        material.list->selected = i;
        EXPECT_STREQ(material.get_name(), materials[i]);
        EXPECT_EQ(material.get_value(), i);
    }
    const char* magic[] = {"Regular", "Artifact", "Ext Artifact"};
    ASSERT_EQ(magic_type.list->count(), 3);
    for (int16_t i = 0; i < 3; ++i) {
        magic_type.list->selected = i;
        EXPECT_STREQ(magic_type.get_name(), magic[i]);
        EXPECT_EQ(magic_type.get_value(), i);
    }
}

// A row that no entry carries falls back to position 0. Only -1 leads to "? Unknown", so a caller
// has to pass exactly -1 for an item that was not found.
TEST_F(FormTest, SetTypelistWithoutMatchSelectsTheFirstEntry) {
    set_typelist(5000);
    EXPECT_EQ(type.list->selected, 0);
    EXPECT_EQ(type.list->top, 0);
}

// ---- Showing a record ----------------------------------------------------------------------

TEST_F(FormTest, IndexLabelCountsFromOne) {
    add("A");
    add("B");
    add("C");
    // current_record counts from 0 and the label from 1. Both numbers are right-aligned in three
    // columns with a blank behind them, so index 0 of three records gives "Record   1 of   3 ".
    current_record = 0;
    post_values();
    EXPECT_STREQ(index_label.text, "Record   1 of   3 ");
    current_record = 2;
    post_values();
    EXPECT_STREQ(index_label.text, "Record   3 of   3 ");
    EXPECT_EQ(text_of(name), "C");
    // Three-digit numbers fill the columns completely: index 99 of 123 records has to read "Record
    // 100 of 123 " without shifting the text.
    while (deffile.num_records < 123)
        add();
    current_record = 99;
    post_values();
    EXPECT_STREQ(index_label.text, "Record 100 of 123 ");
}

// The field is 16 bits with a sign, so both ends of its range are shown. Read as unsigned, -5
// would appear as 65531.
TEST_F(FormTest, UsesShowInDecimalWithTheirSign) {
    const struct {
        int16_t uses;
        const char* shown;
    } cases[] = {{0, "0"},       {7, "7"},         {-5, "-5"},
                 {1000, "1000"}, {32767, "32767"}, {-32768, "-32768"}};
    MAGICDEF_RECORD& r = add();
    current_record = 0;
    for (const auto& c : cases) {
        // The record is changed behind the form's back, and only post_values carries the new
        // number into the field.
        r.uses = c.uses;
        post_values();
        EXPECT_EQ(text_of(usage), c.shown);
    }
}

TEST_F(FormTest, NoneRecordShowsItsDefaults) {
    add();
    current_record = 0;
    post_values();
    EXPECT_EQ(text_of(name), "None");
    EXPECT_EQ(text_of(type), "Greaves");
    EXPECT_EQ(text_of(magic_type), "Regular");
    EXPECT_EQ(text_of(material), "Iron");
    EXPECT_EQ(text_of(usage), "0");
    EXPECT_EQ(text_of(unknown1), "0x00000000");
    for (const TEXT_FIELD_TEXT& field : enchant)
        EXPECT_EQ(text_of(field), "<none>");
    for (uint16_t slot : enchant_values)
        EXPECT_EQ(slot, 0xFFFF);
}

TEST_F(FormTest, EmptyTableShowsAnEmptyForm) {
    add("Gone");
    // The record is posted first so that the fields hold text, which the later calls have to
    // clear. Starting from an empty form would prove nothing.
    current_record = 0;
    post_values();
    // current_record still says 0 although no record is left. post_values must check it against
    // the count before it reads a record, and the label then plainly shows index plus one: "1 of
    // 0".
    ASSERT_TRUE(deffile.del_record(0));
    post_values();
    EXPECT_STREQ(index_label.text, "Record   1 of   0 ");
    // With -1, the value for no record at all, the same sum gives "0 of 0".
    current_record = -1;
    post_values();
    EXPECT_STREQ(index_label.text, "Record   0 of   0 ");
    for (const TEXT_FIELD* field : {&name, &usage, &unknown1})
        EXPECT_EQ(text_of(*field), "");
    for (const DRAGLIST_TEXT* d : {&type, &magic_type, &material})
        EXPECT_EQ(text_of(*d), "");
    for (const TEXT_FIELD_TEXT& field : enchant)
        EXPECT_EQ(text_of(field), "");
    get_values(); // nothing to write to, and nothing breaks
    EXPECT_EQ(deffile.num_records, 0);
}

TEST_F(FormTest, UnknownValueShowsEightDigitsAndSurvives) {
    // The first two values have the top bit set, which a signed 32-bit reading could clip or turn
    // negative. The third needs leading zeros to fill eight digits.
    for (uint32_t value : {0x80000000u, 0xFFFFFFFFu, 0x0000ABCDu, 0x12ABCDEFu}) {
        // Emptying the table makes the new record index 0 again. Otherwise add() would append it
        // while the checks still looked at the first one.
        deffile.destroy();
        add().unknown = value;
        current_record = 0;
        post_values();
        char expected[16];
        std::snprintf(expected, sizeof expected, "0x%08X", value);
        EXPECT_EQ(text_of(unknown1), expected);
        // Storing an untouched form has to give the same 32 bits back, although the field holds
        // them as text.
        get_values();
        EXPECT_EQ(deffile.records[0]->unknown, value);
    }
}

TEST_F(FormTest, UsesAndUnknownReadTheUsualNotations) {
    struct Case {
        const char* typed;
        uint32_t number;
    };
    // The base follows the prefix: 0x is hexadecimal, a leading 0 octal. Reading stops at the
    // first character that does not fit, so "12abc" gives 12 and "09" gives 0, as 9 is no octal
    // digit. A minus wraps around, "-1" becoming 0xFFFFFFFF, and a number too large stops at that
    // same value.
    const Case cases[] = {
        {"0x10", 16},
        {"010", 8},
        {"abc", 0},
        {"70000", 70000},
        {"-1", 0xFFFFFFFF},
        {"  12", 12},
        {"12abc", 12},
        {"", 0},
        {"0X1f", 31},
        {"0xFFFFFFFF", 0xFFFFFFFF},
        {"99999999999", 0xFFFFFFFF},
        {"--5", 0},
        {"- 5", 0},
        {"+7", 7},
        {"0x", 0},
        {"09", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(read_number(c.typed), c.number) << c.typed;
    // A field without text has a null pointer, which must read as 0 like the empty string.
    EXPECT_EQ(read_number(nullptr), 0u);

    // Uses keeps the low 16 bits of the number read: 70000 - 65536 = 4464. "-5" is read as
    // 0xFFFFFFFB, whose low half 0xFFFB is -5 again.
    const struct {
        const char* typed;
        int16_t uses;
    } uses[] = {{"0x10", 16},    {"010", 8}, {"abc", 0},
                {"70000", 4464}, {"-5", -5}, {"-32768", -32768}};
    add();
    for (const auto& c : uses) {
        current_record = 0;
        // Posting refreshes the form from what the case before stored, so each text is typed over
        // a form that agrees with its record.
        post_values();
        usage.change_text(c.typed);
        unknown1.change_text(c.typed);
        get_values();
        EXPECT_EQ(deffile.records[0]->uses, c.uses) << c.typed;
        EXPECT_EQ(deffile.records[0]->unknown, read_number(c.typed)) << c.typed;
    }
}

TEST_F(FormTest, EnchantmentSlotsShowTheirRows) {
    // A slot holds the type in its low byte and the subtype in its high byte: 0x0315 is type 0x15,
    // subtype 3. As a pair they stand in two 16-bit halves, subtype first, which gives the
    // 0x00030015 shown for a slot without a row.
    MAGICDEF_RECORD& r = add();
    r.enchantments[0] = 0x16FF;
    r.enchantments[1] = 0x5E00;
    r.enchantments[2] = 0x0315;
    r.enchantments[3] = 0x0B0F; // (15, 11): the first of two rows with that pair
    current_record = 0;
    post_values();
    EXPECT_EQ(text_of(enchant[0]), "Ebony Blade");
    EXPECT_EQ(text_of(enchant[1]), "Cast Used: Recall");
    char unknown[24];
    std::snprintf(unknown, sizeof unknown, "?? 0x%08lX", 0x00030015ul);
    EXPECT_EQ(text_of(enchant[2]), unknown);
    EXPECT_EQ(text_of(enchant[2]), "?? 0x00030015");
    // The lookup takes the first matching row, so a pair that two rows share is always shown under
    // the earlier name.
    EXPECT_EQ(text_of(enchant[3]), "Soul Bound: Slaughterfish");
    EXPECT_EQ(text_of(enchant[4]), "<none>");
    // The text shows the wider pair, but the slot is kept as it was stored. The store below
    // therefore need not read the number back from the text.
    EXPECT_EQ(enchant_values[2], 0x0315);
    get_values();
    EXPECT_EQ(r.enchantments[0], 0x16FF);
    EXPECT_EQ(r.enchantments[2], 0x0315);
}

TEST_F(FormTest, ItemTypeTheTableLacksIsShownAndKept) {
    struct Case {
        int8_t group, subgroup;
        const char* shown;
    };
    // The group is printed as 16 bits with its sign carried along, so -2 becomes 0xFFFE, while the
    // subgroup has two digits. In the last case it is the pair (4, 0) that has no row.
    const Case cases[] = {{40, 3, "? 0x28 0x03"}, {-2, 5, "? 0xFFFE 0x05"}, {4, 0, "? 0x04 0x00"}};
    for (const Case& c : cases) {
        deffile.destroy();
        MAGICDEF_RECORD& r = add();
        r.item_group = c.group;
        r.item_subgroup = c.subgroup;
        current_record = 0;
        post_values();
        EXPECT_EQ(text_of(type), c.shown);
        // The field and the list differ on purpose: the field shows the codes, while the list
        // stands on "? Unknown", which has no pair to store. item_group and item_subgroup hold the
        // pair that has to survive.
        EXPECT_STREQ(type.get_name(), "? Unknown");
        EXPECT_EQ(item_group, c.group);
        EXPECT_EQ(item_subgroup, c.subgroup);
        get_values();
        EXPECT_EQ(deffile.records[0]->item_group, c.group);
        EXPECT_EQ(deffile.records[0]->item_subgroup, c.subgroup);
    }
}

TEST_F(FormTest, ChoosingKatanaWritesItsPair) {
    add();
    current_record = 0;
    post_values();
    // Moving the selection is enough for get_values to see a choice, without opening the list.
    // "Katana" is found by name because its position depends on the sorting.
    type.list->selected = position_of(*type.list, "Katana");
    get_values();
    EXPECT_EQ(deffile.records[0]->item_group, 3);
    EXPECT_EQ(deffile.records[0]->item_subgroup, 8);
}

// A subgroup of -1 finds the group's first row, whose own pair is another one; the stored
// pair stays until the user picks a type.
TEST_F(FormTest, GroupWithSubgroupMinusOneIsKept) {
    MAGICDEF_RECORD& r = add();
    r.item_group = 7;
    r.item_subgroup = -1;
    current_record = 0;
    post_values();
    EXPECT_EQ(text_of(type), item_types[find_item(7, -1)].name);
    // Guards the test itself: if the row found had the subgroup -1, storing the row's pair and
    // keeping the record's own would look the same.
    EXPECT_NE(item_types[find_item(7, -1)].subgroup, -1);
    get_values();
    EXPECT_EQ(r.item_group, 7);
    EXPECT_EQ(r.item_subgroup, -1);

    // Now the selection has moved off the row that was posted, so the kept pair gives way to that
    // of the new row.
    type.list->selected = position_of(*type.list, "Katana");
    get_values();
    EXPECT_EQ(r.item_group, 3);
    EXPECT_EQ(r.item_subgroup, 8);
}

TEST_F(FormTest, MagicTypeAndMaterialOutsideTheListsAreKept) {
    MAGICDEF_RECORD& r = add();
    r.magic_type = 7;
    r.material = 12;
    current_record = 0;
    post_values();
    // The magic type list ends at 2 and the material list at 9, so 7 and 12 have no entry. The
    // fields show them in hexadecimal, 12 as 0x0C.
    EXPECT_EQ(text_of(magic_type), "? 0x07");
    EXPECT_EQ(text_of(material), "? 0x0C");
    get_values();
    EXPECT_EQ(r.magic_type, 7);
    EXPECT_EQ(r.material, 12);

    // Picking an entry, even the one the list highlights, replaces the stored value.
    show(0);
    // Picked through the screen, because the selection is at position 0 before and after. The
    // position alone could not tell this choice from an untouched list; only the Enter makes the
    // difference.
    screen.click(33, 7); // the list opens on its first entry, "Regular"
    screen.enter();
    loop();
    EXPECT_EQ(text_of(magic_type), "Regular");
    // Here the position does change, so setting it directly counts as a choice, as with "Katana"
    // above.
    material.list->selected = 1;
    get_values();
    EXPECT_EQ(r.magic_type, 0);
    EXPECT_EQ(r.material, 1);
}

// ---- The status row --------------------------------------------------------------------

// The row under "Record n of m", inside the frame.
class StatusRowTest : public EditorTest {
  protected:
    // Columns 2 to 79, without the frame: a character at index i of this string stands in column i
    // + 2 of the screen. The checks below use both counts.
    std::string status() const { return row(ZQ_STATUS_ROW, 2, 79); }
    // Column 28 is the middle one of the three blanks between the material code and the first
    // slot, so the mark moves nothing else in the row.
    bool marked() const { return screen.char_at(28, ZQ_STATUS_ROW) == '*'; }
    // The attribute of the cells that show `text` in the row.
    uint8_t attr_of(const std::string& text) const {
        // The first match is taken and its first cell decides, so `text` should occur once and
        // begin with the cell meant. The row is plain ASCII, which makes the byte offset a cell
        // offset.
        const std::size_t at = status().find(text);
        EXPECT_NE(at, std::string::npos) << text << " in " << status();
        // A text not found has already failed above. The 0 only keeps npos from being turned into
        // a column.
        return at == std::string::npos ? 0 : screen.attr_at(int(at) + 2, ZQ_STATUS_ROW);
    }
};

TEST_F(StatusRowTest, ShowsTheRecordsRawCodes) {
    struct Case {
        int8_t group, subgroup;
        uint8_t magic, material;
        uint16_t slots[3];
        const char* shown;
    };
    const Case cases[] = {
        {3,
         8,
         1,
         9,
         {0x16FF, 0x5E00, 0x0315},
         " Type 03,08 Mag 01 Mat 09   16FF 5E00 0315 FFFF FFFF FFFF FFFF FFFF FFFF FFFF "},
        {40,
         3,
         7,
         12,
         {0xFFFF, 0x0B0F, 0xFFFF}, // codes the tables lack, as stored
         " Type 28,03 Mag 07 Mat 0C   FFFF 0B0F FFFF FFFF FFFF FFFF FFFF FFFF FFFF FFFF "},
        {7,
         -1,
         2,
         0,
         {0x0400, 0x0400, 0x0400}, // shown as (7, 0), kept as (7, -1)
         " Type 07,FF Mag 02 Mat 00   0400 0400 0400 FFFF FFFF FFFF FFFF FFFF FFFF FFFF "},
    };
    for (const Case& c : cases) {
        deffile.destroy();
        MAGICDEF_RECORD& r = add("Coded");
        r.item_group = c.group;
        r.item_subgroup = c.subgroup;
        r.magic_type = c.magic;
        r.material = c.material;
        // Only the first three slots are overlaid; the others keep the 0xFFFF of a new record,
        // which the expected rows count on.
        std::memcpy(r.enchantments, c.slots, sizeof c.slots);
        show(0);
        screen.call([&] {
            EXPECT_EQ(status(), c.shown);
            EXPECT_EQ(screen.attr_at(3, ZQ_STATUS_ROW), 0x03); // labels cyan on black
            // Column 8 is the first digit of the type, 30 the first digit of slot 0, and 79 the
            // blank behind the last slot, so the black ground must reach up to the frame.
            EXPECT_EQ(screen.attr_at(8, ZQ_STATUS_ROW), 0x0F); // codes white on black
            EXPECT_EQ(screen.attr_at(30, ZQ_STATUS_ROW), 0x0F);
            EXPECT_EQ(screen.attr_at(79, ZQ_STATUS_ROW), 0x0F);
            EXPECT_EQ(row(ZQ_STATUS_ROW, 1, 1), "║");
            EXPECT_EQ(row(ZQ_STATUS_ROW, 80, 80), "║");
        });
        loop();
        // Cleared for the next case, which runs the main loop again within the same test.
        done = 0;
    }
}

TEST_F(StatusRowTest, EmptyTableShowsNoCodes) {
    // Without a record the labels stay and the codes are blank. Zeros would look like a real
    // record, since 00 is a valid magic type and material.
    show(-1);
    screen.call([&] {
        EXPECT_EQ(status(),
                  " Type       Mag    Mat                                                        ");
    });
    loop();
}

// The mark: the shown record, as the form would store it, or the table differs from the
// file as loaded or last saved.
TEST_F(StatusRowTest, MarkFollowsEditsAndTheTable) {
    three_records();
    // show() also remembers the table as the saved one, so every mark below is measured from this
    // point.
    show(0);
    screen.call([&] { EXPECT_FALSE(marked()); });
    screen.click(20, 5); // Name
    screen.type("x");
    screen.call([&] {
        EXPECT_TRUE(marked());
        EXPECT_EQ(screen.attr_at(28, ZQ_STATUS_ROW), 0x0E); // yellow on black
    });
    // The mark compares contents and does not remember that a key was pressed, so taking the
    // letter back clears it.
    screen.key(kCharBackspace, kScanBackspace); // the name as loaded again
    screen.call([&] { EXPECT_FALSE(marked()); });
    screen.esc();
    screen.click(47, 9); // a type chosen
    screen.type("ka");
    screen.enter();
    screen.call([&] { EXPECT_TRUE(marked()); });
    // PgUp goes forward, from index 0 to index 1. "Second" itself is unchanged, so the mark now
    // comes from comparing the whole table and not from the record shown.
    pgup(); // stepping away keeps the change in the table
    screen.call([&] {
        EXPECT_EQ(current_record, 1);
        EXPECT_TRUE(marked());
    });
    loop();
    done = 0;

    // Added and deleted again: the same table as loaded.
    deffile.destroy();
    three_records();
    // A new table and a new starting point for comparison, with the last record shown so that Add
    // and Del work at the end of the table.
    show(2);
    screen.click(72, 25); // Add
    screen.call([&] { EXPECT_TRUE(marked()); });
    screen.click(72, 30); // Del: the new record goes
    // The count and the contents are as remembered again, so adding and deleting leave no trace in
    // the mark.
    screen.call([&] {
        EXPECT_EQ(deffile.num_records, 3);
        EXPECT_FALSE(marked());
    });
    screen.click(72, 30); // Del: "Third" goes
    screen.call([&] { EXPECT_TRUE(marked()); });
    loop();
}

// While a list is open, the codes its highlighted entry would store stand in the row, in
// the colours of a highlighted entry; afterwards the record's own come back.
TEST_F(StatusRowTest, OpenListShowsTheHighlightedEntrysCodes) {
    MAGICDEF_RECORD& r = add("Boots of Haste");
    r.item_group = 2;
    r.item_subgroup = 6;
    r.material = 4;
    show(0);
    // The list has three entries called "Boots" side by side, which the names cannot tell apart.
    // Only the codes in the status row show which of them is highlighted.
    screen.click(47, 9); // type: on the record's "Boots", (2, 6)
    screen.call([&] {
        EXPECT_EQ(status().substr(0, 11), " Type 02,06");
        EXPECT_EQ(attr_of("02,06"), 0x70);
    });
    up(); // the "Boots" of (6, 8)
    screen.call([&] {
        // Checks that the step stayed among the entries of the same name, so the changed code
        // below is really that of another "Boots".
        EXPECT_STREQ(type.get_name(), "Boots");
        EXPECT_EQ(status().substr(0, 11), " Type 06,08");
        EXPECT_FALSE(marked()); // nothing chosen yet
    });
    up(); // the "Boots" of (12, 6)
    screen.call([&] { EXPECT_EQ(status().substr(0, 11), " Type 0C,06"); });
    screen.esc();
    screen.call([&] {
        EXPECT_EQ(status().substr(0, 11), " Type 02,06");
        EXPECT_EQ(attr_of("02,06"), 0x0F);
    });
    screen.click(29, 13); // material: Dwarven, 4
    down();
    screen.call([&] {
        // The type is back at 02,06 because its list was left with Escape. Only the field whose
        // list is open shows a highlighted entry's code: 05 here, one below the stored 04.
        EXPECT_EQ(status().substr(0, 26), " Type 02,06 Mag 00 Mat 05 ");
        // attr_of looks at the "M", so this is the label's colour, which stays. The highlight
        // covers the code alone, whose first digit is in column 25.
        EXPECT_EQ(attr_of("Mat 05"), 0x03);
        EXPECT_EQ(screen.attr_at(25, ZQ_STATUS_ROW), 0x70);
    });
    screen.esc();
    settle();            // the Escape alone closes the list, not a click that comes with it
    screen.click(33, 7); // magic type
    down();
    screen.call([&] {
        // Exactly one list may be open, since the open one decides which code in the row is
        // replaced.
        EXPECT_EQ(magic_type.is_open, 1);
        EXPECT_EQ(material.is_open, 0);
        EXPECT_EQ(status().substr(0, 26), " Type 02,06 Mag 01 Mat 04 ");
        EXPECT_EQ(screen.attr_at(18, ZQ_STATUS_ROW), 0x70);
    });
    screen.esc();
    loop();
    // All three lists were left with Escape, so the highlighted codes were only shown and never
    // reached the record.
    EXPECT_EQ(r.item_subgroup, 6);
    EXPECT_EQ(r.magic_type, 0);
}

// The picker shows the highlighted entry's code in the place of the slot it changes.
TEST_F(StatusRowTest, PickerShowsTheHighlightedEntrysCode) {
    MAGICDEF_RECORD& r = add();
    r.enchantments[1] = 0x0B0F; // "Soul Bound: Slaughterfish", the first of two such rows
    show(0);
    screen.click(change_x(), change_y(1));
    screen.call([&] {
        // Index 27 is the blank before slot 0. Slot 1 follows at index 33, which is column 35, and
        // is the only one to take the highlight.
        EXPECT_EQ(status().substr(27, 15), " FFFF 0B0F FFFF");
        EXPECT_EQ(screen.attr_at(35, ZQ_STATUS_ROW), 0x70);
        EXPECT_EQ(screen.attr_at(30, ZQ_STATUS_ROW), 0x0F);
    });
    down();
    screen.call([&] {
        // The expected code is worked out from the row the list stands on, so the test does not
        // depend on which entry follows in the table.
        const ENCHANT_TYPE_ROW& next = enchant_types[enchant_list.selected];
        char code[8];
        std::snprintf(code, sizeof code, "%04X",
                      unsigned(magicdef_pair_to_slot(enchantment_pair(next.type, next.subtype))));
        EXPECT_EQ(status().substr(33, 4), code);
    });
    // This place holds because the fixture moves the dialog back to where the form first put it
    // before every test.
    screen.click(58, 24); // Cancel
    screen.call([&] {
        EXPECT_EQ(status().substr(27, 15), " FFFF 0B0F FFFF");
        EXPECT_EQ(screen.attr_at(35, ZQ_STATUS_ROW), 0x0F);
    });
    loop();
}

// A window over the row keeps its cells: the row is drawn around it while it is there,
// and whole again once it has gone.
TEST_F(StatusRowTest, AWindowOverTheRowKeepsItsCells) {
    MAGICDEF_RECORD& r = add();
    r.item_group = 0x19;
    r.item_subgroup = 2;
    r.magic_type = 1;
    show(0);
    const std::string whole = " Type 19,02 Mag 01 Mat";
    screen.click(change_x(), change_y(0));
    // The picker dragged by its title from row 10 to the bottom rows, over row 47.
    screen.press(30, 10);
    // The drag asks for 30 rows down, but the window stops at the last row of the screen, so it
    // moves by less than the mouse does.
    screen.move(30, 40);
    screen.release(30, 40);
    // Characters and colours together, over the full width of the window: the status row could
    // overwrite either one alone.
    const auto cells = [&] {
        std::vector<uint8_t> shown;
        for (int x = enchant_window.x; x < enchant_window.x + enchant_window.width; ++x) {
            shown.push_back(screen.char_at(x, ZQ_STATUS_ROW));
            shown.push_back(screen.attr_at(x, ZQ_STATUS_ROW));
        }
        return shown;
    };
    // What the picker shows in the row is what it paints there itself.
    const auto picker_intact = [&](const char* when) {
        const std::vector<uint8_t> before = cells();
        // Redrawing also repairs the window, so each of the checks starts from a whole picker and
        // a failure belongs to the step named in `when`.
        enchant_window.draw();
        EXPECT_EQ(before, cells()) << when;
    };
    screen.call([&] {
        // Together these two make sure that the window really covers the row; otherwise the checks
        // that follow would pass without testing anything.
        ASSERT_LE(enchant_window.y, ZQ_STATUS_ROW);
        ASSERT_GE(enchant_window.y + enchant_window.height - 1, ZQ_STATUS_ROW);
        picker_intact("dragged over the row");
    });
    // Each input gives the program a reason to draw again, when the status row could be painted
    // over the window.
    screen.tab();
    screen.tab();
    down();
    screen.call([&] {
        picker_intact("after Tab, Tab and Down");
        // The cells left of the picker still show the row.
        EXPECT_EQ(status().substr(0, std::size_t(enchant_window.x - 2)),
                  whole.substr(0, std::size_t(enchant_window.x - 2)));
    });
    screen.type("x");
    screen.call([&] { picker_intact("after typing"); });
    // Cancel, where the drag took it: the picker stops at the screen's last row.
    const int dropped_by = platform::kTallRows + 1 - enchant_window.height - 10;
    // The window's top was in row 10, where the drag took hold of it. A window 20 rows high on 50
    // rows could go down to row 31, so it and its Cancel button would have moved by 21.
    screen.click(58, 24 + dropped_by);
    screen.call([&] {
        EXPECT_EQ(picker_slot, -1); // closed
        EXPECT_EQ(status().substr(0, whole.size()), whole);
    });
    loop();
}

// ---- The name --------------------------------------------------------------------------

TEST_F(FormTest, EveryNameLengthIsShownWholeAndWrittenBackByteForByte) {
    // The lengths surround the limits: empty, one letter, the last ones that leave room for a
    // terminator, and 32, which fills the field without any.
    for (int length : {0, 1, 29, 30, 31, 32}) {
        deffile.destroy();
        MAGICDEF_RECORD& r = add();
        // Letters up to the length, then the terminator, then bytes from 0x80 up that differ from
        // place to place. For length 29 the bytes are 0 at 29, 0x9E at 30 and 0x9F at 31, so a
        // lost or shifted byte behind the name shows.
        for (int i = 0; i < MAGICDEF_NAME_SIZE; ++i)
            r.name[i] = char(i < length ? 'a' + i % 26 : (i == length ? 0 : 0x80 + i));
        char before[MAGICDEF_NAME_SIZE];
        std::memcpy(before, r.name, sizeof before);
        show();
        EXPECT_EQ(text_of(name), std::string(r.name, size_t(length))) << length;
        screen.call([&] {
            EXPECT_EQ(screen.text(17, 5, length), std::string(r.name, size_t(length))) << length;
        });
        loop();
        get_values();
        // All 32 bytes are compared, including those behind the terminator, which the form never
        // shows but must hand back unchanged.
        EXPECT_EQ(std::memcmp(r.name, before, sizeof before), 0) << length;
    }
}

TEST_F(FormTest, EditedNameEndsAtItsTerminatorAndKeepsTheRest) {
    MAGICDEF_RECORD& r = add();
    // Copied with its length, because the terminator inside would end a string copy before "XYZ".
    std::memcpy(r.name, "Ring\0XYZ", 8);
    current_record = 0;
    post_values();
    name.change_text("Ri");
    get_values();
    // Only the new letters and one terminator are written. That terminator replaces the "n" at
    // index 2, while the "g", the old terminator and "XYZ" stay where they were.
    EXPECT_EQ(std::string(r.name, 8), std::string("Ri\0g\0XYZ", 8));

    name.change_text("abcdefghijklmnopqrstuvwxyzABCDEF"); // all 32, no terminator
    get_values();
    EXPECT_EQ(std::string(r.name, 32), "abcdefghijklmnopqrstuvwxyzABCDEF");
}

TEST_F(FormTest, NameFieldTakesThirtyTwoTypedCharacters) {
    // An empty name, so that the typed letters have all 32 places to themselves.
    add("");
    show();
    screen.tab(); // Next, Prev, Add, Del, Save, Exit, then Name
    for (int i = 0; i < 6; ++i)
        screen.tab();
    screen.type("abcdefghijklmnopqrstuvwxyzABCDEFGH"); // 34: the last two do not fit
    // The loop ends with the name still in focus; get_values then takes what the field holds into
    // the record, with no terminator since all 32 bytes are letters.
    loop();
    get_values();
    EXPECT_EQ(std::string(deffile.records[0]->name, 32), "abcdefghijklmnopqrstuvwxyzABCDEF");
}

} // namespace
