// Formatting into buffers and strings, and places in a text.
#include <cstdio>

#include "foundation/format.h"

void format_args(char* out, std::size_t size, const char* format, va_list args) {
    if (!out || size == 0) return;
    out[0] = '\0';
    if (format) std::vsnprintf(out, size, format, args);
}

std::string text_printf(const char* pattern, ...) {
    va_list args;
    va_start(args, pattern);
    va_list again;
    // The measuring pass uses up args, so the writing pass needs a copy taken beforehand.
    va_copy(again, args);
    const int length = std::vsnprintf(nullptr, 0, pattern, args);
    va_end(args);
    std::string text(length > 0 ? std::size_t(length) : 0, '\0');
    // The extra byte is the terminator, which lands on the string's own closing zero; a negative
    // length, a formatting error, leaves the text empty.
    if (length > 0) std::vsnprintf(text.data(), text.size() + 1, pattern, again);
    va_end(again);
    return text;
}

TextPosition text_position(const std::string& text, const std::size_t offset) {
    TextPosition at;
    const std::size_t end = offset < text.size() ? offset : text.size();
    std::size_t line_start = 0;
    for (std::size_t i = 0; i < end; ++i) {
        if (text[i] == '\n') {
            ++at.line;
            line_start = i + 1;
        }
    }
    at.column = offset - line_start + 1;
    return at;
}
