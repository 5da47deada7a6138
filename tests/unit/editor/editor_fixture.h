// The editor on the script screen: its form built once per test program, a table made
// by each test, and the main loop driven by scripted keys and mouse actions.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/machine/keycodes.h"
#include "platform/machine/keys.h"
#include "platform/machine/video.h"
#include "script_fixture.h"
#include "editor/zarquel.h"

class EditorTest : public ScriptTest {
  protected:
    EditorTest() {
        zarquel_init(); // builds the form the first time; 50 rows, no cursor, every time
        // A test may drag a dialog away, and the form keeps it there for the run: every
        // test starts with them where the form first put them.
        static const int16_t picker_x = enchant_window.x, picker_y = enchant_window.y;
        static const int16_t goto_x = goto_window.x, goto_y = goto_window.y;
        enchant_window.move(picker_x, picker_y);
        goto_window.move(goto_x, goto_y);
        deffile.destroy();
        magicdef_on_disk.forget();
        deffile_layout = TableLayout{};
        done = 0;
        redraw = 0;
        current_record = -1;
        main_window.change_focus(-1);
        enchant_window.change_focus(-1);
        deleted_records.delete_list();
    }
    ~EditorTest() override {
        deffile.destroy();
        deffile_layout = TableLayout{};
    }

    // Appends a record as add_record makes it ("None", Greaves) and returns it.
    static MAGICDEF_RECORD& add(const char* record_name = "None") {
        EXPECT_TRUE(deffile.add_record(deffile.num_records));
        MAGICDEF_RECORD& r = *deffile.records[deffile.num_records - 1];
        std::memset(r.name, 0, sizeof r.name);
        std::memcpy(r.name, record_name, strnlen(record_name, sizeof r.name));
        return r;
    }

    static void three_records() {
        add("First");
        add("Second");
        add("Third");
    }

    // The whole screen as text, a row a line, to look for the lines of a dialog.
    std::string screen_text() const {
        std::string text;
        for (int y = 1; y <= 50; ++y)
            text += row(y) + "\n";
        return text;
    }

    // What the entry does once the file is loaded: draw the form, show `record`. The
    // table as it stands is the one loaded.
    static void show(int16_t record = 0) {
        remember_saved_table();
        main_window.draw();
        current_record = record;
        post_values();
        redraw = 1;
    }

    // Runs the main loop over the script queued so far, which ends with Alt+X.
    void loop() {
        alt_x();
        run([] { main_loop(); });
    }

    // Waits until the program has taken everything queued so far. A key and a click that
    // arrive together reach the program in one turn, in which the click may move the
    // focus away from where the key was meant to go, as with a real user.
    void settle() {
        screen.call([] {});
    }

    void alt_x() { screen.extended(kAltX, platform::kAlt); }
    void alt_s() { screen.extended(kAltS, platform::kAlt); }
    void pgup() { screen.extended(kScanPgUp); }
    void pgdn() { screen.extended(kScanPgDn); }
    void home() { screen.extended(kScanHome); }
    void end() { screen.extended(kScanEnd); }
    void ctrl(char letter) {
        screen.key(control_of(letter), scan_of_letter(letter), platform::kCtrl);
    }
    void up() { screen.extended(kScanUp); }
    void down() { screen.extended(kScanDown); }

    // The text a field holds.
    static std::string text_of(const TEXT_FIELD& field) { return field.text ? field.text : ""; }
    static std::string text_of(const DRAGLIST_TEXT& widget) { return text_of(*widget.text_field); }

    // The position of the entry called `entry` in a list, -1 when it has none.
    static int16_t position_of(LIST_TYPE& list, const char* entry) {
        int16_t position = 0;
        for (const DBLENTRY* e = list.entries.head; e; e = e->next, ++position)
            if (std::strcmp(static_cast<const char*>(e->body), entry) == 0) return position;
        return -1;
    }

    // The cell where the "Change" button of slot i shows its caption.
    static int change_x() { return 55; }
    static int change_y(int i) { return 21 + 2 * i; }
};
