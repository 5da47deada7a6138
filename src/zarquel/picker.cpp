// The enchantment picker: a modal window over the form with every enchantment the game
// knows, "Ok" and "Cancel". Choosing an entry in the list counts as "Ok".
#include "input/keyboard.h"
#include "input/mouse.h"
#include "zarquel/zarquel.h"

int32_t edit_enchantment(const int32_t value) {
    GUI_RETURN result;
    bool finished = false;
    bool accepted = true;

    enchant_window.get_back();

    const int16_t row = find_enchantment(value);
    if (row == -1) {
        enchant_list.move_abs(0);
        enchant_label2.change_text(unknown_enchantment);
    } else {
        // The list holds the table's rows at their own indices, "<none>" at the end row's.
        enchant_list.move_abs(row);
        enchant_label2.change_text(enchant_types[row].name);
    }

    enchant_window.draw();

    while (!finished) {
        keyboard.check();
        mouse.check(0);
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
