/*
 * Checks a text window from the outside: how it links its children, runs one turn over them,
 * passes focus and keys, paints and saves the screen below it, and moves by call or by dragging.
 * Children are added first, input is then scripted, and a single turn is run whose returned record
 * and side effects are compared. Probe children count the calls they get and give preset answers,
 * so the order and number of calls can be checked without a real widget. The painting tests
 * compare all screen cells before and after, so a cell written outside the window fails them too.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../core_support.h"
#include "platform/machine/video.h"
#include "toolkit/guitext.h"

namespace {

// Adds nothing to ScriptTest; it gives these tests a suite name of their own.
class WindowTest : public ScriptTest {};

using Picture = std::vector<std::string>;

// ---- The widget base and the event record ----------------------------------------------

TEST_F(WindowTest, BareBaseReportsNothingAndDoesNotMove) {
    // The target differs from the start in both coordinates, so a refused move that still stored
    // either of them would show.
    BASE_GUI base;
    base.x = 3;
    base.y = 4;
    EXPECT_EQ(base.check(), 0);
    EXPECT_EQ(base.process_keys(), 0);
    EXPECT_EQ(base.move(10, 11), 0);
    EXPECT_EQ(base.x, 3);
    EXPECT_EQ(base.y, 4);
    // A fresh record holds -1 in all four fields, while a turn in which nothing happened leaves
    // kind and event at 0, so the two can be told apart.
    const GUI_RETURN fresh;
    EXPECT_EQ(fresh.index, -1);
    EXPECT_EQ(fresh.kind, -1);
    EXPECT_EQ(fresh.event, -1);
    EXPECT_EQ(fresh.focus, -1);
}

// The kind a window reports for a widget in its turn's result is what callers tell the
// widgets apart by (the window itself ends a text field's editing by it).
TEST_F(WindowTest, EveryWidgetCarriesItsKindCode) {
    BUTTON_TEXT button;
    SCROLL_TEXT bar;
    TEXT_FIELD_TEXT field;
    WINDOW_TEXT window;
    LIST_TEXT list;
    LABEL_TEXT label;
    DRAGLIST_TEXT drop_down;
    CHECK_TEXT box;
    TEXTBOX_TEXT text_box;
    // The table holds base pointers, so kind is read through BASE_GUI without knowing the widget's
    // own type.
    const struct {
        const BASE_GUI* widget;
        int16_t kind;
    } cases[] = {{&button, 1}, {&bar, 2},       {&field, 3}, {&window, 4},  {&list, 5},
                 {&label, 6},  {&drop_down, 7}, {&box, 8},   {&text_box, 9}};
    for (const auto& c : cases)
        EXPECT_EQ(c.widget->kind, c.kind) << "kind " << c.kind;
}

TEST_F(WindowTest, TheLogicWindowAloneNeverMoves) {
    // Its fits says no: only a text window knows the screen it is clamped to.
    WINDOW_TYPE logic;
    // Only x is set: the expected 3 and 0 show that the refused move stores neither coordinate and
    // that y starts at 0.
    logic.x = 3;
    EXPECT_EQ(logic.move(5, 5), 0);
    EXPECT_EQ(logic.x, 3);
    EXPECT_EQ(logic.y, 0);
}

TEST_F(WindowTest, InitialisersStoreColoursAndTitle) {
    WINDOW_TEXT set(3, 4, 30, 8, "Set", def_colors);
    // Colours are stored singly and joined when painted: back 0x01 and frame 0x0F make the
    // attribute 0x1F that FrameAndTitle looks for, and the title's 0x0E makes 0x1E.
    EXPECT_EQ(set.frame_color, 0x0F);
    EXPECT_EQ(set.back_color, 0x01);
    EXPECT_EQ(set.text_color, 0x0E);
    EXPECT_EQ(set.title_color, 0x0E);
    EXPECT_STREQ(set.title, "Set");

    // After the title come draggable and save_back, then the back, text, frame and title colours.
    // The four colours 7, 0, 15 and 1 all differ, so two of them swapped would be noticed.
    WINDOW_TEXT lng(1, 2, 40, 9, nullptr, 0, 0, 7, 0, 15, 1);
    EXPECT_EQ(lng.back_color, 7);
    EXPECT_EQ(lng.text_color, 0);
    EXPECT_EQ(lng.frame_color, 15);
    EXPECT_EQ(lng.title_color, 1);
    EXPECT_FALSE(lng.draggable);
    EXPECT_FALSE(lng.save_back);
    EXPECT_EQ(lng.title, nullptr);
    // The title can go from null to a text and back. Null is a state of its own and not the same
    // as "": EmptyTitleStillGetsItsTwoBlanks shows that the two paint differently.
    lng.change_title("Now");
    EXPECT_STREQ(lng.title, "Now");
    lng.change_title(nullptr);
    EXPECT_EQ(lng.title, nullptr);
}

// ---- Children ---------------------------------------------------------------------------

TEST_F(WindowTest, OpenPlacesRelativeToTheCornerAndNumbersInOrder) {
    Probe a, b, c;
    WINDOW_TEXT window(10, 10, 30, 10, "", def_colors);
    // The position given to open is an offset added to the window's corner, so 1,1 in a window at
    // 10,10 puts the child at 11,11 and 0,0 puts it on the corner itself.
    EXPECT_EQ(window.open(1, 1, &a), 0);
    EXPECT_EQ(window.open(0, 0, &b), 1);
    EXPECT_EQ(window.push(&c), 2);
    EXPECT_EQ(window.count, 3);
    EXPECT_EQ(a.x, 11);
    EXPECT_EQ(a.y, 11);
    EXPECT_EQ(b.x, 10);
    EXPECT_EQ(c.x, 0); // push neither moves nor paints
    // New children go in at the head, so next leads to the older one and prev to the newer. The
    // list therefore runs c, b, a, the reverse of the indexes 2, 1, 0.
    EXPECT_EQ(window.head, &c);
    EXPECT_EQ(window.tail, &a);
    EXPECT_EQ(c.next, &b);
    EXPECT_EQ(b.next, &a);
    EXPECT_EQ(a.prev, &b);
    EXPECT_EQ(a.draws + b.draws + c.draws, 0);
    // A widget already in the list is not linked again.
    EXPECT_EQ(window.push(&b), -1);
    EXPECT_EQ(window.count, 3);

    // Destroying unlinks the children but does not end them: they are locals of this test and are
    // read afterwards. Their links must be null or they would still point at one another, and
    // next_index returns to 0 so that numbering starts over.
    window.destroy();
    EXPECT_EQ(window.head, nullptr);
    EXPECT_EQ(window.tail, nullptr);
    EXPECT_EQ(window.count, 0);
    EXPECT_EQ(window.next_index, 0);
    for (Probe* p : {&a, &b, &c}) {
        EXPECT_EQ(p->next, nullptr);
        EXPECT_EQ(p->prev, nullptr);
    }
    EXPECT_EQ(c.index, 2); // indexes stay as they were
}

// ---- Focus and turns ----------------------------------------------------------------------

TEST_F(WindowTest, QuietTurnReportsNothing) {
    Probe a;
    WINDOW_TEXT window(10, 10, 30, 10, "", def_colors);
    window.open(1, 1, &a);
    // Without this the child would be checked but get no keys, and the turn would report focus -1.
    window.change_focus(0);
    const GUI_RETURN r = window_turn(window);
    EXPECT_EQ(r.index, -1);
    EXPECT_EQ(r.kind, 0);
    EXPECT_EQ(r.event, 0);
    EXPECT_EQ(r.focus, 0);
    EXPECT_EQ(a.checks, 1);
    EXPECT_EQ(a.keys, 1);
}

TEST_F(WindowTest, TabWalksInOrderOfAddingAndWraps) {
    Probe a, b, c;
    WINDOW_TEXT window(10, 10, 30, 10, "", def_colors);
    window.open(1, 1, &a);
    window.open(1, 2, &b);
    window.open(1, 3, &c);
    struct Step {
        bool shift;
        int16_t focus;
    };
    // Starting without focus, four Tabs give 0, 1, 2 and, wrapping, 0; four Shift+Tabs then go
    // back from there: 2, 1, 0 and, wrapping, 2.
    const Step steps[] = {{false, 0}, {false, 1}, {false, 2}, {false, 0},
                          {true, 2},  {true, 1},  {true, 0},  {true, 2}};
    for (const Step& s : steps) {
        s.shift ? screen.shift_tab() : screen.tab();
        GUI_RETURN r;
        run([&] { r = window_turn(window); });
        EXPECT_EQ(r.focus, s.focus) << (s.shift ? "Shift+Tab" : "Tab");
        EXPECT_EQ(window.focus, s.focus);
        EXPECT_EQ(r.event, 0);
    }
    // has_focus follows the focus, and each change told both children.
    EXPECT_TRUE(c.has_focus);
    EXPECT_FALSE(a.has_focus || b.has_focus);
    // All eight steps give the focus to some child, but the first takes it from nobody, hence
    // eight gains and seven losses.
    EXPECT_EQ(a.gained + b.gained + c.gained, 8);
    EXPECT_EQ(a.lost + b.lost + c.lost, 7);
}

TEST_F(WindowTest, ShiftTabWithoutFocusStartsAtTheNewest) {
    Probe a, b;
    WINDOW_TEXT window(10, 10, 30, 10, "", def_colors);
    window.open(1, 1, &a);
    window.open(1, 2, &b);
    // No child has the focus yet, so Shift+Tab takes the highest index, 1, where Tab would have
    // begun at 0.
    screen.shift_tab();
    GUI_RETURN r;
    run([&] { r = window_turn(window); });
    EXPECT_EQ(r.focus, 1);
}

TEST_F(WindowTest, LoneTabStopLosesTheFocusAndGetsItBack) {
    Probe only;
    LABEL_TEXT label(1, 1, "Name", 15, 1);
    WINDOW_TEXT window(10, 10, 30, 10, "", def_colors);
    window.open(1, 1, &only);
    window.open(1, 2, &label);
    const char* keys[] = {"tab", "tab", "tab", "shift", "shift"};
    // The label is no tab stop, so a step from child 0 finds no other child and ends at -1; the
    // next step starts from nothing and finds 0 again. Both directions alternate this way, and the
    // odd number of steps ends with the focus held.
    const int16_t expected[] = {0, -1, 0, -1, 0};
    for (int i = 0; i < 5; ++i) {
        std::string(keys[i]) == "tab" ? screen.tab() : screen.shift_tab();
        GUI_RETURN r;
        run([&] { r = window_turn(window); });
        EXPECT_EQ(r.focus, expected[i]) << "step " << i;
    }
    EXPECT_TRUE(only.has_focus);
}

TEST_F(WindowTest, TabSkipsDisabledAndHiddenChildren) {
    Probe a, disabled, hidden, d;
    LABEL_TEXT label(1, 1, "Label", 15, 1);
    WINDOW_TEXT window(10, 10, 30, 10, "", def_colors);
    // Either flag alone takes a child out of the walk. The skipped children still use up indexes,
    // which is why the last one is 4 and not 1.
    disabled.enabled = 0;
    hidden.visible = 0;
    window.open(1, 1, &a);
    window.open(1, 2, &disabled);
    window.open(1, 3, &label);
    window.open(1, 4, &hidden);
    window.open(1, 5, &d);
    std::vector<int16_t> seen;
    for (int i = 0; i < 4; ++i) {
        screen.tab();
        run([&] { seen.push_back(window_turn(window).focus); });
    }
    EXPECT_EQ(seen, (std::vector<int16_t>{0, 4, 0, 4}));
    // The walk must not give a skipped child the focus even in passing, or its got-focus call
    // would be counted here.
    EXPECT_EQ(disabled.gained + hidden.gained, 0);
}

TEST_F(WindowTest, TabInAnEmptyWindowGivesNoFocus) {
    WINDOW_TEXT window(10, 10, 30, 10, "", def_colors);
    // With no child to stop at, the search for the next one still has to end.
    screen.tab();
    GUI_RETURN r;
    run([&] { r = window_turn(window); });
    EXPECT_EQ(r.focus, -1);
}

TEST_F(WindowTest, ChecksRunNewestFirstAndTheOldestSpeakerWins) {
    Probe a, b, c;
    WINDOW_TEXT window(10, 10, 30, 10, "", def_colors);
    window.open(1, 1, &a);
    window.open(1, 2, &b);
    window.open(1, 3, &c);
    struct Case {
        int16_t a, b, c;
        int16_t index, kind, event, focus;
    };
    // Only the children that get reported are given kinds, and different ones, so the reported
    // kind shows whose answer was kept.
    a.kind = 7;
    c.kind = 2;
    // All rows run on one window, so their order matters: the focus moves to 1 in the third row
    // and to 0 in the fourth, and the fifth expects 0 only because ignored codes leave it there.
    // In the second row c's 2 is recorded first and then replaced by a's 6, because a is checked
    // last.
    const Case cases[] = {
        {0, 0, 2, 2, 2, 2, -1}, // activated
        {6, 0, 2, 0, 7, 6, -1}, // the oldest has the last word
        {0, 1, 0, -1, 0, 0, 1}, // asks for the focus
        {1, 0, 1, -1, 0, 0, 0}, // two ask: the oldest gets it
        {0, 5, 9, -1, 0, 0, 0}, // other codes from check are ignored
    };
    for (const Case& k : cases) {
        a.check_answer = k.a;
        b.check_answer = k.b;
        c.check_answer = k.c;
        const GUI_RETURN r = window_turn(window);
        EXPECT_EQ(r.index, k.index);
        EXPECT_EQ(r.kind, k.kind);
        EXPECT_EQ(r.event, k.event);
        EXPECT_EQ(r.focus, k.focus);
    }
    // One check for each of the five turns: an answer from one child does not keep the others from
    // being asked.
    EXPECT_EQ(a.checks, 5);
    EXPECT_EQ(c.checks, 5);
}

TEST_F(WindowTest, KeyResultsOfTheFocusedChild) {
    struct Case {
        int16_t kind, answer;
        int16_t index, event, focus_after;
    };
    const Case cases[] = {
        {1, 2, 0, 2, 0},   // a button activated by Enter keeps the focus
        {3, 2, 0, 2, -1},  // a text field gives it up after Enter
        {3, 5, -1, 0, -1}, // Escape in a field: no report, no focus
        {5, 6, 0, 6, 0},   // a value change
        {5, 7, 0, 7, 0},   // any other code is passed on
    };
    for (const Case& k : cases) {
        // Both are made anew for each row, so a focus given up in one does not reach the next. The
        // child is declared first and so outlives the window that links to it.
        Probe child(k.kind);
        WINDOW_TEXT window(10, 10, 30, 10, "", def_colors);
        window.open(1, 1, &child);
        window.change_focus(0);
        child.keys_answer = k.answer;
        const GUI_RETURN r = window_turn(window);
        EXPECT_EQ(r.index, k.index) << k.kind << "/" << k.answer;
        // When no child is reported the kind is 0, even though the child answered.
        EXPECT_EQ(r.kind, k.index < 0 ? 0 : k.kind);
        EXPECT_EQ(r.event, k.event);
        EXPECT_EQ(r.focus, k.focus_after);
        // The window's focus and the child's own flag have to change together; a field that gave
        // up the focus must have been told so.
        EXPECT_EQ(bool(child.has_focus), k.focus_after == 0);
    }
}

TEST_F(WindowTest, OnlyAFocusedVisibleEnabledChildGetsKeys) {
    Probe a, b;
    WINDOW_TEXT window(10, 10, 30, 10, "", def_colors);
    window.open(1, 1, &a);
    window.open(1, 2, &b);
    window.change_focus(1);
    window_turn(window);
    EXPECT_EQ(a.keys, 0);
    EXPECT_EQ(b.keys, 1);
    b.visible = 0;
    window_turn(window);
    // Shown again before it is disabled, so that each flag is tried by itself. The count staying
    // at 1 means neither turn passed a key on.
    b.visible = 1;
    b.enabled = 0;
    window_turn(window);
    EXPECT_EQ(b.keys, 1);
}

TEST_F(WindowTest, ChangeFocusAcceptsAnIndexNoChildCarries) {
    Probe a;
    WINDOW_TEXT window(10, 10, 30, 10, "", def_colors);
    window.open(1, 1, &a);
    window.change_focus(0);
    // The index is stored without looking for its owner: child 0 is told that it lost the focus
    // and nobody is told of a gain. Going back to 0 later is then a gain without a loss.
    window.change_focus(7);
    EXPECT_EQ(window.focus, 7);
    EXPECT_FALSE(a.has_focus);
    EXPECT_EQ(a.lost, 1);
    window.change_focus(7); // no change, nobody told
    EXPECT_EQ(a.lost, 1);
    window.change_focus(0);
    EXPECT_EQ(a.gained, 2);
}

// ---- Painting -------------------------------------------------------------------------------

TEST_F(WindowTest, FrameAndTitle) {
    WINDOW_TEXT window(10, 5, 12, 4, "Hi", def_colors);
    window.draw();
    const Picture expected = {
        "╔═══ Hi ═══╗",
        "║          ║",
        "║          ║",
        "╚══════════╝",
    };
    EXPECT_EQ(picture(10, 5, 21, 8), expected);
    for (int x = 10; x <= 21; ++x) {
        // Of the 10 cells between the corners the title takes 4 with its blanks, leaving 3 on
        // either side: the blank falls on column 14 and the letters on 15 and 16. Only the letters
        // have the title's colour; the blanks keep the frame's.
        const bool title = x == 15 || x == 16;
        EXPECT_EQ(screen.attr_at(x, 5), title ? 0x1E : 0x1F) << x;
        // The empty interior is painted in the frame's attribute too, not in text_color, which
        // would give 0x1E.
        EXPECT_EQ(screen.attr_at(x, 6), 0x1F) << x;
        EXPECT_EQ(screen.attr_at(x, 8), 0x1F) << x;
    }
}

TEST_F(WindowTest, EmptyTitleStillGetsItsTwoBlanks) {
    WINDOW_TEXT window(1, 1, 10, 3, "", def_colors);
    window.draw();
    EXPECT_EQ(row(1, 1, 10), "╔═══  ═══╗");
    // Null leaves the top line unbroken, whereas an empty title still opens a gap of two cells in
    // it.
    WINDOW_TEXT untitled(1, 4, 10, 3, nullptr, def_colors);
    untitled.draw();
    EXPECT_EQ(row(4, 1, 10), "╔════════╗");
}

TEST_F(WindowTest, TitleLongerThanTheWindowIsCutInsideTheFrame) {
    fill_pattern();
    const Cells before = all_cells();
    struct Case {
        const char* title;
        const char* top;
    };
    // Two corners and two blanks take 4 of the 12 columns, so 8 letters fit; "A very long title
    // indeed" is cut to "A very l".
    const Case cases[] = {
        {"Abcdefgh", "╔ Abcdefgh ╗"},  // exactly width - 4: both blanks kept
        {"Abcdefghi", "╔ Abcdefgh ╗"}, // one more is cut
        {"A very long title indeed", "╔ A very l ╗"},
    };
    for (const Case& c : cases) {
        WINDOW_TEXT window(10, 5, 12, 4, c.title, def_colors);
        window.draw();
        EXPECT_EQ(row(5, 10, 21), c.top) << c.title;
        EXPECT_TRUE(changed_outside(before, all_cells(), 10, 5, 21, 8).empty()) << c.title;
        // Restores the cells, so that each row is compared with the same untouched screen.
        window.put_back();
    }
    EXPECT_EQ(all_cells(), before);
}

TEST_F(WindowTest, DrawSavesOnceAndPutBackRestoresExactly) {
    fill_pattern();
    const Cells before = all_cells();
    Probe child;
    WINDOW_TEXT window(30, 10, 20, 8, "Saved", def_colors);
    window.open(2, 2, &child);
    window.draw();
    EXPECT_NE(window.back_buffer, nullptr);
    EXPECT_EQ(child.draws, 1);
    EXPECT_EQ(changed_outside(before, all_cells(), 30, 10, 49, 17), std::vector<std::string>{});
    // A second draw paints over the screen without saving again.
    const uint8_t* saved = window.back_buffer;
    // Were the cells saved again here, the buffer would hold the window's own image, and put_back
    // would leave the window standing on the screen.
    window.draw();
    EXPECT_EQ(window.back_buffer, saved);
    window.put_back();
    EXPECT_EQ(changed_cells(before, all_cells()), std::vector<std::string>{});
    EXPECT_NE(window.back_buffer, nullptr); // the buffer stays held
    window.destroy();
    EXPECT_EQ(window.back_buffer, nullptr);
}

// The machine knows the windows raised over the first (the main window, the screen
// itself): the last one's cells and the tallest one's rows, for a terminal too small to
// show them above its pinned rows.
TEST_F(WindowTest, RaisedWindowsAreToldToTheMachine) {
    WINDOW_TEXT main_window(1, 1, 80, 25, "Main", def_colors);
    WINDOW_TEXT picker(10, 2, 40, 20, "Picker", def_colors);
    WINDOW_TEXT message(20, 8, 30, 6, "Message", def_colors);
    // The first window drawn counts as the screen itself, so its 25 rows do not appear in
    // tallest_rows.
    main_window.draw();
    EXPECT_EQ(platform::raised_windows().tallest_rows, 0);
    EXPECT_TRUE(platform::raised_windows().last.empty());
    picker.draw();
    message.draw();
    EXPECT_EQ(platform::raised_windows().tallest_rows, 20);
    // The area counts from 0 and includes its ends: first and last row, then first and last
    // column. The message at column 20, row 8, of 30 by 6 cells, gives rows 7 to 12 and columns 19
    // to 48. The tallest height is still the picker's 20.
    EXPECT_EQ(platform::raised_windows().last, (platform::CellArea{7, 12, 19, 48}));
    // Put back in the reverse order of drawing, since the message lies over the picker and saved
    // the picker's cells.
    message.put_back();
    EXPECT_EQ(platform::raised_windows().last, (platform::CellArea{1, 20, 9, 48}));
    picker.put_back();
    EXPECT_EQ(platform::raised_windows().tallest_rows, 0);
    EXPECT_TRUE(platform::raised_windows().last.empty());
    main_window.put_back();
    for (WINDOW_TEXT* w : {&message, &picker, &main_window})
        w->destroy();
}

TEST_F(WindowTest, FitsClampsThePositionToTheScreen) {
    // With 50 rows the lowest place for a height of 8 is 50 - 8 + 1 = 43; with 25 it would be 18.
    // The rightmost for a width of 20 is 80 - 20 + 1 = 61.
    platform::set_text_mode(50);
    WINDOW_TEXT window(10, 10, 20, 8, "", def_colors);
    struct Case {
        int16_t x, y;
        int16_t fx, fy;
        boolean changed;
    };
    // The result tells whether the place differs from where the window stands, not whether it was
    // clamped: 61,10 comes back as given and still counts as a change, while 10,10 does not.
    const Case cases[] = {
        {0, 10, 1, 10, 1},   {-7, -3, 1, 1, 1},    {61, 10, 61, 10, 1},
        {62, 43, 61, 43, 1}, {100, 60, 61, 43, 1}, {10, 10, 10, 10, 0},
    };
    for (const Case& c : cases) {
        // Copies, because fits writes the clamped position back into its arguments.
        int16_t x = c.x, y = c.y;
        EXPECT_EQ(window.fits(x, y, 20, 8), c.changed) << c.x << "," << c.y;
        EXPECT_EQ(x, c.fx) << c.x;
        EXPECT_EQ(y, c.fy) << c.y;
    }
    // Another size counts as a change; a window wider than the screen stays on column 1.
    int16_t x = 10, y = 10;
    EXPECT_EQ(window.fits(x, y, 21, 8), 1);
    // For a width of 90 the right limit would be 80 - 90 + 1 = -9, so the left limit of 1 has to
    // win over it.
    x = 5;
    window.fits(x, y, 90, 8);
    EXPECT_EQ(x, 1);
}

TEST_F(WindowTest, MoveToTheSamePlaceDoesNothing) {
    WINDOW_TEXT window(10, 5, 12, 4, "Hi", def_colors);
    window.draw();
    const Cells before = all_cells();
    EXPECT_EQ(window.move(10, 5), 0);
    // A move by nothing returns 0 only because the window already fits; in
    // WindowAgainstTheRightEdgeKeepsTheNextRowIntact the same call moves it.
    EXPECT_EQ(window.moverel(0, 0), 0);
    EXPECT_EQ(all_cells(), before);
}

TEST_F(WindowTest, MovingCarriesTheImageAndChildren) {
    fill_pattern();
    const Cells before = all_cells();
    Probe child;
    WINDOW_TEXT window(10, 5, 12, 4, "Hi", def_colors);
    window.open(2, 1, &child);
    window.draw();
    const Picture image = picture(10, 5, 21, 8);
    // The lowest row for a height of 4 is 25 - 4 + 1 = 22. The child keeps its offset of 2,1 from
    // the corner and so lands on 3,23.
    EXPECT_EQ(window.move(-5, 30), 1); // clamped against the left edge, bottom of 25 rows
    EXPECT_EQ(window.x, 1);
    EXPECT_EQ(window.y, 22);
    EXPECT_EQ(child.x, 3);
    EXPECT_EQ(child.y, 23);
    EXPECT_EQ(child.draws, 1); // not repainted
    EXPECT_EQ(picture(1, 22, 12, 25), image);
    EXPECT_EQ(changed_outside(before, all_cells(), 1, 22, 12, 25), std::vector<std::string>{});
    // The buffer must by now hold what lay under the new place; writing back the cells saved at
    // 10,5 would spoil the bottom rows.
    window.put_back();
    EXPECT_EQ(all_cells(), before);
}

TEST_F(WindowTest, WindowWithoutSavingRepaintsAtTheNewPlace) {
    // Here save_back is 0, so there is no image to carry and nothing to restore: the move has to
    // paint the window again.
    WINDOW_TEXT window(10, 5, 12, 4, "Hi", 1, 0, 1, 14, 15, 14);
    window.draw();
    EXPECT_EQ(window.back_buffer, nullptr);
    EXPECT_EQ(window.moverel(20, 0), 1);
    EXPECT_EQ(row(5, 30, 41), "╔═══ Hi ═══╗");
    EXPECT_EQ(row(5, 10, 21), "╔═══ Hi ═══╗"); // the old cells stay
}

TEST_F(WindowTest, SwapBackExchangesSavedCellsWithTheScreen) {
    fill_pattern();
    const Cells before = all_cells();
    WINDOW_TEXT window(10, 5, 12, 4, "Hi", def_colors);
    window.draw();
    const Cells drawn = all_cells();
    window.swap_back(); // the background returns, the image is held
    EXPECT_EQ(all_cells(), before);
    window.swap_back(); // and back again
    EXPECT_EQ(all_cells(), drawn);
}

// ---- Dragging ---------------------------------------------------------------------------------

TEST_F(WindowTest, DragByTheFrame) {
    fill_pattern();
    const Cells before = all_cells();
    Probe child;
    WINDOW_TEXT window(10, 5, 12, 4, "Hi", def_colors);
    window.open(2, 1, &child);
    window.draw();
    // The child gets the focus first, so that the -1 below shows the drag taking it away.
    window.change_focus(0);
    const Picture image = picture(10, 5, 21, 8);

    // The press is one column right of the corner, and the drag keeps that distance: released at
    // 21,9, the corner is at 20,9.
    screen.press(11, 5);
    screen.move(16, 7);
    screen.move(21, 9);
    screen.release(21, 9);
    GUI_RETURN r;
    // One turn takes the whole drag, from press to release, which is why the script must already
    // hold the release and is empty afterwards.
    run([&] { r = window_turn(window); });
    EXPECT_EQ(r.index, -1);
    // Kind 4 is the window's own code, and index -1 says that no child is meant.
    EXPECT_EQ(r.kind, 4);
    EXPECT_EQ(r.event, 1);
    EXPECT_EQ(r.focus, -1);
    EXPECT_EQ(window.focus, -1);
    EXPECT_EQ(child.checks, 0); // the turn ended with the drag
    EXPECT_EQ(window.x, 20);
    EXPECT_EQ(window.y, 9);
    EXPECT_EQ(child.x, 22);
    EXPECT_EQ(child.y, 10);
    EXPECT_EQ(picture(20, 9, 31, 12), image);
    EXPECT_EQ(changed_outside(before, all_cells(), 20, 9, 31, 12), std::vector<std::string>{});
    EXPECT_TRUE(screen.empty());
}

TEST_F(WindowTest, EveryFrameCellStartsADragAndTheInteriorDoesNot) {
    struct Case {
        int x, y;
        bool drags;
    };
    // The window covers columns 10 to 21 and rows 5 to 8.
    const Case cases[] = {{10, 5, true},  {21, 5, true},  {15, 5, true},  {10, 7, true},
                          {21, 6, true},  {10, 8, true},  {21, 8, true},  {14, 8, true},
                          {11, 6, false}, {20, 7, false}, {22, 5, false}, {15, 9, false}};
    for (const Case& c : cases) {
        WINDOW_TEXT window(10, 5, 12, 4, "Hi", def_colors);
        window.draw();
        screen.press(c.x, c.y);
        // A drag is followed to its release within the turn, so its moves are scripted beforehand.
        // An interior or outside press gets its release in a second turn, so that the next row
        // does not start with the button down.
        if (c.drags) {
            screen.move(c.x, c.y + 1 > 25 ? c.y - 1 : c.y + 1);
            screen.release(c.x, c.y);
        }
        GUI_RETURN r;
        run([&] { r = window_turn(window); });
        EXPECT_EQ(r.kind == 4 && r.event == 1, c.drags) << c.x << "," << c.y;
        if (!c.drags) {
            screen.release(c.x, c.y);
            run([&] { window_turn(window); });
        }
        window.put_back();
    }
}

TEST_F(WindowTest, WindowThatIsNotDraggableIgnoresAFramePress) {
    WINDOW_TEXT window(10, 5, 12, 4, "Hi", def_colors);
    window.draggable = 0;
    window.draw();
    screen.press(10, 5);
    GUI_RETURN r;
    run([&] { r = window_turn(window); });
    EXPECT_EQ(r.kind, 0);
    EXPECT_EQ(r.event, 0);
    EXPECT_EQ(window.x, 10);
}

TEST_F(WindowTest, WindowThatIsNotMovableReportsTheDragButStays) {
    WINDOW_TEXT window(10, 5, 12, 4, "Hi", def_colors);
    window.movable = 0;
    window.draw();
    // Only a press is scripted: a window that cannot move reports the drag at once, without
    // waiting for a release.
    screen.press(10, 5);
    GUI_RETURN r;
    run([&] { r = window_turn(window); });
    EXPECT_EQ(r.kind, 4);
    EXPECT_EQ(r.event, 1);
    EXPECT_EQ(window.x, 10);
    EXPECT_EQ(window.y, 5);
}

// ---- Edges ------------------------------------------------------------------------------------

TEST_F(WindowTest, WindowLargerThanTheScreenStaysInsideTheBuffer) {
    fill_pattern();
    const Cells before = all_cells();
    // Wider and taller than the 25-row screen, its corner placed off it.
    WINDOW_TEXT window(1, 1, 90, 30, "A title wider than anything on the screen", def_colors);
    // Set directly, past any clamping, and draw does not correct it. Columns -4 to 85 and rows -2
    // to 27 are asked for, of which 80 by 25 are on the screen.
    window.x = -4;
    window.y = -2;
    window.draw();
    EXPECT_EQ(window.saved_width, 80);
    EXPECT_EQ(window.saved_height, 25);
    // How many of the window's own columns and rows lie before the first one shown: 1 - (-4) = 5
    // and 1 - (-2) = 3.
    EXPECT_EQ(window.saved_left, 5);
    EXPECT_EQ(window.saved_top, 3);
    EXPECT_EQ(changed_outside(before, all_cells(), 1, 1, 80, 25), std::vector<std::string>{});
    EXPECT_EQ(row(25, 1, 3), "   "); // the interior, the bottom frame is off the screen
    window.put_back();
    EXPECT_EQ(changed_cells(before, all_cells()), std::vector<std::string>{});

    // Moved so that it sits on the screen's corner, it carries what was saved.
    window.draw();
    // The window is larger than the screen both ways, so whatever place is asked for, it ends at
    // 1,1.
    EXPECT_EQ(window.move(3, 3), 1);
    EXPECT_EQ(window.x, 1);
    EXPECT_EQ(window.y, 1);
    EXPECT_EQ(changed_outside(before, all_cells(), 1, 1, 80, 25), std::vector<std::string>{});
    window.put_back();
    EXPECT_EQ(changed_cells(before, all_cells()), std::vector<std::string>{});
}

TEST_F(WindowTest, WindowAgainstTheRightEdgeKeepsTheNextRowIntact) {
    fill_pattern();
    const Cells before = all_cells();
    WINDOW_TEXT window(75, 3, 12, 4, "Edge", def_colors);
    window.draw(); // drawn where it was put, past column 80
    // Of columns 75 to 86 only 75 to 80 exist, so 6 are saved, and the top line "╔══ Edge ══╗" is
    // cut after "Ed".
    EXPECT_EQ(window.saved_width, 6);
    EXPECT_EQ(row(3, 75, 80), "╔══ Ed");
    // Columns 81 to 86 must be dropped rather than carried over to the start of the following row,
    // which lies outside the area allowed here.
    EXPECT_EQ(changed_outside(before, all_cells(), 75, 3, 80, 6), std::vector<std::string>{});
    // fits pulls it onto the screen; it carries the part of its image that was shown.
    EXPECT_EQ(window.moverel(0, 0), 1);
    EXPECT_EQ(window.x, 69);
    EXPECT_EQ(changed_outside(before, all_cells(), 69, 3, 80, 6), std::vector<std::string>{});
    EXPECT_EQ(row(4, 69, 69), "║");
    window.put_back();
    EXPECT_EQ(changed_cells(before, all_cells()), std::vector<std::string>{});
}

} // namespace
