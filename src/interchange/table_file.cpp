// A table as a file in either form: loading either as the editor loads its file, writing
// one back in the form and layout it came in, and what a MAGIC.DEF holds beside its
// records.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "dagfile/df_error.h"
#include "foundation/format.h"
#include "interchange/json.h"
#include "interchange/table_file.h"

bool count_has_extra_bytes(const MagicDefFile& file) {
    // Bytes beside the records exist in a MAGIC.DEF only; a JSON holds the records alone.
    return file.form == TableForm::magicdef && magicdef_count_extended(file.image);
}

uint64_t trailing_bytes(const MagicDefFile& file) {
    return file.form == TableForm::magicdef ? magicdef_trailing_bytes(file.image) : 0;
}

std::string size_qualifier(const MagicDefFile& file) {
    return file.image.size_known ? "" : "more than ";
}

std::string count_bytes_text(const MagicDefFile& file) {
    return hex_bytes(file.image.bytes.data(), MAGICDEF_COUNT_SIZE);
}

// ---- Loading ------------------------------------------------------------------------------

bool is_json_form(const uint8_t* bytes, const std::size_t size) {
    // A count the loader takes (0 to 256) has 0 or 1 in its second byte, which no JSON
    // text holds there: the two forms never meet.
    const int16_t count = magicdef_stored_count(bytes, size);
    if (size >= 2 && count >= 0 && count <= MAGICDEF_SLOTS) return false;
    std::size_t at = size >= 3 && std::memcmp(bytes, "\xEF\xBB\xBF", 3) == 0 ? 3 : 0;
    while (at < size &&
           (bytes[at] == ' ' || bytes[at] == '\t' || bytes[at] == '\r' || bytes[at] == '\n'))
        ++at;
    return at < size && (bytes[at] == '[' || bytes[at] == '{');
}

namespace {

bool read_standard_input(FileImage& image) {
    if (read_file_image(stdin, image)) return true;
    df_set_reason("%s", df_errno_reason(errno)); // the caller names standard input
    return false;
}

} // namespace

bool read_magicdef_bytes(const char* path, MagicDefFile& file, std::string& reason) {
    file.table.destroy();
    file.form = TableForm::magicdef;
    file.refused_at.clear();
    int error = 0;
    // "-" is standard input, read once like a file; anything named is opened as a file.
    const bool read = std::strcmp(path, "-") == 0 ? read_standard_input(file.image)
                                                  : read_file_image(path, file.image, error);
    if (!read) reason = df_error_reason();
    return read;
}

bool load_magicdef(const char* path, MagicDefFile& file, std::string& reason,
                   const FormsTaken forms) {
    return read_magicdef_bytes(path, file, reason) && load_magicdef_image(file, reason, forms);
}

bool load_magicdef_image(MagicDefFile& file, std::string& reason, const FormsTaken forms) {
    file.table.destroy();
    file.refused_at.clear();
    const std::vector<uint8_t>& bytes = file.image.bytes;
    // Neither form: said alike whichever form is taken.
    if (starts_as_utf16(bytes.data(), bytes.size())) {
        file.form = forms == FormsTaken::json ? TableForm::json : TableForm::magicdef;
        reason = utf16_refusal;
        return false;
    }
    const bool json = is_json_form(bytes.data(), bytes.size());
    if (!json && forms == FormsTaken::json && file.table.load_image(bytes.data(), bytes.size())) {
        file.table.destroy();
        reason = "a MAGIC.DEF, not a JSON file";
        return false;
    }
    // The plain layout of the form, until the text says otherwise.
    TableLayout& layout = file;
    layout = TableLayout{};
    file.form = json || forms == FormsTaken::json ? TableForm::json : TableForm::magicdef;
    if (file.form == TableForm::magicdef) {
        // Loaded by the editor's own rules.
        if (file.table.load_image(bytes.data(), bytes.size())) return true;
        reason = *df_error_reason() ? df_error_reason() : "unknown error";
        return false;
    }
    std::string text;
    if (!json_text(file.image, text, reason)) return false;
    file.bom = text.compare(0, 3, "\xEF\xBB\xBF") == 0;
    const std::size_t line_end = text.find('\n');
    file.crlf = line_end != std::string::npos && line_end > 0 && text[line_end - 1] == '\r';
    file.final_newline = !text.empty() && text.back() == '\n';
    JsonRefusal refusal;
    if (import_json(text, file.table, refusal)) return true;
    const TextPosition at = text_position(text, refusal.offset);
    file.refused_at = text_printf("%zu:%zu", at.line, at.column);
    reason = refusal.message;
    return false;
}

bool json_text(const FileImage& image, std::string& text, std::string& reason) {
    if (!image.whole()) {
        reason = "larger than 16 MiB, more than the JSON of any MAGIC.DEF";
        return false;
    }
    text.assign(image.bytes.begin(), image.bytes.end());
    return true;
}

std::string export_refusal(const MagicDefFile& file) {
    const uint64_t trailing = trailing_bytes(file);
    if (trailing > 0)
        return text_printf("%s%llu bytes after the last record, which the JSON cannot carry",
                           size_qualifier(file).c_str(), static_cast<unsigned long long>(trailing));
    if (count_has_extra_bytes(file))
        return text_printf("count bytes %s, of which the JSON carries the first two only",
                           count_bytes_text(file).c_str());
    return std::string();
}

std::string rewrite_loss(const MagicDefFile& file) {
    std::string loss;
    if (const uint64_t trailing = trailing_bytes(file))
        loss = text_printf("%s%llu bytes after the last record", size_qualifier(file).c_str(),
                           static_cast<unsigned long long>(trailing));
    if (count_has_extra_bytes(file))
        loss += (loss.empty() ? "" : "; ") +
                text_printf("count bytes %s, written with zeros beyond the first two",
                            count_bytes_text(file).c_str());
    return loss;
}

std::vector<uint8_t> table_file_bytes(const MAGICDEF_TYPE& table, const TableForm form,
                                      const TableLayout& layout, std::string& reason) {
    std::vector<uint8_t> bytes;
    if (form == TableForm::magicdef) {
        if (!table.save_image(bytes)) reason = df_error_reason();
        return bytes;
    }
    const bool alike = layout.form == TableForm::json;
    std::string text = alike && layout.bom ? "\xEF\xBB\xBF" : "";
    std::string json = export_json(table);
    if (alike && !layout.final_newline && !json.empty() && json.back() == '\n') json.pop_back();
    for (const char ch : json) {
        if (ch == '\n' && alike && layout.crlf) text += '\r';
        text += ch;
    }
    bytes.assign(text.begin(), text.end());
    return bytes;
}
