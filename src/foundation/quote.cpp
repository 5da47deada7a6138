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

struct Piece {
    std::string text;
    std::size_t characters;
};

void escape_bytes(const unsigned char* bytes, const std::size_t count, Piece& piece) {
    static const char digits[] = "0123456789ABCDEF";
    for (std::size_t i = 0; i < count; ++i) {
        piece.text += "\\x";
        piece.text += digits[bytes[i] >> 4];
        piece.text += digits[bytes[i] & 0xF];
        piece.characters += 4;
    }
}

} // namespace

std::string quote_value(const std::string_view value, const std::size_t limit) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(value.data());
    // One pass that keeps only what can be shown: the whole while it fits, else the start
    // (which says what the value is) and the end (where it ends: a path's file name).
    const std::size_t head_room = limit - limit * 2 / 5;
    const std::size_t tail_room = limit - head_room;
    std::string whole, head;
    std::size_t characters = 0, head_characters = 0, tail_characters = 0;
    bool head_full = false;
    std::deque<Piece> tail;
    for (std::size_t at = 0; at < value.size();) {
        const std::size_t length = utf8_length(bytes + at, value.size() - at);
        const bool control = bytes[at] < 0x20 || bytes[at] == 0x7F ||
                             (length == 2 && bytes[at] == 0xC2 && bytes[at + 1] < 0xA0);
        Piece piece{std::string(), 0};
        if (length == 0) {
            escape_bytes(bytes + at, 1, piece);
        } else if (control) {
            escape_bytes(bytes + at, length, piece);
        } else {
            piece.text.assign(value.data() + at, length);
            piece.characters = 1;
        }
        at += length == 0 ? 1 : length;

        characters += piece.characters;
        if (characters <= limit) whole += piece.text;
        if (!head_full && head_characters + piece.characters <= head_room) {
            head += piece.text;
            head_characters += piece.characters;
            continue;
        }
        head_full = true;
        tail_characters += piece.characters;
        tail.push_back(std::move(piece));
        while (tail_characters > tail_room) {
            tail_characters -= tail.front().characters;
            tail.pop_front();
        }
    }
    if (characters <= limit) return whole;
    std::string quoted = head + "...";
    for (const Piece& piece : tail)
        quoted += piece.text;
    return quoted + " (" + std::to_string(value.size()) + " bytes)";
}
