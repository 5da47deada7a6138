// A table as text: a record's values as the form names them, the listings for reading
// and diffs, and the checks of a file's bytes.
#include <algorithm>
#include <cstring>

#include "foundation/format.h"
#include "interchange/listing.h"
#include "platform/machine/cp437.h"

namespace {

// The bytes after the last record: how many, and the first of them in rows of sixteen.
std::string trailing_listing(const MagicDefFile& file) {
    const uint64_t trailing = trailing_bytes(file);
    // With nothing behind the records, the callers append an empty string and no heading appears.
    if (trailing == 0) return std::string();
    std::string out =
        text_printf("\nAfter the last record: %s%llu bytes\n", size_qualifier(file).c_str(),
                    static_cast<unsigned long long>(trailing));
    const std::vector<uint8_t>& bytes = file.image.bytes;
    // A position in the file, not a number of trailing bytes. If the records alone reach past this
    // limit, no rows are listed, only the total and the dots.
    const std::size_t end = std::min(bytes.size(), MAGICDEF_LISTED_BYTES);
    // Starts at the first byte the records do not cover. The last row may be short: 20 bytes give
    // a row of 16 and one of 4.
    for (std::size_t at = magicdef_file_size(file.table.num_records); at < end; at += 16)
        out += "  " + hex_bytes(bytes.data() + at, std::min<std::size_t>(end - at, 16)) + "\n";
    if (file.image.size > end) out += "  ...\n";
    return out;
}

// The low byte, read as signed, so that 0xFFFF shows type -1 and not 255.
int slot_type(const uint16_t slot) {
    return int8_t(slot & 0xFF);
}

// The high byte, signed as well: slot 0x0305 has type 5 and subtype 3.
int slot_subtype(const uint16_t slot) {
    return int8_t(slot >> 8);
}

} // namespace

// Codes are shown as their text with the raw numbers in parentheses, so two codes with the same
// text still differ in a listing. `room` lives only for this call; the result is a string of its
// own.
std::string field_text(const MAGICDEF_RECORD& r, const int field) {
    CodeText room;
    switch (field) {
    case FIELD_NAME:
        // The length is passed explicitly because a name that fills its field has no NUL to stop
        // at.
        return platform::cp437_string_to_utf8(std::string(r.name, magicdef_name_length(r)));
    case FIELD_MAGIC_TYPE:
        return text_printf("%s (%d)", magic_type_text(r.magic_type, room), r.magic_type);
    case FIELD_TYPE:
        return text_printf("%s (%d, %d)", item_type_text(r.item_group, r.item_subgroup, room),
                           r.item_group, r.item_subgroup);
    case FIELD_USES: return text_printf("%d", r.uses);
    case FIELD_MATERIAL: return text_printf("%s (%d)", material_text(r.material, room), r.material);
    case FIELD_UNKNOWN: return unknown_value_text(r.unknown, room);
    default: {
        // Any field not handled above is taken for an enchantment slot, so FIELD_ENCHANTMENT + 2
        // reads slot 2. The number is not checked; callers must stay below RECORD_FIELDS.
        const uint16_t slot = r.enchantments[field - FIELD_ENCHANTMENT];
        return text_printf("%s (%d, %d)", enchantment_text(slot, room), slot_type(slot),
                           slot_subtype(slot));
    }
    }
}

// Empty when only zeros follow the name, or when the name fills the field. Otherwise one nonzero
// byte is enough to show the whole rest, starting with the terminator: behind a name of 4
// characters, 28 bytes.
std::string name_bytes_text(const MAGICDEF_RECORD& r) {
    const std::size_t length = magicdef_name_length(r);
    for (std::size_t b = length; b < MAGICDEF_NAME_SIZE; ++b)
        if (r.name[b] != 0)
            return hex_bytes(reinterpret_cast<const uint8_t*>(r.name) + length,
                             MAGICDEF_NAME_SIZE - length);
    return std::string();
}

std::string quoted_name(const MAGICDEF_RECORD& r) {
    return "\"" + field_text(r, FIELD_NAME) + "\"";
}

// For places where an empty text would look like a missing value.
std::string name_bytes_or_none(const MAGICDEF_RECORD& r) {
    const std::string bytes = name_bytes_text(r);
    return bytes.empty() ? "none" : bytes;
}

// ---- Listings -------------------------------------------------------------------------------

std::string record_field_lines(const MAGICDEF_RECORD& r, const bool with_name) {
    // `with_name` is false when the caller has already put the name in its own heading, as
    // textconv_listing does.
    std::string out;
    if (with_name) out += "  " + field_label(FIELD_NAME) + ": " + field_text(r, FIELD_NAME) + "\n";
    // The editor keeps the bytes behind a name; a diff should see them.
    const std::string behind = name_bytes_text(r);
    if (!behind.empty()) out += "  Behind the name: " + behind + "\n";
    // Starts one past the name, which is dealt with above, and runs through the enchantment slots
    // at the end.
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
        // Records count from 1 for the reader, while the index is the record's byte offset, the
        // same number that export_json writes as "index".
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
        // Separates blocks with a blank line without opening the text with one, whether or not a
        // line of count bytes came first.
        if (!out.empty()) out += "\n";
        out += "Record: " + field_text(r, FIELD_NAME) + "\n" + record_field_lines(r, false);
    }
    return out + trailing_listing(file);
}

// A hex dump for a file that gave no table, so it relies on nothing but the image. An empty image
// yields just the reason.
std::string unloadable_listing(const FileImage& image, const std::string& reason) {
    std::string out = "Not loadable: " + reason + "\n";
    const std::vector<uint8_t>& bytes = image.bytes;
    const std::size_t end = std::min(bytes.size(), MAGICDEF_LISTED_BYTES);
    for (std::size_t at = 0; at < end; at += 16) {
        std::string hex, text;
        // Always runs through 16 places and fills the missing ones with blanks, so that the text
        // column of a short last row stays in line: 20 bytes leave 12 blank places in the second
        // row.
        for (std::size_t i = at; i < at + 16; ++i) {
            hex += i == at + 8 ? "  " : " ";
            hex += i < end ? text_printf("%02X", bytes[i]) : "  ";
            // Only printable ASCII is shown as itself. Anything else becomes a dot, which keeps
            // one column to a byte and control characters out of the output.
            if (i < end) text += bytes[i] >= 0x20 && bytes[i] < 0x7F ? char(bytes[i]) : '.';
        }
        out += text_printf("%08zX %s  |%s|\n", at, hex.c_str(), text.c_str());
    }
    // Counts from the end of the dump: with 512 bytes listed of 1000, it says 488 more. When the
    // full size is not known, that number is only a lower bound.
    if (image.size > end)
        out += text_printf("... %s%llu bytes more\n", image.size_known ? "" : "more than ",
                           static_cast<unsigned long long>(image.size - end));
    return out;
}

// Gathers every finding instead of stopping at the first: those about the file as a whole, then
// those of each record in file order. One record can add several lines, and an empty result means
// that none of these checks found anything.
std::vector<std::string> check_problems(const MagicDefFile& file) {
    std::vector<std::string> problems;
    const MAGICDEF_TYPE& table = file.table;
    if (count_has_extra_bytes(file))
        problems.push_back(
            text_printf("count bytes %s: the editor reads the count %d from the first "
                        "two and writes the others as the sign extension",
                        count_bytes_text(file).c_str(), table.num_records));
    const uint64_t trailing = trailing_bytes(file);
    if (trailing > 0)
        problems.push_back(text_printf("%s%llu bytes after the last record (from byte %zu), which "
                                       "the editor drops when it saves",
                                       size_qualifier(file).c_str(),
                                       static_cast<unsigned long long>(trailing),
                                       magicdef_file_size(table.num_records)));
    for (int16_t i = 0; i < table.num_records; ++i) {
        const MAGICDEF_RECORD& r = *table.records[i];
        const std::string where =
            text_printf("record %d (index %zu): ", i + 1, magicdef_file_size(i));
        // A length equal to the whole field means that no terminator was found in it.
        if (magicdef_name_length(r) == MAGICDEF_NAME_SIZE)
            problems.push_back(where + "the name has no NUL: all 32 bytes are its characters");
        if (r.magic_type >= DF_MAGIC_TYPES)
            problems.push_back(where + text_printf("magic type %d is not in the table (0 to %d)",
                                                   r.magic_type, DF_MAGIC_TYPES - 1));
        // Group and subgroup are looked up together, so the message names both numbers.
        if (find_item(r.item_group, r.item_subgroup) == -1)
            problems.push_back(where + text_printf("item type (%d, %d) is not in the table",
                                                   r.item_group, r.item_subgroup));
        if (r.material >= DF_MATERIALS)
            problems.push_back(where + text_printf("material %d is not in the table (0 to %d)",
                                                   r.material, DF_MATERIALS - 1));
        for (int e = 0; e < MAGICDEF_ENCHANTMENTS; ++e) {
            const uint16_t slot = r.enchantments[e];
            // The empty slot is ruled out before the lookup, so unused slots are not reported.
            // Other slots are converted to the pair form that the enchantment table is searched
            // by.
            if (slot != MAGICDEF_EMPTY_SLOT && find_enchantment(magicdef_slot_to_pair(slot)) == -1)
                problems.push_back(where +
                                   text_printf("enchantment %d (%d, %d) is not in the table", e + 1,
                                               slot_type(slot), slot_subtype(slot)));
        }
    }
    return problems;
}
