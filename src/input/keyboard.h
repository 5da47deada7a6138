// The keyboard object: this turn's key and the key queries.
#pragma once

#include <cstdint>

#include "foundation/boolean.h"

typedef void (*interrupt_handler)();

class KEYBOARD_TYPE {
  public:
    int16_t key_char = 0;
    int16_t key_code = 0;
    boolean installed = 0;
    interrupt_handler old_handler = nullptr;
    interrupt_handler new_handler = nullptr;

    KEYBOARD_TYPE();
    ~KEYBOARD_TYPE();

    virtual void destroy();
    virtual void check();
    virtual int get_key();
    virtual boolean install(interrupt_handler handler);
    virtual int key_hit();
    virtual int get_del_state();
    virtual int get_bs_state();
    virtual int get_enter_state();
    virtual int get_up_state();
    virtual int get_down_state();
    virtual int get_left_state();
    virtual int get_right_state();
    virtual int get_home_state();
    virtual int get_end_state();
    virtual int get_pgup_state();
    virtual int get_pgdn_state();
    virtual int get_esc_state();
    virtual int get_ctrlhome_state();
    virtual int get_ctrlend_state();
    virtual int get_press_state(const short code);
    virtual int get_alt_state();
    virtual int get_alt_key(const short code);
    virtual int get_ctrl_state();
    virtual int get_ctrl_key(const short code);
    virtual int get_shift_state();
    virtual int get_shift_key(const short code);
};

extern KEYBOARD_TYPE keyboard;
