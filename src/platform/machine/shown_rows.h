// The rows a backend showed in its last frame, and which rows of the screen differ from
// them now: what both the terminal and the Windows console write a frame from. The
// screen itself is compared, not a record of writes, so that a cell shows however it was
// written: through the toolkit's helpers, straight through textvga_ptr, or by a copy over
// a whole row. A row compare costs 160 bytes: all the shown rows together cost less than
// a frame's system call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {

class ShownRows {
  public:
    // Compares the first `rows` rows of `cells` (80 cells a row: character byte,
    // attribute byte) with the last frame, and keeps them as the frame now shown. Returns
    // whether any row differs. Every row differs on the first frame, after forget(), and
    // when the number of rows changed.
    bool take(const uint8_t* cells, int rows);
    // Whether row `row` (counted from 0) differed at the last take; false past its rows.
    bool differs(int row) const {
        return row >= 0 && std::size_t(row) < differs_.size() && differs_[std::size_t(row)];
    }
    // What the display shows is not known any more (a new screen buffer, a resize): the
    // next take finds every row different.
    void forget() {
        shown_.clear();
        differs_.clear();
    }

  private:
    std::vector<uint8_t> shown_;   // the last frame's rows as the screen held them, or none
    std::vector<uint8_t> differs_; // one flag a row, of the last take
};

} // namespace platform
