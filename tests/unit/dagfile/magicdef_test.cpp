// The magic definition file: the table operations, the file layout, damaged files, a
// save that never costs the user the file it replaces and says why it failed, and the
// backup of the file as it was loaded.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "dagfile/dagfile.h"
#include "foundation/genutil.h"
#include "memory_limit.h"
#include "platform/machine/dos.h"
#include "platform/script/script.h"
#include "restricted.h"
#include "scratch_dir.h"

namespace {

std::string le32(uint32_t v) {
    std::string s;
    for (int i = 0; i < 4; ++i)
        s += static_cast<char>(v >> (8 * i));
    return s;
}

std::string le16(uint16_t v) {
    return {static_cast<char>(v), static_cast<char>(v >> 8)};
}

// One record as the file holds it.
struct RecordBytes {
    std::string name = "Record"; // padded with zeros to 32 bytes
    uint8_t magic_type = 1;
    int8_t group = 3, subgroup = 8;
    uint16_t slots[10] = {0x5E00, 0x16FF, 0xFFFF, 0xFFFF, 0xFFFF,
                          0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0x0315};
    uint16_t uses = 0x1234;
    uint32_t unknown = 0x89ABCDEF;
    uint8_t material = 7;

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
    std::string s = le32(count_field);
    for (int i = 0; i < count; ++i) {
        RecordBytes r;
        r.name = "Record " + std::to_string(i);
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
    void TearDown() override { platform::clear_write_failure(); }

    // Writes `bytes` as MAGIC.DEF in the scratch directory and loads it.
    boolean load_bytes(const std::string& bytes) {
        dir.write("MAGIC.DEF", bytes);
        return table.load(path().c_str());
    }
    std::string path() const { return dir.file("MAGIC.DEF"); }
    std::string saved() const { return read_whole_file(path()); }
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
    void expect_empty() const {
        EXPECT_EQ(table.num_records, 0);
        for (int i = 0; i < MAGICDEF_SLOTS; ++i)
            EXPECT_EQ(table.records[i], nullptr) << i;
    }
    void fill(int count) {
        for (int i = 0; i < count; ++i)
            ASSERT_TRUE(table.add_record(table.num_records));
    }
    // The bytes a save of the table writes.
    std::string table_bytes() const {
        std::vector<uint8_t> image;
        EXPECT_TRUE(table.save_image(image));
        return std::string(image.begin(), image.end());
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
    ASSERT_EQ(std::size(expected), static_cast<size_t>(DF_ERR_COUNT));
    for (int i = 0; i < DF_ERR_COUNT; ++i)
        EXPECT_STREQ(df_err_msg[i], expected[i]) << i;
}

// The five operations keep their places in the virtual table (the slot number is what a
// pointer to a virtual member holds in the C++ ABI of g++ and clang: 1 + 8 * slot).
TEST(MagicDefLayout, VirtualOperationsInOrder) {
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
    EXPECT_EQ(std::string(table.records[0]->name, 32), r.name);
    EXPECT_EQ(table.records[0]->magic_type, 1);
    ASSERT_TRUE(table.save(path().c_str()));
    EXPECT_EQ(saved(), bytes);
}

struct NegativeCount {
    uint32_t field;
    const char* reason;
};

// A count whose low 16 bits are negative would load as an empty table that a save writes
// back as four bytes: such a file is refused as one with too many records is.
TEST_F(MagicDefTest, NegativeCountIsRefused) {
    const NegativeCount cases[] = {
        {0x00008000, "count -32768 that the file cannot hold"},
        {0x0000FFFF, "count -1 that the file cannot hold"},
        {0xFFFFFFFF, "count -1 that the file cannot hold"},
        {0xABCD9000, "count -28672 that the file cannot hold"},
    };
    for (const NegativeCount& c : cases) {
        ASSERT_TRUE(load_bytes(file_of(2)));
        const std::string bytes = le32(c.field) + file_of(3).substr(4);
        EXPECT_FALSE(load_bytes(bytes)) << c.field;
        EXPECT_EQ(df_err_code, DF_TOO_MANY_RECORDS) << c.field;
        EXPECT_STREQ(df_error_reason(), c.reason);
        expect_empty();
        EXPECT_EQ(saved(), bytes);
        EXPECT_EQ(entries(), std::set<std::string>{"MAGIC.DEF"});
    }
}

// 256 slots hold at most 256 records; a larger count is refused before anything is read.
TEST_F(MagicDefTest, CountAboveTheSlotsIsRefused) {
    for (int count : {257, 300, 0x7FFF}) {
        ASSERT_TRUE(load_bytes(file_of(3)));
        EXPECT_FALSE(load_bytes(file_of(count == 0x7FFF ? 260 : count, count))) << count;
        EXPECT_EQ(df_err_code, 8);
        EXPECT_EQ(df_error_reason(),
                  "count " + std::to_string(count) + " that the file cannot hold");
        expect_empty();
    }
}

// A file cut anywhere, in the count or inside any field of a record, is refused.
TEST_F(MagicDefTest, CutFileIsReadPastEndOfFile) {
    const std::string whole = file_of(3);
    const size_t record2 = 4 + 62 * 2;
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
        EXPECT_EQ(df_error_reason(), "cut short at byte " + std::to_string(cut) + " of " +
                                         std::to_string(cut < 4 ? 4 : whole.size()));
        EXPECT_STREQ(df_err_msg[df_err_code], "Read past End-of-File");
        expect_empty();
    }
    ASSERT_TRUE(load_bytes(whole));
    EXPECT_EQ(table.num_records, 3);
    EXPECT_STREQ(df_error_reason(), "");
}

TEST_F(MagicDefTest, MissingFileLeavesTheTableEmpty) {
    ASSERT_TRUE(load_bytes(file_of(2)));
    EXPECT_FALSE(table.load(dir.file("NOPE.DEF").c_str()));
    EXPECT_EQ(df_err_code, 1);
    EXPECT_STREQ(df_err_msg[df_err_code], "File not open or was not found");
    EXPECT_STREQ(df_error_reason(), "not found");
    expect_empty();
}

struct LoadReason {
    const char* what;
    std::string name;
    const char* reason;
};

// A file that was found and refused says why, unlike one that is not there.
TEST_F(MagicDefTest, LoadFailuresSayWhy) {
    dir.make_dir("FOLDER.DEF");
    dir.write("PLAIN", "x");
    const LoadReason cases[] = {
        {"missing", "NOPE.DEF", "not found"},
        {"directory", "FOLDER.DEF", "a directory"},
        {"through a file", "PLAIN/MAGIC.DEF", "not a directory"},
    };
    for (const LoadReason& c : cases) {
        EXPECT_FALSE(table.load(dir.file(c.name).c_str())) << c.what;
        EXPECT_EQ(df_err_code, DF_NOT_OPEN) << c.what;
        EXPECT_STREQ(df_error_reason(), c.reason) << c.what;
    }
}

// Root reads anything; the child drops to a user the permissions hold.
TEST_F(MagicDefTest, UnreadableFileIsPermissionDenied) {
    const std::string where = path();
    const ChildResult r = as_plain_user(dir, [&] {
        const int fd = open(where.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0200);
        const std::string bytes = file_of(1);
        if (fd < 0 || write(fd, bytes.data(), bytes.size()) != ssize_t(bytes.size())) return;
        close(fd);
        MAGICDEF_TYPE t;
        const boolean loaded = t.load(where.c_str());
        std::printf("%d %d %s\n", loaded, df_err_code, df_error_reason());
    });
    EXPECT_EQ(r.out, "0 1 permission denied\n");
}

// The bytes in memory load as the file with those bytes does, and save back the same.
TEST_F(MagicDefTest, ImagesInMemoryLoadAndSaveAsFilesDo) {
    const std::string bytes = file_of(3);
    ASSERT_TRUE(table.load_image(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    EXPECT_EQ(table.num_records, 3);
    EXPECT_STREQ(table.records[2]->name, "Record 2");
    std::vector<uint8_t> image;
    ASSERT_TRUE(table.save_image(image));
    EXPECT_EQ(std::string(image.begin(), image.end()), bytes);
    const std::string cut = bytes.substr(0, 70);
    EXPECT_FALSE(table.load_image(reinterpret_cast<const uint8_t*>(cut.data()), cut.size()));
    EXPECT_STREQ(df_error_reason(), "cut short at byte 70 of 190");
    expect_empty();
    EXPECT_TRUE(entries().empty()); // nothing of this touched a file
}

// The editor names the file the DOS way; the game ships it in capitals.
TEST_F(MagicDefTest, DosPathFindsTheGamesFile) {
    dir.write("ARENA2/MAGIC.DEF", file_of(2));
    dir.enter();
    EXPECT_TRUE(table.load("arena2\\magic.def"));
    EXPECT_EQ(table.num_records, 2);
    ASSERT_TRUE(table.add_record(2));
    EXPECT_TRUE(table.save("arena2\\magic.def"));
    dir.leave();
    EXPECT_EQ(read_whole_file(dir.file("ARENA2/MAGIC.DEF")).size(), 4u + 62 * 3);
    EXPECT_EQ(read_whole_file(dir.file("arena2/magic.def")), ""); // no second file
    EXPECT_EQ(entries(), std::set<std::string>{"ARENA2"});
    EXPECT_EQ(read_whole_file(dir.file("ARENA2/MAGIC.DEF.bak")), file_of(2)); // its own name
}

TEST_F(MagicDefTest, NewRecordHasTheDefaultBytes) {
    ASSERT_TRUE(table.add_record(0));
    EXPECT_EQ(df_err_code, 0);
    ASSERT_TRUE(table.save(path().c_str()));
    std::string expected = le32(1) + "None" + std::string(28, '\0');
    expected += std::string("\x00\x02\x02", 3) + std::string(20, '\xFF') + std::string(7, '\0');
    EXPECT_EQ(saved(), expected);
    EXPECT_EQ(find_item(table.records[0]->item_group, table.records[0]->item_subgroup), 17);
}

struct AddCase {
    int count;
    int16_t position;
    bool ok;
    int16_t code;
};

TEST_F(MagicDefTest, AddRecordBounds) {
    const AddCase cases[] = {
        {0, 0, true, 0},   {0, 1, false, 6},   {0, -1, false, 6},    {3, 3, true, 0},
        {3, 0, true, 0},   {3, 4, false, 6},   {3, -1, false, 6},    {254, 254, true, 0},
        {254, 0, true, 0}, {255, 0, false, 8}, {255, 255, false, 8}, {255, 256, false, 6},
    };
    for (const AddCase& c : cases) {
        table.destroy();
        fill(c.count);
        std::vector<MAGICDEF_RECORD*> before(table.records, table.records + MAGICDEF_SLOTS);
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

// Memory that runs out while a record is put in ends in the report, whose detail names
// the operation that asked: the editor's add, or the insert that loads and undo use.
TEST(MagicDefMemory, ExhaustedMemoryNamesTheOperationThatAsked) {
#if defined(ZARQUEL_TEST_SANITIZED)
    GTEST_SKIP() << "the sanitizer's allocator cannot be capped";
#else
    struct Case {
        const char* detail;
        bool add; // add_record, else insert_record
    };
    const Case cases[] = {{"add_record() - *records[] (", true},
                          {"insert_record() - *records[] (", false}};
    for (const Case& c : cases) {
        const ChildResult child = run_in_child([&] {
            platform::ScriptScreen screen;
            static MAGICDEF_TYPE table;
            static const MAGICDEF_RECORD record{};
            if (!limit_memory_to_current_plus(8ul << 20)) std::exit(98);
            // Every block the allocator still has goes, the small ones last; kept in a
            // volatile, so that no allocation is left out as unused.
            [[maybe_unused]] static void* volatile taken = nullptr;
            for (std::size_t size = 1 << 16; size >= 8; size /= 2)
                for (void* block = std::malloc(size); block != nullptr; block = std::malloc(size))
                    taken = block;
            if (c.add)
                table.add_record(0);
            else
                table.insert_record(0, record);
            std::exit(97); // the report ends the program before this
        });
        ASSERT_TRUE(child.exited);
        EXPECT_EQ(child.status, 0) << child.out;
        EXPECT_NE(child.out.find(std::string("BUG: Could not allocate memory for pointer!\n    ") +
                                 c.detail + std::to_string(sizeof(MAGICDEF_RECORD)) + ")\n"),
                  std::string::npos)
            << child.out;
    }
#endif
}

// A table takes what a file can hold, all 256 slots, from a load or one record after
// another as an import adds them; only adding in the editor stops one short.
TEST_F(MagicDefTest, AppendingFillsEverySlot) {
    MAGICDEF_TYPE loaded;
    ASSERT_TRUE(loaded.load_image(reinterpret_cast<const uint8_t*>(file_of(1).data()), 66));
    for (int i = 0; i < MAGICDEF_SLOTS; ++i) {
        if (i == MAGICDEF_ADD_LIMIT) {
            EXPECT_FALSE(table.add_record(table.num_records));
        }
        ASSERT_TRUE(table.append_record(*loaded.records[0])) << i;
    }
    EXPECT_EQ(table.num_records, 256);
    EXPECT_FALSE(table.append_record(*loaded.records[0]));
    EXPECT_EQ(df_err_code, DF_TOO_MANY_RECORDS);
    EXPECT_EQ(table.num_records, 256);
    ASSERT_TRUE(table.save(path().c_str()));
    std::string expected = le32(256);
    for (int i = 0; i < 256; ++i)
        expected += file_of(1).substr(4);
    EXPECT_EQ(saved(), expected);
}

// A negative count can no longer be loaded; set in memory, it leaves nothing to insert
// before or delete, and it is never written: the file keeps its records.
TEST_F(MagicDefTest, NegativeCountInMemoryIsNeverWritten) {
    ASSERT_TRUE(load_bytes(file_of(2)));
    table.destroy();
    table.num_records = -32768;
    EXPECT_FALSE(table.add_record(0));
    EXPECT_EQ(df_err_code, 6);
    EXPECT_FALSE(table.del_record(0));
    EXPECT_EQ(df_err_code, 6);
    EXPECT_FALSE(table.save(path().c_str()));
    EXPECT_EQ(df_err_code, DF_TOO_MANY_RECORDS);
    EXPECT_STREQ(df_error_reason(), "count -32768 that the file cannot hold");
    EXPECT_EQ(saved(), file_of(2));
    table.num_records = 0;
}

TEST_F(MagicDefTest, DelRecordBounds) {
    fill(3);
    MAGICDEF_RECORD* first = table.records[0];
    MAGICDEF_RECORD* last = table.records[2];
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
    EXPECT_EQ(table.records[1], last);
    EXPECT_EQ(table.records[2], nullptr);
    ASSERT_TRUE(table.del_record(1));
    ASSERT_TRUE(table.del_record(0));
    expect_empty();
}

TEST_F(MagicDefTest, DeletingTheLastOfAFullTable) {
    ASSERT_TRUE(load_bytes(file_of(256)));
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
    for (long after : {0L, 3L, 4L, 100L, 4L + 62 * 6 - 1}) {
        ASSERT_TRUE(load_bytes(old_bytes));
        fill(1);
        platform::inject_write_failure(after);
        EXPECT_FALSE(table.save(path().c_str())) << after;
        platform::clear_write_failure();
        EXPECT_EQ(df_err_code, 4) << after;
        EXPECT_STREQ(df_err_msg[df_err_code], "Failed writing data to file");
        EXPECT_EQ(saved(), old_bytes) << after;
        EXPECT_STREQ(df_error_reason(), after < long(old_bytes.size())
                                            ? "backup MAGIC.DEF.bak: disk full"
                                            : "disk full");
        // The backups are written first, whole or not at all; nothing half-written is left.
        if (after < long(old_bytes.size())) {
            EXPECT_EQ(entries(), std::set<std::string>{"MAGIC.DEF"}) << after;
        } else {
            EXPECT_EQ(entries(),
                      (std::set<std::string>{"MAGIC.DEF", "MAGIC.DEF.bak", "MAGIC.DEF.orig"}))
                << after;
            EXPECT_EQ(read_whole_file(path() + ".bak"), old_bytes);
            EXPECT_EQ(read_whole_file(path() + ".orig"), old_bytes);
        }
        EXPECT_EQ(table.num_records, 6); // saving never changes the table
    }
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
    EXPECT_TRUE(entries().empty());
}

TEST_F(MagicDefTest, MissingDirectoryIsFileNotOpen) {
    fill(1);
    EXPECT_FALSE(table.save(dir.file("NOWHERE/MAGIC.DEF").c_str()));
    EXPECT_EQ(df_err_code, 1);
    EXPECT_STREQ(df_error_reason(), "directory not found");
    EXPECT_TRUE(entries().empty());
    df_err_code = 0;
    EXPECT_FALSE(table.save(""));
    EXPECT_EQ(df_err_code, 1);
}

TEST_F(MagicDefTest, TargetThatIsNoFileIsFileNotOpen) {
    dir.make_dir("MAGIC.DEF");
    fill(1);
    EXPECT_FALSE(table.save(path().c_str()));
    EXPECT_EQ(df_err_code, 1);
    EXPECT_STREQ(df_error_reason(), "a directory");
    EXPECT_EQ(entries(), std::set<std::string>{"MAGIC.DEF"});
}

// What a save in a restricted place prints: its result, code and reason, whether the old
// file is intact, and what the directory holds.
std::string save_report(MAGICDEF_TYPE& t, const std::string& where, const std::string& old) {
    const boolean ok = t.save(where.c_str());
    char line[300];
    std::snprintf(line, sizeof line, "%d %d %s, intact %d\n", ok, df_err_code, df_error_reason(),
                  read_whole_file(where) == old);
    return line;
}

// A file its owner made read-only stays as it is, though the directory is writable. The
// child drops to a user the permissions hold when the tests run as root.
TEST_F(MagicDefTest, UnwritableFileOrDirectoryIsFileNotOpen) {
    const std::string where = path();
    const ChildResult r = as_plain_user(dir, [&] {
        dir.write("MAGIC.DEF", file_of(1));
        if (chmod(where.c_str(), 0444) != 0) return;
        MAGICDEF_TYPE t;
        t.add_record(0);
        std::printf("%s", save_report(t, where, file_of(1)).c_str());
        std::printf("entries %zu\n", entries().size());
    });
    EXPECT_EQ(r.out, "0 1 permission denied, intact 1\nentries 1\n");
}

// A directory that takes no new file, over a file that may be written: the file is
// overwritten in place and keeps its inode. A loaded table keeps its backup first, which
// only an existing backup file can take there.
TEST_F(MagicDefTest, UnwritableDirectorySavesInPlace) {
    const std::string where = path();
    const std::string backup = where + ".bak";
    const ChildResult r = as_plain_user(dir, [&] {
        dir.write("MAGIC.DEF", file_of(1));
        struct stat before, after;
        stat(where.c_str(), &before);
        chmod(dir.path().c_str(), 0555);
        MAGICDEF_TYPE t;
        for (int i = 0; i < 3; ++i)
            t.add_record(0);
        std::printf("new table: %s", save_report(t, where, file_of(1)).c_str());
        stat(where.c_str(), &after);
        const std::string first = read_whole_file(where);
        std::printf("%zu bytes, same inode %d, entries %zu\n", first.size(),
                    before.st_ino == after.st_ino, entries().size());

        // Loaded, the table wants its backup, and no new file can be made for it: the
        // file is saved without one, in place.
        if (!t.load(where.c_str())) return;
        t.add_record(0);
        std::printf("no backup file: %s", save_report(t, where, first).c_str());
        const std::string second = read_whole_file(where);
        std::printf("%zu bytes, entries %zu\n", second.size(), entries().size());
        const MagicDefBackups& kept = t.last_backups();
        std::printf("due %d, backup '%s', why '%s'\n", kept.due, kept.backup.c_str(),
                    kept.no_backup.c_str());

        // Loaded again, the next save keeps its backup where an older backup file may be
        // overwritten.
        if (!t.load(where.c_str())) return;
        t.add_record(0);

        // An older backup file may be overwritten as well.
        chmod(dir.path().c_str(), 0755);
        dir.write("MAGIC.DEF.bak", "older");
        chmod(dir.path().c_str(), 0555);
        std::printf("with a backup file: %s", save_report(t, where, second).c_str());
        std::printf("%zu bytes, backup is the loaded file %d, entries %zu\n",
                    read_whole_file(where).size(), read_whole_file(backup) == second,
                    entries().size());
        chmod(dir.path().c_str(), 0755);
    });
    EXPECT_EQ(r.out, "new table: 1 0 , intact 0\n"
                     "190 bytes, same inode 1, entries 1\n"
                     "no backup file: 1 0 , intact 0\n"
                     "252 bytes, entries 1\n"
                     "due 1, backup '', why 'directory is not writable'\n"
                     "with a backup file: 1 0 , intact 0\n"
                     "314 bytes, backup is the loaded file 1, entries 2\n");
}

TEST_F(MagicDefTest, ReadOnlyFileSystemSaysSo) {
    const std::string old_bytes = file_of(2);
    dir.write("MAGIC.DEF", old_bytes);
    const std::string where = path();
    const ChildResult r =
        with_private_mounts([&] { return bind_read_only(dir.path()); },
                            [&] {
                                MAGICDEF_TYPE t;
                                std::printf("loaded %d\n", t.load(where.c_str()));
                                t.add_record(0);
                                std::printf("%s", save_report(t, where, old_bytes).c_str());
                                MAGICDEF_TYPE fresh;
                                fresh.add_record(0);
                                std::printf("%s", save_report(fresh, where, old_bytes).c_str());
                            });
    if (r.status == kNoPrivateMounts) GTEST_SKIP() << "no private mounts on this system";
    // Loaded, the table would keep a backup first; the file's own reason comes before that.
    EXPECT_EQ(r.out, "loaded 1\n"
                     "0 1 read-only file system, intact 1\n"
                     "0 1 read-only file system, intact 1\n");
    EXPECT_EQ(entries(), std::set<std::string>{"MAGIC.DEF"});
}

// Runs `body` on an immutable MAGIC.DEF holding `old_bytes`: in the scratch directory
// where its file system has the attribute, else on a memory file system of its own.
ChildResult on_immutable_file(const ScratchDir& dir, const std::string& old_bytes,
                              const std::function<void()>& body) {
    const std::string where = dir.file("MAGIC.DEF");
    dir.write("MAGIC.DEF", old_bytes);
    if (set_immutable(where, true)) {
        ChildResult r = run_in_child(body);
        set_immutable(where, false);
        return r;
    }
    return with_private_mounts(
        [&] {
            if (!mount_small_tmpfs(dir.path(), 256)) return false;
            dir.write("MAGIC.DEF", old_bytes);
            return set_immutable(where, true);
        },
        body);
}

TEST_F(MagicDefTest, ImmutableFileSaysSo) {
    const std::string old_bytes = file_of(2);
    const std::string where = path();
    const ChildResult r = on_immutable_file(dir, old_bytes, [&] {
        MAGICDEF_TYPE t;
        t.add_record(0);
        std::printf("%s", save_report(t, where, old_bytes).c_str());
        // Loaded, the table makes no backup for a file that cannot be saved.
        if (!t.load(where.c_str())) return;
        std::printf("%s", save_report(t, where, old_bytes).c_str());
        std::printf("entries %zu\n", entries().size());
    });
    if (r.status == kNoPrivateMounts) GTEST_SKIP() << "no immutable attribute on this system";
    EXPECT_EQ(r.out,
              "0 1 file is immutable, intact 1\n0 1 file is immutable, intact 1\nentries 1\n");
}

// A disk that fills up while the new file is written: the old file stays, and no
// temporary file is left.
TEST_F(MagicDefTest, FullDiskSaysSo) {
    const std::string old_bytes = file_of(2);
    const std::string where = path();
    const ChildResult r =
        with_private_mounts([&] { return mount_small_tmpfs(dir.path(), 64); },
                            [&] {
                                dir.write("MAGIC.DEF", old_bytes);
                                fill_disk(dir.path(), "FILLER");
                                MAGICDEF_TYPE t;
                                for (int i = 0; i < 200; ++i)
                                    t.add_record(0);
                                std::printf("%s", save_report(t, where, old_bytes).c_str());
                                std::printf("loaded %d\n", t.load(where.c_str()));
                                std::printf("%s", save_report(t, where, old_bytes).c_str());
                                std::printf("entries %zu\n", entries().size());
                            });
    if (r.status == kNoPrivateMounts) GTEST_SKIP() << "no private mounts on this system";
    EXPECT_EQ(r.out, "0 4 disk full, intact 1\n"
                     "loaded 1\n"
                     "0 4 backup MAGIC.DEF.bak: disk full, intact 1\n"
                     "entries 2\n");
}

// A rename would cut the other names off the new content: a file with several links is
// overwritten in place, and all of its names show the new content.
TEST_F(MagicDefTest, HardLinkedFileIsOverwrittenInPlace) {
    dir.write("MAGIC.DEF", file_of(1));
    ASSERT_EQ(link(path().c_str(), dir.file("OTHER.DEF").c_str()), 0);
    fill(4);
    ASSERT_TRUE(table.save(path().c_str()));
    EXPECT_EQ(saved().size(), 4u + 62 * 4);
    EXPECT_EQ(read_whole_file(dir.file("OTHER.DEF")), saved());
    struct stat st;
    ASSERT_EQ(stat(path().c_str(), &st), 0);
    EXPECT_EQ(st.st_nlink, 2u);
    // Shorter now: the file is cut to its new length.
    table.destroy();
    fill(1);
    ASSERT_TRUE(table.save(path().c_str()));
    EXPECT_EQ(read_whole_file(dir.file("OTHER.DEF")).size(), 4u + 62);
    EXPECT_EQ(entries(), (std::set<std::string>{"MAGIC.DEF", "OTHER.DEF"}));
}

// A file mounted over its own name cannot be renamed over (EBUSY), only written: it is
// overwritten in place, keeps its inode, and the log says why.
TEST_F(MagicDefTest, FileMountedOverItsOwnNameIsOverwrittenInPlace) {
    const std::string where = path();
    dir.write("MAGIC.DEF", file_of(1));
    const ChildResult r = with_private_mounts(
        [&] { return mount(where.c_str(), where.c_str(), nullptr, MS_BIND, nullptr) == 0; },
        [&] {
            ScratchDir logs;
            open_log_file(logs.file("save.log").c_str());
            struct stat before, after;
            stat(where.c_str(), &before);
            MAGICDEF_TYPE t;
            for (int i = 0; i < 3; ++i)
                t.add_record(0);
            std::printf("%s", save_report(t, where, file_of(1)).c_str());
            close_log_file();
            stat(where.c_str(), &after);
            const std::string log = read_whole_file(logs.file("save.log"));
            std::printf("%zu bytes, same inode %d, entries %zu, logged %d\n",
                        read_whole_file(where).size(), before.st_ino == after.st_ino,
                        entries().size(),
                        log.find("     '" + where +
                                 "' cannot be renamed over: overwritten in "
                                 "place") != std::string::npos);
        });
    if (r.status == kNoPrivateMounts) GTEST_SKIP() << "no private mounts on this system";
    EXPECT_EQ(r.out, "1 0 , intact 0\n"
                     "190 bytes, same inode 1, entries 1, logged 1\n");
}

// An overwrite in place that breaks off puts the old content back.
TEST_F(MagicDefTest, InPlaceWriteThatFailsPutsTheOldContentBack) {
    const std::string old_bytes = file_of(3);
    dir.write("MAGIC.DEF", old_bytes);
    ASSERT_EQ(link(path().c_str(), dir.file("OTHER.DEF").c_str()), 0);
    for (long after : {0L, 10L, 100L, 200L}) {
        table.destroy();
        fill(5);
        platform::inject_write_failure(after);
        EXPECT_FALSE(table.save(path().c_str())) << after;
        platform::clear_write_failure();
        EXPECT_EQ(df_err_code, DF_WRITE_FAILED);
        EXPECT_STREQ(df_error_reason(), "disk full");
        EXPECT_EQ(saved(), old_bytes) << after;
        EXPECT_EQ(read_whole_file(dir.file("OTHER.DEF")), old_bytes) << after;
    }
    EXPECT_EQ(entries(), (std::set<std::string>{"MAGIC.DEF", "OTHER.DEF"}));
}

// On a full disk the room for a longer file is asked for before anything is written.
TEST_F(MagicDefTest, FullDiskRefusesAnInPlaceWriteBeforeItStarts) {
    const std::string old_bytes = file_of(2);
    const std::string where = path();
    const std::string other = dir.file("OTHER.DEF");
    const ChildResult r = with_private_mounts(
        [&] { return mount_small_tmpfs(dir.path(), 64); },
        [&] {
            dir.write("MAGIC.DEF", old_bytes);
            if (link(where.c_str(), other.c_str()) != 0) return;
            fill_disk(dir.path(), "FILLER");
            MAGICDEF_TYPE t;
            for (int i = 0; i < 200; ++i)
                t.add_record(0);
            std::printf("%s", save_report(t, where, old_bytes).c_str());
            std::printf("other intact %d\n", read_whole_file(other) == old_bytes);
        });
    if (r.status == kNoPrivateMounts) GTEST_SKIP() << "no private mounts on this system";
    EXPECT_EQ(r.out, "0 4 disk full, intact 1\nother intact 1\n");
}

// A process that has ended, as a pid: a child that is gone and waited for.
long ended_process() {
    const pid_t child = fork();
    if (child == 0) _exit(0);
    int status;
    waitpid(child, &status, 0);
    return long(child);
}

// The temporary file of a save that was killed goes with the next save, once its
// process is gone; nothing else does.
TEST_F(MagicDefTest, TemporaryFilesOfEndedSavesAreRemoved) {
    const std::string ended = std::to_string(ended_process());
    const std::string running = std::to_string(long(getppid()));
    const std::string gone[] = {".MAGIC.DEF." + ended + "-0.new", ".MAGIC.DEF." + ended + "-7.new"};
    const std::string kept[] = {
        ".MAGIC.DEF." + running + "-0.new", // its process still runs
        ".OTHER.DEF." + ended + "-0.new",   // another file's
        ".MAGIC.DEF." + ended + "-0.new.x", // not our pattern
        ".MAGIC.DEF.x" + ended + "-0.new",  ".MAGIC.DEF." + ended + ".new",
        ".MAGIC.DEF.2147483648-0.new", // no process has a number past a pid's range
        ".MAGIC.DEF.4294967297-0.new",
    };
    for (const std::string& name : gone)
        dir.write(name, "half");
    for (const std::string& name : kept)
        dir.write(name, "keep");
    dir.write("elsewhere", "target");
    const std::string link_name = ".MAGIC.DEF." + std::to_string(ended_process()) + "-0.new";
    ASSERT_EQ(symlink("elsewhere", dir.file(link_name).c_str()), 0);
    fill(1);
    ASSERT_TRUE(table.save(path().c_str()));
    std::set<std::string> expected(std::begin(kept), std::end(kept));
    expected.insert({"MAGIC.DEF", "elsewhere", link_name});
    EXPECT_EQ(entries(), expected);
    EXPECT_EQ(read_whole_file(dir.file("elsewhere")), "target");
    // Also when the file is overwritten in place, for its links.
    dir.write(gone[0], "half");
    ASSERT_EQ(link(path().c_str(), dir.file("OTHER.DEF").c_str()), 0);
    ASSERT_TRUE(table.save(path().c_str()));
    expected.insert("OTHER.DEF");
    EXPECT_EQ(entries(), expected);
}

// The log names the file the user saves, never our temporary name, and a failure comes
// with the system's own words.
TEST_F(MagicDefTest, SaveLogNamesTheFileAndTheSystemsReason) {
    ScratchDir logs;
    open_log_file(logs.file("save.log").c_str());
    fill(1);
    ASSERT_TRUE(table.save(path().c_str()));
    platform::inject_write_failure(10);
    EXPECT_FALSE(table.save(path().c_str()));
    platform::clear_write_failure();
    EXPECT_FALSE(table.save(dir.file("NOWHERE/MAGIC.DEF").c_str()));
    close_log_file();
    const std::string log = read_whole_file(logs.file("save.log"));
    const std::string attempt = "Attempting to open file '" + path() + "' in mode 'wb'";
    EXPECT_NE(log.find(attempt), std::string::npos) << log;
    EXPECT_EQ(log.find(".new"), std::string::npos) << log;
    EXPECT_NE(
        log.find("     Failed to write file " + path() + ": disk full (No space left on device)"),
        std::string::npos)
        << log;
    EXPECT_NE(log.find("     Failed to write file " + dir.file("NOWHERE/MAGIC.DEF") +
                       ": directory not found (No such file or directory)"),
              std::string::npos)
        << log;
}

// ---- The backup ----------------------------------------------------------------------

// The first save keeps the file exactly as it was read, bytes behind the records and
// all, replacing an older backup; later saves leave it alone.
TEST_F(MagicDefTest, FirstSaveKeepsTheLoadedFileAsBackup) {
    const std::string loaded = file_of(2, 0x12340002) + "tail";
    dir.write("MAGIC.DEF.bak", "an older backup");
    ASSERT_TRUE(load_bytes(loaded));
    fill(1);
    ASSERT_TRUE(table.save(path().c_str()));
    EXPECT_EQ(read_whole_file(path() + ".bak"), loaded);
    EXPECT_EQ(saved().size(), 4u + 62 * 3);
    fill(1);
    ASSERT_TRUE(table.save(path().c_str()));
    EXPECT_EQ(read_whole_file(path() + ".bak"), loaded);
    EXPECT_EQ(saved().size(), 4u + 62 * 4);
    EXPECT_EQ(entries(), (std::set<std::string>{"MAGIC.DEF", "MAGIC.DEF.bak", "MAGIC.DEF.orig"}));
}

// The backup is the file the user started from, also when another program changed the
// file on disk since: those are the bytes the table was made of.
TEST_F(MagicDefTest, BackupIsTheFileAsLoadedThoughItChangedSince) {
    ASSERT_TRUE(load_bytes(file_of(3)));
    dir.write("MAGIC.DEF", "changed by someone else");
    ASSERT_TRUE(table.save(path().c_str()));
    EXPECT_EQ(read_whole_file(path() + ".bak"), file_of(3));
    EXPECT_EQ(saved(), file_of(3));
}

// A backup that cannot be written stops the save, with its reason; the file is as it was.
TEST_F(MagicDefTest, BackupThatCannotBeWrittenStopsTheSave) {
    dir.make_dir("MAGIC.DEF.bak");
    ASSERT_TRUE(load_bytes(file_of(2)));
    fill(1);
    EXPECT_FALSE(table.save(path().c_str()));
    EXPECT_EQ(df_err_code, DF_NOT_OPEN);
    EXPECT_STREQ(df_error_reason(), "backup MAGIC.DEF.bak: a directory");
    EXPECT_EQ(saved(), file_of(2));
    // Once there is room for it, the next save keeps the backup and saves.
    ASSERT_EQ(rmdir(dir.file("MAGIC.DEF.bak").c_str()), 0);
    ASSERT_TRUE(table.save(path().c_str()));
    EXPECT_EQ(read_whole_file(path() + ".bak"), file_of(2));
    EXPECT_EQ(saved().size(), 4u + 62 * 3);
}

// A backup name that is a hard link of the file would be written over with the file.
TEST_F(MagicDefTest, BackupThatIsTheFileItselfStopsTheSave) {
    ASSERT_TRUE(load_bytes(file_of(2)));
    ASSERT_EQ(link(path().c_str(), (path() + ".bak").c_str()), 0);
    fill(1);
    EXPECT_FALSE(table.save(path().c_str()));
    EXPECT_STREQ(df_error_reason(), "backup MAGIC.DEF.bak: another name of the file itself");
    EXPECT_EQ(saved(), file_of(2));
}

TEST_F(MagicDefTest, ImmutableBackupStopsTheSave) {
    const std::string where = path();
    dir.write("MAGIC.DEF.bak", "older");
    if (!set_immutable(where + ".bak", true)) GTEST_SKIP() << "no immutable attribute here";
    ASSERT_TRUE(load_bytes(file_of(2)));
    fill(1);
    EXPECT_FALSE(table.save(where.c_str()));
    set_immutable(where + ".bak", false);
    EXPECT_STREQ(df_error_reason(), "backup MAGIC.DEF.bak: file is immutable");
    EXPECT_EQ(saved(), file_of(2));
    EXPECT_EQ(read_whole_file(where + ".bak"), "older");
}

// Saved to another file, the table keeps no backup of either; a link of the backup's
// name is replaced, not written through.
TEST_F(MagicDefTest, BackupOnlyOfTheFileSavedOver) {
    ASSERT_TRUE(load_bytes(file_of(2)));
    ASSERT_TRUE(table.save(dir.file("COPY.DEF").c_str()));
    EXPECT_EQ(entries(), (std::set<std::string>{"COPY.DEF", "MAGIC.DEF"}));
    dir.write("elsewhere", "target");
    ASSERT_EQ(symlink("elsewhere", (path() + ".bak").c_str()), 0);
    ASSERT_TRUE(table.save(path().c_str()));
    EXPECT_EQ(read_whole_file(dir.file("elsewhere")), "target");
    struct stat st;
    ASSERT_EQ(lstat((path() + ".bak").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(read_whole_file(path() + ".bak"), file_of(2));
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
        EXPECT_EQ(st.st_mode & 07777, mode);
        EXPECT_EQ(saved().substr(0, 4 + 62), le32(2) + file_of(1).substr(4));
    }
}

// A link is followed: the file it names gets the new contents and the link stays.
TEST_F(MagicDefTest, SaveThroughALinkReplacesTheLinkedFile) {
    dir.write("real/GAME.DEF", file_of(1));
    ASSERT_EQ(symlink("real/GAME.DEF", path().c_str()), 0);
    ASSERT_TRUE(table.load(path().c_str()));
    fill(1);
    ASSERT_TRUE(table.save(path().c_str()));
    struct stat st;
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
    // A FIFO under the next name is passed over as well, not waited on.
    ASSERT_EQ(mkfifo(dir.file(".MAGIC.DEF." + pid + "-3.new").c_str(), 0600), 0);
    ASSERT_TRUE(table.save(path().c_str()));
    EXPECT_EQ(read_whole_file(dir.file(".MAGIC.DEF." + pid + "-0.new")), "mine");
    EXPECT_EQ(entries().size(), 5u);
}

// The copy of the file as it was before it was first replaced is written once and kept:
// after two runs that each save, the file as shipped is still there, though the run's
// backup has moved on.
TEST_F(MagicDefTest, TheFirstReplacedFileIsKeptForGood) {
    const std::string shipped = file_of(2) + "tail";
    ASSERT_TRUE(load_bytes(shipped));
    fill(1);
    ASSERT_TRUE(table.save(path().c_str()));
    EXPECT_EQ(table.last_backups().original, path() + ".orig");
    EXPECT_EQ(table.last_backups().backup, path() + ".bak");
    const std::string first_run = saved();

    MAGICDEF_TYPE next_run;
    ASSERT_TRUE(next_run.load(path().c_str()));
    ASSERT_TRUE(next_run.add_record(0));
    dir.enter();
    open_log_file("zarquel.log");
    ASSERT_TRUE(next_run.save(path().c_str()));
    close_log_file();
    const std::string log = read_whole_file(dir.file("zarquel.log"));
    std::remove(dir.file("zarquel.log").c_str());
    dir.leave();
    EXPECT_EQ(log.find("Failed"), std::string::npos) << log; // the copy kept is no failure
    EXPECT_EQ(next_run.last_backups().original, "");
    EXPECT_EQ(read_whole_file(path() + ".bak"), first_run);
    EXPECT_EQ(read_whole_file(path() + ".orig"), shipped);
    EXPECT_EQ(entries(), (std::set<std::string>{"MAGIC.DEF", "MAGIC.DEF.bak", "MAGIC.DEF.orig"}));
}

// Whatever stands under the copy's name is left as it is: a file, a link (never written
// through), a directory.
TEST_F(MagicDefTest, AnythingUnderTheOriginalsNameStays) {
    dir.write("elsewhere", "target");
    const struct {
        const char* what;
        std::function<void()> make;
    } cases[] = {
        {"file", [&] { dir.write("MAGIC.DEF.orig", "older"); }},
        {"link", [&] { ASSERT_EQ(symlink("elsewhere", (path() + ".orig").c_str()), 0); }},
        {"directory", [&] { dir.make_dir("MAGIC.DEF.orig"); }},
    };
    for (const auto& c : cases) {
        c.make();
        ASSERT_TRUE(load_bytes(file_of(2)));
        fill(1);
        EXPECT_TRUE(table.save(path().c_str())) << c.what;
        EXPECT_EQ(table.last_backups().original, "") << c.what;
        EXPECT_EQ(read_whole_file(path() + ".bak"), file_of(2)) << c.what;
        EXPECT_EQ(saved().size(), 4u + 62 * 3) << c.what;
        std::filesystem::remove_all(path() + ".orig");
    }
    EXPECT_EQ(read_whole_file(dir.file("elsewhere")), "target");
}

// A table that was not loaded from the file it replaces (an import) keeps that file all
// the same once told to: the same backup and copy as a first save in the editor.
TEST_F(MagicDefTest, ATableToldOfTheFileItReplacesKeepsIt) {
    dir.write("MAGIC.DEF", "not even a MAGIC.DEF");
    fill(1);
    ASSERT_TRUE(table.keep_backup_of(path().c_str()));
    ASSERT_TRUE(table.save(path().c_str()));
    EXPECT_TRUE(table.last_backups().due);
    EXPECT_EQ(read_whole_file(path() + ".bak"), "not even a MAGIC.DEF");
    EXPECT_EQ(read_whole_file(path() + ".orig"), "not even a MAGIC.DEF");
    EXPECT_EQ(saved().size(), 4u + 62);

    // Nothing to keep where no file is; a file that cannot be read is refused.
    MAGICDEF_TYPE other;
    ASSERT_TRUE(other.keep_backup_of(dir.file("NEW.DEF").c_str()));
    ASSERT_TRUE(other.save(dir.file("NEW.DEF").c_str()));
    EXPECT_FALSE(other.last_backups().due);
    EXPECT_EQ(entries(),
              (std::set<std::string>{"MAGIC.DEF", "MAGIC.DEF.bak", "MAGIC.DEF.orig", "NEW.DEF"}));
    const std::string where = path();
    const ChildResult r = as_plain_user(dir, [&] {
        dir.write("LOCKED.DEF", "secret");
        chmod(dir.file("LOCKED.DEF").c_str(), 0200);
        MAGICDEF_TYPE t;
        const boolean kept = t.keep_backup_of(dir.file("LOCKED.DEF").c_str());
        std::printf("%d %d %s\n", kept, df_err_code, df_error_reason());
    });
    EXPECT_EQ(r.out, "0 1 backup LOCKED.DEF.bak: permission denied\n");
}

// The table in a form of its own (a JSON) is written as a save writes the file: the first
// time over the file it came from with the backup and the copy that stays, then without.
TEST_F(MagicDefTest, BytesOfAnotherFormAreSavedWithTheSameBackups) {
    dir.write("ITEMS.JSON", "[ the file as loaded ]");
    ASSERT_TRUE(table.keep_backup_of(dir.file("ITEMS.JSON").c_str()));
    const std::string first = "[ first ]", second = "[ second ]";
    ASSERT_TRUE(table.save_bytes(dir.file("ITEMS.JSON").c_str(),
                                 std::vector<uint8_t>(first.begin(), first.end())));
    EXPECT_TRUE(table.last_backups().due);
    EXPECT_EQ(read_whole_file(dir.file("ITEMS.JSON")), first);
    EXPECT_EQ(read_whole_file(dir.file("ITEMS.JSON.bak")), "[ the file as loaded ]");
    EXPECT_EQ(read_whole_file(dir.file("ITEMS.JSON.orig")), "[ the file as loaded ]");
    ASSERT_TRUE(table.save_bytes(dir.file("ITEMS.JSON").c_str(),
                                 std::vector<uint8_t>(second.begin(), second.end())));
    EXPECT_FALSE(table.last_backups().due);
    EXPECT_EQ(read_whole_file(dir.file("ITEMS.JSON")), second);
    EXPECT_EQ(read_whole_file(dir.file("ITEMS.JSON.bak")), "[ the file as loaded ]");
    // A file that refuses to be written keeps its old bytes and gets no backup.
    ASSERT_TRUE(table.keep_backup_of(dir.file("ITEMS.JSON").c_str()));
    EXPECT_FALSE(table.save_bytes(dir.file("NO-DIR/ITEMS.JSON").c_str(), {}));
    EXPECT_EQ(entries(),
              (std::set<std::string>{"ITEMS.JSON", "ITEMS.JSON.bak", "ITEMS.JSON.orig"}));
}

// What a save will not write back is known from the load, and logged.
TEST_F(MagicDefTest, BytesASaveDropsAreToldOnLoad) {
    ASSERT_TRUE(load_bytes(file_of(2)));
    EXPECT_EQ(table.loaded_bytes_after_records(), 0u);
    EXPECT_FALSE(table.loaded_count_has_extra_bytes());

    dir.enter();
    open_log_file("zarquel.log");
    ASSERT_TRUE(load_bytes(file_of(59, 10)));
    EXPECT_EQ(table.num_records, 10);
    EXPECT_EQ(table.loaded_bytes_after_records(), 62u * 49);
    EXPECT_FALSE(table.loaded_count_has_extra_bytes());
    ASSERT_TRUE(load_bytes(file_of(2, 0x00010002)));
    EXPECT_EQ(table.loaded_bytes_after_records(), 0u);
    EXPECT_TRUE(table.loaded_count_has_extra_bytes());
    close_log_file();
    const std::string log = read_whole_file(dir.file("zarquel.log"));
    dir.leave();
    EXPECT_NE(log.find(" 3038 bytes after the last record (from byte 624), which a save does "
                       "not write back"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find(": count bytes 02 00 01 00, which a save writes as 02 00 00 00"),
              std::string::npos)
        << log;
    table.destroy();
    EXPECT_EQ(table.loaded_bytes_after_records(), 0u);
}

// A member of the file's group saves someone else's group-writable file: a new file would
// be the saver's, so the file is written in place and stays its owner's. Root plays the
// three parties with numbers no user of this machine has.
TEST_F(MagicDefTest, AGroupMemberSavesAndTheOwnerStays) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to play the owner and a group member";
    constexpr uid_t owner = 47101, member = 47102;
    constexpr gid_t group = 47103;
    dir.write("MAGIC.DEF", file_of(1));
    const std::string where = path();
    ASSERT_EQ(chown(dir.path().c_str(), owner, group), 0);
    ASSERT_EQ(chmod(dir.path().c_str(), 0775), 0);
    ASSERT_EQ(chown(where.c_str(), owner, group), 0);
    ASSERT_EQ(chmod(where.c_str(), 0664), 0);
    struct stat before;
    ASSERT_EQ(stat(where.c_str(), &before), 0);
    const ChildResult r = run_in_child([&] {
        const gid_t groups[] = {group};
        if (setgroups(1, groups) != 0 || setresgid(member, member, member) != 0 ||
            setresuid(member, member, member) != 0)
            std::exit(96);
        MAGICDEF_TYPE t;
        if (!t.load(where.c_str()) || !t.add_record(1)) std::exit(95);
        std::printf("saved %d\n", t.save(where.c_str()));
    });
    EXPECT_EQ(r.out, "saved 1\n");
    struct stat after;
    ASSERT_EQ(stat(where.c_str(), &after), 0);
    EXPECT_EQ(after.st_uid, owner);
    EXPECT_EQ(after.st_gid, group);
    EXPECT_EQ(after.st_mode & 07777, 0664u);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(saved().size(), 4u + 62 * 2);
    EXPECT_EQ(read_whole_file(where + ".bak"), file_of(1));
}

// A link that leads nowhere yet is followed as a live one is: the file is made where it
// points, and the link stays. One into a directory that does not exist makes nothing.
TEST_F(MagicDefTest, SaveThroughADanglingLinkMakesTheFileItNames) {
    dir.make_dir("real");
    ASSERT_EQ(symlink("real/GAME.DEF", path().c_str()), 0);
    ASSERT_EQ(symlink("real/OTHER.DEF", dir.file("LINK2").c_str()), 0);
    ASSERT_EQ(symlink("LINK2", dir.file("CHAIN.DEF").c_str()), 0);
    ASSERT_EQ(symlink("missing/GAME.DEF", dir.file("DEEP.DEF").c_str()), 0);
    fill(1);
    ASSERT_TRUE(table.save(path().c_str()));
    struct stat st;
    ASSERT_EQ(lstat(path().c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(read_whole_file(dir.file("real/GAME.DEF")), table_bytes());
    ASSERT_TRUE(table.save(dir.file("CHAIN.DEF").c_str())); // a link to a dangling link
    EXPECT_EQ(read_whole_file(dir.file("real/OTHER.DEF")), table_bytes());
    EXPECT_FALSE(table.save(dir.file("DEEP.DEF").c_str()));
    EXPECT_STREQ(df_error_reason(), "directory not found");
    EXPECT_FALSE(std::filesystem::exists(dir.file("missing")));
    EXPECT_EQ(entries(),
              (std::set<std::string>{"CHAIN.DEF", "DEEP.DEF", "LINK2", "MAGIC.DEF", "real"}));
}

// A name that ends in a separator is a directory's: nothing is written under it, and the
// file or directory of that name stays as it was.
TEST_F(MagicDefTest, SaveToANameEndingInASeparatorIsRefused) {
    dir.write("MAGIC.DEF", file_of(2));
    dir.make_dir("sub");
    fill(1);
    struct Case {
        std::string name;
        const char* reason;
    };
    const Case cases[] = {
        {path() + "/", "not a directory"},
        {dir.file("sub/"), "a directory"},
        {dir.file("sub") + "\\", "a directory"},
        {dir.file("new/"), "not a directory"},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(table.save(c.name.c_str())) << c.name;
        EXPECT_STREQ(df_error_reason(), c.reason) << c.name;
        EXPECT_EQ(df_err_code, DF_NOT_OPEN) << c.name;
    }
    EXPECT_EQ(saved(), file_of(2));
    EXPECT_EQ(entries(), (std::set<std::string>{"MAGIC.DEF", "sub"}));
    EXPECT_TRUE(std::filesystem::is_empty(dir.file("sub")));
}

// A host file named exactly is that file: another one whose name differs only in case is
// neither kept as its backup nor replaced. A DOS name finds that other one.
TEST_F(MagicDefTest, SaveToAHostNameTakesTheNameAsItIs) {
    dir.write("result.def", file_of(2));
    fill(1);
    const std::string exact = dir.file("RESULT.DEF");
    EXPECT_EQ(host_path(exact.c_str()), dir.file("result.def")); // what a DOS name finds
    ASSERT_TRUE(table.keep_backup_of_host(exact));
    ASSERT_TRUE(table.save_to_host("RESULT.DEF", exact));
    EXPECT_FALSE(table.last_backups().due); // nothing stood there to keep
    const std::string first = table_bytes();
    EXPECT_EQ(read_whole_file(exact), first);
    EXPECT_EQ(read_whole_file(dir.file("result.def")), file_of(2));
    EXPECT_EQ(entries(), (std::set<std::string>{"RESULT.DEF", "result.def"}));
    // Replaced a second time, it keeps itself as its backup.
    ASSERT_TRUE(table.add_record(1));
    ASSERT_TRUE(table.keep_backup_of_host(exact));
    ASSERT_TRUE(table.save_to_host("RESULT.DEF", exact));
    EXPECT_EQ(read_whole_file(exact + ".bak"), first);
    EXPECT_EQ(read_whole_file(exact), table_bytes());
    EXPECT_EQ(read_whole_file(dir.file("result.def")), file_of(2));
}

// A JSON saved as UTF-16 starts with its byte order mark, which as a MAGIC.DEF would be a
// negative count: it is said to be what it is.
TEST_F(MagicDefTest, AUtf16TextIsSaidToBeOne) {
    const std::string cases[] = {std::string("\xFF\xFE[\0\n\0", 6),
                                 std::string("\xFE\xFF\0[\0\n", 6), std::string("\xFF\xFE", 2)};
    for (const std::string& bytes : cases) {
        EXPECT_FALSE(load_bytes(bytes));
        EXPECT_STREQ(df_error_reason(), "a UTF-16 text, to be saved as UTF-8");
        expect_empty();
    }
    EXPECT_FALSE(load_bytes(std::string("\xFF\xFF\xFF\xFF", 4)));
    EXPECT_STREQ(df_error_reason(), "count -1 that the file cannot hold");
}

// ---- What a program knows stands in its file ----------------------------------------------

TEST(KnownFile, TheBytesOnDiskDecide) {
    ScratchDir dir;
    const std::string file = dir.file("MAGIC.DEF");
    dir.write("MAGIC.DEF", file_of(1));
    KnownFile known;
    EXPECT_FALSE(known.changed_on_disk(file.c_str())); // nothing known: nothing to tell
    dir.write("MAGIC.DEF", file_of(2));
    EXPECT_FALSE(known.changed_on_disk(file.c_str()));
    const std::string loaded = file_of(1);
    known.remember(std::vector<uint8_t>(loaded.begin(), loaded.end()));
    EXPECT_TRUE(known.known());
    EXPECT_TRUE(known.changed_on_disk(file.c_str()));
    // The same bytes written anew by someone else, under a new file: as known.
    dir.write("MAGIC.DEF.tmp", file_of(1));
    ASSERT_EQ(rename(dir.file("MAGIC.DEF.tmp").c_str(), file.c_str()), 0);
    EXPECT_FALSE(known.changed_on_disk(file.c_str()));
    // One byte other, one byte more, one byte less.
    std::string other = file_of(1);
    other[10] ^= 1;
    for (const std::string& bytes : {other, file_of(1) + "x", file_of(1).substr(1)}) {
        dir.write("MAGIC.DEF", bytes);
        EXPECT_TRUE(known.changed_on_disk(file.c_str()));
    }
    // Found by its DOS name as the editor finds it; gone, there is nobody's work to lose.
    dir.write("MAGIC.DEF", file_of(1));
    EXPECT_FALSE(known.changed_on_disk((dir.path() + "/magic.def").c_str()));
    ASSERT_EQ(unlink(file.c_str()), 0);
    EXPECT_FALSE(known.changed_on_disk(file.c_str()));
    known.forget();
    dir.write("MAGIC.DEF", file_of(3));
    EXPECT_FALSE(known.changed_on_disk(file.c_str()));
}

} // namespace
