// What replacing a file asks of Windows (file_replace_system.h). The new file is flushed
// to the disk (FlushFileBuffers) and put in its place in one step: ReplaceFileW over a
// plain file, which keeps the old file's attributes, security and creation time, and
// MoveFileExW (MOVEFILE_WRITE_THROUGH) for a new name or a link. An overwrite in place
// reads and writes through one handle, which lets other programs go on with the file.
#include "foundation/file_replace_system.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cerrno>

#include "platform/machine/dos.h"

namespace file_replace_system {

namespace {

using platform::system_path;

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

int last_errno() {
    return platform::errno_for_system_error(GetLastError());
}

// False, with errno from the system's last error.
bool failed_call() {
    errno = last_errno();
    return false;
}

HANDLE handle_of(FILE* f) {
    return HANDLE(_get_osfhandle(_fileno(f)));
}

HANDLE handle_of(const OpenFile& file) {
    return HANDLE(file.handle);
}

struct FileFacts {
    DWORD attributes = 0;
    DWORD links = 1;
    HostFileId id;
    uint64_t size = 0;
};

// What the handle of an open file tells of it.
bool facts_of(const HANDLE handle, FileFacts& facts) {
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(handle, &info)) return false;
    facts.attributes = info.dwFileAttributes;
    facts.links = info.nNumberOfLinks;
    facts.id = {info.dwVolumeSerialNumber,
                (uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
    facts.size = (uint64_t(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    return true;
}

bool write_whole(const HANDLE handle, const uint8_t* bytes, size_t size) {
    LARGE_INTEGER start{};
    if (!SetFilePointerEx(handle, start, nullptr, FILE_BEGIN)) return false;
    while (size > 0) {
        DWORD n = 0;
        const DWORD piece = DWORD(std::min<size_t>(size, 1 << 20));
        if (!WriteFile(handle, bytes, piece, &n, nullptr)) return false;
        if (n == 0) {
            SetLastError(ERROR_DISK_FULL);
            return false;
        }
        bytes += n;
        size -= n;
    }
    return true;
}

bool cut_at(const HANDLE handle, const uint64_t size) {
    LARGE_INTEGER at;
    at.QuadPart = LONGLONG(size);
    return SetFilePointerEx(handle, at, nullptr, FILE_BEGIN) && SetEndOfFile(handle);
}

} // namespace

// ---- Examining the target --------------------------------------------------------------------

std::string followed(const std::string& host_path) {
    return host_real_path(host_path);
}

// The path is followed already where links are to be followed; a link still there is
// seen as itself.
bool look_at(Target& t, bool) {
    // A device (NUL, CON, COM1) stands under its name in every folder, and is no file.
    if (platform::names_device(t.path)) {
        t.kind = Kind::other;
        t.attributes = 0;
        return true;
    }
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(system_path(t.path).c_str(), GetFileExInfoStandard, &data))
        return failed_call();
    const DWORD a = data.dwFileAttributes;
    t.kind = (a & FILE_ATTRIBUTE_DIRECTORY)       ? Kind::directory
             : (a & FILE_ATTRIBUTE_DEVICE)        ? Kind::other
             : (a & FILE_ATTRIBUTE_REPARSE_POINT) ? Kind::link
                                                  : Kind::plain_file;
    t.attributes = a;
    return true;
}

bool directory_exists(const std::string& dir) {
    if (GetFileAttributesW(system_path(dir).c_str()) != INVALID_FILE_ATTRIBUTES) return true;
    errno = ENOENT;
    return false;
}

// Whether we may write it at all, and whether another program lets us: the handle asks
// no more than every later step needs. What the open file tells is kept.
bool may_write(Target& t) {
    if (t.attributes & FILE_ATTRIBUTE_READONLY) {
        errno = EACCES;
        return false;
    }
    const HANDLE handle = CreateFileW(system_path(t.path).c_str(), GENERIC_WRITE, kShareAll,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return failed_call();
    FileFacts facts;
    const bool known = facts_of(handle, facts);
    const int error = last_errno();
    CloseHandle(handle);
    if (!known) {
        errno = error;
        return false;
    }
    t.id = facts.id;
    t.size = facts.size;
    t.links = facts.links;
    t.attributes = facts.attributes;
    return true;
}

// ---- Temporary files -------------------------------------------------------------------------

unsigned long current_process() {
    return GetCurrentProcessId();
}

// Only one the system says is gone has ended.
bool process_ended(const long pid) {
    const HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, DWORD(pid));
    if (!process) return GetLastError() == ERROR_INVALID_PARAMETER;
    DWORD code = 0;
    const bool ended = GetExitCodeProcess(process, &code) && code != STILL_ACTIVE;
    CloseHandle(process);
    return ended;
}

std::vector<std::string> directory_names(const std::string& dir) {
    std::vector<std::string> names;
    WIN32_FIND_DATAW data;
    const HANDLE listing = FindFirstFileW(system_path(dir + "*").c_str(), &data);
    if (listing == INVALID_HANDLE_VALUE) return names;
    do {
        names.push_back(platform::host_narrow(data.cFileName));
    } while (FindNextFileW(listing, &data));
    FindClose(listing);
    return names;
}

bool remove_file(const std::string& path) {
    return DeleteFileW(system_path(path).c_str()) != 0;
}

// ---- The new file and its rename -------------------------------------------------------------

FILE* create_exclusive(const std::string& name, std::string& host) {
    FILE* f = platform::dos_fopen(name.c_str(), "wbx");
    if (f) host = name;
    return f;
}

// The owner is not carried over here: the old file's access lists, which say who may use
// it, go with ReplaceFileW.
bool keep_owner(const std::string&, const Target&) {
    return true;
}

bool sync_stream(FILE* f, const std::string&) {
    if (std::fflush(f) != 0) return false;
    return FlushFileBuffers(handle_of(f)) || failed_call();
}

// The attributes go with the content (ReplaceFileW merges them too, where it can); one
// that will not go is no reason to keep the old content.
bool keep_permissions(const std::string& host, const Target& t) {
    const DWORD kept = t.attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                       FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
    if (kept != 0) SetFileAttributesW(system_path(host).c_str(), kept);
    return true;
}

// Over a plain file ReplaceFileW keeps what the old file had beyond its bytes; a new name,
// or a link replaced as itself, is a rename.
bool put_in_place(const std::string& host, const Target& t, const bool keep_existing) {
    const std::wstring from = system_path(host), to = system_path(t.path);
    if (t.plain_file && !keep_existing) {
        // With a name for the old file, a replacement that stops halfway leaves each file
        // under a name of its own: the old one is never lost (without one it would be).
        const std::wstring old = from.substr(0, from.size() - 4) + L".old"; // for ".new"
        if (ReplaceFileW(to.c_str(), from.c_str(), old.c_str(),
                         REPLACEFILE_IGNORE_MERGE_ERRORS | REPLACEFILE_IGNORE_ACL_ERRORS, nullptr,
                         nullptr)) {
            DeleteFileW(old.c_str());
            return true;
        }
        const DWORD error = GetLastError();
        if (error == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2) {
            // The old file has gone to its other name, the new one still has its own: the
            // rename puts it in place, or the old file goes back.
            if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH)) {
                DeleteFileW(old.c_str());
                return true;
            }
            const DWORD move_error = GetLastError();
            MoveFileExW(old.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH);
            SetLastError(move_error);
            return failed_call();
        }
        // Both files are under their own names (ERROR_UNABLE_TO_MOVE_REPLACEMENT among
        // them): a rename over the old one may still do.
        if (error != ERROR_UNABLE_TO_MOVE_REPLACEMENT) {
            SetLastError(error);
            return failed_call();
        }
    }
    const DWORD how = MOVEFILE_WRITE_THROUGH | (keep_existing ? 0 : MOVEFILE_REPLACE_EXISTING);
    return MoveFileExW(from.c_str(), to.c_str(), how) || failed_call();
}

// Held open by a program that lets others write it but not rename it: it can only be
// written.
bool rename_refused(const int error) {
    return error == EBUSY || error == EACCES;
}

// MOVEFILE_WRITE_THROUGH and ReplaceFileW have put the rename on the disk already.
void sync_directory(const std::string&) {}

// ---- Overwriting in place --------------------------------------------------------------------

// One handle reads the old content and writes the new, a link never followed.
bool open_to_read(const Target& t, OpenFile& file) {
    const HANDLE handle =
        CreateFileW(system_path(t.path).c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return failed_call();
    file.handle = intptr_t(handle);
    return true;
}

bool unchanged(const OpenFile& file, const Target& t, const uint64_t largest, uint64_t& size) {
    FileFacts now;
    if (facts_of(handle_of(file), now) && now.id == t.id && now.size <= largest) {
        size = now.size;
        return true;
    }
    return failed_call();
}

bool read_in_place(const OpenFile& file, std::vector<uint8_t>& bytes) {
    size_t have = 0;
    while (have < bytes.size()) {
        DWORD n = 0;
        const DWORD want = DWORD(std::min<size_t>(bytes.size() - have, 1 << 20));
        if (!ReadFile(handle_of(file), bytes.data() + have, want, &n, nullptr))
            return failed_call();
        if (n == 0) break;
        have += n;
    }
    bytes.resize(have);
    return true;
}

// The handle that read it writes it.
bool open_to_write(const Target&, OpenFile&) {
    return true;
}

// Any refusal but a full disk leaves the room to the writes.
bool reserve_room(const OpenFile& file, const uint64_t size) {
    FILE_ALLOCATION_INFO room;
    room.AllocationSize.QuadPart = LONGLONG(size);
    if (SetFileInformationByHandle(handle_of(file), FileAllocationInfo, &room, sizeof room) ||
        GetLastError() != ERROR_DISK_FULL)
        return true;
    errno = ENOSPC;
    return false;
}

bool write_in_place(const OpenFile& file, const uint8_t* image, const size_t size) {
    const HANDLE handle = handle_of(file);
    FileFacts after;
    return (write_whole(handle, image, size) && cut_at(handle, size) && FlushFileBuffers(handle) &&
            facts_of(handle, after) && after.size == size) ||
           failed_call();
}

void close_file(OpenFile& file) {
    if (handle_of(file) != INVALID_HANDLE_VALUE) CloseHandle(handle_of(file));
    file = OpenFile{};
}

bool put_back(const std::string& path, const std::vector<uint8_t>& old) {
    const HANDLE handle = CreateFileW(system_path(path).c_str(), GENERIC_WRITE, kShareAll, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return failed_call();
    const bool done = write_whole(handle, old.data(), old.size()) && cut_at(handle, old.size()) &&
                      FlushFileBuffers(handle);
    CloseHandle(handle);
    return done || failed_call();
}

// ---- The new content -------------------------------------------------------------------------

// The new content is gathered in a temporary file of the system's (deleted when closed,
// kept in memory as far as the system can), then read into memory whole, before anything
// touches the file it replaces.
bool gather(const std::function<bool(FILE*)>& write, std::vector<uint8_t>& bytes) {
    wchar_t dir[MAX_PATH + 1], name[MAX_PATH + 1];
    // A path that does not fit is not written at all; only its size comes back.
    const DWORD length = GetTempPathW(MAX_PATH + 1, dir);
    if (length == 0 || length > MAX_PATH || !GetTempFileNameW(dir, L"zq", 0, name)) return false;
    const HANDLE handle =
        CreateFileW(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                    FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        DeleteFileW(name);
        return false;
    }
    const int fd = _open_osfhandle(intptr_t(handle), _O_BINARY);
    FILE* gathered = fd >= 0 ? _fdopen(fd, "w+b") : nullptr;
    if (!gathered) {
        if (fd >= 0)
            _close(fd);
        else
            CloseHandle(handle);
        return false;
    }
    bool complete = write(gathered) && std::fflush(gathered) == 0;
    if (complete) {
        const long size = std::ftell(gathered);
        complete = size >= 0;
        if (complete) {
            bytes.resize(size_t(size));
            std::rewind(gathered);
            complete = std::fread(bytes.data(), 1, bytes.size(), gathered) == bytes.size();
        }
    }
    std::fclose(gathered);
    return complete;
}

} // namespace file_replace_system
