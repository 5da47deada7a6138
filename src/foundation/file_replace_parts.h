// What replacing a file does alike on every system: the public calls of file_replace.h
// over each system's own examination and replacement (file_replace.cpp and its Windows
// form), the outcome of a failure, the names of the temporary files and what the log
// says of a failure. Used only by those files.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "foundation/file_replace.h"

namespace file_replace_parts {

ReplaceOutcome failed(ReplaceResult result, int error, std::string reason);
// With the error's own reason (errno_reason).
ReplaceOutcome failed(ReplaceResult result, int error);

// The hidden name a save of `base` by process `pid` writes first, beside it:
// ".BASE.PID-ATTEMPT.new".
std::string temp_name(const std::string& base, unsigned long pid, int attempt);

// The process that made `name` when it is a temporary file of `base` as temp_name spells
// it, else 0.
long temp_owner(const char* name, const std::string& base);

void log_failure(const char* shown, const ReplaceOutcome& outcome);

// Each system's own. What replace_file finds before it writes anything.
ReplaceOutcome examine_file(const std::string& host_path, const ReplaceOptions& options);

// Each system's own. The replacement itself, unlogged but for the ways it takes; `shown`
// names the file in the log.
ReplaceOutcome replace_file(const std::string& host_path, const ReplaceOptions& options,
                            const uint8_t* image, size_t size, const char* shown);

// Each system's own. What `write` puts on a stream, gathered whole in memory; false when
// it says it failed or the stream does.
bool gather(const std::function<bool(FILE*)>& write, std::vector<uint8_t>& bytes);

} // namespace file_replace_parts
