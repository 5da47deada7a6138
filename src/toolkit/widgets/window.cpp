/*
 * Holds child widgets in a linked list, newest at head, and runs their events one turn at a time.
 * event_loop() first tries the frame for a drag, then shows the mouse to the children, settles the
 * focus from a click or Tab, and last gives the keys to the focused child. The text-mode class
 * paints the frame and saves the covered cells in back_buffer; draw() takes them before the first
 * painting, and move() swaps them with the window's image to carry it along.
 */
#include "toolkit/widgets/window_text.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "foundation/genutil.h"
#include "input/keyboard.h"
#include "input/mouse.h"
#include "platform/machine/video.h"
#include "toolkit/base/guitxasm.h"

namespace {
bool tab_stop(const BASE_GUI* widget) {
    return widget->enabled && widget->visible;
}
} // namespace

// ---- WINDOW_TYPE ----------------------------------------------------------------------

WINDOW_TYPE::WINDOW_TYPE() {
    kind = GUI_WINDOW;
}

WINDOW_TYPE::~WINDOW_TYPE() {
    destroy();
    std::free(title);
    title = nullptr;
}

void WINDOW_TYPE::destroy() {
    drop_cover(this);
    std::free(back_buffer);
    back_buffer = nullptr;
    saved_width = saved_height = 0;
    // Children are unlinked, not freed. Clearing both links lets push() take a child again, since
    // it refuses a linked one; next is read before it is cleared.
    BASE_GUI* widget = head;
    while (widget) {
        BASE_GUI* older = widget->next;
        widget->next = nullptr;
        widget->prev = nullptr;
        widget = older;
    }
    head = tail = nullptr;
    next_index = 0;
    count = 0;
}

void WINDOW_TYPE::change_title(const char* new_title) {
    title = create_ptr(new_title, title);
}

// Links the widget in at head and returns its index, or -1 when refused. The test against head is
// needed for an only child, whose links are both null. The first child gets index 0 and stays
// tail.
int16_t WINDOW_TYPE::push(BASE_GUI* widget) {
    // A widget linked twice would turn the list into a loop.
    if (!widget || widget == head || widget->next || widget->prev) return -1;
    widget->next = head;
    widget->prev = nullptr;
    if (head) {
        head->prev = widget;
    } else {
        tail = widget;
    }
    head = widget;
    widget->index = next_index;
    ++next_index;
    ++count;
    return widget->index;
}

int16_t WINDOW_TYPE::open(int16_t wx, int16_t wy, BASE_GUI* widget) {
    if (!widget) return -1;
    widget->move(int16_t(wx + x), int16_t(wy + y));
    return push(widget);
}

BASE_GUI* WINDOW_TYPE::child(int16_t wanted) const {
    for (BASE_GUI* widget = head; widget; widget = widget->next)
        if (widget->index == wanted) return widget;
    return nullptr;
}

// The old child hears of the loss before the new one gains the focus. In the other order, a text
// field's lost_focus() would hide the hardware cursor that the next field had just shown. Asking
// for the focus already held calls neither.
void WINDOW_TYPE::change_focus(int16_t wanted) {
    if (wanted == focus) return;
    if (focus >= 0) {
        if (BASE_GUI* old = child(focus)) {
            old->has_focus = 0;
            old->lost_focus();
        }
    }
    if (wanted >= 0) {
        if (BASE_GUI* fresh = child(wanted)) {
            fresh->has_focus = 1;
            // What it paints now is where the user looks: a small terminal shows it.
            const platform::FocusPainting painting(fresh->x, fresh->y);
            fresh->got_focus();
        }
    }
    focus = wanted;
}

BASE_GUI* WINDOW_TYPE::walk(BASE_GUI* start, bool towards_oldest) const {
    for (BASE_GUI* widget = start; widget; widget = towards_oldest ? widget->next : widget->prev)
        if (tab_stop(widget)) return widget;
    return nullptr;
}

// Shift+Tab walks from the newest child towards the oldest, Tab the other way; past the
// end the walk starts again at the first child of its direction and gives up at the
// focused child, so that a lone Tab stop loses the focus.
int16_t WINDOW_TYPE::tab_target(bool towards_oldest) const {
    // With children 0, 1 and 2 as Tab stops, head is 2. Tab from 1 follows prev to 2; Tab from 2
    // finds no prev, starts again at tail and gives 0. Without a focus, Tab begins at the oldest
    // child, Shift+Tab at the newest.
    BASE_GUI* const first = towards_oldest ? head : tail;
    BASE_GUI* start = first;
    if (focus >= 0) {
        BASE_GUI* focused = child(focus);
        start = focused ? (towards_oldest ? focused->next : focused->prev) : nullptr;
    }
    if (BASE_GUI* found = walk(start, towards_oldest)) return found->index;
    for (BASE_GUI* widget = first; widget; widget = towards_oldest ? widget->next : widget->prev) {
        if (focus >= 0 && widget->index == focus) return -1;
        if (tab_stop(widget)) return widget->index;
    }
    return -1;
}

GUI_RETURN WINDOW_TYPE::event_loop() {
    GUI_RETURN result;
    result.index = -1;
    result.kind = 0;
    result.event = GUI_NONE;
    result.focus = focus;
    int16_t candidate = focus;

    // A press on the frame takes the whole turn: the drag has ended by the time check() returns,
    // and no child is asked.
    if (check() != 0) {
        result.index = -1;
        result.kind = GUI_WINDOW;
        result.event = GUI_FOCUS;
        result.focus = -1;
        return result;
    }

    // Every child sees the mouse, newest first; the oldest that speaks has the last word.
    for (BASE_GUI* widget = head; widget; widget = widget->next) {
        const int16_t event = widget->check();
        if (event == GUI_ACTIVATE || event == GUI_CHANGED) {
            result.index = widget->index;
            result.kind = widget->kind;
            result.event = event;
        } else if (event == GUI_FOCUS) {
            candidate = widget->index;
        }
    }

    bool walked = false;
    // Shift+Tab is tested first because the plain test below does not look at Shift. Either one
    // replaces a click's candidate, as tab_target() starts from focus.
    if (keyboard.get_shift_key(kScanTab)) {
        candidate = tab_target(true);
        walked = true;
    } else if (keyboard.key_code == kScanTab) {
        candidate = tab_target(false);
        walked = true;
    }
    if (walked && (count == 0 || candidate >= count)) candidate = -1;

    // Done before the keys are handed out, so a child that gains the focus now gets this turn's
    // key too.
    change_focus(candidate);

    for (BASE_GUI* widget = head; widget && focus >= 0; widget = widget->next) {
        if (widget->index != focus || !widget->visible || !widget->enabled) continue;
        // An event from the keys overwrites one the mouse gave in the same turn. GUI_UNFOCUS is
        // not passed on as an event; the caller sees it as focus -1 in the result.
        const int16_t event = widget->process_keys();
        if (event == GUI_UNFOCUS) {
            change_focus(-1);
        } else if (event != GUI_NONE) {
            result.index = widget->index;
            result.kind = widget->kind;
            result.event = event;
            // Enter ends the editing of a text field.
            if (event == GUI_ACTIVATE && widget->kind == GUI_TEXT_FIELD) change_focus(-1);
        }
    }

    result.focus = focus;
    return result;
}

int16_t WINDOW_TYPE::check() {
    if (!draggable || mouse.last_event != kMousePress) return 0;
    const int bx = mouse.buttonx();
    const int by = mouse.buttony();
    const int right = x + width - 1;
    const int bottom = y + height - 1;
    // With x 10 and width 5 the sides are columns 10 and 14. The edge test stops at 13, and the
    // right corners still count through on_side.
    const bool on_side = (bx == x || bx == right) && by >= y && by <= bottom;
    const bool on_edge = (by == y || by == bottom) && bx >= x && bx <= right - 1;
    if (!on_side && !on_edge) return 0;
    moveloop();
    return GUI_ACTIVATE;
}

// Follows the pointer until the button comes up; the window's turns wait meanwhile.
void WINDOW_TYPE::moveloop() {
    if (!movable) return;
    // Dropping the focus lets a focused text field hide its hardware cursor, which would otherwise
    // stay on the screen during the drag.
    change_focus(-1);
    int px = mouse.x();
    int py = mouse.y();
    for (;;) {
        const int event = mouse.get_event(mouse.last_button);
        mouse.get_pos();
        const int mx = mouse.x();
        const int my = mouse.y();
        // px and py follow only a move that succeeded. With the window held at column 1, a pointer
        // going from 5 to 3 leaves px at 5, and the window moves sideways again only once the
        // pointer passes 5.
        if ((mx != px || my != py) && moverel(int16_t(mx - px), int16_t(my - py))) {
            px = mx;
            py = my;
        }
        if (event == kMouseRelease) break;
    }
}

boolean WINDOW_TYPE::moverel(int16_t dx, int16_t dy) {
    return move(int16_t(x + dx), int16_t(y + dy));
}

// Answering 0 makes move() refuse, so a window moves only where a derived class overrides this.
boolean WINDOW_TYPE::fits(int16_t&, int16_t&, int16_t, int16_t) {
    return 0;
}

int16_t WINDOW_TYPE::move(int16_t nx, int16_t ny) {
    if (!fits(nx, ny, width, height)) return 0;
    const int16_t dx = int16_t(nx - x);
    const int16_t dy = int16_t(ny - y);
    // The carry needs a swap on either side of the change of x and y: after the first, back_buffer
    // holds the window's image, after the second the cells covered at the new place. The children
    // travel as part of the image and are not redrawn.
    const bool carry = save_back && visible;
    // Lifts the window's image off the screen and gives the old place its cells back.
    if (carry) swap_back();
    for (BASE_GUI* widget = head; widget; widget = widget->next)
        widget->move(int16_t(widget->x + dx), int16_t(widget->y + dy));
    x = nx;
    y = ny;
    if (carry) {
        // Saves the cells at the new place and puts the image down on them.
        swap_back();
    } else if (visible) {
        draw_window();
        draw();
    }
    return 1;
}

void WINDOW_TYPE::draw() {
    // Only without a buffer: a later draw() would save the window's own cells as the background.
    // For the same reason it comes before draw_window().
    if (!back_buffer && save_back) get_back();
    draw_window();
    for (BASE_GUI* widget = head; widget; widget = widget->next)
        widget->draw();
}

// ---- WINDOW_TEXT ----------------------------------------------------------------------

WINDOW_TEXT::WINDOW_TEXT() {
    text_color = 14;
    frame_color = 15;
    back_color = 1;
}

WINDOW_TEXT::WINDOW_TEXT(int16_t x, int16_t y, int16_t width, int16_t height, const char* title,
                         boolean draggable, boolean save_back, int16_t back, int16_t text,
                         int16_t frame, int16_t title_color)
    : WINDOW_TEXT() {
    init(x, y, width, height, title, draggable, save_back, back, text, frame, title_color);
}

WINDOW_TEXT::WINDOW_TEXT(int16_t x, int16_t y, int16_t width, int16_t height, const char* title,
                         COLOR_TYPE colors)
    : WINDOW_TEXT() {
    init(x, y, width, height, title, colors);
}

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
    frame_color = colors.color[0] & 0x0F;
    back_color = colors.color[1] >> 4;
    text_color = colors.color[1] & 0x0F;
    title_color = colors.color[2] & 0x0F;
    change_title(new_title);
}

boolean WINDOW_TEXT::fits(int16_t& nx, int16_t& ny, int16_t w, int16_t h) {
    const int screen_width = get_screenwidth();
    const int screen_height = get_screenheight();
    // Columns count from 1. On a screen of 80, a window 20 wide asked for column 75 goes to 61 and
    // covers 61 to 80.
    int cx = nx;
    int cy = ny;
    if (cx < 1) {
        cx = 1;
    } else if (cx + w > screen_width + 1) {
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
    return nx != x || ny != y || w != width || h != height;
}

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
    // Blanks the inside as well, which is why draw() paints the children afterwards.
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
        // Width 10 leaves room for 6: such a title starts at x + 2, with blanks at x + 1 and x + 8
        // between it and the corners at x and x + 9.
        const int room = width - 4;
        const int length = int(strnlen(title, std::size_t(room)));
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
    // Two bytes a cell. The extra byte keeps the size above zero when nothing is on the screen, as
    // a null back_buffer means that nothing is saved yet.
    back_buffer = reinterpret_cast<uint8_t*>(create_ptr(uint16_t(w * h * 2 + 1), nullptr));
    // Kept relative to the window, so that restore() finds the place after a move: with x -2 the
    // saved part starts at column 1, and saved_left is 3.
    saved_left = int16_t(left - x);
    saved_top = int16_t(top - y);
    saved_width = int16_t(w);
    saved_height = int16_t(h);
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
        // Rows in the buffer stay w cells apart however much is clipped. With sx -2, from is 1,
        // and the first 3 cells, 6 bytes, are skipped.
        const uint8_t* row = cells + (std::size_t(r) * std::size_t(w) + std::size_t(from - sx)) * 2;
        put_asmtext(int16_t(from), int16_t(sy), int16_t(to - from + 1), 1, row);
    }
}

void WINDOW_TEXT::put_back() {
    drop_cover(this);
    restore(back_buffer, saved_left, saved_top, saved_width, saved_height);
}

void WINDOW_TEXT::swap_back() {
    if (!back_buffer) {
        get_back();
        return;
    }
    // get_back() frees back_buffer and overwrites the saved_ fields, so the old cells and their
    // rectangle are set aside first. The screen must be read before restore() writes, or the
    // buffer would pick up the cells just laid down.
    uint8_t* aside = back_buffer;
    const int left = saved_left, top = saved_top, w = saved_width, h = saved_height;
    back_buffer = nullptr;
    get_back();
    restore(aside, left, top, w, h);
    std::free(aside);
}
