// String editing, character classes and number helpers.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "foundation/genutil.h"
#include "scratch_dir.h"

namespace {

// Checks the helpers that edit C strings in place, search byte buffers, sort characters into
// classes and turn numbers into text and back. Most tests walk a table of cases; EXPECT lets the
// loop go on after a failure, so the case text streamed into the message is what identifies the
// failing row. Editing functions change their argument, so they get a writable array instead of a
// literal. The last test captures standard output from a child process, because its function
// returns nothing to compare.
TEST(StringEditing, Chradd) {
    struct Case {
        const char* text;
        short pos;
        const char* expected;
    };
    // The position may run from 0 to the length inclusive: 2 in "ab" appends, while 3 and -1 leave
    // the text alone. An empty text still accepts 0.
    const Case cases[] = {
        {"ab", 2, "abc"}, {"ab", 3, "ab"},  {"ab", 0, "cab"},
        {"ab", 1, "acb"}, {"ab", -1, "ab"}, {"", 0, "c"},
    };
    for (const Case& c : cases) {
        // An insertion makes the text one byte longer, so the array must be larger than the case's
        // own literal.
        char text[8] = {};
        std::strcpy(text, c.text);
        chradd(text, c.pos, 'c');
        EXPECT_STREQ(text, c.expected) << c.text << " at " << c.pos;
    }
}

TEST(StringEditing, Chrdel) {
    struct Case {
        const char* text;
        short pos;
        const char* expected;
    };
    // Deleting needs an existing character, so the length itself is out of range here, though
    // chradd accepts it: 3 leaves "abc" unchanged.
    const Case cases[] = {
        {"abc", 0, "bc"}, {"abc", 3, "abc"}, {"abc", 2, "ab"}, {"abc", -1, "abc"}, {"", 0, ""},
    };
    for (const Case& c : cases) {
        char text[8] = {};
        std::strcpy(text, c.text);
        chrdel(text, c.pos);
        EXPECT_STREQ(text, c.expected) << c.text << " at " << c.pos;
    }
}

TEST(StringEditing, ChrcatAppendsAndTerminates) {
    // The bytes after the first terminator are not zero. 'y' replaces that terminator, so the
    // comparison holds only if chrcat writes a new one over the first 'z'.
    char text[4] = {'x', 0, 'z', 'z'};
    chrcat(text, 'y');
    EXPECT_STREQ(text, "xy");
}

TEST(StringEditing, ChrRpuncFindsTheLastBreakCharacter) {
    EXPECT_EQ(chr_rpunc("a-b c"), 3);
    EXPECT_EQ(chr_rpunc("abc"), -1);
    // Both slashes count as break characters. The backslash is at 1 and the slash at 3, so the
    // later one wins.
    EXPECT_EQ(chr_rpunc("a\\b/c"), 3);
    EXPECT_EQ(chr_rpunc(nullptr), -1);
}

TEST(StringEditing, StripsAndProperCase) {
    char padded[] = " \t text \t ";
    EXPECT_STREQ(lstrip(padded), "text \t ");
    // lstrip returns a pointer past the two blanks and the tab and leaves the array as it was,
    // which is why rstrip below still sees them.
    EXPECT_EQ(lstrip(padded), padded + 3);
    EXPECT_STREQ(rstrip(padded), " \t text");
    char blanks[] = "  \t ";
    EXPECT_STREQ(rstrip(blanks), "");
    EXPECT_EQ(lstrip(nullptr), nullptr);
    EXPECT_EQ(rstrip(nullptr), nullptr);

    char words[] = "hello  big world";
    EXPECT_STREQ(strprop(words), "Hello  Big World");
    // Letters inside a word keep their case, so aBC becomes ABC and not Abc.
    char mixed[] = "aBC x\tyz"; // only blanks start a word
    EXPECT_STREQ(strprop(mixed), "ABC X\tyz");
    EXPECT_EQ(strprop(nullptr), nullptr);
}

TEST(StringEditing, StrcpyBCopiesExactlyCountBytes) {
    char dest[8];
    std::memset(dest, '#', sizeof dest);
    const char src[] = {'a', 0, 'b', 'c'};
    EXPECT_EQ(strcpy_b(dest, src, 3), dest);
    // The explicit length of 4 makes the comparison go past the embedded zero. The '#' in fourth
    // place proves that the byte after the count was not touched.
    EXPECT_EQ(std::string(dest, 4), std::string("a\0b#", 4));
}

TEST(ByteSearch, FindsTheFirstOccurrence) {
    struct Case {
        const char* buffer;
        const char* pattern;
        unsigned short start;
        int32_t expected;
        bool ignore_case;
    };
    // The start index is inclusive, and the result counts from the beginning of the buffer: "ab"
    // sought from 2 in "xxab" gives 2, not 0. An empty pattern is never found, unlike with the
    // standard strstr.
    const Case cases[] = {
        {"xxab", "ab", 0, 2, false},
        {"xxab", "ab", 3, -1, false},
        {"xxab", "ab", 2, 2, false},
        // A partial match that overlaps the real one does not hide it.
        {"aaab", "aab", 0, 1, false},
        {"abababc", "ababc", 0, 2, false},
        {"xxAB", "ab", 0, -1, false},
        {"xxAB", "ab", 0, 2, true},
        {"aAAb", "aab", 0, 1, true},
        {"ab", "abc", 0, -1, false},
        {"abc", "", 0, -1, false},
    };
    for (const Case& c : cases) {
        std::string buffer = c.buffer, pattern = c.pattern;
        const auto search = c.ignore_case ? strstr_bi : strstr_b;
        EXPECT_EQ(search(buffer.data(), pattern.data(), (unsigned short)buffer.size(),
                         (unsigned short)pattern.size(), c.start),
                  c.expected)
            << c.pattern << " in " << c.buffer << " from " << c.start;
    }
}

TEST(ByteSearch, BytesAfterAZeroAreSearchedAndTheLengthIsRespected) {
    char buffer[] = {'a', 0, 'k', 'e', 'y', 'k'};
    char pattern[] = {'k', 'e', 'y'};
    EXPECT_EQ(strstr_b(buffer, pattern, 6, 3, 0), 2);
    EXPECT_EQ(strstr_b(buffer, pattern, 4, 3, 0), -1); // the match runs past the length
    // From 3 the full key at 2 is already behind, and the 'k' at 5 has no room for the rest.
    // Comparing all 32 bits tells a real -1 from a 16-bit 65535.
    const int32_t missing = strstr_b(buffer, pattern, 6, 3, 3);
    EXPECT_EQ(uint32_t(missing), 0xFFFFFFFFu);
}

TEST(CharacterClasses, MatchTheirLists) {
    // The counter is an int because an unsigned char would wrap before reaching 256 and the loop
    // would not end.
    for (int c = 0; c < 256; ++c) {
        const unsigned char ch = static_cast<unsigned char>(c);
        EXPECT_EQ(isprintable(char(ch)), c >= 32 && c <= 126) << c;
        EXPECT_EQ(ispunctuation(ch), c == ' ' || c == '-' || c == '/' || c == '\\') << c;
        // strchr also matches the terminator of its list, so without the test for zero, character
        // 0 would be expected to be punctuation.
        const bool ext = (c != 0 && std::strchr(" !\"'(),-.:;?[]`", c)) || c >= 252;
        EXPECT_EQ(isextpunct(ch), ext) << c;
        EXPECT_EQ(iscomment(char(ch)), c == ';' || c == '#') << c;
    }
}

TEST(Numbers, SmallHelpers) {
    EXPECT_EQ(sign(5), 1);
    EXPECT_EQ(sign(0), 0);
    EXPECT_EQ(sign(-32768), -1);
    EXPECT_EQ(maximum(3, 65535), 65535);
    // The middle argument is an inclusive tolerance on either side: 8 and 12 are both 2 away from
    // 10, but 13 is 3 away.
    EXPECT_TRUE(range(10, 2, 8));
    EXPECT_TRUE(range(10, 2, 12));
    EXPECT_FALSE(range(10, 2, 13));
    EXPECT_TRUE(range(32767, 1, 32767)); // no wrap at the top of 16 bits
    // The true distance is 65535. Subtracted in 16 bits it would wrap to 1 and wrongly pass.
    EXPECT_FALSE(range(-32768, 1, 32767));
    EXPECT_TRUE(iscontained(5, 5, 5, 5, 1, 1));
    EXPECT_FALSE(iscontained(6, 5, 5, 5, 1, 1));
    EXPECT_FALSE(iscontained(5, 4, 5, 5, 1, 1));
    // The origin plus the width is 64767, beyond a signed 16-bit value, so the edge has to be
    // computed in a wider type.
    EXPECT_TRUE(iscontained(32767, 1, 32000, 1, 32767, 1));
    short a = 1, b = 2;
    swap(a, b);
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 1);
}

TEST(Numbers, PowersOfTwo) {
    EXPECT_EQ(pow2(0), 1);
    EXPECT_EQ(pow2(-3), 1);
    EXPECT_EQ(pow2(1), 2);
    EXPECT_EQ(pow2(14), 16384);
    EXPECT_EQ(pow2(15), -32768); // the 16-bit pattern of 2 to the 15th
    EXPECT_EQ(pow2(16), 0);
    EXPECT_EQ(powl2(0), 1);
    EXPECT_EQ(powl2(-1), 1);
    // The loop stops at 30 because 2 to the 31st does not fit int32_t; that bit pattern is checked
    // separately below.
    for (short n = 1; n <= 30; ++n)
        EXPECT_EQ(powl2(n), int32_t(1) << n) << n;
    EXPECT_EQ(powl2(31), INT32_MIN);
    EXPECT_EQ(powl2(32), 0);
    EXPECT_EQ(powl2(1000), 0);
}

TEST(Numbers, HexWritesTheRawBytesLowFirst) {
    // The output is the number's bytes themselves, not hexadecimal digits: 0x42 is 'B' and 0x41 is
    // 'A'. The third '#' must give way to a terminator.
    char two[3] = {'#', '#', '#'};
    int_to_hex(0x4142, two);
    EXPECT_STREQ(two, "BA");
    char four[5];
    long_to_hex(0x64636261u, four);
    EXPECT_STREQ(four, "abcd");
}

TEST(Numbers, DecimalAndHexadecimalTextsAsPrintfWritesThem) {
    char text[32];
    // The returned pointer is the end of the text, where more can be appended.
    EXPECT_EQ(decimal_text(text, 7, 3), text + 3);
    EXPECT_STREQ(text, "  7");
    decimal_text(text, -32768);
    EXPECT_STREQ(text, "-32768");
    // For decimals the width is only a minimum, so all four digits stay.
    decimal_text(text, 1234, 3);
    EXPECT_STREQ(text, "1234");
    EXPECT_EQ(hex_text(text, 0x80000001u, 8), text + 8);
    EXPECT_STREQ(text, "80000001");
    hex_text(text, 0x1A3, 2); // the last digits only
    EXPECT_STREQ(text, "A3");
    const uint8_t bytes[] = {0x05, 0x00, 0xFE, 0x1B};
    EXPECT_EQ(hex_bytes(bytes, 4), "05 00 FE 1B");
    EXPECT_EQ(hex_bytes(bytes, 0), "");
}

// What a number's text holds, so that a reader can tell a whole number from one followed
// by other characters; read_number is the value the form stores from it.
TEST(Numbers, ScanNumberTellsWhereTheNumberEnds) {
    struct Case {
        const char* text;
        uint64_t magnitude;
        bool negative, too_large;
        // Counts leading blanks and the sign but not what follows the digits: "  12 " gives 4.
        // Digits beyond the 32-bit limit still count.
        std::size_t length;
        // A negative number is stored as its two's complement, so -5 gives 0xFFFFFFFB. A magnitude
        // that is too large gives 0xFFFFFFFF whatever its sign.
        uint32_t value;
    };
    const Case cases[] = {
        {"500", 500, false, false, 3, 500},
        {"0x1F", 31, false, false, 4, 31},
        {"010", 8, false, false, 3, 8},
        {"-5", 5, true, false, 2, 0xFFFFFFFB},
        {"+7", 7, false, false, 2, 7},
        {"  12 ", 12, false, false, 4, 12},
        {"12abc", 12, false, false, 2, 12},
        {"09", 0, false, false, 1, 0}, // octal stops at 9
        {"0x", 0, false, false, 1, 0}, // no hexadecimal digit: the 0 alone
        {"0xg", 0, false, false, 1, 0},
        {"0X1fz", 31, false, false, 4, 31},
        {"0x00000000FFFFFFFF", 0xFFFFFFFF, false, false, 18, 0xFFFFFFFF},
        {"0x100000000", 0xFFFFFFFF, false, true, 11, 0xFFFFFFFF},
        {"0777", 511, false, false, 4, 511},
        {"4294967295", 0xFFFFFFFF, false, false, 10, 0xFFFFFFFF},
        {"4294967296", 0xFFFFFFFF, false, true, 10, 0xFFFFFFFF},
        {"-4294967296", 0xFFFFFFFF, true, true, 11, 0xFFFFFFFF},
        {"99999999999999999999999", 0xFFFFFFFF, false, true, 23, 0xFFFFFFFF},
        {"abc", 0, false, false, 0, 0},
        {"", 0, false, false, 0, 0},
        {"--5", 0, false, false, 0, 0},
        {"- 5", 0, false, false, 0, 0},
    };
    for (const Case& c : cases) {
        const NumberText number = scan_number(c.text);
        EXPECT_EQ(number.magnitude, c.magnitude) << c.text;
        // A sign without a digit directly after it is not a number, so "- 5" reports neither a
        // sign nor a length.
        EXPECT_EQ(number.negative, c.negative && c.length > 0) << c.text;
        EXPECT_EQ(number.too_large, c.too_large) << c.text;
        EXPECT_EQ(number.length, c.length) << c.text;
        EXPECT_EQ(read_number(c.text), c.value) << c.text;
    }
    EXPECT_EQ(scan_number(nullptr).length, 0u);
    EXPECT_EQ(read_number(nullptr), 0u);
}

// The numbers go to standard output, read back from a forked child: POSIX only.
#ifndef _WIN32
TEST(Numbers, PrintNumberGroupsByThousands) {
    struct Case {
        uint32_t n;
        const char* printed;
    };
    // Groups after the first are padded with zeros, as in 1,005, while the first is not. No
    // newline is expected after the number.
    const Case cases[] = {
        {0, "0"},
        {999, "999"},
        {1000, "1,000"},
        {1005, "1,005"},
        {2000123, "2,000,123"},
        {1000000000u, "1,000,000,000"},
        {4294967295u, "4,294,967,295"},
        {1234567, "1,234,567"},
        {100000, "100,000"},
    };
    for (const Case& c : cases) {
        const ChildResult child = run_in_child([&] {
            print_number(c.n);
            std::fflush(stdout);
            std::exit(0);
        });
        EXPECT_EQ(child.out, c.printed) << c.n;
    }
}

#endif

} // namespace
