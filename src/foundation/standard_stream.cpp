/*
 * Writes text as unchanged bytes through the stream's own buffer.
 */
#include "foundation/standard_stream.h"

// Empty text succeeds: 0 bytes written equals size 0.
bool write_standard_stream(FILE* stream, const std::string_view text) {
    return std::fwrite(text.data(), 1, text.size(), stream) == text.size();
}
