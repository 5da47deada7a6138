// The text-mode classes of window.h, which paint it into the text screen.
#pragma once

#include <cstdint>

#include "toolkit/base/screen.h"
#include "toolkit/widgets/window.h"

// The text-mode window: frame, title and the saving of the covered cells.
class WINDOW_TEXT : public WINDOW_TYPE {
  public:
    WINDOW_TEXT();
    WINDOW_TEXT(int16_t x, int16_t y, int16_t width, int16_t height, const char* title,
                boolean draggable, boolean save_back, int16_t back, int16_t text, int16_t frame,
                int16_t title_color);
    WINDOW_TEXT(int16_t x, int16_t y, int16_t width, int16_t height, const char* title,
                COLOR_TYPE colors);

    void draw_window() override;
    boolean fits(int16_t& x, int16_t& y, int16_t width, int16_t height) override;
    void get_back() override;
    void put_back() override;
    void swap_back() override;

    virtual void init(int16_t x, int16_t y, int16_t width, int16_t height, const char* title,
                      boolean draggable, boolean save_back, int16_t back, int16_t text,
                      int16_t frame, int16_t title_color);
    virtual void init(int16_t x, int16_t y, int16_t width, int16_t height, const char* title,
                      COLOR_TYPE colors);

  private:
    // Writes saved cells back at their place inside the window where it stands now.
    void restore(const uint8_t* cells, int left, int top, int w, int h);
};
