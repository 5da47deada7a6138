// A file name in a message, on POSIX: as quote_value shows any value.
#include "foundation/quote.h"

std::string quote_path(const std::string_view path, const std::size_t limit) {
    return quote_value(path, limit);
}
