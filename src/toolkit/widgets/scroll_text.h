// The text-mode classes of scroll.h, which paint it into the text screen.
#pragma once

#include <cstdint>

#include "toolkit/base/screen.h"
#include "toolkit/widgets/scroll.h"

// The text-mode bar: characters and colours, and the mapping between values and rows.
class SCROLL_TEXT : public SCROLL_TYPE {
  public:
    SCROLL_TEXT();
    SCROLL_TEXT(const int16_t x, const int16_t y, const int16_t height, const int16_t min,
                const int16_t max);

    void draw() override;
    void clear_button() override;
    int16_t find_y(int16_t v) override;
    int16_t find_value(int16_t r) override;
    void update_button() override;
    void update_uarrow() override;
    void update_darrow() override;

  protected:
    uint8_t plain() const;
    uint8_t lit() const;
};
