// The files of the system underneath, for the modules that need more of a file than the
// file helpers give: the host path a DOS path names, what stands under a name, whether two
// names are one file, and the reason an error number gives. host_file.cpp has the POSIX
// form, host_file_windows.cpp the Windows one.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// The host file a DOS path ("arena2\magic.def") names, matched without regard to case
// where no name has its exact case.
std::string host_path(const char* dos_path);

// What stands under a host name, a link not followed (a link is `other`). `unknown` when
// the system would not say; errno then tells why.
enum class HostEntry { none, plain_file, directory, other, unknown };
HostEntry host_entry(const std::string& host_path);

// Whether anything stands under a host name, links followed where they lead; and whether
// it is a directory.
bool host_exists(const std::string& host_path, bool* directory = nullptr);

// The host path of the file a name stands for, links followed where they lead; for a name
// that does not exist, the place where it would be. A name that cannot be followed at all
// stays as it is.
std::string host_real_path(const std::string& host_path);

// A file's identity on its system: two names, or a name and an open stream, with the same
// identity are one file (a link, a second hard link, another spelling of the path).
struct HostFileId {
    uint64_t volume = 0;
    uint64_t file = 0;
    bool operator==(const HostFileId&) const = default;
};
bool host_file_id(const std::string& host_path, HostFileId* id); // false when it is not there
bool host_open_file_id(FILE* stream, HostFileId* id);

// The reason a failed system call's error number gives, in plain lower-case words that
// can follow a message: the few a user meets when loading or saving ("not found",
// "permission denied", "a directory", "not a plain file", "read-only file system", "disk
// full", "disk quota exceeded"), any other as the system's own text in lower case.
const char* errno_reason(int number);

// Why the host file `host_path` could not be opened to be written, from the error of the
// refusal: an immutable or append-only file, which the error number alone does not tell
// from a permission refusal ("file is immutable"); for a name with no file yet, its
// directory ("directory is not writable", "directory is immutable"); else the error's
// reason as above.
std::string unwritable_reason(const std::string& host_path, int error);
