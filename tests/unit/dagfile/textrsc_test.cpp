// The text resource file: its index, extracting and converting texts, rewriting it with a
// backup, and the damaged files and indexes it refuses.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "dagfile/dagfile.h"
#include "platform/machine/dos.h"
#include "scratch_dir.h"
#include "script_fixture.h"

namespace {

// Builds small text resource files, writes them to a scratch directory, lets RSC_TYPE read and
// change them, and compares the outcome byte for byte with a file built from the expected texts.
// The helpers build and index_of write and read the layout on their own, so they do not share
// mistakes with the code under test. RscFiles gives two fixtures their directory, log and index;
// the second also plays scripted keys for the backup question. Texts are found through the index
// that read_header filled, so it has to run first. Errors arrive in the shared df_err_code, reset
// where an old code could pass for a new one.
struct Text {
    uint16_t id;
    std::string bytes;
};

// Low byte first: 26 becomes 0x1A, 0x00. The braces make a string of exactly two characters, so
// zero bytes are kept. Bits above the sixteenth are dropped.
std::string le16(uint32_t v) {
    return std::string{char(v & 0xFF), char(v >> 8 & 0xFF)};
}
// The low half goes first and each half is itself low byte first, which gives the four bytes of an
// offset.
std::string le32(uint32_t v) {
    return le16(v & 0xFFFF) + le16(v >> 16);
}

// A resource file of `texts` in order, closed by an entry `end_id` that has no text.
std::string build(const std::vector<Text>& texts, uint16_t end_id = 9999) {
    // Two bytes hold the size itself, and each entry takes six: a 2-byte number and a 4-byte
    // offset. Three texts and the end entry give 2 + 6 * 4 = 26.
    const uint32_t header = uint32_t(2 + 6 * (texts.size() + 1));
    std::string index = le16(header), body;
    // Offsets count from the start of the file, and the first text follows the index directly, so
    // the first offset equals the index size.
    uint32_t offset = header;
    for (const Text& t : texts) {
        index += le16(t.id) + le32(offset);
        offset += uint32_t(t.bytes.size());
        body += t.bytes;
    }
    // The end entry's offset is where the last text stops. A text has no stored length; it runs up
    // to the offset of the next entry.
    index += le16(end_id) + le32(offset);
    return index + body;
}

// The index of a file as the file holds it.
struct Index {
    // Size of the whole index in bytes, its own two included.
    uint16_t header_size = 0;
    std::vector<RSC_ENTRY> entries;
};
Index index_of(const std::string& file) {
    // Going through uint8_t keeps bytes from 0x80 up from turning negative before they are
    // shifted. A position past the end of the string throws, through at().
    auto u8 = [&](size_t at) { return uint32_t(uint8_t(file.at(at))); };
    Index ix;
    ix.header_size = uint16_t(u8(0) | u8(1) << 8);
    // Trusts the size in the file and does no checking of its own. An incomplete entry at the end
    // is left out.
    for (size_t at = 2; at + 6 <= ix.header_size; at += 6) {
        ix.entries.push_back({uint16_t(u8(at) | u8(at + 1) << 8),
                              u8(at + 2) | u8(at + 3) << 8 | u8(at + 4) << 16 | u8(at + 5) << 24});
    }
    return ix;
}

// The in-memory index agrees with the file, entry by entry.
void expect_index_matches(const RSC_TYPE& rsc, const std::string& file) {
    const Index ix = index_of(file);
    EXPECT_EQ(rsc.header_size, ix.header_size);
    // The counts have to agree before the loop uses the file's count to index the entries in
    // memory. A failed ASSERT leaves just this helper, and the calling test goes on.
    ASSERT_EQ(rsc.num_entries, int16_t(ix.entries.size()));
    for (size_t i = 0; i < ix.entries.size(); ++i) {
        EXPECT_EQ(rsc.entries[i].id, ix.entries[i].id) << "entry " << i;
        EXPECT_EQ(rsc.entries[i].offset, ix.entries[i].offset) << "entry " << i;
    }
}

// Turns a null result into visible text, so a failed extraction shows up as a mismatch instead of
// crashing the comparison.
std::string bytes(const char* text) {
    return text ? std::string(text) : std::string("<null>");
}

// The texts are 6, 12 and 6 bytes long with their closing 0xFE. In a built file they start at 26,
// 32 and 44, and the file ends at 50.
const std::vector<Text> kThree = {{10, "First\xFE"}, {20, "Second text\xFE"}, {30, "Third\xFE"}};

// What every test of the file needs: a directory of its own to be current (the working
// copy lives in the current directory), a log, and a fresh index.
struct RscFiles {
    ScratchDir dir;
    std::unique_ptr<RSC_TYPE> rsc = std::make_unique<RSC_TYPE>();

    // The directory is entered before the log is opened, since the log has a relative name. The
    // error code is shared by all tests, so it is cleared here.
    void start() {
        dir.enter();
        open_log_file("zarquel.log");
        df_err_code = DF_NO_ERROR;
    }
    // The write failure is cleared here as well as in the tests, because a failed ASSERT may leave
    // a test before its own clearing line.
    void stop() {
        platform::clear_write_failure();
        close_log_file();
        dir.leave();
    }
    // Returns the content it wrote, so a caller can keep it as the old file to compare with later.
    std::string put(const char* name, const std::string& content) const {
        dir.write(name, content);
        return content;
    }
    std::string file(const char* name) const { return read_whole_file(dir.file(name)); }
    bool exists(const char* name) const { return std::filesystem::exists(dir.file(name)); }
    // The message has to fill the line from the separator to the newline; a mere part of a longer
    // message does not count.
    bool logged(const std::string& message) const {
        return file("zarquel.log").find(" - " + message + "\n") != std::string::npos;
    }
    // Names in the directory besides the log.
    std::vector<std::string> names() const {
        std::vector<std::string> found;
        for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
            const std::string name = e.path().filename().string();
            if (name != "zarquel.log") found.push_back(name);
        }
        // A directory iterator gives names in no fixed order, so they are sorted before being
        // compared with a list.
        std::sort(found.begin(), found.end());
        return found;
    }
};

class TextRscTest : public ::testing::Test, public RscFiles {
  protected:
    void SetUp() override { start(); }
    void TearDown() override { stop(); }
};

// ---- Reading the index ----------------------------------------------------------------

TEST_F(TextRscTest, ThreeEntriesReadWithTheirOffsetsAndTheCountLogged) {
    // Two texts and the end entry 99 make an index of 2 + 6 * 3 = 20 bytes. The texts then start
    // at 20 and 26, and the last ends at 38.
    const std::string f = put("text.rsc", build({kThree[0], kThree[1]}, 99));
    ASSERT_TRUE(rsc->read_header("text.rsc"));
    EXPECT_EQ(df_err_code, DF_NO_ERROR);
    EXPECT_EQ(rsc->num_entries, 3);
    EXPECT_EQ(rsc->header_size, 20);
    const RSC_ENTRY expected[] = {{10, 20}, {20, 26}, {99, 38}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(rsc->entries[i].id, expected[i].id);
        EXPECT_EQ(rsc->entries[i].offset, expected[i].offset);
    }
    EXPECT_TRUE(logged("Found 3 texts in file"));
    EXPECT_EQ(rsc->find_type(20), 1);
    EXPECT_EQ(rsc->find_type(99), 2);
    EXPECT_EQ(rsc->find_type(11), -1);

    char* first = rsc->extract_text("text.rsc", 10);
    EXPECT_EQ(bytes(first), "First");
    // The extracted text is a heap buffer that the caller owns and releases with std::free.
    std::free(first);
    char* second = rsc->extract_text("text.rsc", 20);
    EXPECT_EQ(bytes(second), "Second text");
    EXPECT_EQ(df_err_code, DF_NO_ERROR);
    std::free(second);
    // The last entry only marks the end.
    EXPECT_EQ(rsc->extract_text("text.rsc", 99), nullptr);
    EXPECT_EQ(df_err_code, DF_BAD_POSITION);
    // Reset so that the next check proves the unknown number sets the code itself and does not
    // just inherit it from the end entry.
    df_err_code = DF_NO_ERROR;
    EXPECT_EQ(rsc->extract_text("text.rsc", 11), nullptr);
    EXPECT_EQ(df_err_code, DF_BAD_POSITION);
}

// The number 5 stands at entries 0 and 2 and again as the end entry; the search from the front has
// to stop at 0.
TEST_F(TextRscTest, FirstEntryWithANumberIsFound) {
    put("text.rsc", build({{5, "a"}, {7, "b"}, {5, "c"}}, 5));
    ASSERT_TRUE(rsc->read_header("text.rsc"));
    EXPECT_EQ(rsc->find_type(5), 0);
    EXPECT_EQ(rsc->find_type(7), 1);
}

TEST_F(TextRscTest, MissingFileIsCodeOne) {
    EXPECT_FALSE(rsc->read_header("none.rsc"));
    EXPECT_EQ(df_err_code, DF_NOT_OPEN);
}

TEST_F(TextRscTest, IndexThatDoesNotDescribeItsFileIsRefused) {
    const std::string good = build(kThree); // header 26, texts at 26, 32, 44, end 50
    // Overwrites bytes in place, so the file keeps its length of 50. Entry i begins at 2 + 6 * i
    // with its number, and its offset sits two bytes further on.
    auto patched = [&](size_t at, const std::string& with) {
        std::string f = good;
        f.replace(at, with.size(), with);
        return f;
    };
    // Each case breaks one rule. The size must be 2 plus a multiple of 6, which 23 is not. Offsets
    // may not fall, as 44 changed to 30 does after 32, nor point into the index, as 20 does below
    // 26, nor pass the file's end, as 51 does beyond 50. The last case also has zero offsets, yet
    // the count is what gets reported.
    const struct {
        const char* what;
        std::string file;
        int16_t code;
    } cases[] = {
        {"an empty file", "", DF_READ_PAST_EOF},
        {"one byte", "\x1A", DF_READ_PAST_EOF},
        {"an index size of 0", patched(0, le16(0)), DF_READ_PAST_EOF},
        {"an index size of 1", patched(0, le16(1)), DF_READ_PAST_EOF},
        {"an index size between entries", patched(0, le16(23)), DF_READ_PAST_EOF},
        {"an index past the end", le16(200) + good.substr(2), DF_READ_PAST_EOF},
        {"an index cut short", good.substr(0, 17), DF_READ_PAST_EOF},
        {"an offset running backwards", patched(2 + 6 * 2 + 2, le32(30)), DF_READ_PAST_EOF},
        {"a first text inside the index", patched(2 + 2, le32(20)), DF_READ_PAST_EOF},
        {"texts ending past the file", patched(2 + 6 * 3 + 2, le32(51)), DF_READ_PAST_EOF},
        {"an index of 1999 entries", le16(2 + 6 * 1999) + std::string(6 * 1999, '\0'),
         DF_TOO_MANY_RECORDS},
    };
    for (const auto& c : cases) {
        put("bad.rsc", c.file);
        // Set to a non-zero count beforehand, so the check for 0 shows that a refusal empties the
        // index.
        rsc->num_entries = 3;
        df_err_code = DF_NO_ERROR;
        EXPECT_FALSE(rsc->read_header("bad.rsc")) << c.what;
        EXPECT_EQ(df_err_code, c.code) << c.what;
        EXPECT_EQ(rsc->num_entries, 0) << c.what;
    }
    // The unchanged file reads, and so do a gap before the first text and bytes after
    // the last.
    const struct {
        std::string file;
        int16_t count;
    } fine[] = {
        {good, 4}, {patched(2 + 2, le32(27)), 4}, {good + "tail", 4}, {build({}), 1}, {le16(2), 0}};
    for (const auto& c : fine) {
        put("good.rsc", c.file);
        EXPECT_TRUE(rsc->read_header("good.rsc"));
        EXPECT_EQ(rsc->num_entries, c.count);
    }
}

TEST_F(TextRscTest, IndexOf1998EntriesIsTheLargestRead) {
    // 1997 texts and the end entry make 1998 entries.
    std::vector<Text> texts;
    for (uint16_t i = 0; i < 1997; ++i)
        texts.push_back({i, "x"});
    put("big.rsc", build(texts));
    ASSERT_TRUE(rsc->read_header("big.rsc"));
    EXPECT_EQ(rsc->num_entries, 1998);
    // One more entry would make a file that cannot be read back.
    EXPECT_FALSE(rsc->add_record("big.rsc", 5000, "y\xFE"));
    EXPECT_EQ(df_err_code, DF_TOO_MANY_RECORDS);
    EXPECT_FALSE(exists("text.ttt"));
    // Replacing keeps the count, so that still works.
    EXPECT_TRUE(rsc->add_record("big.rsc", 7, "seven\xFE"));
    texts[7].bytes = "seven\xFE";
    EXPECT_EQ(file("big.rsc"), build(texts));
}

// ---- Extracting and converting ----------------------------------------------------------

TEST_F(TextRscTest, ExtractedTextIsPlain) {
    // Both 0xFC and 0xFD become a newline, 0xFF is dropped, and 0xFE or a zero byte ends the text;
    // other high bytes pass through unchanged. The literals are split because a hex escape would
    // swallow a following letter such as C or b as a further digit.
    const struct {
        std::string stored;
        std::string plain;
    } cases[] = {
        {"AB\xFC"
         "C\xFE",
         "AB\nC"},
        {"x\xFDy\xFCz", "x\ny\nz"},
        {"a\xFF"
         "b\xFE\xFE",
         "ab"},
        {std::string("ab\0cd", 5), "ab"}, // a zero byte ends the text
        {"", ""},
        {"\x80\xE9~", "\x80\xE9~"},
    };
    for (const auto& c : cases) {
        // The neighbours on both sides would show up in the result if extraction ran over the
        // entry's limits. That matters for the stored texts without a closing 0xFE, which end only
        // at the next offset.
        put("text.rsc", build({{1, "before\xFE"}, {2, c.stored}, {3, "after\xFE"}}));
        ASSERT_TRUE(rsc->read_header("text.rsc"));
        char* text = rsc->extract_text("text.rsc", 2);
        ASSERT_NE(text, nullptr) << c.plain;
        EXPECT_EQ(std::string(text), c.plain);
        EXPECT_EQ(df_err_code, DF_NO_ERROR);
        std::free(text);
    }
}

TEST_F(TextRscTest, PlainFileConvertsToTheGamesEncoding) {
    // A tab becomes five blanks. CR LF counts as one line end, as does a lone CR or LF, and each
    // becomes 0xFC. One 0xFE is added at the end, even for an empty file, and a zero byte cuts the
    // text off.
    const struct {
        std::string plain;
        std::string stored;
    } cases[] = {
        {"A\tB", "A     B\xFE"},
        {"a\r\nb\r\n", "a\xFC"
                       "b\xFC\xFE"},
        {"a\nb", "a\xFC"
                 "b\xFE"},
        {"a\rb", "a\xFC"
                 "b\xFE"},
        {"a\n\rb", "a\xFC\xFC"
                   "b\xFE"}, // LF then CR is two ends
        {"\r\n\r\n", "\xFC\xFC\xFE"},
        {"end\r", "end\xFC\xFE"},
        {"", "\xFE"},
        {std::string("ab\0cd", 5), "ab\xFE"},
    };
    for (const auto& c : cases) {
        put("plain.txt", c.plain);
        df_err_code = DF_UNKNOWN_DATA; // success leaves the code alone
        char* text = rsc->read_textfile("plain.txt");
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(std::string(text), c.stored);
        EXPECT_EQ(df_err_code, DF_UNKNOWN_DATA);
        std::free(text);
    }
}

TEST_F(TextRscTest, PlainFileOverTheLimitIsRefused) {
    // The limit of 64000 applies to the bytes of the plain file. The closing 0xFE comes on top,
    // hence the length of 64001.
    put("limit.txt", std::string(64000, 'q'));
    char* text = rsc->read_textfile("limit.txt");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::strlen(text), 64001u);
    EXPECT_EQ(std::string(text), std::string(64000, 'q') + "\xFE");
    std::free(text);

    put("over.txt", std::string(64001, 'q'));
    EXPECT_EQ(rsc->read_textfile("over.txt"), nullptr);
    EXPECT_EQ(df_err_code, DF_INPUT_TOO_LARGE);

    // Tabs grow a text: one that no longer fits a text buffer is refused the same way.
    put("tabs.txt", std::string(13086, '\t') + "abcd");
    text = rsc->read_textfile("tabs.txt");
    ASSERT_NE(text, nullptr);
    // Each tab turns into five blanks, so 13086 * 5 + 4 letters + the closing 0xFE makes 65435
    // bytes, which just fits.
    EXPECT_EQ(std::strlen(text), RSC_MAX_TEXT);
    std::free(text);
    // The refusal of over.txt left this same code behind, so it has to be cleared for the next
    // check to mean anything.
    df_err_code = DF_NO_ERROR;
    // One letter more is one byte too many after conversion, although the file itself has just
    // 13091 bytes and is far below the file limit.
    put("tabs.txt", std::string(13086, '\t') + "abcde");
    EXPECT_EQ(rsc->read_textfile("tabs.txt"), nullptr);
    EXPECT_EQ(df_err_code, DF_INPUT_TOO_LARGE);

    EXPECT_EQ(rsc->read_textfile("missing.txt"), nullptr);
    EXPECT_EQ(df_err_code, DF_NOT_OPEN);
}

// ---- Rewriting ---------------------------------------------------------------------------

TEST_F(TextRscTest, ReplacedTextMovesEveryLaterOffsetByTheDifference) {
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"longer", "A much longer second text\xFC with a line break\xFE"},
        {"shorter", "2\xFE"},
        {"empty", ""},
    };
    for (const auto& c : cases) {
        // Writes the original anew for each case, since the case before has replaced it, and reads
        // the index again to match.
        const std::string old_file = put("text.rsc", build(kThree));
        ASSERT_TRUE(rsc->read_header("text.rsc"));
        const Index before = index_of(old_file);
        // The number 20 is already in the index, so add_record replaces that text and adds no
        // entry.
        ASSERT_TRUE(rsc->add_record("text.rsc", 20, c.text.c_str())) << c.what;
        EXPECT_EQ(df_err_code, DF_NO_ERROR);

        std::vector<Text> texts = kThree;
        texts[1].bytes = c.text;
        const std::string now = file("text.rsc");
        EXPECT_EQ(now, build(texts)) << c.what;
        const Index after = index_of(now);
        EXPECT_EQ(after.header_size, before.header_size);
        // Signed, because a shorter text moves offsets down. Replacing the 12 bytes of text 20
        // with the 2 of "2\xFE" gives -10, so entry 30 goes from 44 to 34 and the end from 50 to
        // 40.
        const int64_t difference = int64_t(c.text.size()) - int64_t(kThree[1].bytes.size());
        ASSERT_EQ(after.entries.size(), 4u);
        // Entry 1 is the changed text, and it still starts where it did. The shift therefore
        // applies from entry 2 on, the end entry included.
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(after.entries[i].id, before.entries[i].id);
            EXPECT_EQ(int64_t(after.entries[i].offset),
                      int64_t(before.entries[i].offset) + (i >= 2 ? difference : 0))
                << c.what << " entry " << i;
        }
        // A replacement updates the index in memory too, so further calls can follow without
        // another read_header.
        expect_index_matches(*rsc, now);
        // The old file is the backup; the working copy is gone.
        EXPECT_EQ(file("text.bak"), old_file);
        EXPECT_FALSE(exists("text.ttt"));
        EXPECT_TRUE(logged("Copied 'text.rsc' to the backup 'text.bak'"));
    }
}

TEST_F(TextRscTest, AddedNumberGoesAheadOfTheLastTwoEntries) {
    const std::vector<Text> four = {kThree[0], kThree[1], kThree[2], {40, "Fourth\xFE"}};
    const struct {
        std::vector<Text> texts;
        std::vector<Text> expected;
    } cases[] = {
        // [10, 20, 30, end]: the new text comes before 30's.
        {kThree, {kThree[0], kThree[1], {77, "New\xFE"}, kThree[2]}},
        {four, {kThree[0], kThree[1], kThree[2], {77, "New\xFE"}, four[3]}},
        // One text and the end: the new one goes first.
        {{kThree[0]}, {{77, "New\xFE"}, kThree[0]}},
    };
    for (const auto& c : cases) {
        const std::string old_file = put("text.rsc", build(c.texts));
        ASSERT_TRUE(rsc->read_header("text.rsc"));
        const int16_t count = rsc->num_entries;
        ASSERT_TRUE(rsc->add_record("text.rsc", 77, "New\xFE"));
        EXPECT_EQ(df_err_code, DF_NO_ERROR);
        const std::string now = file("text.rsc");
        EXPECT_EQ(now, build(c.expected));
        // The file grows by 6 bytes for the new entry and 4 for the text "New" with its 0xFE.
        EXPECT_EQ(now.size(), old_file.size() + 6 + 4);
        const Index before = index_of(old_file), after = index_of(now);
        EXPECT_EQ(after.header_size, before.header_size + 6);
        EXPECT_EQ(rsc->num_entries, count + 1);
        expect_index_matches(*rsc, now);
        // Every old entry is still there, moved by at least the new entry's 6 bytes.
        for (const RSC_ENTRY& old_entry : before.entries) {
            // Texts ahead of the new one move by 6 and those behind it by 10. With three old
            // texts, entry 10 goes from 26 to 32, entry 30 from 44 to 54 and the end from 50 to
            // 60.
            const int16_t at = rsc->find_type(old_entry.id);
            ASSERT_GE(at, 0);
            EXPECT_GE(rsc->entries[at].offset, old_entry.offset + 6);
        }
        char* added = rsc->extract_text("text.rsc", 77);
        EXPECT_EQ(bytes(added), "New");
        std::free(added);
    }
}

TEST_F(TextRscTest, AddingToAnIndexOfFewerThanTwoEntriesIsRefused) {
    // One index with just the end entry and one with no entries at all. A new entry goes ahead of
    // the last two, so neither has a place for it.
    const std::string files[] = {build({}), le16(2)};
    for (const std::string& content : files) {
        put("text.rsc", content);
        ASSERT_TRUE(rsc->read_header("text.rsc"));
        EXPECT_FALSE(rsc->add_record("text.rsc", 5, "five\xFE"));
        EXPECT_EQ(df_err_code, DF_BAD_POSITION);
        EXPECT_EQ(file("text.rsc"), content);
        // The index in memory has to be as it was: 2 + 6 = 8 bytes and one entry for the first
        // file, 2 bytes and none for the second.
        EXPECT_EQ(rsc->header_size, content.size() > 2 ? 8 : 2);
        EXPECT_EQ(rsc->num_entries, content.size() > 2 ? 1 : 0);
        EXPECT_FALSE(exists("text.ttt"));
    }
}

TEST_F(TextRscTest, RefusedTextsLeaveTheFileAlone) {
    const std::string old_file = put("text.rsc", build(kThree, 99));
    ASSERT_TRUE(rsc->read_header("text.rsc"));
    // The end entry cannot be given a text, since its offset marks where the last text stops. A
    // null text is refused with a code of its own.
    const struct {
        const char* what;
        uint16_t id;
        const char* text;
        int16_t code;
    } cases[] = {
        {"the end entry", 99, "x\xFE", DF_BAD_POSITION},
        {"no text", 20, nullptr, DF_NO_DATA},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(rsc->add_record("text.rsc", c.id, c.text)) << c.what;
        EXPECT_EQ(df_err_code, c.code) << c.what;
    }
    // One character over the limit, and for a number that does exist, so its length is the sole
    // reason for the refusal.
    const std::string too_long(RSC_MAX_TEXT + 1, 'z');
    EXPECT_FALSE(rsc->add_record("text.rsc", 20, too_long.c_str()));
    EXPECT_EQ(df_err_code, DF_INPUT_TOO_LARGE);
    EXPECT_EQ(file("text.rsc"), old_file);
    expect_index_matches(*rsc, old_file);
    EXPECT_FALSE(exists("text.ttt"));

    // The working copy cannot be the file itself.
    put("text.ttt", old_file);
    ASSERT_TRUE(rsc->read_header("text.ttt"));
    // The capitals show that the comparison with the name of the working copy ignores case.
    EXPECT_FALSE(rsc->add_record("TEXT.TTT", 20, "x\xFE"));
    EXPECT_EQ(df_err_code, DF_NOT_OPEN);
    EXPECT_FALSE(rsc->del_record("text.ttt", 20));
    EXPECT_EQ(df_err_code, DF_NOT_OPEN);
    EXPECT_EQ(file("text.ttt"), old_file);
}

TEST_F(TextRscTest, DeletedTextShrinksTheFileByItsLengthAndOneEntry) {
    const struct {
        uint16_t id;
        size_t index;
    } cases[] = {{10, 0}, {20, 1}, {30, 2}};
    for (const auto& c : cases) {
        const std::string old_file = put("text.rsc", build(kThree));
        ASSERT_TRUE(rsc->read_header("text.rsc"));
        ASSERT_TRUE(rsc->del_record("text.rsc", c.id));
        EXPECT_EQ(df_err_code, DF_NO_ERROR);
        std::vector<Text> left = kThree;
        // Removing the text from the list and building again gives the expected file. Deleting
        // number 20 takes its 12 bytes and a 6-byte entry off the 50, which leaves 32.
        left.erase(left.begin() + long(c.index));
        const std::string now = file("text.rsc");
        EXPECT_EQ(now, build(left));
        EXPECT_EQ(now.size(), old_file.size() - kThree[c.index].bytes.size() - 6);
        EXPECT_EQ(file("text.bak"), old_file);
        EXPECT_FALSE(exists("text.ttt"));
        // The index in memory is the old one until it is read again.
        expect_index_matches(*rsc, old_file);
        // Until read_header runs again, find_type still returns the deleted text's old place. Its
        // offsets describe the old file, so using them in between would go wrong.
        EXPECT_EQ(rsc->find_type(c.id), int16_t(c.index));
        ASSERT_TRUE(rsc->read_header("text.rsc"));
        EXPECT_EQ(rsc->find_type(c.id), -1);
    }
}

TEST_F(TextRscTest, DeletingTheEndEntryOrAnUnknownNumberIsRefused) {
    const std::string old_file = put("text.rsc", build(kThree, 99));
    ASSERT_TRUE(rsc->read_header("text.rsc"));
    // The end entry is refused because the last text would lose its end; 11 is in no entry. Both
    // give the same code.
    for (uint16_t id : {uint16_t(99), uint16_t(11)}) {
        EXPECT_FALSE(rsc->del_record("text.rsc", id));
        EXPECT_EQ(df_err_code, DF_BAD_POSITION);
    }
    EXPECT_EQ(file("text.rsc"), old_file);
    EXPECT_FALSE(exists("text.ttt"));
}

TEST_F(TextRscTest, TextsBeyondOneCopyBufferPassWhole) {
    std::string big(70000, 'b');
    // The letters repeat every 23 bytes, so a block that is lost, doubled or shifted while copying
    // changes the text, unless the shift is a multiple of 23.
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = char('a' + i % 23);
    big += "\xFE";
    const std::vector<Text> texts = {{1, "one\xFE"}, {2, big}, {3, "three\xFE"}};
    put("text.rsc", build(texts));
    ASSERT_TRUE(rsc->read_header("text.rsc"));
    // Too long for the text buffers.
    EXPECT_EQ(rsc->extract_text("text.rsc", 2), nullptr);
    EXPECT_EQ(df_err_code, DF_READ_PAST_EOF);

    // Changing the short text in front moves the large one, so its 70001 bytes have to be copied
    // to a new place unharmed.
    ASSERT_TRUE(rsc->add_record("text.rsc", 1, "the first\xFE"));
    std::vector<Text> replaced = texts;
    replaced[0].bytes = "the first\xFE";
    EXPECT_EQ(file("text.rsc"), build(replaced));

    ASSERT_TRUE(rsc->add_record("text.rsc", 4, "four\xFE"));
    std::vector<Text> added = replaced;
    // The old order was 1, 2, 3 and the end entry. Ahead of the last two means between 2 and 3,
    // which is position 2 in the list.
    added.insert(added.begin() + 2, Text{4, "four\xFE"});
    EXPECT_EQ(file("text.rsc"), build(added));

    ASSERT_TRUE(rsc->del_record("text.rsc", 1));
    added.erase(added.begin());
    EXPECT_EQ(file("text.rsc"), build(added));
}

TEST_F(TextRscTest, IndexThatNoLongerFitsItsFileIsRefusedBeforeWriting) {
    const std::string old_file = put("text.rsc", build(kThree));
    ASSERT_TRUE(rsc->read_header("text.rsc"));
    // Three bytes are cut off, so the end offset of 50 in memory now lies beyond a file of 47
    // bytes.
    const std::string cut = old_file.substr(0, old_file.size() - 3);
    put("text.rsc", cut); // changed behind the index's back
    EXPECT_FALSE(rsc->add_record("text.rsc", 20, "x\xFE"));
    EXPECT_EQ(df_err_code, DF_READ_PAST_EOF);
    EXPECT_FALSE(rsc->del_record("text.rsc", 10));
    EXPECT_EQ(df_err_code, DF_READ_PAST_EOF);
    // The last text now reads short.
    EXPECT_EQ(rsc->extract_text("text.rsc", 30), nullptr);
    EXPECT_EQ(df_err_code, DF_READ_PAST_EOF);
    EXPECT_EQ(file("text.rsc"), cut);
    EXPECT_FALSE(exists("text.ttt"));
    expect_index_matches(*rsc, old_file);

    // Offsets spoilt in memory.
    put("text.rsc", old_file);
    // Entry 2 now starts at 31, before entry 1 at 32, so text 20 would have a negative length.
    rsc->entries[2].offset = rsc->entries[1].offset - 1;
    EXPECT_EQ(rsc->extract_text("text.rsc", 20), nullptr);
    EXPECT_EQ(df_err_code, DF_READ_PAST_EOF);
    // Text 10 itself still has good offsets. The refusal shows that the whole index is checked
    // before a rewrite, not just the entry concerned.
    EXPECT_FALSE(rsc->add_record("text.rsc", 10, "x\xFE"));
    EXPECT_EQ(df_err_code, DF_READ_PAST_EOF);
    EXPECT_FALSE(rsc->del_record("text.rsc", 10));
    EXPECT_EQ(df_err_code, DF_READ_PAST_EOF);
    // Now the order of entries 1 and 2 is right, but text 20 would run for almost 2 GiB, far past
    // the end of the file.
    rsc->entries[2].offset = 0x7FFFFFF0u;
    EXPECT_EQ(rsc->extract_text("text.rsc", 20), nullptr);
    EXPECT_EQ(df_err_code, DF_READ_PAST_EOF);
    EXPECT_EQ(file("text.rsc"), old_file);
    EXPECT_FALSE(exists("text.ttt"));
}

TEST_F(TextRscTest, WorkingCopyThatCannotBeWrittenLeavesTheFileAlone) {
    const std::string old_file = put("text.rsc", build(kThree));
    ASSERT_TRUE(rsc->read_header("text.rsc"));
    // The number of bytes that can still be written. The new file would have 32, of which the
    // index takes 20, so writing stops at once, inside the index, or just where the texts begin.
    for (long room : {0L, 10L, 20L}) {
        platform::inject_write_failure(room);
        EXPECT_FALSE(rsc->del_record("text.rsc", 20)) << room;
        EXPECT_EQ(df_err_code, DF_WRITE_FAILED) << room;
        platform::clear_write_failure();
        EXPECT_EQ(file("text.rsc"), old_file);
        // The backup is made after the working copy is complete, so a failure this early leaves no
        // backup either.
        EXPECT_FALSE(exists("text.bak"));
    }
    // No working copy can be made at all.
    std::filesystem::remove(dir.file("text.ttt"));
    dir.make_dir("text.ttt");
    EXPECT_FALSE(rsc->add_record("text.rsc", 20, "x\xFE"));
    EXPECT_EQ(df_err_code, DF_NOT_OPEN);
    EXPECT_FALSE(rsc->del_record("text.rsc", 20));
    EXPECT_EQ(df_err_code, DF_NOT_OPEN);
    expect_index_matches(*rsc, old_file);
    EXPECT_EQ(file("text.rsc"), old_file);
}

TEST_F(TextRscTest, FileInAnotherDirectoryIsReplacedThere) {
    dir.make_dir("ARENA2");
    const std::string old_file = put("ARENA2/TEXT.RSC", build(kThree));
    // The path uses a backslash and small letters although the file was written as
    // ARENA2/TEXT.RSC, so opening it has to find names regardless of case.
    ASSERT_TRUE(rsc->read_header("arena2\\text.rsc"));
    ASSERT_TRUE(rsc->add_record("arena2\\text.rsc", 30, "3\xFE"));
    std::vector<Text> texts = kThree;
    texts[2].bytes = "3\xFE";
    EXPECT_EQ(file("ARENA2/TEXT.RSC"), build(texts));
    EXPECT_EQ(file("ARENA2/text.bak"), old_file); // the name as given, "bak" for its end
    EXPECT_FALSE(exists("text.ttt"));
    // The working copy is made in the current directory and the backup beside the file. Afterwards
    // the current directory holds nothing new.
    EXPECT_EQ(names(), (std::vector<std::string>{"ARENA2"}));
    std::vector<std::string> inside;
    for (const auto& e : std::filesystem::directory_iterator(dir.file("ARENA2")))
        inside.push_back(e.path().filename().string());
    std::sort(inside.begin(), inside.end());
    EXPECT_EQ(inside, (std::vector<std::string>{"TEXT.RSC", "text.bak"}));
}

// ---- The backup question ------------------------------------------------------------------

class TextRscQuestionTest : public ScriptTest, public RscFiles {
  protected:
    void SetUp() override { start(); }
    void TearDown() override { stop(); }
    static constexpr const char* kQuestion =
        "Warning: Couldn't create backup of file, Continue [Y/N]?\n";
};

TEST_F(TextRscQuestionTest, NoLeavesTheFileAndTheWorkingCopy) {
    const std::string old_file = put("text.rsc", build(kThree));
    dir.make_dir("text.bak"); // the backup cannot be written
    ASSERT_TRUE(rsc->read_header("text.rsc"));
    // The "x" is no answer and is passed over; the small "n" counts as no. The check for an empty
    // screen below proves that both keys were read.
    screen.type("xn");
    testing::internal::CaptureStdout();
    // Starts with the opposite of the expected result, so the check fails if the call does not
    // run.
    boolean done = true;
    run([&] { done = rsc->add_record("text.rsc", 20, "other\xFE"); });
    EXPECT_EQ(testing::internal::GetCapturedStdout(), kQuestion);
    EXPECT_FALSE(done);
    EXPECT_EQ(df_err_code, DF_NOT_OPEN);
    EXPECT_TRUE(screen.empty());
    EXPECT_EQ(file("text.rsc"), old_file);
    std::vector<Text> texts = kThree;
    texts[1].bytes = "other\xFE";
    // After a "no" the finished working copy stays in the current directory with the new text in
    // it, so the change is not lost.
    EXPECT_EQ(file("text.ttt"), build(texts));
    EXPECT_EQ(names(), (std::vector<std::string>{"text.bak", "text.rsc", "text.ttt"}));
}

TEST_F(TextRscQuestionTest, YesReplacesTheFileWithoutABackup) {
    put("text.rsc", build(kThree));
    dir.make_dir("text.bak");
    ASSERT_TRUE(rsc->read_header("text.rsc"));
    // A key without a character is passed over whole: its code 0x4E is not an "N".
    screen.extended(0x4E);
    screen.type("Y");
    testing::internal::CaptureStdout();
    boolean done = false;
    run([&] { done = rsc->del_record("text.rsc", 10); });
    EXPECT_EQ(testing::internal::GetCapturedStdout(), kQuestion);
    EXPECT_TRUE(done);
    EXPECT_EQ(df_err_code, DF_NO_ERROR);
    EXPECT_EQ(file("text.rsc"), build({kThree[1], kThree[2]}));
    // Once the file is replaced, the working copy is removed. The directory text.bak remains,
    // being what stopped the backup.
    EXPECT_EQ(names(), (std::vector<std::string>{"text.bak", "text.rsc"}));
}

// A program asks the question its own way: its answer decides, nothing reaches standard
// output and no key is read.
TEST_F(TextRscQuestionTest, AProgramsOwnQuestionIsAskedInstead) {
    // Static, because the lambda below captures nothing and has to reach them without captures.
    static std::string asked;
    static bool answer = false;
    set_rsc_backup_question([](const char* question) {
        asked = question;
        return answer;
    });
    for (const bool yes : {false, true}) {
        asked.clear();
        answer = yes;
        put("text.rsc", build(kThree));
        dir.make_dir("text.bak");
        ASSERT_TRUE(rsc->read_header("text.rsc"));
        testing::internal::CaptureStdout();
        // Called without the key script, since the program's own question needs no key.
        const boolean done = rsc->del_record("text.rsc", 10);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        // The program's function gets the question without the newline that ends it on standard
        // output.
        EXPECT_EQ(asked + "\n", kQuestion);
        EXPECT_EQ(done != 0, yes);
        EXPECT_EQ(file("text.rsc"), yes ? build({kThree[1], kThree[2]}) : build(kThree));
    }
    // The function set above would otherwise stay in place and answer for the tests that follow.
    set_rsc_backup_question(nullptr);
    EXPECT_TRUE(screen.empty());
}

TEST_F(TextRscQuestionTest, FileNamedLikeItsBackupIsNotCopiedOntoItself) {
    // The backup name is the file's name with "bak" for its end, which here is the file itself.
    // Copying onto itself could destroy the one good copy, so this counts as a failed backup and
    // leads to the question.
    const std::string old_file = put("strings.bak", build(kThree));
    ASSERT_TRUE(rsc->read_header("strings.bak"));
    screen.type("N");
    testing::internal::CaptureStdout();
    boolean done = true;
    run([&] { done = rsc->del_record("strings.bak", 20); });
    EXPECT_EQ(testing::internal::GetCapturedStdout(), kQuestion);
    EXPECT_FALSE(done);
    EXPECT_EQ(df_err_code, DF_NOT_OPEN);
    EXPECT_EQ(file("strings.bak"), old_file);
}

TEST_F(TextRscQuestionTest, ReplacementBreakingOffLeavesTheOldFileWhole) {
    const std::string old_file = put("text.rsc", build(kThree));
    dir.make_dir("text.bak");
    ASSERT_TRUE(rsc->read_header("text.rsc"));
    // While the question waits, the disk fills up: the new file breaks off after 10 bytes.
    screen.call([] { platform::inject_write_failure(10); });
    screen.type("y");
    testing::internal::CaptureStdout();
    boolean done = true;
    run([&] { done = rsc->add_record("text.rsc", 20, "a longer second text\xFE"); });
    testing::internal::GetCapturedStdout();
    platform::clear_write_failure();
    EXPECT_FALSE(done);
    EXPECT_EQ(df_err_code, DF_NOT_OPEN);
    EXPECT_EQ(file("text.rsc"), old_file);
    std::vector<Text> texts = kThree;
    texts[1].bytes = "a longer second text\xFE";
    // The complete working copy is kept, so the new version still exists although it could not be
    // put in place.
    EXPECT_EQ(file("text.ttt"), build(texts));
    // Nothing half-written is left beside the file.
    EXPECT_EQ(names(), (std::vector<std::string>{"text.bak", "text.rsc", "text.ttt"}));
    // The leading blanks belong to the logged message, and the search compares them too.
    EXPECT_TRUE(logged("     Could not put 'text.ttt' in place of 'text.rsc'"));
}

} // namespace
