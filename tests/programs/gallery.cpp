// A gallery of the widget toolkit, for trying the widgets by hand and for the end-to-end
// tests: a window of buttons, a label and a check box on a patterned desktop, with
// buttons that open the standard dialogs. It runs on the 50-row screen.
//
//   gallery [page]      pages: core (the default), lists (a long list with its scroll
//                       bar, two drop-down lists and a text field), text (a text box
//                       and the file dialog)
//
// When GALLERY_LOG names a file, every thing that happens is written to it as a line:
// "button Message", "message closed", "check Sound 1", "prompt yes", "input Zarquel",
// "two-state On", "list select 3 Item 003", "magic Regular (list Regular)", "field Name
// Zed", "exit" and so on. Alt+X or the Exit button ends a page.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "foundation/genutil.h"
#include "input/keyboard.h"
#include "input/mouse.h"
#include "platform/machine/dos.h"
#include "platform/machine/video.h"
#include "toolkit/base/screen.h"
#include "toolkit/guitext.h"

namespace {

constexpr uint8_t kDesktop = 0x17;
constexpr uint8_t kStatusLine = 0x70;

FILE* gallery_log = nullptr;
char last_note[128] = "";

// Writes one line to the log, flushed at once so that a test reads it while we run.
void note(const char* format, ...) __attribute__((format(printf, 1, 2)));
void note(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(last_note, sizeof last_note, format, args);
    va_end(args);
    if (!gallery_log) return;
    std::fprintf(gallery_log, "%s\n", last_note);
    std::fflush(gallery_log);
}

// The status line of every page: the last thing that happened.
void show_last_note(LABEL_TEXT& status) {
    char line[61];
    std::snprintf(line, sizeof line, "Last: %-54.54s", last_note);
    status.change_text(line);
    status.draw();
}

void paint_desktop(const char* help) {
    const int rows = get_screenheight();
    mouse.hide();
    for (int y = 1; y < rows; ++y)
        fill_cells(1, y, 80, 0xB0, kDesktop);
    fill_cells(1, rows, 80, ' ', kStatusLine);
    put_text(2, rows, help, 78, kStatusLine);
    mouse.show();
}

// One turn of a page's loop: the devices, then the window.
GUI_RETURN turn(WINDOW_TYPE& window) {
    keyboard.check();
    mouse.check(0);
    return window.event_loop();
}

// Every page's loop: draws the window with its status line, hands each turn's result to
// `act` (which says whether the status line is to be shown again) until the Exit button
// or Alt+X, and gives the screen back.
void run_page(WINDOW_TYPE& window, int16_t exit_index, const std::function<void()>& show_status,
              const std::function<bool(const GUI_RETURN&)>& act) {
    platform::set_cursor_visible(false);
    window.draw();
    show_status();
    mouse.show();
    for (;;) {
        const GUI_RETURN r = turn(window);
        if (r.event == GUI_ACTIVATE && r.index == exit_index) {
            note("button Exit");
            break;
        }
        if (act(r)) show_status();
        if (keyboard.get_alt_key(kAltX)) break;
    }
    platform::set_cursor_visible(false);
    window.put_back();
}

// ---- The core page: window, buttons, label, check box and the dialogs -------------------

BUTTON_TEXT* two_state = nullptr;

int16_t two_state_action() {
    note("two-state %s", two_state && two_state->toggled ? "On" : "Off");
    return 0;
}

void core_page() {
    paint_desktop("Tab, Shift+Tab: focus   Enter: activate   drag a frame: move   Alt+X: exit");

    LABEL_TEXT intro("Each button opens a dialog or changes something.", def_colors);
    LABEL_TEXT status("", def_colors);
    BUTTON_TEXT message(11, 1, "Message", nullptr, nullptr, button_colors);
    BUTTON_TEXT error(11, 1, "Error", nullptr, nullptr, button_colors);
    BUTTON_TEXT prompt(11, 1, "Prompt", nullptr, nullptr, button_colors);
    BUTTON_TEXT input(11, 1, "Input", nullptr, nullptr, button_colors);
    BUTTON_TEXT toggle(11, 1, "Off", "On", two_state_action, button_colors);
    BUTTON_TEXT quit(11, 3, "Exit", nullptr, nullptr, button_colors);
    CHECK_TEXT sound;
    sound.init(0, 0, 0, "Sound", 1, 14, 0x1F);
    two_state = &toggle;

    // Declared after its children: it unlinks them when it goes.
    WINDOW_TEXT window(8, 5, 64, 18, "Gallery", def_colors);
    window.open(2, 2, &intro);
    const int16_t message_index = window.open(3, 5, &message);
    const int16_t error_index = window.open(18, 5, &error);
    const int16_t prompt_index = window.open(33, 5, &prompt);
    const int16_t input_index = window.open(48, 5, &input);
    const int16_t toggle_index = window.open(3, 9, &toggle);
    const int16_t sound_index = window.open(26, 9, &sound);
    const int16_t exit_index = window.open(48, 8, &quit);
    window.open(2, 14, &status);

    run_page(
        window, exit_index, [&] { show_last_note(status); },
        [&](const GUI_RETURN& r) {
            if (r.event != GUI_ACTIVATE) return false;
            if (r.index == message_index) {
                note("button Message");
                msg_window("Message", "This is a message box.\nEnter, Escape or Ok closes it.");
                note("message closed");
            } else if (r.index == error_index) {
                note("button Error");
                error_window("Error", "Something went %d%% wrong.", 100);
                note("error closed");
            } else if (r.index == prompt_index) {
                note("button Prompt");
                const boolean yes = prompt_window("Prompt", "Do you like it? (y/n)");
                note("prompt %s", yes ? "yes" : "no");
            } else if (r.index == input_index) {
                note("button Input");
                char answer[21] = "Zarquel";
                if (input_window(answer, sizeof answer, "Input", "Type a name:")) {
                    note("input %s", answer);
                } else {
                    note("input cancelled");
                }
            } else if (r.index == toggle_index) {
                // The action has logged the new state; Enter does not repaint the caption.
                toggle.draw();
            } else if (r.index == sound_index) {
                note("check Sound %d", sound.value ? 1 : 0);
            }
            return true;
        });
    two_state = nullptr;
}

// ---- The lists page: a long list with its scroll bar, drop-downs and a text field -------

void lists_page() {
    paint_desktop("Tab: focus   Enter: choose or open   Esc: close   Alt+X: exit");

    LABEL_TEXT caption("Items (100):", def_colors);
    LIST_TEXT items(32, 16, list_colors);
    for (int i = 0; i < 100; ++i) {
        char entry[16];
        std::snprintf(entry, sizeof entry, "Item %03d", i);
        items.add_dual_tail(entry, i * 10);
    }
    DRAGLIST_TEXT magic(16, 3, "Magic Type:", 0, draglist_colors);
    static const char* const kMagicTypes[] = {"Unknown", "Artifact", "Regular"};
    for (const char* entry : kMagicTypes)
        magic.add_tail(entry);
    magic.change_text("Unknown");
    DRAGLIST_TEXT material(16, 5, "Material:", 1, draglist_colors);
    static const char* const kMaterials[] = {"Iron",    "Steel",   "Silver",    "Elven",
                                             "Dwarven", "Mithril", "Adamantium"};
    for (const char* entry : kMaterials)
        material.add_sort(entry);
    material.change_text("Iron");
    TEXT_FIELD_TEXT name(17, "Name:", text_colors);
    BUTTON_TEXT quit(11, 3, "Exit", nullptr, nullptr, button_colors);
    LABEL_TEXT status("", def_colors);

    // Declared after its children: it unlinks them when it goes.
    WINDOW_TEXT window(5, 3, 70, 34, "Lists", def_colors);
    window.open(2, 2, &caption);
    const int16_t items_index = window.open(2, 3, &items);        // (7, 6), bar in column 38
    const int16_t magic_index = window.open(50, 3, &magic);       // field (55, 6), button 71
    const int16_t material_index = window.open(50, 9, &material); // field (55, 12)
    const int16_t name_index = window.open(50, 19, &name);        // field (55, 22)
    const int16_t exit_index = window.open(56, 27, &quit);
    window.open(2, 31, &status);

    run_page(
        window, exit_index, [&] { show_last_note(status); },
        [&](const GUI_RETURN& r) {
            if (r.event == GUI_NONE) return false;
            if (r.index == items_index && r.event == GUI_CHANGED) {
                note("list select %d %s", items.selected, items.get_name());
            } else if (r.index == items_index && r.event == GUI_ACTIVATE) {
                note("list choose %s %ld", items.get_name(), long(items.get_dual_value()));
            } else if (r.index == magic_index && r.event == GUI_CHANGED) {
                note("magic %s (list %s)", magic.text_field->text, magic.get_name());
            } else if (r.index == material_index && r.event == GUI_CHANGED) {
                note("material %s (list %s)", material.text_field->text, material.get_name());
            } else if (r.index == name_index && r.event == GUI_ACTIVATE) {
                note("field Name %s", name.text);
            }
            return true;
        });
}

// ---- The text page: a text box and the file dialog ------------------------------------

// Logs "file NAME in DIR" or "file cancelled", and "cwd DIR" after the dialog closed;
// on leaving, "line N TEXT" for every line of the box.
void text_page() {
    paint_desktop("Click the box and type   File...: file dialog   Alt+X: exit");

    LABEL_TEXT caption("Notes (20 columns):", def_colors);
    TEXTBOX_TEXT notes(20, 6, text_colors);
    BUTTON_TEXT open_file(11, 1, "File...", nullptr, nullptr, button_colors);
    BUTTON_TEXT quit(11, 3, "Exit", nullptr, nullptr, button_colors);
    LABEL_TEXT status("", def_colors);

    // Declared after its children: it unlinks them when it goes.
    WINDOW_TEXT window(10, 5, 60, 16, "Text", def_colors);
    window.open(2, 2, &caption);
    window.open(2, 3, &notes); // (12, 8) to (31, 13)
    const int16_t file_index = window.open(30, 3, &open_file);
    const int16_t exit_index = window.open(46, 3, &quit);
    window.open(2, 13, &status);

    const auto show_status = [&] {
        char line[57];
        std::snprintf(line, sizeof line, "Last: %-50.50s", last_note);
        status.change_text(line);
        status.draw();
    };

    char name[102] = "";
    char dir[101] = "";
    run_page(window, exit_index, show_status, [&](const GUI_RETURN& r) {
        if (r.event != GUI_ACTIVATE || r.index != file_index) return false;
        note("button File");
        if (file_window(name, dir, "*.*", "Open File", "Open")) {
            note("file %s in %s", name, dir);
        } else {
            note("file cancelled");
        }
        char cwd[256];
        note("cwd %s", platform::dos_getcwd(cwd, sizeof cwd) ? cwd : "?");
        return true;
    });
    int line_number = 0;
    for (const char* line = notes.get_head(); line; line = notes.next())
        note("line %d %s", line_number++, line);
}

struct Page {
    const char* name;
    void (*run)();
};

const Page pages[] = {
    {"core", core_page},
    {"lists", lists_page},
    {"text", text_page},
};

} // namespace

int main(int argc, char** argv) {
    const char* wanted = argc > 1 ? argv[1] : "core";
    const Page* page = nullptr;
    for (const Page& p : pages)
        if (std::strcmp(p.name, wanted) == 0) page = &p;
    if (!page) {
        std::fprintf(stderr, "gallery: no page \"%s\"; pages:", wanted);
        for (const Page& p : pages)
            std::fprintf(stderr, " %s", p.name);
        std::fprintf(stderr, "\n");
        return 2;
    }
    if (const char* path = std::getenv("GALLERY_LOG")) {
        if (*path) gallery_log = openfile(path, "wt", 0);
    }

    platform::set_text_mode(50);
    page->run();
    note("exit");
    platform::set_text_mode(25);

    if (gallery_log) std::fclose(gallery_log);
    return 0;
}
