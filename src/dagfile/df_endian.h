// The game's files store numbers little-endian. This is the one codec for all of them:
// numbers taken from and put into bytes in memory, and read and written on streams byte
// by byte, checked (a short read or write is seen) or, where the save-game records read
// field by field and test the end of the file afterwards, unchecked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace le {

// ---- Bytes in memory -------------------------------------------------------------------

constexpr uint16_t get16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

constexpr uint32_t get32(const uint8_t* p) {
    return uint32_t(get16(p)) | uint32_t(get16(p + 2)) << 16;
}

inline void put16(uint8_t* p, const uint16_t value) {
    p[0] = static_cast<uint8_t>(value);
    p[1] = static_cast<uint8_t>(value >> 8);
}

inline void put32(uint8_t* p, const uint32_t value) {
    put16(p, static_cast<uint16_t>(value));
    put16(p + 2, static_cast<uint16_t>(value >> 16));
}

// ---- Streams, checked: false on a short read or write ---------------------------------

inline bool read_block(FILE* stream, void* block, const size_t size) {
    return std::fread(block, 1, size, stream) == size;
}

inline bool write_block(FILE* stream, const void* block, const size_t size) {
    return std::fwrite(block, 1, size, stream) == size;
}

inline bool read16(FILE* stream, uint16_t& value) {
    uint8_t bytes[2];
    if (!read_block(stream, bytes, sizeof bytes)) return false;
    value = get16(bytes);
    return true;
}

inline bool read32(FILE* stream, uint32_t& value) {
    uint8_t bytes[4];
    if (!read_block(stream, bytes, sizeof bytes)) return false;
    value = get32(bytes);
    return true;
}

inline bool write16(FILE* stream, const uint16_t value) {
    uint8_t bytes[2];
    put16(bytes, value);
    return write_block(stream, bytes, sizeof bytes);
}

inline bool write32(FILE* stream, const uint32_t value) {
    uint8_t bytes[4];
    put32(bytes, value);
    return write_block(stream, bytes, sizeof bytes);
}

// ---- Streams, unchecked: a byte past the end reads as 0xFF -----------------------------

inline uint8_t get8(FILE* stream) {
    return static_cast<uint8_t>(std::fgetc(stream));
}

inline uint16_t get16(FILE* stream) {
    const uint8_t bytes[2] = {get8(stream), get8(stream)};
    return get16(bytes);
}

inline uint32_t get32(FILE* stream) {
    const uint8_t bytes[4] = {get8(stream), get8(stream), get8(stream), get8(stream)};
    return get32(bytes);
}

inline void put8(FILE* stream, const uint8_t value) {
    std::fputc(value, stream);
}

inline void put16(FILE* stream, const uint16_t value) {
    write16(stream, value);
}

inline void put32(FILE* stream, const uint32_t value) {
    write32(stream, value);
}

// The stream's position as the 32-bit offset the log lines and records carry.
inline long position(FILE* stream) {
    return std::ftell(stream);
}

} // namespace le
