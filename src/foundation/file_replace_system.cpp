// What replacing a file asks of a POSIX system (file_replace_system.h): the new file
// renamed over the old one and the directory synced after, the owner, group and
// permission bits carried over, an overwrite in place through a stream of the file
// helpers (so that the tests' full disk reaches it), with its room reserved by
// fallocate.
#include "foundation/file_replace_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "platform/machine/dos.h"

namespace file_replace_system {

namespace {

// A file system that cannot sync at all (EINVAL) has nothing to wait for.
bool synced(const int fd) {
    return fsync(fd) == 0 || errno == EINVAL;
}

bool write_whole(const int fd, const uint8_t* bytes, size_t size) {
    off_t at = 0;
    while (size > 0) {
        const ssize_t n = pwrite(fd, bytes, size, at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = ENOSPC;
            return false;
        }
        bytes += n;
        at += n;
        size -= size_t(n);
    }
    return true;
}

// The descriptor an overwrite in place reserves, cuts and syncs with: the stream's own,
// or ours where the stream has none.
int descriptor_of(const OpenFile& file) {
    const int own = fileno(file.stream);
    return own >= 0 ? own : int(file.handle);
}

} // namespace

// ---- Examining the target --------------------------------------------------------------------

// A link that leads nowhere yet is followed all the same, link by link, to the name it
// gives (relative to the link's own directory): the file is made there, as it is
// written through a link that leads to one. A chain that never ends stays a link, which
// the look at it refuses (too many levels of links).
std::string followed(const std::string& host_path) {
    char real[PATH_MAX];
    if (realpath(host_path.c_str(), real) != nullptr) return real;
    std::string path = host_path;
    for (int hop = 0; hop < 40; ++hop) {
        char target[PATH_MAX];
        const ssize_t n = readlink(path.c_str(), target, sizeof target - 1);
        if (n <= 0) break; // not a link, or one that cannot be read
        target[n] = '\0';
        const size_t slash = path.rfind('/');
        path = target[0] == '/' || slash == std::string::npos ? std::string(target)
                                                              : path.substr(0, slash + 1) + target;
        if (realpath(path.c_str(), real) != nullptr) return real;
    }
    return path;
}

bool look_at(Target& t, const bool follow_link) {
    struct stat info;
    if ((follow_link ? stat(t.path.c_str(), &info) : lstat(t.path.c_str(), &info)) != 0)
        return false;
    t.kind = S_ISREG(info.st_mode)   ? Kind::plain_file
             : S_ISDIR(info.st_mode) ? Kind::directory
             : S_ISLNK(info.st_mode) ? Kind::link
                                     : Kind::other;
    t.id = {uint64_t(info.st_dev), uint64_t(info.st_ino)};
    t.size = uint64_t(info.st_size);
    t.links = uint64_t(info.st_nlink);
    t.owner = info.st_uid;
    t.group = info.st_gid;
    t.permissions = info.st_mode & 07777;
    return true;
}

bool directory_exists(const std::string& dir) {
    struct stat info;
    return stat(dir.c_str(), &info) == 0;
}

bool may_write(Target& t) {
    return faccessat(AT_FDCWD, t.path.c_str(), W_OK, AT_EACCESS) == 0;
}

// ---- Temporary files -------------------------------------------------------------------------

unsigned long current_process() {
    return static_cast<unsigned long>(getpid());
}

// One we may not signal still runs.
bool process_ended(const long pid) {
    return kill(pid_t(pid), 0) != 0 && errno == ESRCH;
}

std::vector<std::string> directory_names(const std::string& dir) {
    std::vector<std::string> names;
    DIR* listing = opendir(dir.c_str());
    if (!listing) return names;
    while (const dirent* entry = readdir(listing))
        names.emplace_back(entry->d_name);
    closedir(listing);
    return names;
}

bool remove_file(const std::string& path) {
    return std::remove(path.c_str()) == 0;
}

// ---- The new file and its rename -------------------------------------------------------------

FILE* create_exclusive(const std::string& name, std::string& host) {
    FILE* f = platform::dos_fopen(name.c_str(), "wbx");
    if (f) host = platform::resolve_dos_path(name.c_str());
    return f;
}

bool keep_owner(const std::string& host, const Target& t) {
    struct stat made;
    if (stat(host.c_str(), &made) == 0 && made.st_uid == t.owner && made.st_gid == t.group)
        return true;
    return chown(host.c_str(), t.owner, t.group) == 0;
}

// A stream without a descriptor of its own is synced through the name.
bool sync_stream(FILE* f, const std::string& host) {
    if (std::fflush(f) != 0) return false;
    int fd = fileno(f);
    if (fd >= 0) return synced(fd);
    fd = open(host.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool done = synced(fd);
    const int error = errno;
    close(fd);
    errno = error;
    return done;
}

bool keep_permissions(const std::string& host, const Target& t) {
    return chmod(host.c_str(), t.permissions) == 0;
}

// A file system without an exclusive rename gets the same from a new link, which never
// replaces anything either.
bool put_in_place(const std::string& host, const Target& t, const bool keep_existing) {
    if (!keep_existing) return std::rename(host.c_str(), t.path.c_str()) == 0;
    if (renameat2(AT_FDCWD, host.c_str(), AT_FDCWD, t.path.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    if (link(host.c_str(), t.path.c_str()) != 0) return false;
    unlink(host.c_str());
    return true;
}

// A file mounted over its own name cannot be renamed over, only written.
bool rename_refused(const int error) {
    return error == EBUSY || error == EXDEV;
}

// The rename itself is durable once the directory is synced.
void sync_directory(const std::string& dir) {
    const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

// ---- Overwriting in place --------------------------------------------------------------------

// Read through a descriptor of ours that no link is behind; written later through a
// stream of the file helpers.
bool open_to_read(const Target& t, OpenFile& file) {
    file.handle = open(t.path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    return file.handle >= 0;
}

bool unchanged(const OpenFile& file, const Target& t, const uint64_t largest, uint64_t& size) {
    struct stat now;
    if (fstat(int(file.handle), &now) != 0) return false;
    size = uint64_t(now.st_size);
    return HostFileId{uint64_t(now.st_dev), uint64_t(now.st_ino)} == t.id && size <= largest;
}

bool read_in_place(const OpenFile& file, std::vector<uint8_t>& bytes) {
    size_t have = 0;
    while (have < bytes.size()) {
        const ssize_t n =
            pread(int(file.handle), bytes.data() + have, bytes.size() - have, off_t(have));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) break;
        have += size_t(n);
    }
    bytes.resize(have);
    return true;
}

// A stream without a descriptor of its own is reserved, cut and synced through a
// descriptor of ours.
bool open_to_write(const Target& t, OpenFile& file) {
    close(int(file.handle));
    file.handle = -1;
    file.stream = platform::dos_fopen(t.path.c_str(), "r+b");
    if (!file.stream) return false;
    if (fileno(file.stream) < 0) file.handle = open(t.path.c_str(), O_WRONLY | O_CLOEXEC);
    if (descriptor_of(file) >= 0) return true;
    const int error = errno;
    std::fclose(file.stream);
    file.stream = nullptr;
    errno = error;
    return false;
}

// A file system that cannot reserve room (EOPNOTSUPP) is written all the same.
bool reserve_room(const OpenFile& file, const uint64_t size) {
    return fallocate(descriptor_of(file), FALLOC_FL_KEEP_SIZE, 0, off_t(size)) == 0 ||
           errno == EOPNOTSUPP;
}

bool write_in_place(const OpenFile& file, const uint8_t* image, const size_t size) {
    const int fd = descriptor_of(file);
    bool written =
        std::fwrite(image, 1, size, file.stream) == size && std::fflush(file.stream) == 0;
    written = written && ftruncate(fd, off_t(size)) == 0 && synced(fd);
    struct stat after;
    return written && fstat(fd, &after) == 0 && after.st_size == off_t(size);
}

void close_file(OpenFile& file) {
    if (file.stream) std::fclose(file.stream);
    if (file.handle >= 0) close(int(file.handle));
    file = OpenFile{};
}

bool put_back(const std::string& path, const std::vector<uint8_t>& old) {
    const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    bool done = write_whole(fd, old.data(), old.size()) && ftruncate(fd, off_t(old.size())) == 0;
    done = synced(fd) && done;
    close(fd);
    return done;
}

// ---- The new content -------------------------------------------------------------------------

bool gather(const std::function<bool(FILE*)>& write, std::vector<uint8_t>& bytes) {
    char* memory_bytes = nullptr;
    size_t size = 0;
    FILE* memory = open_memstream(&memory_bytes, &size);
    if (!memory) return false;
    const bool complete = write(memory) && std::fflush(memory) == 0;
    std::fclose(memory);
    if (complete) bytes.assign(memory_bytes, memory_bytes + size);
    std::free(memory_bytes);
    return complete;
}

} // namespace file_replace_system
