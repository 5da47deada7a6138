// printf-style formatting shared by the library's variadic helpers: the attribute that
// lets the compiler check a format against its arguments, one way of formatting the
// arguments of a variadic function into a buffer, and printf into a string; and the line
// and column of a place in a text, for messages that point into a file.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <string>

// The parameter numbers (counted from 1) of the format and of its first argument.
// On Windows the formatting is the C library's own, C99's (__USE_MINGW_ANSI_STDIO), not the
// system's: checked as GNU's.
#ifdef _WIN32
#define ZQ_PRINTF(format_arg, first_arg) __attribute__((format(gnu_printf, format_arg, first_arg)))
#else
#define ZQ_PRINTF(format_arg, first_arg) __attribute__((format(printf, format_arg, first_arg)))
#endif

// `format` with `args` into `out` (which holds `size` bytes, at least one), cut to fit;
// an empty text for a null format.
void format_args(char* out, std::size_t size, const char* format, va_list args) ZQ_PRINTF(3, 0);

// Inside a variadic function: formats its arguments after `format`, its last named
// parameter, into the array `out`, cut to the array's size. va_start needs that
// function's own frame, hence a macro; the template refuses anything but an array.
#define ZQ_FORMAT_ARGS(out, format)                                                                \
    do {                                                                                           \
        va_list zq_format_args_;                                                                   \
        va_start(zq_format_args_, format);                                                         \
        format_args(out, zq_array_size(out), format, zq_format_args_);                             \
        va_end(zq_format_args_);                                                                   \
    } while (0)

template <std::size_t N> constexpr std::size_t zq_array_size(const char (&)[N]) {
    return N;
}

// printf into a string of whatever length the text takes.
std::string text_printf(const char* pattern, ...) ZQ_PRINTF(1, 2);

// Line and column (from 1) of a byte offset into a text.
struct TextPosition {
    std::size_t line = 1;
    std::size_t column = 1;
};
TextPosition text_position(const std::string& text, std::size_t offset);
