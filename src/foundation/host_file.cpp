#include "foundation/host_file.h"

#include <sys/stat.h>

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
    if (stat(host_path.c_str(), &info) != 0) return false;
    if (directory) *directory = S_ISDIR(info.st_mode);
    return true;
}

std::string host_real_path(const std::string& host) {
    char real[PATH_MAX];
    if (host.empty() || realpath(host.c_str(), real) != nullptr) return host.empty() ? host : real;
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
    if (!stream || fstat(fileno(stream), &info) != 0) return false;
    *id = {uint64_t(info.st_dev), uint64_t(info.st_ino)};
    return true;
}
