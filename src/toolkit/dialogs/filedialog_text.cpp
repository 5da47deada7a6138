// The text-mode file dialog (FILE_TEXT): the parts it makes, in their colours and places,
// and the function that centres and runs it.
#include "toolkit/dialogs/filedialog_text.h"

#include "foundation/genutil.h"
#include "toolkit/dialogs/dialog_parts.h"
#include "toolkit/widgets/listbox_text.h"
#include "toolkit/widgets/textfield_text.h"
#include "toolkit/widgets/window_text.h"

FILE_TEXT::FILE_TEXT() {
    ok_button = dialog_button("FILE_TEXT::FILE_TEXT() - *ok_button (%d)", 8, "Ok");
    cancel_button = dialog_button("FILE_TEXT::FILE_TEXT() - *cancel_button (%d)", 8, "Cancel");
    name_field = create_object<TEXT_FIELD_TEXT>("FILE_TEXT::FILE_TEXT() - *name_field (%d)",
                                                int16_t(kFileDialogNameBytes), "", alttext_colors);
    file_list = create_object<LIST_TEXT>("FILE_TEXT::FILE_TEXT() - *file_list (%d)", int16_t(15),
                                         int16_t(10), list_colors);
    drive_list = create_object<LIST_TEXT>("FILE_TEXT::FILE_TEXT() - *drive_list (%d)", int16_t(5),
                                          int16_t(5), list_colors);
    window =
        create_object<WINDOW_TEXT>("FILE_TEXT::FILE_TEXT() - *window (%d)", int16_t(1), int16_t(1),
                                   int16_t(30), int16_t(18), "Load", altdef_colors);
    auto* path = create_object<TEXT_FIELD_TEXT>("FILE_TEXT::FILE_TEXT() - *path_field (%d)",
                                                int16_t(24), "", gray_colors);
    path->enabled = 0;
    path->text_fore = 8; // dark grey: it shows, it does not take input
    path_field = path;

    name_index = window->open(3, 2, name_field);
    ok_index = window->open(19, 5, ok_button);
    cancel_index = window->open(19, 7, cancel_button);
    files_index = window->open(2, 6, file_list);
    drives_index = window->open(21, 11, drive_list);
    window->open(3, 3, path_field);
}

// ---- file_window ---------------------------------------------------------------------------

boolean file_window(char* name, char* dir, const char* mask, const char* title,
                    const char* ok_text) {
    FILE_TEXT dialog;
    dialog.window->change_title(title);
    dialog.ok_button->change_text(ok_text);
    const int16_t at_x = int16_t((get_screenwidth() - dialog.window->width) / 2);
    const int16_t at_y = int16_t((get_screenheight() - dialog.window->height) / 2);
    return dialog.open(name, mask, dir, at_x, at_y);
}
