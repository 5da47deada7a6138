// The text-mode classes of draglist.h, which paint it into the text screen.
#pragma once

#include <cstdint>

#include "toolkit/base/screen.h"
#include "toolkit/widgets/draglist.h"

// The text-mode drop-down: makes the parts, paints the button, saves and restores the
// cells under the open list.
class DRAGLIST_TEXT : public DRAGLIST_TYPE {
  public:
    DRAGLIST_TEXT();
    DRAGLIST_TEXT(int16_t width, int16_t lines, const char* title, boolean editable,
                  COLOR_TYPE colors);

    void init(int16_t width, int16_t lines, const char* title, boolean editable, COLOR_TYPE colors);
    void init(int16_t width, int16_t lines, const char* title, int16_t c1, int16_t c2, int16_t c3,
              int16_t c4, int16_t c5, int16_t c6, int16_t c7, int16_t c8, int16_t c9);

    void draw_button() override;
    void capture_back() override;
    void replace_back() override;
    ~DRAGLIST_TEXT() override;

  private:
    void size_parts(int16_t width, int16_t lines, const char* title);
    // The rectangle the saved cells came from, so that they go back exactly there.
    int16_t back_x = 0;
    int16_t back_y = 0;
    int16_t back_width = 0;
    int16_t back_height = 0;
};
