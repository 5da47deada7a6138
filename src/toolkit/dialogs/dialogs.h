// The standard modal dialogs: a message box with Ok, a yes/no prompt and a one-line input
// box, and the functions that size, centre and run them for a formatted message.
#pragma once

#include <cstdint>

#include "foundation/format.h"
#include "toolkit/base/gui_base.h"
#include "toolkit/widgets/button.h"
#include "toolkit/widgets/label.h"
#include "toolkit/widgets/textfield.h"
#include "toolkit/widgets/window.h"

// The dialogs format their message into a buffer of this size; longer text is cut.
constexpr int kDialogMessageSize = 256;

// A message box: shows the message and waits for Ok, Enter or Escape.
class MESSAGE_TYPE : public BASE_GUI {
  public:
    WINDOW_TYPE* window = nullptr; // the parts are owned
    LABEL_TYPE* label = nullptr;
    BUTTON_TYPE* button = nullptr;
    int16_t button_index = -1;

    MESSAGE_TYPE() = default;
    ~MESSAGE_TYPE();
    MESSAGE_TYPE(const MESSAGE_TYPE&) = delete;
    MESSAGE_TYPE& operator=(const MESSAGE_TYPE&) = delete;

    void destroy();
    virtual void open(int16_t x, int16_t y, const char* title, const char* format, ...)
        ZQ_PRINTF(5, 6);
};

// A yes/no prompt: its buttons or y and n answer it.
class PROMPT_TYPE : public BASE_GUI {
  public:
    WINDOW_TYPE* window = nullptr;
    LABEL_TYPE* label = nullptr;
    BUTTON_TYPE* yes_button = nullptr;
    BUTTON_TYPE* no_button = nullptr;
    int16_t yes_index = -1;
    int16_t no_index = -1;

    PROMPT_TYPE() = default;
    ~PROMPT_TYPE();
    PROMPT_TYPE(const PROMPT_TYPE&) = delete;
    PROMPT_TYPE& operator=(const PROMPT_TYPE&) = delete;

    void destroy();
    // 1 for yes, 0 for no.
    virtual boolean open(int16_t x, int16_t y, const char* title, const char* format, ...)
        ZQ_PRINTF(5, 6);
};

// A one-line input box with Ok and Cancel.
class INPUT_TYPE : public BASE_GUI {
  public:
    WINDOW_TYPE* window = nullptr;
    LABEL_TYPE* label = nullptr;
    BUTTON_TYPE* ok_button = nullptr;
    BUTTON_TYPE* cancel_button = nullptr;
    TEXT_FIELD* field = nullptr;
    int16_t ok_index = -1;
    int16_t cancel_index = -1;
    int16_t field_index = -1;

    INPUT_TYPE() = default;
    ~INPUT_TYPE();
    INPUT_TYPE(const INPUT_TYPE&) = delete;
    INPUT_TYPE& operator=(const INPUT_TYPE&) = delete;

    void destroy();
    // `buffer` holds the initial text and, when the input is accepted (result 1), the
    // answer; it has room for `max` bytes.
    virtual boolean open(int16_t x, int16_t y, const char* title, char* buffer, int16_t max,
                         const char* format, ...) ZQ_PRINTF(7, 8);
};
