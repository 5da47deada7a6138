// The label: a text of one or more rows at a fixed place in one colour pair. It never
// takes the focus and reacts to nothing.
#pragma once

#include <cstdint>

#include "toolkit/base/gui_base.h"

// The logic: the text and its length.
class LABEL_TYPE : public BASE_GUI {
  public:
    char* text = nullptr; // owned copy; a newline starts a new row
    int16_t length = 0;   // characters, newlines included
    uint8_t fore = 0;
    uint8_t back = 0;

    LABEL_TYPE();
    // Dialogs own their label through a LABEL_TYPE pointer.
    virtual ~LABEL_TYPE();
    LABEL_TYPE(const LABEL_TYPE&) = delete;
    LABEL_TYPE& operator=(const LABEL_TYPE&) = delete;

    void draw() override {}
    int16_t move(int16_t new_x, int16_t new_y) override { return place(new_x, new_y); }

    // Null gives an empty text.
    virtual void change_text(const char* text);
};
