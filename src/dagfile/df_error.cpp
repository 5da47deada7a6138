#include "dagfile/df_error.h"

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
