// A record's values one by one: their labels, comparing and copying them.
#include <cstring>

#include "dagfile/magicdef_fields.h"
#include "foundation/format.h"

// The bound keeps the scan inside the array: a name that fills it has no terminator to stop at.
std::size_t magicdef_name_length(const MAGICDEF_RECORD& r) {
    return strnlen(r.name, MAGICDEF_NAME_SIZE);
}

std::string field_label(const int field) {
    switch (field) {
    case FIELD_NAME: return "Name";
    case FIELD_MAGIC_TYPE: return "Magic Type";
    case FIELD_TYPE: return "Type";
    case FIELD_USES: return "Uses";
    case FIELD_MATERIAL: return "Material";
    case FIELD_UNKNOWN: return "Unknown";
    // Labels count from 1 while the array counts from 0: FIELD_ENCHANTMENT is 6, so field 8 is
    // slot 2 and reads "Enchantment 3".
    default: return text_printf("Enchantment %d", field - FIELD_ENCHANTMENT + 1);
    }
}

bool same_field(const MAGICDEF_RECORD& a, const MAGICDEF_RECORD& b, const int field,
                const bool name_bytes) {
    switch (field) {
    case FIELD_NAME:
        // Bytes behind the terminator count here, so two names that read alike can still differ.
        if (name_bytes) return std::memcmp(a.name, b.name, MAGICDEF_NAME_SIZE) == 0;
        // Equal lengths come first; otherwise "Ring" would match "Rings" on its first four bytes.
        return magicdef_name_length(a) == magicdef_name_length(b) &&
               std::memcmp(a.name, b.name, magicdef_name_length(a)) == 0;
    case FIELD_MAGIC_TYPE: return a.magic_type == b.magic_type;
    case FIELD_TYPE: return a.item_group == b.item_group && a.item_subgroup == b.item_subgroup;
    case FIELD_USES: return a.uses == b.uses;
    case FIELD_MATERIAL: return a.material == b.material;
    case FIELD_UNKNOWN: return a.unknown == b.unknown;
    default:
        // The index is not checked: a field added to the enum without its own case lands here with
        // a negative slot.
        return a.enchantments[field - FIELD_ENCHANTMENT] ==
               b.enchantments[field - FIELD_ENCHANTMENT];
    }
}

bool same_record(const MAGICDEF_RECORD& a, const MAGICDEF_RECORD& b, const bool name_bytes) {
    for (int field = 0; field < RECORD_FIELDS; ++field)
        if (!same_field(a, b, field, name_bytes)) return false;
    return true;
}

bool same_tables(const MAGICDEF_TYPE& a, const MAGICDEF_TYPE& b, const bool name_bytes) {
    // The loop below indexes both tables by a's count, so the counts must agree first.
    if (a.num_records != b.num_records) return false;
    // Records are paired by position, so the same records in another order make different tables.
    for (int16_t i = 0; i < a.num_records; ++i)
        if (!same_record(*a.records[i], *b.records[i], name_bytes)) return false;
    return true;
}

void copy_field(MAGICDEF_RECORD& to, const MAGICDEF_RECORD& from, const int field) {
    switch (field) {
    // Taking the whole array makes same_field hold afterwards, with or without `name_bytes`.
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
