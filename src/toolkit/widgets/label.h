// The label: a text of one or more rows at a fixed place in one colour pair. It never
// takes the focus and reacts to nothing.
#pragma once

#include <cstdint>

#include "toolkit/base/gui_base.h"
#include "toolkit/base/screen.h"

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
    int16_t move(int16_t x, int16_t y) override;

    // Null gives an empty text.
    virtual void change_text(const char* text);
};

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
