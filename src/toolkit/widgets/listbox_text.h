// The text-mode classes of listbox.h, which paint it into the text screen.
#pragma once

#include <cstdint>

#include "toolkit/base/screen.h"
#include "toolkit/widgets/listbox.h"

// The text-mode list: owns the scroll bar and paints the rows.
class LIST_TEXT : public LIST_TYPE {
  public:
    LIST_TEXT();
    LIST_TEXT(int16_t x, int16_t y, int16_t width, int16_t height, int16_t lines);
    LIST_TEXT(int16_t width, int16_t height, COLOR_TYPE colors);

    void draw() override;

    virtual void init(int16_t x, int16_t y, int16_t width, int16_t height, int16_t lines);
    virtual void init(int16_t width, int16_t height, COLOR_TYPE colors);
    ~LIST_TEXT() override;

  private:
    void default_colors();
    void create_bar();
};
