// A file name in a message, on Windows: the host paths inside use forward slashes, which
// every call takes, but a user writes and reads backslashes, so a message names every file
// with them ("C:\Games\DAGGER\ARENA2\MAGIC.DEF", never "C:/Games/...").
#include <string>

#include "foundation/quote.h"

std::string quote_path(const std::string_view path, const std::size_t limit) {
    std::string shown(path);
    for (char& ch : shown)
        if (ch == '/') ch = '\\';
    return quote_value(shown, limit);
}
