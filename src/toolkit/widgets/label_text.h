// The text-mode classes of label.h, which paint it into the text screen.
#pragma once

#include <cstdint>

#include "toolkit/base/screen.h"
#include "toolkit/widgets/label.h"

// The text-mode label: writes its characters, never clears what lies beneath.
class LABEL_TEXT : public LABEL_TYPE {
  public:
    LABEL_TEXT();
    LABEL_TEXT(int16_t x, int16_t y, const char* text, int16_t fore, int16_t back);
    LABEL_TEXT(const char* text, COLOR_TYPE colors);

    void init(int16_t x, int16_t y, const char* text, int16_t fore, int16_t back);
    void init(const char* text, COLOR_TYPE colors);

    void draw() override;
};
