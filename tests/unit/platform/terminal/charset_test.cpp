// The terminal's character set: what the locale says it is, and the code page's glyphs in
// seven bits for a terminal that is not UTF-8.
#include <gtest/gtest.h>
#include <locale.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "platform/machine/cp437.h"
#include "platform/terminal/term_locale.h"

namespace {

TEST(SevenBit, EveryCodeHasAnAsciiLookAndEveryLineALineOfTheSet) {
    for (int code = 0; code < 256; ++code) {
        const char ascii = platform::cp437_to_ascii(uint8_t(code));
        // 32 to 126 are the printable ASCII characters, so no code can send a control character to
        // the terminal.
        EXPECT_TRUE(ascii >= 32 && ascii <= 126) << code;
        if (code >= 32 && code <= 126) {
            EXPECT_EQ(ascii, char(code)) << "ASCII stays itself";
        }
        // The box-drawing block of Unicode, and nothing else, is drawn with lines.
        const char32_t glyph = platform::cp437_to_unicode(uint8_t(code));
        const bool box = glyph >= 0x2500 && glyph <= 0x257F;
        const char line = platform::cp437_to_line_drawing(uint8_t(code));
        // Zero means that the code has no line. This check also backs the one below: strchr finds
        // the closing zero of its string, so a zero line would pass there.
        EXPECT_EQ(line != 0, box) << code;
        if (box) {
            // These letters are the terminal's line-drawing set: j, k, l and m are corners, n the
            // crossing, q and x the straight lines, t to w the tees. It has single lines only, so
            // double ones share them.
            EXPECT_NE(std::strchr("jklmnqtuvwx", line), nullptr) << code;
            EXPECT_NE(std::strchr("+-=|", ascii), nullptr) << code;
        }
    }
}

TEST(SevenBit, GlyphsAsTheirClosestAscii) {
    // The glyph is only there to make a failure readable. Codes below 32 are pictures in this code
    // page, so 0x18 has to give "^" for its arrow and not pass through as a control code.
    struct Case {
        uint8_t code;
        char ascii;
        const char* glyph;
    } const cases[] = {
        {0x82, 'e', "é"},     {0x8E, 'A', "Ä"},
        {0x99, 'O', "Ö"},     {0xA4, 'n', "ñ"},
        {0x87, 'c', "ç"},     {0x18, '^', "↑"},
        {0x19, 'v', "↓"},     {0x1A, '>', "→"},
        {0x1B, '<', "←"},     {0x10, '>', "►"},
        {0xB0, '.', "░"},     {0xB1, ':', "▒"},
        {0xB2, '#', "▓"},     {0xDB, '#', "█"},
        {0xDC, '_', "▄"},     {0xDF, '"', "▀"},
        {0xFB, 'v', "√"},     {0xF8, 'o', "°"},
        {0xF1, '+', "±"},     {0xAE, '<', "«"},
        {0xC4, '-', "─"},     {0xCD, '=', "═"},
        {0xBA, '|', "║"},     {0xC9, '+', "╔"},
        {0x00, ' ', "blank"}, {0xFF, ' ', "no-break space"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::cp437_to_ascii(c.code), c.ascii) << c.glyph;
}

// The environment for one case: each variable set (empty counts as not set), or unset.
class LocaleEnvironment {
  public:
    LocaleEnvironment() {
        // An optional left empty records that the variable was not set, which is different from
        // set but empty, so the destructor can put back either state.
        for (int i = 0; i < 3; ++i) {
            if (const char* v = std::getenv(kNames[i])) saved_[i] = v;
        }
    }
    ~LocaleEnvironment() {
        // This also runs when a test ends early, so later tests in the process see the environment
        // they started with.
        for (int i = 0; i < 3; ++i)
            set(kNames[i], saved_[i] ? saved_[i]->c_str() : nullptr);
    }
    void apply(const char* lc_all, const char* lc_ctype, const char* lang) {
        set("LC_ALL", lc_all);
        set("LC_CTYPE", lc_ctype);
        set("LANG", lang);
    }

  private:
    static void set(const char* name, const char* value) {
        // A null value removes the variable, while "" sets it to nothing. The table below needs
        // both.
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    static constexpr const char* kNames[3] = {"LC_ALL", "LC_CTYPE", "LANG"};
    // Copies are kept because setenv and unsetenv may invalidate the pointers getenv returned. The
    // index matches kNames.
    std::optional<std::string> saved_[3];
};

TEST(Locale, TheCharacterSetOfTheLocaleTheEnvironmentNames) {
    // LC_ALL comes before LC_CTYPE, and that before LANG. The first one that is not empty decides
    // alone: an ISO-8859-1 name in LC_CTYPE gives false even though that locale is not installed
    // and LANG asks for UTF-8.
    struct Case {
        const char *lc_all, *lc_ctype, *lang;
        bool utf8;
        const char* what;
    } const cases[] = {
        {nullptr, nullptr, nullptr, false, "nothing set: C"},
        {nullptr, nullptr, "C", false, "LANG=C"},
        {nullptr, nullptr, "POSIX", false, "LANG=POSIX"},
        {nullptr, nullptr, "C.UTF-8", true, "LANG=C.UTF-8"},
        {nullptr, nullptr, "C.utf8", true, "LANG=C.utf8"},
        {"C", nullptr, "C.UTF-8", false, "LC_ALL=C over LANG"},
        {"C", "C.UTF-8", nullptr, false, "LC_ALL=C over LC_CTYPE"},
        {nullptr, "C", "C.UTF-8", false, "LC_CTYPE=C over LANG"},
        {nullptr, "C.UTF-8", "C", true, "LC_CTYPE=C.UTF-8 over LANG"},
        {"", "", "C.UTF-8", true, "empty variables count as not set"},
        // Not installed here: the name says what the terminal was set up for.
        {nullptr, nullptr, "xx_YY.UTF-8", true, "a UTF-8 locale not installed"},
        {nullptr, nullptr, "xx_YY.utf8@euro", true, "with a modifier"},
        {nullptr, nullptr, "xx_YY.ISO-8859-1", false, "a Latin-1 locale not installed"},
        {nullptr, nullptr, "xx_YY", false, "no character set in the name"},
        {"C", nullptr, "xx_YY.UTF-8", false, "LC_ALL=C over a LANG not installed"},
        {nullptr, "xx_YY.ISO-8859-1", "C.UTF-8", false, "LC_CTYPE not installed, over LANG"},
    };
    // Made once outside the loop, so it saves the real environment before the first case changes
    // it.
    LocaleEnvironment environment;
    for (const Case& c : cases) {
        // All three variables are written every time, so nothing from one case carries over into
        // the next.
        environment.apply(c.lc_all, c.lc_ctype, c.lang);
        EXPECT_EQ(platform::locale_uses_utf8(), c.utf8) << c.what;
        // The program's own locale is left alone.
        EXPECT_STREQ(::setlocale(LC_CTYPE, nullptr), "C") << c.what;
    }
}

} // namespace
