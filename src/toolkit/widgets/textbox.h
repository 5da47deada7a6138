// The text box: a multi-line editor in a rectangle of the text screen. The text is a
// list of lines, one a row, with a cursor by line and column, word wrap when a line runs
// full or when text is loaded, and joining of lines with Backspace and Delete.
#pragma once

#include <cstdint>

#include "foundation/dbllist.h"
#include "toolkit/base/gui_base.h"

// The logic: the lines, the cursor, the first shown line, editing, keys and the mouse.
class TEXTBOX_TYPE : public BASE_GUI {
  public:
    // Every line lives in a buffer of this many bytes: at most 80 characters and the zero.
    static constexpr int kLineBytes = 81;
    // Lines are counted in 16 bits; the box holds no more than this.
    static constexpr int16_t kMaxLines = INT16_MAX;
    // get_text builds no string longer than this.
    static constexpr int32_t kMaxTextSize = 64000;

    DBLLIST text_lines; // never empty
    int16_t top = 0;    // the line on the first row
    int16_t cur_line = 0;
    int16_t cur_col = 0; // 0 is before the first character
    int16_t height = 5;
    int16_t width = 20;
    boolean has_border = 0;
    char* cur_text = nullptr; // the cursor's line, inside text_lines
    uint8_t fore = 7;
    uint8_t back = 0;
    uint8_t border_color = 1;

    TEXTBOX_TYPE();
    // Virtual, so that an owner may delete a text box through a TEXTBOX_TYPE pointer.
    virtual ~TEXTBOX_TYPE();
    TEXTBOX_TYPE(const TEXTBOX_TYPE&) = delete;
    TEXTBOX_TYPE& operator=(const TEXTBOX_TYPE&) = delete;

    int16_t check() override;
    void draw() override {}
    int16_t move(int16_t new_x, int16_t new_y) override { return place(new_x, new_y); }
    int16_t process_keys() override;

    // Types `c` at the cursor: 1 when it fitted, 0 when the line wrapped.
    virtual int16_t add_char(char c);
    // Enter: the rest of the line from the cursor becomes a new line after it.
    virtual int16_t add_line();
    // Delete (forward 1) or Backspace (forward 0), joining lines at their ends.
    virtual int16_t del_char(boolean forward);
    // Deletes the cursor's line; the only line is emptied instead.
    virtual int16_t del_line();
    virtual void display_cursor() {}
    virtual void draw_current_line() {}
    virtual void draw_border() {}
    // Every line followed by "\n", in a new block the caller frees; null when the text
    // would be longer than kMaxTextSize.
    virtual char* get_text();
    // All cursor movement goes through here; see the rule in the source.
    virtual int16_t move_cursor(int16_t line, int16_t col);
    virtual int16_t move_mouse(int16_t, int16_t) { return 0; }
    // Replaces the whole content, wrapping long lines; 0 for a null text.
    virtual int16_t parse_text(const char* text);
    virtual char* get_head();
    virtual char* get_tail();
    virtual char* next();
    virtual char* prev();

    // The sum over all lines of their length plus one.
    int32_t get_size();
    // Back to one empty line with the cursor at its start.
    void destroy();

  protected:
    // The longest a line may grow by editing or loading: one cell is kept free to the
    // right of it for the cursor.
    int16_t maxw() const;
    int16_t line_count() const { return text_lines.count(); }
    DBLENTRY* entry_at(int index) const;
    char* line_at(int index) const;
    // A new line holding `length` bytes of `text` (cut to 80), placed after line `index`
    // (-1: in front of the first); returns its buffer.
    char* insert_line(int index, const char* text, int length);
    void delete_line_at(int index);
    // Makes cur_text name the cursor's line again after the list changed.
    void refresh_cursor();
    int16_t wrap_line(char* line, int16_t col, char c);
};
