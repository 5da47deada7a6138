// The text-mode file dialog of filedialog.h, and the function that centres and runs it.
#pragma once

#include <cstdint>

#include "toolkit/base/screen.h"
#include "toolkit/dialogs/filedialog.h"

class FILE_TEXT : public FILEDIAG_TYPE {
  public:
    FILE_TEXT();
};

// Centres a file dialog with the given title and Ok caption on the screen and runs it.
boolean file_window(char* name, char* dir, const char* mask, const char* title,
                    const char* ok_text);
