// The game-data module's error reporting: the code of the last operation and its messages,
// shared by every file class of the module, and the reason of the last failed load or save.
#pragma once

#include <cstdint>

#include "foundation/format.h"
#include "foundation/host_file.h"

// Outcome of the last operation of this module; callers show df_err_msg[df_err_code].
extern int16_t df_err_code;

enum : int16_t {
    DF_NO_ERROR = 0,
    DF_NOT_OPEN = 1,
    DF_BAD_RECORD_SIZE = 2,
    DF_READ_PAST_EOF = 3,
    DF_WRITE_FAILED = 4,
    DF_NO_DATA = 5,
    DF_BAD_POSITION = 6,
    DF_UNKNOWN_DATA = 7,
    DF_TOO_MANY_RECORDS = 8,
    DF_INPUT_TOO_LARGE = 9,
    DF_NOT_AMD = 10,
};

constexpr int DF_ERR_COUNT = 11;
extern const char* const df_err_msg[DF_ERR_COUNT];

// Why the last load or save of a game file failed, in plain lower-case words that a
// caller can show after the module's message: "not found", "permission denied", "a
// directory", "not a plain file" (a FIFO or a device), "cut short at byte 40 of 66",
// "count -1 that the file cannot hold",
// "read-only file system", "disk full" ... The text is "" while nothing has failed and
// after a load or save that went well; it stays valid until the next load or save.
const char* df_error_reason();

// Used by the module's file operations: a failed one sets its reason (formatted like
// printf, cut to fit), a successful one clears it.
void df_set_reason(const char* format, ...) ZQ_PRINTF(1, 2);
void df_clear_reason();

// The reason a failed system call's error number gives, in the words above.
inline const char* df_errno_reason(int number) {
    return errno_reason(number);
}
