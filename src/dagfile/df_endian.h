// The game's files store numbers little-endian; these read and write them byte by byte,
// checked, so that a short read or write is seen.
#pragma once

#include <cstdint>
#include <cstdio>

inline bool read_le16(FILE* stream, uint16_t& value) {
    uint8_t bytes[2];
    if (std::fread(bytes, 1, sizeof bytes, stream) != sizeof bytes) return false;
    value = static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
    return true;
}

inline bool read_le32(FILE* stream, uint32_t& value) {
    uint8_t bytes[4];
    if (std::fread(bytes, 1, sizeof bytes, stream) != sizeof bytes) return false;
    value = uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
            uint32_t(bytes[3]) << 24;
    return true;
}

inline bool write_le16(FILE* stream, const uint16_t value) {
    const uint8_t bytes[2] = {uint8_t(value), uint8_t(value >> 8)};
    return std::fwrite(bytes, 1, sizeof bytes, stream) == sizeof bytes;
}

inline bool write_le32(FILE* stream, const uint32_t value) {
    const uint8_t bytes[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16),
                              uint8_t(value >> 24)};
    return std::fwrite(bytes, 1, sizeof bytes, stream) == sizeof bytes;
}
