// Writing to the terminal: every byte, through interrupted and partial writes.
#pragma once

#include <cstddef>

namespace platform {

// Writes all `n` bytes to `fd`, waiting while a non-blocking terminal is full. Returns
// false when the terminal is gone (an error, or nothing written). Only write() and
// poll(), so that a signal handler may call it too.
bool write_all(int fd, const char* data, std::size_t n);

} // namespace platform
