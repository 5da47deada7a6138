// The text screen's size: 80 columns, and the rows of the two text modes. Apart from
// the video module so that the mouse driver, which the mode set tells of the new size,
// does not reach back into it.
#pragma once

namespace platform {

constexpr int kScreenColumns = 80;
constexpr int kStandardRows = 25;
constexpr int kTallRows = 50;

} // namespace platform
