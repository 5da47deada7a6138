/*
 * Keeps text in a heap buffer with its 16-bit length beside it. Most changes build the result in a
 * new buffer through joined, free the old one and then store pointer and length together;
 * operator-=, lcase and ucase instead write into the buffer they find. The text pointer may be
 * null, which is a different state from an allocated empty text, and each operation deals with
 * both. The free operator+ functions work on a copy, so their operands stay unchanged.
 */
#include "foundation/cmstring.h"

#include <cstdlib>
#include <cstring>

#include "foundation/genutil.h"

namespace {

// The scan stops at kMaxLength, so the result fits the 16-bit length; null counts as no
// characters.
std::size_t bounded_length(const char* source) {
    return source ? strnlen(source, string::kMaxLength) : 0;
}

// A new buffer holding `first` (n1 bytes) followed by `second` (n2 bytes), cut so that
// the text stays within the length a string can keep.
char* joined(const char* first, std::size_t n1, const char* second, std::size_t n2) {
    // The first part is cut before the second, so the subtraction below cannot wrap. With n1 =
    // 65000 and n2 = 1000, n2 becomes 534 and the block 65535 bytes, the largest an unsigned short
    // can ask for.
    if (n1 > string::kMaxLength) n1 = string::kMaxLength;
    if (n2 > string::kMaxLength - n1) n2 = string::kMaxLength - n1;
    char* block = create_ptr(static_cast<unsigned short>(n1 + n2 + 1), nullptr);
    // A part of length 0 may come with a null pointer, so it is never passed to memcpy. No
    // terminator is copied: the block's last byte has to be zero already.
    if (n1) std::memcpy(block, first, n1);
    if (n2) std::memcpy(block + n1, second, n2);
    return block;
}

// A text that ends first differs at its terminator: "ab" against "a" gives 98 - 0 = 98. Real
// differences lie between -255 and 255, so -1024 cannot be mistaken for one.
template <typename Fold> int compare(const char* a, const char* b, Fold fold) {
    if (!a || !b) return -1024;
    std::size_t i = 0;
    while (a[i] && b[i] && fold(a[i]) == fold(b[i]))
        ++i;
    return int(static_cast<signed char>(fold(a[i]))) - int(static_cast<signed char>(fold(b[i])));
}

// Lets the comparison operators treat a null text as an empty one, where the strcmp functions
// answer -1024.
const char* or_empty(const char* text) {
    return text ? text : "";
}

} // namespace

string::string() : text(create_ptr("", nullptr)), length(0) {}

// A null source leaves the text null, unlike the default constructor, which allocates an empty
// one.
string::string(const char* source) : text(nullptr), length(0) {
    if (!source) return;
    length = uint16_t(bounded_length(source));
    text = joined(source, length, nullptr, 0);
}

string::string(const string& other) : text(nullptr), length(0) {
    if (!other.text) return;
    text = joined(other.text, other.length, nullptr, 0);
    length = other.length;
}

string::~string() {
    destroy();
}

// Leaves a null text of length 0, so a second call does no harm.
void string::destroy() {
    std::free(text);
    text = nullptr;
    length = 0;
}

string& string::clear() {
    destroy();
    text = create_ptr("", nullptr);
    return *this;
}

// The new text is made before the old one goes, since `source` may lie inside it.
string& string::change(const char* source) {
    char* fresh = nullptr;
    const std::size_t n = bounded_length(source);
    if (source) fresh = joined(source, n, nullptr, 0);
    destroy();
    text = fresh;
    length = uint16_t(n);
    return *this;
}

string& string::operator=(const string& other) {
    if (&other == this) return *this;
    char* fresh = other.text ? joined(other.text, other.length, nullptr, 0) : nullptr;
    destroy();
    text = fresh;
    length = fresh ? other.length : 0;
    return *this;
}

string& string::operator=(const char* source) {
    return change(source);
}

string& string::operator=(const char ch) {
    const char one[2] = {ch, 0};
    char* fresh = joined(one, 1, nullptr, 0);
    destroy();
    text = fresh;
    length = 1;
    return *this;
}

bool string::operator==(const string& other) const {
    return length == other.length && std::strcmp(or_empty(text), or_empty(other.text)) == 0;
}

// The C library compares bytes as unsigned, so characters above 127 sort after the ASCII ones
// here, but before them in the strcmp functions below.
bool string::operator<(const string& other) const {
    return std::strcmp(or_empty(text), or_empty(other.text)) < 0;
}

bool string::operator<=(const string& other) const {
    return std::strcmp(or_empty(text), or_empty(other.text)) <= 0;
}

// Appending: old text and added text into one new buffer, then the old one goes (the
// added text may be this string's own).
string& string::operator+=(const string& other) {
    if (!other.text) return *this;
    const std::size_t added = other.length;
    char* fresh = joined(text, text ? length : 0, other.text, added);
    // The length is measured on the result because joined may have dropped part of the added text.
    const std::size_t total = std::strlen(fresh);
    std::free(text);
    text = fresh;
    length = uint16_t(total);
    return *this;
}

string& string::operator+=(const char* source) {
    if (!source) return *this;
    char* fresh = joined(text, text ? length : 0, source, bounded_length(source));
    const std::size_t total = std::strlen(fresh);
    std::free(text);
    text = fresh;
    length = uint16_t(total);
    return *this;
}

string& string::operator+=(const char ch) {
    const char one[2] = {ch, 0};
    return *this += one;
}

// Copies the last keep characters: for "hello" and n = 2, keep is 3 and the copy starts at offset
// 2, giving "llo". With n = 9, keep would be -4 and becomes 0; a negative n keeps everything.
string& string::operator+=(const int n) {
    int keep = int(length) - n;
    if (n < 0) keep = length;
    if (keep < 0) keep = 0;
    char* fresh = joined(text ? text + (length - keep) : nullptr, std::size_t(keep), nullptr, 0);
    std::free(text);
    text = fresh;
    length = uint16_t(keep);
    return *this;
}

// Moves the terminator inside the same buffer, so pointers into the text stay valid, which
// operator-- does not offer. Removing 7 from a length of 5 leaves 0.
string& string::operator-=(const short n) {
    if (length == 0 || !text || n <= 0) return *this;
    length = n >= length ? 0 : uint16_t(length - n);
    text[length] = 0;
    return *this;
}

string& string::operator--() {
    if (length == 0 || !text) return *this;
    char* fresh = joined(text, length - 1u, nullptr, 0);
    std::free(text);
    text = fresh;
    --length;
    return *this;
}

int strcmp(const string* a, const string* b) {
    if (!a || !b) return -1024;
    return compare(a->text, b->text, [](char c) { return c; });
}

int strcmp(const string* a, const char* b) {
    if (!a) return -1024;
    return compare(a->text, b, [](char c) { return c; });
}

int stricmp(const string* a, const string* b) {
    if (!a || !b) return -1024;
    return compare(a->text, b->text, lower_ascii);
}

// One byte replaces one byte, so the length still holds. The argument itself comes back, which
// allows nested calls.
string* lcase(string* s) {
    if (!s || !s->text) return nullptr;
    for (char* p = s->text; *p; ++p)
        *p = lower_ascii(*p);
    return s;
}

string* ucase(string* s) {
    if (!s || !s->text) return nullptr;
    for (char* p = s->text; *p; ++p)
        *p = upper_ascii(*p);
    return s;
}

string operator+(const string& a, const string& b) {
    string result(a);
    result += b;
    return result;
}

string operator+(const string& a, const char ch) {
    string result(a);
    result += ch;
    return result;
}

string operator+(const char ch, const string& a) {
    string result;
    result = ch;
    result += a;
    return result;
}

string operator+(const string& a, const char* source) {
    string result(a);
    result += source;
    return result;
}

string operator+(const char* source, const string& a) {
    string result(source);
    // Without this, a null source added to a string with null text would give a null text instead
    // of an empty one.
    if (!source) result.clear();
    result += a;
    return result;
}

string operator+(const string& a, const int n) {
    string result(a);
    result += n;
    return result;
}
