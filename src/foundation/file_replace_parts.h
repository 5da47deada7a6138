// What replacing a file does alike on every system (file_replace.cpp and its Windows
// form): the outcome of a failure, the names of the temporary files and what the log
// says of a failure. Used only by those files.
#pragma once

#include <string>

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

} // namespace file_replace_parts
