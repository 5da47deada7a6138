// Going to a record: a modal list of every record over the form, found by typing its
// name, so that a record far down the file is a few keys away.
#include <cstring>

#include "input/keyboard.h"
#include "input/mouse.h"
#include "platform/machine/video.h"
#include "editor/zarquel.h"

namespace {

// "%3d  name": the record's number from 1, then its name, which need not end in a
// terminator when it fills all 32 bytes.
void fill_list() {
    goto_list.destroy();
    for (int16_t i = 0; i < deffile.num_records && i < MAGICDEF_SLOTS; ++i) {
        char entry[ZQ_GOTO_NUMBER_WIDTH + MAGICDEF_NAME_SIZE + 1];
        for (char* blank = decimal_text(entry, i + 1, 3); blank < entry + ZQ_GOTO_NUMBER_WIDTH;)
            *blank++ = ' ';
        const MAGICDEF_RECORD* record = deffile.records[i];
        const std::size_t length = record ? strnlen(record->name, MAGICDEF_NAME_SIZE) : 0;
        if (length > 0) std::memcpy(entry + ZQ_GOTO_NUMBER_WIDTH, record->name, length);
        entry[ZQ_GOTO_NUMBER_WIDTH + length] = '\0';
        goto_list.add_tail(entry);
    }
}

} // namespace

void go_to_record() {
    if (deffile.num_records <= 0) return;
    // The list names the shown record as the form has it.
    get_values();
    main_window.change_focus(-1);
    main_window.focus = -1;
    platform::set_cursor_visible(false);

    goto_window.get_back();
    fill_list();
    goto_list.move_abs(current_record);
    goto_window.draw();
    goto_window.change_focus(gotolist_index);
    goto_list.find_length = 0;

    bool chosen = false;
    for (;;) {
        keyboard.check();
        mouse.check(0);
        const GUI_RETURN result = goto_window.event_loop();
        if (keyboard.get_esc_state()) break;
        if (result.event != GUI_ACTIVATE) continue;
        if (result.index == gotolist_index || result.index == goto_ok_index) {
            chosen = true;
            break;
        }
        if (result.index == goto_cancel_index) break;
    }

    goto_window.change_focus(-1);
    goto_window.put_back();
    spend_modal_input();
    if (chosen && goto_list.selected >= 0 && goto_list.selected < deffile.num_records) {
        current_record = goto_list.selected;
        post_values();
    }
    redraw = 1;
}
