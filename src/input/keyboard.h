// The keyboard object: this turn's key and the key queries.
#pragma once

#include <cstdint>

#include "foundation/boolean.h"
#include "platform/machine/keycodes.h"

// The codes the keyboard object reports for the grey keys: Home, PgUp, End, PgDn, Ins and
// Del with 0x80 added to their scan codes, the numbering the key tables give a key sent
// after a prefix byte. The keypad Enter sent so is 0x9C. The queries take both forms.
inline constexpr int16_t kGreyKeyBit = 0x80;
inline constexpr int16_t kGreyHome = kGreyKeyBit + kScanHome;   // 0xC7
inline constexpr int16_t kGreyPgUp = kGreyKeyBit + kScanPgUp;   // 0xC9
inline constexpr int16_t kGreyEnd = kGreyKeyBit + kScanEnd;     // 0xCF
inline constexpr int16_t kGreyPgDn = kGreyKeyBit + kScanPgDn;   // 0xD1
inline constexpr int16_t kGreyIns = kGreyKeyBit + kScanIns;     // 0xD2
inline constexpr int16_t kGreyDel = kGreyKeyBit + kScanDel;     // 0xD3
inline constexpr int16_t kGreyEnter = kGreyKeyBit + kScanEnter; // 0x9C
static_assert(kGreyHome == 0xC7 && kGreyDel == 0xD3 && kGreyEnter == 0x9C);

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
