// A record's values read from text, by the rules of the editor's form.
#include <algorithm>
#include <cstring>
#include <vector>

#include "foundation/format.h"
#include "foundation/genutil.h"
#include "foundation/quote.h"
#include "interchange/field_values.h"
#include "platform/machine/cp437.h"

// ---- Names in UTF-8 -------------------------------------------------------------------------

namespace {

// The character that starts at `at`, and how many bytes it takes; 0 bytes for a sequence
// that is not well-formed UTF-8 (a stray or missing continuation, an overlong form, a
// surrogate, beyond U+10FFFF).
std::size_t utf8_character(const std::string& text, const std::size_t at, char32_t& ch) {
    const uint8_t lead = uint8_t(text[at]);
    if (lead < 0x80) {
        ch = lead;
        return 1;
    }
    const std::size_t extra = lead >= 0xC2 && lead <= 0xDF   ? 1
                              : lead >= 0xE0 && lead <= 0xEF ? 2
                              : lead >= 0xF0 && lead <= 0xF4 ? 3
                                                             : 0;
    if (extra == 0 || text.size() - at <= extra) return 0;
    ch = lead & (0x3F >> extra);
    for (std::size_t k = 1; k <= extra; ++k) {
        const uint8_t next = uint8_t(text[at + k]);
        if ((next & 0xC0) != 0x80) return 0;
        ch = ch << 6 | (next & 0x3F);
    }
    static const char32_t least[] = {0, 0x80, 0x800, 0x10000};
    if (ch < least[extra] || ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF)) return 0;
    return extra + 1;
}

} // namespace

bool name_text_to_cp437(const std::string& utf8, std::string& bytes, std::string& reason) {
    bytes.clear();
    for (std::size_t i = 0; i < utf8.size();) {
        char32_t ch = 0;
        const std::size_t taken = utf8_character(utf8, i, ch);
        if (taken == 0) {
            reason = "is not UTF-8";
            return false;
        }
        i += taken;
        // The ASCII half is itself, controls included, as the export writes it.
        const int code = ch < 0x80 ? int(ch) : platform::unicode_to_cp437(ch);
        if (ch == 0) {
            reason = "holds U+0000, which would end the name";
            return false;
        }
        if (code < 0) {
            reason = text_printf("holds U+%04X, which code page 437 lacks", unsigned(ch));
            return false;
        }
        bytes.push_back(char(uint8_t(code)));
    }
    return true;
}

bool name_text_to_name_bytes(const std::string& utf8, std::string& bytes, std::string& reason) {
    if (!name_text_to_cp437(utf8, bytes, reason)) return false;
    if (bytes.size() <= std::size_t(MAGICDEF_NAME_SIZE)) return true;
    reason = text_printf("is %zu bytes in code page 437, more than the %d of a name", bytes.size(),
                         MAGICDEF_NAME_SIZE);
    return false;
}

// ---- The fields of a batch edit ---------------------------------------------------------------

std::string edit_field_name(const int field) {
    switch (field) {
    case FIELD_NAME: return "name";
    case FIELD_MAGIC_TYPE: return "magic-type";
    case FIELD_TYPE: return "type";
    case FIELD_USES: return "uses";
    case FIELD_MATERIAL: return "material";
    case FIELD_UNKNOWN: return "unknown";
    default: return text_printf("enchantment%d", field - FIELD_ENCHANTMENT + 1);
    }
}

int edit_field(const std::string& word) {
    for (int field = 0; field < RECORD_FIELDS; ++field)
        if (word == edit_field_name(field)) return field;
    return -1;
}

namespace {

// A value in quotes, cut when long, its length after the quotes as import gives it.
std::string quoted(const std::string& text) {
    return quote_value("\"" + text + "\"");
}

bool is_blank(const char ch) {
    return ch == ' ' || ch == '\t';
}

// `text` without the blanks at its ends.
std::string trimmed(const std::string& text) {
    std::size_t first = 0, last = text.size();
    while (first < last && is_blank(text[first]))
        ++first;
    while (last > first && is_blank(text[last - 1]))
        --last;
    return text.substr(first, last - first);
}

// A name of a list against a value: the same letters, in either case, blanks at the ends
// aside (the game's tables spell a few names with a blank behind, "Extra Weight ").
bool same_name(const char* listed, const std::string& value) {
    const std::string a = trimmed(listed), b = trimmed(value);
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower_ascii(a[i]) != lower_ascii(b[i])) return false;
    return true;
}

// The whole text as one number by the form's rule, blanks around it allowed: true with
// its value in `value` (the sign applied, in full width), false when the text holds
// anything else or the digits exceed 32 bits, with the reason.
bool whole_number(const std::string& text, int64_t& value, std::string& reason) {
    const NumberText number = scan_number(text.c_str());
    std::size_t end = number.length;
    while (end < text.size() && is_blank(text[end]))
        ++end;
    if (number.length == 0 || end != text.size()) {
        reason = quoted(text) + " is not a number";
        return false;
    }
    if (number.too_large) {
        reason = quoted(text) + " is more than 32 bits";
        return false;
    }
    value = number.negative ? -int64_t(number.magnitude) : int64_t(number.magnitude);
    return true;
}

// A number in `low` .. `high`.
bool number_in(const std::string& text, const int64_t low, const int64_t high, int64_t& value,
               std::string& reason) {
    if (!whole_number(text, value, reason)) return false;
    if (value >= low && value <= high) return true;
    reason = text_printf("%s is out of range (%lld to %lld)", quoted(text).c_str(),
                         static_cast<long long>(low), static_cast<long long>(high));
    return false;
}

// Whether the text is two numbers with a comma between them; each is then read in
// -128 .. 255, a byte as show lists it signed or as a JSON gives it unsigned.
bool is_pair(const std::string& text) {
    const std::size_t comma = text.find(',');
    if (comma == std::string::npos) return false;
    int64_t ignored = 0;
    std::string why;
    return whole_number(text.substr(0, comma), ignored, why) &&
           whole_number(text.substr(comma + 1), ignored, why);
}

bool read_pair(const std::string& text, uint8_t& first, uint8_t& second, std::string& reason) {
    const std::size_t comma = text.find(',');
    int64_t a = 0, b = 0;
    if (!number_in(text.substr(0, comma), INT8_MIN, UINT8_MAX, a, reason) ||
        !number_in(text.substr(comma + 1), INT8_MIN, UINT8_MAX, b, reason))
        return false;
    first = uint8_t(a);
    second = uint8_t(b);
    return true;
}

// A code of a short list of names (magic types, materials) or its number.
bool read_code(const std::string& text, const char* const* names, const int count, uint8_t& code,
               std::string& reason) {
    std::string known;
    for (int c = 0; c < count; ++c) {
        if (same_name(names[c], text)) {
            code = uint8_t(c);
            return true;
        }
        known += std::string(known.empty() ? "" : ", ") + names[c];
    }
    int64_t value = 0;
    if (whole_number(text, value, reason)) {
        if (!number_in(text, 0, UINT8_MAX, value, reason)) return false;
        code = uint8_t(value);
        return true;
    }
    reason = quoted(text) + " is none of " + known + ", nor a code 0 to 255";
    return false;
}

// The stored values of the rows of a long list (item types, enchantments) that bear a
// name: one is the value, several are refused with their codes.
template <typename Row, typename Code>
bool find_named(const Row* rows, const int count, const std::string& text, const char* what,
                const char* code_form, const Code& code_of, uint16_t& found, std::string& reason) {
    std::vector<uint16_t> codes;
    for (int i = 0; i < count; ++i)
        if (same_name(rows[i].name, text)) {
            const uint16_t code = code_of(rows[i]);
            bool known = false;
            for (const uint16_t c : codes)
                known = known || c == code;
            if (!known) codes.push_back(code);
        }
    if (codes.size() == 1) {
        found = codes[0];
        return true;
    }
    if (codes.empty()) return false;
    // Several rows that the form's list shows alike: which one is meant only the user
    // knows, and the codes tell them apart.
    std::string choices;
    for (std::size_t k = 0; k < codes.size(); ++k) {
        choices += k == 0 ? "" : k + 1 == codes.size() ? " and " : ", ";
        choices +=
            text_printf("(%d, %d)", int(int8_t(codes[k] & 0xFF)), int(int8_t(codes[k] >> 8)));
    }
    reason = text_printf("%s names %zu %s, %s: give one as %s", quoted(text).c_str(), codes.size(),
                         what, choices.c_str(), code_form);
    return false;
}

bool read_type(const std::string& text, MAGICDEF_RECORD& r, std::string& reason) {
    uint8_t group = 0, subgroup = 0;
    if (is_pair(text)) {
        if (!read_pair(text, group, subgroup, reason)) return false;
    } else {
        // The form's Type list: every row but the end row.
        uint16_t code = 0;
        const auto pair_of = [](const ITEM_TYPE_ROW& row) {
            return uint16_t(uint8_t(row.subgroup) << 8 | uint8_t(row.group));
        };
        if (!find_named(item_types, ITEM_TYPES_END, text, "item types", "GROUP,SUBGROUP", pair_of,
                        code, reason)) {
            if (reason.empty())
                reason = quoted(text) + " is no item type of the form's Type list, nor " +
                         "GROUP,SUBGROUP";
            return false;
        }
        group = uint8_t(code & 0xFF);
        subgroup = uint8_t(code >> 8);
    }
    r.item_group = int8_t(group);
    r.item_subgroup = int8_t(subgroup);
    return true;
}

bool read_enchantment(const std::string& text, uint16_t& slot, std::string& reason) {
    if (same_name("none", text)) {
        slot = MAGICDEF_EMPTY_SLOT;
        return true;
    }
    if (is_pair(text)) {
        uint8_t type = 0, subtype = 0;
        if (!read_pair(text, type, subtype, reason)) return false;
        slot = uint16_t(subtype << 8 | type);
        return true;
    }
    int64_t value = 0;
    if (whole_number(text, value, reason)) {
        if (!number_in(text, INT16_MIN, UINT16_MAX, value, reason)) return false;
        slot = uint16_t(value);
        return true;
    }
    reason.clear();
    // The picker's list: every row, "<none>" (the end row) the empty slot, as it stores them.
    const auto slot_of = [](const ENCHANT_TYPE_ROW& row) {
        return magicdef_pair_to_slot(enchantment_pair(row.type, row.subtype));
    };
    if (find_named(enchant_types, ENCHANT_TYPES_END + 1, text, "enchantments", "TYPE,SUBTYPE",
                   slot_of, slot, reason))
        return true;
    if (reason.empty())
        reason = quoted(text) + " is no enchantment of the picker's list, nor none, " +
                 "TYPE,SUBTYPE or a stored slot";
    return false;
}

} // namespace

bool read_name_pattern(const std::string& text, std::string& pattern, std::string& reason) {
    std::string why;
    if (name_text_to_cp437(text, pattern, why)) return true;
    reason = quoted(text) + " " + why;
    return false;
}

bool read_field_value(const int field, const std::string& text, FieldEdit& edit,
                      std::string& reason) {
    edit = FieldEdit{};
    edit.field = field;
    reason.clear();
    MAGICDEF_RECORD& r = edit.value;
    int64_t number = 0;
    switch (field) {
    case FIELD_NAME: {
        std::string bytes, why;
        if (!name_text_to_name_bytes(text, bytes, why)) {
            reason = quoted(text) + " " + why;
            return false;
        }
        std::memcpy(r.name, bytes.data(), bytes.size());
        edit.name_length = bytes.size();
        return true;
    }
    case FIELD_MAGIC_TYPE:
        return read_code(text, magic_type_names, DF_MAGIC_TYPES, r.magic_type, reason);
    case FIELD_MATERIAL: return read_code(text, material_names, DF_MATERIALS, r.material, reason);
    case FIELD_TYPE: return read_type(text, r, reason);
    case FIELD_USES:
    case FIELD_UNKNOWN: {
        if (!whole_number(text, number, reason)) return false;
        // As the form stores what was typed: 32 bits, of which Uses keeps the low 16.
        const uint32_t value = read_number(text.c_str());
        if (field == FIELD_USES)
            r.uses = int16_t(uint16_t(value & 0xFFFF));
        else
            r.unknown = value;
        return true;
    }
    default:
        if (field < FIELD_ENCHANTMENT || field >= RECORD_FIELDS) {
            reason = "no such field";
            return false;
        }
        return read_enchantment(text, r.enchantments[field - FIELD_ENCHANTMENT], reason);
    }
}

void apply_field_edit(MAGICDEF_RECORD& r, const FieldEdit& edit) {
    if (edit.field != FIELD_NAME) {
        copy_field(r, edit.value, edit.field);
        return;
    }
    const std::size_t length = std::min<std::size_t>(edit.name_length, MAGICDEF_NAME_SIZE);
    std::memcpy(r.name, edit.value.name, length);
    if (length < std::size_t(MAGICDEF_NAME_SIZE)) r.name[length] = '\0';
}
