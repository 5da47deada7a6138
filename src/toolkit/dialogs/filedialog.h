// The file dialog: a name entry, the current directory, a list of subdirectories and
// matching files, a list of drives, Ok and Cancel. It really changes the current drive
// and directory while the user walks about, and puts the former ones back when it closes.
#pragma once

#include <cstdint>

#include "toolkit/base/gui_base.h"
#include "toolkit/widgets/button.h"
#include "toolkit/widgets/listbox.h"
#include "toolkit/widgets/textfield.h"
#include "toolkit/widgets/window.h"

// The caller's directory buffer holds this many characters and the terminator.
constexpr int kFileDialogDirChars = 100;
// The chosen name holds at most this many characters (the name entry's capacity).
constexpr int kFileDialogNameChars = 15;
// The chosen name with its terminator, which is also the name entry's width: a text field
// keeps one character fewer than its width.
constexpr int kFileDialogNameBytes = kFileDialogNameChars + 1;

class FILEDIAG_TYPE : public BASE_GUI {
  public:
    BUTTON_TYPE* ok_button = nullptr; // the parts are owned
    BUTTON_TYPE* cancel_button = nullptr;
    TEXT_FIELD* name_field = nullptr;
    TEXT_FIELD* path_field = nullptr; // disabled; shows the current directory
    LIST_TYPE* file_list = nullptr;
    LIST_TYPE* drive_list = nullptr;
    WINDOW_TYPE* window = nullptr;
    int16_t ok_index = -1;
    int16_t cancel_index = -1;
    int16_t name_index = -1;
    int16_t files_index = -1;
    int16_t drives_index = -1;

    FILEDIAG_TYPE() = default;
    ~FILEDIAG_TYPE();
    FILEDIAG_TYPE(const FILEDIAG_TYPE&) = delete;
    FILEDIAG_TYPE& operator=(const FILEDIAG_TYPE&) = delete;

    // Moves the window (clamped to the screen) and takes its resulting place.
    int16_t move(int16_t x, int16_t y) override;

    // Empties both lists.
    virtual void destroy();
    // "\..", the subdirectories as "\NAME", then the files matching `mask` in small
    // letters, sorted; "\.." is selected.
    virtual void find_files(const char* mask);
    // One "C:" entry for every drive the system accepts.
    virtual void find_drives();
    // Runs the dialog with the window's corner at (x, y). `name` gives the first text of
    // the name entry and receives the chosen name (16 bytes are enough); `dir` gives the
    // directory to start in and receives the one the choice was made in (it must hold
    // kFileDialogDirChars + 1 bytes). 1 when a name was confirmed, 0 when cancelled; on
    // 0 neither buffer changes. The current drive and directory are those of before.
    virtual boolean open(char* name, const char* mask, char* dir, int16_t x, int16_t y);

  private:
    // What Ok, Enter in the name entry or a chosen entry do with the name entry's text:
    // true when the dialog ends with that name chosen.
    bool confirm(char* current_dir, int size, bool& refresh);
};
