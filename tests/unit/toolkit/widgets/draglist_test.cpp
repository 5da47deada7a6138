#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../turns.h"
#include "platform/machine/keycodes.h"
#include "platform/machine/keys.h"
#include "platform/machine/mousedrv.h"
#include "platform/machine/video.h"
#include "toolkit/guitext.h"

namespace {

// The editor's magic-type drop-down: a read-only field of 16 columns at column 20, row 10,
// its button in column 36, and a list of 3 rows that opens at column 21, row 11.
constexpr int FX = 20;
constexpr int FY = 10;
constexpr int BUTTON = FX + 16;

class DragListTest : public ScriptTest {
  protected:
    DRAGLIST_TEXT magic{16, 3, "Magic Type:", 0, draglist_colors};

    void SetUp() override {
        magic.move(FX, FY);
        magic.add_dual_tail("Unknown", 0);
        magic.add_dual_tail("Artifact", 1);
        magic.add_dual_tail("Regular", 2);
        magic.change_text("Artifact");
        magic.list->selected = 1;
        magic.list->top = 0;
        magic.draw();
    }

    // Every cell of the shown rows, characters and attributes.
    static std::string cells() {
        const uint8_t* b = platform::text_buffer();
        return std::string(reinterpret_cast<const char*>(b), 25 * 80 * 2);
    }

    // A press on the drop button, which opens the list and runs its loop to the end.
    int16_t press_button() {
        int16_t result = -1;
        run([&] {
            poll_devices();
            result = magic.check();
        });
        return result;
    }
};

TEST_F(DragListTest, ColourSetInit) {
    EXPECT_EQ(magic.text_field->enabled, 0);
    EXPECT_EQ(magic.text_field->text_fore, 0x7);
    EXPECT_EQ(magic.text_field->text_back, 0x0);
    EXPECT_EQ(magic.text_field->title_fore, 0xE);
    EXPECT_EQ(magic.text_field->title_back, 0x1);
    EXPECT_EQ(magic.list->fore, 0x7);
    EXPECT_EQ(magic.list->back, 0x0);
    EXPECT_EQ(magic.button_fore, 0x0);
    EXPECT_EQ(magic.button_back, 0x2);
    EXPECT_EQ(magic.list->width, 18);
    EXPECT_EQ(magic.list->lines, 3);
    EXPECT_EQ(magic.list->height, 3);
    EXPECT_EQ(magic.list->x, FX + 1);
    EXPECT_EQ(magic.list->y, FY + 1);
    EXPECT_EQ(magic.list->bar->x, FX + 18);
}

TEST_F(DragListTest, NineColourInit) {
    DRAGLIST_TEXT d;
    d.init(12, 5, "T:", 1, 2, 3, 4, 5, 6, 7, 8, 9);
    EXPECT_EQ(d.text_field->text_back, 1);
    EXPECT_EQ(d.text_field->text_fore, 2);
    EXPECT_EQ(d.text_field->title_back, 3);
    EXPECT_EQ(d.text_field->title_fore, 4);
    EXPECT_EQ(d.list->back, 5);
    EXPECT_EQ(d.list->fore, 6);
    EXPECT_EQ(d.button_back, 8);
    EXPECT_EQ(d.button_fore, 9);
    EXPECT_EQ(d.text_field->width, 12);
    EXPECT_EQ(d.list->width, 14);
    EXPECT_EQ(d.list->lines, 5);
    EXPECT_EQ(d.text_field->enabled, 1);
}

TEST_F(DragListTest, ClosedPicture) {
    EXPECT_EQ(row(FY, FX - 13, BUTTON), "Magic Type:  Artifact        ↓");
    EXPECT_EQ(screen.attr_at(FX - 13, FY), 0x1E);
    EXPECT_EQ(screen.attr_at(FX, FY), 0x07);
    EXPECT_EQ(screen.attr_at(BUTTON, FY), 0x20);
    magic.has_focus = 1;
    magic.got_focus();
    EXPECT_EQ(screen.attr_at(BUTTON, FY), 0x2F);
}

TEST_F(DragListTest, MagicTypeListOpensEighteenByThreeOneRightOfTheField) {
    std::vector<std::string> open_rows;
    uint8_t button = 0;
    uint8_t selected_attr = 0;
    screen.press(BUTTON, FY);
    screen.release(BUTTON, FY);
    screen.call([&] {
        open_rows = picture(FX, FY + 1, FX + 19, FY + 4);
        button = screen.char_at(BUTTON, FY);
        selected_attr = screen.attr_at(FX + 1, FY + 2);
    });
    screen.esc();
    EXPECT_EQ(press_button(), 6);
    const std::vector<std::string> expected = {
        "  Unknown         ↑ ",
        "  Artifact        ■ ",
        "  Regular         ↓ ",
        "                    ",
    };
    EXPECT_EQ(open_rows, expected);
    EXPECT_EQ(button, 24);
    EXPECT_EQ(selected_attr, 0x70) << "the open list has the focus";
    EXPECT_EQ(magic.is_open, 0);
    EXPECT_EQ(screen.char_at(BUTTON, FY), 25);
}

TEST_F(DragListTest, OpeningAndClosingRestoresTheScreenExactly) {
    // Something under the list to be saved.
    for (int r = FY + 1; r <= FY + 4; ++r) {
        for (int c = FX - 2; c <= FX + 22; ++c)
            put_cell(c, r, uint8_t('A' + (r * 7 + c) % 26), uint8_t(r * 16 + c));
    }
    magic.draw();
    const std::string before = cells();
    screen.press(BUTTON, FY);
    screen.release(BUTTON, FY);
    screen.call([&] { EXPECT_NE(cells(), before) << "the list is shown"; });
    screen.extended(kScanDown); // Down, to paint while open
    screen.esc();
    EXPECT_EQ(press_button(), 6);
    EXPECT_EQ(cells(), before);
    ASSERT_NE(magic.back_buffer, nullptr);
}

TEST_F(DragListTest, EscapeKeepsTheFieldButTheMovedSelectionStays) {
    magic.has_focus = 1;
    screen.enter();
    screen.extended(kScanDown);
    screen.esc();
    int16_t result = -1;
    run([&] {
        poll_devices();
        result = magic.process_keys();
    });
    EXPECT_EQ(result, 6);
    EXPECT_STREQ(magic.text_field->text, "Artifact");
    EXPECT_EQ(magic.list->selected, 2);
    EXPECT_STREQ(magic.get_name(), "Regular");
    EXPECT_EQ(magic.get_value(), 2);
}

TEST_F(DragListTest, EnterChoosesTheHighlightedEntry) {
    screen.enter();
    screen.extended(kScanUp);
    screen.enter();
    int16_t result = -1;
    run([&] {
        poll_devices();
        result = magic.process_keys();
    });
    EXPECT_EQ(result, 6);
    EXPECT_EQ(magic.is_open, 0);
    EXPECT_STREQ(magic.text_field->text, "Unknown");
    EXPECT_EQ(magic.get_value(), 0);
    EXPECT_EQ(row(FY, FX, BUTTON), "Unknown         ↓");
}

TEST_F(DragListTest, DoubleClickChoosesAndCloses) {
    screen.press(BUTTON, FY);
    screen.release(BUTTON, FY);
    screen.click(FX + 4, FY + 3); // Regular: selected on the press
    screen.click(FX + 4, FY + 3); // the second release, at once
    EXPECT_EQ(press_button(), 6);
    EXPECT_EQ(magic.is_open, 0);
    EXPECT_STREQ(magic.text_field->text, "Regular");
    EXPECT_EQ(magic.get_value(), 2);
}

TEST_F(DragListTest, SecondPressOnTheButtonCloses) {
    screen.press(BUTTON, FY);
    screen.release(BUTTON, FY);
    screen.extended(kScanDown);
    screen.press(BUTTON, FY);
    EXPECT_EQ(press_button(), 6);
    EXPECT_EQ(magic.is_open, 0);
    EXPECT_STREQ(magic.text_field->text, "Artifact");
    // The release that follows belongs to no open list.
    screen.release(BUTTON, FY);
    TurnResult r;
    run([&] { r = turn(magic); });
    EXPECT_EQ(r.check, 0);
    EXPECT_EQ(magic.is_open, 0);
}

TEST_F(DragListTest, ClicksOutsideTheListClose) {
    struct Case {
        int column, row;
        bool closes;
    };
    // The list spans columns 21 to 38 and rows 11 to 13; the test takes the field's row
    // and one column and row past the list as inside.
    const Case cases[] = {
        {FX, FY, true},       // on the field's text, left of the list
        {FX + 1, FY, false},  // on the field's row above the list
        {FX + 19, FY, false}, // right of the button, still above the list
        {FX + 20, FY, true},    {FX + 5, FY + 5, true}, {FX + 5, FY + 4, false}, // one row below
        {FX - 1, FY + 2, true}, {50, 3, true},
    };
    for (const Case& c : cases) {
        screen.press(BUTTON, FY);
        screen.release(BUTTON, FY);
        screen.press(c.column, c.row);
        if (!c.closes) {
            screen.call([&] { EXPECT_EQ(magic.is_open, 1) << c.column << "," << c.row; });
            screen.esc();
        }
        EXPECT_EQ(press_button(), 6) << c.column << "," << c.row;
        EXPECT_TRUE(screen.empty()) << c.column << "," << c.row;
        EXPECT_STREQ(magic.text_field->text, "Artifact");
        // Let the release go by with the list closed.
        screen.release(c.column, c.row);
        run([&] { turn(magic); });
    }
}

TEST_F(DragListTest, ReadOnlyFieldIgnoresTyping) {
    magic.has_focus = 1;
    screen.type("xy");
    screen.enter();
    screen.type("z");
    screen.esc();
    std::vector<int16_t> results;
    run([&] {
        for (int i = 0; i < 3; ++i) {
            poll_devices();
            results.push_back(magic.process_keys());
        }
    });
    EXPECT_EQ(results, (std::vector<int16_t>{0, 0, 6}));
    EXPECT_STREQ(magic.text_field->text, "Artifact");
}

TEST_F(DragListTest, EditableFieldTakesTypingAndClicks) {
    DRAGLIST_TEXT edit(10, 3, "Name:", 1, draglist_colors);
    edit.move(30, 5);
    edit.add_tail("alpha");
    edit.add_tail("beta");
    edit.draw();
    // Closed: characters go to the field, Escape gives the focus up.
    screen.type("ab");
    screen.esc();
    std::vector<TurnResult> r;
    run([&] { r = turns(edit, 3); });
    EXPECT_STREQ(edit.text_field->text, "ab");
    EXPECT_EQ(r[2].keys, 5);

    // Open: a click on the field hands it the typing, a click on the list takes it back.
    screen.enter();
    screen.click(31, 5);
    screen.type("c");
    screen.call([&] {
        EXPECT_EQ(edit.text_active, 1);
        EXPECT_EQ(edit.list->has_focus, 0);
    });
    screen.press(33, 7);
    screen.call([&] {
        EXPECT_EQ(edit.text_active, 0);
        EXPECT_EQ(edit.list->selected, 1);
    });
    screen.release(33, 7);
    screen.click(33, 7);
    int16_t result = -1;
    run([&] {
        poll_devices();
        result = edit.process_keys();
    });
    EXPECT_EQ(result, 6);
    EXPECT_STREQ(edit.text_field->text, "beta");
}

TEST_F(DragListTest, EmptyListOpensAndChoosesNothing) {
    DRAGLIST_TEXT empty(10, 3, "E:", 0, draglist_colors);
    empty.move(30, 5);
    empty.change_text("kept");
    empty.draw();
    screen.enter();
    screen.enter();
    screen.click(33, 6);
    screen.call([&] { EXPECT_EQ(empty.is_open, 1); });
    screen.esc();
    int16_t result = -1;
    run([&] {
        poll_devices();
        result = empty.process_keys();
    });
    EXPECT_EQ(result, 6);
    EXPECT_STREQ(empty.text_field->text, "kept");
    EXPECT_EQ(empty.get_name(), nullptr);
    EXPECT_EQ(empty.get_value(), 0);
}

// The open list finds by typing; what it highlights becomes the field's only when chosen.
// The script's keys: see type_script.
TEST_F(DragListTest, OpenListFindsByTyping) {
    DRAGLIST_TEXT kinds(20, 6, "Type:", 0, draglist_colors);
    kinds.move(45, 14);
    const char* names[] = {"Boots", "Boots", "Broadsword", "Katana", "Kite Shield", "Long Bow"};
    for (int16_t i = 0; i < 6; ++i)
        kinds.add_dual_tail(names[i], 10 + i);
    struct Case {
        int16_t from;
        const char* script;
        int16_t highlighted;
        bool choose; // Enter; else Escape
    };
    const Case cases[] = {
        {0, "k", 3, true},    // Katana
        {0, "b", 1, false},   // the next "Boots", then dismissed
        {0, "KI", 4, true},   // case ignored
        {4, "b", 0, true},    // wrapping at the end
        {0, "k|l", 5, true},  // after a pause "l" is new
        {0, "kl", 3, false},  // without one "kl" finds nothing
        {0, "kx<i", 4, true}, // Backspace shortens "kx" to "k"
        {2, "bo", 0, true},   // from after Broadsword round to the first "Boots"
    };
    for (const Case& c : cases) {
        kinds.list->selected = c.from;
        kinds.list->top = 0;
        kinds.change_text(names[c.from]);
        const uint16_t choices = kinds.choices;
        screen.enter();
        type_script(std::string("|") + c.script);
        screen.call([&] {
            EXPECT_EQ(kinds.list->selected, c.highlighted) << c.script;
            EXPECT_STREQ(kinds.text_field->text, names[c.from]) << c.script;
            const int row = 15 + kinds.list->selected - kinds.list->top;
            EXPECT_EQ(screen.text(47, row, 5), std::string(names[c.highlighted]).substr(0, 5));
        });
        if (c.choose) {
            screen.enter();
        } else {
            screen.esc();
        }
        int16_t result = -1;
        run([&] {
            poll_devices();
            result = kinds.process_keys();
        });
        EXPECT_EQ(result, 6) << c.script;
        EXPECT_EQ(kinds.is_open, 0);
        EXPECT_STREQ(kinds.text_field->text, c.choose ? names[c.highlighted] : names[c.from])
            << c.script;
        // A choice is counted, a dismissal is not, though the highlight stays moved.
        EXPECT_EQ(kinds.choices, uint16_t(choices + (c.choose ? 1 : 0))) << c.script;
        EXPECT_EQ(kinds.list->selected, c.highlighted) << c.script;
    }
}

// An editable field keeps the typing it takes: while it has the keys the list finds
// nothing, and once the list has them again it does.
TEST_F(DragListTest, TypingGoesToAnEditableFieldWhileItHasTheKeys) {
    DRAGLIST_TEXT edit(10, 3, "Name:", 1, draglist_colors);
    edit.move(30, 5);
    for (const char* name : {"alpha", "beta", "gamma"})
        edit.add_tail(name);
    edit.change_text("");
    edit.draw();
    screen.enter();
    screen.click(31, 5); // the field takes the keys
    screen.type("g");
    screen.call([&] {
        EXPECT_EQ(edit.text_active, 1);
        EXPECT_STREQ(edit.text_field->text, "g");
        EXPECT_EQ(edit.list->selected, 0);
    });
    screen.click(33, 6); // the list takes them back
    type_script("|b");
    screen.call([&] {
        EXPECT_EQ(edit.text_active, 0);
        EXPECT_EQ(edit.list->selected, 1);
        EXPECT_STREQ(edit.text_field->text, "g");
    });
    screen.esc();
    run([&] {
        poll_devices();
        edit.process_keys();
    });
    EXPECT_EQ(edit.is_open, 0);
}

TEST_F(DragListTest, MoveCarriesThePartsAndAnOpenListsSavedCells) {
    EXPECT_EQ(magic.move(5, 20), 1);
    EXPECT_EQ(magic.x, 5);
    EXPECT_EQ(magic.text_field->x, 5);
    EXPECT_EQ(magic.text_field->y, 20);
    EXPECT_EQ(magic.list->x, 6);
    EXPECT_EQ(magic.list->y, 21);
    EXPECT_EQ(magic.list->bar->x, 23);
}

TEST_F(DragListTest, ListNearTheBottomIsClipped) {
    DRAGLIST_TEXT low(16, 6, "Low:", 0, draglist_colors);
    low.move(70, 22);
    for (const char* name : {"a", "b", "c", "d", "e", "f"})
        low.add_tail(name);
    low.draw();
    const std::string before = cells();
    screen.enter();
    screen.call([&] { EXPECT_EQ(screen.char_at(72, 23), 'a'); });
    screen.esc();
    int16_t result = -1;
    run([&] {
        poll_devices();
        result = low.process_keys();
    });
    EXPECT_EQ(result, 6);
    EXPECT_EQ(cells(), before);
}

} // namespace

namespace {

// A click outside the open list closes it; an Enter typed in the same turn belongs to that
// turn and must not open the list again at once.
TEST_F(DragListTest, AnEnterInTheTurnThatClosedTheListDoesNotReopenIt) {
    screen.press(BUTTON, FY);
    // Once the open list has settled, an Enter is typed; the press outside the list is
    // taken at the mouse poll of the same turn that reads it.
    screen.call([] { platform::push_key({kCharEnter, kScanEnter, 0}); });
    screen.press(3, 3);
    press_button();
    EXPECT_FALSE(magic.is_open);
    EXPECT_EQ(keyboard.key_code, 0);
}

} // namespace
