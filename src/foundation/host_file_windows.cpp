// The files of the system underneath, on Windows: links are reparse points, a file's
// identity is its volume's serial number and its file index, and a device (NUL, CON,
// COM1) is a name in every folder.
#include "foundation/host_file.h"

#include <windows.h>

#include <io.h>

#include <cerrno>
#include <cstdio>

#include "platform/machine/dos.h"

namespace {

bool id_of(const HANDLE handle, HostFileId* id) {
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(handle, &info)) return false;
    *id = {info.dwVolumeSerialNumber, (uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
    return true;
}

} // namespace

HostEntry host_entry(const std::string& host_path) {
    if (platform::names_device(host_path)) return HostEntry::other;
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(platform::system_path(host_path).c_str(), GetFileExInfoStandard,
                              &data)) {
        errno = platform::errno_for_system_error(GetLastError());
        return errno == ENOENT ? HostEntry::none : HostEntry::unknown;
    }
    const DWORD a = data.dwFileAttributes;
    if (a & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)) return HostEntry::other;
    if (a & FILE_ATTRIBUTE_DIRECTORY) return HostEntry::directory;
    return HostEntry::plain_file;
}

bool host_exists(const std::string& host_path, bool* directory) {
    if (host_path.empty()) return false;
    if (platform::names_device(host_path)) {
        if (directory) *directory = false;
        return true;
    }
    const std::wstring wide = platform::system_path(host_path);
    // Where a link leads, from the file itself; what cannot be opened (a file another
    // program holds against every other use) is told by its name.
    const HANDLE handle =
        CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
        BY_HANDLE_FILE_INFORMATION info;
        const bool known = GetFileInformationByHandle(handle, &info);
        CloseHandle(handle);
        if (known) {
            if (directory) *directory = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
            return true;
        }
    }
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &data)) return false;
    if (directory) *directory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    return true;
}

std::string host_real_path(const std::string& host) {
    if (host.empty()) return host;
    // A device is the same device under every name; its own is the one given.
    if (platform::names_device(host)) return host;
    const std::wstring wide = platform::system_path(host);
    // Where a link leads, from the file itself; a name that is not there is made whole by
    // its directory's place.
    const HANDLE handle =
        CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    // The longest path Windows has, on the heap rather than the stack.
    constexpr DWORD kLongestPath = 32768;
    std::wstring buffer(kLongestPath, L'\0');
    std::wstring full;
    if (handle != INVALID_HANDLE_VALUE) {
        const DWORD n =
            GetFinalPathNameByHandleW(handle, buffer.data(), kLongestPath, FILE_NAME_NORMALIZED);
        CloseHandle(handle);
        if (n > 0 && n < kLongestPath) {
            full.assign(buffer.data(), n);
            // The long form the call gives ("\\?\C:\..."), back in the usual one.
            if (full.rfind(L"\\\\?\\UNC\\", 0) == 0)
                full = L"\\\\" + full.substr(8);
            else if (full.rfind(L"\\\\?\\", 0) == 0)
                full = full.substr(4);
        }
    }
    if (full.empty()) {
        full = platform::full_path(platform::host_wide(host));
        if (full.empty()) return host;
    }
    std::string result = platform::host_narrow(full);
    for (char& ch : result)
        if (ch == '\\') ch = '/';
    return result;
}

bool host_file_id(const std::string& host_path, HostFileId* id) {
    const HANDLE handle = CreateFileW(platform::system_path(host_path).c_str(), 0,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    const bool known = id_of(handle, id);
    CloseHandle(handle);
    return known;
}

bool host_open_file_id(FILE* stream, HostFileId* id) {
    if (!stream) return false;
    const intptr_t handle = _get_osfhandle(_fileno(stream));
    return handle != -1 && id_of(HANDLE(handle), id);
}

// Windows has no immutable files; a read-only one says "permission denied".
std::string unwritable_reason(const std::string&, const int error) {
    return errno_reason(error);
}
