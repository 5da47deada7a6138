// The text-mode list box (LIST_TEXT): its colours, the scroll bar it owns, and the
// painting of the entry rows with the selection in the focus or the selection colours.
#include "toolkit/widgets/listbox_text.h"

#include "foundation/genutil.h"
#include "input/mouse.h"
#include "toolkit/widgets/listbox_entry.h"
#include "toolkit/widgets/scroll_text.h"

// Paints the list's entries as rows of text cells and keeps a scroll bar in step with them. The
// constructors settle geometry and colours first and make the bar last, since its column and
// height are taken from the list's. Every visible draw copies position, height, range and
// selection into the bar again, paints the rows from the top entry down, and finishes with the
// bar.
void LIST_TEXT::default_colors() {
    fore = 7;
    back = 0;
    focus_fore = 0;
    focus_back = 7;
    select_fore = 14;
    select_back = 0;
}

void LIST_TEXT::create_bar() {
    bar = create_object<SCROLL_TEXT>("LIST_TEXT() - *bar (%d)");
    bar->x = int16_t(x + width - 1);
    bar->y = y;
    bar->height = height;
}

LIST_TEXT::LIST_TEXT() {
    default_colors();
    create_bar();
}

LIST_TEXT::LIST_TEXT(int16_t new_x, int16_t new_y, int16_t new_width, int16_t new_height,
                     int16_t new_lines) {
    default_colors();
    init(new_x, new_y, new_width, new_height, new_lines);
    create_bar();
}

LIST_TEXT::LIST_TEXT(int16_t new_width, int16_t new_height, COLOR_TYPE colors) {
    init(new_width, new_height, colors);
    create_bar();
}

LIST_TEXT::~LIST_TEXT() {
    destroy();
    delete bar;
    bar = nullptr;
}

void LIST_TEXT::init(int16_t new_x, int16_t new_y, int16_t new_width, int16_t new_height,
                     int16_t new_lines) {
    x = new_x;
    y = new_y;
    width = new_width;
    height = new_height;
    lines = new_lines;
}

// Sets all six colours, so its constructor needs no defaults. Each attribute holds the foreground
// in its low four bits and the background above them: 0x1E gives 14 on 1.
void LIST_TEXT::init(int16_t new_width, int16_t new_height, COLOR_TYPE colors) {
    x = 1;
    y = 1;
    width = new_width;
    height = new_height;
    lines = new_height;
    fore = colors.color[1] & 0x0F;
    back = colors.color[1] >> 4;
    focus_fore = colors.color[4] & 0x0F;
    focus_back = colors.color[4] >> 4;
    select_fore = colors.color[3] & 0x0F;
    select_back = colors.color[3] >> 4;
}

void LIST_TEXT::draw() {
    if (!visible) return;
    if (bar) {
        bar->x = int16_t(x + width - 1);
        bar->y = y;
        bar->height = height;
        // Owners set `selected` directly; the bar must follow it, or its next step
        // would start from a stale value.
        bar->min = 0;
        // The bar's value is an entry index, so five entries give the range 0 to 4; an empty list
        // gives 0 to 0.
        bar->max = count() > 0 ? int16_t(count() - 1) : 0;
        bar->value = selected < 0 ? 0 : selected;
    }
    const uint8_t plain = attribute_of(fore, back);
    const uint8_t chosen =
        has_focus ? attribute_of(focus_fore, focus_back) : attribute_of(select_fore, select_back);
    const int inner = width - 2;

    {
        const HiddenPointer pointer_hidden;
        int row = 0;
        // With no entry at top the loop paints nothing, and the one below blanks every row.
        for (const DBLENTRY* entry = entry_at(top); entry && row < lines;
             entry = entry->next, ++row) {
            const uint8_t a = top + row == selected ? chosen : plain;
            const int r = y + row;
            fill_cells(x, r, width, ' ', a);
            if (inner > 0) {
                const std::size_t length = name_length(entry);
                // With width 8, inner is 6, so a ten-character name is cut to 6.
                const int shown = length < std::size_t(inner) ? int(length) : inner;
                put_text(x + 1, r, bytes_of(entry->body), shown, a);
            }
        }
        for (; row < lines; ++row)
            fill_cells(x, y + row, width, ' ', plain);
    }
    // Must come last: the row fills span the full width and overwrite the bar's column.
    if (bar) bar->draw();
}
