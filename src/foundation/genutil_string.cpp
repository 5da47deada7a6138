// String editing, character classes and number helpers.
#include <climits>
#include <cstdio>
#include <cstring>

#include "foundation/genutil.h"

namespace {

// The first place at or after `start` where the pattern begins in the buffer, every
// byte compared through `same`. Each position is tried in turn, so a partial match
// that overlaps the real one ("aab" in "aaab") cannot hide it.
template <typename Same>
int32_t find_bytes(const char* buffer, const char* pattern, unsigned short buffer_length,
                   unsigned short pattern_length, unsigned short start, Same same) {
    if (!buffer || !pattern || pattern_length == 0) return -1;
    if (pattern_length > buffer_length) return -1;
    // The length check above keeps this subtraction from wrapping. It gives the last place where
    // the whole pattern still fits: 5 bytes and a pattern of 3 give 2, so places 0 to 2 are tried.
    // A start beyond it skips the loop and gives -1.
    const unsigned last = unsigned(buffer_length) - pattern_length;
    for (unsigned p = start; p <= last; ++p) {
        unsigned m = 0;
        while (m < pattern_length && same(buffer[p + m], pattern[m]))
            ++m;
        if (m == pattern_length) return int32_t(p);
    }
    return -1;
}

} // namespace

// ---- String editing -------------------------------------------------------------------

void chradd(char* text, const short pos, const char ch) {
    if (!text) return;
    const std::size_t length = std::strlen(text);
    // A position equal to the length is accepted and appends; anything further out leaves the text
    // as it was.
    if (pos < 0 || std::size_t(pos) > length) return;
    // The terminator moves along with the tail, hence the + 1. The caller's buffer needs one spare
    // byte beyond the present text.
    std::memmove(text + pos + 1, text + pos, length - std::size_t(pos) + 1);
    text[pos] = ch;
}

// The buffer's size is not known here, so the caller must have room for one more character and the
// terminator. get_line compares the length with its maximum before it calls.
void chrcat(char* text, const char ch) {
    if (!text) return;
    const std::size_t length = std::strlen(text);
    text[length] = ch;
    text[length + 1] = 0;
}

void chrdel(char* text, const short pos) {
    if (!text) return;
    const std::size_t length = std::strlen(text);
    if (pos < 0 || std::size_t(pos) >= length) return;
    // The count takes in the terminator: deleting at 1 in "abc" moves two bytes, "c" and the zero,
    // and leaves "ac".
    std::memmove(text + pos, text + pos + 1, length - std::size_t(pos));
}

// The index of the last character that ispunctuation accepts, a blank included, or -1 when there
// is none. The scan stops before SHRT_MAX so that the index always fits the result.
short chr_rpunc(const char* text) {
    if (!text) return -1;
    short found = -1;
    for (short i = 0; text[i] && i < SHRT_MAX; ++i) {
        if (ispunctuation(static_cast<unsigned char>(text[i]))) found = i;
    }
    return found;
}

// Moves no characters: the result points into the same text, past its leading blanks and tabs. It
// therefore stays valid when rstrip afterwards shortens that text in place, as parse_command does.
char* lstrip(char* text) {
    if (!text) return nullptr;
    while (*text == ' ' || *text == '\t')
        ++text;
    return text;
}

char* rstrip(char* text) {
    if (!text) return nullptr;
    std::size_t length = std::strlen(text);
    while (length > 0 && (text[length - 1] == ' ' || text[length - 1] == '\t'))
        --length;
    text[length] = 0;
    return text;
}

// Only a blank starts a new word, and the letters after the first keep their case: "new-york cITY"
// becomes "New-york CITY".
char* strprop(char* text) {
    if (!text) return nullptr;
    bool word_start = true;
    for (char* p = text; *p; ++p) {
        if (*p == ' ') {
            word_start = true;
        } else {
            if (word_start) *p = upper_ascii(*p);
            word_start = false;
        }
    }
    return text;
}

// Copies exactly `count` bytes, zeros among them, and adds no terminator. The two areas must not
// overlap, since memcpy does the work.
char* strcpy_b(char* dest, const char* src, const short count) {
    if (dest && src && count > 0) std::memcpy(dest, src, std::size_t(count));
    return dest;
}

int32_t strstr_b(char* buffer, char* pattern, unsigned short buffer_length,
                 unsigned short pattern_length, unsigned short start) {
    return find_bytes(buffer, pattern, buffer_length, pattern_length, start,
                      [](char a, char b) { return a == b; });
}

// Both sides are folded to upper case for each comparison, so neither the buffer nor the pattern
// is changed.
int32_t strstr_bi(char* buffer, char* pattern, unsigned short buffer_length,
                  unsigned short pattern_length, unsigned short start) {
    return find_bytes(buffer, pattern, buffer_length, pattern_length, start,
                      [](char a, char b) { return upper_ascii(a) == upper_ascii(b); });
}

// ---- Character classes ----------------------------------------------------------------

boolean isprintable(const char ch) {
    const unsigned char c = static_cast<unsigned char>(ch);
    return c >= 32 && c <= 126;
}

boolean ispunctuation(const unsigned char ch) {
    return ch == ' ' || ch == '-' || ch == '/' || ch == '\\';
}

boolean isextpunct(const unsigned char ch) {
    if (ch >= 252) return true;
    // strchr also finds the terminator of its list, so without the test for 0 a zero byte would
    // count as punctuation.
    return ch != 0 && std::strchr(" !\"'(),-.:;?[]`", ch) != nullptr;
}

boolean iscomment(const char ch) {
    return ch == ';' || ch == '#';
}

// ---- Numbers --------------------------------------------------------------------------

short sign(const short n) {
    return n > 0 ? 1 : n < 0 ? -1 : 0;
}

unsigned short maximum(unsigned short a, unsigned short b) {
    return a > b ? a : b;
}

boolean range(const short centre, const short tolerance, const short test) {
    const int c = centre, t = tolerance, x = test; // no 16-bit wrap at the edges
    return c - t <= x && x <= c + t;
}

// The left and top edges belong to the box, the right and bottom ones do not: left 10 and width 5
// take x from 10 to 14. The sums are made in int so that they cannot wrap at 16 bits, and a width
// or height of 0 contains nothing.
boolean iscontained(short x, short y, short left, short top, short width, short height) {
    const int right = int(left) + width, bottom = int(top) + height;
    return left <= x && x < right && top <= y && y < bottom;
}

short pow2(const short n) {
    if (n <= 0) return 1;
    if (n > 15) return 0;            // every bit shifted out of 16
    return short(uint16_t(1u << n)); // 2 to the 15th has the sign bit: -32768
}

int32_t powl2(const short n) {
    if (n <= 0) return 1;
    if (n > 31) return 0;              // every bit shifted out of 32
    return int32_t(uint32_t(1u) << n); // 2 to the 31st has the sign bit: INT32_MIN
}

void swap(short& a, short& b) {
    const short t = a;
    a = b;
    b = t;
}

// Writes the number right-aligned in `width` characters and returns the place of the terminator,
// so that a caller can go on writing there. A number wider than `width` is written whole: -42
// gives "  -42" for width 5 and "-42" for width 2.
char* decimal_text(char* out, const long value, const int width) {
    char digits[24];
    int count = 0;
    // Negating in unsigned arithmetic gives the right magnitude even for LONG_MIN, whose positive
    // counterpart a long cannot hold.
    unsigned long magnitude =
        value < 0 ? 0ul - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
    // The digits come out lowest first and are copied backwards below. The body runs once even for
    // 0, which gives "0".
    do {
        digits[count++] = char('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0) digits[count++] = '-';
    for (int pad = width - count; pad > 0; --pad)
        *out++ = ' ';
    while (count > 0)
        *out++ = digits[--count];
    *out = '\0';
    return out;
}

// Fills from the right with the lowest `digits` hexadecimal digits, zeros leading; higher ones are
// dropped, so 0x1234 with 2 digits gives "34". `out` needs `digits` + 1 bytes.
char* hex_text(char* out, uint32_t value, const int digits) {
    for (int i = digits - 1; i >= 0; --i, value >>= 4)
        out[i] = "0123456789ABCDEF"[value & 0xF];
    out[digits] = '\0';
    return out + digits;
}

std::string hex_bytes(const uint8_t* bytes, const std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        char digits[3];
        hex_text(digits, bytes[i], 2);
        if (i > 0) text += ' ';
        text += digits;
    }
    return text;
}

NumberText scan_number(const char* text) {
    NumberText number;
    if (text == nullptr) return number;
    const char* p = text;
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v')
        ++p;
    if (*p == '-' || *p == '+') {
        number.negative = *p == '-';
        ++p;
    }
    // One sign only, and the digits right after it.
    if (*p < '0' || *p > '9') return NumberText{};
    // The C notation read here rather than by strtoull, whose libraries part on a "0x"
    // without a hexadecimal digit (the C standard reads the 0 and stops at the x; the
    // Windows library reads nothing): the same text gives the same number everywhere.
    const auto digit = [](const char ch) {
        return ch >= '0' && ch <= '9'   ? ch - '0'
               : ch >= 'a' && ch <= 'f' ? ch - 'a' + 10
               : ch >= 'A' && ch <= 'F' ? ch - 'A' + 10
                                        : 99;
    };
    int base = 10;
    // The prefix counts only with a hexadecimal digit behind it. "0x1F" is read in base 16 as 31,
    // while "0xg" falls to the octal case, which reads the 0 and stops at the x.
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && digit(p[2]) < 16) {
        base = 16;
        p += 2;
    } else if (p[0] == '0') {
        // The leading 0 is left for the loop as an octal digit, so a plain "0" still has a digit
        // to read. "017" gives 15, and "08" gives 0 with the 8 unread.
        base = 8;
    }
    for (; digit(*p) < base; ++p) {
        // Digits after an overflow are still passed over, so that the length covers the whole
        // number.
        if (number.too_large) continue;
        number.magnitude = number.magnitude * unsigned(base) + unsigned(digit(*p));
        if (number.magnitude > 0xFFFFFFFFull) {
            number.too_large = true;
            number.magnitude = 0xFFFFFFFFull;
        }
    }
    // Counted from the start of the text, so leading white space, sign and prefix are included.
    number.length = std::size_t(p - text);
    return number;
}

// A minus sign wraps around in 32 bits: "-1" gives 0xFFFFFFFF. A number too large gives that same
// value whatever its sign.
uint32_t read_number(const char* text) {
    const NumberText number = scan_number(text);
    if (number.too_large) return 0xFFFFFFFFu;
    const uint32_t value = uint32_t(number.magnitude);
    return number.negative ? uint32_t(0u - value) : value;
}

// Stores the two raw bytes, low one first, not hexadecimal digits: 0x4142 gives "BA". `out` needs
// 3 bytes, and a zero byte in the number ends the text early for string functions.
void int_to_hex(const unsigned short number, char* out) {
    if (!out) return;
    out[0] = char(number & 0xFF);
    out[1] = char(number >> 8);
    out[2] = 0;
}

// The four raw bytes in the same low-first order, with a terminator in the fifth.
void long_to_hex(const uint32_t number, char* out) {
    if (!out) return;
    for (int i = 0; i < 4; ++i)
        out[i] = char((number >> (8 * i)) & 0xFF);
    out[4] = 0;
}

void print_number(const uint32_t n) {
    if (n < 1000) {
        std::printf("%u", unsigned(n));
        return;
    }
    // Groups of three decimal digits, highest first: 1234567 gives 0, 1, 234 and 567, printed as
    // "1,234,567". Four groups hold any 32-bit number.
    const unsigned groups[] = {unsigned(n / 1000000000u), unsigned(n / 1000000u % 1000u),
                               unsigned(n / 1000u % 1000u), unsigned(n % 1000u)};
    int first = 0;
    // Needs no bound: from 1000 on, one of the first three groups is not zero.
    while (groups[first] == 0)
        ++first;
    std::printf("%u,", groups[first]);
    for (int i = first + 1; i < 3; ++i)
        std::printf("%03u,", groups[i]);
    std::printf("%03u", groups[3]);
}
