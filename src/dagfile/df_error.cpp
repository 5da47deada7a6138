/*
 * Keeps the module's single outcome code and single reason text, which its load and save code
 * overwrites as it goes.
 */
#include "dagfile/df_error.h"

#include <cstdio>

#include "foundation/format.h"

int16_t df_err_code = DF_NO_ERROR;

// Indexed by df_err_code, so the order must follow the DF_ constants: DF_BAD_POSITION is 6 and
// picks "Invalid record position received".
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
