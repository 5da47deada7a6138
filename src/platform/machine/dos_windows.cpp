// Files, directories and drives on Windows. A DOS path is already nearly a Windows one:
// both separators work, every drive letter is a drive of its own with its own current
// directory, and the file systems match names without regard to case themselves. What
// this adds is the spelling the disk keeps (so that "arena2\magic.def" is reported as
// "ARENA2/MAGIC.DEF", as on every other system), host paths with forward slashes
// (which every Windows call takes; messages show them with backslashes), names in UTF-8
// (the program's bytes) turned into the UTF-16 of the wide calls, paths of any length
// (the long form, \\?\, where a path is too long for the system's own limit), and the
// same refusals as elsewhere: only a plain file opens, a directory fails with EISDIR and
// a device, a pipe or a link that must not be followed with ENXIO.
#include "platform/machine/dos.h"

#include <windows.h>

#include <direct.h>
#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/machine/dos_search.h"

namespace platform {

// ---- Text and errors of the system -------------------------------------------------------

std::wstring host_wide(const std::string& text) {
    if (text.empty()) return std::wstring();
    const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
    std::wstring wide(std::size_t(n > 0 ? n : 0), L'\0');
    if (n > 0) MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), wide.data(), n);
    return wide;
}

std::string host_narrow(const std::wstring& text) {
    if (text.empty()) return std::string();
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0,
                                      nullptr, nullptr);
    std::string narrow(std::size_t(n > 0 ? n : 0), '\0');
    if (n > 0)
        WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), narrow.data(), n, nullptr,
                            nullptr);
    return narrow;
}

std::wstring full_path(const std::wstring& path) {
    if (path.empty()) return path;
    // Asked twice: once for the size, and again should the current directory have grown
    // in between.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const DWORD needed = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
        if (needed == 0) return std::wstring();
        std::wstring full(needed, L'\0');
        const DWORD n = GetFullPathNameW(path.c_str(), needed, full.data(), nullptr);
        if (n == 0) return std::wstring();
        if (n < needed) {
            full.resize(n);
            return full;
        }
    }
    return std::wstring();
}

namespace {

// The longest path every call takes in its usual form: MAX_PATH less the room a
// directory's call keeps for a file name (8.3) after it.
constexpr std::size_t kLongestUsualPath = MAX_PATH - 12;

// A path the system resolved to a device ("\\.\NUL", "\\.\COM1"), or one already in
// a form no call would change ("\\?\...").
bool device_or_literal(const std::wstring& full) {
    return full.size() >= 4 && full[0] == L'\\' && full[1] == L'\\' &&
           (full[2] == L'.' || full[2] == L'?') && full[3] == L'\\';
}

} // namespace

std::wstring system_path(const std::string& host) {
    std::wstring wide = host_wide(host);
    if (wide.size() < kLongestUsualPath) return wide; // as it was written, and as it was
    // Too long for the usual form: the whole path, in the long form, which no call cuts
    // to MAX_PATH; it takes backslashes alone, and neither "." nor "..".
    const std::wstring full = full_path(wide);
    if (full.empty() || device_or_literal(full)) return wide;
    if (full.size() >= 2 && full[0] == L'\\' && full[1] == L'\\')
        return L"\\\\?\\UNC\\" + full.substr(2); // a share, \\server\share
    return L"\\\\?\\" + full;
}

bool names_device(const std::string& host) {
    if (host.empty()) return false;
    const std::wstring full = full_path(host_wide(host));
    return full.size() >= 4 && full.compare(0, 4, L"\\\\.\\") == 0;
}

int errno_for_system_error(const unsigned long code) {
    switch (code) {
    case ERROR_SUCCESS: return 0;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_NOT_READY: return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_CURRENT_DIRECTORY:
    case ERROR_NETWORK_ACCESS_DENIED: return EACCES;
    // Held open by a program that lets nobody else write it, or locked.
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_USER_MAPPED_FILE: return EBUSY;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return ENOSPC;
    case ERROR_WRITE_PROTECT: return EROFS;
    case ERROR_DIRECTORY: return ENOTDIR;
    case ERROR_NOT_SAME_DEVICE: return EXDEV;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: return ENOMEM;
    case ERROR_FILENAME_EXCED_RANGE: return ENAMETOOLONG;
    case ERROR_DIR_NOT_EMPTY: return ENOTEMPTY;
    case ERROR_INVALID_PARAMETER: return EINVAL;
    default: return EIO;
    }
}

namespace {

// The standard streams carry bytes, as on every other system: no CR LF in the JSON or the
// listing written to standard output, none taken out of what standard input brings.
const bool binary_standard_streams = [] {
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    // The C library leaves standard output unbuffered and then writes it a byte at a
    // time, one system call each: a listing into a pipe, a file or NUL takes a buffer, as
    // it has on other systems. On the console it stays as it is, so that whatever shows
    // there shows at once.
    DWORD console_mode = 0;
    if (!GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &console_mode))
        std::setvbuf(stdout, nullptr, _IOFBF, 64 * 1024);
    return true;
}();

using dos_search::is_separator;

bool has_wildcard(const std::string& name) {
    return name.find_first_of("*?") != std::string::npos;
}

void set_errno_from_system() {
    errno = errno_for_system_error(GetLastError());
}

using dos_search::join;

// The drive a path names (0 = A:), or -1 for none; `rest` is what follows the colon.
int drive_of(const char* path, const char** rest) {
    *rest = path;
    const unsigned char first = static_cast<unsigned char>(path[0]);
    if (path[0] && path[1] == ':' && (first | 0x20) >= 'a' && (first | 0x20) <= 'z') {
        *rest = path + 2;
        return (first | 0x20) - 'a';
    }
    return -1;
}

bool drive_exists(int drive) {
    return drive >= 0 && drive < 26 && (GetLogicalDrives() >> drive & 1) != 0;
}

// ---- Directory search ---------------------------------------------------------------

void pack_time(const FILETIME& written, uint16_t* ftime, uint16_t* fdate) {
    FILETIME local_time;
    SYSTEMTIME t{};
    if (!FileTimeToLocalFileTime(&written, &local_time) || !FileTimeToSystemTime(&local_time, &t)) {
        dos_search::pack_time(1980, 1, 1, 0, 0, 0, ftime, fdate);
        return;
    }
    dos_search::pack_time(t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond, ftime, fdate);
}

// Plain files carry the archive attribute (read-only added where set), directories the
// directory one, as elsewhere; hidden and system come from the disk.
dos_search::Entry describe(const WIN32_FIND_DATAW& data) {
    dos_search::Entry out;
    out.name = host_narrow(data.cFileName);
    const DWORD a = data.dwFileAttributes;
    uint8_t attrib = 0;
    if (a & FILE_ATTRIBUTE_DIRECTORY) {
        attrib = FA_DIREC;
    } else if (a & FILE_ATTRIBUTE_DEVICE) {
        attrib = FA_SYSTEM;
    } else {
        attrib = FA_ARCH;
        if (a & FILE_ATTRIBUTE_READONLY) attrib |= FA_RDONLY;
    }
    if (out.name != "." && out.name != "..") {
        if (a & FILE_ATTRIBUTE_HIDDEN) attrib |= FA_HIDDEN;
        if (a & FILE_ATTRIBUTE_SYSTEM) attrib |= FA_SYSTEM;
    }
    out.attrib = attrib;
    const uint64_t size = (uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    out.fsize = (attrib & FA_DIREC) ? 0 : size > uint64_t(INT32_MAX) ? INT32_MAX : int32_t(size);
    pack_time(data.ftLastWriteTime, &out.ftime, &out.fdate);
    return out;
}

// ---- Opening -------------------------------------------------------------------------------

struct OpenMode {
    DWORD access = 0;
    bool create = false, truncate = false, exclusive = false, append = false;
    char stream[4] = {};
    int flags = 0; // for _open_osfhandle
};

// "r", "w" or "a", then any of "+", "b", "t", "x" and "e". Every stream is binary, as on
// every other system, so that no file gets CR LF it did not have.
bool parse_mode(const char* mode, OpenMode& out) {
    if (mode[0] == 0) return false; // the letters after the first are read first
    bool update = false;
    for (const char* m = mode + 1; *m; ++m) {
        if (*m == '+')
            update = true;
        else if (*m == 'x')
            out.exclusive = true;
        else if (*m != 'b' && *m != 't' && *m != 'e')
            return false;
    }
    switch (mode[0]) {
    case 'r': out.access = GENERIC_READ | (update ? GENERIC_WRITE : 0); break;
    case 'w':
        out.access = GENERIC_WRITE | (update ? GENERIC_READ : 0);
        out.create = out.truncate = true;
        break;
    case 'a':
        out.access = GENERIC_WRITE | (update ? GENERIC_READ : 0);
        out.create = out.append = true;
        break;
    default: return false;
    }
    if (out.exclusive && mode[0] == 'r') return false;
    out.stream[0] = mode[0];
    out.stream[1] = update ? '+' : 'b';
    out.stream[2] = update ? 'b' : '\0';
    out.flags =
        _O_BINARY | (mode[0] == 'r' && !update ? _O_RDONLY : 0) | (out.append ? _O_APPEND : 0);
    return true;
}

} // namespace

// ---- Paths ---------------------------------------------------------------------------------

namespace {

std::string host_path_of(const char* dos_path, const bool match) {
    if (!dos_path || !*dos_path) return std::string();
    const char* rest;
    const int drive = drive_of(dos_path, &rest);
    std::string host;
    if (drive >= 0) {
        if (!drive_exists(drive)) return std::string();
        const char letter = char('A' + drive);
        if (is_separator(*rest)) {
            host = std::string(1, letter) + ":/";
        } else if (drive != _getdrive() - 1) {
            // "D:NAME" is NAME in the current directory of drive D:, as in DOS.
            const wchar_t drive_name[] = {wchar_t(letter), L':', L'\0'};
            const std::wstring where = full_path(drive_name);
            if (where.empty()) return std::string();
            host = host_narrow(where);
            for (char& ch : host)
                if (ch == '\\') ch = '/';
        }
    } else if (is_separator(rest[0]) && is_separator(rest[1])) {
        // A share, \\server\share: its first two names are the share's, kept as given.
        host = "//";
        rest += 2;
        for (int names = 0; names < 2 && *rest; ++names) {
            const char* start = rest;
            while (*rest && !is_separator(*rest))
                ++rest;
            host += std::string(start, std::size_t(rest - start)) + "/";
            while (is_separator(*rest))
                ++rest;
        }
    } else if (is_separator(*rest)) {
        host = "/"; // the root of the current drive
    }
    host = dos_search::append_names(std::move(host), rest, match);
    if (host.empty()) host = "."; // a drive alone: its current directory
    return host;
}

} // namespace

std::string resolve_dos_path(const char* dos_path) {
    return host_path_of(dos_path, true);
}

// The file systems match without regard to case themselves, so the name as given is the
// file they find: no spelling of ours is looked up.
std::string dos_path_as_named(const char* dos_path) {
    return host_path_of(dos_path, false);
}

FILE* dos_fopen(const char* dos_path, const char* mode, const bool follow_link) {
    OpenMode how;
    if (!dos_path || !mode || !parse_mode(mode, how)) {
        errno = EINVAL;
        return nullptr;
    }
    const std::string host = resolve_dos_path(dos_path);
    if (host.empty()) {
        errno = ENOENT;
        return nullptr;
    }
    // A name that ends in a separator is a directory's: no file opens or is made under it,
    // whatever stands there, as on every other system.
    if (host.size() > 1 && host.back() == '/') {
        std::string named = host;
        while (named.size() > 1 && named.back() == '/')
            named.pop_back();
        const DWORD there = GetFileAttributesW(system_path(named).c_str());
        errno = there != INVALID_FILE_ATTRIBUTES && (there & FILE_ATTRIBUTE_DIRECTORY) ? EISDIR
                : there != INVALID_FILE_ATTRIBUTES || how.create                       ? ENOTDIR
                                                                                       : ENOENT;
        return nullptr;
    }
    // A device (NUL, CON, COM1, in any folder) is never opened: no plain file, and one
    // that may wait on its line.
    if (names_device(host)) {
        errno = ENXIO;
        return nullptr;
    }
    const std::wstring wide = system_path(host);
    // Looked at before the open, so that "w" truncates nothing but a plain file; the
    // handle is checked again once open, against a swap in between.
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && !how.exclusive) {
        if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
            errno = EISDIR;
            return nullptr;
        }
        if (!follow_link && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
            errno = ENXIO;
            return nullptr;
        }
    }
    const DWORD disposition = how.exclusive ? CREATE_NEW : how.create ? OPEN_ALWAYS : OPEN_EXISTING;
    const DWORD flags = FILE_ATTRIBUTE_NORMAL | (follow_link ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
    // Other programs may read, write and rename the file while we hold it, as they may
    // on every other system.
    const HANDLE handle = CreateFileW(wide.c_str(), how.access,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, disposition, flags, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        set_errno_from_system();
        return nullptr;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    const bool disk = GetFileType(handle) == FILE_TYPE_DISK;
    if (!disk || !GetFileInformationByHandle(handle, &info) ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))) {
        CloseHandle(handle);
        errno = (disk && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) ? EISDIR : ENXIO;
        return nullptr;
    }
    if (how.truncate && !how.exclusive && !SetEndOfFile(handle)) {
        set_errno_from_system();
        CloseHandle(handle);
        return nullptr;
    }
    const int fd = _open_osfhandle(intptr_t(handle), how.flags);
    if (fd < 0) {
        CloseHandle(handle);
        errno = EMFILE;
        return nullptr;
    }
    FILE* stream = _fdopen(fd, how.stream);
    if (!stream) {
        const int error = errno;
        _close(fd);
        errno = error;
        return nullptr;
    }
    return stream;
}

int dos_errno() {
    return errno;
}

const char* dos_error_message(int number) {
    // The run-time library knows _sys_nerr messages; beyond them it has none of its own.
    if (number < 0 || number >= _sys_nerr) return nullptr;
    return _sys_errlist[number];
}

// ---- Directory search ------------------------------------------------------------------------

namespace dos_search {

std::string join(const std::string& dir, const std::string& name) {
    if (dir.empty()) return name;
    if (dir.back() == '/' || dir.back() == ':') return dir + name;
    return dir + "/" + name;
}

// The file systems match without regard to case themselves; a wildcard would match
// names it does not mean.
std::string match_component(const std::string& dir, const std::string& name) {
    if (has_wildcard(name)) return std::string();
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW(system_path(join(dir, name)).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return std::string();
    FindClose(search);
    return host_narrow(found.cFileName);
}

bool searchable_drive(const char* pattern, const char** rest) {
    const int drive = drive_of(pattern, rest);
    return drive < 0 || drive_exists(drive);
}

void list_matching(const std::string& host_dir, const std::string& name_pattern,
                   std::vector<Entry>& out) {
    WIN32_FIND_DATAW data;
    const HANDLE listing = FindFirstFileW(system_path(join(host_dir, "*")).c_str(), &data);
    if (listing == INVALID_HANDLE_VALUE) return;
    do {
        Entry found = describe(data);
        if (wildcard_match(name_pattern.c_str(), found.name.c_str()))
            out.push_back(std::move(found));
    } while (FindNextFileW(listing, &data));
    FindClose(listing);
}

} // namespace dos_search

// ---- Current directory and drive -------------------------------------------------------------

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
    // DOS changes the directory of the drive named and leaves the current drive as it
    // is; Windows keeps one current directory, on one drive, and a variable for each of
    // the others.
    const char* rest;
    const int drive = drive_of(dos_path, &rest);
    if (drive >= 0 && drive != _getdrive() - 1) {
        const std::wstring full = full_path(host_wide(host));
        const DWORD found =
            full.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(system_path(host).c_str());
        if (found == INVALID_FILE_ATTRIBUTES || !(found & FILE_ATTRIBUTE_DIRECTORY)) {
            errno = found == INVALID_FILE_ATTRIBUTES ? ENOENT : ENOTDIR;
            return -1;
        }
        const wchar_t variable[] = {L'=', wchar_t(L'A' + drive), L':', L'\0'};
        if (!SetEnvironmentVariableW(variable, full.c_str())) {
            set_errno_from_system();
            return -1;
        }
        return 0;
    }
    if (!SetCurrentDirectoryW(system_path(host).c_str())) {
        set_errno_from_system();
        return -1;
    }
    return 0;
}

bool dos_getcwd(char* buffer, int size) {
    if (!buffer || size <= 0) {
        errno = EINVAL;
        return false;
    }
    buffer[0] = 0;
    const DWORD needed = GetCurrentDirectoryW(0, nullptr);
    if (needed == 0) {
        set_errno_from_system();
        return false;
    }
    std::wstring wide(needed, L'\0');
    const DWORD n = GetCurrentDirectoryW(needed, wide.data());
    if (n == 0 || n >= needed) { // failed, or the directory changed to a longer one meanwhile
        if (n == 0)
            set_errno_from_system();
        else
            errno = ERANGE;
        return false;
    }
    wide.resize(n);
    std::string dos = host_narrow(wide);
    for (char& ch : dos)
        if (ch == '/') ch = '\\';
    return dos_search::copy_out(dos, buffer, std::size_t(size));
}

int getdisk() {
    return _getdrive() - 1;
}

int setdisk(int drive) {
    // A letter without a drive is refused and the current drive stays.
    if (drive_exists(drive)) _chdrive(drive + 1);
    return dos_drive_count();
}

int dos_drive_count() {
    return 26; // every letter, as DOS with LASTDRIVE=Z reports
}

} // namespace platform
