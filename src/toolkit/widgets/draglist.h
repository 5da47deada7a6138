// The drop-down list: a text field showing the current choice and a one-cell drop
// button; the button or Enter opens a list box below the field over the screen, which
// is saved first and put back when the list closes. While open, the widget runs a modal
// loop of its own until an entry is chosen or the list is dismissed.
#pragma once

#include <cstdint>

#include "toolkit/base/gui_base.h"
#include "toolkit/widgets/listbox.h"
#include "toolkit/widgets/textfield.h"

// The logic: the parts, the open state, the mouse, key and loop rules.
class DRAGLIST_TYPE : public BASE_GUI {
  public:
    LIST_TYPE* list = nullptr;        // owned; made by the text class
    TEXT_FIELD* text_field = nullptr; // owned; made by the text class
    char* back_buffer = nullptr;      // the screen cells under the open list
    int16_t is_open = 0;
    int16_t text_active = 0; // the field, not the list, takes the typing
    uint8_t button_fore = 0;
    uint8_t button_back = 0;
    // Counts the choices made in the list (Enter or a double click on an entry). A list
    // dismissed after its highlight moved looks the same otherwise, and entries may share
    // a name, so an owner tells a choice from a dismissal by this count.
    uint16_t choices = 0;

    DRAGLIST_TYPE();
    virtual ~DRAGLIST_TYPE() = default;
    DRAGLIST_TYPE(const DRAGLIST_TYPE&) = delete;
    DRAGLIST_TYPE& operator=(const DRAGLIST_TYPE&) = delete;

    int16_t check() override;
    void draw() override;
    void got_focus() override;
    void lost_focus() override;
    int16_t move(int16_t x, int16_t y) override;
    int16_t process_keys() override;

    virtual int16_t add_tail(const char* name);
    virtual int16_t add_dual_tail(const char* name, int32_t value);
    virtual int16_t add_dual_sort(const char* name, int32_t value);
    virtual int16_t add_head(const char* name);
    virtual int16_t add_sort(const char* name);
    virtual void change_title(const char* title);
    virtual void change_text(const char* text);
    virtual void draw_button() {}
    virtual int16_t do_draglist();
    virtual char* get_name();
    virtual int32_t get_value();
    virtual void capture_back() {}
    virtual void replace_back() {}

  protected:
    int16_t open_list();
    int16_t close_list();
    int16_t choose();
    int button_x() const;
    int button_y() const;
};
