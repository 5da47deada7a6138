// The rows a backend shows anew: those of the screen that differ from the last frame,
// however their cells were written, and every row when nothing is known of the display.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/machine/screen_size.h"
#include "platform/machine/shown_rows.h"

namespace {

using platform::kScreenColumns;
using Cells = std::vector<uint8_t>;
constexpr std::size_t kRowBytes = std::size_t(kScreenColumns) * 2;

uint8_t* cell(Cells& cells, int row, int column) {
    return &cells[std::size_t(row) * kRowBytes + std::size_t(column) * 2];
}

// What the program does to the buffer between two frames.
void nothing(Cells&) {}
void character_into_the_buffer(Cells& c) {
    cell(c, 7, 0)[0] = 'x';
}
void attribute_in_the_last_column(Cells& c) {
    cell(c, 12, kScreenColumns - 1)[1] = 0x1E;
}
void cell_written_as_it_was(Cells& c) {
    cell(c, 3, 5)[0] = ' ';
}
void row_copied_and_last_row(Cells& c) {
    std::memcpy(cell(c, 3, 0), cell(c, 7, 0), kRowBytes);
    cell(c, 24, 40)[0] = 0xC4;
}
void row_below_the_shown_ones(Cells& c) {
    cell(c, 30, 0)[0] = 'y';
}

// The rows that differed at the last take, as ShownRows tells them.
std::vector<int> differing(const platform::ShownRows& shown, int rows) {
    std::vector<int> found;
    for (int r = -1; r <= rows; ++r) {
        if (shown.differs(r)) found.push_back(r);
    }
    return found;
}

std::vector<int> all_rows(int rows) {
    std::vector<int> every;
    for (int r = 0; r < rows; ++r)
        every.push_back(r);
    return every;
}

TEST(ShownRows, TellsTheRowsThatDifferFromTheLastFrame) {
    // One frame after another, on one buffer of the machine's size.
    struct Step {
        const char* what;
        void (*change)(Cells&);
        int rows;
        bool forget; // before the take
        bool any;
        std::vector<int> rows_differing;
    };
    const Step steps[] = {
        {"the first frame", nothing, 25, false, true, all_rows(25)},
        {"the same screen again", nothing, 25, false, false, {}},
        {"a character straight into the buffer", character_into_the_buffer, 25, false, true, {7}},
        {"that cell kept as shown", nothing, 25, false, false, {}},
        {"an attribute alone", attribute_in_the_last_column, 25, false, true, {12}},
        {"a cell written back as it was", cell_written_as_it_was, 25, false, false, {}},
        {"a copy over a whole row", row_copied_and_last_row, 25, false, true, {3, 24}},
        {"a row below the shown ones", row_below_the_shown_ones, 25, false, false, {}},
        {"the tall mode", nothing, 50, false, true, all_rows(50)},
        {"the tall mode again", nothing, 50, false, false, {}},
        {"the display forgotten", nothing, 50, true, true, all_rows(50)},
        {"back to the standard mode", nothing, 25, false, true, all_rows(25)},
    };
    Cells cells(std::size_t(256) * kRowBytes);
    for (std::size_t i = 0; i < cells.size(); i += 2) {
        cells[i] = ' ';
        cells[i + 1] = 0x07;
    }
    platform::ShownRows shown;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change(cells);
        if (step.forget) shown.forget();
        EXPECT_EQ(shown.take(cells.data(), step.rows), step.any);
        EXPECT_EQ(differing(shown, step.rows), step.rows_differing);
    }
}

TEST(ShownRows, AForgottenDisplayHasNoRowThatDiffersUntilTheNextFrame) {
    Cells cells(std::size_t(25) * kRowBytes, 0);
    platform::ShownRows shown;
    ASSERT_TRUE(shown.take(cells.data(), 25));
    shown.forget();
    EXPECT_EQ(differing(shown, 25), std::vector<int>{});
    // A screen of no rows has nothing to show, known or not.
    EXPECT_FALSE(shown.take(cells.data(), 0));
    EXPECT_EQ(differing(shown, 25), std::vector<int>{});
}

} // namespace
