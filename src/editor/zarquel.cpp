// The editor's global objects. They are all defined here, in one translation unit and in
// the order below, because the order is behaviour: C++ builds objects of one priority in
// one file in the order of their definitions and destroys them in the reverse order, so
// the table comes first and goes last, and each window outlives the widgets it links.
#include "editor/zarquel.h"
#include "foundation/init_order.h"
#include "foundation/readme.h"
#include "platform/machine/video.h"

const char* const zarquel_title = "Zarquel v0.0b";
const char* const zarquel_credit = "by the Zarquel developers, see " ZQ_README;
const char* magicdef_path = "arena2\\magic.def";
const char* const log_name = "zarquel.log";

int16_t done = 0;
int16_t redraw = 0;
int16_t current_record = -1;

uint16_t enchant_values[ZQ_ENCHANTMENTS] = {};
int16_t enchant_index[ZQ_ENCHANTMENTS] = {};
int16_t item_group = 0;
int16_t item_subgroup = 0;
int16_t enchantlist_index = -1;
int16_t ok_index = -1;
int16_t cancel_index = -1;
int16_t gotolist_index = -1;
int16_t goto_ok_index = -1;
int16_t goto_cancel_index = -1;
int16_t picker_slot = -1;

// 1. The table, empty until the entry loads it, what the file held then and its layout.
ZQ_INIT_EDITOR MAGICDEF_TYPE deffile;
ZQ_INIT_EDITOR KnownFile magicdef_on_disk;
ZQ_INIT_EDITOR TableLayout deffile_layout;

// 2. The form.
ZQ_INIT_EDITOR WINDOW_TEXT main_window(1, 1, platform::kScreenColumns, platform::kTallRows,
                                       zarquel_title, def_colors);

// 3. The command buttons: black frame, red caption, cyan face.
ZQ_INIT_EDITOR BUTTON_TEXT save_button(1, 1, 8, 3, 1, "Save", menu_save, 0, 4, 3);
ZQ_INIT_EDITOR BUTTON_TEXT exit_button(1, 1, 8, 3, 1, "Exit", menu_exit, 0, 4, 3);
ZQ_INIT_EDITOR BUTTON_TEXT next_button(1, 1, 8, 3, 1, "Next", menu_next, 0, 4, 3);
ZQ_INIT_EDITOR BUTTON_TEXT prev_button(1, 1, 8, 3, 1, "Prev", menu_prev, 0, 4, 3);
ZQ_INIT_EDITOR BUTTON_TEXT add_button(1, 1, 8, 3, 1, "Add", menu_add, 0, 4, 3);
ZQ_INIT_EDITOR BUTTON_TEXT del_button(1, 1, 8, 3, 1, "Del", menu_del, 0, 4, 3);

// 4. Yellow title on blue, light grey text on black.
ZQ_INIT_EDITOR TEXT_FIELD_TEXT name(1, 1, ZQ_NAME_WIDTH, "Name:", 14, 1, 7, 0);

// 5. Configured by zarquel_init.
ZQ_INIT_EDITOR FORM_DRAGLIST type;
ZQ_INIT_EDITOR FORM_DRAGLIST material;
ZQ_INIT_EDITOR FORM_DRAGLIST magic_type;

// 6.
ZQ_INIT_EDITOR LABEL_TEXT enchant_label(1, 1, "Enchantments", 15, 1);

// 7, 8. Configured by zarquel_init.
ZQ_INIT_EDITOR TEXT_FIELD_TEXT enchant[ZQ_ENCHANTMENTS];
ZQ_INIT_EDITOR BUTTON_TEXT enchant_but[ZQ_ENCHANTMENTS];

// 9.
ZQ_INIT_EDITOR TEXT_FIELD_TEXT usage(1, 1, 8, "Uses:", 14, 1, 7, 0);
ZQ_INIT_EDITOR TEXT_FIELD_TEXT unknown1(1, 1, 12, "Unknown:", 14, 1, 7, 0);

// 10. Cyan on blue.
ZQ_INIT_EDITOR LABEL_TEXT index_label(1, 1, "Record   0 of   0 ", 3, 1);

// 11. The picker: light grey with a white frame and a blue title.
ZQ_INIT_EDITOR WINDOW_TEXT enchant_window(10, 10, 56, 24, "Edit Enchantments", 1, 1, 7, 0, 15, 1);

// 12. Dark grey on light grey.
ZQ_INIT_EDITOR TEXT_FIELD_TEXT enchant_label2(1, 1, 30, "Change From:", 8, 7, 8, 7);

// 13. Black on green.
ZQ_INIT_EDITOR BUTTON_TEXT ok(1, 1, 8, 3, 1, "Ok", nullptr, 0, 0, 2);
ZQ_INIT_EDITOR BUTTON_TEXT cancel(1, 1, 8, 3, 1, "Cancel", nullptr, 0, 0, 2);

// 14.
ZQ_INIT_EDITOR LIST_TEXT enchant_list(1, 1, 40, 16, 16);

// 15. The list of records to go to, coloured as the picker.
ZQ_INIT_EDITOR WINDOW_TEXT goto_window(13, 12, 56, 20, "Go to Record", 1, 1, 7, 0, 15, 1);
ZQ_INIT_EDITOR LIST_TEXT goto_list(1, 1, 40, 16, 16);
ZQ_INIT_EDITOR BUTTON_TEXT goto_ok(1, 1, 8, 3, 1, "Ok", nullptr, 0, 0, 2);
ZQ_INIT_EDITOR BUTTON_TEXT goto_cancel(1, 1, 8, 3, 1, "Cancel", nullptr, 0, 0, 2);

// 16. What Ctrl+Z brings back.
ZQ_INIT_EDITOR DBLLIST deleted_records;

namespace {

// Built last, so destroyed first: emptying a window writes the links of its children,
// which must still exist then. Afterwards destroying a window touches no child.
struct WindowsEmptiedFirst {
    ~WindowsEmptiedFirst() {
        goto_window.destroy();
        enchant_window.destroy();
        main_window.destroy();
    }
};

ZQ_INIT_EDITOR WindowsEmptiedFirst windows_emptied_first;

} // namespace
