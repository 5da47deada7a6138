#include "toolkit/base/guitxasm.h"

#include <cstring>

#include "platform/machine/video.h"
#include "toolkit/base/screen.h"

namespace {

// One row of the copy: `cells` cells from linear cell `first`, clipped to the buffer.
// `screen_to_buffer` picks the direction. The caller's buffer offset always advances by
// the whole row, so clipping never shifts the cells that are copied.
void copy_row(long first, int cells, uint8_t* row, bool screen_to_buffer) {
    const long total = long(platform::kScreenColumns) * platform::kBufferRows;
    long from = first < 0 ? 0 : first;
    long to = first + cells > total ? total : first + cells;
    if (to <= from) return;
    uint8_t* screen = screen_ptr + from * 2;
    uint8_t* mine = row + (from - first) * 2;
    const std::size_t bytes = std::size_t(to - from) * 2;
    if (screen_to_buffer) {
        std::memcpy(mine, screen, bytes);
    } else {
        std::memcpy(screen, mine, bytes);
    }
}

void copy(int16_t x, int16_t y, int16_t w, int16_t h, uint8_t* buffer, bool screen_to_buffer) {
    if (!buffer || w <= 0 || h <= 0) return;
    // The row number is an 8-bit quantity, as on the PC: rows 1 to 256.
    long first = long(uint8_t(y - 1)) * platform::kScreenColumns + (x - 1);
    for (int r = 0; r < h; ++r) {
        copy_row(first, w, buffer + std::size_t(r) * w * 2, screen_to_buffer);
        first += platform::kScreenColumns;
    }
}

} // namespace

void get_asmtext(int16_t x, int16_t y, int16_t w, int16_t h, uint8_t* buffer) {
    copy(x, y, w, h, buffer, true);
}

void put_asmtext(int16_t x, int16_t y, int16_t w, int16_t h, const uint8_t* buffer) {
    copy(x, y, w, h, const_cast<uint8_t*>(buffer), false);
}
