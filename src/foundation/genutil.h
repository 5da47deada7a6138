// General utilities: the fatal report, allocation, the log file and file opening, and
// small string, number and console helpers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <new>
#include <string>
#include <utility>

#include "foundation/boolean.h"
#include "foundation/format.h"

// ---- Fatal report, allocation, log --------------------------------------------------

extern const char* err_header_string;
extern const char* err_header_version;
extern FILE* log_file;
extern boolean log_file_open;

[[noreturn]] void bug(const char* message, const char* detail_format, ...) ZQ_PRINTF(2, 3);
[[noreturn]] void file_bug(const char* message, const char* detail_format, ...) ZQ_PRINTF(2, 3);

char* create_ptr(const char* string, char* old);
char* create_ptr(const unsigned short size, char* old);
// A new T built from `args`. Running out of memory ends in the fatal report, with
// `detail` as its detail format, given the object's size.
template <typename T, typename... Args> T* create_object(const char* detail, Args&&... args) {
    T* object = new (std::nothrow) T(std::forward<Args>(args)...);
    if (!object) bug("Could not allocate memory for pointer!", detail, int(sizeof(T)));
    return object;
}

void open_log_file(const char* filename);
void write_log_entry(const char* format, ...) ZQ_PRINTF(1, 2);
void close_log_file();
// Why the last open_log_file left the log closed: the system's error number of the open,
// or of the first line's write (a full disk); 0 when the log opened.
int log_open_error();

// `follow_link` false refuses a symbolic link in the file's place instead of following it
// (the log, which must never write through a link into another file).
FILE* openfile(const char* filename, const char* mode, const boolean fatal,
               const bool follow_link = true);

// ---- Strings --------------------------------------------------------------------------

// The letters A to Z to a to z and back; every other byte stays (no locale: the texts are
// code page 437).
constexpr char lower_ascii(char ch) {
    return ch >= 'A' && ch <= 'Z' ? char(ch - 'A' + 'a') : ch;
}
constexpr char upper_ascii(char ch) {
    return ch >= 'a' && ch <= 'z' ? char(ch - 'a' + 'A') : ch;
}

void chradd(char* text, const short pos, const char ch);
void chrcat(char* text, const char ch);
void chrdel(char* text, const short pos);
short chr_rpunc(const char* text);
char* lstrip(char* text);
char* rstrip(char* text);
char* strprop(char* text);
char* strcpy_b(char* dest, const char* src, const short count);
int32_t strstr_b(char* buffer, char* pattern, unsigned short buffer_length,
                 unsigned short pattern_length, unsigned short start);
int32_t strstr_bi(char* buffer, char* pattern, unsigned short buffer_length,
                  unsigned short pattern_length, unsigned short start);

boolean isprintable(const char ch);
boolean ispunctuation(const unsigned char ch);
boolean isextpunct(const unsigned char ch);
boolean iscomment(const char ch);

// ---- Numbers --------------------------------------------------------------------------

short sign(const short n);
unsigned short maximum(unsigned short a, unsigned short b);
boolean range(const short centre, const short tolerance, const short test);
boolean iscontained(short x, short y, short left, short top, short width, short height);
short pow2(const short n);
int32_t powl2(const short n);
void swap(short& a, short& b);
// `n` held to low .. high (tested in that order), in 16 bits: by default the 16-bit range
// itself, so that a sum formed in full width saturates instead of wrapping.
constexpr int16_t clamp16(int64_t n, int64_t low = INT16_MIN, int64_t high = INT16_MAX) {
    return int16_t(n < low ? low : n > high ? high : n);
}
// Number texts without printf, for texts formatted on every step of the editor: `value`
// in decimal, right-aligned in at least `width` cells as printf's "%*d" puts it; the last
// `digits` upper-case hexadecimal digits of `value`. Each ends in a terminator; they return
// where it went.
char* decimal_text(char* out, long value, int width = 0);
char* hex_text(char* out, uint32_t value, int digits);
// Bytes in upper-case hexadecimal, a blank between two: "05 00 00 01".
std::string hex_bytes(const uint8_t* bytes, std::size_t count);
// A number as the editor's Uses and Unknown fields read it: after blanks, one sign (a
// minus negates), then decimal, 0x hexadecimal or a leading 0 octal, in the C library's
// notation; the characters after its digits are not looked at. Kept here, below the
// editor and the commands alike, so that a value typed into the form and one given to a
// command are read by the same rule.
struct NumberText {
    uint64_t magnitude = 0; // the digits' value; 2^32 - 1 at most
    bool negative = false;
    bool too_large = false; // the digits are more than 32 bits: magnitude is 2^32 - 1
    std::size_t length = 0; // the characters read, blanks and sign included; 0 for no number
};
NumberText scan_number(const char* text);
// The same as the form stores it: a 32-bit unsigned number (too large saturates), 0 for
// text that is no number or null.
uint32_t read_number(const char* text);
void int_to_hex(const unsigned short number, char* out);
void long_to_hex(const uint32_t number, char* out);
void print_number(const uint32_t n);

// ---- Console --------------------------------------------------------------------------

short get_screenheight();
short get_screenwidth();
short get_textattr();
short get_text_color();
short get_back_color();
short get_char_textcolor(const short x, const short y);
short get_char_backcolor(const short x, const short y);
short w_strlen(const char* text);
short w_strhgt(const char* text);
void cprintf_centxy(const short y, const char* format, ...) ZQ_PRINTF(2, 3);
void cprintf_cent(const short y, const char* format, ...) ZQ_PRINTF(2, 3);
void cprintf_centx(const short y, const char* format, ...) ZQ_PRINTF(2, 3);
void printf_centx(const char* format, ...) ZQ_PRINTF(1, 2);

short get_yesno();
short get_yesnoall();
// Prints `question` on standard output, reads keys without echo until one is y or n (in
// either case; a key without a character is passed over whole) and ends the line: true
// for y.
boolean console_yes_no(const char* question);
boolean get_line(char* buffer, const short max);

struct COMMAND_TYPE {
    const char* cmd_name;
    void (*cmd_func)(char* argument);
};
boolean parse_command(char* line, COMMAND_TYPE* commands);
