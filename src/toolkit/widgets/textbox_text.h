// The text-mode classes of textbox.h, which paint it into the text screen.
#pragma once

#include <cstdint>

#include "toolkit/base/screen.h"
#include "toolkit/widgets/textbox.h"

// The text-mode box: paints the rows, places the hardware cursor, maps mouse cells to
// text positions.
class TEXTBOX_TEXT : public TEXTBOX_TYPE {
  public:
    TEXTBOX_TEXT();
    TEXTBOX_TEXT(int16_t width, int16_t height, COLOR_TYPE colors);

    void draw() override;
    void got_focus() override;
    void lost_focus() override;
    void display_cursor() override;
    int16_t move_mouse(int16_t col, int16_t row) override;

    ~TEXTBOX_TEXT() override;
};
