// The game-data module's error reporting: the code of the last operation and its messages,
// shared by every file class of the module.
#pragma once

#include <cstdint>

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
