// The main loop, its keys and the six commands with their dialogs.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "editor_fixture.h"
#include "interchange/json.h"
#include "platform/machine/dos.h"
#include "platform/machine/keycodes.h"
#include "scratch_dir.h"

namespace {

using CommandTest = EditorTest;

// ---- Stepping --------------------------------------------------------------------------

TEST_F(CommandTest, StepKeysWrapAround) {
    struct Case {
        int16_t from;
        uint8_t key;
        int16_t to;
    };
    const Case cases[] = {
        {2, 0x49, 0}, // PgUp: next, from the last to the first
        {0, 0x49, 1}, //
        {0, 0x51, 2}, // PgDn: previous, from the first to the last
        {2, 0x51, 1}, //
        {1, 0x47, 0}, // Home
        {0, 0x4F, 2}, // End
        {1, 0xC9, 2}, // the grey keys alike
    };
    three_records();
    for (const Case& c : cases) {
        show(c.from);
        screen.extended(c.key);
        loop();
        done = 0;
        EXPECT_EQ(current_record, c.to) << int(c.key) << " from " << c.from;
        const char* names[] = {"First", "Second", "Third"};
        EXPECT_EQ(text_of(name), names[c.to]);
    }
}

TEST_F(CommandTest, ButtonsStepByMouse) {
    three_records();
    show(2);
    screen.click(72, 12); // Next
    screen.call([&] { EXPECT_EQ(current_record, 0); });
    screen.click(72, 17); // Prev
    screen.call([&] {
        EXPECT_EQ(current_record, 2);
        EXPECT_EQ(row(46, 4, 21), "Record   3 of   3 ");
        EXPECT_EQ(row(5, 17, 21), "Third");
    });
    loop();
}

TEST_F(CommandTest, EnterOnAFocusedButtonRunsItsCommand) {
    three_records();
    show(0);
    screen.tab(); // Next
    screen.enter();
    screen.call([&] {
        EXPECT_EQ(current_record, 1);
        EXPECT_EQ(main_window.focus, -1);
        // The caption is red again: the button was told it lost the focus.
        EXPECT_EQ(screen.attr_at(71, 12), 0x34);
    });
    loop();
}

TEST_F(CommandTest, HomeOnAnEmptyTableDoesNothingEndShowsNoRecord) {
    show(0);
    home();
    screen.call([&] { EXPECT_EQ(current_record, 0); });
    end();
    screen.call([&] {
        EXPECT_EQ(current_record, -1);
        EXPECT_EQ(row(46, 4, 21), "Record   0 of   0 ");
    });
    loop();
}

TEST_F(CommandTest, EditsSurviveSteppingAwayAndBack) {
    three_records();
    show(0);
    screen.click(17, 11); // Uses
    screen.type("42");
    pgup();
    pgdn();
    loop();
    EXPECT_EQ(current_record, 0);
    EXPECT_EQ(text_of(usage), "420");
    EXPECT_EQ(deffile.records[0]->uses, 420);
}

TEST_F(CommandTest, EveryFieldEditedByKeys) {
    add();
    show(0);
    // Name: click its title, clear it, type.
    screen.click(10, 5);
    for (int i = 0; i < 4; ++i)
        screen.extended(kScanDel);
    screen.type("Bright Blade");
    settle();
    // Magic type: open with Enter, Down, choose with Enter.
    screen.tab(); // Magic Type follows Name
    screen.enter();
    down();
    screen.enter();
    settle();
    // Material: open by its button, Down twice, choose.
    screen.click(29, 13);
    down();
    down();
    screen.enter();
    settle();
    // Unknown: a click behind the text puts the cursor at its end (End would go to the
    // last record).
    screen.click(28, 15);
    for (int i = 0; i < 10; ++i)
        screen.key(kCharBackspace, kScanBackspace);
    screen.type("0xDEADBEEF");
    alt_s(); // writes the form back first; the save fails here, which does not matter
    screen.enter();
    loop();
    const MAGICDEF_RECORD& r = *deffile.records[0];
    EXPECT_EQ(std::string(r.name), "Bright Blade");
    EXPECT_EQ(r.magic_type, 1);
    EXPECT_EQ(r.material, 2);
    EXPECT_EQ(r.unknown, 0xDEADBEEFu);
    EXPECT_EQ(r.item_group, 2);
    EXPECT_EQ(r.item_subgroup, 2);
}

TEST_F(CommandTest, TypeChosenFromTheSortedListByKeys) {
    add();
    show(0);
    const int16_t katana = position_of(*type.list, "Katana");
    screen.click(47, 9);        // the drop button opens the list
    screen.extended(kScanHome); // Home inside the open list
    for (int i = 0; i < katana; ++i)
        down();
    screen.enter();
    screen.call([&] { EXPECT_EQ(row(9, 17, 22), "Katana"); });
    pgup(); // next record (the same one): writes the form back
    loop();
    EXPECT_EQ(deffile.records[0]->item_group, 3);
    EXPECT_EQ(deffile.records[0]->item_subgroup, 8);
}

// A list dismissed with Escape keeps the value the field shows, wherever the highlight
// was moved to.
TEST_F(CommandTest, DismissedDropDownChangesNothing) {
    MAGICDEF_RECORD& r = add();
    r.magic_type = 7; // no entry
    r.material = 4;
    show(0);
    screen.click(33, 7); // magic type
    down();
    screen.esc();
    screen.click(29, 13); // material
    down();
    down();
    screen.esc();
    pgup();
    loop();
    EXPECT_EQ(r.magic_type, 7);
    EXPECT_EQ(r.material, 4);
    EXPECT_EQ(text_of(material), "Dwarven");
    EXPECT_EQ(material.list->selected, 4);
}

// The type list holds three "Boots": (12, 6), (6, 8) and (2, 6), in that order. Whether
// the user chose is told by the entry, not by its name: moving to another "Boots" and
// dismissing the list keeps the stored type; choosing it stores its own pair.
TEST_F(CommandTest, EqualNamesInTheTypeListAreToldApart) {
    struct Case {
        bool choose;
        bool by_mouse; // dismissed by a click outside the list, else by Escape
        int8_t group, subgroup;
    };
    const Case cases[] = {
        {false, false, 2, 6},
        {false, true, 2, 6},
        {true, false, 6, 8},
    };
    for (const Case& c : cases) {
        deffile.destroy();
        MAGICDEF_RECORD& r = add("Boots of Haste");
        r.item_group = 2;
        r.item_subgroup = 6;
        show(0);
        screen.click(47, 9); // the type list opens on the record's "Boots"
        up();                // the "Boots" of (6, 8)
        if (c.choose) {
            screen.enter();
        } else if (c.by_mouse) {
            screen.click(60, 30);
        } else {
            screen.esc();
        }
        pgup(); // next record (the same one): writes the form back
        loop();
        done = 0;
        EXPECT_EQ(text_of(type), "Boots");
        EXPECT_EQ(r.item_group, c.group) << c.choose << c.by_mouse;
        EXPECT_EQ(r.item_subgroup, c.subgroup) << c.choose << c.by_mouse;
    }
}

// Typing in the open type list finds the entry; Enter chooses it.
TEST_F(CommandTest, TypingInTheOpenTypeListFindsTheEntry) {
    add();
    show(0);
    screen.click(47, 9);
    screen.type("ka");
    screen.call([&] {
        EXPECT_STREQ(type.get_name(), "Katana");
        EXPECT_EQ(row(9, 17, 23), "Greaves"); // the field shows the choice, not the find
    });
    screen.enter();
    screen.call([&] { EXPECT_EQ(row(9, 17, 22), "Katana"); });
    pgup();
    loop();
    EXPECT_EQ(deffile.records[0]->item_group, 3);
    EXPECT_EQ(deffile.records[0]->item_subgroup, 8);
}

// The Enter that chooses from a list opened by mouse belongs to the list: the button that
// has the focus does not run as well.
TEST_F(CommandTest, EnterInADropDownDoesNotReachTheFocusedButton) {
    add("One");
    add("Two");
    show(0);
    for (int i = 0; i < 4; ++i)
        screen.tab(); // Del
    settle();
    screen.click(29, 13); // material
    down();
    screen.enter();
    screen.call([&] {
        EXPECT_EQ(material.is_open, 0);
        EXPECT_EQ(row(13, 17, 21), "Steel");
    });
    pgup();
    loop();
    EXPECT_EQ(deffile.num_records, 2);
    EXPECT_EQ(deffile.records[0]->material, 1);
}

// ---- Add and delete ---------------------------------------------------------------------

TEST_F(CommandTest, AddAppendsANoneRecordAndShowsIt) {
    three_records();
    show(1);
    screen.click(72, 25); // Add
    loop();
    EXPECT_EQ(deffile.num_records, 4);
    EXPECT_EQ(current_record, 3);
    EXPECT_EQ(text_of(name), "None");
    EXPECT_STREQ(index_label.text, "Record   4 of   4 ");
}

TEST_F(CommandTest, AddOnAFullTableShowsTheRecordError) {
    for (int i = 0; i < 255; ++i)
        add();
    show(254);
    screen.click(72, 25);
    screen.call([&] {
        const std::string shown = screen_text();
        EXPECT_NE(shown.find("Record Error"), std::string::npos) << shown;
        EXPECT_NE(shown.find("Couldn't add new record!"), std::string::npos) << shown;
        EXPECT_NE(shown.find("   Exceeded maximum number of allowed records"), std::string::npos)
            << shown;
    });
    screen.enter();
    loop();
    EXPECT_EQ(deffile.num_records, 255);
    EXPECT_EQ(current_record, 254);
}

TEST_F(CommandTest, DeletingTheOnlyRecordThenDeletingAgain) {
    add("Only");
    show(0);
    screen.click(72, 30); // Del
    screen.call([&] {
        EXPECT_EQ(deffile.num_records, 0);
        EXPECT_EQ(current_record, -1);
        EXPECT_EQ(row(46, 4, 21), "Record   0 of   0 ");
        EXPECT_EQ(row(5, 17, 49), std::string(33, ' '));
    });
    screen.click(72, 30);
    screen.call([&] {
        const std::string shown = screen_text();
        EXPECT_NE(shown.find("Couldn't delete record!"), std::string::npos) << shown;
        EXPECT_NE(shown.find("   Invalid record position received"), std::string::npos) << shown;
    });
    screen.enter();
    loop();
}

TEST_F(CommandTest, DeletingTheLastRecordShowsTheNewLast) {
    three_records();
    show(2);
    screen.click(72, 30);
    loop();
    EXPECT_EQ(deffile.num_records, 2);
    EXPECT_EQ(current_record, 1);
    EXPECT_EQ(text_of(name), "Second");
}

// ---- Taking a delete back --------------------------------------------------------------

bool same(const MAGICDEF_RECORD& a, const MAGICDEF_RECORD& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST_F(CommandTest, CtrlZBringsBackTheDeletedRecordAsItWasAtItsPlace) {
    const auto marked = [&] { return screen.char_at(28, ZQ_STATUS_ROW) == '*'; };
    three_records();
    deffile.records[1]->uses = 7;
    show(1);
    screen.click(23, 5); // Name, after "Second"
    screen.type("!");
    settle();
    screen.click(72, 30); // Del
    MAGICDEF_RECORD deleted{};
    screen.call([&] {
        EXPECT_EQ(deffile.num_records, 2);
        EXPECT_EQ(row(5, 17, 22), "Third ");
        EXPECT_TRUE(marked());
        ASSERT_EQ(deleted_records.count(), 1);
        std::memcpy(&deleted,
                    static_cast<const char*>(deleted_records.tail->body) +
                        offsetof(DELETED_RECORD, record),
                    sizeof deleted);
    });
    ctrl('Z');
    screen.call([&] {
        ASSERT_EQ(deffile.num_records, 3);
        EXPECT_EQ(current_record, 1);
        EXPECT_TRUE(same(*deffile.records[1], deleted));
        EXPECT_EQ(std::string(deffile.records[1]->name), "Second!"); // the edit went with it
        EXPECT_EQ(deffile.records[1]->uses, 7);
        EXPECT_EQ(row(46, 4, 21), "Record   2 of   3 ");
        EXPECT_EQ(row(5, 17, 23), "Second!");
        EXPECT_TRUE(marked()); // the edit is not saved
    });
    loop();
    EXPECT_EQ(deleted_records.count(), 0);
}

TEST_F(CommandTest, EachEarlierDeleteComesBackNewestFirst) {
    const auto marked = [&] { return screen.char_at(28, ZQ_STATUS_ROW) == '*'; };
    three_records();
    MAGICDEF_RECORD before[3];
    for (int i = 0; i < 3; ++i)
        before[i] = *deffile.records[i];
    show(2);
    screen.click(72, 30); // Third; Second is shown
    screen.click(72, 30); // Second; First is shown
    screen.click(72, 30); // First; none is left
    screen.call([&] {
        EXPECT_EQ(deffile.num_records, 0);
        EXPECT_EQ(row(46, 4, 21), "Record   0 of   0 ");
    });
    ctrl('Z');
    screen.call([&] { EXPECT_EQ(row(5, 17, 21), "First"); });
    ctrl('Z');
    screen.call([&] { EXPECT_EQ(row(5, 17, 22), "Second"); });
    screen.call([&] { EXPECT_TRUE(marked()); });
    ctrl('Z');
    screen.call([&] {
        ASSERT_EQ(deffile.num_records, 3);
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(same(*deffile.records[i], before[i])) << i;
        EXPECT_EQ(current_record, 2);
        EXPECT_FALSE(marked()); // the table is as loaded again
    });
    ctrl('Z'); // nothing left to take back: nothing happens
    screen.call([&] {
        EXPECT_EQ(deffile.num_records, 3);
        EXPECT_EQ(current_record, 2);
    });
    loop();
}

// Every slot a file can fill takes a record back, a loaded table of 256 included; one
// more waits.
TEST_F(CommandTest, ADeleteThatCannotComeBackOnAFullTableWaits) {
    MAGICDEF_RECORD other = {};
    std::memcpy(other.name, "Other", 5);
    for (int i = 0; i < MAGICDEF_SLOTS; ++i)
        ASSERT_TRUE(deffile.append_record(other));
    std::memcpy(deffile.records[4]->name, "Fifth", 5);
    show(4);
    screen.click(72, 30); // Del: 255 records
    screen.click(72, 30); // Del: 254
    screen.click(72, 25); // Add: 255, the most Add gives
    ctrl('Z');
    screen.call([&] {
        EXPECT_EQ(deffile.num_records, MAGICDEF_SLOTS);
        EXPECT_EQ(deleted_records.count(), 1);
    });
    ctrl('Z');
    screen.call([&] {
        const std::string shown = screen_text();
        EXPECT_NE(shown.find("Couldn't bring back the deleted record!"), std::string::npos)
            << shown;
        EXPECT_NE(shown.find("   Exceeded maximum number of allowed records"), std::string::npos);
    });
    screen.enter();
    screen.call([&] {
        // Nothing changed, and the deleted record waits to be taken back.
        EXPECT_EQ(deffile.num_records, MAGICDEF_SLOTS);
        EXPECT_EQ(deleted_records.count(), 1);
        EXPECT_EQ(std::string(deffile.records[4]->name), "Other"); // the later delete came back
    });
    loop();
}

// ---- Save and exit ---------------------------------------------------------------------

class SaveTest : public EditorTest {
  protected:
    ScratchDir dir;
    SaveTest() {
        dir.make_dir("ARENA2");
        dir.enter();
    }
};

TEST_F(SaveTest, SaveWritesTheFileAndSaysSo) {
    add("Sword").uses = 3;
    show(0);
    screen.click(20, 11);
    screen.type("1");
    settle();
    screen.click(72, 37); // Save
    screen.call([&] {
        const std::string shown = screen_text();
        EXPECT_NE(shown.find("File Saved"), std::string::npos) << shown;
        EXPECT_NE(shown.find("File MAGIC.DEF was successfully saved"), std::string::npos);
    });
    screen.enter();
    screen.call([&] { EXPECT_EQ(screen_text().find("File Saved"), std::string::npos); });
    loop();
    const std::string bytes = read_whole_file(dir.file("ARENA2/magic.def"));
    ASSERT_EQ(bytes.size(), 4u + 62);
    EXPECT_EQ(bytes.substr(0, 4), std::string("\1\0\0\0", 4));
    EXPECT_EQ(bytes.substr(4, 6), std::string("Sword\0", 6));
    EXPECT_EQ(uint8_t(bytes[4 + 55]) | uint8_t(bytes[4 + 56]) << 8, 31); // "3" then "1"
}

// A full disk is made by the POSIX streams alone.
#ifndef _WIN32
TEST_F(SaveTest, FailedSaveShowsFileErrorAndKeepsTheOldFile) {
    dir.write("ARENA2/MAGIC.DEF", std::string("\0\0\0\0", 4));
    add("Sword");
    show(0);
    platform::inject_write_failure(10);
    alt_s();
    screen.call([&] {
        const std::string shown = screen_text();
        EXPECT_NE(shown.find("File Error"), std::string::npos) << shown;
        EXPECT_NE(shown.find("Couldn't save DEF file!"), std::string::npos) << shown;
        // The module's message, and below it why.
        EXPECT_NE(shown.find("   Failed writing data to file"), std::string::npos) << shown;
        EXPECT_NE(shown.find("   disk full"), std::string::npos) << shown;
    });
    screen.enter();
    loop();
    platform::clear_write_failure();
    EXPECT_EQ(read_whole_file(dir.file("ARENA2/MAGIC.DEF")), std::string("\0\0\0\0", 4));
}

// The status row's mark of unsaved changes goes with a save that succeeded, as the
// "File Saved" message appears, and stays after one that failed.
TEST_F(SaveTest, MarkGoesWithASuccessfulSaveOnly) {
    const auto marked = [&] { return screen.char_at(28, ZQ_STATUS_ROW) == '*'; };
    add("Sword");
    show(0);
    screen.click(20, 5); // Name
    screen.type("x");
    screen.esc();
    screen.call([&] { EXPECT_TRUE(marked()); });
    screen.call([] { platform::inject_write_failure(10); });
    alt_s();
    screen.call([&] {
        EXPECT_NE(screen_text().find("File Error"), std::string::npos);
        EXPECT_TRUE(marked());
    });
    screen.enter();
    screen.call([] { platform::clear_write_failure(); });
    alt_s();
    screen.call([&] {
        EXPECT_NE(screen_text().find("File Saved"), std::string::npos);
        EXPECT_FALSE(marked());
    });
    screen.enter();
    screen.call([&] { EXPECT_FALSE(marked()); });
    screen.click(20, 5);
    screen.type("y");
    screen.call([&] { EXPECT_TRUE(marked()); });
    screen.esc();
    loop();
    platform::clear_write_failure();
    EXPECT_EQ(read_whole_file(dir.file("ARENA2/magic.def")).substr(4, 7),
              std::string("Swoxrd\0", 7)); // the click put the cursor after "Swo"
}
#endif

// What the entry does for a file on disk: load it, remember its bytes, show the form.
class SaveOverAnotherProgramTest : public SaveTest {
  protected:
    std::string file = "ARENA2/MAGIC.DEF";
    std::string loaded, other;
    const char* const kept_path = magicdef_path;
    SaveOverAnotherProgramTest() {
        add("Sword");
        loaded = image();
        deffile.records[0]->name[1] = 'h'; // "Shord": what another program saved
        other = image();
        deffile.destroy();
    }
    ~SaveOverAnotherProgramTest() override { magicdef_path = kept_path; }
    static std::string image() {
        std::vector<uint8_t> bytes;
        EXPECT_TRUE(deffile.save_image(bytes));
        return std::string(bytes.begin(), bytes.end());
    }
    void load(const std::string& name) {
        file = name;
        dir.write(file, loaded);
        ASSERT_TRUE(deffile.load(magicdef_path)) << magicdef_path << ": " << df_error_reason();
        magicdef_on_disk.remember(deffile.loaded_file_bytes());
        show(0);
    }
    void edit() {
        screen.click(20, 11); // Uses
        screen.type("7");
        settle();
    }
    std::string on_disk(const std::string& suffix = "") const {
        return read_whole_file(dir.file(file + suffix));
    }
};

TEST_F(SaveOverAnotherProgramTest, TheSaveAsksAndNoLeavesEveryFileAsItIs) {
    load("ARENA2/MAGIC.DEF");
    edit();
    dir.write(file, other);
    alt_s();
    screen.call([&] {
        const std::string shown = screen_text();
        EXPECT_NE(shown.find(" File Changed "), std::string::npos) << shown;
        EXPECT_NE(shown.find("MAGIC.DEF was changed by another program since it was loaded."),
                  std::string::npos)
            << shown;
        EXPECT_NE(shown.find("Replace it?"), std::string::npos) << shown;
    });
    screen.enter(); // the answer unless told otherwise: No
    screen.call([&] {
        EXPECT_EQ(screen_text().find("File Changed"), std::string::npos);
        EXPECT_EQ(screen_text().find("File Saved"), std::string::npos);
        EXPECT_NE(text_of(usage), "0"); // the edit waits in the form
    });
    loop();
    EXPECT_EQ(on_disk(), other);
    EXPECT_FALSE(std::filesystem::exists(dir.file(file + ".bak")));
    EXPECT_FALSE(std::filesystem::exists(dir.file(file + ".orig")));
}

TEST_F(SaveOverAnotherProgramTest, YesKeepsTheOtherProgramsSaveAsTheBackup) {
    load("ARENA2/MAGIC.DEF");
    edit();
    dir.write(file, other);
    alt_s();
    screen.call([&] { EXPECT_NE(screen_text().find(" File Changed "), std::string::npos); });
    screen.type("y");
    screen.call([&] {
        EXPECT_NE(screen_text().find("File MAGIC.DEF was successfully saved"), std::string::npos);
    });
    screen.enter();
    // The editor's own save since: no question.
    edit();
    alt_s();
    screen.call([&] {
        EXPECT_EQ(screen_text().find("File Changed"), std::string::npos);
        EXPECT_NE(screen_text().find("File MAGIC.DEF was successfully saved"), std::string::npos);
    });
    screen.enter();
    loop();
    EXPECT_EQ(on_disk(".bak"), other);
    EXPECT_EQ(on_disk(".orig"), other);
    EXPECT_EQ(on_disk(), image());
    EXPECT_NE(deffile.records[0]->uses, 0);
}

// Started on a file of its own, the editor names that file; a long name stands on a line
// of its own.
TEST_F(SaveOverAnotherProgramTest, TheQuestionNamesTheFileItWasStartedOn) {
    struct Case {
        const char* path;
        const char* file;
        const char* first_line;
    };
    const std::string long_name = std::string(30, 'm') + ".def";
    const Case cases[] = {
        {"items.def", "items.def", "items.def was changed by another program since it was loaded."},
        {"arena2\\Magic.Def", "ARENA2/MAGIC.DEF",
         "MAGIC.DEF was changed by another program since it was loaded."},
        {long_name.c_str(), long_name.c_str(), long_name.c_str()},
    };
    for (const Case& c : cases) {
        magicdef_path = c.path;
        load(c.file);
        dir.write(file, other);
        alt_s();
        screen.call([&] {
            const std::string shown = screen_text();
            EXPECT_NE(shown.find(c.first_line), std::string::npos) << shown;
            EXPECT_NE(shown.find("Replace it?"), std::string::npos) << shown;
            if (c.path == long_name.c_str()) {
                EXPECT_EQ(shown.find(long_name + " was"), std::string::npos) << shown;
                EXPECT_NE(shown.find("was changed by another program since it was loaded."),
                          std::string::npos)
                    << shown;
            }
        });
        screen.esc();
        loop();
        EXPECT_EQ(on_disk(), other) << c.path;
        done = 0;
    }
}

// The engine's JSON is saved as the JSON it is, laid out as it was loaded, with the same
// message; a failed save says the same as for a MAGIC.DEF and leaves the file.
TEST_F(SaveTest, AJsonIsSavedInItsLayoutWithTheSameMessages) {
    add("Sword").uses = 3;
    show(0);
    deffile_layout = TableLayout{TableForm::json, true, true, false};
    const std::string before = "[]";
    dir.write("ARENA2/MAGIC.DEF", before);
#ifndef _WIN32
    screen.call([] { platform::inject_write_failure(10); });
    alt_s();
    screen.call([&] {
        const std::string shown = screen_text();
        EXPECT_NE(shown.find("Couldn't save DEF file!"), std::string::npos) << shown;
        EXPECT_NE(shown.find("   Failed writing data to file"), std::string::npos) << shown;
        EXPECT_NE(shown.find("   disk full"), std::string::npos) << shown;
    });
    screen.enter();
    screen.call([] { platform::clear_write_failure(); });
    screen.call([&] { EXPECT_EQ(read_whole_file(dir.file("ARENA2/MAGIC.DEF")), before); });
#endif
    alt_s();
    screen.call([&] {
        const std::string shown = screen_text();
        EXPECT_NE(shown.find("File Saved"), std::string::npos) << shown;
        EXPECT_NE(shown.find("File MAGIC.DEF was successfully saved"), std::string::npos);
    });
    screen.enter();
    loop();
    const std::string bytes = read_whole_file(dir.file("ARENA2/MAGIC.DEF"));
    std::string expected = "\xEF\xBB\xBF";
    for (const char ch : export_json(deffile)) {
        if (ch == '\n') expected += '\r';
        expected += ch;
    }
    expected.resize(expected.size() - 2); // no line end after the last line, as loaded
    EXPECT_EQ(bytes, expected);
    EXPECT_NE(bytes.find("\"name\": \"Sword\",\r\n"), std::string::npos) << bytes;
}

// The engine's JSON, loaded as the entry loads it, is watched alike: another program's
// save of it is asked about, and kept as the backup when the user replaces it.
TEST_F(SaveOverAnotherProgramTest, AnotherProgramsSaveOfAJsonIsAskedAboutAlike) {
    const auto as_json = [](const std::string& image) {
        MAGICDEF_TYPE table;
        EXPECT_TRUE(table.load_image(reinterpret_cast<const uint8_t*>(image.data()), image.size()));
        return export_json(table);
    };
    file = "mod.json";
    magicdef_path = "mod.json";
    const std::string loaded_json = as_json(loaded), other_json = as_json(other);
    dir.write(file, loaded_json);
    std::string refused_at, reason;
    ASSERT_TRUE(load_deffile(magicdef_path, refused_at, reason)) << reason;
    EXPECT_EQ(deffile_layout.form, TableForm::json);
    magicdef_on_disk.remember(deffile.loaded_file_bytes());
    show(0);
    edit();
    dir.write(file, other_json);
    alt_s();
    screen.call([&] {
        const std::string shown = screen_text();
        EXPECT_NE(shown.find("mod.json was changed by another program since it was loaded."),
                  std::string::npos)
            << shown;
    });
    screen.type("y");
    screen.call([&] {
        EXPECT_NE(screen_text().find("File MAGIC.DEF was successfully saved"), std::string::npos);
    });
    screen.enter();
    loop();
    EXPECT_EQ(on_disk(".bak"), other_json);
    EXPECT_EQ(on_disk(), export_json(deffile));
    EXPECT_EQ(deffile.records[0]->uses, 7);
}

TEST_F(SaveTest, SaveWhereNoFileCanBeShowsFileNotOpen) {
    dir.make_dir("ARENA2/MAGIC.DEF"); // a directory stands where the file would go
    add();
    show(0);
    alt_s();
    screen.call([&] {
        const std::string shown = screen_text();
        EXPECT_NE(shown.find("Couldn't save DEF file!"), std::string::npos) << shown;
        EXPECT_NE(shown.find("   File not open or was not found"), std::string::npos) << shown;
        EXPECT_NE(shown.find("   a directory"), std::string::npos) << shown;
    });
    screen.enter();
    loop();
}

// A table that cannot be written as a file (a record lost from its slot) is refused
// before anything reaches the disk, with the table's own code and reason, and the log
// says why, as it does for every failed save.
TEST_F(SaveTest, ATableThatCannotBeWrittenIsRefusedBeforeTheDiskAndLogged) {
    open_log_file("zarquel.log");
    add("Sword");
    add("Shield");
    delete deffile.records[1];
    deffile.records[1] = nullptr;
    std::vector<uint8_t> written;
    EXPECT_FALSE(save_deffile(written));
    EXPECT_EQ(df_err_code, DF_NO_DATA);
    EXPECT_STREQ(df_error_reason(), "record 1 is missing");
    close_log_file();
    EXPECT_FALSE(std::filesystem::exists(dir.file("ARENA2/MAGIC.DEF")));
    const std::string log = read_whole_file(dir.file("zarquel.log"));
    EXPECT_NE(log.find(" -      Failed to write file arena2\\magic.def: record 1 is missing"),
              std::string::npos)
        << log;
}

TEST_F(CommandTest, ExitKeySavesNothing) {
    add("Kept");
    show(0);
    screen.click(20, 5);
    screen.type("Lost");
    settle();
    loop();
    EXPECT_EQ(done, 1);
    EXPECT_EQ(std::string(deffile.records[0]->name), "Kept"); // no get_values on exit
}

TEST_F(SaveTest, CtrlSSavesAndCtrlQLeavesAsAltSAndAltXDo) {
    add("Sword");
    show(0);
    screen.click(20, 5);
    screen.type("x");
    settle();
    ctrl('S');
    screen.call([&] {
        EXPECT_NE(screen_text().find("File MAGIC.DEF was successfully saved"), std::string::npos);
    });
    screen.enter();
    screen.click(20, 5);
    screen.type("y"); // not saved: Ctrl+Q asks nothing
    settle();
    ctrl('Q');
    run([] { main_loop(); });
    EXPECT_EQ(done, 1);
    EXPECT_EQ(read_whole_file(dir.file("ARENA2/magic.def")).substr(4, 7),
              std::string("Swoxrd\0", 7));
}

TEST_F(CommandTest, ExitButtonEndsTheLoop) {
    add();
    show(0);
    screen.click(72, 42);
    run([] { main_loop(); });
    EXPECT_EQ(done, 1);
}

TEST_F(CommandTest, CommandsReturnOne) {
    add();
    add();
    current_record = 0;
    post_values();
    EXPECT_EQ(menu_next(), 1);
    EXPECT_EQ(menu_prev(), 1);
    EXPECT_EQ(menu_add(), 1);
    EXPECT_EQ(menu_del(), 1);
    EXPECT_EQ(menu_exit(), 1);
    EXPECT_EQ(redraw, 1);
}

} // namespace
