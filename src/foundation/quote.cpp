#include "foundation/quote.h"

#include <deque>

namespace {

// The length of the well-formed UTF-8 sequence that starts `text`, 0 when none does
// (a stray continuation byte, an overlong form, a surrogate, a code above U+10FFFF, a cut
// sequence).
std::size_t utf8_length(const unsigned char* text, const std::size_t left) {
    const unsigned char lead = text[0];
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF; // the bounds of the second byte
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF)
        length = 3;
    else if (lead >= 0xF0 && lead <= 0xF4)
        length = 4;
    else
        return 0;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
    if (left < length || text[1] < low || text[1] > high) return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (text[i] < 0x80 || text[i] > 0xBF) return 0;
    return length;
}

// Calls `each(text, length, characters)` for every character of `value` as a message shows
// it: as it is (one character), or as \xNN for each of its bytes when it is a control
// character or a byte that is not well-formed UTF-8 (four characters a byte).
template <typename Each> void for_each_shown(const std::string_view value, const Each& each) {
    static const char digits[] = "0123456789ABCDEF";
    const auto* bytes = reinterpret_cast<const unsigned char*>(value.data());
    for (std::size_t at = 0; at < value.size();) {
        const std::size_t length = utf8_length(bytes + at, value.size() - at);
        // C0 and DEL are one byte, the C1 controls two.
        const bool control = bytes[at] < 0x20 || bytes[at] == 0x7F ||
                             (length == 2 && bytes[at] == 0xC2 && bytes[at + 1] < 0xA0);
        if (length == 0 || control) {
            const std::size_t count = length == 0 ? 1 : length;
            char escaped[8];
            for (std::size_t i = 0; i < count; ++i) {
                escaped[4 * i] = '\\';
                escaped[4 * i + 1] = 'x';
                escaped[4 * i + 2] = digits[bytes[at + i] >> 4];
                escaped[4 * i + 3] = digits[bytes[at + i] & 0xF];
            }
            each(escaped, 4 * count, 4 * count);
        } else {
            each(value.data() + at, length, std::size_t(1));
        }
        at += length == 0 ? 1 : length;
    }
}

struct Piece {
    std::string text;
    std::size_t characters;
};

} // namespace

std::string quote_value(const std::string_view value, const std::size_t limit) {
    // Nothing is cut: the characters one after another.
    if (limit == std::string_view::npos) {
        std::string quoted;
        quoted.reserve(value.size());
        for_each_shown(value, [&](const char* text, const std::size_t length, std::size_t) {
            quoted.append(text, length);
        });
        return quoted;
    }
    // One pass that keeps only what can be shown: the whole while it fits, else the start
    // (which says what the value is) and the end (where it ends: a path's file name).
    const std::size_t head_room = limit - limit * 2 / 5;
    const std::size_t tail_room = limit - head_room;
    std::string whole, head;
    std::size_t characters = 0, head_characters = 0, tail_characters = 0;
    bool head_full = false;
    std::deque<Piece> tail;
    for_each_shown(
        value, [&](const char* text, const std::size_t length, const std::size_t piece_characters) {
            characters += piece_characters;
            if (characters <= limit) whole.append(text, length);
            if (!head_full && head_characters + piece_characters <= head_room) {
                head.append(text, length);
                head_characters += piece_characters;
                return;
            }
            head_full = true;
            tail_characters += piece_characters;
            tail.push_back(Piece{std::string(text, length), piece_characters});
            while (tail_characters > tail_room) {
                tail_characters -= tail.front().characters;
                tail.pop_front();
            }
        });
    if (characters <= limit) return whole;
    std::string quoted = head + "...";
    for (const Piece& piece : tail)
        quoted += piece.text;
    return quoted + " (" + std::to_string(value.size()) + " bytes)";
}
