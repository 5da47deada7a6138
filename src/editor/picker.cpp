// The enchantment picker: a modal window over the form with every enchantment the game
// knows, "Ok" and "Cancel". Choosing an entry in the list counts as "Ok".
#include "input/keyboard.h"
#include "input/mouse.h"
#include "editor/zarquel.h"

namespace {

// The keys that steer a list. While nothing has the focus (as the picker opens) they have
// no other meaning here, so they give the list the focus and act there.
bool steers_the_list() {
    return keyboard.get_up_state() || keyboard.get_down_state() || keyboard.get_left_state() ||
           keyboard.get_right_state() || keyboard.get_pgup_state() || keyboard.get_pgdn_state() ||
           keyboard.get_home_state() || keyboard.get_end_state() || findable(keyboard.key_char);
}

} // namespace

int32_t edit_enchantment(const int32_t value) {
    GUI_RETURN result;
    bool finished = false;
    bool accepted = true;

    enchant_window.get_back();

    // The list holds the table's rows at their own indices, "<none>" at the end row's.
    const int16_t row = find_enchantment(value);
    enchant_list.move_abs(row == -1 ? 0 : row);
    enchant_label2.change_text(enchantment_row_name(row));

    enchant_window.draw();
    enchant_list.find_length = 0; // what was typed at the last opening is over

    while (!finished) {
        // Opened for a slot of the form, the status row shows the highlighted entry's code.
        if (picker_slot >= 0) draw_status_row();
        keyboard.check();
        mouse.check(0);
        if (enchant_window.focus < 0 && steers_the_list())
            enchant_window.change_focus(enchantlist_index);
        result = enchant_window.event_loop();
        if (result.event != GUI_ACTIVATE) continue;
        if (result.index == ok_index || result.index == enchantlist_index) {
            finished = true;
        } else if (result.index == cancel_index) {
            finished = true;
            accepted = false;
        }
    }

    enchant_window.put_back();
    spend_modal_input();
    return accepted ? enchant_list.get_dual_value() : value;
}
