// The text-mode standard dialogs (MESSAGE_TEXT, PROMPT_TEXT, INPUT_TEXT): the parts each
// makes, in its colours and places, and the functions that size, centre and run them for
// a formatted message.
#include "toolkit/dialogs/dialogs_text.h"

#include <cstring>

#include "foundation/genutil.h"
#include "input/keyboard.h"
#include "toolkit/base/gui_base.h"
#include "toolkit/dialogs/dialog_parts.h"
#include "toolkit/widgets/label_text.h"
#include "toolkit/widgets/textfield_text.h"
#include "toolkit/widgets/window_text.h"

namespace {

// The width the message needs: its widest line and a blank on either side.
int16_t message_width(const char* message, int least) {
    return clamp16(w_strlen(message) + 2, least, 78);
}

} // namespace

// ---- Message box ----------------------------------------------------------------------

MESSAGE_TEXT::MESSAGE_TEXT() {
    button = dialog_button("MESSAGE_TEXT::MESSAGE_TEXT() - *button (%d)", 8, "Ok");
    window = create_object<WINDOW_TEXT>("MESSAGE_TEXT::MESSAGE_TEXT() - *window (%d)", int16_t(1),
                                        int16_t(1), int16_t(40), int16_t(7), "", altdef_colors);
    label =
        create_object<LABEL_TEXT>("MESSAGE_TEXT::MESSAGE_TEXT() - *label (%d)", "", gray_colors);
    button_index = window->open(20, 4, button);
    window->open(10, 2, label);
}

// ---- Prompt ---------------------------------------------------------------------------

PROMPT_TEXT::PROMPT_TEXT() {
    yes_button = dialog_button("PROMPT_TEXT::PROMPT_TEXT() - *yes_button (%d)", 7, "Yes");
    no_button = dialog_button("PROMPT_TEXT::PROMPT_TEXT() - *no_button (%d)", 6, "No");
    window = create_object<WINDOW_TEXT>("PROMPT_TEXT::PROMPT_TEXT() - *window (%d)", int16_t(1),
                                        int16_t(1), int16_t(40), int16_t(7), "", def_colors);
    label = create_object<LABEL_TEXT>("PROMPT_TEXT::PROMPT_TEXT() - *label (%d)", "", gray_colors);
    yes_index = window->open(12, 5, yes_button);
    no_index = window->open(28, 5, no_button);
    window->open(10, 2, label);
}

// ---- Input box ------------------------------------------------------------------------

INPUT_TEXT::INPUT_TEXT() {
    ok_button = dialog_button("INPUT_TEXT::INPUT_TEXT() - *ok_button (%d)", 8, "Ok");
    cancel_button = dialog_button("INPUT_TEXT::INPUT_TEXT() - *cancel_button (%d)", 8, "Cancel");
    window = create_object<WINDOW_TEXT>(
        "INPUT_TEXT::INPUT_TEXT() - *window (%d)", int16_t(1), int16_t(1), int16_t(40), int16_t(9),
        "", boolean(1), boolean(1), int16_t(7), int16_t(0), int16_t(15), int16_t(1));
    label = create_object<LABEL_TEXT>("INPUT_TEXT::INPUT_TEXT() - *label (%d)", "", gray_colors);
    field = create_object<TEXT_FIELD_TEXT>("INPUT_TEXT::INPUT_TEXT() - *field (%d)", int16_t(15),
                                           "Enter Value:", alttext_colors);
    ok_index = window->open(6, 6, ok_button);
    cancel_index = window->open(16, 6, cancel_button);
    field_index = window->open(28, 4, field);
    window->open(10, 2, label);
}

// ---- The dialog functions -------------------------------------------------------------

namespace {

// Sizes and centres a message box for its message, writing the parts' places directly.
void lay_out(MESSAGE_TYPE& dialog, const char* message) {
    const int screen_height = get_screenheight();
    const int16_t w = message_width(message, 15);
    WINDOW_TYPE& window = *dialog.window;
    window.x = int16_t(39 - w / 2);
    window.width = int16_t(w + 5);
    dialog.label->x = int16_t(window.x + 2);
    dialog.button->x = 37;
    const int16_t lines = clamp16(w_strhgt(message), 0, screen_height - 8);
    window.height = int16_t(lines + 8);
    window.y = int16_t((screen_height - lines - 8) / 2 + 1);
    dialog.label->y = int16_t(window.y + 2);
    dialog.button->y = int16_t(window.y + window.height - 4);
}

} // namespace

void msg_window(const char* title, const char* format, ...) {
    MESSAGE_TEXT dialog;
    char message[kDialogMessageSize];
    ZQ_FORMAT_ARGS(message, format);
    lay_out(dialog, message);
    // Shown as it stands: the message is text now, never a format.
    dialog.open(dialog.window->x, dialog.window->y, title, "%s", message);
}

void error_window(const char* title, const char* format, ...) {
    MESSAGE_TEXT dialog;
    char message[kDialogMessageSize];
    ZQ_FORMAT_ARGS(message, format);
    // MESSAGE_TEXT built these parts as text widgets.
    auto* window = static_cast<WINDOW_TEXT*>(dialog.window);
    window->init(1, 1, 40, 7, "", err_colors);
    window->title_color = 14;
    static_cast<LABEL_TEXT*>(dialog.label)->init("", err_colors);
    static_cast<BUTTON_TEXT*>(dialog.button)->init(8, 1, "Ok", nullptr, nullptr, gray_colors);
    lay_out(dialog, message);
    dialog.open(dialog.window->x, dialog.window->y, title, "%s", message);
}

namespace {

// The prompt's colours, size and place for its message, written into the parts directly.
void lay_out(PROMPT_TEXT& dialog, const char* message) {
    const int screen_height = get_screenheight();
    WINDOW_TYPE& window = *dialog.window;
    window.back_color = 7;
    window.frame_color = 15;
    window.text_color = 0;
    window.title_color = 4;
    dialog.label->fore = 0;
    dialog.label->back = 7;
    // A black caption on a black face: it shows white only on the focused button.
    for (BUTTON_TYPE* button : {dialog.yes_button, dialog.no_button}) {
        button->face_attr = 0x02;
        button->text_attr = 0x00;
        button->border_attr = 0x00;
    }

    // The buttons stand at fixed columns, 32 to 38 and 48 to 54 with their shadows; a
    // narrower window would leave them outside its frame, and on the screen after it closed.
    const int16_t w = message_width(message, 22);
    window.x = int16_t(40 - w / 2);
    window.width = int16_t(w + 5);
    dialog.label->x = int16_t(window.x + 2);
    dialog.yes_button->x = 32;
    dialog.no_button->x = 48;
    const int16_t lines = clamp16(w_strhgt(message), 0, screen_height - 8);
    window.height = int16_t(lines + 8);
    window.y = int16_t((screen_height - lines - 8) / 2 + 1);
    dialog.label->y = int16_t(window.y + 2);
    dialog.yes_button->y = dialog.no_button->y = int16_t(window.y + window.height - 4);
}

} // namespace

boolean prompt_window(const char* title, const char* format, ...) {
    PROMPT_TEXT dialog;
    char message[kDialogMessageSize];
    ZQ_FORMAT_ARGS(message, format);
    lay_out(dialog, message);
    return dialog.open(dialog.window->x, dialog.window->y, title, "%s", message);
}

boolean confirm_window(const char* title, const char* format, ...) {
    PROMPT_TEXT dialog;
    char message[kDialogMessageSize];
    ZQ_FORMAT_ARGS(message, format);
    lay_out(dialog, message);
    WINDOW_TYPE& window = *dialog.window;
    place_message(&window, dialog.label, window.x, window.y, title, message);
    window.draw();
    window.change_focus(dialog.no_index);
    boolean answer = 0;
    for (;;) {
        const GUI_RETURN r = dialog_turn(&window);
        if (r.event == GUI_ACTIVATE &&
            (r.index == dialog.yes_index || r.index == dialog.no_index)) {
            answer = r.index == dialog.yes_index;
            break;
        }
        const char typed = lower_ascii(char(keyboard.key_char & 0xFF));
        if (typed == 'y' || typed == 'n') {
            answer = typed == 'y';
            break;
        }
        // Escape, and Enter once Tab has taken the focus off both buttons.
        if (keyboard.get_esc_state() || keyboard.get_enter_state()) break;
    }
    window.put_back();
    spend_modal_input();
    return answer;
}

boolean input_window(char* buffer, int16_t max, const char* title, const char* format, ...) {
    INPUT_TEXT dialog;
    const int screen_height = get_screenheight();
    char message[kDialogMessageSize];
    ZQ_FORMAT_ARGS(message, format);

    const int title_length = dialog.field->title ? int(std::strlen(dialog.field->title)) : 0;
    int16_t w = message_width(message, 20);
    // The field never shows more than its widest, however large the buffer.
    const int needed = title_length + clamp16(max, 0, TEXT_FIELD::kMaxWidth) + 4;
    if (needed > w) w = int16_t(needed);

    WINDOW_TYPE& window = *dialog.window;
    window.x = int16_t(40 - w / 2);
    window.width = int16_t(w + 5);
    dialog.label->x = int16_t(window.x + 2);
    dialog.ok_button->x = 32;
    dialog.cancel_button->x = 45;
    dialog.field->x = int16_t(window.x + title_length + 6);
    const int16_t lines = clamp16(w_strhgt(message), 0, screen_height - 9);
    window.height = int16_t(lines + 9);
    window.y = int16_t((screen_height - lines - 9) / 2 + 1);
    dialog.label->y = int16_t(window.y + 2);
    dialog.ok_button->y = dialog.cancel_button->y = int16_t(window.y + window.height - 3);
    dialog.field->y = int16_t(dialog.ok_button->y - 3);

    return dialog.open(window.x, window.y, title, buffer, max, "%s", message);
}
