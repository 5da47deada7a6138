// The text-mode classes of button.h, which paint it into the text screen.
#pragma once

#include <cstdint>

#include "toolkit/base/screen.h"
#include "toolkit/widgets/button.h"

// The text-mode button: drawn raised with a shadow, or pressed one column to the right.
class BUTTON_TEXT : public BUTTON_TYPE {
  public:
    BUTTON_TEXT();
    BUTTON_TEXT(int16_t x, int16_t y, int16_t width, int16_t height, boolean border,
                const char* text, button_action action, int16_t border_fore, int16_t text_fore,
                int16_t back);
    BUTTON_TEXT(int16_t width, int16_t height, const char* text, const char* text1,
                button_action action, COLOR_TYPE colors);

    void draw() override;
    void got_focus() override;
    void draw_border() override;

    virtual void init(int16_t x, int16_t y, int16_t width, int16_t height, boolean border,
                      const char* text, button_action action, int16_t border_fore,
                      int16_t text_fore, int16_t back);
    virtual void init(int16_t width, int16_t height, const char* text, const char* text1,
                      button_action action, COLOR_TYPE colors);
};
