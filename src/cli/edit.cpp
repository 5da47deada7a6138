// The batch edit: fields of the records selected set to the values given, by the form's
// rules, and the table written back in the form it came in, as the editor saves its file.
#include <string>
#include <vector>

#include "cli/command.h"
#include "foundation/quote.h"
#include "interchange/batch_edit.h"
#include "interchange/field_values.h"

namespace cli {

namespace {

// An operand FIELD=VALUE: a word of letters, digits and minus signs before its first `=`.
// A file whose name holds a `=` is named with a folder in front (./a=b.def).
bool is_assignment(const std::string& word) {
    const std::size_t equals = word.find('=');
    if (equals == std::string::npos || equals == 0) return false;
    for (std::size_t i = 0; i < equals; ++i) {
        const char ch = word[i];
        if (!((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') ||
              ch == '-'))
            return false;
    }
    return true;
}

// What the operands and options ask for, read before the file is: the file, the
// selection and the edits.
struct Request {
    std::string operand; // the table; "" for the game's file
    RecordSelection selection;
    std::vector<FieldEdit> edits;
};

// The operands by their shape: a first one that is neither a record nor FIELD=VALUE names
// the file. -1 when they make sense, else the status of the usage error.
int read_operands(const std::string& command, const Arguments& args,
                  std::vector<std::pair<int, std::string>>& assignments, Request& request) {
    bool fields_given[RECORD_FIELDS] = {};
    for (std::size_t i = 0; i < args.operands.size(); ++i) {
        const std::string& word = args.operands[i];
        if (is_assignment(word)) {
            const std::string key = word.substr(0, word.find('='));
            const int field = edit_field(key);
            if (field < 0)
                return usage_error(command, "unknown field '" + quote_value(key) +
                                                "' (name, magic-type, type, uses, material, "
                                                "unknown, enchantment1 to enchantment10)");
            if (fields_given[field]) return usage_error(command, "field '" + key + "' given twice");
            fields_given[field] = true;
            assignments.emplace_back(field, word.substr(word.find('=') + 1));
        } else if (is_record_range(word)) {
            RecordRange range;
            std::string reason;
            if (!read_record_range(word, range, reason))
                return usage_error(command, "record '" + quote_value(word) + "': " + reason);
            request.selection.ranges.push_back(range);
        } else if (i == 0) {
            request.operand = word;
        } else {
            return usage_error(command, "unexpected argument '" + quote_value(word) + "'");
        }
    }
    if (assignments.empty()) return usage_error(command, "no FIELD=VALUE given");
    return -1;
}

// The values read as the form reads them; -1 when all are taken, else the status of the
// refusal, after a line that names the field and the value.
int read_values(const std::string& command, const Arguments& args,
                const std::vector<std::pair<int, std::string>>& assignments, Request& request) {
    std::string reason;
    for (const auto& [field, text] : assignments) {
        FieldEdit edit;
        if (!read_field_value(field, text, edit, reason))
            return complaint(command, edit_field_name(field) + ": " + reason);
        request.edits.push_back(edit);
    }
    for (const std::string& text : args.magic_types) {
        FieldEdit edit;
        if (!read_field_value(FIELD_MAGIC_TYPE, text, edit, reason))
            return complaint(command, "--magic-type: " + reason);
        request.selection.magic_types.push_back(edit.value.magic_type);
    }
    for (const std::string& text : args.names) {
        std::string pattern;
        if (!read_name_pattern(text, pattern, reason))
            return complaint(command, "--name: " + reason);
        request.selection.patterns.push_back(pattern);
    }
    return -1;
}

} // namespace

int run_set(const std::string& command, const Arguments& args) {
    Request request;
    std::vector<std::pair<int, std::string>> assignments;
    int status = read_operands(command, args, assignments, request);
    if (status >= 0) return status;
    status = read_values(command, args, assignments, request);
    if (status >= 0) return status;

    Input input;
    MagicDefFile file;
    status = load_operand(command, request.operand, kFailure, input, file);
    if (status >= 0) return status;
    // An output that is the file itself would replace it without the backups a set in
    // place keeps: that is what leaving -o out is for.
    if (args.has_output && args.output != "-") {
        status = refuse_output_onto_input(command, output_path(args.output), args.output, input);
        if (status >= 0) return status;
    }
    std::vector<int16_t> selected;
    std::string reason;
    if (!select_records(file.table, request.selection, selected, reason))
        return failure(command, input.name, reason);
    if (selected.empty()) return failure(command, input.name, "no record matches the selection");

    // Each record changed, and its line; a value a record already holds is no change.
    const bool name_bytes = file.carries_name_bytes();
    std::string lines;
    for (const int16_t i : selected) {
        MAGICDEF_RECORD& r = *file.table.records[i];
        const MAGICDEF_RECORD before = r;
        for (const FieldEdit& edit : request.edits)
            apply_field_edit(r, edit);
        const std::string line = change_line(i, before, r, name_bytes);
        if (!line.empty()) lines += line + "\n";
    }

    // The file itself is replaced, standard input goes to standard output, unless -o
    // names the place.
    const bool in_place = !args.has_output && request.operand != "-";
    const std::string target = args.has_output ? args.output : in_place ? input.path : "-";
    if (args.dry_run || (in_place && lines.empty())) {
        if (!write_stdout(lines, reason)) return complaint(command, reason);
        return kSuccess;
    }

    // Nothing is written before the result is known to be one the program loads again.
    std::vector<uint8_t> bytes;
    if (!result_bytes(file.table, file.form, file, bytes, reason))
        return failure(command, input.name, reason);
    if (in_place) {
        // Replaced as the editor's save replaces its file, the file it replaces kept beside
        // it as the first save of a run keeps it.
        MAGICDEF_TYPE& table = file.table;
        if (!table.keep_backup_of(input.path.c_str()) ||
            !table.save_bytes(input.path.c_str(), bytes))
            return failure(command, input.name,
                           std::string("cannot be written: ") + df_error_reason());
    } else if (!write_output(target, bytes.data(), bytes.size(), reason)) {
        return complaint(command, reason);
    }

    // The lines go where the table does not.
    if (target == "-") {
        for (std::size_t at = 0, end = 0; at < lines.size(); at = end + 1) {
            end = lines.find('\n', at);
            say(lines.substr(at, end - at));
        }
    } else if (!write_stdout(lines, reason))
        return complaint(command, reason);
    if (in_place) say_backups(command, input.name, file.table.last_backups());
    say_left_out(command, input.name, rewrite_loss(file));
    return kSuccess;
}

} // namespace cli
