// What the host files' helpers say alike on every system: a DOS path's host path, and an
// error number's reason in a few words.
#include <cerrno>
#include <cstdio>

#include "foundation/host_file.h"
#include "platform/machine/dos.h"

std::string host_path(const char* dos_path) {
    return platform::resolve_dos_path(dos_path);
}

const char* errno_reason(const int number) {
    switch (number) {
    case ENOENT: return "not found";
    case EACCES: return "permission denied";
    case EISDIR: return "a directory";
    case ENXIO: return "not a plain file"; // how a file of ours refuses a FIFO or a device
    case EROFS: return "read-only file system";
    case ENOSPC: return "disk full";
#ifdef EDQUOT
    case EDQUOT: return "disk quota exceeded";
#endif
#ifdef _WIN32
    // A file that another program holds open and lets nobody else write, or locks.
    case EBUSY: return "in use by another program";
#endif
    default: break;
    }
    // The system's own words, lower-cased where a sentence would capitalise them.
    static char text[128];
    const char* system = platform::dos_error_message(number);
    std::snprintf(text, sizeof text, "%s", system ? system : "unknown error");
    if (text[0] >= 'A' && text[0] <= 'Z' && !(text[1] >= 'A' && text[1] <= 'Z'))
        text[0] = char(text[0] - 'A' + 'a');
    return text;
}
