// The command line: the editor on a game directory or a file of its own, and the
// subcommands that turn MAGIC.DEF into text and back. The editor keeps its own exit
// statuses; the subcommands use the usual ones (0 success, 1 failure, 2 usage).
#include <getopt.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "cli/command.h"
#include "cli/reference.h"
#include "foundation/host_file.h"
#include "foundation/quote.h"
#include "platform/machine/backend.h"
#include "platform/machine/dos.h"
#include "platform/machine/unfinished_file.h"

namespace cli {

namespace {

// The long options without a letter.
enum : int {
    kOursOption = 0x100,
    kTheirsOption,
    kAppendOption,
    kNameOption,
    kMagicTypeOption,
    kDryRunOption,
    kPaletteOption,
    kResizeOption,
};

constexpr unsigned kind_bit(const Options kind) {
    return 1u << unsigned(kind);
}

constexpr unsigned kTop = kind_bit(Options::top);
constexpr unsigned kMerge = kind_bit(Options::merge);
constexpr unsigned kSet = kind_bit(Options::set);
constexpr unsigned kWriting = kind_bit(Options::output) | kMerge | kSet;
constexpr unsigned kEveryKind = ~0u;

// Every option once, with the kinds of command that take it (bits of Options): getopt's
// tables of a kind are drawn from it.
struct OptionEntry {
    option spec;
    unsigned kinds;
};

const OptionEntry option_table[] = {
    {{"help", no_argument, nullptr, 'h'}, kEveryKind},
    {{"version", no_argument, nullptr, 'V'}, kTop},
    {{"palette", required_argument, nullptr, kPaletteOption}, kTop},
    {{"resize-terminal", no_argument, nullptr, kResizeOption}, kTop},
    {{"output", required_argument, nullptr, 'o'}, kWriting},
    {{"ours", no_argument, nullptr, kOursOption}, kMerge},
    {{"theirs", no_argument, nullptr, kTheirsOption}, kMerge},
    {{"append", no_argument, nullptr, kAppendOption}, kMerge},
    {{"label", required_argument, nullptr, 'L'}, kMerge},
    {{"name", required_argument, nullptr, kNameOption}, kSet},
    {{"magic-type", required_argument, nullptr, kMagicTypeOption}, kSet},
    {{"dry-run", no_argument, nullptr, kDryRunOption}, kSet},
};

bool has_letter(const option& spec) {
    return spec.val < kOursOption;
}

// Parses argv with getopt_long. Returns -1 when the arguments are understood, otherwise
// the status to end with (after the message).
int parse(int argc, char** argv, const std::string& command, const Options kind, Arguments& out) {
    std::vector<option> options;
    std::string letters = ":"; // a missing value is told apart from an unknown option
    for (const OptionEntry& entry : option_table) {
        if ((entry.kinds & kind_bit(kind)) == 0) continue;
        options.push_back(entry.spec);
        if (!has_letter(entry.spec)) continue;
        letters += char(entry.spec.val);
        if (entry.spec.has_arg == required_argument) letters += ':';
    }
    options.push_back({nullptr, 0, nullptr, 0});

    optind = 0; // a fresh scan, also when called again in one process
    opterr = 0;
    for (;;) {
        const int previous = optind == 0 ? 1 : optind;
        const int letter = getopt_long(argc, argv, letters.c_str(), options.data(), nullptr);
        if (letter == -1) break;
        // The word that was being read: getopt has moved past it, or stays on it while
        // it reads a cluster of letters.
        const char* word = argv[optind > previous ? optind - 1 : previous];
        switch (letter) {
        case 'h': out.help = true; break;
        case 'V': out.version = true; break;
        case kOursOption: out.ours = true; break;
        case kTheirsOption: out.theirs = true; break;
        case kAppendOption: out.append = true; break;
        case 'L': out.labels.emplace_back(optarg); break;
        case kNameOption: out.names.emplace_back(optarg); break;
        case kMagicTypeOption: out.magic_types.emplace_back(optarg); break;
        case kDryRunOption: out.dry_run = true; break;
        case kPaletteOption: out.palette = optarg; break;
        case kResizeOption: out.resize_terminal = true; break;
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

// The display choices of the editor's options, passed down to the display before it is
// taken over. Returns -1, or the status of a usage error.
int choose_display(const Arguments& args) {
    platform::DisplayChoices choices;
    if (args.palette == "pc") {
        choices.palette = platform::DisplayChoices::Palette::Pc;
    } else if (args.palette == "terminal") {
        choices.palette = platform::DisplayChoices::Palette::Own;
    } else if (!args.palette.empty()) {
        return usage_error("zarquel", "--palette takes 'pc' or 'terminal', not '" +
                                          quote_value(args.palette) + "'");
    }
    choices.ask_size = args.resize_terminal;
    platform::set_display_choices(choices);
    return -1;
}

int run_editor(const Arguments& args, const EditorStart start_editor) {
    int usage = need_operands("zarquel", args, {}, 1);
    if (usage >= 0) return usage;
    usage = choose_display(args);
    if (usage >= 0) return usage;
    if (args.operands.empty()) return start_editor(nullptr);
    const std::string& operand = args.operands[0];
    bool directory = false;
    if (!host_exists(platform::resolve_dos_path(operand.c_str()), &directory))
        return usage_error("zarquel", quote_path(operand) + ": " +
                                          (errno == ENOTDIR ? "not a directory" : "not found"));
    static std::string path;
    path = magicdef_input(operand, directory).path;
    return start_editor(path.c_str());
}

} // namespace

} // namespace cli

using namespace cli;

bool option_takes_next_word(const std::string& word) {
    std::string letters;
    for (const OptionEntry& entry : option_table) {
        if (entry.spec.has_arg != required_argument) continue;
        if (has_letter(entry.spec)) letters += char(entry.spec.val);
        if (word.size() >= 5 &&
            (std::string("--") + entry.spec.name).compare(0, word.size(), word) == 0)
            return true;
    }
    if (word.size() < 2 || word[0] != '-' || word[1] == '-') return false;
    return word.find_first_of(letters, 1) == word.size() - 1;
}

int zarquel_command_line(int argc, char** argv, const char* version,
                         const EditorStart start_editor) {
    // Without arguments the editor starts exactly as it always has.
    if (argc <= 1) return start_editor(nullptr);
    try {
        for (const CommandEntry& c : commands()) {
            if (std::strcmp(argv[1], c.name) != 0) continue;
            const std::string command = std::string("zarquel ") + c.name;
            Arguments args;
            const int status = parse(argc - 1, argv + 1, command, c.options, args);
            if (status >= 0) return status;
            if (args.help) return print_help();
            // Interrupted, a command leaves no temporary file behind.
            platform::remove_unfinished_file_on_interrupt();
            return c.run(command, args);
        }
        Arguments args;
        const int status = parse(argc, argv, "zarquel", Options::top, args);
        if (status >= 0) return status;
        if (args.help) return print_help();
        if (args.version) {
            const int usage = need_operands("zarquel", args, {});
            return usage >= 0 ? usage : print_version(version);
        }
        return run_editor(args, start_editor);
    } catch (const std::exception& e) {
        // Memory ran out, in the JSON library or in a string; nothing has been written.
        say(std::string("zarquel: ") + e.what());
        return kFailure;
    }
}
