// The text-mode classes of check.h, which paint it into the text screen.
#pragma once

#include <cstdint>

#include "toolkit/base/screen.h"
#include "toolkit/widgets/check.h"

// The text-mode check box: the title ends two columns left of the tick cell.
class CHECK_TEXT : public CHECK_TYPE {
  public:
    CHECK_TEXT();

    void init(int16_t x, int16_t y, boolean value, const char* title, int16_t back, int16_t fore,
              int16_t box);

    void draw_title() override;
    void draw_value() override;
};
