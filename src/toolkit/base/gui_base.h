// The base of every widget and dialog object, and the result of one window turn.
#pragma once

#include <cstdint>

#include "foundation/boolean.h"

// Widget kind codes (BASE_GUI::kind, GUI_RETURN::kind).
enum : int16_t {
    GUI_BUTTON = 1,
    GUI_SCROLL = 2,
    GUI_TEXT_FIELD = 3,
    GUI_WINDOW = 4,
    GUI_LIST = 5,
    GUI_LABEL = 6,
    GUI_DRAGLIST = 7,
    GUI_CHECK = 8,
    GUI_TEXTBOX = 9,
};

// Event codes returned by check() and process_keys().
enum : int16_t {
    GUI_NONE = 0,
    GUI_FOCUS = 1,    // pressed; asks for the focus
    GUI_ACTIVATE = 2, // activated: released over itself, toggled, chosen, Enter
    GUI_UNFOCUS = 5,  // gives the focus up
    GUI_CHANGED = 6,  // its value changed
};

// The key or click that ends a nested modal loop (an open drop-down list, a dialog, the
// enchantment picker) belongs to that loop. Left in the keyboard and mouse objects, the
// rest of the enclosing window's turn would see it again: the Enter that closed "File
// Saved" would press Save once more, the Enter that chose an entry would press the
// focused button. Every modal loop spends it as it ends.
void spend_modal_input();

// Two releases on the same list entry less than this many clock ticks apart make a
// double click.
extern int16_t Max_Double_Click_Time;

class BASE_GUI {
  public:
    int16_t x = 0;
    int16_t y = 0;
    int16_t index = -1;
    int16_t kind = 0;
    boolean enabled = 1;
    boolean visible = 1;
    boolean has_focus = 0;
    BASE_GUI* next = nullptr; // towards the oldest child of the window
    BASE_GUI* prev = nullptr; // towards the newest

    BASE_GUI() = default;

    virtual int16_t check() { return 0; }
    virtual void draw() {}
    virtual void got_focus() {}
    virtual void lost_focus() {}
    virtual int16_t move(int16_t, int16_t) { return 0; }
    virtual int16_t process_keys() { return 0; }

  protected:
    // What a widget's own move does, for the widgets whose place is only their position:
    // store it, paint nothing, report it taken.
    int16_t place(int16_t new_x, int16_t new_y) {
        x = new_x;
        y = new_y;
        return 1;
    }
};

struct GUI_RETURN {
    int16_t index = -1;
    int16_t kind = -1;
    int16_t event = -1;
    int16_t focus = -1;
};
