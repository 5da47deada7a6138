/*
 * Compares the screen with a kept copy row by row, updating the copy in the same pass, so
 * unchanged cells differ only once.
 */
#include "platform/machine/shown_rows.h"

#include <cstring>

#include "platform/machine/screen_size.h"

namespace platform {

bool ShownRows::take(const uint8_t* cells, int rows) {
    constexpr std::size_t kRowBytes = std::size_t(kScreenColumns) * 2;
    // A negative count cast straight to size_t would wrap to a huge one.
    const std::size_t count = rows > 0 ? std::size_t(rows) : 0;
    const std::size_t bytes = count * kRowBytes;
    // Nothing shown yet, or a frame of another number of rows.
    if (shown_.size() != bytes) {
        shown_.assign(cells, cells + bytes);
        // Sized together with shown_, so the loop below can index both: 25 rows give 4000 bytes
        // and 25 flags.
        differs_.assign(count, 1);
        return count > 0;
    }
    bool any = false;
    for (std::size_t r = 0; r < count; ++r) {
        uint8_t* kept = shown_.data() + r * kRowBytes;
        const uint8_t* now = cells + r * kRowBytes;
        const bool differs = std::memcmp(kept, now, kRowBytes) != 0;
        if (differs) std::memcpy(kept, now, kRowBytes);
        differs_[r] = differs;
        any = any || differs;
    }
    return any;
}

} // namespace platform
