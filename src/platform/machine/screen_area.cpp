/*
 * Finds the smallest rectangle of cells, two bytes each, that covers the differences between two
 * screen images, and joins such rectangles.
 */
#include "platform/machine/screen_area.h"

#include <algorithm>
#include <cstring>

#include "platform/machine/screen_size.h"

namespace platform {

CellArea changed_area(const uint8_t* before, const uint8_t* now, int rows) {
    constexpr std::size_t kRowBytes = std::size_t(kScreenColumns) * 2;
    // Left and right start beyond the opposite edges, so the first differing row replaces both.
    CellArea area{-1, -1, kScreenColumns, -1};
    for (int r = 0; r < rows; ++r) {
        const uint8_t* a = before + std::size_t(r) * kRowBytes;
        const uint8_t* b = now + std::size_t(r) * kRowBytes;
        if (std::memcmp(a, b, kRowBytes) == 0) continue;
        if (area.top < 0) area.top = r;
        area.bottom = r;
        int c1 = 0, c2 = kScreenColumns - 1;
        // Neither scan needs a bounds check: memcmp has found a differing cell in this row.
        while (a[c1 * 2] == b[c1 * 2] && a[c1 * 2 + 1] == b[c1 * 2 + 1])
            ++c1;
        while (a[c2 * 2] == b[c2 * 2] && a[c2 * 2 + 1] == b[c2 * 2 + 1])
            --c2;
        area.left = std::min(area.left, c1);
        area.right = std::max(area.right, c2);
    }
    if (area.top < 0) return CellArea{};
    return area;
}

CellArea merge_areas(const CellArea& a, const CellArea& b) {
    // Empty areas are returned around, as their coordinates would distort the minimum and maximum.
    if (a.empty()) return b;
    if (b.empty()) return a;
    return {std::min(a.top, b.top), std::max(a.bottom, b.bottom), std::min(a.left, b.left),
            std::max(a.right, b.right)};
}

} // namespace platform
