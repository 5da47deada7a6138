// Going to a record with Ctrl+G: the list of every record, found by its names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor_fixture.h"

namespace {

// Drives the Go to Record window from end to end over a table of three records with the first one
// shown. Each test queues keys, clicks and checks on the scripted screen, and loop() then plays
// them in order, so a check on a passing state must sit inside screen.call, while code after
// loop() sees the final result.
class GoToTest : public EditorTest {
  protected:
    GoToTest() {
        three_records();
        show(0);
    }
    // Looks for the window's title in the text on screen, so it tells what is drawn and not what
    // the code believes is open.
    bool open() const { return screen_text().find("Go to Record") != std::string::npos; }
    void click_ok() { screen.click(61, 18); }
    void click_cancel() { screen.click(61, 26); }
};

TEST_F(GoToTest, ListsEveryRecordAndShowsTheOneFound) {
    screen.click(22, 5); // Name, after "First"
    screen.type("!");
    ctrl('G');
    screen.call([&] {
        // The shown record's edit is in the list; the shown record is selected.
        const std::vector<std::string> expected = {
            "╔════════════════════ Go to Record ════════════════════╗",
            "║                                                      ║",
            "║                                                      ║",
            "║     1  First!                           ↑            ║",
            "║     2  Second                           ■            ║",
            "║     3  Third                            ▒  ┌──────┐▄ ║",
        };
        EXPECT_EQ(picture(13, 12, 68, 17), expected);
        EXPECT_EQ(goto_list.selected, 0);
        EXPECT_TRUE(goto_list.has_focus);
        EXPECT_FALSE(platform::cursor_visible());
    });
    // Found by the name, not the number in front of it.
    screen.type("th");
    // Selection counts from 0 while the list numbers from 1, so "3  Third" is index 2.
    screen.call([&] { EXPECT_EQ(goto_list.selected, 2); });
    screen.enter();
    screen.call([&] {
        EXPECT_FALSE(open());
        EXPECT_EQ(current_record, 2);
        EXPECT_EQ(row(46, 4, 21), "Record   3 of   3 ");
        EXPECT_EQ(row(5, 17, 21), "Third");
    });
    loop();
    EXPECT_EQ(std::string(deffile.records[0]->name), "First!");
}

TEST_F(GoToTest, EscapeAndCancelLeaveTheShownRecordAndTheScreenAsFound) {
    screen.call([&] {}); // the form drawn
    // Filled by reference while the script runs, so it holds the screen only for checks queued
    // after that step.
    std::string before;
    screen.call([&] { before = screen_text(); });
    ctrl('G');
    down();
    screen.esc();
    screen.call([&] {
        EXPECT_EQ(current_record, 0);
        EXPECT_EQ(screen_text(), before);
    });
    ctrl('G');
    down();
    settle();
    click_cancel();
    screen.call([&] {
        EXPECT_EQ(current_record, 0);
        EXPECT_EQ(screen_text(), before);
    });
    ctrl('G');
    down();
    settle();
    click_ok();
    screen.call([&] {
        EXPECT_FALSE(open());
        EXPECT_EQ(current_record, 1);
        EXPECT_EQ(row(5, 17, 22), "Second");
    });
    loop();
}

TEST_F(GoToTest, ADoubleClickChoosesAndAnEmptyTableHasNothingToGoTo) {
    ctrl('G');
    settle();
    // The list's first entry is on row 15, so index 2 is on row 17.
    screen.click(20, 17); // "3  Third": selects it
    screen.call([&] {
        EXPECT_TRUE(open());
        EXPECT_EQ(goto_list.selected, 2);
    });
    screen.click(20, 17); // and again: chosen
    screen.call([&] { EXPECT_EQ(current_record, 2); });
    loop();

    deffile.destroy();
    // Cleared because the first loop() has already ended, so the last check proves that the second
    // one ended too.
    done = 0;
    show(-1);
    ctrl('G');
    screen.call([&] { EXPECT_FALSE(open()); });
    loop();
    EXPECT_EQ(done, 1);
}

} // namespace
