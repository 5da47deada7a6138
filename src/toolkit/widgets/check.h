// The check box: a single cell that shows a tick while its value is set, with a title to
// its left; a press on the cell flips the value.
#pragma once

#include <cstdint>

#include "toolkit/base/gui_base.h"

// The logic: the value and the mouse rule.
class CHECK_TYPE : public BASE_GUI {
  public:
    char* title = nullptr; // owned copy, or null
    boolean value = 0;
    int16_t title_fore = 0;
    int16_t box_attr = 0; // its low byte is the tick cell's attribute
    int16_t title_back = 0;

    CHECK_TYPE();
    virtual ~CHECK_TYPE();
    CHECK_TYPE(const CHECK_TYPE&) = delete;
    CHECK_TYPE& operator=(const CHECK_TYPE&) = delete;

    int16_t check() override;
    void draw() override;
    int16_t move(int16_t new_x, int16_t new_y) override { return place(new_x, new_y); }

    virtual void change_title(const char* title);
    virtual void draw_title() {}
    virtual void draw_value() {}
};
