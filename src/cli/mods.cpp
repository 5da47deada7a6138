// Mods side by side: the differences of two tables, the merge of mods in their load order
// (of two, the three-way merge git's merge driver calls), and the listing git's diff
// driver shows. Any of them takes a MAGIC.DEF or
// its JSON.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cli/command.h"
#include "foundation/format.h"
#include "foundation/quote.h"
#include "interchange/diff_merge.h"
#include "interchange/json.h"
#include "interchange/listing.h"
#include "platform/machine/dos.h"

namespace cli {

namespace {

// Loads the tables the operands name, in order; -1 when they all loaded, else the status
// to end with after the first that did not.
template <std::size_t N>
int load_operands(const std::string& command, const Arguments& args, Input (&input)[N],
                  MagicDefFile (&file)[N]) {
    for (std::size_t i = 0; i < N; ++i) {
        const int status = load_operand(command, args.operands[i], kTrouble, input[i], file[i]);
        if (status >= 0) return status;
    }
    return -1;
}

bool ends_with_json(const std::string& name) {
    static const std::string end = ".json";
    if (name.size() < end.size()) return false;
    for (std::size_t i = 0; i < end.size(); ++i)
        if (lower_ascii(name[name.size() - end.size() + i]) != end[i]) return false;
    return true;
}

} // namespace

int run_textconv(const std::string& command, const Arguments& args) {
    const int usage = need_operands(command, args, {"file"});
    if (usage >= 0) return usage;
    const Input input = magicdef_input(args.operands[0]);
    MagicDefFile file;
    std::string reason;
    // A file that cannot be read is a failure git reports; one that is read and does not
    // load still gets a listing, so that git diff and git log -p go on through a broken
    // revision.
    if (!read_magicdef_bytes(input.path.c_str(), file, reason))
        return failure(command, input.name, reason);
    const std::string listing =
        load_magicdef_image(file, reason)
            ? textconv_listing(file)
            : unloadable_listing(file.image,
                                 (file.refused_at.empty() ? "" : file.refused_at + ": ") + reason);
    if (!write_stdout(listing, reason)) return complaint(command, reason);
    return kSuccess;
}

int run_diff(const std::string& command, const Arguments& args) {
    const int usage = need_operands(command, args, {"file A", "file B"});
    if (usage >= 0) return usage;
    Input input[2];
    MagicDefFile file[2];
    const int status = load_operands(command, args, input, file);
    if (status >= 0) return status;
    const std::string listing = diff_listing(file[0], file[1]);
    std::string reason;
    if (!write_stdout(listing, reason)) return complaint(command, reason, kTrouble);
    return listing.empty() ? kSuccess : kFailure;
}

int run_merge(const std::string& command, const Arguments& args) {
    if (args.ours && args.theirs)
        return usage_error(command, "--ours and --theirs exclude each other");
    // BASE and any number of mods after OURS and THEIRS, in their load order.
    const int usage = need_operands(command, args, {"BASE", "OURS", "THEIRS"}, SIZE_MAX - 3);
    if (usage >= 0) return usage;
    const std::size_t mods = args.operands.size() - 1;
    if (args.labels.size() > mods)
        return usage_error(
            command, text_printf("%zu names given with -L for %zu mods", args.labels.size(), mods));
    // A mod is named by its -L name where one is given (git passes the tracked path for
    // its temporary file), else as the file it is.
    std::vector<Input> input(args.operands.size());
    std::vector<std::string> name(args.operands.size());
    std::vector<std::unique_ptr<MagicDefFile>> file;
    std::vector<std::string> left_out(args.operands.size());
    for (std::size_t i = 0; i < args.operands.size(); ++i) {
        input[i] = magicdef_input(args.operands[i]);
        name[i] = i >= 1 && i - 1 < args.labels.size() ? args.labels[i - 1] : input[i].name;
        file.push_back(std::make_unique<MagicDefFile>());
        std::string reason;
        if (!load_magicdef(input[i].path.c_str(), *file[i], reason))
            return load_failure(command, name[i], *file[i], reason, kTrouble);
        // What of the later mods' files no table holds is never in the result: noted now,
        // and only OURS' bytes are wanted again (what a result written anew leaves out),
        // so that many mods take no more memory than their tables.
        if (i >= 2) left_out[i] = rewrite_loss(*file[i]);
        if (i != 1) std::vector<uint8_t>().swap(file[i]->image.bytes);
    }
    const MagicDefFile& ours = *file[1];
    MergeOptions options;
    options.settle = args.ours     ? MergeSide::ours
                     : args.theirs ? MergeSide::theirs
                                   : MergeSide::none;
    options.append = args.append;
    // Two mods are ours and theirs, as git's merge has them; more are named by their files.
    std::vector<const MagicDefFile*> sides;
    for (std::size_t i = 1; i < file.size(); ++i) {
        sides.push_back(file[i].get());
        if (mods > 2) options.names.push_back(quote_path(name[i]));
    }
    MAGICDEF_TYPE result;
    const MergeResult merged = merge_tables(*file[0], sides, options, result);

    // Nothing is written before the result is known to be one the program loads again.
    const std::string ours_host = platform::resolve_dos_path(input[1].path.c_str());
    const std::string target = args.has_output ? args.output : ours_host;
    const bool onto_ours = target != "-" && same_file(output_path(target), ours_host);
    const std::string shown = onto_ours && !args.labels.empty() ? name[1]
                              : args.has_output                 ? target
                                                                : input[1].name;
    const TableForm form = args.has_output && ends_with_json(target) ? TableForm::json : ours.form;
    if (merged.records > MAGICDEF_IMPORT_LIMIT)
        return failure(
            command, shown,
            text_printf("the result has %d records, more than the %d a MAGIC.DEF can take",
                        merged.records, MAGICDEF_IMPORT_LIMIT),
            kTrouble);
    std::string reason;
    std::vector<uint8_t> bytes;
    if (!result_bytes(result, form, ours, bytes, reason))
        return failure(command, shown, reason, kTrouble);

    // A result that is OURS as it stands leaves that file alone, its layout and all.
    const bool unchanged = onto_ours && form == ours.form &&
                           same_tables(result, ours.table, ours.carries_name_bytes());
    if (!unchanged && !write_output(target, bytes.data(), bytes.size(), reason))
        return complaint(command, reason, kTrouble);
    // Bytes of OURS that no table holds are not in a result written anew: said, as the
    // editor and import say it.
    if (!unchanged) say_left_out(command, name[1], rewrite_loss(ours));
    // Nor are the later mods', whatever is written.
    for (std::size_t i = 2; i < left_out.size(); ++i)
        say_left_out(command, name[i], left_out[i]);

    for (const std::string& line : merged.identities)
        complaint(command, line);
    for (const std::string& conflict : merged.conflicts)
        complaint(command, conflict);
    if (merged.conflicts.empty()) return kSuccess;
    const std::size_t count = merged.conflicts.size();
    const char* const plural = count == 1 ? "" : "s";
    // Of two mods the earlier is ours; of more, the earlier of the two in each conflict.
    const std::string earlier = mods > 2 ? "the earlier mod's" : "ours'";
    const std::string later = mods > 2 ? "the later mod's" : "theirs'";
    if (options.settle == MergeSide::none) {
        complaint(command, text_printf("%zu conflict%s; %s holds %s value%s", count, plural,
                                       quote_path(shown, std::string_view::npos).c_str(),
                                       earlier.c_str(), plural));
        return kFailure;
    }
    complaint(command,
              text_printf("%zu conflict%s settled with %s value%s", count, plural,
                          (options.settle == MergeSide::ours ? earlier : later).c_str(), plural));
    return kSuccess;
}

} // namespace cli
