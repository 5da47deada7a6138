#include "dagfile/df_error.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "foundation/format.h"

int16_t df_err_code = DF_NO_ERROR;

const char* const df_err_msg[DF_ERR_COUNT] = {
    "No error",
    "File not open or was not found",
    "Invalid record size received",
    "Read past End-of-File",
    "Failed writing data to file",
    "No data to save, NULL pointers found",
    "Invalid record position received",
    "Too much unknown data in file",
    "Exceeded maximum number of allowed records",
    "Input exceeded the maximum of 64kb",
    "File is not an AMD type",
};

namespace {

// Room for a reason with a file name in it; longer ones are cut.
char reason[256] = "";

} // namespace

const char* df_error_reason() {
    return reason;
}

void df_set_reason(const char* format, ...) {
    ZQ_FORMAT_ARGS(reason, format);
}

void df_clear_reason() {
    reason[0] = '\0';
}

const char* df_errno_reason(const int number) {
    switch (number) {
    case ENOENT: return "not found";
    case EACCES: return "permission denied";
    case EISDIR: return "a directory";
    case ENXIO: return "not a plain file"; // how a file of ours refuses a FIFO or a device
    case EROFS: return "read-only file system";
    case ENOSPC: return "disk full";
    case EDQUOT: return "disk quota exceeded";
    default: break;
    }
    // The system's own words, lower-cased where a sentence would capitalise them.
    static char text[128];
    const char* system = strerrordesc_np(number);
    std::snprintf(text, sizeof text, "%s", system ? system : "unknown error");
    if (text[0] >= 'A' && text[0] <= 'Z' && !(text[1] >= 'A' && text[1] <= 'Z'))
        text[0] = char(text[0] - 'A' + 'a');
    return text;
}
