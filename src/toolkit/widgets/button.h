// The button: a rectangle with a centred caption, activated by a press and release over
// it or by Enter while it has the focus; with a second caption it is a two-state button.
#pragma once

#include <cstdint>

#include "toolkit/base/gui_base.h"

typedef int16_t (*button_action)();

// The logic: the mouse rule, the Enter rule, the captions and the action.
class BUTTON_TYPE : public BASE_GUI {
  public:
    int16_t width = 8; // without the shadow
    int16_t height = 1;
    uint8_t border_attr = 0x00;
    uint8_t text_attr = 0x04;
    uint8_t face_attr = 0x0B;
    boolean border = 0;
    boolean pressed = 0;   // the mouse button went down on it and is still down
    boolean lit = 0;       // the pointer is over it
    boolean toggled = 0;   // the state of a two-state button
    char* text = nullptr;  // owned copy, or null
    char* text1 = nullptr; // owned copy of the second caption, or null
    button_action action = nullptr;

    BUTTON_TYPE();
    virtual ~BUTTON_TYPE();
    BUTTON_TYPE(const BUTTON_TYPE&) = delete;
    BUTTON_TYPE& operator=(const BUTTON_TYPE&) = delete;

    int16_t check() override;
    void got_focus() override { draw(); }
    void lost_focus() override { draw(); }
    int16_t move(int16_t new_x, int16_t new_y) override { return place(new_x, new_y); }
    int16_t process_keys() override;

    virtual void change_text(const char* text);
    virtual void change_text1(const char* text);
    virtual void destroy();
    virtual void draw_border() {}

  protected:
    bool over(int column, int row) const;
    void activate();
};
