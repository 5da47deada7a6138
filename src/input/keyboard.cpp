/*
 * Turns the console's key reads into one current key, held as a character or a scan code, and
 * answers queries about it. check() takes the next waiting key, and the named-key queries then
 * compare the stored key_code, so check() has to run before them. The modifier queries and
 * get_press_state() ask the BIOS layer at the time of the call instead. install() and destroy()
 * swap the keyboard interrupt handler and put the old one back.
 */
#include "input/keyboard.h"

#include "foundation/genutil.h"
#include "foundation/init_order.h"
#include "platform/machine/keys.h"

ZQ_INIT_KEYBOARD KEYBOARD_TYPE keyboard;

KEYBOARD_TYPE::KEYBOARD_TYPE() {}

KEYBOARD_TYPE::~KEYBOARD_TYPE() {
    destroy();
}

void KEYBOARD_TYPE::destroy() {
    key_char = 0;
    key_code = 0;
    // Clearing `installed` makes a second call leave the vector alone, as when destroy() is called
    // by hand and again by the destructor.
    if (installed && old_handler) {
        installed = 0;
        write_log_entry("Replacing Keyboard Interrupt with Original Routine");
        platform::set_vector9(old_handler);
    }
}

void KEYBOARD_TYPE::check() {
    // With no key waiting the last one is cleared, so a key is seen for one check() only.
    if (!key_hit()) {
        key_char = 0;
        key_code = 0;
        return;
    }
    const int c = get_key();
    if (c != 0) {
        // These four keys are reported by scan code with no character, so callers can test them
        // the same way as the arrows.
        switch (c) {
        case kCharBackspace:
            key_code = kScanBackspace;
            key_char = 0;
            break;
        case kCharTab:
            key_code = kScanTab;
            key_char = 0;
            break;
        case kCharEnter:
            key_code = kScanEnter;
            key_char = 0;
            break;
        case kCharEsc:
            key_code = kScanEsc;
            key_char = 0;
            break;
        default:
            key_char = int16_t(c);
            key_code = 0;
            break;
        }
        return;
    }
    // A first read of 0 announces an extended key, and the second read brings its scan code.
    const int e = get_key();
    // get_key() has just left the scan code in key_char; without this reset it would pass for a
    // typed character.
    key_char = 0;
    switch (e) {
    case kScanHome: key_code = kGreyHome; break;
    case kScanPgUp: key_code = kGreyPgUp; break;
    case kScanKeypadMinus: // a "+", the mapping callers know
        key_code = 0;
        key_char = '+';
        break;
    case kScanKeypad5:
        key_code = 0;
        key_char = '5';
        break;
    case kScanEnd: key_code = kGreyEnd; break;
    case kScanPgDn: key_code = kGreyPgDn; break;
    case kScanIns: key_code = kGreyIns; break;
    case kScanDel: key_code = kGreyDel; break;
    default: key_code = int16_t(e); break; // Up, Left, Right, Down keep their codes
    }
}

int KEYBOARD_TYPE::get_key() {
    // Overwrites key_char but not key_code, so a direct call leaves the pair out of step until the
    // next check().
    key_char = int16_t(platform::dos_getch());
    return key_char;
}

boolean KEYBOARD_TYPE::install(interrupt_handler handler) {
    if (!handler) return 0;
    write_log_entry("Replacing Keyboard Interrupt");
    // Saved on the first install only; a second install would otherwise record our own handler as
    // the one to restore.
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
    return key_code == kScanDel || key_code == kGreyDel;
}
int KEYBOARD_TYPE::get_bs_state() {
    return key_code == kScanBackspace;
}
int KEYBOARD_TYPE::get_enter_state() {
    // check() stores the plain code for Enter; the grey form is accepted as well.
    return key_code == kScanEnter || key_code == kGreyEnter;
}
int KEYBOARD_TYPE::get_up_state() {
    return key_code == kScanUp;
}
int KEYBOARD_TYPE::get_down_state() {
    return key_code == kScanDown;
}
int KEYBOARD_TYPE::get_left_state() {
    return key_code == kScanLeft;
}
int KEYBOARD_TYPE::get_right_state() {
    return key_code == kScanRight;
}
int KEYBOARD_TYPE::get_home_state() {
    return key_code == kScanHome || key_code == kGreyHome;
}
int KEYBOARD_TYPE::get_end_state() {
    return key_code == kScanEnd || key_code == kGreyEnd;
}
int KEYBOARD_TYPE::get_pgup_state() {
    return key_code == kScanPgUp || key_code == kGreyPgUp;
}
int KEYBOARD_TYPE::get_pgdn_state() {
    return key_code == kScanPgDn || key_code == kGreyPgDn;
}
int KEYBOARD_TYPE::get_esc_state() {
    return key_code == kScanEsc;
}
int KEYBOARD_TYPE::get_ctrlhome_state() {
    return key_code == kScanCtrlHome;
}
int KEYBOARD_TYPE::get_ctrlend_state() {
    return key_code == kScanCtrlEnd;
}

int KEYBOARD_TYPE::get_press_state(const short code) {
    if (!platform::bios_key_ready()) return 0;
    // Judges a newly read stroke, not the key check() stored. Only the low byte of `code` counts,
    // and it may match either the scan code or the character.
    const platform::KeyStroke stroke = platform::bios_read_key();
    return stroke.scan == uint8_t(code) || stroke.character == uint8_t(code);
}

int KEYBOARD_TYPE::get_alt_state() {
    return (platform::bios_shift_flags() & platform::kAlt) != 0;
}
int KEYBOARD_TYPE::get_alt_key(const short code) {
    // Combines the key from the last check() with the Alt state of this moment, so a late query
    // can miss an Alt already released. The Ctrl and Shift forms work alike.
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
