// The scroll bar: a one-column vertical bar with arrows, a track and a thumb that shows
// and sets a value between a minimum and a maximum.
#pragma once

#include <cstdint>

#include "toolkit/base/gui_base.h"

// The logic: the value, the geometry rules, the mouse and the keys.
class SCROLL_TYPE : public BASE_GUI {
  public:
    int16_t button_y = 2; // row on which the thumb was last drawn
    int16_t height = 10;  // rows of the whole bar, arrows included
    int16_t fore = 0;
    int16_t back = 0;
    int16_t min = 0;
    int16_t value = 0;
    int16_t max = 0;
    int16_t dragging = 0;
    int16_t uarrow_lit = 0;
    int16_t darrow_lit = 0;
    int16_t button_lit = 0;

    SCROLL_TYPE();
    SCROLL_TYPE(const int16_t x, const int16_t y, const int16_t height, const int16_t min,
                const int16_t max);
    // The list box deletes its bar through a SCROLL_TYPE pointer.
    virtual ~SCROLL_TYPE() = default;

    int16_t check() override;
    void draw() override {}
    int16_t move(int16_t new_x, int16_t new_y) override { return place(new_x, new_y); }
    int16_t process_keys() override;

    virtual void change_absmax(int16_t n);
    virtual void change_relmax(int16_t d);
    virtual void change_absmin(int16_t n);
    virtual void change_relmin(int16_t d);
    virtual void change_absvalue(int16_t n);
    virtual void change_relvalue(int16_t d);
    virtual void clear_button() {}
    virtual int16_t find_y(int16_t) { return y; }
    virtual int16_t find_value(int16_t) { return min; }
    virtual void reset();
    virtual void update_button() {}
    virtual void update_uarrow() {}
    virtual void update_darrow() {}

  protected:
    // The thumb's row for the current value.
    int16_t thumb_row();
    bool on_bar(int column, int row) const;
    void highlight();
};
