#include "input/keyboard.h"

#include "foundation/genutil.h"
#include "foundation/init_order.h"
#include "platform/keys.h"

ZQ_INIT_KEYBOARD KEYBOARD_TYPE keyboard;

KEYBOARD_TYPE::KEYBOARD_TYPE() {}

KEYBOARD_TYPE::~KEYBOARD_TYPE() {
    destroy();
}

void KEYBOARD_TYPE::destroy() {
    key_char = 0;
    key_code = 0;
    if (installed && old_handler) {
        installed = 0;
        write_log_entry("Replacing Keyboard Interrupt with Original Routine");
        platform::set_vector9(old_handler);
    }
}

void KEYBOARD_TYPE::check() {
    if (!key_hit()) {
        key_char = 0;
        key_code = 0;
        return;
    }
    const int c = get_key();
    if (c != 0) {
        switch (c) {
        case 8:
            key_code = 0x0E;
            key_char = 0;
            break;
        case 9:
            key_code = 0x0F;
            key_char = 0;
            break;
        case 13:
            key_code = 0x1C;
            key_char = 0;
            break;
        case 27:
            key_code = 1;
            key_char = 0;
            break;
        default:
            key_char = int16_t(c);
            key_code = 0;
            break;
        }
        return;
    }
    const int e = get_key();
    key_char = 0;
    switch (e) {
    case 0x47: key_code = 0xC7; break;
    case 0x49: key_code = 0xC9; break;
    case 0x4A:
        key_code = 0;
        key_char = '+';
        break;
    case 0x4C:
        key_code = 0;
        key_char = '5';
        break;
    case 0x4F: key_code = 0xCF; break;
    case 0x51: key_code = 0xD1; break;
    case 0x52: key_code = 0xD2; break;
    case 0x53: key_code = 0xD3; break;
    default: key_code = int16_t(e); break; // Up, Left, Right, Down keep their codes
    }
}

int KEYBOARD_TYPE::get_key() {
    key_char = int16_t(platform::dos_getch());
    return key_char;
}

boolean KEYBOARD_TYPE::install(interrupt_handler handler) {
    if (!handler) return 0;
    write_log_entry("Replacing Keyboard Interrupt");
    if (!old_handler) old_handler = platform::get_vector9();
    platform::set_vector9(handler);
    new_handler = handler;
    installed = 1;
    return 1;
}

int KEYBOARD_TYPE::key_hit() {
    return platform::dos_kbhit() ? 1 : 0;
}

int KEYBOARD_TYPE::get_del_state() {
    return key_code == 0x53 || key_code == 0xD3;
}
int KEYBOARD_TYPE::get_bs_state() {
    return key_code == 0x0E;
}
int KEYBOARD_TYPE::get_enter_state() {
    return key_code == 0x1C || key_code == 0x9C;
}
int KEYBOARD_TYPE::get_up_state() {
    return key_code == 0x48;
}
int KEYBOARD_TYPE::get_down_state() {
    return key_code == 0x50;
}
int KEYBOARD_TYPE::get_left_state() {
    return key_code == 0x4B;
}
int KEYBOARD_TYPE::get_right_state() {
    return key_code == 0x4D;
}
int KEYBOARD_TYPE::get_home_state() {
    return key_code == 0x47 || key_code == 0xC7;
}
int KEYBOARD_TYPE::get_end_state() {
    return key_code == 0x4F || key_code == 0xCF;
}
int KEYBOARD_TYPE::get_pgup_state() {
    return key_code == 0x49 || key_code == 0xC9;
}
int KEYBOARD_TYPE::get_pgdn_state() {
    return key_code == 0x51 || key_code == 0xD1;
}
int KEYBOARD_TYPE::get_esc_state() {
    return key_code == 0x01;
}
int KEYBOARD_TYPE::get_ctrlhome_state() {
    return key_code == 0x77;
}
int KEYBOARD_TYPE::get_ctrlend_state() {
    return key_code == 0x75;
}

int KEYBOARD_TYPE::get_press_state(const short code) {
    if (!platform::bios_key_ready()) return 0;
    const platform::KeyStroke stroke = platform::bios_read_key();
    return stroke.scan == uint8_t(code) || stroke.character == uint8_t(code);
}

int KEYBOARD_TYPE::get_alt_state() {
    return (platform::bios_shift_flags() & platform::kAlt) != 0;
}
int KEYBOARD_TYPE::get_alt_key(const short code) {
    return key_code == code && get_alt_state();
}
int KEYBOARD_TYPE::get_ctrl_state() {
    return (platform::bios_shift_flags() & platform::kCtrl) != 0;
}
int KEYBOARD_TYPE::get_ctrl_key(const short code) {
    return key_code == code && get_ctrl_state();
}
int KEYBOARD_TYPE::get_shift_state() {
    return (platform::bios_shift_flags() & platform::kShiftAny) != 0;
}
int KEYBOARD_TYPE::get_shift_key(const short code) {
    return key_code == code && get_shift_state();
}
