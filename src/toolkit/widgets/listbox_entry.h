// An entry's name as both list classes read it: the logic class to compare and find names,
// the text class to paint them.
#pragma once

#include <cstddef>
#include <cstring>

#include "foundation/dbllist.h"

inline const char* bytes_of(const void* body) {
    return static_cast<const char*>(body);
}

// Length of an entry's name, never reaching past the entry's own bytes.
inline std::size_t name_length(const DBLENTRY* entry) {
    if (!entry || !entry->body) return 0;
    const void* end = std::memchr(entry->body, 0, entry->size);
    return end ? std::size_t(bytes_of(end) - bytes_of(entry->body)) : entry->size;
}
