/*
 * Answers questions about host files through POSIX calls, and through Linux's file flags where an
 * error number says too little. The queries differ in how they treat a link: host_entry looks at
 * the link itself, while host_exists, host_real_path and host_file_id go where it leads.
 * unwritable_reason is meant for use after a refused open, with the error number of that refusal,
 * and falls back on errno_reason where it finds nothing more exact.
 */
#include "foundation/host_file.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "platform/machine/dos.h"

HostEntry host_entry(const std::string& host_path) {
    struct stat info;
    if (lstat(host_path.c_str(), &info) != 0)
        return errno == ENOENT ? HostEntry::none : HostEntry::unknown;
    if (S_ISREG(info.st_mode)) return HostEntry::plain_file;
    if (S_ISDIR(info.st_mode)) return HostEntry::directory;
    return HostEntry::other;
}

bool host_exists(const std::string& host_path, bool* directory) {
    struct stat info;
    // A link that leads nowhere fails here and counts as absent; `directory` is then left
    // unwritten.
    if (stat(host_path.c_str(), &info) != 0) return false;
    if (directory) *directory = S_ISDIR(info.st_mode);
    return true;
}

std::string host_real_path(const std::string& host) {
    char real[PATH_MAX];
    if (host.empty() || realpath(host.c_str(), real) != nullptr) return host.empty() ? host : real;
    // realpath fails for a name that does not exist, so its directory is resolved and the last
    // part put back: for "saves/new.dat" that is the real place of "saves/" followed by
    // "/new.dat". Without a slash the current directory serves.
    const size_t slash = host.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : host.substr(0, slash + 1);
    if (realpath(dir.c_str(), real) == nullptr) return host;
    return std::string(real) + "/" + host.substr(slash == std::string::npos ? 0 : slash + 1);
}

bool host_file_id(const std::string& host_path, HostFileId* id) {
    struct stat info;
    if (stat(host_path.c_str(), &info) != 0) return false;
    *id = {uint64_t(info.st_dev), uint64_t(info.st_ino)};
    return true;
}

bool host_open_file_id(FILE* stream, HostFileId* id) {
    struct stat info;
    // Asks the open stream itself, so the answer holds even if the file's name has since been
    // changed or removed.
    if (!stream || fstat(fileno(stream), &info) != 0) return false;
    *id = {uint64_t(info.st_dev), uint64_t(info.st_ino)};
    return true;
}

namespace {

// The file system's flags of what stands under `path`, a link not followed; false when
// they cannot be read.
bool attribute_flags(const std::string& path, int& flags) {
    // O_NONBLOCK keeps the open from waiting on a FIFO without a writer, and O_NOFOLLOW makes it
    // fail on a link.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    const bool known = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    close(fd);
    return known;
}

} // namespace

std::string unwritable_reason(const std::string& host_path, const int error) {
    if (error != EPERM && error != EACCES) return errno_reason(error);
    int flags = 0;
    struct stat info;
    // Something stands under the name, so its own flags are looked at; otherwise the refusal
    // concerned making a new file, and the directory is examined below.
    if (lstat(host_path.c_str(), &info) == 0) {
        const bool known = attribute_flags(host_path, flags);
        if (known && (flags & FS_IMMUTABLE_FL)) return "file is immutable";
        if (known && (flags & FS_APPEND_FL)) return "file is append-only";
        return errno_reason(error);
    }
    const size_t slash = host_path.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : host_path.substr(0, slash + 1);
    // `flags` counts only when the read succeeded, which the order of the two tests ensures.
    if (attribute_flags(dir, flags) && (flags & FS_IMMUTABLE_FL)) return "directory is immutable";
    return "directory is not writable";
}
