// The main loop and the six commands. Every command but exit first writes the form back
// into the record, so that nothing typed is lost when the record or the table changes.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "dagfile/dagfile.h"
#include "foundation/host_file.h"
#include "foundation/quote.h"
#include "input/keyboard.h"
#include "input/mouse.h"
#include "platform/machine/video.h"
#include "editor/zarquel.h"

namespace {

const char* module_message() {
    return df_err_code >= 0 && df_err_code < DF_ERR_COUNT ? df_err_msg[df_err_code]
                                                          : "Unknown error";
}

// The widgets the loop repaints; the buttons and the frame stay as they are.
void redraw_fields() {
    platform::set_cursor_visible(false);
    index_label.draw();
    // Whatever had the focus is told, so that no button keeps the white caption of a
    // focus it no longer has.
    main_window.change_focus(-1);
    main_window.focus = -1;
    name.draw();
    type.draw();
    magic_type.draw();
    usage.draw();
    unknown1.draw();
    material.draw();
    for (TEXT_FIELD_TEXT& field : enchant)
        field.draw();
}

void change_enchantment(const int i) {
    main_window.change_focus(-1);
    main_window.focus = -1;
    platform::set_cursor_visible(false);
    picker_slot = int16_t(i);
    const int32_t chosen = edit_enchantment(magicdef_slot_to_pair(enchant_values[i]));
    picker_slot = -1;
    enchant_values[i] = magicdef_pair_to_slot(chosen);
    enchant[i].change_text(enchantment_row_name(find_enchantment(chosen)));
    redraw = 1;
}

void show(const int16_t record) {
    get_values();
    current_record = record;
    post_values();
    redraw = 1;
}

} // namespace

int16_t menu_exit() {
    done = 1;
    return 1;
}

namespace {

// "File Error" for a save that did not happen: the module's message, and below it the
// reason the system gave, where it gave one.
void say_the_save_failed() {
    if (*df_error_reason() == '\0')
        error_window("File Error", "Couldn't save DEF file!\n   %s", module_message());
    else
        error_window("File Error", "Couldn't save DEF file!\n   %s\n   %s", module_message(),
                     df_error_reason());
}

// The file's own name in a message: MAGIC.DEF for the game's file whatever its case,
// else the name the file has, cut short where it would not fit a dialog's line.
std::string file_label() {
    const std::string host = host_path(magicdef_path);
    const std::string base = host.substr(host.rfind('/') + 1);
    std::string lower;
    for (const char ch : base)
        lower += lower_ascii(ch);
    return lower == "magic.def" ? "MAGIC.DEF" : quote_value(base);
}

// Another program's save since this editor loaded or last saved the file is replaced
// only when the user says so, and is then kept as the backup, so that no saved version
// is lost. False when the save is not to go on.
bool settle_another_programs_save() {
    if (!magicdef_on_disk.changed_on_disk(magicdef_path)) return true;
    // The sentence on a line of its own, and the name too where it is long: a line of the
    // box takes 70 characters at most on the 80 columns.
    const std::string name = file_label();
    const char* const changed = "was changed by another program since it was loaded.";
    const bool one_line = name.size() + 1 + std::strlen(changed) <= 70;
    if (!confirm_window("File Changed", "%s%s%s\nReplace it?", name.c_str(), one_line ? " " : "\n",
                        changed))
        return false;
    if (deffile.keep_backup_of(magicdef_path)) return true;
    say_the_save_failed();
    return false;
}

} // namespace

int16_t menu_save() {
    get_values();
    if (!settle_another_programs_save()) return 1;
    // What the file holds after the save, for the next one to compare with.
    std::vector<uint8_t> written;
    if (save_deffile(written)) {
        magicdef_on_disk.remember(written);
        remember_saved_table();
        draw_status_row();
        msg_window("File Saved", "File MAGIC.DEF was successfully saved");
        // Only the log would know otherwise.
        const MagicDefBackups& kept = deffile.last_backups();
        if (kept.due && kept.backup.empty())
            msg_window("No Backup", "MAGIC.DEF was saved without a backup:\n   %s",
                       kept.no_backup.empty() ? "none could be kept" : kept.no_backup.c_str());
    } else {
        say_the_save_failed();
    }
    return 1;
}

int16_t menu_next() {
    get_values();
    ++current_record;
    if (current_record >= deffile.num_records) current_record = 0;
    post_values();
    redraw = 1;
    return 1;
}

int16_t menu_prev() {
    get_values();
    --current_record;
    if (current_record < 0) current_record = int16_t(deffile.num_records - 1);
    post_values();
    redraw = 1;
    return 1;
}

int16_t menu_add() {
    get_values();
    if (deffile.add_record(deffile.num_records)) {
        current_record = int16_t(deffile.num_records - 1);
    } else {
        error_window("Record Error", "Couldn't add new record!\n   %s", module_message());
    }
    post_values();
    redraw = 1;
    return 1;
}

int16_t menu_del() {
    get_values();
    DELETED_RECORD deleted{current_record, {}};
    const bool exists = current_record >= 0 && current_record < deffile.num_records &&
                        current_record < MAGICDEF_SLOTS && deffile.records[current_record];
    if (exists) deleted.record = *deffile.records[current_record];
    if (deffile.del_record(current_record)) {
        if (exists) deleted_records.add_tail(&deleted, sizeof deleted);
        if (current_record >= deffile.num_records) --current_record;
    } else {
        error_window("Record Error", "Couldn't delete record!\n   %s", module_message());
    }
    post_values();
    redraw = 1;
    return 1;
}

int16_t menu_undelete() {
    if (deleted_records.goto_tail() == nullptr) return 1;
    get_values();
    DELETED_RECORD deleted;
    std::memcpy(&deleted, deleted_records.tail->body, sizeof deleted);
    // Deletes are taken back newest first, so the place is there again; a table that
    // shrank below it since takes the record at its end.
    const int16_t position = std::min(deleted.position, deffile.num_records);
    // A record that was there may come back into every slot a file can fill, one more than
    // Add gives: a loaded table of 256 gets its deleted record back.
    if (deffile.insert_record(position, deleted.record)) {
        deleted_records.goto_tail();
        deleted_records.delete_entry();
        current_record = position;
    } else {
        error_window("Record Error", "Couldn't bring back the deleted record!\n   %s",
                     module_message());
    }
    post_values();
    redraw = 1;
    return 1;
}

void warn_of_what_a_save_drops() {
    const uint64_t trailing = deffile.loaded_bytes_after_records();
    const bool count_bytes = deffile.loaded_count_has_extra_bytes();
    if (trailing == 0 && !count_bytes) return;
    // The form shows first, so the box stands over the file it speaks of.
    redraw = 0;
    redraw_fields();
    draw_status_row();
    char text[320] = "";
    int used = 0;
    if (trailing > 0)
        used = std::snprintf(text, sizeof text,
                             "MAGIC.DEF holds %llu bytes after its %d records,\n"
                             "which a save does not write back.\n",
                             static_cast<unsigned long long>(trailing), deffile.num_records);
    if (count_bytes && used >= 0 && std::size_t(used) < sizeof text)
        std::snprintf(text + used, sizeof text - std::size_t(used),
                      "The record count of MAGIC.DEF has bytes beyond the two\n"
                      "the editor reads, which a save writes as zeros.\n");
    msg_window("File Warning", "%sThe first save keeps the whole file in MAGIC.DEF.bak.", text);
    redraw = 1;
}

GUI_RETURN main_turn() {
    // The status row shows what the turns before left; a turn that took no key and no
    // click changed nothing it shows, so the next one need not work it out again.
    static bool status_due = true;
    if (redraw) {
        redraw = 0;
        redraw_fields();
        status_due = true;
    }
    if (status_due) draw_status_row();

    keyboard.check();
    mouse.check(0);
    status_due =
        keyboard.key_code != 0 || keyboard.key_char != 0 || mouse.last_event != kMouseNoEvent;

    const GUI_RETURN result = main_window.event_loop();
    settle_choices();

    if (result.event == GUI_ACTIVATE) {
        for (int i = 0; i < ZQ_ENCHANTMENTS; ++i) {
            if (enchant_index[i] == result.index) {
                change_enchantment(i);
                break;
            }
        }
    }

    // Ctrl+Q and Ctrl+S leave and save where a terminal keeps Alt for itself.
    const int16_t control = keyboard.key_code == 0 ? keyboard.key_char : 0;
    if (keyboard.get_alt_key(kAltX) || control == kCtrlQ) {
        menu_exit();
    } else if (keyboard.get_alt_key(kAltS) || control == kCtrlS) {
        menu_save();
    } else if (keyboard.get_pgup_state()) {
        menu_next();
    } else if (keyboard.get_pgdn_state()) {
        menu_prev();
    } else if (keyboard.get_home_state()) {
        if (deffile.num_records >= 1) show(0);
    } else if (keyboard.get_end_state()) {
        show(int16_t(deffile.num_records - 1));
    } else if (control == kCtrlG) {
        go_to_record();
    } else if (control == kCtrlZ) {
        menu_undelete();
    }
    return result;
}

void main_loop() {
    while (!done)
        main_turn();
}
