// The game's vocabulary as constant tables: item types, item pictures, enchantments, souls
// and the material multipliers, each closed by an end row, with the lookups that turn the
// codes stored in the game's records into row indices.
#pragma once

#include <cstdint>

struct ITEM_TYPE_ROW {
    int8_t group;
    int8_t subgroup;
    int32_t value;
    const char* name;
};

struct PICTURE_TYPE_ROW {
    uint16_t code;
    const char* name; // null in the end row
};

struct ENCHANT_TYPE_ROW {
    int16_t type;
    int16_t subtype; // -1 matches every subtype of the type
    int32_t cost;
    const char* name;
};

struct SOUL_ROW {
    int16_t code;
    int32_t value;
    const char* name; // null in the end row
};

struct MATERIAL_MULT_ROW {
    int16_t material;
    int16_t sub_material; // -1 for any
    int16_t multiplier;
};

// Rows before the end row; the end row sits at this index.
constexpr int16_t ITEM_TYPES_END = 292;
constexpr int16_t PICTURE_TYPES_END = 293;
constexpr int16_t ENCHANT_TYPES_END = 348;
constexpr int16_t SOULS_END = 41;
constexpr int16_t ARMOR_MULT_END = 12;
constexpr int16_t WEAPON_MULT_END = 10;

extern const ITEM_TYPE_ROW item_types[ITEM_TYPES_END + 1];
extern const PICTURE_TYPE_ROW picture_types[PICTURE_TYPES_END + 1];
extern const ENCHANT_TYPE_ROW enchant_types[ENCHANT_TYPES_END + 1];
extern const SOUL_ROW souls[SOULS_END + 1];
extern const MATERIAL_MULT_ROW armor_mult[ARMOR_MULT_END + 1];
extern const MATERIAL_MULT_ROW weapon_mult[WEAPON_MULT_END + 1];

// Index of the first item_types row of the group whose subgroup matches (any subgroup when
// `subgroup` is -1); ITEM_TYPES_END for (-1, -1); otherwise -1, logged.
int16_t find_item(const int16_t group, const int16_t subgroup);

// `value` carries the type in its low and the subtype in its high 16 bits. Index of the
// first enchant_types row of that type whose subtype matches or is -1; ENCHANT_TYPES_END
// for (-1, -1); otherwise -1, logged.
int16_t find_enchantment(const int32_t value);

// The 32-bit pair that the lookups and the editor's lists use.
constexpr int32_t enchantment_pair(const int16_t type, const int16_t subtype) {
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint16_t>(subtype)) << 16 |
                                static_cast<uint16_t>(type));
}
constexpr int16_t enchantment_type(const int32_t pair) {
    return static_cast<int16_t>(static_cast<uint32_t>(pair) & 0xFFFF);
}
constexpr int16_t enchantment_subtype(const int32_t pair) {
    return static_cast<int16_t>(static_cast<uint32_t>(pair) >> 16);
}
