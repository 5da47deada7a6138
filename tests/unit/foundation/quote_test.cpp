// Values and file names as messages quote them: escaped where they could steer a terminal,
// cut where they would flood it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "foundation/quote.h"

namespace {

TEST(QuoteValue, ControlAndInvalidBytesAreEscaped) {
    struct Case {
        std::string value, quoted;
    };
    const Case cases[] = {
        {"", ""},
        {"ARENA2/MAGIC.DEF", "ARENA2/MAGIC.DEF"},
        {"arena2\\magic.def", "arena2\\magic.def"}, // a backslash is a DOS separator, kept
        {"a\x01\xff", "a\\x01\\xFF"},
        {std::string("nul\0tab\tnl\ndel\x7f", 15), "nul\\x00tab\\x09nl\\x0Adel\\x7F"},
        {"\x1b[2J", "\\x1B[2J"},
        {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80"},
        {std::string("\xc2\x9b") + "31m", "\\xC2\\x9B31m"}, // a C1 control: CSI in UTF-8
        {"\xc3", "\\xC3"},                                  // cut sequence
        {"\xc0\xaf", "\\xC0\\xAF"},                         // overlong
        {"\xed\xa0\x80", "\\xED\\xA0\\x80"},                // surrogate
        {"\xf4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},       // above U+10FFFF
        {"\x80x", "\\x80x"},                                // stray continuation byte
    };
    for (const Case& c : cases)
        EXPECT_EQ(quote_value(c.value), c.quoted) << c.value;
}

TEST(QuoteValue, LongValuesKeepTheirEndsAndSayTheirLength) {
    EXPECT_EQ(quote_value(std::string(40, 'a')), std::string(40, 'a'));
    EXPECT_EQ(quote_value(std::string(24, 'a') + std::string(17, 'z')),
              std::string(24, 'a') + "..." + std::string(16, 'z') + " (41 bytes)");
    EXPECT_EQ(quote_value(std::string(1000000, 'A')),
              std::string(24, 'A') + "..." + std::string(16, 'A') + " (1000000 bytes)");
    // An escape is four characters and is never split; a character is one, whatever its
    // bytes.
    EXPECT_EQ(quote_value(std::string(50, '\x01')),
              "\\x01\\x01\\x01\\x01\\x01\\x01...\\x01\\x01\\x01\\x01 (50 bytes)");
    std::string accents;
    for (int i = 0; i < 40; ++i)
        accents += "\xc3\xa9";
    EXPECT_EQ(quote_value(accents), accents);
    EXPECT_EQ(quote_value(std::string(20, 'a') + accents + std::string(20, 'b')),
              std::string(20, 'a') + accents.substr(0, 8) + "..." + std::string(16, 'b') +
                  " (120 bytes)");
    // A file name may run longer; a megabyte of anything never reaches the line.
    const std::string path =
        "/home/player/games/dagger/" + std::string(80, 'D') + "/ARENA2/MAGIC.DEF";
    std::string shown = path;
#ifdef _WIN32
    std::replace(shown.begin(), shown.end(), '/', '\\'); // as Windows users write it
#endif
    EXPECT_EQ(quote_path(path), shown);
    EXPECT_EQ(quote_path(std::string(5000, 'p')).size(), 96u + 3 + 64 + 13);
    EXPECT_EQ(quote_value(std::string(5000, '\x01'), std::string_view::npos).size(), 20000u);
}

} // namespace
