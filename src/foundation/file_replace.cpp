#include "foundation/file_replace.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "foundation/file_replace_parts.h"
#include "foundation/genutil.h"
#include "foundation/host_file.h"
#include "platform/machine/dos.h"

namespace {

// The old content is read back before an overwrite in place, to be put back when the
// write fails; a file larger than this is not overwritten in place at all.
constexpr off_t kLargestInPlace = off_t(64) << 20;

using file_replace_parts::failed;
using file_replace_parts::temp_owner;

// Why a file refuses to be written: its attributes tell an immutable or append-only file
// from a plain permission refusal, which the error number alone does not.
std::string why_unwritable(const std::string& path, const int error) {
    if (error == EPERM || error == EACCES) {
        const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
            int flags = 0;
            const bool known = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
            close(fd);
            if (known && (flags & FS_IMMUTABLE_FL)) return "file is immutable";
            if (known && (flags & FS_APPEND_FL)) return "file is append-only";
        }
    }
    return errno_reason(error);
}

// A file system that cannot sync at all (EINVAL) has nothing to wait for.
bool synced(const int fd) {
    return fsync(fd) == 0 || errno == EINVAL;
}

// Data and size on the disk before the caller relies on the new file; a stream without
// a descriptor of its own is synced through the name.
bool sync_stream(FILE* f, const std::string& host_path) {
    if (std::fflush(f) != 0) return false;
    int fd = fileno(f);
    if (fd >= 0) return synced(fd);
    fd = open(host_path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool done = synced(fd);
    const int error = errno;
    close(fd);
    errno = error;
    return done;
}

// The rename itself is durable once the directory is synced; a failure here no longer
// endangers either file, so it is not reported.
void sync_directory(const std::string& dir) {
    const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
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

bool read_whole(const int fd, std::vector<uint8_t>& bytes) {
    size_t have = 0;
    while (have < bytes.size()) {
        const ssize_t n = pread(fd, bytes.data() + have, bytes.size() - have, off_t(have));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) break;
        have += size_t(n);
    }
    bytes.resize(have);
    return true;
}

// ---- Temporary files ---------------------------------------------------------------------

// A save that was killed leaves its temporary file behind. It is removed once its process
// is gone; one whose process still runs (or may: we cannot ask it) stays, and so does
// anything that is not a plain file, such as a link, which is never followed.
void remove_ended_saves(const std::string& dir, const std::string& base) {
    DIR* listing = opendir(dir.c_str());
    if (!listing) return;
    const int dir_fd = dirfd(listing);
    while (const dirent* entry = readdir(listing)) {
        const long pid = temp_owner(entry->d_name, base);
        if (pid <= 0 || pid == long(getpid())) continue;
        if (kill(pid_t(pid), 0) == 0 || errno != ESRCH) continue;
        struct stat info;
        if (fstatat(dir_fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (!S_ISREG(info.st_mode)) continue;
        if (unlinkat(dir_fd, entry->d_name, 0) == 0)
            write_log_entry("     Removed '%s%s', left by a save that did not finish (process %ld)",
                            dir.c_str(), entry->d_name, pid);
    }
    closedir(listing);
}

// Gives the new file `path` the owner and group of the old one; false where that is not
// ours to give.
bool give_owner(const std::string& path, const struct stat& old_stat) {
    struct stat made;
    if (stat(path.c_str(), &made) == 0 && made.st_uid == old_stat.st_uid &&
        made.st_gid == old_stat.st_gid)
        return true;
    return chown(path.c_str(), old_stat.st_uid, old_stat.st_gid) == 0;
}

// Renames the finished file `temp` to `target`; with `keep_existing`, only where nothing
// stands under that name yet (EEXIST otherwise). A file system without an exclusive
// rename gets the same from a new link, which never replaces anything either.
bool put_in_place(const std::string& temp, const std::string& target, const bool keep_existing) {
    if (!keep_existing) return std::rename(temp.c_str(), target.c_str()) == 0;
    if (renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    if (link(temp.c_str(), target.c_str()) != 0) return false;
    unlink(temp.c_str());
    return true;
}

// ---- Overwriting in place ------------------------------------------------------------------

// Puts `old` back as the whole content of `path` after a failed overwrite.
bool put_back(const std::string& path, const std::vector<uint8_t>& old) {
    const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    bool done = write_whole(fd, old.data(), old.size()) && ftruncate(fd, off_t(old.size())) == 0;
    done = synced(fd) && done;
    close(fd);
    return done;
}

// The file keeps its inode, and with it its links, owner and permissions. Nothing is
// written before the old content is in memory and the room for the new one is reserved;
// a write that fails puts the old content back.
ReplaceOutcome overwrite_in_place(const std::string& target, const struct stat& old_stat,
                                  const uint8_t* image, const size_t size, const char* shown) {
    if (old_stat.st_size > kLargestInPlace)
        return failed(ReplaceResult::not_open, EFBIG, "file too large to overwrite in place");
    const int read_fd = open(target.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (read_fd < 0) return failed(ReplaceResult::not_open, errno);
    struct stat now;
    std::vector<uint8_t> old;
    bool same = fstat(read_fd, &now) == 0 && now.st_dev == old_stat.st_dev &&
                now.st_ino == old_stat.st_ino && now.st_size <= kLargestInPlace;
    if (same) {
        try {
            old.resize(size_t(now.st_size));
        } catch (const std::bad_alloc&) {
            bug("Could not allocate memory for pointer!", "overwrite_in_place() - *old (%ld)",
                long(now.st_size));
        }
        same = read_whole(read_fd, old);
    }
    const int read_error = errno;
    close(read_fd);
    if (!same)
        return failed(ReplaceResult::not_open, read_error, "file changed while it was saved");

    FILE* f = platform::dos_fopen(target.c_str(), "r+b");
    if (!f) return failed(ReplaceResult::not_open, errno, why_unwritable(target, errno));
    // A stream without a descriptor of its own is reserved, cut and synced through a
    // descriptor of ours.
    const int own_fd = fileno(f) < 0 ? open(target.c_str(), O_WRONLY | O_CLOEXEC) : -1;
    const int fd = fileno(f) < 0 ? own_fd : fileno(f);
    if (fd < 0) {
        const int error = errno;
        std::fclose(f);
        return failed(ReplaceResult::not_open, error, why_unwritable(target, error));
    }
    // Room first: a full disk then refuses before a byte has changed.
    if (size > old.size() && fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, off_t(size)) != 0 &&
        errno != EOPNOTSUPP) {
        const int error = errno;
        std::fclose(f);
        if (own_fd >= 0) close(own_fd);
        return failed(ReplaceResult::write_failed, error);
    }
    errno = 0;
    bool written = std::fwrite(image, 1, size, f) == size && std::fflush(f) == 0;
    written = written && ftruncate(fd, off_t(size)) == 0 && synced(fd);
    struct stat after;
    written = written && fstat(fd, &after) == 0 && after.st_size == off_t(size);
    const int error = written ? 0 : errno ? errno : EIO;
    // Closing may still flush what the stream held; the old content goes back after that.
    std::fclose(f);
    if (own_fd >= 0) close(own_fd);
    if (written) return ReplaceOutcome{ReplaceResult::done, 0, "", true};

    ReplaceOutcome outcome = failed(ReplaceResult::write_failed, error);
    if (put_back(target, old)) {
        write_log_entry("     Put the old content of '%s' back", shown);
    } else {
        outcome.reason += ", and the old content could not be put back";
        write_log_entry("     Could not put the old content of '%s' back: %s", shown,
                        std::strerror(errno));
    }
    return outcome;
}

// The file to be replaced, as found before anything is written.
struct Target {
    std::string path; // links followed where the options say so
    std::string dir;  // with its trailing slash
    std::string base;
    struct stat old_stat;
    bool replacing = false;  // something of that name exists
    bool plain_file = false; // and it is a plain file, whose content we keep until replaced
};

// Whether `host_path` can take a new version: a directory to write in, and no old file
// that refuses to be written (a directory, a device, a read-only or immutable file).
ReplaceOutcome examine(const std::string& host_path, const ReplaceOptions& options, Target& t) {
    if (host_path.empty()) return failed(ReplaceResult::not_open, ENOENT);
    t.path = host_path;
    char real[PATH_MAX];
    if (options.follow_link && realpath(t.path.c_str(), real) != nullptr) t.path = real;
    const size_t slash = t.path.rfind('/');
    t.dir = slash == std::string::npos ? "./" : t.path.substr(0, slash + 1);
    t.base = slash == std::string::npos ? t.path : t.path.substr(slash + 1);

    const int found = options.follow_link ? stat(t.path.c_str(), &t.old_stat)
                                          : lstat(t.path.c_str(), &t.old_stat);
    t.replacing = found == 0;
    const mode_t mode = t.replacing ? t.old_stat.st_mode : 0;
    if (t.replacing && options.keep_existing)
        return failed(ReplaceResult::not_open, EEXIST, "already exists");
    if (!t.replacing) {
        if (errno != ENOENT) return failed(ReplaceResult::not_open, errno);
        if (options.must_exist) return failed(ReplaceResult::not_open, ENOENT);
        struct stat dir_stat;
        if (stat(t.dir.c_str(), &dir_stat) != 0)
            return failed(ReplaceResult::not_open, errno,
                          errno == ENOENT ? "directory not found" : errno_reason(errno));
    } else if (S_ISDIR(mode)) {
        return failed(ReplaceResult::not_open, EISDIR);
    } else if (!S_ISREG(mode) && !S_ISLNK(mode)) {
        return failed(ReplaceResult::not_open, ENXIO); // "not a plain file"
    } else if (S_ISREG(mode) && faccessat(AT_FDCWD, t.path.c_str(), W_OK, AT_EACCESS) != 0) {
        // A file its owner made read-only stays as it is, whoever may write the directory.
        return failed(ReplaceResult::not_open, errno, why_unwritable(t.path, errno));
    }
    t.plain_file = t.replacing && S_ISREG(mode);
    return ReplaceOutcome{};
}

} // namespace

ReplaceOutcome file_replace_parts::examine_file(const std::string& host_path,
                                                const ReplaceOptions& options) {
    Target t;
    return examine(host_path, options, t);
}

ReplaceOutcome file_replace_parts::replace_file(const std::string& host_path,
                                                const ReplaceOptions& options, const uint8_t* image,
                                                const size_t size, const char* shown) {
    Target t;
    ReplaceOutcome examined = examine(host_path, options, t);
    if (examined.result != ReplaceResult::done) return examined;
    const std::string& target = t.path;
    const std::string& dir = t.dir;
    const std::string& base = t.base;
    const struct stat& old_stat = t.old_stat;
    const bool plain_file = t.plain_file;

    remove_ended_saves(dir, base);

    // A rename would give the other names of the file the old content for good.
    if (plain_file && old_stat.st_nlink > 1) {
        write_log_entry("     '%s' has %ld links: overwritten in place", shown,
                        long(old_stat.st_nlink));
        return overwrite_in_place(target, old_stat, image, size, shown);
    }

    FILE* f = nullptr;
    std::string temp;
    for (int attempt = 0; attempt < 100 && f == nullptr; ++attempt) {
        temp = dir + temp_name(base, static_cast<unsigned long>(getpid()), attempt);
        f = platform::dos_fopen(temp.c_str(), "wbx");
        if (f == nullptr && errno != EEXIST) break;
    }
    if (f == nullptr) {
        const int error = errno;
        if ((error == EACCES || error == EPERM) && plain_file) {
            write_log_entry("     The directory of '%s' takes no new file: overwritten in place",
                            shown);
            return overwrite_in_place(target, old_stat, image, size, shown);
        }
        if (error == EACCES || error == EPERM)
            return failed(ReplaceResult::not_open, error, "directory is not writable");
        return failed(ReplaceResult::not_open, error);
    }
    const std::string temp_host = platform::resolve_dos_path(temp.c_str());
    // The rename would hand the file to whoever saves it: a member of the file's group
    // saving someone else's file cannot give the new one its owner (nor a group it is no
    // member of). Such a file keeps its inode, and with it its owner, written in place.
    if (plain_file && !give_owner(temp_host, old_stat)) {
        std::fclose(f);
        std::remove(temp_host.c_str());
        write_log_entry("     '%s' cannot keep its owner and group in a new file: "
                        "overwritten in place",
                        shown);
        return overwrite_in_place(target, old_stat, image, size, shown);
    }

    errno = 0;
    bool written = std::fwrite(image, 1, size, f) == size;
    written = written && sync_stream(f, temp_host);
    int error = written ? 0 : errno;
    if (std::fclose(f) != 0 && written) {
        written = false;
        error = errno;
    }
    if (written && plain_file) {
        // After the owner, which clears the set-id bits. A link that is replaced has no
        // permissions of its own to pass on.
        written = chmod(temp_host.c_str(), old_stat.st_mode & 07777) == 0;
        if (!written) error = errno;
    }
    if (!written) {
        std::remove(temp_host.c_str());
        return failed(ReplaceResult::write_failed, error ? error : EIO);
    }
    if (!put_in_place(temp_host, target, options.keep_existing)) {
        error = errno;
        std::remove(temp_host.c_str());
        if (error == EEXIST && options.keep_existing)
            return failed(ReplaceResult::not_open, EEXIST, "already exists");
        // A file mounted over its own name cannot be renamed over, only written.
        if ((error == EBUSY || error == EXDEV) && plain_file) {
            write_log_entry("     '%s' cannot be renamed over: overwritten in place", shown);
            return overwrite_in_place(target, old_stat, image, size, shown);
        }
        return failed(ReplaceResult::write_failed, error);
    }
    sync_directory(dir);
    return ReplaceOutcome{};
}

bool file_replace_parts::gather(const std::function<bool(FILE*)>& write,
                                std::vector<uint8_t>& bytes) {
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
