// The editor: the program's entry and shutdown, the form that shows one record of
// MAGIC.DEF, the main loop with its six commands, and the enchantment picker.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dagfile/dagfile.h"
#include "foundation/boolean.h"
#include "foundation/genutil.h"
#include "interchange/table_file.h"
#include "toolkit/guitext.h"

// ---- Fixed texts ------------------------------------------------------------------------

extern const char* const zarquel_title;  // "Zarquel v0.0b", the main window's title
extern const char* const zarquel_credit; // follows "Finished <title>: " in the report
extern const char* magicdef_path;        // "arena2\magic.def" under the current directory, or the
                                         // file named on the command line
extern const char* const log_name;       // "zarquel.log"

constexpr int ZQ_ENCHANTMENTS = MAGICDEF_ENCHANTMENTS;
// The Name field keeps every character a stored name can have (32, with no terminator
// in the file), so that no name is ever shown or written back cut.
constexpr int16_t ZQ_NAME_WIDTH = MAGICDEF_NAME_SIZE + 1;

// ---- State --------------------------------------------------------------------------------

extern int16_t done;           // set by the exit command
extern int16_t redraw;         // asks the main loop to repaint the form's fields
extern int16_t current_record; // the record shown; -1 when there is none

extern uint16_t enchant_values[ZQ_ENCHANTMENTS]; // working copy of the shown slots
extern int16_t enchant_index[ZQ_ENCHANTMENTS];   // main_window's index of each "Change"
extern int16_t item_group;                       // the shown record's stored item type
extern int16_t item_subgroup;
extern int16_t enchantlist_index, ok_index, cancel_index;

// ---- The table and the widgets, in the order they are built --------------------------

extern MAGICDEF_TYPE deffile;
// The file as this editor loaded or last saved it, byte for byte: a save asks first when
// another program has written the file since.
extern KnownFile magicdef_on_disk;
// How that file is laid out (a MAGIC.DEF, or the engine's JSON with its byte order mark and
// line ends), so that a save writes it back alike; a MAGIC.DEF until a JSON is loaded.
extern TableLayout deffile_layout;

// Loads `deffile` from `filename` in either form, told by content as the commands tell
// it: a MAGIC.DEF by the table's own `load`, the engine's JSON as the commands read it,
// its bytes kept for the first save's backup alike. False with the reason, and for a
// JSON refused where it was refused ("5:1"), when it does not load.
bool load_deffile(const char* filename, std::string& refused_at, std::string& reason);
// Saves `deffile` to magicdef_path in the form and layout it was loaded in, with the same
// backups and the same safe replacement; `written` is what the file then holds. False
// with the module's code and reason.
bool save_deffile(std::vector<uint8_t>& written);

// The form's drop-downs: while one is open, the status row shows the codes of the entry
// its list highlights.
class FORM_DRAGLIST : public DRAGLIST_TEXT {
  public:
    int16_t process_keys() override;
    int16_t do_draglist() override;
};

extern WINDOW_TEXT main_window;
extern BUTTON_TEXT save_button, exit_button, next_button, prev_button, add_button, del_button;
extern TEXT_FIELD_TEXT name;
extern FORM_DRAGLIST type, material, magic_type;
extern LABEL_TEXT enchant_label;
extern TEXT_FIELD_TEXT enchant[ZQ_ENCHANTMENTS];
extern BUTTON_TEXT enchant_but[ZQ_ENCHANTMENTS];
extern TEXT_FIELD_TEXT usage, unknown1;
extern LABEL_TEXT index_label;

extern WINDOW_TEXT enchant_window;
extern TEXT_FIELD_TEXT enchant_label2;
extern BUTTON_TEXT ok, cancel;
extern LIST_TEXT enchant_list;

extern WINDOW_TEXT goto_window;
extern LIST_TEXT goto_list;
extern BUTTON_TEXT goto_ok, goto_cancel;
extern int16_t gotolist_index, goto_ok_index, goto_cancel_index;

// The records deleted this run, the newest last, each as a DELETED_RECORD.
struct DELETED_RECORD {
    int16_t position;
    MAGICDEF_RECORD record; // as it was, the form's edits in
};
extern DBLLIST deleted_records;

// ---- The form -------------------------------------------------------------------------

// Places the widgets, fills the lists, switches to 50 rows and hides the cursor. Once.
void zarquel_init();
// Shows deffile.records[current_record]; an empty form when there is no such record.
void post_values();
// Writes the form back into that record. What the user did not change stays as stored,
// byte for byte, even where the form cannot show the stored value.
void get_values();
// Selects the entry of the type list whose value is `value` (0 when there is none).
void set_typelist(const int16_t value);

// After a drop-down has closed without a choice, its list still highlights where the
// user last moved to; this puts the highlight back on the entry the field shows, so
// that what is saved is what the form shows. Called after every turn of main_window.
void settle_choices();

// ---- The status row ---------------------------------------------------------------------

// The free row under "Record n of m", inside the frame: the codes of the shown record as
// the form would store it (item group and subgroup, magic type, material, the ten slots),
// and a mark while that record or the table differs from the file as loaded or last
// saved. While a drop-down list or the picker is open, the highlighted entry's codes
// stand in the place of the codes it would replace.
constexpr int ZQ_STATUS_ROW = 47;
void draw_status_row();
// The table as it is now is the one the mark compares with: after a load and a save.
void remember_saved_table();
// Whether the table, with the form's edits of the shown record, differs from that one.
bool table_modified();
// The slot whose "Change" opened the picker; -1 while the picker is not open for a slot.
extern int16_t picker_slot;

// A number typed into Uses or Unknown is read by the foundation's read_number, the rule
// the commands read numbers by as well.

// ---- The main loop and the commands ----------------------------------------------------

int16_t menu_exit();
int16_t menu_save();
int16_t menu_next();
int16_t menu_prev();
int16_t menu_add();
int16_t menu_del();
// Brings back the record deleted last, at its old place, and shows it; without a delete
// to take back, nothing happens.
int16_t menu_undelete();

// Before the first turn: when the file holds bytes a save does not write back (bytes after
// the last record, count bytes beyond the two read), shows the form and a message box of
// our own that says so.
void warn_of_what_a_save_drops();
// One turn of the main loop (redraw, devices, the window's turn, the picker, the keys).
GUI_RETURN main_turn();
// Turns until `done` is set.
void main_loop();

// ---- The enchantment picker -------------------------------------------------------------

// Lets the user pick an enchantment; `value` and the result carry the type in the low and
// the subtype in the high 16 bits. Cancel returns `value`. The screen is left as found.
int32_t edit_enchantment(const int32_t value);

// ---- Going to a record ------------------------------------------------------------------

// Lets the user pick a record from the list of all of them ("n  name", in file order),
// with find by typing on the names. Enter, a double click or "Ok" shows the one picked as
// a step to another record does; Escape or "Cancel" leaves the shown record. Nothing
// happens on an empty table. The screen is left as found.
void go_to_record();
// The record's number before its name in that list, "%3d" and two blanks.
constexpr int16_t ZQ_GOTO_NUMBER_WIDTH = 5;

// ---- Entry and shutdown -----------------------------------------------------------------

// The whole program; returns the exit status: 1 after a normal run, 0 when the file
// could not be loaded. Without `path` it opens magicdef_path under the current directory
// and says where the program must be started when the file is not there; with it, that
// file, and a failure names it and its reason in one line on standard error.
int zarquel_main(const char* path = nullptr);
// Leaves 50 rows, frees the records and prints the finishing report on the normal
// screen. The entry calls it after the main loop; an interrupting signal, through the
// quit handler, on the way to exit(1).
void finish_program();
// The free-memory figure taken at the start, for the report.
extern int32_t initial_memory;
