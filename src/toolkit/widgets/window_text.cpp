// The text-mode window (WINDOW_TEXT): its colours, its place kept on the screen, the
// double-line frame with its title, and the saving and restoring of the cells it covers.
#include "toolkit/widgets/window_text.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "foundation/genutil.h"
#include "input/mouse.h"
#include "toolkit/base/guitxasm.h"

// Sets the default colours and leaves position, size and title to init(). Both other constructors
// delegate here first, so their init() call then overwrites these values.
WINDOW_TEXT::WINDOW_TEXT() {
    text_color = 14;
    frame_color = 15;
    back_color = 1;
}

WINDOW_TEXT::WINDOW_TEXT(int16_t x, int16_t y, int16_t width, int16_t height, const char* title,
                         boolean draggable, boolean save_back, int16_t back, int16_t text,
                         int16_t frame, int16_t title_color)
    : WINDOW_TEXT() {
    // A virtual call made during construction reaches WINDOW_TEXT's own init(), even while an
    // object of a derived class is being built.
    init(x, y, width, height, title, draggable, save_back, back, text, frame, title_color);
}

WINDOW_TEXT::WINDOW_TEXT(int16_t x, int16_t y, int16_t width, int16_t height, const char* title,
                         COLOR_TYPE colors)
    : WINDOW_TEXT() {
    init(x, y, width, height, title, colors);
}

// Stores the settings without touching the screen; colours are narrowed to their low eight bits.
void WINDOW_TEXT::init(int16_t new_x, int16_t new_y, int16_t new_width, int16_t new_height,
                       const char* new_title, boolean new_draggable, boolean new_save_back,
                       int16_t back, int16_t text, int16_t frame, int16_t new_title_color) {
    x = new_x;
    y = new_y;
    width = new_width;
    height = new_height;
    draggable = new_draggable;
    save_back = new_save_back;
    back_color = uint8_t(back);
    text_color = uint8_t(text);
    frame_color = uint8_t(frame);
    title_color = uint8_t(new_title_color);
    change_title(new_title);
}

void WINDOW_TEXT::init(int16_t new_x, int16_t new_y, int16_t new_width, int16_t new_height,
                       const char* new_title, COLOR_TYPE colors) {
    x = new_x;
    y = new_y;
    width = new_width;
    height = new_height;
    draggable = 1;
    save_back = 1;
    // Each packed byte holds the background in its high four bits and the foreground in its low
    // four. The window has one background, taken from color[1]: 0x1E there gives background 1 and
    // text 14. The high halves of color[0] and color[2] are ignored.
    frame_color = colors.color[0] & 0x0F;
    back_color = colors.color[1] >> 4;
    text_color = colors.color[1] & 0x0F;
    title_color = colors.color[2] & 0x0F;
    change_title(new_title);
}

boolean WINDOW_TEXT::fits(int16_t& nx, int16_t& ny, int16_t w, int16_t h) {
    const int screen_width = get_screenwidth();
    const int screen_height = get_screenheight();
    int cx = nx;
    int cy = ny;
    if (cx < 1) {
        cx = 1;
    } else if (cx + w > screen_width + 1) {
        // Columns count from 1, so the last one a window covers is cx + w - 1. On an 80-column
        // screen, a window 20 wide asked for at 70 lands at 61 and covers 61 to 80.
        cx = screen_width + 1 - w;
    }
    if (cy < 1) {
        cy = 1;
    } else if (cy + h > screen_height + 1) {
        cy = screen_height + 1 - h;
    }
    // A window larger than the screen keeps its top-left corner on it.
    if (cx < 1) cx = 1;
    if (cy < 1) cy = 1;
    nx = int16_t(cx);
    ny = int16_t(cy);
    // A changed size alone also gives true, even when the clamped position is the current one.
    return nx != x || ny != y || w != width || h != height;
}

// Blanks the interior as well as drawing the frame, so anything inside has to be drawn afterwards.
// With a height of 1 only the top row appears.
void WINDOW_TEXT::draw_window() {
    const uint8_t frame = attribute_of(frame_color, back_color);
    const int right = x + width - 1;
    const int bottom = y + height - 1;
    const int inner = width - 2;
    const unsigned char* const line = line_chars[kDoubleLine];
    const HiddenPointer pointer_hidden;
    put_cell(x, y, line[kFrameTopLeft], frame);
    fill_cells(x + 1, y, inner, line[kFrameHorizontal], frame);
    put_cell(right, y, line[kFrameTopRight], frame);
    for (int row = y + 1; row < bottom; ++row) {
        put_cell(x, row, line[kFrameVertical], frame);
        fill_cells(x + 1, row, inner, ' ', frame);
        put_cell(right, row, line[kFrameVertical], frame);
    }
    if (bottom > y) {
        put_cell(x, bottom, line[kFrameBottomLeft], frame);
        fill_cells(x + 1, bottom, inner, line[kFrameHorizontal], frame);
        put_cell(right, bottom, line[kFrameBottomRight], frame);
    }
    // The title keeps a blank on either side and the corners intact: a longer one is cut.
    if (title && width >= 4) {
        const int room = width - 4;
        const int length = int(strnlen(title, std::size_t(room)));
        // With width 20 and a title of 5, the text starts at x + 7 and the blanks fall on x + 6
        // and x + 12.
        const int start = x + (width - length) / 2;
        put_cell(start - 1, y, ' ', frame);
        put_text(start, y, title, length, attribute_of(title_color, back_color));
        put_cell(start + length, y, ' ', frame);
    }
}

void WINDOW_TEXT::get_back() {
    std::free(back_buffer);
    back_buffer = nullptr;
    // Only what is on the screen is saved: a window pushed against an edge or larger than
    // the screen never copies cells from beyond it.
    const int left = std::max<int>(x, 1);
    const int top = std::max<int>(y, 1);
    const int right = std::min<int>(x + width - 1, get_screenwidth());
    const int bottom = std::min<int>(y + height - 1, get_screenheight());
    const int w = right >= left ? right - left + 1 : 0;
    const int h = bottom >= top ? bottom - top + 1 : 0;
    // Each cell takes two bytes; the extra byte keeps the request above zero when no cell is
    // visible.
    back_buffer = reinterpret_cast<uint8_t*>(create_ptr(uint16_t(w * h * 2 + 1), nullptr));
    // A window at x = -2 with width 10 has left = 1 and right = 7, so saved_left is 3 and
    // saved_width 7.
    saved_left = int16_t(left - x);
    saved_top = int16_t(top - y);
    saved_width = int16_t(w);
    saved_height = int16_t(h);
    // Called even when nothing is visible, before the early return, so that the drop_cover() in
    // put_back() has its counterpart.
    raise_cover(this, left, top, w, h);
    if (w == 0 || h == 0) return;
    const HiddenPointer pointer_hidden;
    get_asmtext(int16_t(left), int16_t(top), int16_t(w), int16_t(h), back_buffer);
}

void WINDOW_TEXT::restore(const uint8_t* cells, int left, int top, int w, int h) {
    if (!cells || w <= 0 || h <= 0) return;
    const int screen_width = get_screenwidth();
    const int screen_height = get_screenheight();
    const int sx = x + left;
    const int from = std::max(sx, 1);
    const int to = std::min(sx + w - 1, screen_width);
    if (to < from) return;
    const HiddenPointer pointer_hidden;
    for (int r = 0; r < h; ++r) {
        const int sy = y + top + r;
        if (sy < 1 || sy > screen_height) continue;
        // Rows in the buffer stay w cells apart even when the screen edge clips them. With w = 10
        // and sx = -1, two cells are skipped, so row 3 starts at byte (30 + 2) * 2 = 64.
        const uint8_t* row = cells + (std::size_t(r) * std::size_t(w) + std::size_t(from - sx)) * 2;
        put_asmtext(int16_t(from), int16_t(sy), int16_t(to - from + 1), 1, row);
    }
}

// The buffer is kept after restoring; the next get_back() frees it.
void WINDOW_TEXT::put_back() {
    drop_cover(this);
    restore(back_buffer, saved_left, saved_top, saved_width, saved_height);
}

// Exchanges the screen area with the saved cells, so a second call at the same place reverses the
// first. Without a buffer it only saves, leaving the screen unchanged.
void WINDOW_TEXT::swap_back() {
    if (!back_buffer) {
        get_back();
        return;
    }
    uint8_t* aside = back_buffer;
    const int left = saved_left, top = saved_top, w = saved_width, h = saved_height;
    // Clearing the member stops get_back() from freeing the cells still held in aside. Their
    // geometry was copied first because get_back() overwrites the saved_ fields, and the screen
    // must be read before restore() paints over it.
    back_buffer = nullptr;
    get_back();
    restore(aside, left, top, w, h);
    std::free(aside);
}
