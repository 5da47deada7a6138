#include "platform/machine/dos.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <new>
#include <vector>

#include "platform/machine/dos_search.h"

namespace platform {
namespace {

constexpr int kDriveC = 2;
constexpr int kDriveCount = 3; // A: and B: exist as letters, as on a PC with a floppy drive

using dos_search::is_separator;
using dos_search::lower_ascii;

bool equal_ignoring_case(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b) {
        if (lower_ascii(*a) != lower_ascii(*b)) return false;
    }
    return *a == *b;
}

bool exists(const std::string& host_path) {
    struct stat info;
    return lstat(host_path.c_str(), &info) == 0;
}

} // namespace

std::string dos_search::join(const std::string& dir, const std::string& name) {
    if (dir.empty()) return name;
    if (dir.back() == '/') return dir + name;
    return dir + "/" + name;
}

// The exact name when it exists, else the first in sorted order among those equal without
// regard to case.
std::string dos_search::match_component(const std::string& dir, const std::string& name) {
    if (exists(join(dir, name))) return name;
    DIR* listing = opendir(dir.empty() ? "." : dir.c_str());
    if (!listing) return std::string();
    std::string best;
    while (const dirent* entry = readdir(listing)) {
        if (!equal_ignoring_case(entry->d_name, name.c_str())) continue;
        if (best.empty() || std::strcmp(entry->d_name, best.c_str()) < 0) best = entry->d_name;
    }
    closedir(listing);
    return best;
}

namespace {

using dos_search::join;

// Splits off the drive. Returns false for a drive that cannot be used; `rest` is what
// follows the drive letter and colon.
bool split_drive(const char* dos_path, const char** rest) {
    *rest = dos_path;
    const unsigned char first = static_cast<unsigned char>(dos_path[0]);
    if (dos_path[0] && dos_path[1] == ':' && ((first | 0x20) >= 'a' && (first | 0x20) <= 'z')) {
        if ((first | 0x20) != 'c') return false;
        *rest = dos_path + 2;
    }
    return true;
}

// The open(2) flags and the fdopen mode of a stream mode: "r", "w" or "a", then any of
// "+", "b", "t" (streams are byte-exact here), "x" (the file must not exist yet) and "e".
// False for a mode fopen would refuse.
bool open_flags(const char* mode, int* flags, char stream_mode[4]) {
    int access = 0;
    switch (mode[0]) {
    case 'r': access = O_RDONLY; break;
    case 'w': access = O_WRONLY | O_CREAT | O_TRUNC; break;
    case 'a': access = O_WRONLY | O_CREAT | O_APPEND; break;
    default: return false;
    }
    bool update = false;
    for (const char* m = mode + 1; *m; ++m) {
        if (*m == '+')
            update = true;
        else if (*m == 'x')
            access |= O_EXCL;
        else if (*m != 'b' && *m != 't' && *m != 'e')
            return false;
    }
    if (update) access = (access & ~O_ACCMODE) | O_RDWR;
    *flags = access;
    stream_mode[0] = mode[0];
    stream_mode[1] = update ? '+' : '\0';
    stream_mode[2] = '\0';
    return true;
}

// A directory opens as no file (EISDIR, as DOS has it); a FIFO, a device or a socket
// neither (ENXIO): reading one may wait for ever or have effects of its own.
bool plain_file(const struct stat& st) {
    if (S_ISREG(st.st_mode)) return true;
    errno = S_ISDIR(st.st_mode) ? EISDIR : ENXIO;
    return false;
}

// ---- Streams that run out of room --------------------------------------------------

bool failure_armed = false;
long failure_after = 0;

struct FullDisk {
    FILE* real;
    long room; // bytes still accepted
};

ssize_t full_disk_read(void* cookie, char* buffer, size_t size) {
    auto* disk = static_cast<FullDisk*>(cookie);
    return read(fileno(disk->real), buffer, size);
}

ssize_t full_disk_write(void* cookie, const char* buffer, size_t size) {
    auto* disk = static_cast<FullDisk*>(cookie);
    const size_t allowed = size < size_t(disk->room) ? size : size_t(disk->room);
    if (allowed == 0) {
        errno = ENOSPC;
        return 0;
    }
    const ssize_t written = write(fileno(disk->real), buffer, allowed);
    if (written > 0) disk->room -= long(written);
    // A short write is an error to the stream; say which.
    if (written >= 0 && size_t(written) < size) errno = ENOSPC;
    return written < 0 ? 0 : written;
}

int full_disk_seek(void* cookie, off64_t* position, int whence) {
    auto* disk = static_cast<FullDisk*>(cookie);
    const off64_t at = lseek64(fileno(disk->real), *position, whence);
    if (at < 0) return -1;
    *position = at;
    return 0;
}

int full_disk_close(void* cookie) {
    auto* disk = static_cast<FullDisk*>(cookie);
    const int result = std::fclose(disk->real);
    delete disk;
    return result;
}

FILE* open_full_disk(FILE* real, const char* mode) {
    auto* disk = new (std::nothrow) FullDisk{real, failure_after < 0 ? 0 : failure_after};
    if (!disk) {
        std::fclose(real);
        errno = ENOMEM;
        return nullptr;
    }
    const cookie_io_functions_t functions = {full_disk_read, full_disk_write, full_disk_seek,
                                             full_disk_close};
    FILE* stream = fopencookie(disk, mode, functions);
    if (!stream) {
        const int error = errno;
        std::fclose(real);
        delete disk;
        errno = error;
    }
    return stream;
}

// ---- Directory search ---------------------------------------------------------------

void pack_time(time_t when, uint16_t* ftime, uint16_t* fdate) {
    std::tm local{};
    localtime_r(&when, &local);
    dos_search::pack_time(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                          local.tm_min, local.tm_sec, ftime, fdate);
}

bool describe(const std::string& dir, const std::string& name, dos_search::Entry* out) {
    struct stat info;
    if (stat(join(dir.empty() ? "." : dir, name).c_str(), &info) != 0) return false;
    uint8_t attrib;
    if (S_ISDIR(info.st_mode)) {
        attrib = FA_DIREC;
    } else if (S_ISREG(info.st_mode)) {
        attrib = FA_ARCH;
        if (!(info.st_mode & S_IWUSR)) attrib |= FA_RDONLY;
    } else {
        attrib = FA_SYSTEM; // devices, pipes and sockets are nothing a DOS program should open
    }
    if (name[0] == '.' && name != "." && name != "..") attrib |= FA_HIDDEN;
    out->name = name;
    out->attrib = attrib;
    out->fsize =
        S_ISREG(info.st_mode) ? (info.st_size > INT32_MAX ? INT32_MAX : int32_t(info.st_size)) : 0;
    pack_time(info.st_mtime, &out->ftime, &out->fdate);
    return true;
}

bool is_root(const std::string& host_dir) {
    char* real = realpath(host_dir.empty() ? "." : host_dir.c_str(), nullptr);
    if (!real) return false;
    const bool root = std::strcmp(real, "/") == 0;
    std::free(real);
    return root;
}

} // namespace

namespace dos_search {

bool searchable_drive(const char* pattern, const char** rest) {
    return split_drive(pattern, rest);
}

void list_matching(const std::string& host_dir, const std::string& name_pattern,
                   std::vector<Entry>& out) {
    DIR* listing = opendir(host_dir.c_str());
    if (!listing) return;
    const bool root = is_root(host_dir);
    while (const dirent* entry = readdir(listing)) {
        const std::string name = entry->d_name;
        if (root && (name == "." || name == "..")) continue; // the root of a DOS drive has neither
        if (!wildcard_match(name_pattern.c_str(), name.c_str())) continue;
        Entry found;
        if (describe(host_dir, name, &found)) out.push_back(std::move(found));
    }
    closedir(listing);
}

} // namespace dos_search

namespace {

std::string host_path_of(const char* dos_path, const bool match) {
    if (!dos_path || !*dos_path) return std::string();
    const char* rest;
    if (!split_drive(dos_path, &rest)) return std::string();
    std::string host;
    if (is_separator(*rest)) host = "/";
    // A drive with no separator after it ("C:NAME") means the current directory of the
    // drive, as in DOS; C: is always the current drive.
    host = dos_search::append_names(std::move(host), rest, match);
    if (host.empty() && *rest == 0) host = "."; // "C:" alone
    return host;
}

} // namespace

std::string resolve_dos_path(const char* dos_path) {
    return host_path_of(dos_path, true);
}

std::string dos_path_as_named(const char* dos_path) {
    return host_path_of(dos_path, false);
}

FILE* dos_fopen(const char* dos_path, const char* mode, const bool follow_link) {
    int flags = 0;
    char stream_mode[4];
    if (!dos_path || !mode || !open_flags(mode, &flags, stream_mode)) {
        errno = EINVAL;
        return nullptr;
    }
    const std::string host = resolve_dos_path(dos_path);
    if (host.empty()) {
        errno = ENOENT;
        return nullptr;
    }
    // A name that ends in a separator is a directory's: no file opens or is made under it,
    // whatever stands there, as the system's own tools have it.
    if (host.size() > 1 && host.back() == '/') {
        struct stat there {};
        const bool found = stat(host.c_str(), &there) == 0;
        errno = found && S_ISDIR(there.st_mode)   ? EISDIR
                : found || (flags & O_CREAT) != 0 ? ENOTDIR
                                                  : errno;
        return nullptr;
    }
    // Looked at before the open, so that "w" truncates nothing but a plain file and no
    // device is opened at all; the check after the open covers a swap in between, where
    // O_NONBLOCK keeps a FIFO from waiting for its peer. An exclusive open makes a new
    // file or fails with EEXIST, whatever stands under the name.
    struct stat st {};
    const bool exclusive = (flags & O_EXCL) != 0;
    if (!exclusive && (follow_link ? stat(host.c_str(), &st) : lstat(host.c_str(), &st)) == 0 &&
        !plain_file(st)) {
        return nullptr;
    }
    if (!follow_link) flags |= O_NOFOLLOW;
    const int fd = open(host.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) {
        if (errno == ELOOP && !follow_link) errno = ENXIO; // the link itself was refused
        return nullptr;
    }
    if (fstat(fd, &st) != 0 || !plain_file(st) ||
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        const int error = errno;
        close(fd);
        errno = error;
        return nullptr;
    }
    FILE* stream = fdopen(fd, stream_mode);
    if (!stream) {
        const int error = errno;
        close(fd);
        errno = error;
        return nullptr;
    }
    const bool writing = (flags & O_ACCMODE) != O_RDONLY;
    if (failure_armed && writing) return open_full_disk(stream, stream_mode);
    return stream;
}

int dos_errno() {
    return errno;
}

const char* dos_error_message(int number) {
    return strerrordesc_np(number);
}

int dos_chdir(const char* dos_path) {
    if (!dos_path || !*dos_path) {
        errno = ENOENT;
        return -1;
    }
    const std::string host = resolve_dos_path(dos_path);
    if (host.empty()) {
        errno = ENOENT;
        return -1;
    }
    return chdir(host.c_str()) == 0 ? 0 : -1;
}

bool dos_getcwd(char* buffer, int size) {
    if (!buffer || size <= 0) {
        errno = EINVAL;
        return false;
    }
    buffer[0] = 0;
    char* host = getcwd(nullptr, 0);
    if (!host) return false;
    std::string dos = "C:\\";
    for (const char* p = host + 1; *p; ++p)
        dos += *p == '/' ? '\\' : *p;
    std::free(host);
    return dos_search::copy_out(dos, buffer, std::size_t(size));
}

int getdisk() {
    return kDriveC;
}

int setdisk(int drive) {
    (void)drive; // only C: can be made current, and it always is
    return kDriveCount;
}

int dos_drive_count() {
    return kDriveCount;
}

void inject_write_failure(long after_bytes) {
    failure_armed = true;
    failure_after = after_bytes;
}

void clear_write_failure() {
    failure_armed = false;
}

} // namespace platform
