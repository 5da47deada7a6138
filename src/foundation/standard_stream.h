// Text on standard output and standard error. On POSIX they carry the program's bytes (UTF-8
// in a name) to whatever reads them; so they do on Windows into a file or a pipe, but a
// console shows bytes in its code page (437, 850 ...), not as UTF-8, so text for a console
// goes to it as its own characters (standard_stream_windows.cpp).
#pragma once

#include <cstdio>
#include <string_view>

// Writes `text` whole to `stream` (stdout or stderr), after what the stream holds; false
// with errno set when it could not.
bool write_standard_stream(FILE* stream, std::string_view text);
