// MAGIC.DEF for the command line: loading it as the editor does, the listing for reading
// and diffs, and the checks of the file's bytes.
#include <sys/stat.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "dagfile/dagfile.h"
#include "platform/machine/cp437.h"
#include "platform/machine/dos.h"
#include "zarquel/zarquel.h"

namespace {

std::size_t records_end(const int16_t count) {
    return MAGICDEF_COUNT_SIZE + std::size_t(count > 0 ? count : 0) * MAGICDEF_RECORD_SIZE;
}

// The file's first MAGICDEF_READ_LIMIT bytes and its size. False with the reason when it
// cannot be opened or read.
bool read_bytes(const char* path, MagicDefFile& file, std::string& reason) {
    file.bytes.clear();
    file.size = 0;
    file.size_known = true;
    // "-" is standard input, read once like a file; anything named is opened as a file.
    FILE* f = std::strcmp(path, "-") == 0 ? stdin : openfile(path, "rb", false);
    if (f == nullptr) {
        reason = df_errno_reason(errno);
        return false;
    }
    file.bytes.resize(MAGICDEF_READ_LIMIT + 1);
    const std::size_t got = std::fread(file.bytes.data(), 1, file.bytes.size(), f);
    const bool failed = std::ferror(f) != 0;
    const int error = errno;
    struct stat info;
    const bool regular = fstat(fileno(f), &info) == 0 && S_ISREG(info.st_mode);
    if (f != stdin) std::fclose(f);
    if (failed) {
        reason = df_errno_reason(error);
        return false;
    }
    file.size = got;
    if (got > MAGICDEF_READ_LIMIT) {
        // Beyond what any MAGIC.DEF holds; a plain file says how far it goes.
        file.size_known = regular;
        if (regular && uint64_t(info.st_size) > got) file.size = uint64_t(info.st_size);
    }
    file.bytes.resize(got > MAGICDEF_READ_LIMIT ? MAGICDEF_READ_LIMIT : got);
    return true;
}

std::string hex_bytes(const uint8_t* bytes, const std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) text += ' ';
        text += text_printf("%02X", bytes[i]);
    }
    return text;
}

// The record count as the loader reads it: the low 16 bits of the first four bytes, signed.
int16_t magicdef_stored_count(const std::vector<uint8_t>& bytes) {
    if (bytes.size() < 2) return 0;
    return int16_t(uint16_t(bytes[0] | bytes[1] << 8));
}

// Where the count's upper two bytes are not the sign extension the editor writes.
bool count_has_extra_bytes(const MagicDefFile& file) {
    const int16_t count = magicdef_stored_count(file.bytes);
    const uint8_t extension = count < 0 ? 0xFF : 0x00;
    return file.bytes.size() >= 4 && (file.bytes[2] != extension || file.bytes[3] != extension);
}

uint64_t trailing_bytes(const MagicDefFile& file) {
    const uint64_t end = records_end(file.table.num_records);
    return file.size > end ? file.size - end : 0;
}

// ---- Values as the form names them ---------------------------------------------------

std::string code_text(const uint8_t code, const int known, const char* const* names) {
    if (code < known) return names[code];
    return text_printf("? 0x%02X", code);
}

std::string item_type_text(const MAGICDEF_RECORD& r) {
    const int16_t row = find_item(r.item_group, r.item_subgroup);
    if (row != -1) return item_types[row].name;
    return text_printf("? 0x%02X 0x%02X", unsigned(uint16_t(int16_t(r.item_group))),
                       unsigned(uint16_t(int16_t(r.item_subgroup))));
}

std::string enchantment_text(const uint16_t slot) {
    if (slot == MAGICDEF_EMPTY_SLOT) return "<none>";
    const int32_t pair = magicdef_slot_to_pair(slot);
    const int16_t row = find_enchantment(pair);
    if (row != -1) return enchant_types[row].name;
    return text_printf("?? 0x%08lX", static_cast<unsigned long>(static_cast<uint32_t>(pair)));
}

int slot_type(const uint16_t slot) {
    return int8_t(slot & 0xFF);
}

int slot_subtype(const uint16_t slot) {
    return int8_t(slot >> 8);
}

std::size_t name_length(const MAGICDEF_RECORD& r) {
    return strnlen(r.name, MAGICDEF_NAME_SIZE);
}

} // namespace

std::string text_printf(const char* pattern, ...) {
    va_list args;
    va_start(args, pattern);
    va_list again;
    va_copy(again, args);
    const int length = std::vsnprintf(nullptr, 0, pattern, args);
    va_end(args);
    std::string text(length > 0 ? std::size_t(length) : 0, '\0');
    if (length > 0) std::vsnprintf(text.data(), text.size() + 1, pattern, again);
    va_end(again);
    return text;
}

bool load_magicdef(const char* path, MagicDefFile& file, std::string& reason) {
    file.table.destroy();
    if (!read_bytes(path, file, reason)) return false;
    // The bytes are read once and loaded by the editor's own rules: a pipe, which cannot be
    // read twice, loads as a file does.
    if (!file.table.load_image(file.bytes.data(), file.bytes.size())) {
        reason = *df_error_reason() ? df_error_reason() : "unknown error";
        return false;
    }
    return true;
}

std::string export_refusal(const MagicDefFile& file) {
    const uint64_t trailing = trailing_bytes(file);
    if (trailing > 0)
        return text_printf("%s%llu bytes after the last record, which the JSON cannot carry",
                           file.size_known ? "" : "more than ",
                           static_cast<unsigned long long>(trailing));
    if (count_has_extra_bytes(file))
        return text_printf("count bytes %s, of which the JSON carries the first two only",
                           hex_bytes(file.bytes.data(), 4).c_str());
    return std::string();
}

std::string show_listing(const MagicDefFile& file) {
    const MAGICDEF_TYPE& table = file.table;
    std::string out = text_printf("Records: %d", table.num_records);
    if (count_has_extra_bytes(file))
        out += text_printf(" (count bytes %s)", hex_bytes(file.bytes.data(), 4).c_str());
    out += "\n";
    for (int16_t i = 0; i < table.num_records; ++i) {
        const MAGICDEF_RECORD& r = *table.records[i];
        out += text_printf("\nRecord %d (index %zu)\n", i + 1, records_end(i));
        const std::size_t length = name_length(r);
        out += "  Name: " + platform::cp437_string_to_utf8(std::string(r.name, length)) + "\n";
        // Bytes behind the terminator are kept by the editor; a diff should see them.
        bool behind = false;
        for (std::size_t b = length; b < MAGICDEF_NAME_SIZE; ++b)
            behind = behind || r.name[b] != 0;
        if (behind)
            out += "  Behind the name: " +
                   hex_bytes(reinterpret_cast<const uint8_t*>(r.name) + length,
                             MAGICDEF_NAME_SIZE - length) +
                   "\n";
        out += text_printf("  Magic Type: %s (%d)\n",
                           code_text(r.magic_type, 3, magic_type_names).c_str(), r.magic_type);
        out += text_printf("  Type: %s (%d, %d)\n", item_type_text(r).c_str(), r.item_group,
                           r.item_subgroup);
        out += text_printf("  Uses: %d\n", r.uses);
        out += text_printf("  Material: %s (%d)\n",
                           code_text(r.material, 10, material_names).c_str(), r.material);
        out += text_printf("  Unknown: 0x%08X\n", unsigned(r.unknown));
        for (int e = 0; e < MAGICDEF_ENCHANTMENTS; ++e) {
            const uint16_t slot = r.enchantments[e];
            out += text_printf("  Enchantment %d: %s (%d, %d)\n", e + 1,
                               enchantment_text(slot).c_str(), slot_type(slot), slot_subtype(slot));
        }
    }
    const uint64_t trailing = trailing_bytes(file);
    if (trailing > 0) {
        out += text_printf("\nAfter the last record: %s%llu bytes\n",
                           file.size_known ? "" : "more than ",
                           static_cast<unsigned long long>(trailing));
        const std::size_t from = records_end(table.num_records);
        for (std::size_t at = from; at < file.bytes.size(); at += 16) {
            const std::size_t n = file.bytes.size() - at < 16 ? file.bytes.size() - at : 16;
            out += "  " + hex_bytes(file.bytes.data() + at, n) + "\n";
        }
        if (file.size > file.bytes.size()) out += "  ...\n";
    }
    return out;
}

std::vector<std::string> check_problems(const MagicDefFile& file) {
    std::vector<std::string> problems;
    const MAGICDEF_TYPE& table = file.table;
    if (count_has_extra_bytes(file))
        problems.push_back(
            text_printf("count bytes %s: the editor reads the count %d from the first "
                        "two and writes the others as the sign extension",
                        hex_bytes(file.bytes.data(), 4).c_str(), table.num_records));
    const uint64_t trailing = trailing_bytes(file);
    if (trailing > 0)
        problems.push_back(
            text_printf("%s%llu bytes after the last record (from byte %zu), which the "
                        "editor drops when it saves",
                        file.size_known ? "" : "more than ",
                        static_cast<unsigned long long>(trailing), records_end(table.num_records)));
    for (int16_t i = 0; i < table.num_records; ++i) {
        const MAGICDEF_RECORD& r = *table.records[i];
        const std::string where = text_printf("record %d (index %zu): ", i + 1, records_end(i));
        if (name_length(r) == MAGICDEF_NAME_SIZE)
            problems.push_back(where + "the name has no NUL: all 32 bytes are its characters");
        if (r.magic_type > 2)
            problems.push_back(
                where + text_printf("magic type %d is not in the table (0 to 2)", r.magic_type));
        if (find_item(r.item_group, r.item_subgroup) == -1)
            problems.push_back(where + text_printf("item type (%d, %d) is not in the table",
                                                   r.item_group, r.item_subgroup));
        if (r.material > 9)
            problems.push_back(where +
                               text_printf("material %d is not in the table (0 to 9)", r.material));
        for (int e = 0; e < MAGICDEF_ENCHANTMENTS; ++e) {
            const uint16_t slot = r.enchantments[e];
            if (slot != MAGICDEF_EMPTY_SLOT && find_enchantment(magicdef_slot_to_pair(slot)) == -1)
                problems.push_back(where +
                                   text_printf("enchantment %d (%d, %d) is not in the table", e + 1,
                                               slot_type(slot), slot_subtype(slot)));
        }
    }
    return problems;
}
