// The save-game record file: walking it, writing it back, deleting records, and the
// damaged files it refuses.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>

#include "dagfile/dagfile.h"
#include "platform/machine/dos.h"
#include "save_builder.h"
#include "scratch_dir.h"

namespace {

// Drives a whole save file through DAG_FILE: load() walks the records and keeps their headers,
// optionally reading some bodies, and save() writes them to another file. With from_memory set,
// loaded records write themselves; the others are copied from the source file, which therefore has
// to be present and unchanged. Most tests build a file in memory, put it in the scratch directory,
// load it and compare the saved copy byte for byte. The others feed in damaged files, bad sizes,
// wrong paths or a full disk and check the false return together with df_err_code.
class DagFileTest : public ::testing::Test {
  protected:
    ScratchDir dir;
    std::unique_ptr<DAG_FILE> save = std::make_unique<DAG_FILE>();
    CharBody hero;
    ItemBody katana;

    void SetUp() override {
        dir.enter();
        open_log_file("zarquel.log");
        df_err_code = DF_NO_ERROR;
        // The two bodies are shared by the tests, so expected files can be built from the same
        // bytes as the input. The katana has no enchantments and is worth 300.
        hero.name("Morwen").gold(4321);
        katana.name("Katana").type(3, 8).material(2, 0).picture(0x7509);
    }
    void TearDown() override {
        // The write limit is not tied to the fixture, so it is lifted here too, in case a test
        // ends before it does so itself.
        platform::clear_write_failure();
        // The save object goes while the log is still open, and the log is closed before the
        // directory is left.
        save.reset();
        close_log_file();
        dir.leave();
    }
    // Every kind of record the walk meets, ended by the marker and a rest of 51 bytes.
    SaveBuilder standard(const CharBody& character, const ItemBody& item) const {
        // With the 19-byte header the whole file is 552 bytes. The marker's size field starts at
        // 497, its type byte is at 501 and the remaining 50 bytes run to the end. Tests below rely
        // on these positions, so a change to a record here moves their numbers.
        SaveBuilder b;
        b.record(0x20, "")                      // 0: size 1, no data
            .record(0x21, "Q")                  // 1: size 2, one data byte
            .record(0x22, "abcd")               // 2: size 5
            .record(2, item.bytes + "tail")     // 3: an item with four bytes more
            .record(3, character.bytes)         // 4: the character, fixed part only
            .record(0x30, pattern(40, 3), true) // 5: behind an extra zero
            .record(0xFF, "realFF")             // 6: a record whose type byte is 0xFF
            .end_marker(pattern(50, 9));        // 7: the marker, and the rest
        return b;
    }
    // Returns the bytes as well as writing them, so that a test can compare a copy with the
    // original even if the file on disk was touched meanwhile.
    std::string put(const char* name, const SaveBuilder& b) const {
        dir.write(name, b.str());
        return b.str();
    }
    std::string bytes_of(const char* name) const { return read_whole_file(dir.file(name)); }
    std::string log_text() const { return read_whole_file(dir.file("zarquel.log")); }
    bool logged(const std::string& message) const {
        return log_text().find(" - " + message + "\n") != std::string::npos;
    }
};

TEST_F(DagFileTest, TheProgramsObjectStartsEmpty) {
    // This is the global object, not the fixture's. The test holds as long as no other test in the
    // same program leaves records in it.
    EXPECT_EQ(dagfile.num_records, 0);
    EXPECT_EQ(dagfile.extra_data, nullptr);
    EXPECT_EQ(dagfile.extra_size, 0);
    for (const BASE_RECORD* record : dagfile.records)
        ASSERT_EQ(record, nullptr);
}

TEST_F(DagFileTest, WalkKeepsEveryHeaderAndTheRestFromTheMarkerOn) {
    put("game.sav", standard(hero, katana));
    // Flag 0 reads no bodies: the walk notes each header and steps over the rest.
    ASSERT_TRUE(save->load("game.sav", 0));
    EXPECT_EQ(df_err_code, DF_NO_ERROR);
    EXPECT_EQ(std::memcmp(save->header, "SAVEHEADER-19-BYTES", 19), 0);
    ASSERT_EQ(save->num_records, 8);
    const struct {
        uint8_t type;
        int32_t size;
        boolean zero_prefix;
        // The offset points at the body, behind size and type byte: record 0 has its header at 19
        // and its body at 19 + 5 = 24. The extra zero of record 5 adds four more, so its header at
        // 437 gives 437 + 4 + 5 = 446.
        int32_t offset;
    } expected[] = {{0x20, 1, 0, 24}, {0x21, 2, 0, 29},   {0x22, 5, 0, 35},  {2, 182, 0, 44},
                    {3, 208, 0, 230}, {0x30, 41, 1, 446}, {0xFF, 7, 0, 491}, {7, 0x10, 0, 502}};
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        const BASE_RECORD* record = save->records[i];
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->record_type, expected[i].type);
        EXPECT_EQ(record->record_size, expected[i].size);
        // The prefix has to be remembered, or the four zero bytes in front of record 5 would be
        // missing from a saved copy.
        EXPECT_EQ(record->zero_prefix, expected[i].zero_prefix);
        EXPECT_EQ(record->file_offset, expected[i].offset);
        EXPECT_FALSE(record->loaded);
        EXPECT_EQ(record->data_size, 0);
    }
    // The type byte decides the class even when the body is not read: 2 makes an item and 3 a
    // character.
    EXPECT_NE(dynamic_cast<ITEM_RECORD*>(save->records[3]), nullptr);
    EXPECT_NE(dynamic_cast<CHAR_RECORD*>(save->records[4]), nullptr);
    for (int i = 8; i < DAG_MAX_RECORDS; ++i)
        ASSERT_EQ(save->records[i], nullptr);
    // The marker's type byte and everything after it.
    ASSERT_EQ(save->extra_size, 51);
    EXPECT_EQ(std::string(save->extra_data, 51), std::string(1, '\x07') + pattern(50, 9));

    EXPECT_TRUE(logged("  Record   0 (0x000013) :Type = 0x20,  Size =    1"));
    // The log gives the start of the header, not the body: 0x27 is 39, five bytes before the
    // offset 44 in the table above.
    EXPECT_TRUE(logged("  Record   3 (0x000027) :Type = 0x02,  Size =  182"));
    // The type byte 0xFF is logged as 0xFFFF, although record_type itself compares equal to 0xFF.
    EXPECT_TRUE(logged("  Record   6 (0x0001E6) :Type = 0xFFFF,  Size =    7"));
    EXPECT_TRUE(logged("51 bytes left in file"));
}

TEST_F(DagFileTest, RoundTripWithNothingInMemoryIsByteForByte) {
    const std::string original = put("game.sav", standard(hero, katana));
    ASSERT_TRUE(save->load("game.sav", 0));
    // No body is in memory, so each one has to be fetched from game.sav by its offset and size.
    ASSERT_TRUE(save->save("game.sav", "copy.sav", 0));
    EXPECT_EQ(df_err_code, DF_NO_ERROR);
    EXPECT_EQ(bytes_of("copy.sav"), original);
}

TEST_F(DagFileTest, RoundTripFromMemoryIsByteForByteToo) {
    const std::string original = put("game.sav", standard(hero, katana));
    // Flag 1 reads every record; the size-1 and size-2 records are too small for that,
    // so this file leaves them out.
    SaveBuilder b;
    // These are the standard records without the first two, whose sizes 1 and 2 are below the 5 a
    // generic record needs to be read.
    b.record(0x22, "abcd").record(2, katana.bytes + "tail").record(3, hero.bytes);
    b.record(0x30, pattern(40, 3), true).record(0xFF, "realFF").end_marker(pattern(50, 9));
    const std::string all = put("all.sav", b);
    ASSERT_TRUE(save->load("all.sav", DAG_LOAD_ALL)) << df_err_msg[df_err_code];
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(save->records[i]->loaded) << i;
    EXPECT_FALSE(save->records[5]->loaded); // the marker is never read
    // Nothing of the old file is needed now, but it must still be another file.
    ASSERT_TRUE(save->save("game.sav", "copy.sav", 1));
    EXPECT_EQ(bytes_of("copy.sav"), all);
    EXPECT_EQ(bytes_of("game.sav"), original);
}

TEST_F(DagFileTest, EditedRecordsWriteThemselvesTheRestIsCopied) {
    put("game.sav", standard(hero, katana));
    // The two flags combine. The generic record at index 2 stays unread, so the save below has to
    // mix records from memory with records copied from the file.
    ASSERT_TRUE(save->load("game.sav", DAG_LOAD_CHARACTER | DAG_LOAD_ITEMS));
    auto* item = dynamic_cast<ITEM_RECORD*>(save->records[3]);
    auto* character = dynamic_cast<CHAR_RECORD*>(save->records[4]);
    ASSERT_TRUE(item && character);
    ASSERT_TRUE(item->loaded && character->loaded);
    EXPECT_FALSE(save->records[2]->loaded);
    EXPECT_EQ(item->compute_cost(), 300);
    // The six bytes are "Blade" and its terminator, which exactly cover the six letters of
    // "Katana"; the rest of the field is zero already.
    std::memcpy(item->name, "Blade\0", 6);
    character->gold = 99;
    ASSERT_TRUE(save->save("game.sav", "edited.sav", 1));

    // The expected file is built anew with the same two edits. Comparing the whole of it also
    // shows that nothing beside the edited fields moved or changed.
    CharBody richer = hero;
    richer.gold(99);
    ItemBody renamed = katana;
    renamed.bytes.replace(70, 6, std::string("Blade\0", 6));
    EXPECT_EQ(bytes_of("edited.sav"), standard(richer, renamed).str());

    // Without from_memory the edits stay in memory and the old bytes are copied.
    ASSERT_TRUE(save->save("game.sav", "unedited.sav", 0));
    EXPECT_EQ(bytes_of("unedited.sav"), standard(hero, katana).str());
}

TEST_F(DagFileTest, OnlyTheCharacterIsReadWithFlag2) {
    put("game.sav", standard(hero, katana));
    ASSERT_TRUE(save->load("game.sav", DAG_LOAD_CHARACTER));
    // Index 4 is the character in standard(). The item at 3 has a class of its own too, but stays
    // unread without its flag.
    for (int i = 0; i < save->num_records; ++i)
        EXPECT_EQ(save->records[i]->loaded, i == 4) << i;
    EXPECT_TRUE(logged("Found Character 'Morwen', Gold = 4321"));
    const auto* character = dynamic_cast<CHAR_RECORD*>(save->records[4]);
    ASSERT_NE(character, nullptr);
    EXPECT_EQ(character->gold, 4321);
}

TEST_F(DagFileTest, TwoZeroSizesEndTheWalkAndAreWrittenWithoutATypeByte) {
    SaveBuilder b;
    b.record(0x20, "ab").two_zeros("REST OF FILE");
    const std::string original = put("zeros.sav", b);
    ASSERT_TRUE(save->load("zeros.sav", 0));
    ASSERT_EQ(save->num_records, 2);
    const BASE_RECORD* end = save->records[1];
    // The closing record gets a type of its own because the file has no type byte for it. The
    // first zero is kept as the prefix and the second as the size.
    EXPECT_EQ(end->record_type, DAG_TYPE_END);
    EXPECT_EQ(end->record_size, 0);
    EXPECT_EQ(end->zero_prefix, 1);
    // The rest starts right after the second zero, so all 12 bytes are text. With a marker the
    // rest would begin with its type byte instead.
    ASSERT_EQ(save->extra_size, 12);
    EXPECT_EQ(std::string(save->extra_data, 12), "REST OF FILE");
    ASSERT_TRUE(save->save("zeros.sav", "copy.sav", 0));
    EXPECT_EQ(bytes_of("copy.sav"), original);

    // Flag 1 asks the closing record to read itself too, and its size is below 5.
    EXPECT_FALSE(save->load("zeros.sav", DAG_LOAD_ALL));
    EXPECT_EQ(df_err_code, DF_BAD_RECORD_SIZE);
}

TEST_F(DagFileTest, ARecordWithTypeByte0xFFKeepsIt) {
    SaveBuilder b;
    // A type byte of 0xFF must not be confused with the end of a walk by two zeros, which is
    // written without a type byte. Losing that byte here would shift the rest of the copy.
    b.record(0xFF, "data").end_marker("");
    const std::string original = put("ff.sav", b);
    // The first pass copies the record from the file, the second reads it and writes it from
    // memory. Its size is 5, the smallest that can be read.
    for (uint16_t what : {uint16_t(0), DAG_LOAD_ALL}) {
        ASSERT_TRUE(save->load("ff.sav", what));
        ASSERT_TRUE(save->save("ff.sav", "copy.sav", what != 0));
        EXPECT_EQ(bytes_of("copy.sav"), original) << what;
    }
}

TEST_F(DagFileTest, RestOf65534BytesLoadsAndOf65535FailsWithCode7) {
    SaveBuilder fits;
    fits.record(0x20, "x").end_marker(pattern(65533, 1)); // type byte + 65533
    const std::string original = put("fits.sav", fits);
    ASSERT_TRUE(save->load("fits.sav", 0));
    // The marker's type byte counts towards the limit: 1 + 65533 = 65534 fits, and one byte more
    // is refused in the next part.
    EXPECT_EQ(save->extra_size, 65534);
    ASSERT_TRUE(save->save("fits.sav", "copy.sav", 0));
    EXPECT_EQ(bytes_of("copy.sav"), original);

    SaveBuilder over;
    over.record(0x20, "x").end_marker(pattern(65534, 1));
    put("over.sav", over);
    EXPECT_FALSE(save->load("over.sav", 0));
    EXPECT_EQ(df_err_code, DF_UNKNOWN_DATA);
    EXPECT_STREQ(df_err_msg[df_err_code], "Too much unknown data in file");
    // The object held the rest of fits.sav before this load. After the failure neither the old
    // rest nor the new one is kept.
    EXPECT_EQ(save->extra_data, nullptr);
}

TEST_F(DagFileTest, DamagedFilesStopTheWalkWithCode3) {
    struct Case {
        const char* what;
        std::string bytes;
        // The count stays at what was walked before the damage, so a failed load may leave records
        // in the table.
        int16_t records; // walked before the damage
        const char* log; // the start of the line that reports it
    };
    // 19 + 7 + 7 = 33 bytes, which is the 0x000021 in the expected log lines: each record has a
    // 5-byte header and 2 bytes of data.
    const std::string good = SaveBuilder().record(0x20, "ab").record(0x21, "cd").str();
    const Case cases[] = {
        {"no end marker", good, 2, "Save file 'bad.sav' ends after 2 records (0x000021)"},
        {"size past the end", good + le32(100) + "\x22" + "short", 2,
         "Record 2 (0x000021) of 'bad.sav' claims 100 bytes"},
        {"cut inside a size", good + std::string("\x05\x00", 2), 2,
         "Record 2 (0x000021) of 'bad.sav' is cut off inside its header"},
        {"cut before a type byte", good + le32(5), 2,
         "Record 2 (0x000021) of 'bad.sav' is cut off inside its header"},
        {"cut after a zero size", good + le32(0), 2,
         "Record 2 (0x000021) of 'bad.sav' is cut off inside its header"},
        {"header too short", "SAVEHEADER", 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The log is not cleared between cases, but each one that repeats a log line also has the
        // return value, the code and the count checked.
        dir.write("bad.sav", c.bytes);
        df_err_code = DF_NO_ERROR;
        EXPECT_FALSE(save->load("bad.sav", 0));
        EXPECT_EQ(df_err_code, DF_READ_PAST_EOF);
        EXPECT_EQ(save->num_records, c.records);
        if (c.log) {
            EXPECT_NE(log_text().find(std::string(" - ") + c.log), std::string::npos);
        }
    }
}

TEST_F(DagFileTest, SizesThatCannotBeHeldAreRefusedWithCode2) {
    SaveBuilder negative;
    // The first record ends at 19 + 7 = 26, so the bad header takes bytes 26 to 30 and the body
    // would start at 31, the offset in the log line. 0x80000000 read as a signed size is the
    // lowest 32-bit value.
    negative.record(0x20, "ab").raw(0x80000000u, 0x22, "abcd").end_marker("");
    put("negative.sav", negative);
    EXPECT_FALSE(save->load("negative.sav", 0));
    EXPECT_EQ(df_err_code, DF_BAD_RECORD_SIZE);
    EXPECT_TRUE(logged("Invalid field size of -2147483648 received (Offset = 31)!"));

    // 65536 data bytes: skipped and copied it is fine, read into memory it cannot be held.
    SaveBuilder big;
    // The size is 65536 + 1 = 65537. The limit of 65535 data bytes applies to a body held in
    // memory, not to one that is stepped over and copied.
    big.record(0x22, pattern(65536, 4)).end_marker("end");
    const std::string original = put("big.sav", big);
    ASSERT_TRUE(save->load("big.sav", 0));
    ASSERT_TRUE(save->save("big.sav", "copy.sav", 0));
    EXPECT_EQ(bytes_of("copy.sav"), original);
    EXPECT_FALSE(save->load("big.sav", DAG_LOAD_ALL));
    EXPECT_EQ(df_err_code, DF_BAD_RECORD_SIZE);
    EXPECT_TRUE(logged("Invalid field size of 65537 received (Offset = 24)!"));
}

TEST_F(DagFileTest, GenericRecordsOfSize5And4) {
    SaveBuilder five;
    five.record(0x22, "wxyz").end_marker("");
    put("five.sav", five);
    // Size 5 is the smallest a generic record can be read with; the second half shows that 4 is
    // refused. Sizes below 5 still pass a load that does not read them.
    ASSERT_TRUE(save->load("five.sav", DAG_LOAD_ALL));
    ASSERT_EQ(save->records[0]->data_size, 4);
    EXPECT_EQ(std::string(save->records[0]->data, 4), "wxyz");

    SaveBuilder four;
    four.record(0x22, "xyz").end_marker("");
    put("four.sav", four);
    EXPECT_FALSE(save->load("four.sav", DAG_LOAD_ALL));
    EXPECT_EQ(df_err_code, DF_BAD_RECORD_SIZE);
    EXPECT_TRUE(logged("Invalid field size of 4 received (Offset = 24)!"));
    // The refused record was the first, and it is not counted.
    EXPECT_EQ(save->num_records, 0);
}

TEST_F(DagFileTest, ItemRecordsOfSize178AndShorter) {
    SaveBuilder exact;
    // 177 bytes and the type byte make 178, an item with nothing left over for data.
    exact.record(2, katana.bytes).end_marker("");
    const std::string original = put("exact.sav", exact);
    ASSERT_TRUE(save->load("exact.sav", DAG_LOAD_ITEMS));
    const auto* item = dynamic_cast<ITEM_RECORD*>(save->records[0]);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->record_size, 178);
    EXPECT_TRUE(item->loaded);
    EXPECT_EQ(item->data_size, 0);
    EXPECT_STREQ(item->name, "Katana");
    ASSERT_TRUE(save->save("exact.sav", "copy.sav", 1));
    EXPECT_EQ(bytes_of("copy.sav"), original);

    // An item shorter than its fixed part would be read out of the record after it.
    SaveBuilder shorter;
    // The item's size is 100 + 1 = 101, and the record after it supplies enough bytes for a full
    // read. The refusal has to come from the size, because the end of the file would not stop it.
    shorter.record(2, katana.bytes.substr(0, 100)).record(0x22, pattern(200, 2)).end_marker("");
    put("short.sav", shorter);
    EXPECT_FALSE(save->load("short.sav", DAG_LOAD_ITEMS));
    EXPECT_EQ(df_err_code, DF_BAD_RECORD_SIZE);
}

TEST_F(DagFileTest, TheWalkNeverCreatesMoreThan2000Records) {
    SaveBuilder b;
    // One record more than the table holds, each an empty body behind a 5-byte header.
    for (int i = 0; i < 2001; ++i)
        b.record(uint8_t(0x40 + i % 3), "");
    b.end_marker("tail");
    const std::string original = put("many.sav", b);
    ASSERT_TRUE(save->load("many.sav", 0));
    EXPECT_EQ(save->num_records, DAG_MAX_RECORDS);
    // Record 2001 (five bytes) and the marker with its rest are the rest.
    ASSERT_EQ(save->extra_size, 5 + 5 + 4);
    ASSERT_TRUE(save->save("many.sav", "copy.sav", 0));
    EXPECT_EQ(bytes_of("copy.sav"), original);
}

TEST_F(DagFileTest, DeleteRecordsAndSaveWithoutThem) {
    put("game.sav", standard(hero, katana));
    ASSERT_TRUE(save->load("game.sav", 0));
    // Valid positions run from 0 to num_records - 1, so the count itself is the first one refused.
    EXPECT_FALSE(save->del_record(save->num_records));
    EXPECT_EQ(df_err_code, DF_BAD_POSITION);
    EXPECT_FALSE(save->del_record(-1));
    EXPECT_EQ(df_err_code, DF_BAD_POSITION);

    BASE_RECORD* item = save->records[3];
    ASSERT_TRUE(save->del_record(2));
    EXPECT_EQ(df_err_code, DF_NO_ERROR);
    EXPECT_EQ(save->num_records, 7);
    // The records behind the deleted one move down by one place as the same objects, and the slot
    // freed at the end becomes null.
    EXPECT_EQ(save->records[2], item);
    EXPECT_EQ(save->records[7], nullptr);
    // The records left still carry their offsets into game.sav, so the copy finds the right bodies
    // although the indexes have changed. The file on disk is not touched by del_record().
    ASSERT_TRUE(save->save("game.sav", "fewer.sav", 0));

    SaveBuilder b;
    b.record(0x20, "").record(0x21, "Q").record(2, katana.bytes + "tail").record(3, hero.bytes);
    b.record(0x30, pattern(40, 3), true).record(0xFF, "realFF").end_marker(pattern(50, 9));
    EXPECT_EQ(bytes_of("fewer.sav"), b.str());
}

TEST_F(DagFileTest, DestroyAndReloadEmptyTheTable) {
    put("game.sav", standard(hero, katana));
    SaveBuilder small;
    small.record(0x20, "x").end_marker("");
    put("small.sav", small);
    ASSERT_TRUE(save->load("game.sav", 0));
    // The second file has 2 records against 8 before. load() has to clear the table first, or
    // index 2 would still hold a record of the first file.
    ASSERT_TRUE(save->load("small.sav", 0));
    EXPECT_EQ(save->num_records, 2);
    EXPECT_EQ(save->records[2], nullptr);
    save->destroy();
    EXPECT_EQ(save->num_records, 0);
    EXPECT_EQ(save->extra_data, nullptr);
    EXPECT_EQ(save->extra_size, 0);
    EXPECT_EQ(save->records[0], nullptr);
}

TEST_F(DagFileTest, FilesThatCannotBeOpenedGiveCode1) {
    EXPECT_FALSE(save->load("missing.sav", 0));
    EXPECT_EQ(df_err_code, DF_NOT_OPEN);
    put("game.sav", standard(hero, katana));
    ASSERT_TRUE(save->load("game.sav", 0));
    // The source is needed even with a good table in memory, since unread bodies come from it.
    EXPECT_FALSE(save->save("missing.sav", "copy.sav", 0));
    EXPECT_EQ(df_err_code, DF_NOT_OPEN);
    // The destination fails the same way when its directory does not exist, with the same code as
    // a missing source.
    EXPECT_FALSE(save->save("game.sav", "no_such_dir/copy.sav", 0));
    EXPECT_EQ(df_err_code, DF_NOT_OPEN);
}

TEST_F(DagFileTest, SavingOverTheSourceIsRefusedBeforeAnythingIsWritten) {
    const std::string original = put("game.sav", standard(hero, katana));
    dir.make_dir("sub");
    // The two links reach the same file under other names, so comparing the paths as text would
    // not be enough to notice them.
    ASSERT_EQ(link("game.sav", "hard.sav"), 0);
    ASSERT_EQ(symlink("game.sav", "soft.sav"), 0);
    ASSERT_TRUE(save->load("game.sav", 0));
    for (const char* destination :
         {"game.sav", "GAME.SAV", "./game.sav", "sub\\..\\game.sav", "hard.sav", "soft.sav"}) {
        SCOPED_TRACE(destination);
        df_err_code = DF_NO_ERROR;
        EXPECT_FALSE(save->save("game.sav", destination, 0));
        EXPECT_EQ(df_err_code, DF_NOT_OPEN);
        EXPECT_EQ(bytes_of("game.sav"), original);
    }
    // Nothing was even opened for writing.
    EXPECT_EQ(log_text().find("in mode 'wb'"), std::string::npos);
}

TEST_F(DagFileTest, AFullDiskFailsTheSaveWithCode4) {
    put("game.sav", standard(hero, katana));
    ASSERT_TRUE(save->load("game.sav", DAG_LOAD_CHARACTER | DAG_LOAD_ITEMS));
    // The limits fall in different parts of the 552-byte file: 10 in the header, 100 in the item,
    // 300 in the character and 520 in the rest after the marker. Each step of the writer has to
    // notice a failed write.
    for (long room : {10L, 100L, 300L, 520L}) {
        SCOPED_TRACE(room);
        platform::inject_write_failure(room);
        // Both ways of writing a body are tried under the same limit, copying it from the source
        // and writing it from memory.
        for (boolean from_memory : {boolean(0), boolean(1)}) {
            df_err_code = DF_NO_ERROR;
            EXPECT_FALSE(save->save("game.sav", "full.sav", from_memory));
            EXPECT_EQ(df_err_code, DF_WRITE_FAILED);
        }
        platform::clear_write_failure();
    }
}

// Cut and damaged files, every way: the walk never reads or writes past a buffer (the
// sanitizer run watches), and what it accepts it writes back as it found it.
TEST_F(DagFileTest, EveryCutOfAFileIsEitherWholeOrRefused) {
    const std::string original = standard(hero, katana).str();
    // The marker's size field takes 497 to 500, so a file needs at least 502 bytes to include its
    // type byte. A cut to 501 bytes is the longest one refused.
    const size_t marker_type_byte = 501;
    ASSERT_EQ(original[marker_type_byte], 7);
    for (size_t n = 0; n <= original.size(); ++n) {
        SCOPED_TRACE(n);
        dir.write("cut.sav", original.substr(0, n));
        df_err_code = DF_NO_ERROR;
        const boolean loaded = save->load("cut.sav", DAG_LOAD_CHARACTER | DAG_LOAD_ITEMS);
        if (n <= marker_type_byte) {
            ASSERT_FALSE(loaded);
            // The item's own loader leaves the code alone when it is cut, but the walk compares a
            // record's size with the file first, so a cut body is still reported as the end of the
            // file.
            ASSERT_EQ(df_err_code, DF_READ_PAST_EOF);
        } else {
            ASSERT_TRUE(loaded);
            ASSERT_TRUE(save->save("cut.sav", "copy.sav", 1));
            // A cut behind the type byte just makes the rest shorter, since nothing in the file
            // states its length. The shortest file accepted keeps a rest of one byte.
            ASSERT_EQ(bytes_of("copy.sav"), original.substr(0, n));
        }
    }
}

TEST_F(DagFileTest, CorruptedBytesNeverBreakTheWalk) {
    const std::string original = standard(hero, katana).str();
    // Starts behind the header, whose 19 bytes are just kept, and goes on through all the records
    // and the marker to 8 bytes into the rest. Sizes, type bytes and bodies are hit in turn.
    for (size_t at = 19; at < 510; ++at) {
        for (char value : {'\0', '\xFF'}) {
            std::string bytes = original;
            // One byte of 0 or 0xFF can shrink a size, make it huge or negative, turn a header
            // into zeros or change a record's class.
            bytes[at] = value;
            dir.write("bad.sav", bytes);
            for (uint16_t what : {uint16_t(0), uint16_t(6), uint16_t(7)}) {
                SCOPED_TRACE(testing::Message() << at << " " << int(value) << " " << what);
                df_err_code = DF_NO_ERROR;
                if (save->load("bad.sav", what)) {
                    ASSERT_LE(save->num_records, DAG_MAX_RECORDS);
                    // A damaged file may still load, for instance when the byte lies in a body. It
                    // then has to be written back with the damage in place.
                    ASSERT_TRUE(save->save("bad.sav", "copy.sav", what != 0));
                    ASSERT_EQ(bytes_of("copy.sav"), bytes);
                } else {
                    // The codes from 2 to 7 are accepted. DF_NO_ERROR would mean a failure without
                    // a reason, and DF_NOT_OPEN cannot apply, as the file was just written.
                    ASSERT_GE(df_err_code, DF_BAD_RECORD_SIZE);
                    ASSERT_LE(df_err_code, DF_UNKNOWN_DATA);
                }
            }
        }
    }
}

} // namespace
