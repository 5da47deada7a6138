#include "foundation/file_replace_parts.h"

#include <climits>
#include <cstring>

#include "foundation/genutil.h"
#include "foundation/host_file.h"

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

std::string temp_name(const std::string& base, const unsigned long pid, const int attempt) {
    return "." + base + "." + std::to_string(pid) + "-" + std::to_string(attempt) + ".new";
}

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
    if (p == digits || std::strcmp(p, ".new") != 0) return 0;
    return pid;
}

void log_failure(const char* shown, const ReplaceOutcome& outcome) {
    if (outcome.error != 0)
        write_log_entry("     Failed to write file %s: %s (%s)", shown, outcome.reason.c_str(),
                        std::strerror(outcome.error));
    else
        write_log_entry("     Failed to write file %s: %s", shown, outcome.reason.c_str());
}

} // namespace file_replace_parts
