#include "dagfile/df_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

#include "foundation/genutil.h"
#include "platform/dos.h"

namespace {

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
    close(fd);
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

} // namespace

ReplaceResult replace_file_safely(const char* dos_path, const bool must_exist,
                                  const std::function<bool(FILE*)>& write) {
    std::string target = platform::resolve_dos_path(dos_path);
    if (target.empty()) return ReplaceResult::not_open;
    char real[PATH_MAX];
    if (realpath(target.c_str(), real) != nullptr) target = real;
    struct stat old_stat;
    const bool replacing = stat(target.c_str(), &old_stat) == 0;
    if (!replacing && must_exist) return ReplaceResult::not_open;
    if (replacing && (!S_ISREG(old_stat.st_mode) || access(target.c_str(), W_OK) != 0))
        return ReplaceResult::not_open;
    const size_t slash = target.rfind('/');
    const std::string dir = slash == std::string::npos ? "./" : target.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);

    FILE* f = nullptr;
    std::string temp;
    for (int attempt = 0; attempt < 100 && f == nullptr; ++attempt) {
        char suffix[40];
        std::snprintf(suffix, sizeof suffix, ".%ld-%d.new", static_cast<long>(getpid()), attempt);
        temp = dir + "." + base + suffix;
        f = openfile(temp.c_str(), "wbx", false);
        if (f == nullptr && errno != EEXIST) break;
    }
    if (f == nullptr) return ReplaceResult::not_open;
    const std::string temp_host = platform::resolve_dos_path(temp.c_str());

    bool written = write(f);
    written = written && sync_stream(f, temp_host);
    written = (std::fclose(f) == 0) && written;
    if (written && replacing) {
        // The owner is kept where we may give it away; the permissions always.
        if (chown(temp_host.c_str(), old_stat.st_uid, old_stat.st_gid) != 0) {
        }
        written = chmod(temp_host.c_str(), old_stat.st_mode & 07777) == 0;
    }
    if (written) written = std::rename(temp_host.c_str(), target.c_str()) == 0;
    if (!written) {
        std::remove(temp_host.c_str());
        return ReplaceResult::write_failed;
    }
    sync_directory(dir);
    return ReplaceResult::done;
}
