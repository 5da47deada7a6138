// Standard output and standard error on Windows. Into a file or a pipe they carry bytes, as
// elsewhere. A console shows the bytes it is given in its output code page, and the C
// library hands an unbuffered stream to it a byte at a time, which no code page shows as
// UTF-8: the console is given the text as UTF-16, whole, in its own call. The console's
// code page is left as the user set it.
#include <windows.h>

#include <io.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "foundation/standard_stream.h"
#include "platform/machine/dos.h"

namespace {

// What one call hands the console at most: old consoles refuse large writes.
constexpr std::size_t kPiece = 8192;

bool write_console(const HANDLE console, const std::wstring& text) {
    for (std::size_t at = 0; at < text.size();) {
        std::size_t n = std::min(kPiece, text.size() - at);
        // A pair of surrogates stays in one piece.
        if (at + n < text.size() && IS_HIGH_SURROGATE(text[at + n - 1]) && n > 1) --n;
        DWORD written = 0;
        if (!WriteConsoleW(console, text.data() + at, DWORD(n), &written, nullptr) ||
            written == 0) {
            errno = platform::errno_for_system_error(GetLastError());
            return false;
        }
        at += written;
    }
    return true;
}

} // namespace

bool write_standard_stream(FILE* stream, const std::string_view text) {
    const intptr_t handle = _get_osfhandle(_fileno(stream));
    DWORD mode = 0;
    if (handle == -1 || !GetConsoleMode(HANDLE(handle), &mode))
        return std::fwrite(text.data(), 1, text.size(), stream) == text.size();
    // What the stream holds goes first, in its order.
    if (std::fflush(stream) != 0) return false;
    return write_console(HANDLE(handle), platform::host_wide(std::string(text)));
}
