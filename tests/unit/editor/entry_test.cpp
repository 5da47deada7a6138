// The whole program, run in a child process on the script screen: the load failure, the
// report, the exit statuses, the log, and what reaches the file.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>

#include "editor_fixture.h"
#include "interchange/json.h"
#include "platform/machine/backend.h"
#include "restricted.h"
#include "scratch_dir.h"

namespace {

// One record of MAGIC.DEF as the file holds it.
std::string record_bytes(const std::string& record_name, uint8_t magic, int8_t group,
                         int8_t subgroup, uint16_t slot0, int16_t uses, uint32_t unknown,
                         uint8_t material) {
    std::string r(62, '\0');
    r.replace(0, record_name.size(), record_name);
    r[32] = char(magic);
    r[33] = char(group);
    r[34] = char(subgroup);
    for (int i = 0; i < 10; ++i) {
        const uint16_t slot = i == 0 ? slot0 : 0xFFFF;
        r[35 + 2 * i] = char(slot & 0xFF);
        r[36 + 2 * i] = char(slot >> 8);
    }
    r[55] = char(uint16_t(uses) & 0xFF);
    r[56] = char(uint16_t(uses) >> 8);
    for (int i = 0; i < 4; ++i)
        r[57 + i] = char(unknown >> (8 * i));
    r[61] = char(material);
    return r;
}

std::string file_of(const std::string& records, int count) {
    return std::string(1, char(count)) + std::string("\0\0\0", 3) + records;
}

class EntryTest : public EditorTest {
  protected:
    ScratchDir game;
    std::string original;

    // The program starts on the standard screen; the form is already built, which the
    // entry's own call of zarquel_init takes as it comes.
    EntryTest() { platform::set_text_mode(platform::kStandardRows); }

    // A game directory as the game ships it: ARENA2\MAGIC.DEF in capitals.
    void install() {
        // The name field's neighbours behind the terminator are kept as they are.
        std::string first = record_bytes("Katana of Flame", 0, 3, 8, 0x0E02, 0, 0, 9);
        first[20] = 'Z';
        original = file_of(first + record_bytes("Mystery", 2, 40, 3, 0x0315, 5, 0x80000001, 12), 2);
        game.write("ARENA2/MAGIC.DEF", original);
    }

    std::string on_disk() const { return read_whole_file(game.file("ARENA2/MAGIC.DEF")); }

    // Leaves with Alt+X once all queued so far is taken, running the program over it.
    ChildResult run_to_exit(const char* path = nullptr) {
        settle();
        alt_x();
        return run_program(path);
    }

    // Types `text` behind the end of the shown record's name.
    void type_behind_name(const char* text) {
        screen.click(48, 5);
        screen.type(text);
        settle();
    }

    // Runs the program in a child over the script queued so far: on the game's file, or
    // on `path` named on the command line, its standard error in with its output.
    ChildResult run_program(const char* path = nullptr) {
        const std::string where = game.path();
        return run_in_child([where, path] {
            if (chdir(where.c_str()) != 0) std::exit(97);
            if (dup2(1, 2) < 0) std::exit(98);
            const int status = zarquel_main(path);
            std::fflush(stderr);
            std::printf("rows=%d\n", platform::text_mode_rows());
            std::exit(status);
        });
    }

    // The installed file as export writes its JSON.
    std::string exported() const {
        MAGICDEF_TYPE table;
        EXPECT_TRUE(
            table.load_image(reinterpret_cast<const uint8_t*>(original.data()), original.size()));
        return export_json(table);
    }
};

// The engine's JSON laid out as a file may be: a byte order mark, CR LF, no line end last.
std::string laid_out(std::string text, const bool bom, const bool crlf, const bool final_newline) {
    if (!final_newline) text.pop_back();
    std::string out = bom ? "\xEF\xBB\xBF" : "";
    for (const char ch : text) {
        if (ch == '\n' && crlf) out += '\r';
        out += ch;
    }
    return out;
}

const std::regex report("Finished Zarquel v0\\.0b: by the Zarquel developers, see README\\.md\n"
                        "   Initial / Final Memory = [0-9]+ / [0-9]+ bytes\n"
                        "   FarHeapCheck\\(\\) = -?[0-9]+\n"
                        "rows=25\n");

TEST_F(EntryTest, WithoutTheFileTwoLinesAndStatusZero) {
    const ChildResult r = run_program();
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "\nError: Couldn't load file MAGIC.DEF. Make sure Zarquel is in the\n"
                     "       root Daggerfall directory.\n"
                     "       Reason: not found\n\n"
                     "rows=25\n");
    const std::string log = read_whole_file(game.file("zarquel.log"));
    EXPECT_NE(log.find("Attempting to open file 'arena2\\magic.def' in mode 'rb'"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("     Could not load file arena2\\magic.def: not found (No such file or "
                       "directory)"),
              std::string::npos)
        << log;
}

struct Refused {
    const char* what;
    std::string bytes;
    const char* reason;
};

// A file that was found and refused gets the same two lines, and the reason below them
// and in the log; nothing is written, the file least of all.
TEST_F(EntryTest, ARefusedFileSaysWhyAndStaysAsItWas) {
    const Refused cases[] = {
        {"cut", file_of("Katana", 1), "cut short at byte 10 of 66"},
        {"negative count", std::string(4, '\xFF') + std::string(62, 'x'),
         "count -1 that the file cannot hold"},
        {"too many", std::string("\x01\x02\0\0", 4), "count 513 that the file cannot hold"},
    };
    for (const Refused& c : cases) {
        game.write("ARENA2/MAGIC.DEF", c.bytes);
        const ChildResult r = run_program();
        EXPECT_EQ(r.status, 0) << c.what;
        EXPECT_EQ(r.out, std::string("\nError: Couldn't load file MAGIC.DEF. Make sure Zarquel is "
                                     "in the\n       root Daggerfall directory.\n       Reason: ") +
                             c.reason + "\n\nrows=25\n")
            << c.what;
        EXPECT_EQ(on_disk(), c.bytes) << c.what;
        const std::string log = read_whole_file(game.file("zarquel.log"));
        EXPECT_NE(log.find(std::string("     Could not load file arena2\\magic.def: ") + c.reason),
                  std::string::npos)
            << log;
    }
}

TEST_F(EntryTest, ADirectoryInPlaceOfTheFileSaysSo) {
    game.make_dir("ARENA2/MAGIC.DEF");
    const ChildResult r = run_program();
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("root Daggerfall directory.\n       Reason: a directory\n\n"),
              std::string::npos)
        << r.out;
}

TEST_F(EntryTest, ExitAtOnceReportsAndLeavesTheFile) {
    install();
    screen.call([] {
        EXPECT_EQ(platform::text_mode_rows(), 50); // (checked in the child, reported below)
        if (platform::text_mode_rows() != 50 || current_record != 0) std::exit(96);
    });
    alt_x();
    const ChildResult r = run_program();
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(std::regex_match(r.out, report)) << r.out;
    EXPECT_EQ(on_disk(), original);
    const std::string log = read_whole_file(game.file("zarquel.log"));
    EXPECT_EQ(log.find(" - Opened Log File zarquel.log on "), 11u) << log;
    EXPECT_NE(log.find("Closing log file..."), std::string::npos) << log;
}

TEST_F(EntryTest, EditsAreLostWithoutSave) {
    install();
    screen.click(20, 5);
    screen.type("Lost");
    settle();
    pgup();
    screen.click(33, 7);
    down();
    screen.enter();
    settle();
    alt_x();
    const ChildResult r = run_program();
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(on_disk(), original);
}

TEST_F(EntryTest, SavedEditsReachTheFileAndNothingElseChanges) {
    install();
    screen.click(48, 5); // behind the name's end
    screen.type("!");
    settle();
    pgup(); // to "Mystery", whose type, material and slot the form cannot name
    settle();
    alt_s();
    screen.enter();
    settle();
    alt_x();
    const ChildResult r = run_program();
    EXPECT_EQ(r.status, 1);
    std::string expected = original;
    expected[4 + 15] = '!'; // "Katana of Flame!", the terminator after it, 'Z' kept
    EXPECT_EQ(on_disk(), expected);
}

// The first save keeps the file as it was loaded beside it; the second leaves that alone.
TEST_F(EntryTest, FirstSaveKeepsTheFileAsLoaded) {
    install();
    for (const char* text : {"!", "?"}) {
        type_behind_name(text);
        alt_s();
        screen.enter();
    }
    EXPECT_EQ(run_to_exit().status, 1);
    EXPECT_EQ(read_whole_file(game.file("ARENA2/MAGIC.DEF.bak")), original);
    EXPECT_EQ(on_disk().substr(4, 17), "Katana of Flame!?");
}

// Bytes a save does not write back are told in a box of our own over the form, before
// anything can be saved, and in the log; the load's own messages and the form stay.
TEST_F(EntryTest, BytesASaveDropsAreToldBeforeTheFirstTurn) {
    install();
    std::string odd = original + "tail";
    odd[2] = 1; // count bytes 02 00 01 00
    game.write("ARENA2/MAGIC.DEF", odd);
    screen.call([this] { std::printf("%s", screen_text().c_str()); });
    screen.enter();
    settle();
    alt_s();
    screen.enter();
    settle();
    const ChildResult r = run_to_exit();
    EXPECT_EQ(r.status, 1);
    const std::string shown = r.out.substr(0, r.out.find("Finished"));
    for (const char* line :
         {"Name:  Katana of Flame", "File Warning", "MAGIC.DEF holds 4 bytes after its 2 records,",
          "which a save does not write back.",
          "The record count of MAGIC.DEF has bytes beyond the two",
          "the editor reads, which a save writes as zeros.",
          "The first save keeps the whole file in MAGIC.DEF.bak."})
        EXPECT_NE(shown.find(line), std::string::npos) << line << "\n" << shown;
    EXPECT_EQ(on_disk(), original);
    EXPECT_EQ(read_whole_file(game.file("ARENA2/MAGIC.DEF.bak")), odd);
    const std::string log = read_whole_file(game.file("zarquel.log"));
    EXPECT_NE(log.find("     arena2\\magic.def: 4 bytes after the last record (from byte 128)"),
              std::string::npos)
        << log;
}

struct Layout {
    const char* what;
    bool bom, crlf, final_newline;
};

const Layout layouts[] = {
    {"as exported", false, false, true},
    {"with a byte order mark and CR LF", true, true, true},
    {"without a line end last", false, false, false},
    {"CR LF, without a line end last", false, true, false},
};

// The engine's JSON opens in the form as a MAGIC.DEF does, by its content whatever its
// name (the game's own file included), with no "File Warning"; a save writes it back as
// the JSON it is, laid out as it was, the one edit in it, and keeps it as loaded beside
// it as the first save of a MAGIC.DEF does.
TEST_F(EntryTest, AJsonOpensInTheFormAndSavesInItsOwnLayout) {
    install();
    const std::string exported_text = exported();
    for (const Layout& l : layouts) {
        for (const char* path : {static_cast<const char*>(nullptr), "mod.json"}) {
            const std::string file = path ? path : "ARENA2/MAGIC.DEF";
            const std::string loaded = laid_out(exported_text, l.bom, l.crlf, l.final_newline);
            std::filesystem::remove(game.file(file + ".bak"));
            std::filesystem::remove(game.file(file + ".orig"));
            game.write(file, loaded);
            screen.call([this] { std::printf("%s", screen_text().c_str()); });
            type_behind_name("!");
            alt_s();
            screen.call([this] { std::printf("%s", screen_text().c_str()); });
            screen.enter();
            const ChildResult r = run_to_exit(path);
            EXPECT_EQ(r.status, 1) << l.what << " " << file;
            const std::string shown = r.out.substr(0, r.out.find("Finished"));
            for (const char* line : {"Name:  Katana of Flame", "Record   1 of   2",
                                     "File MAGIC.DEF was successfully saved"})
                EXPECT_NE(shown.find(line), std::string::npos) << line << "\n" << shown;
            EXPECT_EQ(shown.find("File Warning"), std::string::npos) << shown;

            std::string edited = exported_text;
            const std::string name = "\"Katana of Flame\"";
            edited.replace(edited.find(name), name.size(), "\"Katana of Flame!\"");
            EXPECT_EQ(read_whole_file(game.file(file)),
                      laid_out(edited, l.bom, l.crlf, l.final_newline))
                << l.what << " " << file;
            EXPECT_EQ(read_whole_file(game.file(file + ".bak")), loaded) << l.what;
            EXPECT_EQ(read_whole_file(game.file(file + ".orig")), loaded) << l.what;
        }
    }
}

// A JSON that does not fit a table is refused as import refuses it, with the line and the
// column, in the place of the load failure's reason; the screen is never taken, nothing
// is written, and the log says it too.
TEST_F(EntryTest, AJsonThatDoesNotFitIsRefusedWithItsPlace) {
    const std::string bad = "[\n  {\n    \"name\": \"x\"\n  },\n]\n";
    const std::string what = "malformed JSON: syntax error while parsing value - unexpected "
                             "']'; expected '[', '{', or a literal";
    game.write("ARENA2/MAGIC.DEF", bad);
    game.write("bad.json", bad);

    ChildResult r = run_program("bad.json");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "zarquel: bad.json:5:1: " + what + "\nrows=25\n");
    r = run_program();
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "\nError: Couldn't load file MAGIC.DEF. Make sure Zarquel is in the\n"
                     "       root Daggerfall directory.\n"
                     "       Reason: ARENA2/MAGIC.DEF:5:1: " +
                         what + "\n\nrows=25\n");

    EXPECT_EQ(read_whole_file(game.file("bad.json")), bad);
    EXPECT_EQ(on_disk(), bad);
    EXPECT_FALSE(std::filesystem::exists(game.file("ARENA2/MAGIC.DEF.bak")));
    const std::string log = read_whole_file(game.file("zarquel.log"));
    EXPECT_NE(log.find("     Could not load file arena2\\magic.def: 5:1: " + what),
              std::string::npos)
        << log;
}

// Saving on a read-only mount: the dialog names the reason, the file stays.
TEST_F(EntryTest, SaveOnAReadOnlyMountSaysWhy) {
    install();
    type_behind_name("!");
    alt_s();
    screen.call([this] { std::printf("%s", screen_text().c_str()); }); // the dialog, to look at

    screen.enter();
    settle();
    alt_x();
    const std::string where = game.path();
    const std::string arena = game.file("ARENA2");
    const ChildResult r = with_private_mounts([&] { return bind_read_only(arena); },
                                              [&] {
                                                  if (chdir(where.c_str()) != 0) std::exit(97);
                                                  std::exit(zarquel_main());
                                              });
    if (r.status == kNoPrivateMounts) GTEST_SKIP() << "no private mounts on this system";
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("Couldn't save DEF file!"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("   File not open or was not found"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("   read-only file system"), std::string::npos) << r.out;
    EXPECT_EQ(on_disk(), original);
    const std::string log = read_whole_file(game.file("zarquel.log"));
    EXPECT_NE(log.find("     Failed to write file arena2\\magic.def: read-only file system "
                       "(Read-only file system)"),
              std::string::npos)
        << log;
}

TEST_F(EntryTest, InterruptEndsAsTheExitCommandWould) {
    install();
    screen.click(20, 5);
    screen.type("Lost");
    screen.call([] { platform::quit_requested(); });
    const ChildResult r = run_program();
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.status, 1);
    // The report, and no "rows=" line: the program ended inside the loop.
    EXPECT_TRUE(std::regex_match(r.out + "rows=25\n", report)) << r.out;
    EXPECT_EQ(on_disk(), original);
}

} // namespace
