// The magic definition file: the table operations, the file layout, damaged files, and a
// save that never costs the user the file it replaces.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "dagfile/dagfile.h"
#include "platform/dos.h"
#include "scratch_dir.h"

namespace {

// Builds magic definition files byte by byte, runs them through a real table in a scratch
// directory and compares the result with the same bytes. RecordBytes and file_of give the expected
// file contents without using the loader or saver, so a mistake shared by load and save still
// shows. The fixture holds one directory and one table per test; load_bytes feeds them, saved and
// entries look at the disk afterwards, and expect_empty and fill check or prepare the table.
// Operations report through their return value and the shared df_err_code, which is read before
// the next operation can change it.
std::string le32(uint32_t v) {
    std::string s;
    for (int i = 0; i < 4; ++i)
        s += static_cast<char>(v >> (8 * i));
    return s;
}

// Low byte first, so 0x16FF becomes FF 16. The braces make a string of two characters; parentheses
// would choose the constructor taking a repeat count and a character.
std::string le16(uint16_t v) {
    return {static_cast<char>(v), static_cast<char>(v >> 8)};
}

// One record as the file holds it.
struct RecordBytes {
    std::string name = "Record"; // padded with zeros to 32 bytes
    uint8_t magic_type = 1;
    // Signed bytes: a group of -3 is written as FD and a subgroup of -128 as 80.
    int8_t group = 3, subgroup = 8;
    // Each slot has the type in its low byte and the subtype in its high byte, so 0x5E00 is type 0
    // with subtype 94. The first and the last slot are both filled, so a loader that stops short
    // of the tenth is noticed.
    uint16_t slots[10] = {0x5E00, 0x16FF, 0xFFFF, 0xFFFF, 0xFFFF,
                          0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0x0315};
    uint16_t uses = 0x1234;
    uint32_t unknown = 0x89ABCDEF;
    uint8_t material = 7;

    // Fields follow each other without padding: name at 0, the three single bytes at 32 to 34,
    // slots at 35, uses at 55, unknown at 57 and material at 61. That makes 62 bytes, the record
    // size that other tests use in their offsets and file sizes.
    std::string bytes() const {
        std::string s = name.substr(0, 32);
        s.resize(32, '\0');
        s += static_cast<char>(magic_type);
        s += static_cast<char>(group);
        s += static_cast<char>(subgroup);
        for (uint16_t slot : slots)
            s += le16(slot);
        s += le16(uses) + le32(unknown);
        s += static_cast<char>(material);
        return s;
    }
};

// A file of `count` records named "Record 0", "Record 1" ..., behind a count field.
std::string file_of(int count, uint32_t count_field) {
    // The count field is independent of the records that follow, so a test can announce more or
    // fewer than the file holds.
    std::string s = le32(count_field);
    for (int i = 0; i < count; ++i) {
        RecordBytes r;
        r.name = "Record " + std::to_string(i);
        // The number goes into uses as well as the name, so records that are swapped or read from
        // a wrong offset differ in more than one field.
        r.uses = static_cast<uint16_t>(i);
        s += r.bytes();
    }
    return s;
}
std::string file_of(int count) {
    return file_of(count, static_cast<uint32_t>(count));
}

class MagicDefTest : public ::testing::Test {
  protected:
    // The injected failure is set through a free function and not held by the fixture. Clearing it
    // here keeps it out of the next test even when a test returns early.
    void TearDown() override { platform::clear_write_failure(); }

    // Writes `bytes` as MAGIC.DEF in the scratch directory and loads it.
    boolean load_bytes(const std::string& bytes) {
        // The table is not emptied first, so a second call in one test also checks that load
        // replaces what an earlier load left.
        dir.write("MAGIC.DEF", bytes);
        return table.load(path().c_str());
    }
    std::string path() const { return dir.file("MAGIC.DEF"); }
    std::string saved() const { return read_whole_file(path()); }
    // Hidden files are included, which matters because a leftover temporary copy has a name that
    // starts with a dot. The set makes the comparison independent of directory order; a directory
    // that cannot be opened gives an empty set.
    std::set<std::string> entries() const {
        std::set<std::string> names;
        if (DIR* d = opendir(dir.path().c_str())) {
            while (const dirent* e = readdir(d))
                if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, ".."))
                    names.insert(e->d_name);
            closedir(d);
        }
        return names;
    }
    // All slots are checked and not just those below num_records, so a stale pointer behind a zero
    // count is found.
    void expect_empty() const {
        EXPECT_EQ(table.num_records, 0);
        for (int i = 0; i < MAGICDEF_SLOTS; ++i)
            EXPECT_EQ(table.records[i], nullptr) << i;
    }
    // Appends by inserting at the current count, so records already in the table keep their
    // positions. A failed ASSERT leaves only this helper; the calling test goes on.
    void fill(int count) {
        for (int i = 0; i < count; ++i)
            ASSERT_TRUE(table.add_record(table.num_records));
    }

    ScratchDir dir;
    MAGICDEF_TYPE table;
};

TEST(MagicDefErrors, ElevenMessages) {
    const char* expected[] = {
        "No error",
        "File not open or was not found",
        "Invalid record size received",
        "Read past End-of-File",
        "Failed writing data to file",
        "No data to save, NULL pointers found",
        "Invalid record position received",
        "Too much unknown data in file",
        "Exceeded maximum number of allowed records",
        "Input exceeded the maximum of 64kb",
        "File is not an AMD type",
    };
    // Must come before the loop: with a larger DF_ERR_COUNT the loop would read past the end of
    // expected.
    ASSERT_EQ(std::size(expected), static_cast<size_t>(DF_ERR_COUNT));
    for (int i = 0; i < DF_ERR_COUNT; ++i)
        EXPECT_STREQ(df_err_msg[i], expected[i]) << i;
}

// The five operations keep their places in the virtual table (the slot number is what a
// pointer to a virtual member holds in the C++ ABI of g++ and clang: 1 + 8 * slot).
TEST(MagicDefLayout, VirtualOperationsInOrder) {
    // A generic lambda, because each member pointer passed in has its own type. Only the first
    // word is copied, as a member pointer in this ABI also carries an adjustment for this. With
    // 8-byte pointers a raw value of 1 gives slot 0 and 33 gives slot 4.
    const auto slot = [](auto member) {
        ptrdiff_t raw;
        static_assert(sizeof member >= sizeof raw);
        std::memcpy(&raw, &member, sizeof raw);
        return static_cast<long>((raw - 1) / static_cast<ptrdiff_t>(sizeof(void*)));
    };
    EXPECT_EQ(slot(&MAGICDEF_TYPE::destroy), 0);
    EXPECT_EQ(slot(&MAGICDEF_TYPE::add_record), 1);
    EXPECT_EQ(slot(&MAGICDEF_TYPE::del_record), 2);
    EXPECT_EQ(slot(&MAGICDEF_TYPE::load), 3);
    EXPECT_EQ(slot(&MAGICDEF_TYPE::save), 4);
}

TEST(MagicDefLayout, SlotsPackTypeLowAndSubtypeHigh) {
    EXPECT_EQ(magicdef_pair_to_slot(enchantment_pair(0, 94)), 0x5E00);
    EXPECT_EQ(magicdef_pair_to_slot(enchantment_pair(-1, 22)), 0x16FF);
    EXPECT_EQ(magicdef_pair_to_slot(-1), 0xFFFF);
    EXPECT_EQ(magicdef_slot_to_pair(0x16FF), enchantment_pair(-1, 22));
    EXPECT_EQ(magicdef_slot_to_pair(0x0315), enchantment_pair(21, 3));
    EXPECT_EQ(magicdef_slot_to_pair(0xFFFF), -1);
    // Both halves are signed: FE in the low byte is type -2 and 80 in the high byte is subtype
    // -128. Without sign extension they would come out as 254 and 128.
    EXPECT_EQ(magicdef_slot_to_pair(0x80FE), enchantment_pair(-2, -128));
    EXPECT_EQ(find_enchantment(magicdef_slot_to_pair(0x16FF)), 347);
}

TEST_F(MagicDefTest, StartsEmpty) {
    expect_empty();
}

TEST_F(MagicDefTest, LoadsEveryFieldLittleEndian) {
    RecordBytes r;
    r.name = "Ring of Khajiit";
    r.group = -3;
    r.subgroup = -128;
    // The table holds uses as a signed 16-bit value, so these bytes must come back as -2.
    r.uses = 0xFFFE;
    ASSERT_TRUE(load_bytes(le32(1) + r.bytes()));
    EXPECT_EQ(df_err_code, 0);
    ASSERT_EQ(table.num_records, 1);
    const MAGICDEF_RECORD& rec = *table.records[0];
    EXPECT_STREQ(rec.name, "Ring of Khajiit");
    EXPECT_EQ(rec.magic_type, 1);
    EXPECT_EQ(rec.item_group, -3);
    EXPECT_EQ(rec.item_subgroup, -128);
    EXPECT_EQ(rec.enchantments[0], 0x5E00);
    EXPECT_EQ(rec.enchantments[1], 0x16FF);
    EXPECT_EQ(rec.enchantments[9], 0x0315);
    EXPECT_EQ(rec.uses, -2);
    EXPECT_EQ(rec.unknown, 0x89ABCDEFu);
    EXPECT_EQ(rec.material, 7);
    EXPECT_EQ(table.records[1], nullptr);
}

TEST_F(MagicDefTest, EmptyFileSavesFourZeroBytes) {
    ASSERT_TRUE(load_bytes(le32(0)));
    expect_empty();
    ASSERT_TRUE(table.save(path().c_str()));
    EXPECT_EQ(saved(), std::string(4, '\0'));
}

TEST_F(MagicDefTest, LoadThenSaveReproducesTheFile) {
    // 256 fills each slot and is the first count that needs a second byte, 00 01 00 00, so a count
    // handled as one byte would fail here.
    for (int count : {1, 3, 255, 256}) {
        const std::string bytes = file_of(count);
        ASSERT_TRUE(load_bytes(bytes)) << count;
        EXPECT_EQ(table.num_records, count);
        dir.write("MAGIC.DEF", ""); // the save must write everything anew
        ASSERT_TRUE(table.save(path().c_str()));
        EXPECT_EQ(saved(), bytes) << count;
    }
}

TEST_F(MagicDefTest, UpperCountBytesAndTrailingBytesAreNotKept) {
    // Only the low 16 bits count: 0x12340002 loads two records, and the save writes 02 00 00 00
    // and no tail.
    ASSERT_TRUE(load_bytes(file_of(2, 0x12340002) + "tail"));
    EXPECT_EQ(table.num_records, 2);
    ASSERT_TRUE(table.save(path().c_str()));
    EXPECT_EQ(saved(), file_of(2));
}

// A full 32-character name has no terminator; the bytes behind it are the next fields.
TEST_F(MagicDefTest, ThirtyTwoCharacterNameSurvivesWhole) {
    RecordBytes r;
    r.name = "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345";
    ASSERT_EQ(r.name.size(), 32u);
    const std::string bytes = le32(1) + r.bytes();
    ASSERT_TRUE(load_bytes(bytes));
    // The length is passed explicitly, since reading up to a terminator would run on into
    // magic_type. The check after it shows that load did not put a terminator over that next
    // field.
    EXPECT_EQ(std::string(table.records[0]->name, 32), r.name);
    EXPECT_EQ(table.records[0]->magic_type, 1);
    ASSERT_TRUE(table.save(path().c_str()));
    EXPECT_EQ(saved(), bytes);
}

// The count field in the file, the signed count the table must show for it, and the field a save
// must write back. For example, 0xABCD9000 keeps 0x9000, which is -28672, and returns as
// 0xFFFF9000.
struct NegativeCount {
    uint32_t field;
    int16_t num_records;
    uint32_t written;
};

// A count whose low 16 bits are negative holds no records and is written back
// sign-extended.
TEST_F(MagicDefTest, NegativeCountLoadsNoRecords) {
    const NegativeCount cases[] = {
        {0x00008000, -32768, 0xFFFF8000},
        {0x0000FFFF, -1, 0xFFFFFFFF},
        {0xABCD9000, -28672, 0xFFFF9000},
    };
    for (const NegativeCount& c : cases) {
        // substr(4) drops the count made by file_of, leaving three complete records behind the
        // negative one. The table therefore stays empty because of the count and not for lack of
        // data.
        ASSERT_TRUE(load_bytes(le32(c.field) + file_of(3).substr(4)));
        EXPECT_EQ(df_err_code, 0);
        EXPECT_EQ(table.num_records, c.num_records);
        for (int i = 0; i < MAGICDEF_SLOTS; ++i)
            ASSERT_EQ(table.records[i], nullptr);
        ASSERT_TRUE(table.save(path().c_str()));
        EXPECT_EQ(saved(), le32(c.written));
    }
}

// 256 slots hold at most 256 records; a larger count is refused before anything is read.
TEST_F(MagicDefTest, CountAboveTheSlotsIsRefused) {
    for (int count : {257, 300, 0x7FFF}) {
        // A good load comes first, so expect_empty below proves that a refused load also drops the
        // earlier records.
        ASSERT_TRUE(load_bytes(file_of(3)));
        // For 0x7FFF the file holds just 260 records. Code 8 is still expected and not the
        // end-of-file code 3, so the count has to be judged before the records are read.
        EXPECT_FALSE(load_bytes(file_of(count == 0x7FFF ? 260 : count, count))) << count;
        EXPECT_EQ(df_err_code, 8);
        expect_empty();
    }
}

// A file cut anywhere, in the count or inside any field of a record, is refused.
TEST_F(MagicDefTest, CutFileIsReadPastEndOfFile) {
    const std::string whole = file_of(3);
    // Offset 128, where the third and last record starts.
    const size_t record2 = 4 + 62 * 2;
    // The first three cuts fall in the count, and 14 falls in the first name. From record2 on they
    // fall between two records, one byte before the end of the name, before magic_type, before the
    // slots, in the middle of the eighth slot (35 + 14 + 1 = 50), before unknown, and before the
    // final material byte.
    const size_t cuts[] = {0,
                           1,
                           3,
                           4 + 10,
                           record2,
                           record2 + 31,
                           record2 + 32,
                           record2 + 35,
                           record2 + 50,
                           record2 + 57,
                           record2 + 61};
    for (size_t cut : cuts) {
        ASSERT_TRUE(load_bytes(file_of(1)));
        EXPECT_FALSE(load_bytes(whole.substr(0, cut))) << cut;
        EXPECT_EQ(df_err_code, 3) << cut;
        EXPECT_STREQ(df_err_msg[df_err_code], "Read past End-of-File");
        expect_empty();
    }
    // The uncut file loads straight after the failures, so a refused load leaves nothing that
    // blocks the next one.
    ASSERT_TRUE(load_bytes(whole));
    EXPECT_EQ(table.num_records, 3);
}

TEST_F(MagicDefTest, MissingFileLeavesTheTableEmpty) {
    ASSERT_TRUE(load_bytes(file_of(2)));
    // The two records loaded before must go even though there is no file to read: a failed open
    // empties the table too.
    EXPECT_FALSE(table.load(dir.file("NOPE.DEF").c_str()));
    EXPECT_EQ(df_err_code, 1);
    EXPECT_STREQ(df_err_msg[df_err_code], "File not open or was not found");
    expect_empty();
}

// The editor names the file the DOS way; the game ships it in capitals.
TEST_F(MagicDefTest, DosPathFindsTheGamesFile) {
    dir.write("ARENA2/MAGIC.DEF", file_of(2));
    // The path used below is relative, so both load and save have to run between enter and leave.
    dir.enter();
    EXPECT_TRUE(table.load("arena2\\magic.def"));
    EXPECT_EQ(table.num_records, 2);
    ASSERT_TRUE(table.add_record(2));
    EXPECT_TRUE(table.save("arena2\\magic.def"));
    dir.leave();
    EXPECT_EQ(read_whole_file(dir.file("ARENA2/MAGIC.DEF")).size(), 4u + 62 * 3);
    EXPECT_EQ(read_whole_file(dir.file("arena2/magic.def")), ""); // no second file
    EXPECT_EQ(entries(), std::set<std::string>{"ARENA2"});
}

TEST_F(MagicDefTest, NewRecordHasTheDefaultBytes) {
    ASSERT_TRUE(table.add_record(0));
    EXPECT_EQ(df_err_code, 0);
    ASSERT_TRUE(table.save(path().c_str()));
    std::string expected = le32(1) + "None" + std::string(28, '\0');
    // The length of 3 is needed because the first byte is zero and would otherwise end the text.
    // The parts are type 0, group 2 and subgroup 2, ten slots of FFFF, then seven zero bytes for
    // uses, unknown and material.
    expected += std::string("\x00\x02\x02", 3) + std::string(20, '\xFF') + std::string(7, '\0');
    EXPECT_EQ(saved(), expected);
    EXPECT_EQ(find_item(table.records[0]->item_group, table.records[0]->item_subgroup), 17);
}

// Records in the table beforehand, where to insert, whether that works, and the resulting
// df_err_code.
struct AddCase {
    int count;
    int16_t position;
    bool ok;
    int16_t code;
};

TEST_F(MagicDefTest, AddRecordBounds) {
    // Positions 0 to count are valid, count itself meaning append. Adding stops at 255 records,
    // one fewer than a file may load. With 255 records, position 256 gives 6 and not 8, so a bad
    // position is reported ahead of a full table.
    const AddCase cases[] = {
        {0, 0, true, 0},   {0, 1, false, 6},   {0, -1, false, 6},    {3, 3, true, 0},
        {3, 0, true, 0},   {3, 4, false, 6},   {3, -1, false, 6},    {254, 254, true, 0},
        {254, 0, true, 0}, {255, 0, false, 8}, {255, 255, false, 8}, {255, 256, false, 6},
    };
    for (const AddCase& c : cases) {
        table.destroy();
        fill(c.count);
        // Pointers are compared, not contents: an insert must move the existing records along by
        // one slot and a refused insert must leave each where it was.
        std::vector<MAGICDEF_RECORD*> before(table.records, table.records + MAGICDEF_SLOTS);
        // A value that no case expects, so a successful add has to set the code to 0 itself.
        df_err_code = -1;
        EXPECT_EQ(table.add_record(c.position) != 0, c.ok) << c.count << " at " << c.position;
        EXPECT_EQ(df_err_code, c.code) << c.count << " at " << c.position;
        if (!c.ok) {
            EXPECT_EQ(table.num_records, c.count);
            EXPECT_EQ(std::vector<MAGICDEF_RECORD*>(table.records, table.records + MAGICDEF_SLOTS),
                      before);
        } else {
            EXPECT_EQ(table.num_records, c.count + 1);
            EXPECT_STREQ(table.records[c.position]->name, "None");
            for (int i = 0; i < c.position; ++i)
                EXPECT_EQ(table.records[i], before[i]);
            for (int i = c.position; i < c.count; ++i)
                EXPECT_EQ(table.records[i + 1], before[i]);
            for (int i = c.count + 1; i < MAGICDEF_SLOTS; ++i)
                EXPECT_EQ(table.records[i], nullptr);
        }
    }
}

TEST_F(MagicDefTest, LoadedFullTableTakesNoAdd) {
    ASSERT_TRUE(load_bytes(file_of(256)));
    EXPECT_EQ(table.num_records, 256);
    EXPECT_FALSE(table.add_record(0));
    EXPECT_EQ(df_err_code, 8);
    EXPECT_STREQ(df_err_msg[df_err_code], "Exceeded maximum number of allowed records");
    EXPECT_EQ(table.num_records, 256);
    EXPECT_STREQ(table.records[255]->name, "Record 255");
}

// A negative count leaves nothing to insert before.
TEST_F(MagicDefTest, NegativeCountTakesNoAdd) {
    // The count becomes -32768, so position 0 already lies beyond it and both operations answer
    // with the position error.
    ASSERT_TRUE(load_bytes(le32(0x8000)));
    EXPECT_FALSE(table.add_record(0));
    EXPECT_EQ(df_err_code, 6);
    EXPECT_FALSE(table.del_record(0));
    EXPECT_EQ(df_err_code, 6);
}

TEST_F(MagicDefTest, DelRecordBounds) {
    fill(3);
    MAGICDEF_RECORD* first = table.records[0];
    MAGICDEF_RECORD* last = table.records[2];
    // Position 3 is refused here although add_record accepts it with three records: deleting needs
    // an existing record, so the limit is count - 1.
    for (int16_t position : {3, -1, 100}) {
        EXPECT_FALSE(table.del_record(position)) << position;
        EXPECT_EQ(df_err_code, 6);
        EXPECT_STREQ(df_err_msg[df_err_code], "Invalid record position received");
        EXPECT_EQ(table.num_records, 3);
    }
    ASSERT_TRUE(table.del_record(1));
    EXPECT_EQ(df_err_code, 0);
    EXPECT_EQ(table.num_records, 2);
    EXPECT_EQ(table.records[0], first);
    // The record behind the gap moves down as the same object, and the slot it leaves must become
    // null.
    EXPECT_EQ(table.records[1], last);
    EXPECT_EQ(table.records[2], nullptr);
    ASSERT_TRUE(table.del_record(1));
    ASSERT_TRUE(table.del_record(0));
    expect_empty();
}

TEST_F(MagicDefTest, DeletingTheLastOfAFullTable) {
    ASSERT_TRUE(load_bytes(file_of(256)));
    // Position 255 is the last element of the array, so there is no following slot to move down
    // from; it must still be cleared.
    ASSERT_TRUE(table.del_record(255));
    EXPECT_EQ(table.records[255], nullptr);
    EXPECT_STREQ(table.records[254]->name, "Record 254");
    ASSERT_TRUE(table.del_record(0));
    EXPECT_STREQ(table.records[0]->name, "Record 1");
    EXPECT_EQ(table.num_records, 254);
}

// A save that cannot finish keeps the old file as it was and leaves nothing behind.
TEST_F(MagicDefTest, FailedWriteKeepsTheOldFile) {
    const std::string old_bytes = file_of(5);
    // The new file has 4 + 62 * 6 = 376 bytes. The points are the very start, inside the count,
    // right after it, inside the second record, and one byte short of the end.
    for (long after : {0L, 3L, 4L, 100L, 4L + 62 * 6 - 1}) {
        ASSERT_TRUE(load_bytes(old_bytes));
        // The sixth record makes the table differ from the five on disk, so a partly or wholly
        // replaced file cannot pass as the old one.
        fill(1);
        platform::inject_write_failure(after);
        EXPECT_FALSE(table.save(path().c_str())) << after;
        platform::clear_write_failure();
        EXPECT_EQ(df_err_code, 4) << after;
        EXPECT_STREQ(df_err_msg[df_err_code], "Failed writing data to file");
        EXPECT_EQ(saved(), old_bytes) << after;
        EXPECT_EQ(entries(), std::set<std::string>{"MAGIC.DEF"}) << after;
        EXPECT_EQ(table.num_records, 6); // saving never changes the table
    }
    // The same table saves once the failure is cleared, so the failed attempts did no lasting harm
    // to it.
    ASSERT_TRUE(table.save(path().c_str()));
    EXPECT_EQ(df_err_code, 0);
    EXPECT_EQ(saved().size(), 4u + 62 * 6);
}

TEST_F(MagicDefTest, WriteFailureOnANewFileLeavesNoFile) {
    fill(2);
    platform::inject_write_failure(10);
    EXPECT_FALSE(table.save(path().c_str()));
    platform::clear_write_failure();
    EXPECT_EQ(df_err_code, 4);
    // No old file existed, so neither a partial target nor a temporary copy may remain.
    EXPECT_TRUE(entries().empty());
}

TEST_F(MagicDefTest, MissingDirectoryIsFileNotOpen) {
    fill(1);
    EXPECT_FALSE(table.save(dir.file("NOWHERE/MAGIC.DEF").c_str()));
    EXPECT_EQ(df_err_code, 1);
    EXPECT_TRUE(entries().empty());
    // The save before left 1 here; without the reset the next check could pass on the old value.
    df_err_code = 0;
    EXPECT_FALSE(table.save(""));
    EXPECT_EQ(df_err_code, 1);
}

TEST_F(MagicDefTest, TargetThatIsNoFileIsFileNotOpen) {
    dir.make_dir("MAGIC.DEF");
    fill(1);
    EXPECT_FALSE(table.save(path().c_str()));
    EXPECT_EQ(df_err_code, 1);
    // The directory keeps its place and no temporary copy is left beside it.
    EXPECT_EQ(entries(), std::set<std::string>{"MAGIC.DEF"});
}

// The permission checks are the file system's; root passes them all.
TEST_F(MagicDefTest, UnwritableFileOrDirectoryIsFileNotOpen) {
    if (geteuid() == 0) GTEST_SKIP() << "root may write anywhere";
    const std::string old_bytes = file_of(1);
    dir.write("MAGIC.DEF", old_bytes);
    fill(2);
    // The directory is still writable, so a rename over this read-only file would be allowed by
    // the system. The save has to respect the permission of the file itself.
    ASSERT_EQ(chmod(path().c_str(), 0444), 0);
    EXPECT_FALSE(table.save(path().c_str()));
    EXPECT_EQ(df_err_code, 1);
    ASSERT_EQ(chmod(path().c_str(), 0644), 0);
    // Now the reverse: the file may be written, but no new entry can be created beside it. The
    // mode is restored below so that the scratch directory can be changed again.
    ASSERT_EQ(chmod(dir.path().c_str(), 0555), 0);
    EXPECT_FALSE(table.save(path().c_str()));
    EXPECT_EQ(df_err_code, 1);
    ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
    EXPECT_EQ(saved(), old_bytes);
    EXPECT_EQ(entries(), std::set<std::string>{"MAGIC.DEF"});
}

TEST_F(MagicDefTest, SaveKeepsThePermissions) {
    for (mode_t mode : {0600, 0640, 0604}) {
        dir.write("MAGIC.DEF", file_of(1));
        ASSERT_EQ(chmod(path().c_str(), mode), 0);
        ASSERT_TRUE(table.load(path().c_str()));
        fill(1);
        ASSERT_TRUE(table.save(path().c_str()));
        struct stat st;
        ASSERT_EQ(stat(path().c_str(), &st), 0);
        // The mask drops the file type bits and keeps the permissions. A newly created file would
        // take its mode from its creator and the umask, so the save has to carry the old one over.
        EXPECT_EQ(st.st_mode & 07777, mode);
        // Covers the new count and the first record, which must be unchanged; the added default
        // record is not compared here.
        EXPECT_EQ(saved().substr(0, 4 + 62), le32(2) + file_of(1).substr(4));
    }
}

// A link is followed: the file it names gets the new contents and the link stays.
TEST_F(MagicDefTest, SaveThroughALinkReplacesTheLinkedFile) {
    dir.write("real/GAME.DEF", file_of(1));
    // A relative target is resolved from the directory holding the link, so this works whatever
    // the current directory is.
    ASSERT_EQ(symlink("real/GAME.DEF", path().c_str()), 0);
    ASSERT_TRUE(table.load(path().c_str()));
    fill(1);
    ASSERT_TRUE(table.save(path().c_str()));
    struct stat st;
    // lstat describes the link itself; stat would follow it and could not show that the link was
    // replaced by a plain file.
    ASSERT_EQ(lstat(path().c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(read_whole_file(dir.file("real/GAME.DEF")).size(), 4u + 62 * 2);
}

TEST_F(MagicDefTest, SaveDoesNotOverwriteAStrangersFile) {
    // A file where the new copy would go, under any of the names tried, is left alone.
    fill(1);
    const std::string pid = std::to_string(getpid());
    for (int attempt = 0; attempt < 3; ++attempt)
        dir.write(".MAGIC.DEF." + pid + "-" + std::to_string(attempt) + ".new", "mine");
    ASSERT_TRUE(table.save(path().c_str()));
    EXPECT_EQ(read_whole_file(dir.file(".MAGIC.DEF." + pid + "-0.new")), "mine");
    // The three planted files and MAGIC.DEF, so the copy written under a further name is gone
    // after the save.
    EXPECT_EQ(entries().size(), 4u);
}

} // namespace
