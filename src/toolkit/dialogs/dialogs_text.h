// The text-mode standard dialogs of dialogs.h, and the functions that size, centre and run them.
#pragma once

#include <cstdint>

#include "foundation/format.h"
#include "toolkit/base/screen.h"
#include "toolkit/dialogs/dialogs.h"

class MESSAGE_TEXT : public MESSAGE_TYPE {
  public:
    MESSAGE_TEXT();
};

class PROMPT_TEXT : public PROMPT_TYPE {
  public:
    PROMPT_TEXT();
};

class INPUT_TEXT : public INPUT_TYPE {
  public:
    INPUT_TEXT();
};

void msg_window(const char* title, const char* format, ...) ZQ_PRINTF(2, 3);
void error_window(const char* title, const char* format, ...) ZQ_PRINTF(2, 3);
boolean prompt_window(const char* title, const char* format, ...) ZQ_PRINTF(2, 3);
// The prompt of prompt_window for a step that cannot be taken back, whose answer is no
// unless the user says yes: No has the focus, so Enter answers no, and so does Escape;
// yes is its button (a click, or Tab to it and Enter) or y. 1 for yes, 0 for no.
boolean confirm_window(const char* title, const char* format, ...) ZQ_PRINTF(2, 3);
boolean input_window(char* buffer, int16_t max, const char* title, const char* format, ...)
    ZQ_PRINTF(4, 5);
