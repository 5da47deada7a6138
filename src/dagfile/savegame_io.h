// Little-endian numbers of the save-game records, byte by byte. The single-byte reads
// are unchecked, as the records are read: a byte past the end comes in as 0xFF and the
// record's end-of-file test afterwards catches it.
#pragma once

#include <cstdint>
#include <cstdio>

namespace savegame_io {

inline uint8_t get8(FILE* stream) {
    return static_cast<uint8_t>(std::fgetc(stream));
}

inline uint16_t get16(FILE* stream) {
    const uint16_t low = get8(stream);
    return static_cast<uint16_t>(low | get8(stream) << 8);
}

inline uint32_t get32(FILE* stream) {
    const uint32_t low = get16(stream);
    return low | uint32_t(get16(stream)) << 16;
}

inline void put8(FILE* stream, uint8_t value) {
    std::fputc(value, stream);
}

inline void put16(FILE* stream, uint16_t value) {
    put8(stream, uint8_t(value));
    put8(stream, uint8_t(value >> 8));
}

inline void put32(FILE* stream, uint32_t value) {
    put16(stream, uint16_t(value));
    put16(stream, uint16_t(value >> 16));
}

inline bool get_block(FILE* stream, void* block, size_t size) {
    return std::fread(block, 1, size, stream) == size;
}

inline bool put_block(FILE* stream, const void* block, size_t size) {
    return std::fwrite(block, 1, size, stream) == size;
}

// The stream's position as the 32-bit offset the log lines and records carry.
inline long position(FILE* stream) {
    return std::ftell(stream);
}

} // namespace savegame_io

// Whether a record of `record_size` bytes can be held: at least `smallest`, and the
// bytes beyond `fixed` (its type byte and fixed part) within the 16-bit count of `data`.
// A refused size is logged with the stream's position and sets code 2.
bool savegame_size_fits(int32_t record_size, int32_t smallest, int32_t fixed, FILE* stream);
