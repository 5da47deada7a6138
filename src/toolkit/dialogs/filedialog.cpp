// The file dialog's logic (FILEDIAG_TYPE): the drive list, the list of subdirectories and
// matching files, what Ok, Enter or a chosen entry do with the typed name, and the modal
// loop, which walks the real current drive and directory and puts the former ones back.
#include "toolkit/dialogs/filedialog.h"

#include <algorithm>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/dbllist.h"
#include "foundation/fileutil.h"
#include "foundation/genutil.h"
#include "input/keyboard.h"
#include "platform/machine/dos.h"
#include "toolkit/dialogs/dialog_parts.h"

namespace {

// Room for the current directory as the system spells it, however deep it lies; only
// what is handed back to the caller is held to kFileDialogDirChars.
constexpr int kPathBytes = 4096;
constexpr int kMaxDrives = 26; // A: to Z:

// The current directory, or an empty text when the system cannot say.
void read_current_dir(char* buffer, int size) {
    if (!platform::dos_getcwd(buffer, size)) buffer[0] = 0;
}

// Whether the current directory is another than `before`. Going up from the root
// succeeds and stays at the root; that is no change and must not refill the list.
bool left_directory(const char* before) {
    char now[kPathBytes];
    read_current_dir(now, sizeof now);
    return std::strcmp(now, before) != 0;
}

bool blank(const char* text) {
    for (; *text; ++text) {
        if (*text != ' ') return false;
    }
    return true;
}

// Inserts `name` into `names` in byte order.
void insert_sorted(DBLLIST& names, const char* name) {
    const unsigned size = unsigned(std::strlen(name)) + 1;
    for (void* body = names.goto_head(); body; body = names.next()) {
        if (std::strcmp(static_cast<const char*>(body), name) >= 0) break;
    }
    names.add_current(name, size); // off the end it appends
}

// The drive and directory current when the dialog opened; they are made current again
// on every way out of it.
class KeepCurrentDirectory {
  public:
    KeepCurrentDirectory() : drive_(platform::getdisk()) {
        have_dir_ = platform::dos_getcwd(dir_, sizeof dir_);
    }
    ~KeepCurrentDirectory() { restore(); }
    KeepCurrentDirectory(const KeepCurrentDirectory&) = delete;
    KeepCurrentDirectory& operator=(const KeepCurrentDirectory&) = delete;

    void restore() {
        platform::setdisk(drive_);
        if (have_dir_ && platform::dos_chdir(dir_) != 0)
            write_log_entry("File dialog: could not return to directory '%s'", dir_);
    }

  private:
    int drive_;
    bool have_dir_ = false;
    char dir_[kPathBytes];
};

} // namespace

FILEDIAG_TYPE::~FILEDIAG_TYPE() {
    destroy();
    delete_parts(window, ok_button, cancel_button, file_list, drive_list, name_field, path_field);
}

int16_t FILEDIAG_TYPE::move(int16_t new_x, int16_t new_y) {
    if (!window) return 0;
    const int16_t moved = window->move(new_x, new_y);
    x = window->x;
    y = window->y;
    return moved;
}

void FILEDIAG_TYPE::destroy() {
    if (file_list) file_list->destroy();
    if (drive_list) drive_list->destroy();
}

void FILEDIAG_TYPE::find_drives() {
    if (!drive_list) return;
    drive_list->destroy();
    const int remembered = platform::getdisk();
    int drives = platform::setdisk(remembered);
    if (drives > kMaxDrives) drives = kMaxDrives;
    for (int i = 0; i < drives; ++i) {
        platform::setdisk(i);
        if (platform::getdisk() != i) continue; // a letter the system does not take
        const char entry[3] = {char('A' + i), ':', 0};
        drive_list->add_tail(entry);
    }
    platform::setdisk(remembered);
    if (drive_list->count() > 0) drive_list->selected = drive_list->top = 0;
}

// Names longer than the name entry holds are left out: choosing one would hand back a
// cut name, which names another file or none.
void FILEDIAG_TYPE::find_files(const char* mask) {
    if (!file_list) return;
    file_list->destroy();
    platform::ffblk found;
    char entry[kFileDialogNameBytes + 1];

    if (mask) {
        for (int r = platform::findfirst(mask, &found, 0); r == 0; r = platform::findnext(&found)) {
            const std::size_t length = std::strlen(found.ff_name);
            if (length > std::size_t(kFileDialogNameChars)) continue;
            for (std::size_t i = 0; i <= length; ++i)
                entry[i] = lower_ascii(found.ff_name[i]);
            file_list->add_sort(entry);
        }
    }

    // Subdirectories go in front of the files, in the order of their names.
    DBLLIST dirs;
    for (int r = platform::findfirst("*.*", &found, platform::FA_DIREC); r == 0;
         r = platform::findnext(&found)) {
        if (found.ff_attrib != platform::FA_DIREC) continue;
        if (!std::strcmp(found.ff_name, ".") || !std::strcmp(found.ff_name, "..")) continue;
        const std::size_t length = std::strlen(found.ff_name);
        if (length + 1 > std::size_t(kFileDialogNameChars)) continue; // "\NAME" must fit
        entry[0] = '\\';
        for (std::size_t i = 0; i <= length; ++i)
            entry[i + 1] = upper_ascii(found.ff_name[i]);
        insert_sorted(dirs, entry);
    }
    platform::dos_findclose(&found);
    for (void* body = dirs.goto_tail(); body; body = dirs.prev())
        file_list->add_head(static_cast<const char*>(body));

    file_list->selected = -1;
    file_list->top = 0;
    file_list->add_head("\\..");
}

bool FILEDIAG_TYPE::confirm(char* current_dir, int size, bool& refresh) {
    const char* typed = name_field->text ? name_field->text : "";
    bool entered = false;
    bool chosen = false;
    if (iswildcard(typed)) {
        find_files(typed);
        file_list->draw();
        read_current_dir(current_dir, size);
        refresh = true;
    } else if (typed[0] == '\\') {
        entered = platform::dos_chdir(typed + 1) == 0 && left_directory(current_dir);
    } else if (blank(typed)) {
        // Nothing typed is nothing chosen.
    } else if (platform::dos_chdir(typed) == 0) {
        entered = left_directory(current_dir); // the name was a directory
    } else if (std::strlen(current_dir) > std::size_t(kFileDialogDirChars)) {
        write_log_entry("File dialog: the directory '%s' is too long to hand back", current_dir);
    } else {
        chosen = true;
    }
    if (entered) {
        find_files("*.*");
        file_list->draw();
        read_current_dir(current_dir, size);
        refresh = true;
    }
    name_field->draw();
    return chosen;
}

boolean FILEDIAG_TYPE::open(char* name, const char* mask, char* dir, int16_t at_x, int16_t at_y) {
    if (!window || !name_field || !path_field || !file_list || !drive_list || !ok_button ||
        !cancel_button)
        return 0;
    KeepCurrentDirectory keep;

    // The window saves the screen anew where it appears now.
    std::free(window->back_buffer);
    window->back_buffer = nullptr;
    window->saved_width = window->saved_height = 0;
    window->visible = 0;
    move(at_x, at_y);
    window->visible = 1;

    char first_name[102];
    std::snprintf(first_name, sizeof first_name, "%s", name ? name : "");

    if (dir && dir[0]) {
        platform::dos_chdir(dir);
        if (dir[1] == ':') platform::setdisk(lower_ascii(dir[0]) - 'a');
    }
    char current[kPathBytes];
    read_current_dir(current, sizeof current);

    window->focus = -1;
    name_field->change_text(first_name);
    find_drives();
    find_files(mask);
    window->get_back();
    window->draw();

    boolean result = 0;
    bool refresh = true;
    for (;;) {
        if (refresh) {
            refresh = false;
            path_field->change_text(current);
            path_field->draw();
        }
        const GUI_RETURN r = dialog_turn(window);
        if (r.event == GUI_ACTIVATE) {
            if (r.index == cancel_index) break;
            if (r.index == drives_index) {
                const char* drive = drive_list->get_name();
                if (drive) platform::setdisk(upper_ascii(drive[0]) - 'A');
                find_files(name_field->text);
                file_list->draw();
                read_current_dir(current, sizeof current);
                refresh = true;
            } else if (r.index == ok_index || r.index == name_index || r.index == files_index) {
                // A choice in the list is about the chosen entry. After a refill the
                // list has "\.." selected while the entry still shows the old text.
                if (r.index == files_index && file_list->selected >= 0) {
                    name_field->change_text(file_list->get_name());
                }
                if (confirm(current, sizeof current, refresh)) {
                    result = 1;
                    break;
                }
            }
        } else if (r.event == GUI_CHANGED && r.index == files_index) {
            // The name entry follows the file list's selection.
            if (file_list->selected >= 0) {
                name_field->change_text(file_list->get_name());
                name_field->draw();
            }
        }
        if (keyboard.get_esc_state()) break;
    }

    // The next open sets the window's focus to none directly; no part may still think it
    // has the focus then (a list would paint its selection in the focus colours).
    window->change_focus(-1);
    window->put_back();
    spend_modal_input();
    keep.restore();
    if (result) {
        if (name)
            std::snprintf(name, kFileDialogNameBytes, "%s",
                          name_field->text ? name_field->text : "");
        if (dir) {
            // A longer path was refused above; the copy is bounded all the same.
            const std::size_t n = std::min(std::strlen(current), std::size_t(kFileDialogDirChars));
            std::memcpy(dir, current, n);
            dir[n] = 0;
        }
    }
    destroy();
    return result;
}
