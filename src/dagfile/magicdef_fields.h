// A magic item record's values one by one, in the order of the form: what the listings
// show, diff compares, merge takes from one side or the other and a batch edit sets.
#pragma once

#include <string>

#include "dagfile/magicdef.h"

enum : int {
    FIELD_NAME,
    FIELD_MAGIC_TYPE,
    FIELD_TYPE, // group and subgroup together
    FIELD_USES,
    FIELD_MATERIAL,
    FIELD_UNKNOWN,
    FIELD_ENCHANTMENT, // the first of ten
    RECORD_FIELDS = FIELD_ENCHANTMENT + MAGICDEF_ENCHANTMENTS,
};

// "Name", "Magic Type", "Type", "Uses", "Material", "Unknown", "Enchantment 1" ...
std::string field_label(int field);

// Whether a field holds the same on both sides. A name is the same text, and with
// `name_bytes` (both tables carry them) the same bytes behind it as well.
bool same_field(const MAGICDEF_RECORD& a, const MAGICDEF_RECORD& b, int field, bool name_bytes);
bool same_record(const MAGICDEF_RECORD& a, const MAGICDEF_RECORD& b, bool name_bytes);
bool same_tables(const MAGICDEF_TYPE& a, const MAGICDEF_TYPE& b, bool name_bytes);
// Copies one field (a name with all its bytes).
void copy_field(MAGICDEF_RECORD& to, const MAGICDEF_RECORD& from, int field);

// The characters of a name before its terminator (all 32 when it has none).
std::size_t magicdef_name_length(const MAGICDEF_RECORD& r);
