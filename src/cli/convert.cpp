// The commands on one table: export to the engine's JSON, import from it, the listing
// for reading and the checks.
#include <cstdint>
#include <string>
#include <vector>

#include "cli/command.h"
#include "foundation/quote.h"
#include "interchange/json.h"
#include "interchange/listing.h"
#include "platform/machine/dos.h"

namespace cli {

namespace {

// The table a command reads, loaded. Returns -1 when it loaded, otherwise the status to
// end with (after the message).
int load_input(const std::string& command, const Arguments& args, const int failure_status,
               Input& input, MagicDefFile& file) {
    const int usage = need_operands(command, args, {}, 1);
    if (usage >= 0) return usage;
    return load_operand(command, args.operands.empty() ? "" : args.operands[0], failure_status,
                        input, file);
}

} // namespace

int run_export(const std::string& command, const Arguments& args) {
    Input input;
    MagicDefFile file;
    const int status = load_input(command, args, kFailure, input, file);
    if (status >= 0) return status;
    std::string reason = export_refusal(file);
    if (!reason.empty()) return failure(command, input.name, reason);
    const std::string target = args.has_output ? args.output : "-";
    if (target != "-") {
        const int refused = refuse_output_onto_input(command, output_path(target), target, input);
        if (refused >= 0) return refused;
    }
    const std::string json = export_json(file.table);
    if (!write_output(target, json.data(), json.size(), reason)) return complaint(command, reason);
    return kSuccess;
}

int run_import(const std::string& command, const Arguments& args) {
    const int usage = need_operands(command, args, {"JSON file"});
    if (usage >= 0) return usage;
    Input input;
    MagicDefFile file;
    const int status =
        load_operand(command, args.operands[0], kFailure, input, file, FormsTaken::json);
    if (status >= 0) return status;
    MAGICDEF_TYPE& table = file.table;

    // Written as the editor writes its file: through the same image and the same safe
    // save, or the image alone to standard output.
    const std::string target = args.has_output ? args.output : game_file;
    const std::string game_host = args.has_output ? "" : platform::resolve_dos_path(game_file);
    const std::string shown = args.has_output ? target : game_host;
    if (target == "-") {
        std::vector<uint8_t> image;
        std::string reason;
        if (!table.save_image(image)) return failure(command, "standard output", df_error_reason());
        if (!write_stdout(image.data(), image.size(), reason)) return complaint(command, reason);
        return kSuccess;
    }
    // The file named is the file written; the game's is found as the editor finds it.
    const std::string host = args.has_output ? output_path(target) : game_host;
    const int refused = refuse_output_onto_input(command, host, shown, input);
    if (refused >= 0) return refused;
    // A file that is replaced is kept as the editor's first save keeps the file it loaded:
    // the run's backup and, the first time, the copy that stays; the user is told where.
    if (!table.keep_backup_of_host(host) || !table.save_to_host(target.c_str(), host))
        return failure(command, shown, std::string("cannot be written: ") + df_error_reason());
    say_backups(command, shown, table.last_backups());
    return kSuccess;
}

int run_show(const std::string& command, const Arguments& args) {
    Input input;
    MagicDefFile file;
    const int status = load_input(command, args, kFailure, input, file);
    if (status >= 0) return status;
    std::string reason;
    if (!write_stdout(show_listing(file), reason)) return complaint(command, reason);
    return kSuccess;
}

int run_check(const std::string& command, const Arguments& args) {
    Input input;
    MagicDefFile file;
    const int status = load_input(command, args, kTrouble, input, file);
    if (status >= 0) return status;
    std::string lines, reason;
    const std::vector<std::string> problems = check_problems(file);
    // Every line names the file, whole, for grep; escaped like a message.
    const std::string name = quote_path(input.name, std::string_view::npos);
    for (const std::string& problem : problems)
        lines += name + ": " + problem + "\n";
    // 1 says that problems were found; a listing that could not be written is no answer.
    if (!write_stdout(lines, reason)) return complaint(command, reason, kTrouble);
    return problems.empty() ? kSuccess : kFailure;
}

} // namespace cli
