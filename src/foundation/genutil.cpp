// The fatal report, allocation, the log file and file opening.
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "foundation/genutil.h"
#include "foundation/quote.h"
#include "foundation/readme.h"
#include "platform/machine/backend.h"
#include "platform/machine/clock.h"
#include "platform/machine/dos.h"
#include "platform/machine/heap.h"
#include "platform/machine/video.h"

const char* err_header_string = nullptr;
const char* err_header_version = nullptr;
FILE* log_file = nullptr;
boolean log_file_open = false;

namespace {

constexpr const char* kFileutilHeader = "FILEUTIL v%s - January 1997, the Zarquel developers";
constexpr const char* kFileutilVersion = "0.20";

// Room for the detail of a report: plenty for every detail the program writes, and what
// does not fit is cut rather than written past the end.
constexpr std::size_t kDetailRoom = 1024;
// The file utilities' detail text: 101 characters.
constexpr std::size_t kFileDetailRoom = 101 + 1;

bool reporting = false;

int open_error = 0;     // why the last open_log_file has no log
int last_log_error = 0; // the error of the last entry that did not reach the disk

} // namespace

void bug(const char* message, const char* detail_format, ...) {
    // The error number belongs to the failure being reported; everything below may change it.
    const int error_number = errno;
    if (reporting) {
        // A report from inside the exit that a report started (an exit-time function or a
        // destructor ran out of memory): the first report is out, end without a second exit.
        std::fflush(stdout);
        _exit(0);
    }
    reporting = true;

    platform::set_text_mode(platform::kStandardRows);
    platform::console_clear();
    platform::release_display();

    if (err_header_string) std::printf(err_header_string, err_header_version);
    std::fputs("An error has occured.  You should record this information along with\n"
               "conditions before the crash (filenames, actions, etc...), system info\n"
               "(CPU type, OS, memory, etc...) and send a bug report to...\n"
               "                 the Zarquel developers, see " ZQ_README "\n\n",
               stdout);
    const int heap_status = platform::heap_check();
    const long heap_free = long(platform::heap_free_bytes());
    std::printf("farheapcheck() = %1d   farcoreleft = %ld\n", heap_status, heap_free);
    // Only a number the system knows has a message to show.
    if (const char* text = platform::dos_error_message(error_number)) {
        std::printf("System Error Code = %s (%d)\n\n", text, error_number);
    }
    std::printf("BUG: %s\n", message ? message : "");
    if (detail_format) {
        char detail[kDetailRoom];
        ZQ_FORMAT_ARGS(detail, detail_format);
        std::fputs("    ", stdout);
        std::fputs(detail, stdout);
    }
    std::fputs("\n\n\n", stdout);
    std::fflush(stdout);
    std::exit(0);
}

void file_bug(const char* message, const char* detail_format, ...) {
    const int error_number = errno;
    err_header_string = kFileutilHeader;
    err_header_version = kFileutilVersion;
    if (!detail_format) {
        errno = error_number;
        bug(message, nullptr);
    }
    char detail[kFileDetailRoom];
    ZQ_FORMAT_ARGS(detail, detail_format);
    errno = error_number;
    // Printed as it stands: a file name may hold a percent sign.
    bug(message, "%s", detail);
}

char* create_ptr(const char* string, char* old) {
    if (!string) {
        std::free(old);
        return nullptr;
    }
    // Copied before `old` is freed, since `string` may well be the old text itself.
    const std::size_t size = std::strlen(string) + 1;
    char* block = static_cast<char*>(std::malloc(size));
    if (!block) {
        bug("Could not allocate memory for pointer!", "create_ptr() - *temp_ptr (%d)", int(size));
    }
    std::memcpy(block, string, size);
    std::free(old);
    return block;
}

char* create_ptr(const unsigned short size, char* old) {
    std::free(old);
    if (size == 0) return nullptr;
    char* block = static_cast<char*>(std::calloc(size, 1));
    if (!block) {
        bug("Could not allocate memory for pointer!", "create_ptr() - *temp_ptr (%d)", int(size));
    }
    return block;
}

void open_log_file(const char* filename) {
    if (log_file_open) close_log_file();
    // Only a plain file of that very name is the log: a link in its place would have the
    // log truncate the file it names, a FIFO would hold the program until a reader came.
    open_error = 0;
    FILE* stream = openfile(filename, "wt", false, false);
    if (!stream) {
        open_error = errno ? errno : EIO;
        return;
    }
    log_file = stream;
    log_file_open = true;
    const platform::Date date = platform::today();
    last_log_error = 0;
    write_log_entry("Opened Log File %s on %d/%d/%d", filename, date.day, date.month, date.year);
    // A log whose first line does not reach the disk (a full one) is no log at all.
    if (last_log_error != 0) {
        open_error = last_log_error;
        std::fclose(log_file);
        log_file = nullptr;
        log_file_open = false;
        return;
    }
    std::atexit(close_log_file);
}

int log_open_error() {
    return open_error;
}

void write_log_entry(const char* format, ...) {
    if (!log_file_open || !log_file || !format) return;
    const int error_number = errno; // logging a failure must not change its number
    const platform::TimeOfDay now = platform::time_of_day();
    std::fprintf(log_file, "%2d:%02d:%02d.%02d - ", now.hour, now.minute, now.second,
                 now.hundredths);
    va_list args;
    va_start(args, format);
    std::vfprintf(log_file, format, args);
    va_end(args);
    std::fputc('\n', log_file);
    errno = 0;
    if (std::fflush(log_file) != 0 || std::ferror(log_file)) last_log_error = errno ? errno : EIO;
    errno = error_number;
}

void close_log_file() {
    write_log_entry("Closing log file...");
    if (log_file_open && log_file) std::fclose(log_file);
    log_file = nullptr;
    log_file_open = false;
}

FILE* openfile(const char* filename, const char* mode, const boolean fatal,
               const bool follow_link) {
    const char* name = filename ? filename : "";
    const char* how = mode ? mode : "";
    write_log_entry("Attempting to open file '%s' in mode '%s'", name, how);
    FILE* stream = platform::dos_fopen(filename, mode, follow_link);
    if (stream) return stream;
    if (fatal) {
        // The name came from outside: the report reaches the terminal with its bytes escaped.
        file_bug("Bad filename or file does not exist", "Filename = '%s'\n   Mode = '%s'",
                 quote_path(name).c_str(), quote_value(how).c_str());
    }
    if (!log_file_open) return nullptr; // the heap figures below are for the log alone
    const int error_number = errno;
    const long heap_free = long(platform::heap_free_bytes());
    const int heap_status = platform::heap_check();
    write_log_entry("     Failed to open file %s, Mem = %ld (%d)", name, heap_free, heap_status);
    errno = error_number;
    return nullptr;
}
