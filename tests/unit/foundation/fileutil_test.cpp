// File helpers: sizes, whole files, items of a text stream, palettes, fonts and shade
// tables.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/fileutil.h"
#include "foundation/genutil.h"
#include "platform/machine/dos.h"
#include "scratch_dir.h"

namespace {

// Writes files into a scratch directory, runs the size, whole-file, text-item, palette, font and
// shade-table helpers on them, and compares bytes, result codes and log messages. The fixture
// enters the directory before it opens the log, so relative names and the log both land there.
// Full disks are simulated by letting a set number of bytes through before writes fail. Blocks
// handed back by the readers belong to the test, which releases them with free.
std::string pattern_bytes(size_t count) {
    std::string bytes(count, '\0');
    // 7 is odd, so the pattern repeats only after 256 bytes, and data shifted by a few places does
    // not compare equal.
    for (size_t i = 0; i < count; ++i)
        bytes[i] = char(i * 7 + 3);
    return bytes;
}

class FileutilTest : public ::testing::Test {
  protected:
    ScratchDir dir;
    void SetUp() override {
        dir.enter();
        open_log_file("zarquel.log");
    }
    void TearDown() override {
        // A test that stops at a failed assertion may leave the injected failure set; it is
        // cleared first so that it cannot affect closing the log or a later test.
        platform::clear_write_failure();
        close_log_file();
        dir.leave();
    }
    std::string log_text() const { return read_whole_file(dir.file("zarquel.log")); }
    // The newline is part of the search, so the message has to end its log line. A message logged
    // with extra characters behind it does not match.
    bool logged(const std::string& message) const {
        return log_text().find(" - " + message + "\n") != std::string::npos;
    }
    std::string bytes_of(const char* name) const { return read_whole_file(dir.file(name)); }
};

// ---- Sizes and existence ----------------------------------------------------------------

TEST_F(FileutilTest, SizeComesFromTheFileNotTheStreamPosition) {
    dir.write("data.bin", std::string(123, 'x'));
    EXPECT_EQ(get_filesize("data.bin"), 123);
    FILE* file = openfile("data.bin", "rb", false);
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(std::fseek(file, 50, SEEK_SET), 0);
    // A size taken from the stream position would come out as 50, or as 73 for the bytes
    // remaining.
    EXPECT_EQ(get_filesize(file), 123);
    std::fclose(file);
    // The cast selects the overload for streams, since a bare nullptr would fit the one for names
    // just as well.
    EXPECT_EQ(get_filesize(static_cast<FILE*>(nullptr)), -1);
}

TEST_F(FileutilTest, MissingFileHasSizeMinusOneAndDoesNotExist) {
    dir.write("here.txt", "x");
    // -1 keeps a missing file apart from an empty one, whose size is 0.
    EXPECT_EQ(get_filesize("missing.txt"), -1);
    EXPECT_FALSE(fileexists("missing.txt"));
    EXPECT_TRUE(fileexists("here.txt"));
    // openfile logged the failed attempt.
    EXPECT_NE(log_text().find(" -      Failed to open file missing.txt, Mem = "),
              std::string::npos);
}

// ---- Whole files ------------------------------------------------------------------------

TEST_F(FileutilTest, ReadFileOf65000BytesHandsBackAnAlignedBlockForFree) {
    // 65000 bytes is the largest size accepted; one byte more ends the program with a report.
    std::string bytes(65000, '\0');
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 7 + 3);
    dir.write("big.bin", bytes);
    char* block = read_file("big.bin");
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u);
    EXPECT_EQ(std::memcmp(block, bytes.data(), bytes.size()), 0);
    // The 16 bytes of padding stay zero.
    for (size_t i = bytes.size(); i < bytes.size() + 16; ++i)
        EXPECT_EQ(block[i], 0) << i;
    std::free(block); // the ordinary release; the sanitizer run checks it is the block
}

TEST_F(FileutilTest, ReadFileOfMissingOrEmptyFile) {
    EXPECT_EQ(read_file("missing.bin"), nullptr);
    dir.write("empty.bin", "");
    char* block = read_file("empty.bin");
    // An empty file still yields a block, so null means that the file could not be read. The zero
    // padding is what makes the first byte readable.
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block[0], 0);
    std::free(block);
}

TEST_F(FileutilTest, AWholeFileOf65001BytesEndsTheProgramWithTheReport) {
    // Both readers share the size limit, and the report names read_file even when read_textfile
    // was called.
    const struct {
        const char* name;
        char* (*read)(const char*);
    } cases[] = {{"huge.bin", read_file}, {"huge.txt", read_textfile}};
    for (const auto& c : cases) {
        dir.write(c.name, std::string(65001, 'a'));
        // The program ends inside the reader, so the call runs in a death test. That macro matches
        // only standard error, so standard output is redirected to a file; status 97 would mean
        // the redirection failed.
        EXPECT_EXIT(
            {
                if (!std::freopen("report.txt", "w", stdout)) std::_Exit(97);
                c.read(c.name);
            },
            ::testing::ExitedWithCode(0), "");
        const std::string report = bytes_of("report.txt");
        EXPECT_NE(report.find("BUG: ERROR: *read_file() can only read files less than 65000b in "
                              "size!\n    Filename = '" +
                              std::string(c.name) + "' (65001)\n"),
                  std::string::npos)
            << report;
    }
}

TEST_F(FileutilTest, ReadTextfileTurnsEveryLineEndIntoOneNewline) {
    struct Case {
        std::string file, text;
    };
    // CR LF, a lone CR and a lone LF each count as one line end. "\r\r\n\n" is therefore CR, CR LF
    // and LF, which makes three newlines.
    const Case cases[] = {
        {"a\r\nb\r\n", "a\nb\n"}, // six bytes, four characters
        {"a\rb\r", "a\nb\n"},     // lone CR
        {"a\nb", "a\nb"},         {"\r\r\n\n", "\n\n\n"}, {"", ""},
    };
    for (const Case& c : cases) {
        dir.write("text.txt", c.file);
        char* text = read_textfile("text.txt");
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(std::string(text), c.text);
        // Everything behind the text is zero, up to the file's size.
        for (size_t i = c.text.size(); i <= c.file.size(); ++i)
            EXPECT_EQ(text[i], 0);
        std::free(text);
    }
    EXPECT_EQ(read_textfile("missing.txt"), nullptr);
}

TEST_F(FileutilTest, WriteTextfileWritesTheTextWithoutTerminator) {
    EXPECT_TRUE(write_textfile("out.txt", "line one\nline two\n"));
    EXPECT_EQ(bytes_of("out.txt"), "line one\nline two\n");
    // A null text counts as empty, and the file's earlier content is gone.
    EXPECT_TRUE(write_textfile("out.txt", nullptr));
    EXPECT_EQ(bytes_of("out.txt"), "");
    EXPECT_FALSE(write_textfile("no_such_dir/out.txt", "x"));
}

TEST_F(FileutilTest, WriteTextfileReportsAFullDisk) {
    // The first five bytes get through before writing fails, so the file is left holding "more "
    // and the result is false.
    platform::inject_write_failure(5);
    EXPECT_FALSE(write_textfile("full.txt", "more than five bytes"));
    platform::clear_write_failure();
    EXPECT_EQ(bytes_of("full.txt"), "more ");
}

// ---- read_eol and read_word ---------------------------------------------------------------

struct ItemCase {
    const char* input;
    // The limit on stored characters; the terminator needs one byte beyond it.
    short max;
    short code;
    const char* stored;
    const char* next; // what a second read_eol (max 20) then finds
};

TEST_F(FileutilTest, ReadEolCodes) {
    // Once max characters are stored, one more is read and dropped, and the code is READ_TOO_LONG.
    // For "abcde\n" the dropped one is the newline, so the next read starts at "rest". For
    // "abcdefg\n" it is the "f", so the next read finds "g".
    const ItemCase cases[] = {
        {"abcde\nrest\n", 5, READ_TOO_LONG, "abcde", "rest"}, // exactly max: too long
        {"abcd\nrest\n", 5, READ_OK, "abcd", "rest"},
        {"abcdefg\nrest", 5, READ_TOO_LONG, "abcde", "g"}, // one character dropped
        {"", 5, READ_EOF, "", ""},
        {"abc", 5, READ_EOF, "abc", ""},
        {"ab\r\nrest\n", 5, READ_OK, "ab", "rest"}, // CR LF is one line end
        // A lone CR is a character, as a DOS text stream passes it on.
        {"ab\rrest\nnext\n", 10, READ_OK, "ab\rrest", "next"},
        {"ab\r\r\nrest\n", 5, READ_OK, "ab\r", "rest"},
        {"ab\r", 5, READ_EOF, "ab\r", ""},
        {"\r\rxyz", 5, READ_EOF, "\r\rxyz", ""},
        {"\nrest\n", 5, READ_OK, "", "rest"},
    };
    for (const ItemCase& c : cases) {
        SCOPED_TRACE(c.input);
        dir.write("lines.txt", c.input);
        FILE* file = openfile("lines.txt", "rt", false);
        ASSERT_NE(file, nullptr);
        char buffer[32];
        // The filler makes a missing terminator visible in the string comparison.
        std::memset(buffer, 'Z', sizeof buffer);
        EXPECT_EQ(read_eol(file, buffer, c.max), c.code);
        EXPECT_STREQ(buffer, c.stored);
        char next[21];
        // Reading on from the same stream shows exactly how much the first call consumed.
        read_eol(file, next, 20);
        EXPECT_STREQ(next, c.next);
        std::fclose(file);
    }
    EXPECT_TRUE(logged("Max string length exceeded, 5 - read_eol()"));
}

TEST_F(FileutilTest, ReadEolWithoutBufferDropsTheLineWithoutLimit) {
    dir.write("lines.txt", std::string(300, 'x') + "\nsecond\n");
    FILE* file = openfile("lines.txt", "rt", false);
    ASSERT_NE(file, nullptr);
    // Without a buffer the limit of 5 does not apply: all 300 characters are skipped up to the
    // line end, and the result is READ_OK.
    EXPECT_EQ(read_eol(file, nullptr, 5), READ_OK);
    char buffer[11];
    EXPECT_EQ(read_eol(file, buffer, 10), READ_OK);
    EXPECT_STREQ(buffer, "second");
    // The newline after "second" was consumed with its line, so nothing remains and the code is
    // READ_EOF.
    EXPECT_EQ(read_eol(file, buffer, 10), READ_EOF);
    std::fclose(file);
    EXPECT_EQ(log_text().find("Max string length"), std::string::npos);
}

TEST_F(FileutilTest, ReadWordCodes) {
    struct WordCase {
        const char* input;
        short code;
        const char* stored;
    };
    // The code tells what ended the word: READ_OK a blank or tab, READ_EOL a line end, READ_EOF
    // the end of the file. A word of five letters already reaches the limit, even with a blank
    // right behind it.
    const WordCase cases[] = {
        {" abc", READ_OK, ""}, // a blank first: an empty word
        {"ab cd", READ_OK, "ab"},
        {"ab\tcd", READ_OK, "ab"},
        {"ab\ncd", READ_EOL, "ab"},
        {"ab\r\ncd", READ_EOL, "ab"},
        {"a\rb cd", READ_OK, "a\rb"}, // a lone CR ends no word
        {"a\rb\ncd", READ_EOL, "a\rb"},
        {"ab\r", READ_EOF, "ab\r"},
        {"\ncd", READ_EOL, ""},
        {"ab", READ_EOF, "ab"},
        {"abcde fg", READ_TOO_LONG, "abcde"},
        {"abcd efg", READ_OK, "abcd"},
    };
    for (const WordCase& c : cases) {
        SCOPED_TRACE(c.input);
        dir.write("words.txt", c.input);
        FILE* file = openfile("words.txt", "rt", false);
        ASSERT_NE(file, nullptr);
        // Five characters and the terminator fit exactly.
        char buffer[6];
        EXPECT_EQ(read_word(file, buffer, 5), c.code);
        EXPECT_STREQ(buffer, c.stored);
        std::fclose(file);
    }
    EXPECT_TRUE(logged("Max string length exceeded, 5 - read_word()"));
}

TEST_F(FileutilTest, ReadWordWalksALine) {
    dir.write("words.txt", "one two\nthree");
    FILE* file = openfile("words.txt", "rt", false);
    ASSERT_NE(file, nullptr);
    char word[10];
    EXPECT_EQ(read_word(file, word, 9), READ_OK);
    EXPECT_STREQ(word, "one");
    EXPECT_EQ(read_word(file, word, 9), READ_EOL);
    EXPECT_STREQ(word, "two");
    // READ_EOF comes together with a valid last word, so a reading loop has to use the word before
    // it stops on the code.
    EXPECT_EQ(read_word(file, word, 9), READ_EOF);
    EXPECT_STREQ(word, "three");
    std::fclose(file);
}

// ---- Palettes, fonts, shade tables ----------------------------------------------------------

TEST_F(FileutilTest, PaletteLoadsInto770ZeroTailedBytesReplacingTheOldBlock) {
    // The high bit is set in every byte, so a loader that masked or scaled the values would fail
    // the comparison.
    std::string bytes(768, '\0');
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = char(0x80 | (i % 64));
    dir.write("game.pal", bytes);
    // Starting from a 10-byte heap block shows that the loader puts a block of its own in place of
    // one too small for the data.
    unsigned char* palette = static_cast<unsigned char*>(std::malloc(10));
    ASSERT_TRUE(load_pal("game.pal", &palette));
    ASSERT_NE(palette, nullptr);
    EXPECT_EQ(std::memcmp(palette, bytes.data(), 768), 0);
    EXPECT_EQ(palette[768], 0);
    EXPECT_EQ(palette[769], 0);

    ASSERT_TRUE(save_pal("copy.pal", palette));
    // The saved file has 768 bytes; the two zero bytes at the tail of the block are not written.
    EXPECT_EQ(bytes_of("copy.pal"), bytes);
    std::free(palette);
}

TEST_F(FileutilTest, ShortPaletteIsLoggedAndStillTrue) {
    dir.write("short.pal", "abc");
    unsigned char* palette = nullptr;
    // True means that the file could be opened, not that it was complete; the shortage shows only
    // in the log and in the zeros after the data.
    EXPECT_TRUE(load_pal("short.pal", &palette));
    ASSERT_NE(palette, nullptr);
    EXPECT_EQ(palette[0], 'a');
    EXPECT_EQ(palette[3], 0);
    EXPECT_TRUE(logged("Warning: File read came up short"));
    EXPECT_TRUE(logged("File 'short.pal' attempted to read 768 bytes"));
    std::free(palette);

    unsigned char* untouched = nullptr;
    // A missing file gives false and leaves the caller's pointer as it was.
    EXPECT_FALSE(load_pal("missing.pal", &untouched));
    EXPECT_EQ(untouched, nullptr);
}

TEST_F(FileutilTest, PaletteWriteOnAFullDiskIsLogged) {
    unsigned char palette[770] = {};
    platform::inject_write_failure(100);
    // A short write is logged but still returns true, whereas a file that cannot be created
    // returns false.
    EXPECT_TRUE(save_pal("full.pal", palette));
    platform::clear_write_failure();
    EXPECT_TRUE(logged("Warning: File write came up short"));
    EXPECT_TRUE(logged("File 'full.pal' attempted to write 768 bytes"));
    EXPECT_FALSE(save_pal("no_such_dir/x.pal", palette));
}

TEST_F(FileutilTest, FontLoadsWholeWithAZeroAfterIt) {
    const std::string bytes = std::string("\x01\x02\xff", 3) + std::string(97, 'f');
    dir.write("font.fnt", bytes);
    unsigned char* font = nullptr;
    ASSERT_TRUE(load_font("font.fnt", &font));
    EXPECT_EQ(std::memcmp(font, bytes.data(), bytes.size()), 0);
    // The file has 3 + 97 = 100 bytes, so index 100 is the first one behind the font.
    EXPECT_EQ(font[100], 0);
    // A second load replaces the block.
    dir.write("font.fnt", "xy");
    // The shorter font reads as the string "xy" only because a zero follows it and nothing of the
    // first load remains.
    ASSERT_TRUE(load_font("font.fnt", &font));
    EXPECT_STREQ(reinterpret_cast<char*>(font), "xy");
    std::free(font);
    EXPECT_FALSE(load_font("missing.fnt", &font));
}

TEST_F(FileutilTest, FontTooLargeForABlockIsCutAndLogged) {
    dir.write("huge.fnt", pattern_bytes(70000));
    unsigned char* font = nullptr;
    ASSERT_TRUE(load_font("huge.fnt", &font));
    // Each pattern byte depends on its own index alone, so the shorter pattern equals the start of
    // the longer one. The zero after 65534 bytes brings the block to 65535.
    EXPECT_EQ(std::memcmp(font, pattern_bytes(65534).data(), 65534), 0);
    EXPECT_EQ(font[65534], 0);
    EXPECT_TRUE(logged("File 'huge.fnt' holds 70000 bytes, only 65534 fit a font block"));
    std::free(font);
}

// Builds a count byte followed by tables of 256 bytes. The two arguments are independent, so a
// file can announce more tables than it holds. The step of 31 gives each table different contents.
std::string shade_file(int level_byte, int tables) {
    std::string bytes(1, char(level_byte));
    for (int t = 0; t < tables; ++t)
        for (int i = 0; i < 256; ++i)
            bytes += char((t * 31 + i) & 0xFF);
    return bytes;
}

TEST_F(FileutilTest, ShadeTableOfTheExpectedLevels) {
    dir.write("ok.shd", shade_file(2, 2));
    unsigned char table[512] = {};
    EXPECT_TRUE(load_shadetable("ok.shd", table, 2));
    // The comparison skips the count byte, which is not stored in the caller's table.
    EXPECT_EQ(std::memcmp(table, shade_file(2, 2).data() + 1, 512), 0);
    EXPECT_EQ(log_text().find("different number"), std::string::npos);
}

TEST_F(FileutilTest, ShadeTableWithFewerLevelsReadsTheFilesOwnCount) {
    dir.write("fewer.shd", shade_file(1, 1));
    unsigned char table[512];
    // The filler marks the bytes that the loader leaves alone.
    std::memset(table, 0xEE, sizeof table);
    // The file's count of 1 wins over the 2 asked for, so 256 bytes are read and the mismatch is
    // logged.
    EXPECT_TRUE(load_shadetable("fewer.shd", table, 2));
    EXPECT_TRUE(logged("Error: SHD file contains a different number of shade levels!"));
    EXPECT_EQ(std::memcmp(table, shade_file(1, 1).data() + 1, 256), 0);
    EXPECT_EQ(table[256], 0xEE); // the second table was not in the file
}

TEST_F(FileutilTest, ShadeTableWithMoreLevelsNeverOverrunsTheCallersBlock) {
    dir.write("more.shd", shade_file(3, 3));
    // Two tables of room, guarded by a third the function must not touch.
    unsigned char block[768];
    std::memset(block, 0xEE, sizeof block);
    // The file holds three tables and the caller has room for two, so 512 bytes are stored and
    // bytes 512 to 767 keep the filler.
    EXPECT_TRUE(load_shadetable("more.shd", block, 2));
    EXPECT_TRUE(logged("Error: SHD file contains a different number of shade levels!"));
    EXPECT_TRUE(logged("File 'more.shd' holds 3 shade tables, room for 2: the rest is skipped"));
    EXPECT_EQ(std::memcmp(block, shade_file(3, 3).data() + 1, 512), 0);
    for (int i = 512; i < 768; ++i)
        ASSERT_EQ(block[i], 0xEE) << i;
}

TEST_F(FileutilTest, ShortShadeTableIsLogged) {
    // The file announces two tables but has only one, so 256 of the 512 table bytes are there to
    // read.
    dir.write("short.shd", shade_file(2, 1));
    unsigned char table[512] = {};
    EXPECT_TRUE(load_shadetable("short.shd", table, 2));
    EXPECT_TRUE(logged("Warning: File read came up short"));
    EXPECT_FALSE(load_shadetable("missing.shd", table, 2));
}

TEST_F(FileutilTest, SaveShadeTableOfFourLevelsWrites1025Bytes) {
    unsigned char table[1024];
    for (int i = 0; i < 1024; ++i)
        table[i] = static_cast<unsigned char>(i * 3);
    EXPECT_TRUE(save_shadetable("four.shd", table, 4));
    const std::string bytes = bytes_of("four.shd");
    // One count byte and 4 * 256 table bytes make 1025.
    ASSERT_EQ(bytes.size(), 1025u);
    EXPECT_EQ(bytes[0], 4);
    EXPECT_EQ(std::memcmp(bytes.data() + 1, table, 1024), 0);

    // And it loads back as it was.
    unsigned char back[1024] = {};
    EXPECT_TRUE(load_shadetable("four.shd", back, 4));
    EXPECT_EQ(std::memcmp(back, table, 1024), 0);
}

TEST_F(FileutilTest, SaveShadeTableCountsLevelsModulo256) {
    unsigned char table[256] = {};
    // The count is kept in one byte: 257 becomes 1, and one table follows it, which is also all
    // that this array holds.
    EXPECT_TRUE(save_shadetable("wrap.shd", table, 257));
    EXPECT_EQ(bytes_of("wrap.shd").size(), 257u);
    // 256 becomes 0, so the file consists of the count byte alone.
    EXPECT_TRUE(save_shadetable("none.shd", table, 256));
    EXPECT_EQ(bytes_of("none.shd"), std::string(1, '\0'));
}

TEST_F(FileutilTest, SaveShadeTableOnAFullDiskIsLoggedWithItsExclamationMark) {
    unsigned char table[1024] = {};
    platform::inject_write_failure(10);
    // As with palettes, a write cut short still returns true and is reported through the log.
    EXPECT_TRUE(save_shadetable("full.shd", table, 4));
    platform::clear_write_failure();
    // The exclamation mark matters here, because the search requires the message to end its line;
    // the palette's message has none.
    EXPECT_TRUE(logged("Warning: File write came up short!"));
    EXPECT_TRUE(logged("File 'full.shd' attempted to write 1025 bytes"));
}

} // namespace
