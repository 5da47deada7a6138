// MAGIC.DEF read for the command line: what cannot be loaded and why, what an export
// cannot carry, the listing of show and the problems of check.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interchange/listing.h"
#include "magicdef_bytes.h"

namespace {

using cli_test::file_of;
using cli_test::le32;
using cli_test::MagicDefTest;
using cli_test::Record;

// Builds small files byte by byte from Record, writes them through put into the fixture's scratch
// directory, loads them and compares the exact wording that comes back. Loading comes first in
// these tests: the refusal, the listing and the problem list are computed from the MagicDefFile
// that load_magicdef filled. GoogleTest makes a new fixture for each test, so tests share no
// state, while the cases inside one test overwrite the same MAGIC.DEF. Offsets in the expected
// texts follow from a 4-byte count and 62-byte records, so record n starts at byte 4 + 62 * (n -
// 1).
class ListingTest : public MagicDefTest {};

// The count is judged before the length: 300 over a single record is refused as a count, while 2
// over one and a half records is cut short, at 4 + 62 + 40 = 106 of 4 + 2 * 62 = 128 bytes. Only
// the first two bytes give the count, little-endian and signed, so FF FF reads as -1 and the
// letters PN (50 4E) as 0x4E50 = 20048.
TEST_F(ListingTest, FilesTheEditorCannotLoadSayWhy) {
    const std::string one = Record().bytes();
    const struct {
        std::string bytes;
        std::string reason;
    } cases[] = {
        {"", "cut short at byte 0 of 4"},
        {std::string("\x01\x00", 2), "cut short at byte 2 of 4"},
        {le32(2) + one + one.substr(0, 40), "cut short at byte 106 of 128"},
        {le32(1) + one.substr(0, 10), "cut short at byte 14 of 66"},
        {le32(300) + one, "count 300 that the file cannot hold"},
        {le32(0xFFFFFFFF) + one, "count -1 that the file cannot hold"},
        {"PNG\r\n\x1a\n and more bytes of a picture", "count 20048 that the file cannot hold"},
    };
    for (const auto& c : cases) {
        MagicDefFile file;
        std::string reason;
        // The temporary string from put lives until the end of the full expression, so the pointer
        // from c_str stays valid during the load.
        EXPECT_FALSE(load_magicdef(put(c.bytes).c_str(), file, reason)) << c.reason;
        EXPECT_EQ(reason, c.reason);
        // A refused load must leave an empty table, not the records read before the cut.
        EXPECT_EQ(file.table.num_records, 0);
    }
    MagicDefFile file;
    std::string reason;
    EXPECT_FALSE(load_magicdef(dir.file("missing.def").c_str(), file, reason));
    EXPECT_EQ(reason, "not found");
    // A directory exists but cannot be read as a file, so it needs a reason of its own, apart from
    // the one for a missing path.
    dir.make_dir("ARENA2");
    EXPECT_FALSE(load_magicdef(dir.file("ARENA2").c_str(), file, reason));
    EXPECT_EQ(reason, "a directory");
}

TEST_F(ListingTest, FileNamesAreMatchedAsTheGamesAre) {
    put(file_of({Record()}), "ARENA2/MAGIC.DEF");
    MagicDefFile file;
    std::string reason;
    // The file was written as ARENA2/MAGIC.DEF; the path asked for differs in case and has a
    // backslash as its separator, and must still find it on a case-sensitive file system.
    EXPECT_TRUE(load_magicdef((dir.path() + "/arena2\\magic.def").c_str(), file, reason)) << reason;
    EXPECT_EQ(file.table.num_records, 1);
}

// An empty refusal means the export may go ahead. The last case still loads as one record, because
// its first two bytes are 01 00; the other two are also 01 00 where a count of 1 would have zeros,
// and that difference would be lost.
TEST_F(ListingTest, ExportRefusesWhatTheJsonCannotCarry) {
    const std::string good = file_of({Record()});
    const struct {
        std::string bytes;
        std::string refusal;
    } cases[] = {
        {good, ""},
        {good + "tail", "4 bytes after the last record, which the JSON cannot carry"},
        {le32(0x00010001) + Record().bytes(),
         "count bytes 01 00 01 00, of which the JSON carries the first two only"},
    };
    for (const auto& c : cases) {
        MagicDefFile file;
        load(c.bytes, file);
        EXPECT_EQ(export_refusal(file), c.refusal);
    }
}

TEST_F(ListingTest, ShowNamesEveryValueWithItsCodes) {
    Record known; // "Katana of Flame", a katana of Daedric with two enchantments
    // The low byte of a slot is the enchantment's type and the high byte its subtype: 0x0E02 is
    // listed as (2, 14).
    known.slots[0] = 0x0E02;
    known.slots[1] = 0x0004;
    // Uses are signed in the listing, so 0xFFFF shows as -1.
    known.uses = 0xFFFF;
    known.unknown = 0x80000001;
    Record odd;
    // The explicit length 9 keeps the NUL and the text after it; without it the string would end
    // at four characters. Byte 0x82 is é in code page 437 and is listed as UTF-8. The NUL sits at
    // position 4, so 32 - 4 = 28 bytes are listed behind the name.
    odd.name_bytes = std::string("Caf\x82\0junk", 9);
    odd.magic_type = 12;
    odd.group = 40;
    odd.subgroup = 3;
    // Type 0x15 = 21 with subtype 3 has no name, so the listing shows both codes as one 32-bit
    // value, subtype in the upper half: 0x00030015.
    odd.slots[0] = 0x0315;
    // Record's default has an enchantment in this slot; it is emptied here so that the unknown one
    // stands alone.
    odd.slots[1] = 0xFFFF;
    odd.material = 12;
    MagicDefFile file;
    load(file_of({known, odd}) + std::string("\x01\x02\x03", 3), file);
    const std::string expected = "Records: 2\n"
                                 "\n"
                                 "Record 1 (index 4)\n"
                                 "  Name: Katana of Flame\n"
                                 "  Magic Type: Regular (0)\n"
                                 "  Type: Katana (3, 8)\n"
                                 "  Uses: -1\n"
                                 "  Material: Daedric (9)\n"
                                 "  Unknown: 0x80000001\n"
                                 "  Enchantment 1: Cast Strikes: Fireball (2, 14)\n"
                                 "  Enchantment 2: Potent vs Undead (4, 0)\n"
                                 "  Enchantment 3: <none> (-1, -1)\n"
                                 "  Enchantment 4: <none> (-1, -1)\n"
                                 "  Enchantment 5: <none> (-1, -1)\n"
                                 "  Enchantment 6: <none> (-1, -1)\n"
                                 "  Enchantment 7: <none> (-1, -1)\n"
                                 "  Enchantment 8: <none> (-1, -1)\n"
                                 "  Enchantment 9: <none> (-1, -1)\n"
                                 "  Enchantment 10: <none> (-1, -1)\n"
                                 "\n"
                                 "Record 2 (index 66)\n"
                                 "  Name: Café\n"
                                 "  Behind the name: 00 6A 75 6E 6B 00 00 00 00 00 00 00 00 00 "
                                 "00 00 00 00 00 00 00 00 00 00 00 00 00 00\n"
                                 "  Magic Type: ? 0x0C (12)\n"
                                 "  Type: ? 0x28 0x03 (40, 3)\n"
                                 "  Uses: 0\n"
                                 "  Material: ? 0x0C (12)\n"
                                 "  Unknown: 0x00000000\n"
                                 "  Enchantment 1: ?? 0x00030015 (21, 3)\n"
                                 "  Enchantment 2: <none> (-1, -1)\n"
                                 "  Enchantment 3: <none> (-1, -1)\n"
                                 "  Enchantment 4: <none> (-1, -1)\n"
                                 "  Enchantment 5: <none> (-1, -1)\n"
                                 "  Enchantment 6: <none> (-1, -1)\n"
                                 "  Enchantment 7: <none> (-1, -1)\n"
                                 "  Enchantment 8: <none> (-1, -1)\n"
                                 "  Enchantment 9: <none> (-1, -1)\n"
                                 "  Enchantment 10: <none> (-1, -1)\n"
                                 "\n"
                                 "After the last record: 3 bytes\n"
                                 "  01 02 03\n";
    // The whole text is compared, so a change of spacing, order or wording in the listing has to
    // be made in the expected string too.
    EXPECT_EQ(show_listing(file), expected);
}

TEST_F(ListingTest, ShowNamesArtifactsAndWildcardRows) {
    Record r;
    r.name = "Ebony Blade";
    r.magic_type = 1;
    r.group = 5;
    r.subgroup = 22;
    r.slots[0] = 0x16FF; // the power (-1, 22)
    r.slots[1] = 0x050B; // Feather Weight matches every subtype of type 11
    r.material = 7;
    MagicDefFile file;
    load(le32(0x00000001) + r.bytes(), file);
    const std::string listing = show_listing(file);
    EXPECT_NE(listing.find("  Magic Type: Artifact (1)\n"), std::string::npos) << listing;
    // The two leading spaces keep this from matching inside the "Magic Type" line.
    EXPECT_NE(listing.find("  Type: Ebony Blade (5, 22)\n"), std::string::npos);
    EXPECT_NE(listing.find("  Material: Ebony (7)\n"), std::string::npos);
    EXPECT_NE(listing.find("  Enchantment 1: Ebony Blade (-1, 22)\n"), std::string::npos);
    EXPECT_NE(listing.find("  Enchantment 2: Feather Weight (11, 5)\n"), std::string::npos);
}

TEST_F(ListingTest, CheckListsWhatALoaderMeetsOrKeeps) {
    Record clean;
    Record full;
    // 26 letters and 6 digits fill the 32 bytes exactly, leaving no room for a NUL.
    full.name_bytes = "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345";
    Record odd;
    // Magic type 3 and material 10 are the first values past their tables, which end at 2 and 9.
    odd.magic_type = 3;
    odd.group = 40;
    odd.subgroup = 3;
    odd.material = 10;
    // Slots count from 0 here and enchantments from 1 in the messages, so this is reported as
    // enchantment 3.
    odd.slots[2] = 0x0315;
    const struct {
        std::string bytes;
        std::vector<std::string> problems;
    } cases[] = {
        {file_of({clean, clean}), {}},
        {file_of({}), {}},
        {file_of({clean}) + "xy",
         {"2 bytes after the last record (from byte 66), which the editor drops when it saves"}},
        {le32(0x00020001) + clean.bytes(),
         {"count bytes 01 00 02 00: the editor reads the count 1 from the first two and writes "
          "the others as the sign extension"}},
        {file_of({clean, full}),
         {"record 2 (index 66): the name has no NUL: all 32 bytes are its characters"}},
        {file_of({clean, clean, odd}),
         {"record 3 (index 128): magic type 3 is not in the table (0 to 2)",
          "record 3 (index 128): item type (40, 3) is not in the table",
          "record 3 (index 128): material 10 is not in the table (0 to 9)",
          "record 3 (index 128): enchantment 3 (21, 3) is not in the table"}},
    };
    for (const auto& c : cases) {
        MagicDefFile file;
        load(c.bytes, file);
        // The vectors are compared in order, so the problems of a record must come as magic type,
        // item type, material, enchantment.
        EXPECT_EQ(check_problems(file), c.problems);
    }
}

TEST_F(ListingTest, TheLargestTableLoadsAndAnyTailIsCounted) {
    std::vector<Record> records(256);
    MagicDefFile file;
    // The tail starts at 4 + 256 * 62 = 15876. Its length is above 65535, so a 16-bit byte count
    // would give a wrong number in the three texts below.
    load(file_of(records) + std::string(100000, 'x'), file);
    EXPECT_EQ(file.table.num_records, 256);
    EXPECT_EQ(
        check_problems(file),
        std::vector<std::string>{"100000 bytes after the last record (from byte 15876), which "
                                 "the editor drops when it saves"});
    EXPECT_EQ(export_refusal(file),
              "100000 bytes after the last record, which the JSON cannot carry");
    EXPECT_NE(show_listing(file).find("After the last record: 100000 bytes\n"), std::string::npos);
}

} // namespace
