/*
 * Plays scripted mouse and keyboard input through a window holding a text field, a list and a
 * drop-down, then checks the records the window returns and the cells on the screen. SetUp() opens
 * the widgets and paints the window. A test queues its input on `screen` first, and turns() then
 * consumes it, one poll and one event_loop() call per turn. The indexes returned by window.open()
 * tell which widget a record is about.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/machine/keycodes.h"
#include "platform/machine/video.h"
#include "script_fixture.h"
#include "toolkit/guitext.h"

namespace {

// A window at column 10, row 4, 60 by 18, holding a text field, a list of 40 entries with
// its bar, and the magic-type drop-down, added in that order.
class InWindowTest : public ScriptTest {
  protected:
    TEXT_FIELD_TEXT field{10, "Name:", text_colors};
    LIST_TEXT list{20, 8, list_colors};
    DRAGLIST_TEXT magic{16, 3, "Magic Type:", 0, draglist_colors};
    // Declared after its children, so it is emptied before they are destroyed.
    WINDOW_TEXT window{10, 4, 60, 18, "Widgets", def_colors};
    // -1 is also what a record's focus holds when no widget has it, so an index left unset would
    // match "no focus".
    int16_t field_index = -1;
    int16_t list_index = -1;
    int16_t magic_index = -1;

    void SetUp() override {
        // open() adds the offset to the window's corner: 10 + 8 = 18 and 4 + 2 = 6.
        field_index = window.open(8, 2, &field);  // field at (18, 6)
        list_index = window.open(2, 4, &list);    // list at (12, 8) .. (31, 15), bar column 31
        magic_index = window.open(32, 2, &magic); // field at (42, 6), button 58, list at (43, 7)
        for (int i = 0; i < 40; ++i) {
            char name[24];
            std::snprintf(name, sizeof name, "Entry %02d", i);
            // Values are ten times the index, so a test can tell a value from a position.
            list.add_dual_tail(name, i * 10);
        }
        for (const char* name : {"Unknown", "Artifact", "Regular"})
            magic.add_tail(name);
        // The field's text is kept apart from the list's selection, so both have to start at the
        // first entry.
        magic.change_text("Unknown");
        window.draw();
    }

    // `n` turns of the window, as a loop of the program runs them.
    std::vector<GUI_RETURN> turns(int n) {
        std::vector<GUI_RETURN> out;
        run([&] {
            for (int i = 0; i < n; ++i) {
                // Polling comes first so that the turn sees the next scripted step. A click takes
                // two turns, press and release, but an open drop-down uses up many steps inside
                // one event_loop() call.
                poll_devices();
                out.push_back(window.event_loop());
            }
        });
        return out;
    }

    // The first reported event among the turns, or an empty record.
    static GUI_RETURN reported(const std::vector<GUI_RETURN>& turns) {
        for (const GUI_RETURN& r : turns) {
            if (r.event != 0) return r;
        }
        return GUI_RETURN{};
    }

    static std::string cells(int x, int y, int w, int h) {
        std::string out;
        for (int r = y; r < y + h; ++r) {
            for (int c = x; c < x + w; ++c) {
                // Columns and rows count from 1 and a cell is two bytes, character then attribute:
                // (43, 7) starts at byte (6 * 80 + 42) * 2 = 1044.
                out += char(platform::text_buffer()[((r - 1) * 80 + c - 1) * 2]);
                out += char(platform::text_buffer()[((r - 1) * 80 + c - 1) * 2 + 1]);
            }
        }
        return out;
    }
};

TEST_F(InWindowTest, WidgetsArePlacedFromTheWindowCorner) {
    EXPECT_EQ(field.x, 18);
    EXPECT_EQ(field.y, 6);
    EXPECT_EQ(list.x, 12);
    EXPECT_EQ(list.bar->x, 31);
    EXPECT_EQ(magic.text_field->x, 42);
    EXPECT_EQ(magic.list->x, 43);
    EXPECT_EQ(magic.x, 42);
    // A title ends with two blank columns before its field: 18 - 2 - 5 = 11 here, and 42 - 2 - 11
    // = 29 for the drop-down.
    EXPECT_EQ(screen.text(11, 6, 5), "Name:");
    EXPECT_EQ(screen.text(29, 6, 11), "Magic Type:");
    EXPECT_EQ(screen.text(13, 8, 8), "Entry 00");
}

TEST_F(InWindowTest, ClickTypeAndEnterInTheField) {
    screen.click(19, 6);
    screen.type("Zed");
    screen.enter();
    // Press, release, three letters and Enter make six turns, so r[1] is the release and r[5] the
    // Enter.
    const std::vector<GUI_RETURN> r = turns(6);
    EXPECT_EQ(r[1].focus, field_index) << "the release gives the field the focus";
    EXPECT_EQ(r[1].event, 0);
    EXPECT_STREQ(field.text, "Zed");
    EXPECT_EQ(screen.text(18, 6, 4), "Zed ");
    const GUI_RETURN enter = r[5];
    EXPECT_EQ(enter.index, field_index);
    EXPECT_EQ(enter.kind, 3);
    EXPECT_EQ(enter.event, 2);
    EXPECT_EQ(enter.focus, -1);
    EXPECT_FALSE(platform::cursor_visible());
}

TEST_F(InWindowTest, EscapeInTheFieldDropsTheFocusSilently) {
    window.change_focus(field_index);
    EXPECT_TRUE(platform::cursor_visible());
    EXPECT_EQ(platform::cursor_x(), 18);
    EXPECT_EQ(platform::cursor_y(), 6);
    screen.esc();
    const std::vector<GUI_RETURN> r = turns(1);
    EXPECT_EQ(r[0].event, 0);
    EXPECT_EQ(r[0].focus, -1);
    EXPECT_FALSE(platform::cursor_visible());
}

TEST_F(InWindowTest, TabReachesTheListAndItsKeysReportChanges) {
    screen.tab();
    screen.tab();
    // Tab follows the order of opening: the first stops on the field, the second on the list.
    const std::vector<GUI_RETURN> tabs = turns(2);
    EXPECT_EQ(tabs[1].focus, list_index);
    EXPECT_EQ(screen.attr_at(12, 8), 0x70) << "the selected row in the focus colours";
    screen.extended(kScanDown);
    screen.extended(kScanPgDn);
    screen.enter();
    const std::vector<GUI_RETURN> r = turns(3);
    EXPECT_EQ(r[0].index, list_index);
    EXPECT_EQ(r[0].kind, 5);
    EXPECT_EQ(r[0].event, 6);
    EXPECT_EQ(r[1].event, 6);
    // Down moves from 0 to 1, and Page Down adds 7, one less than the 8 rows shown.
    EXPECT_EQ(list.selected, 1 + 7);
    EXPECT_EQ(r[2].event, 2);
    EXPECT_EQ(list.get_dual_value(), 80);
}

TEST_F(InWindowTest, DoubleClickOnAnEntry) {
    screen.click(14, 10);
    screen.wait_ms(300);
    screen.click(14, 10);
    // Row 10 is the third row of a list starting at row 8, hence entry 2. The first press selects
    // it; the second release reports the double click.
    const std::vector<GUI_RETURN> r = turns(4);
    EXPECT_EQ(r[0].event, 6);
    EXPECT_EQ(r[1].focus, list_index) << "the release asks for the focus";
    EXPECT_EQ(list.selected, 2);
    EXPECT_EQ(r[3].index, list_index);
    EXPECT_EQ(r[3].kind, 5);
    EXPECT_EQ(r[3].event, 2);
}

TEST_F(InWindowTest, ScrollBarArrowAndTrackMoveTheSelection) {
    // The first press on the bar brings the focus; the release takes the step.
    screen.click(31, 15); // the down arrow
    screen.click(31, 13); // the track below the thumb: a page of 7
    const std::vector<GUI_RETURN> r = turns(4);
    EXPECT_EQ(r[0].focus, list_index);
    EXPECT_EQ(r[1].event, 6);
    EXPECT_EQ(r[3].event, 6);
    EXPECT_EQ(list.selected, 8);
    // Entry 8 ends up four rows below the top instead of on the last visible row.
    EXPECT_EQ(list.top, 4);
}

TEST_F(InWindowTest, DropDownOpensInsideTheTurnAndReportsTheChoice) {
    const std::string under = cells(43, 7, 18, 3);
    screen.press(58, 6);
    screen.release(58, 6);
    screen.call([&] {
        EXPECT_EQ(magic.is_open, 1);
        EXPECT_EQ(screen.text(44, 7, 7), "Unknown");
        EXPECT_EQ(screen.char_at(58, 6), 24);
    });
    screen.extended(kScanDown);
    screen.extended(kScanDown);
    screen.enter();
    // One turn is enough: the open list runs its own loop and takes everything up to the Enter
    // before event_loop() returns.
    const std::vector<GUI_RETURN> r = turns(1);
    EXPECT_EQ(r[0].index, magic_index);
    EXPECT_EQ(r[0].kind, 7);
    EXPECT_EQ(r[0].event, 6);
    EXPECT_EQ(magic.is_open, 0);
    EXPECT_STREQ(magic.text_field->text, "Regular");
    EXPECT_EQ(cells(43, 7, 18, 3), under) << "the window's cells come back";
    EXPECT_EQ(screen.char_at(58, 6), 25);
}

TEST_F(InWindowTest, DropDownOpenedWithEnterAndClosedWithEscape) {
    screen.tab();
    screen.tab();
    screen.tab();
    screen.enter();
    screen.extended(kScanDown);
    screen.esc();
    const std::vector<GUI_RETURN> r = turns(4);
    EXPECT_EQ(r[2].focus, magic_index);
    EXPECT_EQ(screen.attr_at(58, 6), 0x2F) << "the button in the focus colour";
    EXPECT_EQ(r[3].index, magic_index);
    // Event 6 comes back after a dismissal too, so it does not prove a choice. Escape leaves the
    // field's text alone while the list keeps the moved selection.
    EXPECT_EQ(r[3].event, 6);
    EXPECT_STREQ(magic.text_field->text, "Unknown");
    EXPECT_STREQ(magic.get_name(), "Artifact");
}

} // namespace
