/*
 * Drives the file dialog with scripted keys and clicks and checks what it shows, what it hands
 * back and which directory is current. Steps put on `screen` are only queued: `run` plays them
 * while the dialog is open, so a test writes its script first, and the checks inside `screen.call`
 * happen at that point of the script. The fixture builds a scratch directory and makes it current,
 * and `run_dialog` opens the dialog on the caller's name and directory buffers. Some tests use a
 * FILE_TEXT directly, to look into its lists or to open the same one twice.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/machine/dos.h"
#include "platform/machine/keycodes.h"
#include "platform/machine/video.h"
#include "scratch_dir.h"
#include "script_fixture.h"
#include "toolkit/dialogs/filedialog_text.h"
#include "toolkit/guitext.h"

namespace {

std::string current_dir() {
    char buffer[4096];
    return platform::dos_getcwd(buffer, sizeof buffer) ? buffer : "<unknown>";
}

// `text` cut or filled with blanks to `n` characters.
std::string pad(const std::string& text, std::size_t n) {
    // Starting at 0, substr cannot throw, even for an empty text. The result has at most `n`
    // characters, so the resize below only ever adds blanks: "\.." padded to 8 is three characters
    // and five blanks.
    std::string out = text.substr(0, n);
    out.resize(n, ' ');
    return out;
}

// Takes a string, not a char, because the frame characters it repeats need more than one byte in
// UTF-8. A count of zero or less gives an empty string.
std::string repeat(const std::string& piece, int n) {
    std::string out;
    for (int i = 0; i < n; ++i)
        out += piece;
    return out;
}

void backspaces(platform::ScriptScreen& screen, int n) {
    for (int i = 0; i < n; ++i)
        screen.key(kCharBackspace, kScanBackspace);
}

// Empties the name entry whatever its cursor: a new text puts the cursor at its start.
void clear_entry(platform::ScriptScreen& screen) {
    // The End key comes first because a backspace takes the character before the cursor. Sixteen
    // backspaces are one more than the longest text the entry holds, so the length need not be
    // known.
    screen.extended(kScanEnd);
    backspaces(screen, 16);
}

// Copies the names, so the result can still be compared after the list was refilled or emptied.
// The list itself keeps the position that next() moves on from; an empty list gives an empty
// vector.
std::vector<std::string> entries_of(LIST_TYPE& list) {
    std::vector<std::string> names;
    for (char* name = list.get_head(); name; name = list.next())
        names.emplace_back(name);
    return names;
}

// A game directory with two subdirectories and two files, made current for the test;
// the directory of before comes back afterwards.
class FileDialogTest : public ScriptTest {
  protected:
    ScratchDir scratch;
    std::string before;
    std::string root; // the scratch directory as the system spells it

    // Directories and files are made out of alphabetical order, TOOLS before GAMES and B before A,
    // so a sorted listing cannot come about by the order of creation. The upper-case file names
    // also show that the dialog lists files in lower case.
    FileDialogTest() {
        scratch.make_dir("TOOLS");
        scratch.make_dir("GAMES");
        scratch.write("B.DEF", "b");
        scratch.write("A.DEF", "a");
        scratch.write("readme.txt", "r");
        scratch.write("GAMES/SAVE0.DEF", "s");
        scratch.write("GAMES/notes.txt", "n");
        before = current_dir();
        scratch.enter();
        // Read only after entering, since the tests compare this spelling with the paths the
        // dialog reports, backslashes included.
        root = current_dir();
    }
    ~FileDialogTest() override { scratch.leave(); }

    // Runs file_window on a 50-row screen with the given start buffers.
    boolean run_dialog(char* name, char* dir, const char* mask = "*.*") {
        boolean result = 0;
        // file_window returns only when the dialog closes, so the script queued before this call
        // has to end with a key or click that closes it: Esc, Cancel or an accepted choice.
        run([&] { result = file_window(name, dir, mask, "Load File", "Load"); });
        return result;
    }

    void SetUp() override { platform::set_text_mode(platform::kTallRows); }
    void TearDown() override { platform::set_text_mode(platform::kStandardRows); }
};

// The mask filters files only: the parent and the subdirectories are listed even for "*.xyz",
// which matches nothing. Calling find_files three times on one dialog also shows that each call
// replaces the list instead of adding to it.
TEST_F(FileDialogTest, ListingShowsParentSubdirectoriesAndSortedFiles) {
    FILE_TEXT dialog;
    dialog.find_files("*.def");
    EXPECT_EQ(entries_of(*dialog.file_list),
              (std::vector<std::string>{"\\..", "\\GAMES", "\\TOOLS", "a.def", "b.def"}));
    EXPECT_EQ(dialog.file_list->selected, 0);
    EXPECT_STREQ(dialog.file_list->get_name(), "\\..");

    dialog.find_files("*.*");
    EXPECT_EQ(
        entries_of(*dialog.file_list),
        (std::vector<std::string>{"\\..", "\\GAMES", "\\TOOLS", "a.def", "b.def", "readme.txt"}));
    dialog.find_files("*.xyz");
    EXPECT_EQ(entries_of(*dialog.file_list),
              (std::vector<std::string>{"\\..", "\\GAMES", "\\TOOLS"}));
}

// A list entry travels through the name entry when it is chosen, so it must fit the 15 characters
// held there, and for a directory the leading backslash counts as one of them. Comparing the whole
// list proves the absence of the longer and the hidden names.
TEST_F(FileDialogTest, ListingLeavesOutWhatTheNameEntryCannotHold) {
    scratch.write("fifteen_chars.x", "ok");   // 15 characters: fits
    scratch.write("sixteen_chars.xy", "cut"); // 16: would come back cut
    scratch.make_dir("FOURTEEN_CHARS");       // "\" and 14: fits
    scratch.make_dir("FIFTEEN_CHARS_X");      // "\" and 15: does not
    scratch.write(".hidden", "h");            // hidden, as DOS hides it
    scratch.make_dir(".cache");
    FILE_TEXT dialog;
    dialog.find_files("*.*");
    EXPECT_EQ(entries_of(*dialog.file_list),
              (std::vector<std::string>{"\\..", "\\FOURTEEN_CHARS", "\\GAMES", "\\TOOLS", "a.def",
                                        "b.def", "fifteen_chars.x", "readme.txt"}));
}

TEST_F(FileDialogTest, DriveListHoldsTheOneDrive) {
    FILE_TEXT dialog;
    dialog.find_drives();
    EXPECT_EQ(entries_of(*dialog.drive_list), std::vector<std::string>{"C:"});
    EXPECT_EQ(dialog.drive_list->selected, 0);
    // Drives count from 0 for A, so 2 is C, the one in the list.
    EXPECT_EQ(platform::getdisk(), 2);
}

TEST_F(FileDialogTest, PartsAndTheirPlaces) {
    FILE_TEXT dialog;
    ASSERT_NE(dialog.window, nullptr);
    EXPECT_EQ(dialog.window->width, 30);
    EXPECT_EQ(dialog.window->height, 18);
    EXPECT_STREQ(dialog.window->title, "Load");
    // These indexes are also the Tab order the scripts below count on: from a freshly opened
    // dialog, one Tab reaches the name, four the file list and five the drive list. One more wraps
    // round to the name.
    EXPECT_EQ(dialog.name_index, 0);
    EXPECT_EQ(dialog.ok_index, 1);
    EXPECT_EQ(dialog.cancel_index, 2);
    EXPECT_EQ(dialog.files_index, 3);
    EXPECT_EQ(dialog.drives_index, 4);
    EXPECT_EQ(dialog.path_field->enabled, 0);
    EXPECT_EQ(dialog.path_field->text_fore, 8);
    EXPECT_EQ(dialog.name_field->width, 16);
    // Moving the dialog carries its parts along at fixed offsets: the name at (+3, +2), the file
    // list at (+2, +6), the drives at (+21, +11). For the centred window at (25, 16) this puts the
    // name at (28, 18), the position read by the tests that follow.
    EXPECT_EQ(dialog.move(10, 5), 1);
    EXPECT_EQ(dialog.x, 10);
    EXPECT_EQ(dialog.y, 5);
    EXPECT_EQ(dialog.name_field->x, 13);
    EXPECT_EQ(dialog.name_field->y, 7);
    EXPECT_EQ(dialog.file_list->x, 12);
    EXPECT_EQ(dialog.file_list->y, 11);
    EXPECT_EQ(dialog.drive_list->x, 31);
    EXPECT_EQ(dialog.drive_list->y, 16);
}

TEST_F(FileDialogTest, WindowIsCentredAndEscapeRestoresEverything) {
    char name[102] = "start.def";
    char dir[101] = "GAMES";
    // Two bytes per cell, character and attribute, for 80 by 50 cells. It is taken before the
    // dialog opens, so the comparison at the end covers colours as well as text.
    const std::vector<uint8_t> screen_before(platform::text_buffer(),
                                             platform::text_buffer() + 80 * 50 * 2);
    screen.call([&] {
        // The 30 by 18 window is centred on 80 by 50: (80 - 30) / 2 = 25 and (50 - 18) / 2 = 16.
        // Its last column is 25 + 29 = 54 and its last row 16 + 17 = 33.
        EXPECT_EQ(screen.char_at(25, 16), 0xC9) << "top-left corner";
        EXPECT_EQ(screen.char_at(54, 33), 0xBC) << "bottom-right corner";
        EXPECT_EQ(row(16, 25, 54), "╔" + repeat("═", 8) + " Load File " + repeat("═", 9) + "╗");
        EXPECT_EQ(screen.text(28, 18, 9), "start.def");
        EXPECT_EQ(current_dir(), root + "\\GAMES") << "the dialog works in its directory";
        EXPECT_EQ(screen.text(27, 19, 24), " " + pad(root + "\\GAMES", 23));
        EXPECT_EQ(screen.text(28, 22, 8), pad("\\..", 8));
    });
    screen.esc();
    EXPECT_EQ(run_dialog(name, dir), 0);
    EXPECT_STREQ(name, "start.def");
    // Still the relative name that was passed in: the full path is written back only with a
    // choice, never on Esc.
    EXPECT_STREQ(dir, "GAMES");
    EXPECT_EQ(current_dir(), root);
    EXPECT_EQ(platform::getdisk(), 2);
    EXPECT_EQ(std::vector<uint8_t>(platform::text_buffer(), platform::text_buffer() + 80 * 50 * 2),
              screen_before)
        << "the screen under the dialog comes back";
}

TEST_F(FileDialogTest, EscapeAfterWalkingAboutRestoresTheDirectory) {
    char name[102] = "";
    char dir[101] = "";
    screen.tab(); // the name entry
    screen.type("\\games");
    screen.enter();
    screen.call([&] { EXPECT_EQ(current_dir(), root + "\\GAMES"); });
    // Entering a directory takes the focus from the entry, so one Tab leads back to it. The typed
    // text is still there with the cursor at its end; six backspaces remove "\games", and three
    // remove "\.." further down.
    screen.tab();
    backspaces(screen, 6);
    screen.type("\\..");
    screen.enter();
    screen.call([&] { EXPECT_EQ(current_dir(), root); });
    screen.tab();
    backspaces(screen, 3);
    screen.type("\\..");
    screen.enter();
    // The third step climbs above the starting directory, so Esc has to return to the remembered
    // place and not merely undo one level.
    screen.call([&] { EXPECT_NE(current_dir(), root); });
    screen.esc();
    EXPECT_EQ(run_dialog(name, dir), 0);
    EXPECT_EQ(current_dir(), root);
    EXPECT_STREQ(name, "");
    EXPECT_STREQ(dir, "");
}

TEST_F(FileDialogTest, TheNameFollowsTheListAndEnterChoosesTheFile) {
    char name[102] = "";
    char dir[101] = "";
    for (int i = 0; i < 4; ++i)
        screen.tab(); // name, Ok, Cancel, file list
    screen.extended(kScanDown);
    screen.call([&] { EXPECT_EQ(screen.text(28, 18, 6), "\\GAMES"); });
    screen.extended(kScanDown);
    screen.extended(kScanDown);
    // The blank after "a.def" matters: "\TOOLS", shown one step earlier, is a character longer,
    // and its last letter must be wiped.
    screen.call([&] { EXPECT_EQ(screen.text(28, 18, 6), "a.def "); });
    screen.enter();
    EXPECT_EQ(run_dialog(name, dir), 1);
    EXPECT_STREQ(name, "a.def");
    // The buffer was empty and comes back with the full path of the directory the choice was made
    // in, while the current directory is put back.
    EXPECT_EQ(std::string(dir), root);
    EXPECT_EQ(current_dir(), root);
}

// The lists find by typing; the name entry follows the file list's selection as ever and
// shows what was found. The script's keys: see type_script.
TEST_F(FileDialogTest, TheListsFindByTyping) {
    char name[102] = "";
    char dir[101] = "";
    for (int i = 0; i < 4; ++i)
        screen.tab(); // name, Ok, Cancel, file list
    struct Step {
        const char* script;
        const char* entry;
    };
    const Step steps[] = {
        {"r", "readme.txt"}, {"|\\T", "\\TOOLS"}, {"|\\", "\\.."}, // wrapping
        {"|A.", "a.def"},    {"|bx<", "b.def"},
    };
    // The queued lambdas run inside run_dialog, long after this loop has ended. They refer to the
    // elements of `steps`, which live until the test ends; looping over copies would leave them
    // with dead objects.
    for (const Step& step : steps) {
        type_script(step.script);
        screen.call(
            [&] { EXPECT_EQ(screen.text(28, 18, 10), pad(step.entry, 10)) << step.script; });
    }
    screen.tab(); // the drive list
    type_script("|c");
    // Only the file list feeds the name entry: a search in the drive list leaves "b.def" standing.
    screen.call([&] { EXPECT_EQ(screen.text(28, 18, 10), pad("b.def", 10)); });
    screen.shift_tab(); // back to the file list
    screen.enter();
    EXPECT_EQ(run_dialog(name, dir), 1);
    EXPECT_STREQ(name, "b.def");
}

TEST_F(FileDialogTest, TypedDirectoryIsEnteredAndTheChoiceCarriesIt) {
    char name[102] = "";
    char dir[101] = "";
    screen.tab();
    screen.type("games"); // an existing directory, in any case: entered, not chosen
    screen.enter();
    // The listing is compared at its full padded width, so remains of the longer list shown
    // before, such as "\GAMES" in the second row, would be noticed.
    screen.call([&] {
        EXPECT_EQ(current_dir(), root + "\\GAMES");
        EXPECT_EQ(screen.text(28, 22, 12), "\\..         ");
        EXPECT_EQ(screen.text(28, 23, 12), "notes.txt   ");
        EXPECT_EQ(screen.text(28, 24, 12), "save0.def   ");
    });
    screen.tab();
    // The entry still holds "games"; clear it and type the file.
    backspaces(screen, 5);
    screen.type("save0.def");
    screen.click(47, 21); // Ok
    EXPECT_EQ(run_dialog(name, dir), 1);
    EXPECT_STREQ(name, "save0.def");
    EXPECT_EQ(std::string(dir), root + "\\GAMES");
    EXPECT_EQ(current_dir(), root);
}

// After entering a directory the list has "\.." selected while the entry still shows
// what took us there; choosing in the list goes by the list.
TEST_F(FileDialogTest, ChoosingTheSelectedParentAfterARefillGoesUp) {
    // The inner GAMES makes the two outcomes differ: following the entry's text "\games" would go
    // one level deeper, following the selected "\.." goes up to the root of the test.
    scratch.make_dir("GAMES/GAMES");
    char name[102] = "";
    char dir[101] = "";
    screen.tab();
    screen.type("\\games");
    screen.enter();
    screen.call([&] { EXPECT_EQ(current_dir(), root + "\\GAMES"); });
    screen.tab(); // name
    screen.tab(); // Ok
    screen.tab(); // Cancel
    screen.tab(); // the file list, "\.." selected
    screen.enter();
    screen.call([&] {
        EXPECT_EQ(current_dir(), root);
        EXPECT_EQ(screen.text(28, 18, 4), "\\.. ");
    });
    screen.esc();
    EXPECT_EQ(run_dialog(name, dir), 0);
}

TEST_F(FileDialogTest, PatternRefillsTheListAndKeepsTheDialogOpen) {
    char name[102] = "";
    char dir[101] = "";
    screen.tab();
    screen.type("*.txt");
    screen.enter();
    screen.call([&] {
        // The first row of the list is 22. The parent and two directories take rows 22 to 24, so
        // the only matching file stands in row 25 and the row after it must be blank.
        EXPECT_EQ(screen.text(28, 25, 12), "readme.txt  ");
        EXPECT_EQ(screen.text(28, 26, 12), "            ");
        EXPECT_FALSE(platform::cursor_visible()) << "the entry gave up the focus";
    });
    screen.esc();
    EXPECT_EQ(run_dialog(name, dir), 0);
}

TEST_F(FileDialogTest, DoubleClickOnADirectoryEntersIt) {
    char name[102] = "";
    char dir[101] = "";
    // Row 24 is the third entry, after "\.." in 22 and "\GAMES" in 23. One click only selects and
    // fills the name entry; the directory is entered by the second click on the entry already
    // selected.
    screen.click(30, 24); // \TOOLS: selected
    screen.call([&] {
        EXPECT_EQ(current_dir(), root);
        EXPECT_EQ(screen.text(28, 18, 6), "\\TOOLS");
    });
    screen.click(30, 24); // and again: chosen
    screen.call([&] { EXPECT_EQ(current_dir(), root + "\\TOOLS"); });
    screen.click(47, 23); // Cancel
    EXPECT_EQ(run_dialog(name, dir), 0);
    EXPECT_EQ(current_dir(), root);
    EXPECT_STREQ(dir, "");
}

TEST_F(FileDialogTest, ParentOfTheRootChangesNothing) {
    char name[102] = "";
    char dir[101] = "C:\\";
    for (int i = 0; i < 4; ++i)
        screen.tab();
    // "\.." is selected from the start, but the name entry is filled only when the selection
    // moves. Going down and up again brings it there.
    screen.extended(kScanDown);
    screen.extended(kScanUp); // "\.." into the name entry
    screen.call([&] { EXPECT_EQ(screen.text(28, 18, 4), "\\.. "); });
    screen.enter();
    screen.call([&] {
        EXPECT_EQ(screen.char_at(25, 16), 0xC9) << "still open";
        EXPECT_EQ(current_dir(), "C:\\");
        EXPECT_EQ(screen.text(28, 19, 3), "C:\\");
        EXPECT_EQ(screen.text(28, 22, 3), "\\..");
    });
    screen.esc();
    EXPECT_EQ(run_dialog(name, dir), 0);
    EXPECT_EQ(current_dir(), root);
}

// Going up from the root succeeds on this system and stays at the root: that is no
// change, so the list is not filled again and keeps its selection and scroll.
TEST_F(FileDialogTest, ParentOfTheRootKeepsTheListAsItWas) {
    FILE_TEXT dialog;
    char name[102] = "";
    char dir[101] = "C:\\";
    int entries = 0;
    {
        ScratchDir elsewhere; // anywhere but the root, to count what the root lists
        ASSERT_EQ(platform::dos_chdir("C:\\"), 0);
        dialog.find_files("*.*");
        entries = dialog.file_list->count();
        // The list was filled only to count the entries. It is emptied here, and the current
        // directory put back, before the same dialog is opened below.
        dialog.destroy();
        ASSERT_EQ(platform::dos_chdir(root.c_str()), 0);
    }
    ASSERT_GE(entries, 2) << "the root lists at least one directory besides \\..";
    // The selection has to leave entry 0, since a refilled list selects entry 0 again and the
    // difference would not show. The last index is entries - 1, so two entries allow one step down
    // and twenty allow three.
    const int down = std::min(entries - 1, 3);
    for (int i = 0; i < 4; ++i)
        screen.tab(); // name, Ok, Cancel, the file list
    for (int i = 0; i < down; ++i)
        screen.extended(kScanDown);
    // Filled by the first queued check and read by later ones, so these locals must outlive the
    // `run` call at the end of the test.
    int16_t selected = -1, top = -1;
    std::vector<std::string> listed;
    screen.call([&] {
        selected = dialog.file_list->selected;
        top = dialog.file_list->top;
        listed = entries_of(*dialog.file_list);
    });
    screen.tab(); // the drive list
    screen.tab(); // the name entry
    clear_entry(screen);
    screen.type("\\..");
    screen.enter();
    screen.call([&] {
        EXPECT_EQ(current_dir(), "C:\\");
        EXPECT_EQ(selected, down);
        EXPECT_EQ(dialog.file_list->selected, selected) << "the selection stayed";
        EXPECT_EQ(dialog.file_list->top, top) << "the list did not scroll back";
        EXPECT_EQ(entries_of(*dialog.file_list), listed);
        EXPECT_STREQ(dialog.name_field->text, "\\..");
    });
    // Typed without the backslash, ".." is no change either; nor is ".".
    clear_entry(screen);
    screen.type("..");
    screen.enter();
    screen.tab();
    clear_entry(screen);
    screen.type(".");
    screen.enter();
    screen.call([&] {
        EXPECT_EQ(screen.char_at(25, 16), 0xC9) << "still open: a directory is no file";
        EXPECT_EQ(dialog.file_list->selected, selected);
    });
    screen.esc();
    // Starts as the opposite of what is expected, so the 0 checked below can only come from
    // open().
    boolean result = 1;
    // open() takes the mask before the directory, the reverse of file_window, and needs its
    // position spelled out. (25, 16) is where file_window would centre the dialog, so the usual
    // screen positions hold.
    run([&] { result = dialog.open(name, "*.*", dir, 25, 16); });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(current_dir(), root);
}

TEST_F(FileDialogTest, AnEmptyNameIsNoChoice) {
    char name[102] = "";
    char dir[101] = "";
    screen.click(47, 21); // Ok with nothing typed
    screen.call([&] { EXPECT_EQ(screen.char_at(25, 16), 0xC9) << "still open"; });
    screen.tab();
    // A name of blanks alone counts as empty, and Enter does not close the dialog.
    screen.type("   ");
    screen.enter();
    screen.call([&] { EXPECT_EQ(screen.char_at(25, 16), 0xC9) << "still open"; });
    screen.esc();
    EXPECT_EQ(run_dialog(name, dir), 0);
}

TEST_F(FileDialogTest, ANewNameIsChosenAsItIs) {
    char name[102] = "";
    // A start directory given by a relative name comes back as a full path once a file is chosen.
    // The file itself need not exist.
    char dir[101] = "TOOLS";
    screen.tab();
    screen.type("new.def");
    screen.enter();
    EXPECT_EQ(run_dialog(name, dir), 1);
    EXPECT_STREQ(name, "new.def");
    EXPECT_EQ(std::string(dir), root + "\\TOOLS");
    EXPECT_EQ(current_dir(), root);
}

TEST_F(FileDialogTest, ChoosingTheDriveListsWithTheTypedMask) {
    // The start name is itself a pattern, while the dialog opens with the mask "*.*". Choosing the
    // drive fills the list by the entry's pattern, so row 27, where "readme.txt" stood, becomes
    // blank.
    char name[102] = "*.def";
    char dir[101] = "";
    for (int i = 0; i < 5; ++i)
        screen.tab(); // the drive list
    screen.enter();
    screen.call([&] {
        EXPECT_EQ(screen.text(28, 26, 6), "b.def ");
        EXPECT_EQ(screen.text(28, 27, 6), "      ") << "readme.txt does not match";
        EXPECT_EQ(screen.text(47, 27, 2), "C:");
    });
    screen.esc();
    EXPECT_EQ(run_dialog(name, dir), 0);
}

TEST_F(FileDialogTest, ALongStartNameIsCutToTheEntry) {
    char name[102];
    // Fills the caller's buffer completely: 101 letters and the terminator. The entry keeps 15 of
    // them, and those are what the choice hands back.
    std::memset(name, 'n', 101);
    name[101] = 0;
    char dir[101] = "";
    screen.tab();
    screen.enter(); // "nnn..." does not exist: chosen
    EXPECT_EQ(run_dialog(name, dir), 1);
    EXPECT_EQ(std::string(name), std::string(15, 'n'));
}

// A directory whose name the caller's buffer cannot hold: the choice is not handed back
// cut, the dialog stays open.
TEST_F(FileDialogTest, AChoiceInADirectoryTooDeepToHandBackIsRefused) {
    const std::string step(20, 'd');
    // Four names of 20 and three separators make 83 characters, which fit the 101-byte buffer as a
    // relative path. The full path adds the scratch directory in front and passes the 100
    // characters the buffer can take.
    const std::string deep = step + "/" + step + "/" + step + "/" + step;
    scratch.make_dir(deep);
    char name[102] = "";
    char dir[101];
    std::snprintf(dir, sizeof dir, "%s", deep.c_str());
    const std::string start = dir;
    // Guards the premise of the test. Inside a lambda, a failed ASSERT leaves only the lambda, and
    // the script goes on.
    screen.call([&] { ASSERT_GT(current_dir().size(), 100u); });
    screen.tab();
    screen.type("x.def");
    screen.enter();
    screen.call([&] { EXPECT_EQ(screen.char_at(25, 16), 0xC9) << "still open"; });
    screen.esc();
    EXPECT_EQ(run_dialog(name, dir), 0);
    EXPECT_STREQ(name, "");
    EXPECT_EQ(std::string(dir), start);
    EXPECT_EQ(current_dir(), root);
}

TEST_F(FileDialogTest, TheSameDialogOpensAgainWithNoPartFocused) {
    FILE_TEXT dialog;
    char name[102] = "";
    char dir[101] = "";
    screen.tab();
    // Leaving the entry by Tab does not apply the pattern, and Esc forgets it. The second opening
    // therefore lists "readme.txt" again, under "*.*".
    screen.type("*.def");
    screen.tab(); // Ok: the entry loses the focus without confirming
    screen.tab();
    screen.tab(); // the file list
    screen.esc();
    boolean first = 1;
    run([&] { first = dialog.open(name, "*.*", dir, 5, 5); });
    EXPECT_EQ(first, 0);
    EXPECT_FALSE(platform::cursor_visible());
    EXPECT_EQ(dialog.file_list->count(), 0) << "the lists are emptied when it closes";
    EXPECT_EQ(dialog.name_field->has_focus + dialog.file_list->has_focus, 0);

    // A second script, queued after the first run has ended. With the window at (10, 8) the list
    // starts in row 14, so the sixth entry, "readme.txt", is in row 19.
    screen.call([&] {
        EXPECT_EQ(screen.char_at(10, 8), 0xC9) << "at its new place";
        EXPECT_EQ(screen.text(13, 10, 6), pad("", 6)) << "the first text again";
        EXPECT_EQ(screen.text(13, 19, 10), pad("readme.txt", 10));
    });
    screen.tab();
    screen.type("b.def");
    screen.enter();
    boolean second = 0;
    run([&] { second = dialog.open(name, "*.*", dir, 10, 8); });
    EXPECT_EQ(second, 1);
    EXPECT_STREQ(name, "b.def");
    EXPECT_FALSE(platform::cursor_visible());
    EXPECT_EQ(screen.char_at(5, 5), ' ') << "the first place is clean";
    EXPECT_EQ(screen.char_at(10, 8), ' ') << "and so is the second";
}

} // namespace
