// The text-mode classes of textfield.h, which paint it into the text screen.
#pragma once

#include <cstdint>

#include "toolkit/base/screen.h"
#include "toolkit/widgets/textfield.h"

// The text-mode field: paints the title and the text and shows the hardware cursor.
class TEXT_FIELD_TEXT : public TEXT_FIELD {
  public:
    TEXT_FIELD_TEXT();
    TEXT_FIELD_TEXT(int16_t x, int16_t y, int16_t width, const char* title, int16_t title_fore,
                    int16_t title_back, int16_t text_fore, int16_t text_back);
    TEXT_FIELD_TEXT(int16_t width, const char* title, COLOR_TYPE colors);

    void draw() override;
    void got_focus() override;
    void lost_focus() override;
    void draw_title() override;
    void draw_text() override;
    int16_t input() override { return 0; }

    virtual void init(int16_t x, int16_t y, int16_t width, const char* title, int16_t title_fore,
                      int16_t title_back, int16_t text_fore, int16_t text_back);
    virtual void init(int16_t width, const char* title, COLOR_TYPE colors);
    ~TEXT_FIELD_TEXT() override;
};
