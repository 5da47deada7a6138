/*
 * Exercises a one-line text entry field through its public methods, its directly readable `text`
 * and `cursor`, and the character cells it paints. A typical test builds a field, queues keys or a
 * click on `screen`, then plays them as turns inside `run` and checks the field, the turn results
 * and the screen. Input is queued before `run` starts, and the number of turns has to cover it:
 * one per key, two per click. The positional constructor takes column, row, width, title, title
 * colours and text colours, foreground first. A width of n holds n - 1 characters.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "../turns.h"
#include "platform/machine/keycodes.h"
#include "platform/machine/video.h"
#include "toolkit/guitext.h"

namespace {

// Adds nothing to ScriptTest; it only groups these tests under their own suite name.
class TextFieldTest : public ScriptTest {};

// Runs one turn per queued key.
void keys(TEXT_FIELD& field, int n, std::vector<int16_t>* results = nullptr) {
    // `n` has to match the number of keys queued by the caller, because nothing here looks at the
    // queue. `results` is optional, so tests that care only about the field's state can leave it
    // out.
    for (int i = 0; i < n; ++i) {
        const TurnResult r = turn(field);
        if (results) results->push_back(r.keys);
    }
}

TEST_F(TextFieldTest, AFreshFieldHoldsAnEmptyText) {
    // Owners read `text` directly (the form, the input dialog): it is never null.
    TEXT_FIELD_TEXT field;
    ASSERT_NE(field.text, nullptr);
    EXPECT_STREQ(field.text, "");
    EXPECT_EQ(field.cursor, 0);
}

TEST_F(TextFieldTest, ColourSetInitTakesTitleFromByteTwoAndTextFromByteThree) {
    // The low four bits of a colour byte are the foreground and the high four the background, so
    // 1E splits into 0x0E and 0x01, and 07 into 0x07 and 0x00.
    TEXT_FIELD_TEXT field(12, "Name:", draglist_colors); // 1E title, 07 text
    EXPECT_EQ(field.width, 12);
    EXPECT_STREQ(field.title, "Name:");
    EXPECT_EQ(field.title_fore, 0x0E);
    EXPECT_EQ(field.title_back, 0x01);
    EXPECT_EQ(field.text_fore, 0x07);
    EXPECT_EQ(field.text_back, 0x00);
}

TEST_F(TextFieldTest, FullDefaultFieldIgnoresTheEighthKey) {
    TEXT_FIELD_TEXT field(10, 5, 8, nullptr, 14, 3, 15, 1);
    field.draw();
    screen.type("abcdefgh");
    // Width 8 leaves room for seven characters. The eighth turn is still played, so that the "h"
    // reaches the full field and is seen to change neither text nor cursor.
    run([&] { keys(field, 8); });
    EXPECT_STREQ(field.text, "abcdefg");
    EXPECT_EQ(field.cursor, 7);
    // The blank before the text, seven characters and the last free column.
    EXPECT_EQ(screen.text(9, 5, 10), " abcdefg  ");
    EXPECT_EQ(screen.attr_at(9, 5), 0x1F);
    EXPECT_EQ(screen.attr_at(17, 5), 0x1F);
    // The painted strip runs from column 9, one left of the field, to 17, its last column (10 + 8
    // - 1). Column 18 keeps the default attribute.
    EXPECT_EQ(screen.attr_at(18, 5), 0x07);
}

TEST_F(TextFieldTest, TypingInsertsAtTheCursor) {
    TEXT_FIELD_TEXT field(10, 5, 12, nullptr, 14, 3, 7, 0);
    field.change_text("ac");
    field.cursor = 1;
    screen.type("b");
    run([&] { keys(field, 1); });
    EXPECT_STREQ(field.text, "abc");
    EXPECT_EQ(field.cursor, 2);
    // The hardware cursor stands at the field's column plus `cursor`: 10 + 2 = 12.
    EXPECT_EQ(platform::cursor_x(), 12);
    EXPECT_EQ(platform::cursor_y(), 5);
}

TEST_F(TextFieldTest, DeleteBackspaceHomeRight) {
    TEXT_FIELD_TEXT field(10, 5, 8, nullptr, 14, 3, 7, 0);
    field.change_text("abc");
    field.cursor = 3;
    // The order matters, since each key starts from the cursor the last one left: Del at 3 finds
    // nothing to remove, Backspace takes the "c" and moves to 2, Home goes to 0 and Right to 1.
    screen.extended(kScanDel); // Del at the end
    screen.key(kCharBackspace, kScanBackspace);
    screen.extended(kScanHome);
    screen.extended(kScanRight);
    std::vector<int16_t> results;
    std::string texts;
    std::vector<int16_t> cursors;
    run([&] {
        for (int i = 0; i < 4; ++i) {
            results.push_back(turn(field).keys);
            // The text is copied after each turn because later keys edit the field, and the final
            // text alone would not show which key removed the "c".
            texts += std::string(field.text) + "|";
            cursors.push_back(field.cursor);
        }
    });
    EXPECT_EQ(texts, "abc|ab|ab|ab|");
    EXPECT_EQ(cursors, (std::vector<int16_t>{3, 2, 0, 1}));
    EXPECT_EQ(results, (std::vector<int16_t>{0, 0, 0, 0}));
}

TEST_F(TextFieldTest, EditingKeysTable) {
    struct Case {
        const char* text;
        int16_t cursor;
        uint8_t character, scan; // a character, or 0 and an extended code
        const char* after;
        int16_t cursor_after;
        int16_t result;
    };
    const Case cases[] = {
        {"abc", 1, 0, 0x53, "ac", 1, 0},   // Del at the cursor
        {"abc", 0, 8, 0x0E, "abc", 0, 0},  // Backspace at the start
        {"abc", 0, 0, 0x4B, "abc", 0, 0},  // Left at the start
        {"abc", 3, 0, 0x4D, "abc", 3, 0},  // Right at the end
        {"abc", 1, 0, 0x4F, "abc", 3, 0},  // End
        {"abc", 2, 13, 0x1C, "abc", 2, 2}, // Enter confirms
        {"abc", 2, 27, 0x01, "abc", 2, 5}, // Escape gives the focus up
        {"abc", 1, 0, 0x3B, "abc", 1, 0},  // F1 does nothing
        {"abc", 1, 0xE9, 0, "abc", 1, 0},  // not printable
        {"abc", 1, '~', 0x29, "a~bc", 2, 0},
    };
    for (const Case& c : cases) {
        // A new field per case keeps one key's edit or cursor move out of the next case.
        TEXT_FIELD_TEXT field(10, 5, 8, nullptr, 14, 3, 7, 0);
        field.change_text(c.text);
        field.cursor = c.cursor;
        screen.key(c.character, c.scan);
        // -1 is not an expected result in the table (0, 2 or 5), so a result that was never
        // assigned cannot pass.
        int16_t result = -1;
        run([&] { result = turn(field).keys; });
        EXPECT_STREQ(field.text, c.after) << c.text << " key " << int(c.scan);
        EXPECT_EQ(field.cursor, c.cursor_after) << c.text << " key " << int(c.scan);
        EXPECT_EQ(result, c.result) << c.text << " key " << int(c.scan);
    }
}

TEST_F(TextFieldTest, ShorterTextMovesTheCursorBackOntoIt) {
    TEXT_FIELD_TEXT field(10, 5, 12, nullptr, 14, 3, 7, 0);
    field.change_text("hello");
    field.cursor = 5;
    // Cursor 5 lies beyond the two characters of the new text, so change_text pulls it back to 2;
    // the "x" typed next then lands directly after "ab".
    field.change_text("ab");
    EXPECT_EQ(field.cursor, 2);
    screen.type("x");
    run([&] { keys(field, 1); });
    EXPECT_STREQ(field.text, "abx");
    EXPECT_EQ(field.cursor, 3);

    field.cursor = 3;
    // Narrowing follows the same rule: "abx" is cut to 3 - 1 = 2 characters and the cursor moves
    // from 3 to 2.
    field.change_width(3); // keeps two characters
    EXPECT_STREQ(field.text, "ab");
    EXPECT_EQ(field.cursor, 2);
}

TEST_F(TextFieldTest, CursorSetPastTheEndByTheOwnerStillTypesAtTheEnd) {
    TEXT_FIELD_TEXT field(10, 5, 12, nullptr, 14, 3, 7, 0);
    field.change_text("ab");
    // Assigning `cursor` directly bypasses the adjustment made by change_text, so the key handling
    // itself has to bring 9 back to the text's end at 2 before it inserts.
    field.cursor = 9;
    screen.type("c");
    run([&] { keys(field, 1); });
    EXPECT_STREQ(field.text, "abc");
    EXPECT_EQ(field.cursor, 3);
}

TEST_F(TextFieldTest, ChangeTextCutsAndAcceptsNull) {
    TEXT_FIELD_TEXT field(10, 5, 5, nullptr, 14, 3, 7, 0);
    field.change_text("abcdefgh");
    EXPECT_STREQ(field.text, "abcd");
    field.change_text(nullptr);
    ASSERT_NE(field.text, nullptr);
    EXPECT_STREQ(field.text, "");
    field.change_text("xy");
    // The argument is the field's own buffer, so releasing or clearing the old text before copying
    // would lose "xy".
    field.change_text(field.text); // its own text
    EXPECT_STREQ(field.text, "xy");
}

TEST_F(TextFieldTest, WidthIsClampedAndZeroHoldsNothing) {
    TEXT_FIELD_TEXT field(10, 5, 8, nullptr, 14, 3, 7, 0);
    field.change_text("abc");
    // Widths are held within 0 to 79: 200 becomes 79 and keeps the text, while -4 becomes 0 and
    // empties it.
    field.change_width(200);
    EXPECT_EQ(field.width, 79);
    EXPECT_STREQ(field.text, "abc");
    field.change_width(-4);
    EXPECT_EQ(field.width, 0);
    EXPECT_STREQ(field.text, "");
    screen.type("a");
    run([&] { keys(field, 1); });
    EXPECT_STREQ(field.text, "");
    EXPECT_EQ(field.cursor, 0);
}

TEST_F(TextFieldTest, MouseReleasePlacesTheCursor) {
    // Title "Name:" (5) before a field at column 20: the field counts from column 12.
    struct Case {
        int column, row;
        int16_t result, cursor;
    };
    const Case cases[] = {
        {15, 4, 1, 0}, // on the title
        {12, 4, 1, 0}, // one left of the title's first character
        {11, 4, 0, 2}, // one further left
        {21, 4, 1, 1}, // inside the text
        {26, 4, 1, 3}, // right of the text's end, inside the field
        {27, 4, 0, 2}, // just past the field
        {21, 5, 0, 2}, // another row
    };
    for (const Case& c : cases) {
        TEXT_FIELD_TEXT field(20, 4, 7, "Name:", 14, 3, 7, 0);
        field.change_text("abc");
        // None of the hits in the table ends at 2, so a cursor still at 2 shows that the click was
        // ignored.
        field.cursor = 2;
        screen.click(c.column, c.row);
        std::vector<TurnResult> results;
        // The first turn sees the press and the second the release; only the release may report 1
        // and move the cursor.
        run([&] { results = turns(field, 2); });
        EXPECT_EQ(results[0].check, 0) << "a press is not a click";
        EXPECT_EQ(results[1].check, c.result) << c.column << "," << c.row;
        EXPECT_EQ(field.cursor, c.cursor) << c.column << "," << c.row;
        if (c.result) {
            // On a hit the cursor is the clicked column minus 20, held between 0 and the text
            // length: column 15 gives 0, 21 gives 1, and 26 gives 3 rather than 6.
            EXPECT_EQ(platform::cursor_x(), 20 + c.cursor);
            EXPECT_EQ(platform::cursor_y(), 4);
        }
    }
}

TEST_F(TextFieldTest, DisabledFieldIgnoresMouseAndKeys) {
    TEXT_FIELD_TEXT field(20, 4, 7, "Name:", 14, 3, 7, 0);
    field.change_text("abc");
    field.enabled = 0;
    screen.click(21, 4);
    screen.type("x");
    screen.enter();
    std::vector<TurnResult> results;
    // Two turns go to the click, one to "x" and one to Enter. An enabled field would report 1 for
    // the release and 2 for Enter.
    run([&] { results = turns(field, 4); });
    for (const TurnResult& r : results) {
        EXPECT_EQ(r.check, 0);
        EXPECT_EQ(r.keys, 0);
    }
    EXPECT_STREQ(field.text, "abc");
}

TEST_F(TextFieldTest, PaintsTitleAndText) {
    TEXT_FIELD_TEXT field(20, 4, 7, "Name:", 14, 3, 15, 1);
    field.change_text("abc");
    // The marker must be placed before drawing, otherwise it could not show that draw skips this
    // column.
    put_cell(18, 4, '#', 0x4F); // the column between title and text stays as it was
    field.draw();
    // The title ends three columns left of the field, so "Name:" starts at 20 - 2 - 5 = 13. The 15
    // columns read are the title, the marker at 18, the painted strip from 19 to 26 and the
    // untouched column 27.
    EXPECT_EQ(screen.text(13, 4, 15), "Name:# abc     ");
    EXPECT_EQ(screen.attr_at(12, 4), 0x07);
    EXPECT_EQ(screen.attr_at(13, 4), 0x3E);
    EXPECT_EQ(screen.attr_at(17, 4), 0x3E);
    EXPECT_EQ(screen.attr_at(18, 4), 0x4F);
    for (int c = 19; c <= 26; ++c)
        EXPECT_EQ(screen.attr_at(c, 4), 0x1F) << c;
    EXPECT_EQ(screen.char_at(27, 4), ' ');
    EXPECT_EQ(screen.attr_at(27, 4), 0x07) << "right of the field is untouched";
}

TEST_F(TextFieldTest, LongTitleStartsAtColumnOne) {
    TEXT_FIELD_TEXT field(6, 2, 5, "Longer:", 14, 3, 7, 0);
    field.draw_title();
    // Counting back from the field would put the seven characters at 6 - 2 - 7 = -3, so the start
    // is held at column 1.
    EXPECT_EQ(screen.text(1, 2, 8), "Longer: ");
    EXPECT_EQ(screen.attr_at(1, 2), 0x3E);
    EXPECT_EQ(screen.attr_at(7, 2), 0x3E);
}

TEST_F(TextFieldTest, PaintingIsClippedToTheScreen) {
    // A field running past column 80 must not spill onto the next row, and one below the
    // last row of the mode writes nothing.
    TEXT_FIELD_TEXT right(76, 3, 12, nullptr, 14, 3, 7, 0x1);
    right.change_text("abcdefghij");
    right.draw();
    // The strip starts at column 75, which leaves room for the leading blank and five characters
    // up to column 80.
    EXPECT_EQ(screen.text(75, 3, 6), " abcde");
    EXPECT_EQ(screen.attr_at(80, 3), 0x17);
    EXPECT_EQ(screen.char_at(1, 4), ' ');
    EXPECT_EQ(screen.attr_at(1, 4), 0x07);

    TEXT_FIELD_TEXT below(10, 30, 8, "Below:", 14, 3, 7, 0x1);
    below.change_text("abc");
    below.draw();
    for (int c = 1; c <= 20; ++c) {
        // Each cell takes two bytes, character then attribute, in rows of 80. With columns and
        // rows counted from 1, row 30 starts at cell 29 * 80.
        EXPECT_EQ(platform::text_buffer()[(29 * 80 + c - 1) * 2], ' ') << c;
        EXPECT_EQ(platform::text_buffer()[(29 * 80 + c - 1) * 2 + 1], 0x07) << c;
    }
}

TEST_F(TextFieldTest, FocusShowsAndHidesTheHardwareCursor) {
    TEXT_FIELD_TEXT field(20, 4, 7, nullptr, 14, 3, 2, 1);
    field.change_text("abc");
    field.cursor = 1;
    // Hidden beforehand, so that got_focus must be what makes it visible.
    platform::set_cursor_visible(false);
    field.got_focus();
    EXPECT_TRUE(platform::cursor_visible());
    EXPECT_EQ(platform::cursor_x(), 21);
    EXPECT_EQ(platform::cursor_y(), 4);
    // Focus also loads the field's text colours into the console attribute: background 1 and
    // foreground 2 give 0x12.
    EXPECT_EQ(platform::console_attribute(), 0x12);
    field.lost_focus();
    EXPECT_FALSE(platform::cursor_visible());
}

TEST_F(TextFieldTest, DestroyLeavesNoTextAndNothingIsPainted) {
    TEXT_FIELD_TEXT field(20, 4, 7, "T:", 14, 3, 15, 1);
    field.destroy();
    EXPECT_EQ(field.text, nullptr);
    EXPECT_EQ(field.title, nullptr);
    field.draw();
    field.draw_text();
    EXPECT_EQ(screen.attr_at(20, 4), 0x07);
    EXPECT_EQ(screen.char_at(20, 4), ' ');
    screen.type("a");
    screen.enter();
    std::vector<int16_t> results;
    // Without a text buffer the "a" is dropped with result 0, yet Enter still confirms with 2.
    run([&] { keys(field, 2, &results); });
    EXPECT_EQ(results, (std::vector<int16_t>{0, 2}));
}

} // namespace
