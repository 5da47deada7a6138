// The standard dialogs' logic (MESSAGE_TYPE, PROMPT_TYPE, INPUT_TYPE): deleting their
// parts, and the modal loops that show the formatted message and wait for the answer.
#include "toolkit/dialogs/dialogs.h"

#include <cstdio>

#include "foundation/genutil.h"
#include "input/keyboard.h"
#include "toolkit/dialogs/dialog_parts.h"

// ---- Message box ----------------------------------------------------------------------

MESSAGE_TYPE::~MESSAGE_TYPE() {
    destroy();
}

// Can run again after the parts are gone: the pointers are null by then, and deleting null does
// nothing. A dialog emptied this way stays closed, since open returns at once when a part is
// missing.
void MESSAGE_TYPE::destroy() {
    delete_parts(window, label, button);
    button_index = -1;
}

// Blocks until the box is dismissed, then restores the screen before spending the input that
// closed it. Nothing is returned, so the caller cannot tell the button from a key.
void MESSAGE_TYPE::open(int16_t at_x, int16_t at_y, const char* title, const char* format, ...) {
    if (!window || !label || !button) return;
    char message[kDialogMessageSize];
    ZQ_FORMAT_ARGS(message, format);
    place_message(window, label, at_x, at_y, title, message);
    window->draw();
    for (;;) {
        const GUI_RETURN r = dialog_turn(window);
        if (r.event == GUI_ACTIVATE && r.index == button_index) break;
        // Esc and Enter close the box whatever the window's turn reported, so the button need not
        // have the focus.
        if (keyboard.get_esc_state() || keyboard.get_enter_state()) break;
    }
    window->put_back();
    spend_modal_input();
}

// ---- Prompt ---------------------------------------------------------------------------

PROMPT_TYPE::~PROMPT_TYPE() {
    destroy();
}

void PROMPT_TYPE::destroy() {
    delete_parts(window, label, yes_button, no_button);
    yes_index = -1;
    no_index = -1;
}

// Returns 1 for yes and 0 for no. A dialog without its parts also returns 0 without showing
// anything, so a caller cannot tell that from a refusal. The loop has no test of its own for Esc:
// only a button or one of the two letters ends it.
boolean PROMPT_TYPE::open(int16_t at_x, int16_t at_y, const char* title, const char* format, ...) {
    if (!window || !label || !yes_button || !no_button) return 0;
    char message[kDialogMessageSize];
    ZQ_FORMAT_ARGS(message, format);
    place_message(window, label, at_x, at_y, title, message);
    window->draw();
    boolean answer = 0;
    for (;;) {
        const GUI_RETURN r = dialog_turn(window);
        bool answered = false;
        if (r.event == GUI_ACTIVATE && r.index == yes_index) {
            answer = 1;
            answered = true;
        } else if (r.event == GUI_ACTIVATE && r.index == no_index) {
            answer = 0;
            answered = true;
        }
        // The typed letter comes last and wins over a button in the same turn.
        const char typed = lower_ascii(char(keyboard.key_char & 0xFF));
        // Either case of the letter counts, as 'Y' has been lowered to 'y'. If Yes is clicked and
        // 'n' typed in one turn, the answer set to 1 above becomes 0 here.
        if (typed == 'y') {
            answer = 1;
            answered = true;
        } else if (typed == 'n') {
            answer = 0;
            answered = true;
        }
        if (answered) break;
    }
    window->put_back();
    spend_modal_input();
    return answer;
}

// ---- Input box ------------------------------------------------------------------------

INPUT_TYPE::~INPUT_TYPE() {
    destroy();
}

void INPUT_TYPE::destroy() {
    delete_parts(window, label, ok_button, cancel_button, field);
    ok_index = -1;
    cancel_index = -1;
    field_index = -1;
}

// Returns 1 when the text was accepted and 0 on cancel or when a part is missing; in both of the
// latter cases the caller's buffer keeps its old contents.
boolean INPUT_TYPE::open(int16_t at_x, int16_t at_y, const char* title, char* buffer, int16_t max,
                         const char* format, ...) {
    if (!window || !label || !ok_button || !cancel_button || !field) return 0;
    char message[kDialogMessageSize];
    ZQ_FORMAT_ARGS(message, format);
    place_message(window, label, at_x, at_y, title, message);

    // The field shows `max` columns and takes max - 1 characters, so that the answer and
    // its terminator fit the caller's buffer; the field's text block follows its width.
    field->change_width(max);
    // The buffer is input as well as output: its present text is what the user starts editing, so
    // it must hold a terminated string on entry.
    field->change_text(buffer);

    // Focused directly: the field learns of it from got_focus alone, after the painting.
    window->focus = field_index;
    window->draw();
    field->got_focus();

    boolean accepted = 0;
    for (;;) {
        const GUI_RETURN r = dialog_turn(window);
        if (r.event != GUI_ACTIVATE) continue;
        // Activating the field itself counts as Ok, so the user can finish without going to the
        // button.
        if (r.index == ok_index || r.index == field_index) {
            accepted = 1;
            break;
        }
        if (r.index == cancel_index) break;
    }
    window->put_back();
    spend_modal_input();
    // The text is read while the field still exists, as the dialog's destructor deletes it. The
    // test of max must precede the cast, which would turn a negative size into a huge one. With
    // max 15, at most 14 characters and the terminator are written.
    if (accepted && buffer && max > 0 && field->text)
        std::snprintf(buffer, std::size_t(max), "%s", field->text);
    return accepted;
}
