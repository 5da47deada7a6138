// Tables for the command line: loading either form as the editor loads its file, a
// record's values as the form names them, the listings for reading and diffs, and the
// checks of the file's bytes.
#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "dagfile/df_error.h"
#include "platform/machine/cp437.h"
#include "zarquel/interchange.h"

namespace {

// Bytes beside the records exist in a MAGIC.DEF only; a JSON holds the records alone.
bool count_has_extra_bytes(const MagicDefFile& file) {
    // The form is tested first, so the opening text of a JSON is not taken for count bytes.
    return file.form == TableForm::magicdef && magicdef_count_extended(file.image);
}

// A JSON gives 0, so callers can use the one result both as the test and as the number to print.
uint64_t trailing_bytes(const MagicDefFile& file) {
    return file.form == TableForm::magicdef ? magicdef_trailing_bytes(file.image) : 0;
}

// Goes in front of a byte count: while the full size of the input is unknown, the count is only a
// lower bound.
std::string more_than(const MagicDefFile& file) {
    return file.image.size_known ? "" : "more than ";
}

// The bytes after the last record: how many, and the first of them in rows of sixteen.
std::string trailing_listing(const MagicDefFile& file) {
    const uint64_t trailing = trailing_bytes(file);
    if (trailing == 0) return std::string();
    std::string out =
        text_printf("\nAfter the last record: %s%llu bytes\n", more_than(file).c_str(),
                    static_cast<unsigned long long>(trailing));
    const std::vector<uint8_t>& bytes = file.image.bytes;
    // The limit is an offset from the start of the file, not a number of trailing bytes: rows
    // begin behind the last record and stop at this offset.
    const std::size_t end = std::min(bytes.size(), MAGICDEF_LISTED_BYTES);
    for (std::size_t at = magicdef_file_size(file.table.num_records); at < end; at += 16)
        out += "  " + hex_bytes(bytes.data() + at, std::min<std::size_t>(end - at, 16)) + "\n";
    // True for bytes past the limit and also for bytes the image counts but does not hold.
    if (file.image.size > end) out += "  ...\n";
    return out;
}

// Bounded, because a name that fills all 32 bytes has no terminator to stop at.
std::size_t name_length(const MAGICDEF_RECORD& r) {
    return strnlen(r.name, MAGICDEF_NAME_SIZE);
}

// The low byte is the type and the high byte the subtype, both signed: 0x0B0F gives 15 and 11,
// 0xFFFF gives -1 and -1.
int slot_type(const uint16_t slot) {
    return int8_t(slot & 0xFF);
}

int slot_subtype(const uint16_t slot) {
    return int8_t(slot >> 8);
}

} // namespace

// The size is not checked, so the image must hold at least MAGICDEF_COUNT_SIZE bytes. The callers
// here ask count_has_extra_bytes first.
std::string count_bytes_text(const MagicDefFile& file) {
    return hex_bytes(file.image.bytes.data(), MAGICDEF_COUNT_SIZE);
}

std::string text_printf(const char* pattern, ...) {
    va_list args;
    va_start(args, pattern);
    // The first pass uses up args, so the second one needs a copy taken before it.
    va_list again;
    va_copy(again, args);
    const int length = std::vsnprintf(nullptr, 0, pattern, args);
    va_end(args);
    // The measured length leaves out the terminator. A pattern that fails to format gives a
    // negative length and so an empty string.
    std::string text(length > 0 ? std::size_t(length) : 0, '\0');
    // The extra 1 lets vsnprintf put its terminator where the string keeps its own; a smaller size
    // would cut off the last character.
    if (length > 0) std::vsnprintf(text.data(), text.size() + 1, pattern, again);
    va_end(again);
    return text;
}

// ---- Loading ------------------------------------------------------------------------------

bool is_json_form(const uint8_t* bytes, const std::size_t size) {
    // A count the loader takes (0 to 256) has 0 or 1 in its second byte, which no JSON
    // text holds there: the two forms never meet.
    const int16_t count = magicdef_stored_count(bytes, size);
    // A text starting with "[" and a newline has the bytes 5B 0A, read as the count 2651, and so
    // goes on to the JSON test. With fewer than two bytes there is no count to judge by.
    if (size >= 2 && count >= 0 && count <= MAGICDEF_SLOTS) return false;
    // A UTF-8 byte order mark is stepped over, then the four blanks JSON allows, to reach the
    // first character that counts.
    std::size_t at = size >= 3 && std::memcmp(bytes, "\xEF\xBB\xBF", 3) == 0 ? 3 : 0;
    while (at < size &&
           (bytes[at] == ' ' || bytes[at] == '\t' || bytes[at] == '\r' || bytes[at] == '\n'))
        ++at;
    // An array or an object is taken for JSON, a bare string or number is not. Empty or blank
    // input gives false as well, as the bound is tested before the byte is read.
    return at < size && (bytes[at] == '[' || bytes[at] == '{');
}

namespace {

// The failure goes where read_magicdef_bytes looks for it, in df_error_reason. errno has to be
// read at once, before another library call can change it.
bool read_standard_input(FileImage& image) {
    if (read_file_image(stdin, image)) return true;
    df_set_reason("%s", df_errno_reason(errno)); // the caller names standard input
    return false;
}

} // namespace

// Fills the image only. The table is emptied first, so a failed read leaves no records of an
// earlier file, and the form set here is provisional until load_magicdef_image has looked at the
// bytes.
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
    // The load runs only after a good read, so the reason for a failed read is not overwritten.
    return read_magicdef_bytes(path, file, reason) && load_magicdef_image(file, reason, forms);
}

// Works on the image already in `file`, so a caller can read the bytes and load them in separate
// steps. `reason` is set on refusal; `refused_at` is filled only when the JSON itself is refused,
// as "line:column".
bool load_magicdef_image(MagicDefFile& file, std::string& reason, const FormsTaken forms) {
    file.table.destroy();
    file.refused_at.clear();
    const std::vector<uint8_t>& bytes = file.image.bytes;
    const bool json = is_json_form(bytes.data(), bytes.size());
    // Where only JSON is taken, bytes that do not look like it are tried as a MAGIC.DEF, just to
    // give a clearer reason. If that fails too, they go on to the JSON reader, which can say where
    // the text goes wrong. The trial fills the table, hence the destroy.
    if (!json && forms == FormsTaken::json && file.table.load_image(bytes.data(), bytes.size())) {
        file.table.destroy();
        reason = "a MAGIC.DEF, not a JSON file";
        return false;
    }
    file.form = json || forms == FormsTaken::json ? TableForm::json : TableForm::magicdef;
    // Both flags describe JSON text. They are reset for either form, so a reused MagicDefFile
    // keeps nothing of an earlier load.
    file.bom = false;
    file.crlf = false;
    if (file.form == TableForm::magicdef) {
        // Loaded by the editor's own rules.
        if (file.table.load_image(bytes.data(), bytes.size())) return true;
        reason = *df_error_reason() ? df_error_reason() : "unknown error";
        return false;
    }
    std::string text;
    if (!json_text(file.image, text, reason)) return false;
    // The mark is noted but stays in the text, so the refusal's offset and text_position both work
    // on the same string.
    file.bom = text.compare(0, 3, "\xEF\xBB\xBF") == 0;
    const std::size_t line_end = text.find('\n');
    // The first line break speaks for the whole text; a text without one counts as not CRLF. The
    // test for line_end > 0 keeps a text that begins with a newline from being indexed before its
    // start.
    file.crlf = line_end != std::string::npos && line_end > 0 && text[line_end - 1] == '\r';
    JsonRefusal refusal;
    if (import_json(text, file.table, refusal)) return true;
    const TextPosition at = text_position(text, refusal.offset);
    file.refused_at = text_printf("%zu:%zu", at.line, at.column);
    reason = refusal.message;
    return false;
}

bool json_text(const FileImage& image, std::string& text, std::string& reason) {
    // An image that is not whole holds only part of the input; parsed, it would be refused at the
    // cut with a misleading position.
    if (!image.whole()) {
        reason = "larger than 16 MiB, more than the JSON of any MAGIC.DEF";
        return false;
    }
    text.assign(image.bytes.begin(), image.bytes.end());
    return true;
}

// An empty result means the export may go ahead. One reason is enough to refuse, so trailing bytes
// hide a count problem. A file loaded from JSON has neither.
std::string export_refusal(const MagicDefFile& file) {
    const uint64_t trailing = trailing_bytes(file);
    if (trailing > 0)
        return text_printf("%s%llu bytes after the last record, which the JSON cannot carry",
                           more_than(file).c_str(), static_cast<unsigned long long>(trailing));
    if (count_has_extra_bytes(file))
        return text_printf("count bytes %s, of which the JSON carries the first two only",
                           count_bytes_text(file).c_str());
    return std::string();
}

// Unlike export_refusal this names both losses, joined by "; ", since it describes what goes
// missing and does not stop at the first. Empty means nothing is lost.
std::string rewrite_loss(const MagicDefFile& file) {
    std::string loss;
    if (const uint64_t trailing = trailing_bytes(file))
        loss = text_printf("%s%llu bytes after the last record", more_than(file).c_str(),
                           static_cast<unsigned long long>(trailing));
    if (count_has_extra_bytes(file))
        loss += (loss.empty() ? "" : "; ") +
                text_printf("count bytes %s, written with zeros beyond the first two",
                            count_bytes_text(file).c_str());
    return loss;
}

// ---- A record's values ----------------------------------------------------------------

std::string field_label(const int field) {
    switch (field) {
    case FIELD_NAME: return "Name";
    case FIELD_MAGIC_TYPE: return "Magic Type";
    case FIELD_TYPE: return "Type";
    case FIELD_USES: return "Uses";
    case FIELD_MATERIAL: return "Material";
    case FIELD_UNKNOWN: return "Unknown";
    // Enchantments are the fields from FIELD_ENCHANTMENT on and are numbered from 1 for the
    // reader, so FIELD_ENCHANTMENT + 2 is "Enchantment 3".
    default: return text_printf("Enchantment %d", field - FIELD_ENCHANTMENT + 1);
    }
}

std::string field_text(const MAGICDEF_RECORD& r, const int field) {
    // Handed to the functions that name a code; it has to live until their text has been copied
    // into the returned string.
    CodeText room;
    switch (field) {
    // Names are stored in code page 437, while the listings are UTF-8. The length is passed along
    // because the name may lack a terminator.
    case FIELD_NAME: return platform::cp437_string_to_utf8(std::string(r.name, name_length(r)));
    case FIELD_MAGIC_TYPE:
        return text_printf("%s (%d)", magic_type_text(r.magic_type, room), r.magic_type);
    case FIELD_TYPE:
        return text_printf("%s (%d, %d)", item_type_text(r.item_group, r.item_subgroup, room),
                           r.item_group, r.item_subgroup);
    case FIELD_USES: return text_printf("%d", r.uses);
    case FIELD_MATERIAL: return text_printf("%s (%d)", material_text(r.material, room), r.material);
    case FIELD_UNKNOWN: return unknown_value_text(r.unknown, room);
    default: {
        // The index is not checked: `field` must be below RECORD_FIELDS. The numbers behind the
        // name are the slot's signed halves, so 0x0B0F ends in "(15, 11)".
        const uint16_t slot = r.enchantments[field - FIELD_ENCHANTMENT];
        return text_printf("%s (%d, %d)", enchantment_text(slot, room), slot_type(slot),
                           slot_subtype(slot));
    }
    }
}

// Empty when the name fills all 32 bytes or only zeros follow it. Otherwise the bytes are listed
// from the terminator on: "Ring" with a stray byte somewhere behind it gives 28 bytes, the first
// of them 00.
std::string name_bytes_text(const MAGICDEF_RECORD& r) {
    const std::size_t length = name_length(r);
    for (std::size_t b = length; b < MAGICDEF_NAME_SIZE; ++b)
        if (r.name[b] != 0)
            return hex_bytes(reinterpret_cast<const uint8_t*>(r.name) + length,
                             MAGICDEF_NAME_SIZE - length);
    return std::string();
}

// With `name_bytes` the whole 32 bytes must agree; without it two names are equal when their text
// is, whatever stands behind the terminator.
bool same_field(const MAGICDEF_RECORD& a, const MAGICDEF_RECORD& b, const int field,
                const bool name_bytes) {
    switch (field) {
    case FIELD_NAME:
        if (name_bytes) return std::memcmp(a.name, b.name, MAGICDEF_NAME_SIZE) == 0;
        // Comparing the lengths first keeps "Ring" from matching a longer name that starts with
        // it.
        return name_length(a) == name_length(b) && std::memcmp(a.name, b.name, name_length(a)) == 0;
    case FIELD_MAGIC_TYPE: return a.magic_type == b.magic_type;
    // Group and subgroup form one field here, in field_text and in copy_field; a change to one of
    // these has to be made in the others.
    case FIELD_TYPE: return a.item_group == b.item_group && a.item_subgroup == b.item_subgroup;
    case FIELD_USES: return a.uses == b.uses;
    case FIELD_MATERIAL: return a.material == b.material;
    case FIELD_UNKNOWN: return a.unknown == b.unknown;
    default:
        return a.enchantments[field - FIELD_ENCHANTMENT] ==
               b.enchantments[field - FIELD_ENCHANTMENT];
    }
}

bool same_record(const MAGICDEF_RECORD& a, const MAGICDEF_RECORD& b, const bool name_bytes) {
    // Relies on the fields being numbered from 0 without gaps. A new field without a case of its
    // own would be taken for an enchantment.
    for (int field = 0; field < RECORD_FIELDS; ++field)
        if (!same_field(a, b, field, name_bytes)) return false;
    return true;
}

bool same_tables(const MAGICDEF_TYPE& a, const MAGICDEF_TYPE& b, const bool name_bytes) {
    // Besides settling the answer early, this keeps the loop inside both tables. Records are
    // compared by position, so the same records in another order are different tables.
    if (a.num_records != b.num_records) return false;
    for (int16_t i = 0; i < a.num_records; ++i)
        if (!same_record(*a.records[i], *b.records[i], name_bytes)) return false;
    return true;
}

void copy_field(MAGICDEF_RECORD& to, const MAGICDEF_RECORD& from, const int field) {
    switch (field) {
    // All 32 bytes go across, not just the text, so the copy equals its source even when
    // same_field compares name bytes.
    case FIELD_NAME: std::memcpy(to.name, from.name, MAGICDEF_NAME_SIZE); break;
    case FIELD_MAGIC_TYPE: to.magic_type = from.magic_type; break;
    case FIELD_TYPE:
        to.item_group = from.item_group;
        to.item_subgroup = from.item_subgroup;
        break;
    case FIELD_USES: to.uses = from.uses; break;
    case FIELD_MATERIAL: to.material = from.material; break;
    case FIELD_UNKNOWN: to.unknown = from.unknown; break;
    default:
        to.enchantments[field - FIELD_ENCHANTMENT] = from.enchantments[field - FIELD_ENCHANTMENT];
        break;
    }
}

// ---- Listings -------------------------------------------------------------------------------

std::string record_field_lines(const MAGICDEF_RECORD& r, const bool with_name) {
    std::string out;
    // textconv_listing leaves this line out, having put the name on its "Record:" line.
    if (with_name) out += "  " + field_label(FIELD_NAME) + ": " + field_text(r, FIELD_NAME) + "\n";
    // The editor keeps the bytes behind a name; a diff should see them.
    const std::string behind = name_bytes_text(r);
    if (!behind.empty()) out += "  Behind the name: " + behind + "\n";
    for (int field = FIELD_NAME + 1; field < RECORD_FIELDS; ++field)
        out += "  " + field_label(field) + ": " + field_text(r, field) + "\n";
    return out;
}

std::string show_listing(const MagicDefFile& file) {
    const MAGICDEF_TYPE& table = file.table;
    std::string out = text_printf("Records: %d", table.num_records);
    if (count_has_extra_bytes(file)) out += " (count bytes " + count_bytes_text(file) + ")";
    out += "\n";
    for (int16_t i = 0; i < table.num_records; ++i) {
        // The size of a file with i records is also the byte offset at which record i starts,
        // counted from 0; it is printed beside the number counted from 1.
        out += text_printf("\nRecord %d (index %zu)\n", i + 1, magicdef_file_size(i));
        out += record_field_lines(*table.records[i], true);
    }
    return out + trailing_listing(file);
}

std::string textconv_listing(const MagicDefFile& file) {
    const MAGICDEF_TYPE& table = file.table;
    // Nothing that a record added or deleted would change stands on another record's
    // lines: no position, no count (but count bytes of their own, which are rare).
    std::string out;
    if (count_has_extra_bytes(file)) out += "Count bytes: " + count_bytes_text(file) + "\n";
    for (int16_t i = 0; i < table.num_records; ++i) {
        const MAGICDEF_RECORD& r = *table.records[i];
        // Testing the output, not i, sets a blank line between records and also after a "Count
        // bytes" line, but not at the top of the listing.
        if (!out.empty()) out += "\n";
        out += "Record: " + field_text(r, FIELD_NAME) + "\n" + record_field_lines(r, false);
    }
    return out + trailing_listing(file);
}

// For bytes that did not load as a table: the reason, then a dump of offset, hex and text, sixteen
// bytes to a row, up to the listing limit.
std::string unloadable_listing(const FileImage& image, const std::string& reason) {
    std::string out = "Not loadable: " + reason + "\n";
    const std::vector<uint8_t>& bytes = image.bytes;
    const std::size_t end = std::min(bytes.size(), MAGICDEF_LISTED_BYTES);
    for (std::size_t at = 0; at < end; at += 16) {
        std::string hex, text;
        // Runs the full sixteen even past the end: a last row of 3 bytes gets 13 blank pairs, so
        // its text column lines up with the rows above.
        for (std::size_t i = at; i < at + 16; ++i) {
            // A second space before the ninth byte splits the row into two halves of eight.
            hex += i == at + 8 ? "  " : " ";
            hex += i < end ? text_printf("%02X", bytes[i]) : "  ";
            // Only printable ASCII is shown as itself; a control character or line break would
            // break up the row.
            if (i < end) text += bytes[i] >= 0x20 && bytes[i] < 0x7F ? char(bytes[i]) : '.';
        }
        out += text_printf("%08zX %s  |%s|\n", at, hex.c_str(), text.c_str());
    }
    // Counts what the rows left out, whether past the listing limit or not held in the image.
    if (image.size > end)
        out += text_printf("... %s%llu bytes more\n", image.size_known ? "" : "more than ",
                           static_cast<unsigned long long>(image.size - end));
    return out;
}

// Gathers the findings instead of stopping at the first: those about the file, then those of each
// record in table order. An empty list means none was found. The table must be loaded.
std::vector<std::string> check_problems(const MagicDefFile& file) {
    std::vector<std::string> problems;
    const MAGICDEF_TYPE& table = file.table;
    // For a count of 0 to 256 the sign extension is zeros, which is how rewrite_loss words the
    // same change.
    if (count_has_extra_bytes(file))
        problems.push_back(
            text_printf("count bytes %s: the editor reads the count %d from the first "
                        "two and writes the others as the sign extension",
                        count_bytes_text(file).c_str(), table.num_records));
    const uint64_t trailing = trailing_bytes(file);
    if (trailing > 0)
        problems.push_back(text_printf("%s%llu bytes after the last record (from byte %zu), which "
                                       "the editor drops when it saves",
                                       more_than(file).c_str(),
                                       static_cast<unsigned long long>(trailing),
                                       magicdef_file_size(table.num_records)));
    for (int16_t i = 0; i < table.num_records; ++i) {
        const MAGICDEF_RECORD& r = *table.records[i];
        const std::string where =
            text_printf("record %d (index %zu): ", i + 1, magicdef_file_size(i));
        if (name_length(r) == MAGICDEF_NAME_SIZE)
            problems.push_back(where + "the name has no NUL: all 32 bytes are its characters");
        // The code is an unsigned byte, so only the upper end needs a test; DF_MAGIC_TYPES itself
        // is the first value out of range.
        if (r.magic_type >= DF_MAGIC_TYPES)
            problems.push_back(where + text_printf("magic type %d is not in the table (0 to %d)",
                                                   r.magic_type, DF_MAGIC_TYPES - 1));
        if (find_item(r.item_group, r.item_subgroup) == -1)
            problems.push_back(where + text_printf("item type (%d, %d) is not in the table",
                                                   r.item_group, r.item_subgroup));
        if (r.material >= DF_MATERIALS)
            problems.push_back(where + text_printf("material %d is not in the table (0 to %d)",
                                                   r.material, DF_MATERIALS - 1));
        for (int e = 0; e < MAGICDEF_ENCHANTMENTS; ++e) {
            const uint16_t slot = r.enchantments[e];
            // An empty slot is a normal value and is passed over before the lookup, which takes
            // the pair form of a slot.
            if (slot != MAGICDEF_EMPTY_SLOT && find_enchantment(magicdef_slot_to_pair(slot)) == -1)
                problems.push_back(where +
                                   text_printf("enchantment %d (%d, %d) is not in the table", e + 1,
                                               slot_type(slot), slot_subtype(slot)));
        }
    }
    return problems;
}
