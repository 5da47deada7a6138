// The list box: a vertical list of named entries, one of them selected, with a scroll bar
// in its right-hand column. Entries are plain names or dual entries: a name carrying a
// 32-bit value, so that a caller can show names and get back a code.
#pragma once

#include <cstdint>

#include "foundation/dbllist.h"
#include "toolkit/base/gui_base.h"
#include "toolkit/widgets/scroll.h"

// Find by typing: characters typed at most this many clock ticks apart (about a second)
// make one prefix; after a longer pause the next character starts a new one.
constexpr int32_t kFindPauseTicks = 18;
// The longest prefix kept; characters beyond it still search with what was kept.
constexpr int16_t kFindTextSize = 32;
// Whether a key's character takes part in a find: what a text field takes, and the code
// page's upper half, where names may have accented letters.
constexpr bool findable(int16_t c) {
    return (c >= 32 && c <= 126) || (c >= 128 && c <= 254);
}

// The logic: the entries, the selection, the first shown entry, the mouse and the keys.
class LIST_TYPE : public BASE_GUI {
  public:
    int16_t width = 8;  // columns, the bar's included; a row shows width - 2 characters
    int16_t height = 3; // rows of the bar, and the rows that count for mouse clicks
    int16_t lines = 3;  // entry rows drawn; the page of the keys
    int16_t selected = -1;
    int16_t top = -1;
    uint8_t fore = 0;
    uint8_t back = 0;
    uint8_t focus_fore = 0;
    uint8_t focus_back = 0;
    uint8_t select_fore = 0;
    uint8_t select_back = 0;
    int32_t click_time = 0;   // tick of the last release on the selected entry
    int16_t click_index = -1; // the entry click_time belongs to
    DBLLIST entries;
    SCROLL_TYPE* bar = nullptr; // owned; made by the text class
    // Find by typing: the prefix typed so far and the tick of its last key.
    char find_text[kFindTextSize] = {};
    int16_t find_length = 0;
    int32_t find_time = 0;
    // Characters at the start of every name that finding passes over, for a list whose
    // names follow a column of their own (numbers before the names).
    int16_t find_skip = 0;

    LIST_TYPE();
    // The drop-down list deletes its list through a LIST_TYPE pointer.
    virtual ~LIST_TYPE() = default;
    LIST_TYPE(const LIST_TYPE&) = delete;
    LIST_TYPE& operator=(const LIST_TYPE&) = delete;

    int16_t check() override;
    void draw() override {}
    void got_focus() override;
    void lost_focus() override;
    int16_t move(int16_t x, int16_t y) override;
    int16_t process_keys() override;

    virtual int16_t add_tail(const char* name);
    virtual int16_t add_head(const char* name);
    virtual int16_t add_sort(const char* name);
    virtual int16_t add_dual_tail(const char* name, int32_t value);
    virtual int16_t add_dual_sort(const char* name, int32_t value);
    virtual int16_t count();
    virtual int16_t delete_select();
    virtual char* get_head();
    virtual char* get_tail();
    virtual char* get_current();
    virtual char* next();
    virtual char* prev();
    virtual int16_t move_abs(int16_t n);
    virtual int16_t move_rel(int16_t d);

    char* get_name();
    int32_t get_dual_value();
    void destroy();

  protected:
    // The entry at `index` counted from the head, or null; the list's position stays.
    const DBLENTRY* entry_at(int index) const;
    // The bookkeeping every insertion shares; returns the index of the last entry.
    int16_t inserted();
    // Puts a body before the first entry whose name is not less than `name`.
    void insert_sorted(const char* name, const void* body, unsigned size);
    // A printable character or Backspace of this turn, taken as find by typing: the
    // result of process_keys, or -1 when the key is neither.
    int16_t find_by_typing();
    // Selects the first entry from `start` on, wrapping at the end, whose name starts with
    // the typed prefix, case ignored.
    int16_t find_from(int32_t start);
};
