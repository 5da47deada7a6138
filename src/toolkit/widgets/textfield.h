// The text field: a titled one-line entry of limited length with a cursor.
#pragma once

#include <cstdint>

#include "platform/machine/screen_size.h"
#include "toolkit/base/gui_base.h"

// The logic: the text, the cursor, the editing keys and the mouse hit test.
class TEXT_FIELD : public BASE_GUI {
  public:
    // The widest a field can be: one column of the screen stays for the blank before it.
    static constexpr int16_t kMaxWidth = platform::kScreenColumns - 1;

    int16_t width = 8;  // text columns on screen; the text holds width - 1 characters
    int16_t cursor = 0; // place in the text, 0 before the first character
    uint8_t title_fore = 0;
    uint8_t title_back = 0;
    uint8_t text_fore = 0;
    uint8_t text_back = 0;
    char* text = nullptr;  // owned, width + 1 bytes, zero behind the terminator
    char* title = nullptr; // owned copy, or null for none

    TEXT_FIELD();
    // Deleted through a TEXT_FIELD pointer by the drop-down list that owns one.
    virtual ~TEXT_FIELD();
    TEXT_FIELD(const TEXT_FIELD&) = delete;
    TEXT_FIELD& operator=(const TEXT_FIELD&) = delete;

    int16_t check() override;
    void draw() override {}
    int16_t move(int16_t new_x, int16_t new_y) override { return place(new_x, new_y); }
    int16_t process_keys() override;

    virtual void destroy();
    virtual void change_title(const char* title);
    virtual void change_text(const char* text);
    virtual void change_width(int16_t width);
    virtual void draw_title() {}
    virtual void draw_text() {}
    virtual int16_t input() { return 0; }

  protected:
    int16_t text_length() const;
    int16_t title_length() const;
    // Keeps the cursor on the text, wherever an owner or a new text left it.
    void clamp_cursor();
};
