// Replacing a game file without ever damaging it, on Windows. The normal way is the one of
// every system: the new version is written beside the old one under a hidden name,
// flushed to the disk (FlushFileBuffers) and put in its place in one step: ReplaceFileW
// over a plain file, which keeps the old file's attributes, security and creation time,
// and MoveFileExW (MOVEFILE_WRITE_THROUGH) for a new name or a link. Where that way is
// closed (the directory takes no new file, the file has several hard links, or another
// program holds it open so that it cannot be renamed over but can still be written), the
// file is overwritten in place from the image held in memory, with the room reserved
// first and the old bytes put back when the write fails.
#include "foundation/file_replace.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

#include "foundation/file_replace_parts.h"
#include "foundation/genutil.h"
#include "foundation/host_file.h"
#include "platform/machine/dos.h"

namespace {

using file_replace_parts::failed;
using file_replace_parts::temp_owner;
using platform::host_wide;

constexpr uint64_t kLargestInPlace = uint64_t(64) << 20;
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

int last_errno() {
    return platform::errno_for_system_error(GetLastError());
}

HANDLE handle_of(FILE* f) {
    return HANDLE(_get_osfhandle(_fileno(f)));
}

// Data and size on the disk before the caller relies on the new file.
bool sync_stream(FILE* f) {
    if (std::fflush(f) != 0) return false;
    if (FlushFileBuffers(handle_of(f))) return true;
    errno = last_errno();
    return false;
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

bool read_whole(const HANDLE handle, std::vector<uint8_t>& bytes) {
    size_t have = 0;
    while (have < bytes.size()) {
        DWORD n = 0;
        const DWORD want = DWORD(std::min<size_t>(bytes.size() - have, 1 << 20));
        if (!ReadFile(handle, bytes.data() + have, want, &n, nullptr)) return false;
        if (n == 0) break;
        have += n;
    }
    bytes.resize(have);
    return true;
}

// ---- Temporary files ---------------------------------------------------------------------

// Whether the process may still run: only one the system says is gone has ended.
bool process_gone(const DWORD pid) {
    const HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (!process) return GetLastError() == ERROR_INVALID_PARAMETER;
    DWORD code = 0;
    const bool ended = GetExitCodeProcess(process, &code) && code != STILL_ACTIVE;
    CloseHandle(process);
    return ended;
}

// A save that was killed leaves its temporary file behind; it is removed once its process
// is gone. Links and anything else that is not a plain file stay.
void remove_ended_saves(const std::string& dir, const std::string& base) {
    WIN32_FIND_DATAW data;
    const HANDLE listing = FindFirstFileW(host_wide(dir + "*").c_str(), &data);
    if (listing == INVALID_HANDLE_VALUE) return;
    do {
        const std::string name = platform::host_narrow(data.cFileName);
        const long pid = temp_owner(name.c_str(), base);
        if (pid <= 0 || DWORD(pid) == GetCurrentProcessId()) continue;
        if (data.dwFileAttributes &
            (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE))
            continue;
        if (!process_gone(DWORD(pid))) continue;
        if (DeleteFileW(host_wide(dir + name).c_str()))
            write_log_entry("     Removed '%s%s', left by a save that did not finish (process %ld)",
                            dir.c_str(), name.c_str(), pid);
    } while (FindNextFileW(listing, &data));
    FindClose(listing);
}

// Puts the finished file `temp` in place of `target`. Over a plain file ReplaceFileW keeps
// what the old file had beyond its bytes; a new name, or a link replaced as itself, is
// a rename. With `keep_existing` only a new name is taken (EEXIST otherwise).
bool put_in_place(const std::string& temp, const std::string& target, const bool over_plain_file,
                  const bool keep_existing) {
    const std::wstring from = host_wide(temp), to = host_wide(target);
    if (over_plain_file && !keep_existing) {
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
            errno = last_errno();
            return false;
        }
        // Both files are under their own names (ERROR_UNABLE_TO_MOVE_REPLACEMENT among
        // them): a rename over the old one may still do.
        if (error != ERROR_UNABLE_TO_MOVE_REPLACEMENT) {
            SetLastError(error);
            errno = last_errno();
            return false;
        }
    }
    const DWORD how = MOVEFILE_WRITE_THROUGH | (keep_existing ? 0 : MOVEFILE_REPLACE_EXISTING);
    if (MoveFileExW(from.c_str(), to.c_str(), how)) return true;
    errno = last_errno();
    return false;
}

// ---- Overwriting in place ------------------------------------------------------------------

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

bool put_back(const std::string& path, const std::vector<uint8_t>& old) {
    const HANDLE handle = CreateFileW(host_wide(path).c_str(), GENERIC_WRITE, kShareAll, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    const bool done = write_whole(handle, old.data(), old.size()) && cut_at(handle, old.size()) &&
                      FlushFileBuffers(handle);
    CloseHandle(handle);
    return done;
}

// The file keeps its identity, and with it its links, its security and whatever program
// holds it open. Nothing is written before the old content is in memory and the room for
// the new one is reserved; a write that fails puts the old content back.
ReplaceOutcome overwrite_in_place(const std::string& target, const FileFacts& old_facts,
                                  const uint8_t* image, const size_t size, const char* shown) {
    if (old_facts.size > kLargestInPlace)
        return failed(ReplaceResult::not_open, EFBIG, "file too large to overwrite in place");
    const HANDLE handle =
        CreateFileW(host_wide(target).c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const int error = last_errno();
        return failed(ReplaceResult::not_open, error);
    }
    FileFacts now;
    std::vector<uint8_t> old;
    bool same = facts_of(handle, now) && now.id == old_facts.id && now.size <= kLargestInPlace;
    if (same) {
        try {
            old.resize(size_t(now.size));
        } catch (const std::bad_alloc&) {
            bug("Could not allocate memory for pointer!", "overwrite_in_place() - *old (%ld)",
                long(now.size));
        }
        same = read_whole(handle, old);
    }
    if (!same) {
        const int error = last_errno();
        CloseHandle(handle);
        return failed(ReplaceResult::not_open, error, "file changed while it was saved");
    }
    // Room first: a full disk then refuses before a byte has changed.
    if (size > old.size()) {
        FILE_ALLOCATION_INFO room;
        room.AllocationSize.QuadPart = LONGLONG(size);
        if (!SetFileInformationByHandle(handle, FileAllocationInfo, &room, sizeof room) &&
            GetLastError() == ERROR_DISK_FULL) {
            CloseHandle(handle);
            return failed(ReplaceResult::write_failed, ENOSPC);
        }
    }
    bool written =
        write_whole(handle, image, size) && cut_at(handle, size) && FlushFileBuffers(handle);
    FileFacts after;
    written = written && facts_of(handle, after) && after.size == size;
    const int error = written ? 0 : last_errno();
    CloseHandle(handle);
    if (written) return ReplaceOutcome{ReplaceResult::done, 0, "", true};

    ReplaceOutcome outcome = failed(ReplaceResult::write_failed, error ? error : EIO);
    if (put_back(target, old)) {
        write_log_entry("     Put the old content of '%s' back", shown);
    } else {
        outcome.reason += ", and the old content could not be put back";
        write_log_entry("     Could not put the old content of '%s' back: %s", shown,
                        std::strerror(last_errno()));
    }
    return outcome;
}

// The file to be replaced, as found before anything is written.
struct Target {
    std::string path;
    std::string dir; // with its trailing slash
    std::string base;
    FileFacts facts;
    bool replacing = false;
    bool plain_file = false;
};

ReplaceOutcome examine(const std::string& host_path, const ReplaceOptions& options, Target& t) {
    if (host_path.empty()) return failed(ReplaceResult::not_open, ENOENT);
    t.path = options.follow_link ? host_real_path(host_path) : host_path;
    const size_t slash = t.path.rfind('/');
    t.dir = slash == std::string::npos ? "./" : t.path.substr(0, slash + 1);
    t.base = slash == std::string::npos ? t.path : t.path.substr(slash + 1);

    const std::wstring wide = host_wide(t.path);
    WIN32_FILE_ATTRIBUTE_DATA data;
    t.replacing = GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &data) != 0;
    if (!t.replacing) {
        const int error = last_errno();
        if (error != ENOENT) return failed(ReplaceResult::not_open, error);
        if (options.must_exist) return failed(ReplaceResult::not_open, ENOENT);
        const DWORD dir = GetFileAttributesW(host_wide(t.dir).c_str());
        if (dir == INVALID_FILE_ATTRIBUTES)
            return failed(ReplaceResult::not_open, ENOENT, "directory not found");
        return ReplaceOutcome{};
    }
    if (options.keep_existing) return failed(ReplaceResult::not_open, EEXIST, "already exists");
    const DWORD a = data.dwFileAttributes;
    const bool link = (a & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    if (a & FILE_ATTRIBUTE_DIRECTORY) return failed(ReplaceResult::not_open, EISDIR);
    if (a & FILE_ATTRIBUTE_DEVICE) return failed(ReplaceResult::not_open, ENXIO);
    if (link) return ReplaceOutcome{}; // replaced as itself, never written through
    // A file its owner made read-only stays as it is, whoever may write the directory.
    if (a & FILE_ATTRIBUTE_READONLY) return failed(ReplaceResult::not_open, EACCES);
    // Whether we may write it at all, and whether another program lets us: the handle
    // asks no more than every later step needs.
    const HANDLE handle = CreateFileW(wide.c_str(), GENERIC_WRITE, kShareAll, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return failed(ReplaceResult::not_open, last_errno());
    const bool known = facts_of(handle, t.facts);
    const int error = last_errno();
    CloseHandle(handle);
    if (!known) return failed(ReplaceResult::not_open, error);
    t.plain_file = true;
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

    remove_ended_saves(t.dir, t.base);

    // A rename would give the other names of the file the old content for good.
    if (t.plain_file && t.facts.links > 1) {
        write_log_entry("     '%s' has %ld links: overwritten in place", shown,
                        long(t.facts.links));
        return overwrite_in_place(t.path, t.facts, image, size, shown);
    }

    FILE* f = nullptr;
    std::string temp;
    for (int attempt = 0; attempt < 100 && f == nullptr; ++attempt) {
        temp = t.dir + temp_name(t.base, GetCurrentProcessId(), attempt);
        f = platform::dos_fopen(temp.c_str(), "wbx");
        if (f == nullptr && errno != EEXIST) break;
    }
    if (f == nullptr) {
        const int error = errno;
        if ((error == EACCES || error == EPERM) && t.plain_file) {
            write_log_entry("     The directory of '%s' takes no new file: overwritten in place",
                            shown);
            return overwrite_in_place(t.path, t.facts, image, size, shown);
        }
        if (error == EACCES || error == EPERM)
            return failed(ReplaceResult::not_open, error, "directory is not writable");
        return failed(ReplaceResult::not_open, error);
    }
    const std::wstring temp_wide = host_wide(temp);

    errno = 0;
    bool written = std::fwrite(image, 1, size, f) == size;
    written = written && sync_stream(f);
    int error = written ? 0 : errno;
    if (std::fclose(f) != 0 && written) {
        written = false;
        error = errno;
    }
    if (!written) {
        DeleteFileW(temp_wide.c_str());
        return failed(ReplaceResult::write_failed, error ? error : EIO);
    }
    // The attributes go with the content (ReplaceFileW merges them too, where it can).
    const DWORD kept =
        t.facts.attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                              FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
    if (t.plain_file && kept != 0) SetFileAttributesW(temp_wide.c_str(), kept);
    if (!put_in_place(temp, t.path, t.plain_file, options.keep_existing)) {
        error = errno;
        DeleteFileW(temp_wide.c_str());
        if (error == EEXIST && options.keep_existing)
            return failed(ReplaceResult::not_open, EEXIST, "already exists");
        // Held open by a program that lets others write it but not rename it: it can
        // only be written.
        if ((error == EBUSY || error == EACCES) && t.plain_file) {
            write_log_entry("     '%s' cannot be renamed over: overwritten in place", shown);
            return overwrite_in_place(t.path, t.facts, image, size, shown);
        }
        return failed(ReplaceResult::write_failed, error);
    }
    return ReplaceOutcome{};
}

// The new content is gathered in a temporary file of the system's (deleted when closed,
// kept in memory as far as the system can), then read into memory whole, before anything
// touches the file it replaces.
bool file_replace_parts::gather(const std::function<bool(FILE*)>& write,
                                std::vector<uint8_t>& bytes) {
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
