// The files the commands read and write: the table an operand names (a file, a game
// directory, standard input), and an output written as the editor saves its file.
#include <cerrno>
#include <cstdio>
#include <string>

#include "cli/command.h"
#include "dagfile/dagfile.h"
#include "foundation/file_replace.h"
#include "foundation/host_file.h"
#include "foundation/quote.h"
#include "foundation/standard_stream.h"
#include "platform/machine/dos.h"

namespace cli {

const char* const game_file = "ARENA2\\MAGIC.DEF";

bool exists(const std::string& host_path, bool* directory) {
    return host_exists(host_path, directory);
}

namespace {

// The file an operand names, as it is; "-" is standard input.
Input named_input(const std::string& operand) {
    Input input;
    input.path = operand;
    input.name = operand == "-" ? "standard input" : operand;
    return input;
}

} // namespace

Input magicdef_input(const std::string& operand) {
    bool directory = false;
    if (operand == "-" ||
        (!operand.empty() &&
         !(exists(platform::resolve_dos_path(operand.c_str()), &directory) && directory)))
        return named_input(operand);
    Input input;
    input.path = (operand.empty() ? "" : operand + "/") + game_file;
    input.name = platform::resolve_dos_path(input.path.c_str());
    return input;
}

bool write_stdout(const void* bytes, const std::size_t size, std::string& reason) {
    errno = 0;
    const bool written =
        write_standard_stream(stdout, std::string_view(static_cast<const char*>(bytes), size));
    if (std::fflush(stdout) == 0 && written) return true;
    reason = std::string("standard output: ") + df_errno_reason(errno ? errno : EIO);
    return false;
}

bool write_stdout(const std::string& text, std::string& reason) {
    return write_stdout(text.data(), text.size(), reason);
}

bool write_output(const std::string& target, const void* bytes, const std::size_t size,
                  std::string& reason) {
    if (target == "-") return write_stdout(bytes, size, reason);
    const ReplaceOutcome outcome = replace_host_file(platform::resolve_dos_path(target.c_str()),
                                                     target.c_str(), ReplaceOptions{}, bytes, size);
    if (outcome.result == ReplaceResult::done) return true;
    reason = quote_path(target) + ": cannot be written: " + outcome.reason;
    return false;
}

int load_operand(const std::string& command, const std::string& operand, const int failure_status,
                 Input& input, MagicDefFile& file, const FormsTaken forms) {
    // A JSON is named as the file it is; only a MAGIC.DEF may be a game directory's.
    input = forms == FormsTaken::json ? named_input(operand) : magicdef_input(operand);
    std::string reason;
    if (!load_magicdef(input.path.c_str(), file, reason, forms)) {
        const std::string at = file.refused_at.empty() ? "" : ":" + file.refused_at;
        return failure(command, input.name + at, reason, failure_status);
    }
    return -1;
}

} // namespace cli
