// Files, directories and drives as DOS programs see them. Paths such as
// "arena2\magic.def" work: backslash and slash both separate, and a component that does
// not exist with its exact case is matched without regard to case, one component at a
// time. On POSIX a leading "C:" names the one drive (whose root is the root of the file
// system); on Windows every drive letter is the drive it names (dos_windows.cpp). Host
// paths use forward slashes on both.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace platform {

// The host path a DOS path names. For a name that does not exist yet (a file about to be
// created), the existing directories are matched and the last component kept as given.
std::string resolve_dos_path(const char* dos_path);
// The same with every name kept as given, none matched without regard to case: the name
// of a file the user names to be written, which is then the file written, exactly (on
// Windows the file system's own rule finds it, as it finds every name).
std::string dos_path_as_named(const char* dos_path);

// Opens a stream with the standard modes ("rb", "wb", "rt", "wt", "r+b", "wbx" ...). Text
// modes are byte-exact on this platform. Only a plain file opens: a directory fails with
// EISDIR, and a FIFO, a device or a socket with ENXIO (the system's own error for a FIFO
// without a reader), before anything is truncated and without waiting for a peer. With
// `follow_link` false a symbolic link in the name's last place is refused the same way
// (ENXIO), never followed. Returns null with errno set on failure.
FILE* dos_fopen(const char* dos_path, const char* mode, bool follow_link = true);

// The system error number of the last failed call and its message; null for a number the
// system does not know.
int dos_errno();
const char* dos_error_message(int number);

// Directory search with attributes (findfirst / findnext). Plain files carry the archive
// attribute (read-only added when not writable), directories exactly the directory one;
// on POSIX names that start with a dot other than "." and ".." are hidden, on Windows
// hidden and system come from the disk.
enum : uint8_t {
    FA_RDONLY = 0x01,
    FA_HIDDEN = 0x02,
    FA_SYSTEM = 0x04,
    FA_LABEL = 0x08,
    FA_DIREC = 0x10,
    FA_ARCH = 0x20,
};

struct ffblk {
    uint8_t ff_attrib = 0;
    uint16_t ff_ftime = 0; // DOS packed time and date of the last change
    uint16_t ff_fdate = 0;
    int32_t ff_fsize = 0;
    char ff_name[256] = {};   // the name as the file system spells it
    void* ff_state = nullptr; // the search in progress; released when it ends
};

// 0 on a match (filled into `block`), -1 with errno ENOENT when nothing (more) matches.
// Matching follows DOS wildcards ("*.*" matches every name) without regard to case.
// Hidden, system and directory entries are found only when their attribute is asked for;
// a search with the directory attribute outside the root also finds "." and "..". The
// drive has no volume label. Entries come in name order, "." and ".." first.
// A search that ended releases its state; dos_findclose ends one early.
int findfirst(const char* pattern, ffblk* block, int attributes);
int findnext(ffblk* block);
void dos_findclose(ffblk* block);

// Current directory and drive. Drives A: to C: exist as letters, as on a PC with a
// floppy drive, so the drive count is 3; only C: (number 2) can be used, its root is the
// root of the file system, and it is always the current drive. A path on another drive
// names nothing, and "C:NAME" is NAME in the current directory, as in DOS. On Windows
// the drives are the system's: the count is 26 (every letter), a letter without a drive
// cannot be made current, and "D:NAME" is NAME in the current directory of D:.
int dos_chdir(const char* dos_path); // 0 on success, -1 with errno
// "C:\GAMES\DAGGER" form of the current directory (the root is "C:\"), cut to fit `size`
// bytes; false with errno ERANGE when it had to be cut.
bool dos_getcwd(char* buffer, int size);
int getdisk();          // the current drive, 0 = A:; on POSIX always 2
int setdisk(int drive); // on POSIX C: stays current whatever is asked; returns the drive count
int dos_drive_count();

#ifdef _WIN32
// Text as the system's wide calls take it (UTF-16), from the program's bytes (UTF-8, in
// which main_windows.cpp hands the command line on), and back.
std::wstring host_wide(const std::string& text);
std::string host_narrow(const std::wstring& text);
// A host path as the system's calls take it: as it is while it is short enough for every
// call, and in the long form (\\?\C:\..., \\?\UNC\server\...) when it is longer, so that
// no call cuts it at MAX_PATH.
std::wstring system_path(const std::string& host_path);
// The whole path a name stands for, by the system's own rules (the current directory and
// drive, "." and ".."); empty when the system will not say.
std::wstring full_path(const std::wstring& path);
// Whether a name is one of the system's devices (NUL, CON, COM1, and on systems that say
// so "COM1.json" too), which is never a plain file whatever folder it is named in.
bool names_device(const std::string& host_path);
// The errno value of a system error code (GetLastError), EIO for one without a match.
int errno_for_system_error(unsigned long code);
#else
// Used by tests: while armed, every stream opened for writing with dos_fopen fails its
// writes with ENOSPC once `after_bytes` bytes have gone through it, as on a full disk.
// Such a stream sits over the real file and has no descriptor of its own: fileno() of
// it is -1.
void inject_write_failure(long after_bytes);
void clear_write_failure();
#endif

} // namespace platform
