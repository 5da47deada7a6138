// The public calls of file_replace.h and the one decision of a save, for every system:
// what is refused, when the file is written in place rather than renamed over, and what
// the log says. The system is reached only through file_replace_system.h.
#include "foundation/file_replace.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <new>
#include <optional>
#include <vector>

#include "foundation/file_replace_system.h"
#include "foundation/genutil.h"
#include "foundation/host_file.h"
#include "platform/machine/dos.h"
#include "platform/machine/unfinished_file.h"

namespace {

namespace sys = file_replace_system;
using sys::Kind;
using sys::Target;

// The old content is read back before an overwrite in place, to be put back when the
// write fails; a file larger than this is not overwritten in place at all.
constexpr uint64_t kLargestInPlace = uint64_t(64) << 20;

ReplaceOutcome failed(const ReplaceResult result, const int error, std::string reason) {
    ReplaceOutcome outcome;
    outcome.result = result;
    outcome.error = error;
    outcome.reason = std::move(reason);
    return outcome;
}

// With the error's own reason.
ReplaceOutcome failed(const ReplaceResult result, const int error) {
    return failed(result, error, errno_reason(error));
}

void log_failure(const char* shown, const ReplaceOutcome& outcome) {
    if (outcome.error != 0)
        write_log_entry("     Failed to write file %s: %s (%s)", shown, outcome.reason.c_str(),
                        std::strerror(outcome.error));
    else
        write_log_entry("     Failed to write file %s: %s", shown, outcome.reason.c_str());
}

// ---- Examining the target --------------------------------------------------------------------

// Whether `host_path` can take a new version: a directory to write in, and no old file
// that refuses to be written (a directory, a device, a read-only or immutable file).
ReplaceOutcome examine(const std::string& host_path, const ReplaceOptions& options, Target& t) {
    if (host_path.empty()) return failed(ReplaceResult::not_open, ENOENT);
    // A name that ends in a separator is a directory's, never a file to write: "a
    // directory" where one stands, "not a directory" wherever else, as cp and mv say.
    if (host_path.size() > 1 && host_path.back() == '/') {
        t.path = host_path;
        while (t.path.size() > 1 && t.path.back() == '/')
            t.path.pop_back();
        const bool directory = sys::look_at(t, true) && t.kind == Kind::directory;
        return failed(ReplaceResult::not_open, directory ? EISDIR : ENOTDIR);
    }
    t.path = options.follow_link ? sys::followed(host_path) : host_path;
    const size_t slash = t.path.rfind('/');
    t.dir = slash == std::string::npos ? "./" : t.path.substr(0, slash + 1);
    t.base = slash == std::string::npos ? t.path : t.path.substr(slash + 1);

    if (!sys::look_at(t, options.follow_link)) {
        const int error = errno;
        if (error != ENOENT) return failed(ReplaceResult::not_open, error);
        if (options.must_exist) return failed(ReplaceResult::not_open, ENOENT);
        if (!sys::directory_exists(t.dir)) {
            const int dir_error = errno;
            return failed(ReplaceResult::not_open, dir_error,
                          dir_error == ENOENT ? "directory not found" : errno_reason(dir_error));
        }
        return ReplaceOutcome{};
    }
    if (options.keep_existing) return failed(ReplaceResult::not_open, EEXIST, "already exists");
    switch (t.kind) {
    case Kind::directory: return failed(ReplaceResult::not_open, EISDIR);
    case Kind::other: return failed(ReplaceResult::not_open, ENXIO); // "not a plain file"
    case Kind::link: return ReplaceOutcome{}; // replaced as itself, never written through
    case Kind::plain_file: break;
    }
    // A file its owner made read-only stays as it is, whoever may write the directory.
    if (!sys::may_write(t)) {
        const int error = errno;
        return failed(ReplaceResult::not_open, error, unwritable_reason(t.path, error));
    }
    t.plain_file = true;
    return ReplaceOutcome{};
}

// ---- Temporary files -------------------------------------------------------------------------

// The hidden name a save of `base` by process `pid` writes first, beside it:
// ".BASE.PID-ATTEMPT.new".
std::string temp_name(const std::string& base, const unsigned long pid, const int attempt) {
    return "." + base + "." + std::to_string(pid) + "-" + std::to_string(attempt) + ".new";
}

// The process that made `name` when it is a temporary file of `base` as temp_name spells
// it, else 0. A number past INT_MAX is no process's: cut to a pid, it would name another
// process or none, and the file would go as an ended save's.
long temp_owner(const char* name, const std::string& base) {
    const std::string prefix = "." + base + ".";
    if (std::strncmp(name, prefix.c_str(), prefix.size()) != 0) return 0;
    const char* p = name + prefix.size();
    long pid = 0;
    const char* digits = p;
    for (; *p >= '0' && *p <= '9'; ++p) {
        if (pid > (INT_MAX - (*p - '0')) / 10) return 0;
        pid = pid * 10 + (*p - '0');
    }
    if (p == digits || *p != '-') return 0;
    digits = ++p;
    while (*p >= '0' && *p <= '9')
        ++p;
    if (p == digits || std::strcmp(p, ".new") != 0) return 0;
    return pid;
}

// A save that was killed leaves its temporary file behind. It is removed once its process
// is gone; one whose process still runs (or may: we cannot ask it) stays, and so does
// anything that is not a plain file, such as a link, which is never followed.
void remove_ended_saves(const std::string& dir, const std::string& base) {
    for (const std::string& name : sys::directory_names(dir)) {
        const long pid = temp_owner(name.c_str(), base);
        if (pid <= 0 || static_cast<unsigned long>(pid) == sys::current_process()) continue;
        if (!sys::process_ended(pid)) continue;
        if (host_entry(dir + name) != HostEntry::plain_file) continue;
        if (sys::remove_file(dir + name))
            write_log_entry("     Removed '%s%s', left by a save that did not finish (process %ld)",
                            dir.c_str(), name.c_str(), pid);
    }
}

// The temporary file noted for removal by an interrupted command is forgotten on every
// way out, once it is in place or removed.
struct Unfinished {
    Unfinished() = default;
    Unfinished(const Unfinished&) = delete;
    Unfinished& operator=(const Unfinished&) = delete;
    ~Unfinished() { platform::forget_unfinished_file(); }
};

// ---- Overwriting in place --------------------------------------------------------------------

// The file keeps its identity, and with it its links, owner, permissions or security, and
// whatever program holds it open. Nothing is written before the old content is in memory
// and the room for the new one is reserved; a write that fails puts the old content back.
ReplaceOutcome overwrite_in_place(const Target& t, const uint8_t* image, const size_t size,
                                  const char* shown) {
    if (t.size > kLargestInPlace)
        return failed(ReplaceResult::not_open, EFBIG, "file too large to overwrite in place");
    // Stopped halfway, the write would leave neither content: an interrupted command
    // finishes it (or puts the old content back) first.
    const platform::InterruptsHeld held;
    sys::OpenFile file;
    if (!sys::open_to_read(t, file)) return failed(ReplaceResult::not_open, errno);
    uint64_t now = 0;
    std::vector<uint8_t> old;
    bool same = sys::unchanged(file, t, kLargestInPlace, now);
    if (same) {
        try {
            old.resize(size_t(now));
        } catch (const std::bad_alloc&) {
            bug("Could not allocate memory for pointer!", "overwrite_in_place() - *old (%ld)",
                long(now));
        }
        same = sys::read_in_place(file, old);
    }
    if (!same) {
        const int error = errno;
        sys::close_file(file);
        return failed(ReplaceResult::not_open, error, "file changed while it was saved");
    }
    if (!sys::open_to_write(t, file)) {
        const int error = errno;
        return failed(ReplaceResult::not_open, error, unwritable_reason(t.path, error));
    }
    // Room first: a full disk then refuses before a byte has changed.
    if (size > old.size() && !sys::reserve_room(file, size)) {
        const int error = errno;
        sys::close_file(file);
        return failed(ReplaceResult::write_failed, error);
    }
    errno = 0;
    const bool written = sys::write_in_place(file, image, size);
    const int error = written ? 0 : errno ? errno : EIO;
    // Closing may still flush what the stream held; the old content goes back after that.
    sys::close_file(file);
    if (written) return ReplaceOutcome{ReplaceResult::done, 0, "", true};

    ReplaceOutcome outcome = failed(ReplaceResult::write_failed, error);
    if (sys::put_back(t.path, old)) {
        write_log_entry("     Put the old content of '%s' back", shown);
    } else {
        outcome.reason += ", and the old content could not be put back";
        write_log_entry("     Could not put the old content of '%s' back: %s", shown,
                        std::strerror(errno));
    }
    return outcome;
}

// ---- The save --------------------------------------------------------------------------------

// The replacement itself, unlogged but for the ways it takes; `shown` names the file in
// the log.
ReplaceOutcome replace_file(const std::string& host_path, const ReplaceOptions& options,
                            const uint8_t* image, const size_t size, const char* shown) {
    Target t;
    const ReplaceOutcome examined = examine(host_path, options, t);
    if (examined.result != ReplaceResult::done) return examined;

    remove_ended_saves(t.dir, t.base);

    // A rename would give the other names of the file the old content for good.
    if (t.plain_file && t.links > 1) {
        write_log_entry("     '%s' has %ld links: overwritten in place", shown, long(t.links));
        return overwrite_in_place(t, image, size, shown);
    }

    FILE* f = nullptr;
    std::string temp;
    // While the temporary file exists, an interrupted command removes it; one whose name
    // is too long to note is written with interrupts held instead.
    const Unfinished unfinished;
    std::optional<platform::InterruptsHeld> held_while_made;
    for (int attempt = 0; attempt < 100 && f == nullptr; ++attempt) {
        const platform::InterruptsHeld made_and_noted;
        f = sys::create_exclusive(t.dir + temp_name(t.base, sys::current_process(), attempt), temp);
        if (f == nullptr && errno != EEXIST) break;
        if (f != nullptr && !platform::note_unfinished_file(temp)) held_while_made.emplace();
    }
    if (f == nullptr) {
        const int error = errno;
        if ((error == EACCES || error == EPERM) && t.plain_file) {
            write_log_entry("     The directory of '%s' takes no new file: overwritten in place",
                            shown);
            return overwrite_in_place(t, image, size, shown);
        }
        if (error == EACCES || error == EPERM)
            return failed(ReplaceResult::not_open, error, "directory is not writable");
        return failed(ReplaceResult::not_open, error);
    }
    // The rename would hand the file to whoever saves it: a member of the file's group
    // saving someone else's file cannot give the new one its owner (nor a group it is no
    // member of). Such a file keeps its identity, and with it its owner, written in place.
    if (t.plain_file && !sys::keep_owner(temp, t)) {
        std::fclose(f);
        sys::remove_file(temp);
        platform::forget_unfinished_file();
        write_log_entry("     '%s' cannot keep its owner and group in a new file: "
                        "overwritten in place",
                        shown);
        return overwrite_in_place(t, image, size, shown);
    }

    errno = 0;
    bool written = std::fwrite(image, 1, size, f) == size;
    written = written && sys::sync_stream(f, temp);
    int error = written ? 0 : errno;
    if (std::fclose(f) != 0 && written) {
        written = false;
        error = errno;
    }
    // After the owner, which clears the set-id bits. A link that is replaced has no
    // permissions of its own to pass on.
    if (written && t.plain_file) {
        written = sys::keep_permissions(temp, t);
        if (!written) error = errno;
    }
    if (!written) {
        sys::remove_file(temp);
        return failed(ReplaceResult::write_failed, error ? error : EIO);
    }
    if (!sys::put_in_place(temp, t, options.keep_existing)) {
        error = errno;
        sys::remove_file(temp);
        platform::forget_unfinished_file();
        if (error == EEXIST && options.keep_existing)
            return failed(ReplaceResult::not_open, EEXIST, "already exists");
        if (sys::rename_refused(error) && t.plain_file) {
            write_log_entry("     '%s' cannot be renamed over: overwritten in place", shown);
            return overwrite_in_place(t, image, size, shown);
        }
        return failed(ReplaceResult::write_failed, error);
    }
    platform::forget_unfinished_file();
    sys::sync_directory(t.dir);
    return ReplaceOutcome{};
}

} // namespace

ReplaceOutcome check_replaceable(const std::string& host_path, const char* shown,
                                 const ReplaceOptions& options) {
    Target t;
    const ReplaceOutcome outcome = examine(host_path, options, t);
    if (outcome.result != ReplaceResult::done) {
        write_log_entry("Attempting to open file '%s' in mode '%s'", shown, "wb");
        log_failure(shown, outcome);
    }
    return outcome;
}

ReplaceOutcome replace_host_file(const std::string& host_path, const char* shown,
                                 const ReplaceOptions& options, const void* image,
                                 const size_t size) {
    // The user knows the file by the name they saved; the temporary name is ours.
    write_log_entry("Attempting to open file '%s' in mode '%s'", shown, "wb");
    const ReplaceOutcome outcome =
        replace_file(host_path, options, static_cast<const uint8_t*>(image), size, shown);
    if (outcome.result != ReplaceResult::done) log_failure(shown, outcome);
    return outcome;
}

ReplaceResult replace_file_safely(const char* dos_path, const bool must_exist,
                                  const std::function<bool(FILE*)>& write) {
    std::vector<uint8_t> bytes;
    if (!sys::gather(write, bytes)) return ReplaceResult::write_failed;
    ReplaceOptions options;
    options.must_exist = must_exist;
    const std::string host = dos_path ? platform::resolve_dos_path(dos_path) : std::string();
    return replace_host_file(host, dos_path ? dos_path : "", options, bytes.data(), bytes.size())
        .result;
}
