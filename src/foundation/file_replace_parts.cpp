/*
 * Wraps each system's examine_file and replace_file with logging, and builds and parses the
 * temporary names they share. A stream-based save runs the caller's writer through gather first,
 * then passes the finished bytes to replace_host_file, so a writer that fails never reaches the
 * target. Failures travel back as a ReplaceOutcome and are logged once, here at the public calls.
 */
#include "foundation/file_replace_parts.h"

#include <climits>
#include <cstring>

#include "foundation/genutil.h"
#include "foundation/host_file.h"
#include "platform/machine/dos.h"

namespace file_replace_parts {

ReplaceOutcome failed(const ReplaceResult result, const int error, std::string reason) {
    ReplaceOutcome outcome;
    outcome.result = result;
    outcome.error = error;
    outcome.reason = std::move(reason);
    return outcome;
}

ReplaceOutcome failed(const ReplaceResult result, const int error) {
    return failed(result, error, errno_reason(error));
}

// The spelling is a contract: temp_owner must parse it back, and the Windows put_in_place cuts the
// last four characters to form the ".old" name. Change them together.
std::string temp_name(const std::string& base, const unsigned long pid, const int attempt) {
    return "." + base + "." + std::to_string(pid) + "-" + std::to_string(attempt) + ".new";
}

// With base "A.DAT", ".A.DAT.412-3.new" gives 412. With base "A" the same name gives 0, because
// "DAT" follows the prefix where digits must stand.
long temp_owner(const char* name, const std::string& base) {
    const std::string prefix = "." + base + ".";
    if (std::strncmp(name, prefix.c_str(), prefix.size()) != 0) return 0;
    const char* p = name + prefix.size();
    long pid = 0;
    const char* digits = p;
    for (; *p >= '0' && *p <= '9'; ++p) {
        if (pid > INT_MAX / 10) return 0;
        pid = pid * 10 + (*p - '0');
    }
    if (p == digits || *p != '-') return 0;
    digits = ++p;
    while (*p >= '0' && *p <= '9')
        ++p;
    // Comparing the whole remainder rejects longer endings and the ".old" names, so cleanup leaves
    // those files alone.
    if (p == digits || std::strcmp(p, ".new") != 0) return 0;
    return pid;
}

void log_failure(const char* shown, const ReplaceOutcome& outcome) {
    // Without an error number there is no system text worth adding, so only the reason is logged.
    if (outcome.error != 0)
        write_log_entry("     Failed to write file %s: %s (%s)", shown, outcome.reason.c_str(),
                        std::strerror(outcome.error));
    else
        write_log_entry("     Failed to write file %s: %s", shown, outcome.reason.c_str());
}

} // namespace file_replace_parts

ReplaceOutcome check_replaceable(const std::string& host_path, const char* shown,
                                 const ReplaceOptions& options) {
    const ReplaceOutcome outcome = file_replace_parts::examine_file(host_path, options);
    if (outcome.result != ReplaceResult::done) {
        // The attempt is logged only on refusal; after a successful check, replace_host_file
        // writes that line itself.
        write_log_entry("Attempting to open file '%s' in mode '%s'", shown, "wb");
        file_replace_parts::log_failure(shown, outcome);
    }
    return outcome;
}

ReplaceOutcome replace_host_file(const std::string& host_path, const char* shown,
                                 const ReplaceOptions& options, const void* image,
                                 const size_t size) {
    // The user knows the file by the name they saved; the temporary name is ours.
    write_log_entry("Attempting to open file '%s' in mode '%s'", shown, "wb");
    const ReplaceOutcome outcome = file_replace_parts::replace_file(
        host_path, options, static_cast<const uint8_t*>(image), size, shown);
    if (outcome.result != ReplaceResult::done) file_replace_parts::log_failure(shown, outcome);
    return outcome;
}

ReplaceResult replace_file_safely(const char* dos_path, const bool must_exist,
                                  const std::function<bool(FILE*)>& write) {
    std::vector<uint8_t> bytes;
    // Returns before the path is even resolved, and without a log entry from here.
    if (!file_replace_parts::gather(write, bytes)) return ReplaceResult::write_failed;
    ReplaceOptions options;
    options.must_exist = must_exist;
    // A null path becomes an empty one, which the Windows examination refuses with ENOENT.
    const std::string host = dos_path ? platform::resolve_dos_path(dos_path) : std::string();
    return replace_host_file(host, dos_path ? dos_path : "", options, bytes.data(), bytes.size())
        .result;
}
