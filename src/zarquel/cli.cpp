// The command line: the editor on a game directory or a file of its own, and the
// subcommands that turn MAGIC.DEF into text and back. The editor keeps its own exit
// statuses; the subcommands use the usual ones (0 success, 1 failure, 2 usage).
#include <getopt.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "dagfile/dagfile.h"
#include "foundation/file_replace.h"
#include "foundation/quote.h"
#include "platform/machine/dos.h"
#include "zarquel/cli_common.h"
#include "zarquel/zarquel.h"

namespace cli {

// The game's file under its root directory, spelled as the game ships it; a name in
// other case is found all the same.
const char* const game_file = "ARENA2\\MAGIC.DEF";

const char* const usage_text =
    "Usage: zarquel [PATH]\n"
    "       zarquel export [MAGIC.DEF] [-o OUT.json]\n"
    "       zarquel import IN.json [-o MAGIC.DEF]\n"
    "       zarquel show [MAGIC.DEF]\n"
    "       zarquel check [MAGIC.DEF]\n"
    "       zarquel diff A B\n"
    "       zarquel merge BASE OURS THEIRS [-o OUT] [--ours | --theirs]\n"
    "       zarquel textconv FILE\n"
    "       zarquel --help | --version\n"
    "\n"
    "Zarquel edits MAGIC.DEF, the magic item definitions of the game Daggerfall.\n"
    "\n"
    "Without a command it opens the editor on ARENA2/MAGIC.DEF under the current\n"
    "directory. PATH names a game directory (the one holding ARENA2) or a MAGIC.DEF\n"
    "itself. The log, zarquel.log, is written in the current directory.\n"
    "\n"
    "Keys of the editor (the manual page has them all):\n"
    "  Alt+X, Ctrl+Q  leave at once; unsaved changes are lost, nothing is asked. A\n"
    "                 message, an open drop-down list or the list of records closes\n"
    "                 first (Escape or a button), the enchantment picker by Ok or\n"
    "                 Cancel\n"
    "  Alt+S, Ctrl+S  save the file\n"
    "  PgUp, PgDn     the next and the previous record; Home, End the first, the last\n"
    "  Ctrl+G         go to a record: the list of all, found by typing its name\n"
    "  Ctrl+Z         bring back the record deleted last, at its place\n"
    "\n"
    "Commands (MAGIC.DEF is ARENA2/MAGIC.DEF under the current directory when it is\n"
    "not given; a game directory may be named instead of the file, - reads standard\n"
    "input):\n"
    "  export  write the records as Daggerfall Unity's MagicItemTemplates JSON, to\n"
    "          standard output unless -o names a file\n"
    "  import  write a MAGIC.DEF from such JSON (IN.json - reads standard input), to\n"
    "          ARENA2/MAGIC.DEF unless -o names a file; nothing is written when a\n"
    "          value does not fit, and the refusal names the record and the field;\n"
    "          a file it replaces is kept as FILE.bak (and the first time as\n"
    "          FILE.orig, which stays), and it says so; a MAGIC.DEF in place of\n"
    "          the JSON is refused\n"
    "  show    list every record, its values named as the editor names them and the\n"
    "          stored codes beside them (for reading, grep and git diff)\n"
    "  check   list what a loader would meet or silently keep: a count the size does\n"
    "          not match, bytes after the last record, codes the tables do not know,\n"
    "          names without a NUL\n"
    "  diff    list how B differs from A, record by record and field by field\n"
    "  merge   merge the changes OURS and THEIRS made to BASE, field by field, into\n"
    "          OUT (OURS unless -o names a file); conflicts keep ours' value, or the\n"
    "          side --ours or --theirs names, and are listed on standard error\n"
    "  textconv\n"
    "          the listing git's diff shows of a file: records without positions,\n"
    "          and a file that does not load as its reason and its bytes\n"
    "\n"
    "Every command that reads a table takes a MAGIC.DEF or its MagicItemTemplates\n"
    "JSON, told apart by content, except import, which takes the JSON alone.\n"
    "\n"
    "Options:\n"
    "  -o, --output FILE  where export, import or merge writes; - is standard\n"
    "                     output. A file that exists is replaced as the editor saves\n"
    "                     its own.\n"
    "      --ours, --theirs\n"
    "                     merge: settle every conflict with that side's value\n"
    "  -h, --help         show this help and end\n"
    "  -V, --version      show the version and end\n"
    "\n"
    "An import of an export gives the file back byte for byte, except the bytes\n"
    "behind a name's NUL, which the JSON cannot carry: they come back as zeros.\n"
    "\n"
    "Exit status: the editor ends with 1 after a normal run and with 0 when the file\n"
    "could not be loaded. The commands end with 0 on success and 1 on failure;\n"
    "check with 0 when the file is clean, 1 when it found problems and 2 when the\n"
    "file cannot be loaded; diff with 0 when the tables are the same, 1 when they\n"
    "differ; merge with 0 when it merged cleanly, 1 when it left conflicts; both\n"
    "with 2 on trouble. A usage error ends with 2.\n";

// One line on standard error. Its values were quoted where it was put together (cut when
// long); nothing in it reaches the terminal as a control character either way.
void say(const std::string& line) {
    std::fprintf(stderr, "%s\n", quote_value(line, std::string_view::npos).c_str());
}

int usage_error(const std::string& command, const std::string& message) {
    say(command + ": " + message);
    say("Try 'zarquel --help' for more information.");
    return kUsage;
}

int failure(const std::string& command, const std::string& name, const std::string& reason,
            const int status) {
    say(command + ": " + quote_path(name) + ": " + reason);
    return status;
}

int print_help() {
    std::fputs(usage_text, stdout);
    return std::fflush(stdout) == 0 ? kSuccess : kFailure;
}

int print_version() {
    std::printf("%s\n", zarquel_title);
    return std::fflush(stdout) == 0 ? kSuccess : kFailure;
}

int need_operands(const std::string& command, const Arguments& args,
                  const std::vector<const char*>& names, const std::size_t optional) {
    const std::size_t most = names.size() + optional;
    if (args.operands.size() > most)
        return usage_error(command,
                           "unexpected argument '" + quote_value(args.operands[most]) + "'");
    if (args.operands.size() < names.size())
        return usage_error(command, std::string("no ") + names[args.operands.size()] + " given");
    return -1;
}

bool exists(const std::string& host_path, bool* directory) {
    struct stat info;
    if (stat(host_path.c_str(), &info) != 0) return false;
    if (directory) *directory = S_ISDIR(info.st_mode);
    return true;
}

// ---- Options ----------------------------------------------------------------------------

// The long options without a letter.
constexpr int kOursOption = 0x100;
constexpr int kTheirsOption = 0x101;

// Parses argv with getopt_long. Returns -1 when the arguments are understood, otherwise
// the status to end with (after the message).
int parse(int argc, char** argv, const std::string& command, const Options kind, Arguments& out) {
    static const option top_options[] = {{"help", no_argument, nullptr, 'h'},
                                         {"version", no_argument, nullptr, 'V'},
                                         {nullptr, 0, nullptr, 0}};
    static const option output_options[] = {{"help", no_argument, nullptr, 'h'},
                                            {"output", required_argument, nullptr, 'o'},
                                            {nullptr, 0, nullptr, 0}};
    static const option plain_options[] = {{"help", no_argument, nullptr, 'h'},
                                           {nullptr, 0, nullptr, 0}};
    static const option merge_options[] = {{"help", no_argument, nullptr, 'h'},
                                           {"output", required_argument, nullptr, 'o'},
                                           {"ours", no_argument, nullptr, kOursOption},
                                           {"theirs", no_argument, nullptr, kTheirsOption},
                                           {nullptr, 0, nullptr, 0}};
    const option* const options[] = {top_options, plain_options, output_options, merge_options};
    const char* const letters[] = {":hV", ":h", ":ho:", ":ho:"};

    optind = 0; // a fresh scan, also when called again in one process
    opterr = 0;
    for (;;) {
        const int previous = optind == 0 ? 1 : optind;
        const int letter = getopt_long(argc, argv, letters[int(kind)], options[int(kind)], nullptr);
        if (letter == -1) break;
        // The word that was being read: getopt has moved past it, or stays on it while
        // it reads a cluster of letters.
        const char* word = argv[optind > previous ? optind - 1 : previous];
        switch (letter) {
        case 'h': out.help = true; break;
        case 'V': out.version = true; break;
        case kOursOption: out.ours = true; break;
        case kTheirsOption: out.theirs = true; break;
        case 'o':
            if (out.has_output) return usage_error(command, "more than one output given");
            out.output = optarg;
            out.has_output = true;
            break;
        case ':':
            return usage_error(command, "option '" + quote_value(word) + "' needs an argument");
        default:
            if (optopt != 0 && std::strncmp(word, "--", 2) != 0)
                return usage_error(command, "unknown option '-" +
                                                quote_value(std::string(1, char(optopt))) + "'");
            return usage_error(command, "unknown option '" + quote_value(word) + "'");
        }
    }
    for (int i = optind; i < argc; ++i)
        out.operands.emplace_back(argv[i]);
    return -1;
}

// ---- Files --------------------------------------------------------------------------------

// The file an operand names, as it is; "-" is standard input.
Input named_input(const std::string& operand) {
    Input input;
    input.path = operand;
    input.name = operand == "-" ? "standard input" : operand;
    return input;
}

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
    const bool written = std::fwrite(bytes, 1, size, stdout) == size;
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

// ---- The commands -------------------------------------------------------------------------

// One line on standard error that needs no file name of its own.
int complaint(const std::string& command, const std::string& text, const int status) {
    say(command + ": " + text);
    return status;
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

// The table a command reads, loaded. Returns -1 when it loaded, otherwise the status to
// end with (after the message).
int load_input(const std::string& command, const Arguments& args, const int failure_status,
               Input& input, MagicDefFile& file) {
    const int usage = need_operands(command, args, {}, 1);
    if (usage >= 0) return usage;
    return load_operand(command, args.operands.empty() ? "" : args.operands[0], failure_status,
                        input, file);
}

int run_export(const std::string& command, const Arguments& args) {
    Input input;
    MagicDefFile file;
    const int status = load_input(command, args, kFailure, input, file);
    if (status >= 0) return status;
    std::string reason = export_refusal(file);
    if (!reason.empty()) return failure(command, input.name, reason);
    const std::string json = export_json(file.table);
    if (!write_output(args.has_output ? args.output : "-", json.data(), json.size(), reason))
        return complaint(command, reason);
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
    const std::string shown = args.has_output ? target : platform::resolve_dos_path(game_file);
    if (target == "-") {
        std::vector<uint8_t> image;
        std::string reason;
        if (!table.save_image(image)) return failure(command, "standard output", df_error_reason());
        if (!write_stdout(image.data(), image.size(), reason)) return complaint(command, reason);
        return kSuccess;
    }
    // A file that is replaced is kept as the editor's first save keeps the file it loaded:
    // the run's backup and, the first time, the copy that stays; the user is told where.
    if (!table.keep_backup_of(target.c_str()) || !table.save(target.c_str()))
        return failure(command, shown, std::string("cannot be written: ") + df_error_reason());
    const MagicDefBackups& kept = table.last_backups();
    if (kept.due && !kept.backup.empty())
        say(command + ": replaced " + quote_path(shown) + ", the old file kept as " +
            quote_path(kept.backup) +
            (kept.original.empty() ? "" : " and " + quote_path(kept.original)));
    else if (kept.due)
        say(command + ": replaced " + quote_path(shown) + " without a backup: " +
            (kept.no_backup.empty() ? "none could be kept" : kept.no_backup));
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
    const std::string name = quote_value(input.name, std::string_view::npos);
    for (const std::string& problem : problems)
        lines += name + ": " + problem + "\n";
    // 1 says that problems were found; a listing that could not be written is no answer.
    if (!write_stdout(lines, reason)) return complaint(command, reason, kTrouble);
    return problems.empty() ? kSuccess : kFailure;
}

int run_editor(const Arguments& args) {
    const int usage = need_operands("zarquel", args, {}, 1);
    if (usage >= 0) return usage;
    if (args.operands.empty()) return zarquel_main();
    const std::string& operand = args.operands[0];
    if (!exists(platform::resolve_dos_path(operand.c_str())))
        return usage_error("zarquel", quote_path(operand) + ": not found");
    static std::string path;
    path = magicdef_input(operand).path;
    return zarquel_main(path.c_str());
}

struct Command {
    const char* name;
    Options options;
    int (*run)(const std::string&, const Arguments&);
};

const Command commands[] = {
    {"export", Options::output, run_export},
    {"import", Options::output, run_import},
    {"show", Options::plain, run_show},
    {"check", Options::plain, run_check},
    // Tables side by side, and git's listing of one.
    {"textconv", Options::plain, run_textconv},
    {"diff", Options::plain, run_diff},
    {"merge", Options::merge, run_merge},
};

} // namespace cli

using namespace cli;

int zarquel_command_line(int argc, char** argv) {
    // Without arguments the editor starts exactly as it always has.
    if (argc <= 1) return zarquel_main();
    try {
        for (const Command& c : commands) {
            if (std::strcmp(argv[1], c.name) != 0) continue;
            const std::string command = std::string("zarquel ") + c.name;
            Arguments args;
            const int status = parse(argc - 1, argv + 1, command, c.options, args);
            if (status >= 0) return status;
            if (args.help) return print_help();
            return c.run(command, args);
        }
        Arguments args;
        const int status = parse(argc, argv, "zarquel", Options::top, args);
        if (status >= 0) return status;
        if (args.help) return print_help();
        if (args.version) return print_version();
        return run_editor(args);
    } catch (const std::exception& e) {
        // Memory ran out, in the JSON library or in a string; nothing has been written.
        say(std::string("zarquel: ") + e.what());
        return kFailure;
    }
}
