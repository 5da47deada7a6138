/*
 * Sends a whole buffer by repeating write() from where the last call stopped.
 */
#include "platform/terminal/term_write.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

bool write_all(int fd, const char* data, std::size_t n) {
    while (n > 0) {
        const ssize_t w = ::write(fd, data, n);
        if (w > 0) {
            data += w;
            n -= std::size_t(w);
        } else if (w < 0 && errno == EINTR) {
            continue;
        } else if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // The result is not needed: ready or not after 100 ms, the loop tries write() again.
            pollfd p{fd, POLLOUT, 0};
            ::poll(&p, 1, 100);
        } else {
            return false;
        }
    }
    return true;
}

} // namespace platform
