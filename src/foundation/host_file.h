// The files of the system underneath, for the modules that need more of a file than the
// file helpers give: the host path a DOS path names, and the reason an error number gives.
#pragma once

#include <string>

// The host file a DOS path ("arena2\magic.def") names, matched without regard to case
// where no name has its exact case.
std::string host_path(const char* dos_path);

// The reason a failed system call's error number gives, in plain lower-case words that
// can follow a message: the few a user meets when loading or saving ("not found",
// "permission denied", "a directory", "not a plain file", "read-only file system", "disk
// full", "disk quota exceeded"), any other as the system's own text in lower case.
const char* errno_reason(int number);
