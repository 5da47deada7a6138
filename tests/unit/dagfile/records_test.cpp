// The save-game record classes: generic, item and character records, the item's value
// and its picture.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "dagfile/dagfile.h"
#include "save_builder.h"
#include "scratch_dir.h"

namespace {

// Runs the record classes one at a time, without the file walk around them. Each test sets
// record_size by hand, as a header would have given it, and calls load_record() on a stream
// holding just the body. It then checks the fields, the global df_err_code, the stream position
// and the log. written_by() sends a record back to disk, so that a load followed by a save can be
// compared byte for byte. The value and picture tests fill the fields directly and need no stream.
// The fixture enters a scratch directory before it opens the log, because the tests use relative
// file names.
class RecordTest : public ::testing::Test {
  protected:
    ScratchDir dir;
    FILE* stream = nullptr;
    void SetUp() override {
        dir.enter();
        open_log_file("zarquel.log");
        // The error code is a global that outlives a test, so it is cleared here to keep one
        // test's failure out of the next.
        df_err_code = DF_NO_ERROR;
    }
    void TearDown() override {
        // Both open files are closed before the scratch directory is left.
        if (stream) std::fclose(stream);
        close_log_file();
        dir.leave();
    }
    // A stream over `bytes`, positioned at their start as the walk leaves it.
    FILE* over(const std::string& bytes) {
        // A test may call this several times, for instance once per case in a loop. The stream of
        // the call before is closed first, because record.bin is rewritten under the same name and
        // the fixture holds one stream.
        if (stream) std::fclose(stream);
        dir.write("record.bin", bytes);
        stream = openfile("record.bin", "rb", false);
        return stream;
    }
    bool logged(const std::string& message) const {
        // The separator in front and the newline behind make this match a whole message, not a
        // part of one. The log is still open while it is read, so a line has to be on disk by the
        // time the call that logged it returns.
        return read_whole_file(dir.file("zarquel.log")).find(" - " + message + "\n") !=
               std::string::npos;
    }
    // Writes the record to a file and returns what it wrote.
    std::string written_by(BASE_RECORD& record, boolean* result = nullptr) {
        // save_record() writes the body without its size and type byte, so the result compares
        // directly with the bytes given to over(). The file is closed before it is read back,
        // which flushes what the stream still buffers.
        FILE* out = openfile("written.bin", "wb", false);
        const boolean ok = record.save_record(out);
        if (result) *result = ok;
        std::fclose(out);
        return read_whole_file(dir.file("written.bin"));
    }
};

// ---- Generic records --------------------------------------------------------------------

TEST_F(RecordTest, GenericRecordOfSize5ReadsFourBytes) {
    BASE_RECORD record;
    // The size counts the type byte, which is already consumed when load_record() runs: size 5
    // leaves 5 - 1 = 4 data bytes. NEXT stands for the following record and must stay unread.
    record.record_size = 5;
    ASSERT_TRUE(record.load_record(over("wxyzNEXT")));
    EXPECT_EQ(df_err_code, DF_NO_ERROR);
    EXPECT_TRUE(record.loaded);
    ASSERT_EQ(record.data_size, 4);
    EXPECT_EQ(std::string(record.data, 4), "wxyz");
    EXPECT_EQ(std::ftell(stream), 4); // at the next record's header
    EXPECT_EQ(written_by(record), "wxyz");
}

TEST_F(RecordTest, GenericRecordSizesThatCannotBeHeldAreRefused) {
    // The smallest generic size that loads is 5 and the largest is 65536. The cases take 4 just
    // below, 65537 just above, and zero and a negative size.
    struct Case {
        int32_t size;
        const char* line;
    };
    const Case cases[] = {
        {4, "Invalid field size of 4 received (Offset = 0)!"},
        {0, "Invalid field size of 0 received (Offset = 0)!"},
        {-1, "Invalid field size of -1 received (Offset = 0)!"},
        {65537, "Invalid field size of 65537 received (Offset = 0)!"}, // 65536 data bytes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        BASE_RECORD record;
        record.record_size = c.size;
        // Cleared for each case, so that the code checked below comes from this load and not from
        // the case before.
        df_err_code = DF_NO_ERROR;
        // The stream holds more bytes than the largest case asks for, so a refusal can come from
        // the size alone and not from the end of the file.
        EXPECT_FALSE(record.load_record(over(std::string(70000, 'q'))));
        EXPECT_EQ(df_err_code, DF_BAD_RECORD_SIZE);
        EXPECT_FALSE(record.loaded);
        EXPECT_EQ(record.data, nullptr);
        EXPECT_EQ(std::ftell(stream), 0); // nothing was read
        EXPECT_TRUE(logged(c.line));
    }
}

TEST_F(RecordTest, GenericRecordOfTheLargestSizeLoads) {
    BASE_RECORD record;
    // 65536 less the type byte gives 65535 data bytes, the most a record holds. The file is
    // exactly that long, so one byte too many would run into its end.
    record.record_size = 65536;
    ASSERT_TRUE(record.load_record(over(pattern(65535, 1))));
    EXPECT_EQ(record.data_size, 65535);
    EXPECT_EQ(std::memcmp(record.data, pattern(65535, 1).data(), 65535), 0);
}

TEST_F(RecordTest, GenericRecordCutByTheEndOfFile) {
    BASE_RECORD record;
    // Size 10 asks for 9 bytes and the file has 3. The size itself is acceptable, so the code
    // reports the end of the file instead of a bad size.
    record.record_size = 10;
    EXPECT_FALSE(record.load_record(over("abc")));
    EXPECT_EQ(df_err_code, DF_READ_PAST_EOF);
    EXPECT_TRUE(logged("Read past EOF"));
    EXPECT_FALSE(record.load_record(nullptr));
    EXPECT_EQ(df_err_code, DF_NOT_OPEN);
}

TEST_F(RecordTest, GenericRecordWithoutDataSavesNothingAndLetsTheWriterGoOn) {
    BASE_RECORD record;
    boolean ok = false;
    EXPECT_EQ(written_by(record, &ok), "");
    // An empty record is no reason to stop writing: the call returns true and leaves DF_NO_DATA as
    // a note. A caller has to judge by the return value here, not by the code.
    EXPECT_TRUE(ok);
    EXPECT_EQ(df_err_code, DF_NO_DATA);
    EXPECT_FALSE(record.save_record(nullptr));
    EXPECT_EQ(df_err_code, DF_NOT_OPEN);
}

TEST_F(RecordTest, DestroyZeroesEverything) {
    BASE_RECORD record;
    // Each field gets a value other than zero first, so that the checks after destroy() cannot
    // pass on fields that were zero from the start.
    record.record_size = 6;
    record.file_offset = 44;
    record.zero_prefix = 1;
    record.record_type = 9;
    ASSERT_TRUE(record.load_record(over("12345")));
    record.destroy();
    EXPECT_EQ(record.data, nullptr);
    EXPECT_EQ(record.data_size, 0);
    EXPECT_EQ(record.loaded, 0);
    EXPECT_EQ(record.record_size, 0);
    EXPECT_EQ(record.file_offset, 0);
    EXPECT_EQ(record.zero_prefix, 0);
    EXPECT_EQ(record.record_type, 0);
}

// ---- Item records -----------------------------------------------------------------------

TEST_F(RecordTest, ItemFieldsComeFromTheirOffsets) {
    // The builder places name, type, picture, material and enchantment; the remaining bytes keep
    // the pattern, where neighbours differ. A field read one byte off would therefore show a wrong
    // value.
    ItemBody body;
    body.name("Katana").type(3, 8).picture(0x7509).material(2, -1).enchantment(0, 0, 94);
    // The three values written by hand have different bytes throughout, so a swapped byte order or
    // a wrong width changes the result. They are stored low byte first.
    body.bytes.replace(30, 2, le16(0xBEEF));      // word_a
    body.bytes.replace(54, 4, le32(0x11223344));  // longs_a[0]
    body.bytes.replace(133, 4, le32(0xCAFEF00D)); // long_c
    ITEM_RECORD item;
    item.record_size = 178;
    ASSERT_TRUE(item.load_record(over(body.bytes)));
    EXPECT_STREQ(item.name, "Katana");
    EXPECT_EQ(item.item_group, 3);
    EXPECT_EQ(item.item_subgroup, 8);
    EXPECT_EQ(item.picture, 0x7509);
    EXPECT_EQ(item.material, 2);
    EXPECT_EQ(item.sub_material, -1);
    EXPECT_EQ(item.word_a, 0xBEEF);
    EXPECT_EQ(item.longs_a[0], 0x11223344u);
    EXPECT_EQ(item.long_c, 0xCAFEF00Du);
    EXPECT_EQ(item.enchantments[0][0], 0);
    EXPECT_EQ(item.enchantments[0][1], 94);
    // Slot 9 is the last of ten pairs. It starts at 137 + 4 x 9 = 173 and ends with byte 176, the
    // last of the 177 fixed bytes.
    EXPECT_EQ(item.enchantments[9][0], -1);
    EXPECT_EQ(item.block_a[0], uint8_t(body.bytes[0]));
    // block_b starts at byte 32, right after word_a, and its last element, 21, is byte 53, right
    // before longs_a at 54.
    EXPECT_EQ(item.block_b[21], uint8_t(body.bytes[53]));
    EXPECT_EQ(item.byte_e, uint8_t(body.bytes[128]));
    // An item of size 178 is its fixed part alone.
    EXPECT_EQ(item.data_size, 0);
    EXPECT_EQ(item.data, nullptr);
    // Written back, field by field, it is the same 177 bytes.
    EXPECT_EQ(written_by(item), body.bytes);
}

TEST_F(RecordTest, ItemBytesBeyondTheFixedPartGoToData) {
    ItemBody body;
    ITEM_RECORD item;
    // 1 type byte + 177 fixed bytes + 3 more make 181. The three go to data, and the text after
    // them belongs to the next record.
    item.record_size = 181;
    ASSERT_TRUE(item.load_record(over(body.bytes + "XYZ" + "next")));
    ASSERT_EQ(item.data_size, 3);
    EXPECT_EQ(std::string(item.data, 3), "XYZ");
    EXPECT_EQ(written_by(item), body.bytes + "XYZ");
}

TEST_F(RecordTest, ItemShorterThanItsFixedPartIsRefused) {
    // Reading 177 bytes of a 99-byte record would take them from the record after it.
    ITEM_RECORD item;
    item.record_size = 100;
    // 400 bytes are there to be read, so what refuses the item is its size of 100 against the 178
    // it needs, before the stream moves.
    EXPECT_FALSE(item.load_record(over(std::string(400, 'i'))));
    EXPECT_EQ(df_err_code, DF_BAD_RECORD_SIZE);
    EXPECT_EQ(std::ftell(stream), 0);
    EXPECT_TRUE(logged("Invalid field size of 100 received (Offset = 0)!"));
}

TEST_F(RecordTest, ItemCutInsideItsFixedPartLeavesTheCodeAlone) {
    ITEM_RECORD item;
    item.record_size = 178;
    df_err_code = DF_NO_ERROR;
    // The file stops after 60 of 177 bytes. The load returns false without setting a code, unlike
    // the generic and character records, which report DF_READ_PAST_EOF. Whoever calls it must look
    // at the return value.
    EXPECT_FALSE(item.load_record(over(ItemBody().bytes.substr(0, 60))));
    EXPECT_EQ(df_err_code, DF_NO_ERROR);
    EXPECT_FALSE(item.loaded);
    // A value other than DF_NO_ERROR is planted, to tell a writer that leaves the code alone from
    // one that clears it.
    df_err_code = DF_NO_DATA;
    EXPECT_FALSE(item.save_record(nullptr));
    EXPECT_EQ(df_err_code, DF_NO_DATA); // the item's writer never touches the code
}

// An item as a load leaves it, with no enchantments.
void make_loaded(ITEM_RECORD& item, int16_t group, int16_t subgroup, int8_t material,
                 int8_t sub_material) {
    // compute_cost() gives 0 for an item that is not loaded, so the flag has to be set when the
    // fields are filled by hand.
    item.loaded = 1;
    item.item_group = group;
    item.item_subgroup = subgroup;
    item.material = material;
    item.sub_material = sub_material;
    for (auto& pair : item.enchantments)
        pair[0] = pair[1] = -1;
}

TEST_F(RecordTest, KatanaOfSilverIsWorth300AndWithRecall5100) {
    ITEM_RECORD katana;
    make_loaded(katana, 3, 8, 2, 0);
    EXPECT_EQ(katana.compute_cost(), 300); // 25 x 12
    // Slots 0 to 3 stay at -1, so the sum has to go on past empty slots to reach slot 4. Recall
    // adds 4800 to the 300 of the plain katana.
    katana.enchantments[4][0] = 0;
    katana.enchantments[4][1] = 94; // "Cast Used: Recall"
    EXPECT_EQ(katana.compute_cost(), 5100);
}

TEST_F(RecordTest, ItemValueCases) {
    // Each row isolates one rule. The three cuirasses show that the sub-material counts for iron,
    // where 1 doubles 100 to 200, and that steel gives 600 even with sub-material 4. A weapon of
    // material 10 keeps its base value of 25.
    struct Case {
        const char* what;
        int16_t group, subgroup;
        int8_t material, sub_material;
        int32_t value;
    };
    const Case cases[] = {
        {"unknown item type starts from 10", 20, 3, 0, 0, 10},
        {"cuirass of iron, sub-material 5: no multiplier", 2, 0, 0, 5, 100},
        {"cuirass of iron, sub-material 1", 2, 0, 0, 1, 200},
        {"cuirass of steel, any sub-material", 2, 0, 1, 4, 600},
        {"dagger of iron", 3, 0, 0, 0, 24},
        {"weapon of an unknown material", 3, 8, 10, 0, 25},
        {"clothing takes no multiplier", 6, 0, 9, 0, 10},
    };
    for (const Case& c : cases) {
        ITEM_RECORD item;
        make_loaded(item, c.group, c.subgroup, c.material, c.sub_material);
        EXPECT_EQ(item.compute_cost(), c.value) << c.what;
    }
}

TEST_F(RecordTest, UnknownEnchantmentsAddNothingAndNeverLoadedIsWorthNothing) {
    ITEM_RECORD katana;
    make_loaded(katana, 3, 8, 2, 0);
    // The pair 0 / 21 is not empty, so it is looked up. The failed lookup is logged and adds
    // nothing to the 300.
    katana.enchantments[0][0] = 0;
    katana.enchantments[0][1] = 21; // no such enchantment
    EXPECT_EQ(katana.compute_cost(), 300);
    EXPECT_TRUE(logged("Unknown Enchantment: 0 / 21"));
    katana.loaded = 0;
    EXPECT_EQ(katana.compute_cost(), 0);
}

TEST_F(RecordTest, FindPictureTakesTheFirstRowOfACode) {
    ITEM_RECORD item;
    item.picture = 0x6888;
    // The row number is an index into picture_types, so the table's order is part of what is
    // tested: a row inserted before 99 breaks this.
    ASSERT_EQ(find_picture(item), 99);
    EXPECT_STREQ(picture_types[99].name, "Deed to Townhouse");
    item.picture = 0x7F00;
    // Row 0 is a valid answer. Callers have to test for -1, not for zero.
    EXPECT_EQ(find_picture(item), 0);
}

TEST_F(RecordTest, FindPictureOfAnUnknownCodeLogsTheItem) {
    ITEM_RECORD item;
    item.picture = 0x1234;
    // A name that fills its 32 bytes has no terminator; the log takes the 32 alone.
    std::memset(item.name, 'N', sizeof item.name);
    EXPECT_EQ(find_picture(item), -1);
    EXPECT_TRUE(logged("Unknown Picture = 0x1234,  Item = '" + std::string(32, 'N') + "'"));
}

// ---- Character records ------------------------------------------------------------------

TEST_F(RecordTest, CharacterFieldsAndTheLogLine) {
    CharBody body;
    body.name("Morwen").gold(123456);
    body.bytes.replace(102, 2, le16(0x0102)); // words_a[0]
    CHAR_RECORD hero;
    // 208 is the type byte and the 207 fixed bytes; the 5 more go to data, as with an item.
    hero.record_size = 208 + 5;
    ASSERT_TRUE(hero.load_record(over(body.bytes + "extra")));
    EXPECT_STREQ(hero.name, "Morwen");
    EXPECT_EQ(hero.gold, 123456);
    EXPECT_EQ(hero.words_a[0], 0x0102);
    EXPECT_EQ(hero.block_a[69], uint8_t(body.bytes[69]));
    // block_b ends at byte 202, directly before gold, which takes bytes 203 to 206 and closes the
    // fixed part.
    EXPECT_EQ(hero.block_b[84], uint8_t(body.bytes[202]));
    ASSERT_EQ(hero.data_size, 5);
    EXPECT_EQ(std::string(hero.data, 5), "extra");
    EXPECT_TRUE(logged("Found Character 'Morwen', Gold = 123456"));
    // An old code is planted to show that the character's writer resets it to DF_NO_ERROR, where
    // the item's writer leaves it as it was.
    df_err_code = DF_NO_DATA;
    EXPECT_EQ(written_by(hero), body.bytes + "extra");
    EXPECT_EQ(df_err_code, DF_NO_ERROR);
}

TEST_F(RecordTest, CharacterSizesThatCannotBeHeld) {
    // 207 is one below the fixed part with its type byte. 208 + 65536 would leave 65536 bytes for
    // data, one more than the 65535 it can hold.
    for (int32_t size : {int32_t(207), int32_t(208 + 65536), int32_t(-5)}) {
        SCOPED_TRACE(size);
        CHAR_RECORD hero;
        hero.record_size = size;
        EXPECT_FALSE(hero.load_record(over(std::string(300, 'c'))));
        EXPECT_EQ(df_err_code, DF_BAD_RECORD_SIZE);
        EXPECT_EQ(std::ftell(stream), 0);
    }
    CHAR_RECORD hero;
    // The size is now the smallest valid one, so the load gets as far as reading and fails on a
    // file of 5 bytes instead of 207.
    hero.record_size = 208;
    EXPECT_FALSE(hero.load_record(over("short")));
    EXPECT_EQ(df_err_code, DF_READ_PAST_EOF);
    EXPECT_FALSE(hero.load_record(nullptr));
    EXPECT_EQ(df_err_code, DF_NOT_OPEN);
}

} // namespace
