// The window: a framed rectangle with a centred title that holds child widgets, keeps
// the focus among them, runs one turn of event handling at a time, saves the cells it
// covers and can be dragged by its frame.
#pragma once

#include <cstdint>

#include "toolkit/base/gui_base.h"

// The logic: the child list, the focus, the event turn and the drag loop.
class WINDOW_TYPE : public BASE_GUI {
  public:
    BASE_GUI* head = nullptr; // the child added last
    BASE_GUI* tail = nullptr; // the child added first
    int16_t next_index = 0;
    int16_t count = 0;
    int16_t focus = -1;    // index of the focused child, -1 for none
    char* title = nullptr; // owned copy, or null for none
    int16_t width = 10;    // frame included
    int16_t height = 10;
    uint8_t text_color = 0;
    uint8_t back_color = 0;
    uint8_t frame_color = 0;
    uint8_t title_color = 0;
    boolean draggable = 1;
    boolean save_back = 1;
    boolean movable = 1;
    // The saved cells, row by row. Only the part of the window that was on the screen
    // when they were taken is kept; saved_left and saved_top say where that part starts
    // inside the window, saved_width and saved_height how large it is.
    uint8_t* back_buffer = nullptr;
    int16_t saved_left = 0;
    int16_t saved_top = 0;
    int16_t saved_width = 0;
    int16_t saved_height = 0;

    WINDOW_TYPE();
    virtual ~WINDOW_TYPE();
    WINDOW_TYPE(const WINDOW_TYPE&) = delete;
    WINDOW_TYPE& operator=(const WINDOW_TYPE&) = delete;

    int16_t check() override;
    void draw() override;
    int16_t move(int16_t x, int16_t y) override;

    virtual void destroy();
    virtual void draw_window() {}
    virtual GUI_RETURN event_loop();
    // Clamps a position for the given size to the screen, in place; true when the
    // result differs from the window's current place or size.
    virtual boolean fits(int16_t& x, int16_t& y, int16_t width, int16_t height);
    virtual void get_back() {}
    virtual boolean moverel(int16_t dx, int16_t dy);
    virtual void moveloop();
    virtual int16_t open(int16_t x, int16_t y, BASE_GUI* widget);
    virtual int16_t push(BASE_GUI* widget);
    virtual void put_back() {}
    virtual void swap_back() {}

    void change_focus(int16_t index);
    void change_title(const char* title);

  protected:
    BASE_GUI* child(int16_t index) const;
    // The next Tab stop from `start` along next (towards the oldest) or prev.
    BASE_GUI* walk(BASE_GUI* start, bool towards_oldest) const;
    int16_t tab_target(bool towards_oldest) const;
};
