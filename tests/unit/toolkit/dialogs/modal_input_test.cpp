// The key or click that closes a nested modal loop is spent with it: the enclosing
// window's turn, which goes on after the loop returns, never sees it a second time.
#include <gtest/gtest.h>

#include "../core_support.h"
#include "input/keyboard.h"
#include "toolkit/dialogs/dialogs_text.h"
#include "toolkit/widgets/button_text.h"
#include "toolkit/widgets/draglist_text.h"
#include "toolkit/widgets/window_text.h"

namespace {

int saves = 0;
int16_t save_action() {
    ++saves;
    msg_window("File Saved", "File MAGIC.DEF was successfully saved");
    return 1;
}

class ModalInput : public ScriptTest {
  protected:
    ModalInput() { platform::set_text_mode(50); }
    BUTTON_TEXT save{8, 3, "Save", "Save", save_action, button_colors};
    DRAGLIST_TEXT magic{16, 3, "Magic Type:", 0, draglist_colors};
    // Declared after its children, so it is emptied before they are destroyed.
    WINDOW_TEXT window{1, 1, 80, 50, "Form", def_colors};
};

TEST_F(ModalInput, EnterThatClosesADialogDoesNotPressTheButtonAgain) {
    saves = 0;
    window.open(10, 10, &save);
    window.draw();
    // A click on Save gives it the focus and, on the release, runs its action inside the
    // window's mouse checks; the Enter that closes the message comes back into that turn.
    screen.click(save.x + 2, save.y + 1);
    screen.enter();
    run([&] {
        for (int turn = 0; turn < 40; ++turn)
            window_turn(window);
    });
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(keyboard.key_code, 0);
}

TEST_F(ModalInput, EnterThatChoosesAnEntryReachesNoOtherWidget) {
    saves = 0;
    window.open(10, 10, &save);
    window.open(30, 6, &magic);
    for (const char* name : {"Regular", "Artifact", "Ext Artifact"})
        magic.add_tail(name);
    window.draw();
    window.change_focus(save.index);
    // The list opens from a click on the drop-down's button, inside the window's mouse
    // checks; the Enter that chooses in it closes it while Save has the focus.
    const int button_x = magic.x + 16, button_y = magic.y;
    EXPECT_EQ(screen.char_at(button_x, button_y), 0x19); // the down arrow
    screen.click(button_x, button_y);
    screen.extended(kScanDown);
    screen.enter();
    run([&] {
        for (int turn = 0; turn < 40; ++turn)
            window_turn(window);
    });
    EXPECT_EQ(saves, 0);
    EXPECT_STREQ(magic.text_field->text, "Artifact");
}

} // namespace
