// The files the commands read and write: the table an operand names (a file, a game
// directory, standard input), and an output written as the editor saves its file.
#include <cerrno>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "cli/command.h"
#include "dagfile/dagfile.h"
#include "foundation/file_replace.h"
#include "foundation/host_file.h"
#include "foundation/quote.h"
#include "foundation/standard_stream.h"
#include "platform/machine/dos.h"

namespace cli {

// Turns what the user typed into files and back. An operand becomes an Input through
// magicdef_input, and load_operand loads the table from its path and reports under its name.
// Output goes through write_output, which sends "-" to standard output and replaces a host file
// for other targets. Two checks stand apart from the writing and have to be called before it:
// refuse_output_onto_input compares file identities, and result_bytes loads the bytes it made once
// more. Functions that return a status give -1 for "carry on".
const char* const game_file = "ARENA2\\MAGIC.DEF";

namespace {

// The file an operand names, as it is; "-" is standard input.
Input named_input(const std::string& operand) {
    Input input;
    input.path = operand;
    input.name = operand == "-" ? "standard input" : operand;
    return input;
}

} // namespace

Input magicdef_input(const std::string& operand, const bool directory) {
    // An empty operand passes this test on purpose, since it means the game's file under the
    // current directory. So "" gives the path ARENA2\MAGIC.DEF, and a directory "games" gives
    // games/ARENA2\MAGIC.DEF.
    if (operand == "-" || (!operand.empty() && !directory)) return named_input(operand);
    Input input;
    input.path = (operand.empty() ? "" : operand + "/") + game_file;
    // The path keeps its DOS spelling for the loader, while messages show the host name it
    // resolves to.
    input.name = platform::resolve_dos_path(input.path.c_str());
    return input;
}

Input magicdef_input(const std::string& operand) {
    bool directory = false;
    // Neither "-" nor an empty operand is looked up on the disk. A name that does not exist counts
    // as a file, so the load that follows fails under the very name the user typed.
    const bool there = operand != "-" && !operand.empty() &&
                       host_exists(platform::resolve_dos_path(operand.c_str()), &directory);
    return magicdef_input(operand, there && directory);
}

bool write_stdout(const void* bytes, const std::size_t size, std::string& reason) {
    // Cleared first, so that an error left by an earlier call is not given as the reason. When the
    // failure sets no errno of its own, EIO stands in below.
    errno = 0;
    const bool written =
        write_standard_stream(stdout, std::string_view(static_cast<const char*>(bytes), size));
    // The flush comes first in the condition, so it runs even after a failed write. Text still in
    // the buffer may meet its error, such as a full disk, only here.
    if (std::fflush(stdout) == 0 && written) return true;
    reason = std::string("standard output: ") + df_errno_reason(errno ? errno : EIO);
    return false;
}

bool write_stdout(const std::string& text, std::string& reason) {
    return write_stdout(text.data(), text.size(), reason);
}

void say_backups(const std::string& command, const std::string& shown,
                 const MagicDefBackups& kept) {
    // Says nothing when no backup was due. When one was due, an empty backup name means the file
    // was replaced without one, and the line gives the reason kept for that.
    if (kept.due && !kept.backup.empty())
        say(command + ": replaced " + quote_path(shown) + ", the old file kept as " +
            quote_path(kept.backup) +
            (kept.original.empty() ? "" : " and " + quote_path(kept.original)));
    else if (kept.due)
        say(command + ": replaced " + quote_path(shown) + " without a backup: " +
            (kept.no_backup.empty() ? "none could be kept" : kept.no_backup));
}

void say_left_out(const std::string& command, const std::string& name, const std::string& loss) {
    // The status failure returns is dropped: this is a notice, and the command can still end with
    // success.
    if (!loss.empty()) failure(command, name, "not in the result: " + loss);
}

std::string output_path(const std::string& target) {
    return platform::dos_path_as_named(target.c_str());
}

bool same_file(const std::string& host_a, const std::string& host_b) {
    HostFileId a, b;
    // Both must yield an identity. If either does not, the answer is false, even for two equal
    // names.
    return host_file_id(host_a, &a) && host_file_id(host_b, &b) && a == b;
}

namespace {

// By identity: through a link or another spelling of the name too.
bool is_input_file(const std::string& output_host, const Input& input) {
    HostFileId out, in;
    // An output without an identity cannot be the file that was read, so it is not refused.
    if (!host_file_id(output_host, &out)) return false;
    // Standard input may be the file itself, redirected.
    const bool known = input.path == "-"
                           ? host_open_file_id(stdin, &in)
                           : host_file_id(platform::resolve_dos_path(input.path.c_str()), &in);
    return known && out == in;
}

} // namespace

int refuse_output_onto_input(const std::string& command, const std::string& output_host,
                             const std::string& shown, const Input& input) {
    if (!is_input_file(output_host, input)) return -1;
    return failure(
        command, shown,
        "cannot be written: the same file as " +
            (input.path == "-" ? "standard input" : "the input " + quote_path(input.name)));
}

bool write_output(const std::string& target, const void* bytes, const std::size_t size,
                  std::string& reason) {
    // The reason from write_stdout already starts with "standard output", while the one below
    // starts with the quoted target. Callers can print either without adding a name.
    if (target == "-") return write_stdout(bytes, size, reason);
    const ReplaceOutcome outcome =
        replace_host_file(output_path(target), target.c_str(), ReplaceOptions{}, bytes, size);
    if (outcome.result == ReplaceResult::done) return true;
    reason = quote_path(target) + ": cannot be written: " + outcome.reason;
    return false;
}

bool result_bytes(const MAGICDEF_TYPE& table, const TableForm form, const TableLayout& layout,
                  std::vector<uint8_t>& bytes, std::string& reason) {
    std::string why;
    MagicDefFile again;
    // A failure here is told through `why` alone. The load below is tried only while it is empty,
    // so the first reason is the one reported.
    again.image.bytes = table_file_bytes(table, form, layout, why);
    again.image.size = again.image.bytes.size();
    // Loading is not enough: the table read back must equal the one given. The form just loaded
    // says whether it carries name bytes, and the comparison is told so.
    if (why.empty() && load_magicdef_image(again, why) &&
        same_tables(again.table, table, again.carries_name_bytes())) {
        // Handed over only on success; on failure the caller's `bytes` stay as they were.
        bytes = std::move(again.image.bytes);
        return true;
    }
    // When the bytes load but give a different table, `why` can be empty, and the message then
    // ends without a colon.
    reason = "the result would not load" + (why.empty() ? "" : ": " + why);
    return false;
}

int load_operand(const std::string& command, const std::string& operand, const int failure_status,
                 Input& input, MagicDefFile& file, const FormsTaken forms) {
    // A JSON is named as the file it is; only a MAGIC.DEF may be a game directory's.
    input = forms == FormsTaken::json ? named_input(operand) : magicdef_input(operand);
    std::string reason;
    // `input` is filled before the load, so a caller has its path and name even when this fails.
    if (!load_magicdef(input.path.c_str(), file, reason, forms))
        return load_failure(command, input.name, file, reason, failure_status);
    return -1;
}

int load_failure(const std::string& command, const std::string& name, const MagicDefFile& file,
                 const std::string& reason, const int status) {
    return failure(command, file.refused_at.empty() ? name : name + ":" + file.refused_at, reason,
                   status);
}

} // namespace cli
