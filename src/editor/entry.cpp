// The program's entry and its end: load the file, run the form, restore the screen and
// report. Exit status 1 means a normal run, 0 that the file could not be loaded (or, by
// way of the fatal report, that the program could not go on).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "dagfile/df_error.h"
#include "editor/zarquel.h"
#include "foundation/genutil.h"
#include "foundation/host_file.h"
#include "foundation/quote.h"
#include "foundation/standard_stream.h"
#include "platform/machine/backend.h"
#include "platform/machine/dos.h"
#include "platform/machine/heap.h"
#include "platform/machine/video.h"

int32_t initial_memory = 0;

namespace {

// SIGINT, SIGTERM and SIGHUP end the editor as the exit command does: nothing is saved,
// the screen is restored and the report printed.
[[noreturn]] void quit_as_exit_would() {
    finish_program();
    std::exit(1);
}

// A log that did not open is no reason not to edit, but the user hears of it once, on the
// normal screen before the editor takes it over: something other than a plain file in its
// place (a link, a FIFO, a device, a directory, left alone), or why it cannot be written
// (an immutable file, a directory that takes no file, a full disk).
void say_why_there_is_no_log() {
    if (log_file_open) return;
    const HostEntry entry = host_entry(log_name);
    const bool not_plain = entry == HostEntry::other || entry == HostEntry::directory;
    const int error = log_open_error();
    const std::string why = not_plain ? "not a plain file"
                            : error   ? unwritable_reason(host_path(log_name), error)
                                      : "cannot be written";
    write_standard_stream(stderr, "zarquel: " + quote_path(log_name) + ": " + why +
                                      ", so no log is written\n");
}

} // namespace

void finish_program() {
    platform::set_text_mode(platform::kStandardRows);
    deffile.destroy();
    std::printf("Finished %s: %s\n", zarquel_title, zarquel_credit);
    const int32_t final_memory = platform::heap_free_bytes();
    std::printf("   Initial / Final Memory = %ld / %ld bytes\n", long(initial_memory),
                long(final_memory));
    std::printf("   FarHeapCheck() = %d\n", platform::heap_check());
    std::fflush(stdout);
}

int zarquel_main(const char* path) {
    if (path != nullptr) magicdef_path = path;
    initial_memory = platform::heap_free_bytes();
    open_log_file(log_name);
    say_why_there_is_no_log();

    std::string refused_at, reason;
    if (!load_deffile(magicdef_path, refused_at, reason)) {
        // A JSON refused is named with the line and column, as import names it.
        const std::string where = platform::resolve_dos_path(magicdef_path);
        const std::string at = refused_at.empty() ? "" : ":" + refused_at;
        // A file named on the command line is named in the one line that says why.
        if (path != nullptr) {
            write_standard_stream(stderr, "zarquel: " + quote_path(where + at) + ": " +
                                              quote_value(reason, std::string_view::npos) +
                                              "\n");
            return 0;
        }
        // The message speaks of a file not found; a file that was found and refused says
        // why on the line below it.
        if (!at.empty())
            reason = quote_path(where + at) + ": " + quote_value(reason, std::string_view::npos);
        std::printf("\nError: Couldn't load file MAGIC.DEF. Make sure Zarquel is in the\n");
        std::printf("       root Daggerfall directory.\n");
        std::printf("       Reason: %s\n\n", reason.c_str());
        std::fflush(stdout);
        return 0;
    }

    if (deffile.loaded_file_whole()) magicdef_on_disk.remember(deffile.loaded_file_bytes());

    platform::set_quit_handler(quit_as_exit_would);
    zarquel_init();
    main_window.draw();

    current_record = 0;
    post_values();
    redraw = 1;
    warn_of_what_a_save_drops();

    main_loop();

    finish_program();
    return 1;
}
