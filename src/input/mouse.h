// The mouse object: the polled pointer cell, the last press or release, show and hide.
#pragma once

#include <cstdint>

#include "foundation/boolean.h"
#include "input/mouseasm.h"

class MOUSE_TYPE {
  public:
    int16_t graphics_mode = 0;
    boolean installed = 0;
    int16_t last_event = kMouseNoEvent; // of the last poll: kMousePress, kMouseRelease or none
    int16_t last_button = 0;

    MOUSE_TYPE();
    ~MOUSE_TYPE();

    void remove();
    int check(const int button);
    void get_pos();
    int get_event(const int button);
    int button_status();
    int x();
    int y();
    int buttonx();
    int buttony();
    int textx();
    int texty();
    int text_butx();
    int text_buty();
    void window(int x1, int y1, int x2, int y2);
    void show();
    void hide();
};

extern MOUSE_TYPE mouse;

// Keeps the pointer hidden while it lives, so that painting never writes over it; shown
// again where the scope ends. Hiding does not nest: an inner one shows it as it ends.
class HiddenPointer {
  public:
    HiddenPointer() { mouse.hide(); }
    ~HiddenPointer() { mouse.show(); }
    HiddenPointer(const HiddenPointer&) = delete;
    HiddenPointer& operator=(const HiddenPointer&) = delete;
};
