// How a record's values are named wherever they are shown (the editor's form, the
// listings, diff and merge): the names of the magic types and materials, and the text of
// a code that no table names, so that every place shows a stored code alike.
#pragma once

#include <cstdint>

constexpr int16_t DF_MAGIC_TYPES = 3;
constexpr int16_t DF_MATERIALS = 10;
extern const char* const magic_type_names[DF_MAGIC_TYPES]; // "Regular" ...
extern const char* const material_names[DF_MATERIALS];     // "Iron" ...
// "??? Unknown Enchantment ???": a pair the picker returned that the table lacks.
extern const char* const unknown_enchantment;

// Room for the text of a code that no table names ("? 0xFFFF 0x03", "?? 0x00030015") or
// of the unknown value ("0x80000001").
struct CodeText {
    char text[24];
};

// The magic type's name, or "? 0x0C" for a code without one.
const char* magic_type_text(uint8_t code, CodeText& room);
// The material's name, or "? 0x0C".
const char* material_text(uint8_t code, CodeText& room);
// The name of the item_types row that find_item gives the pair (its index goes to `row`),
// or "? 0x28 0x03": each code as 16 bits, so a negative one shows four digits.
const char* item_type_text(int16_t group, int16_t subgroup, CodeText& room, int16_t* row = nullptr);
// An enchantment slot: "<none>" when it is empty, else the name of the enchant_types row
// find_enchantment gives its pair, or "?? 0x00030015" (subtype high, type low).
const char* enchantment_text(uint16_t slot, CodeText& room);
// The name of a row find_enchantment returned, or unknown_enchantment for -1.
const char* enchantment_row_name(int16_t row);
// The unknown value: "0x" and eight upper-case hexadecimal digits.
const char* unknown_value_text(uint32_t value, CodeText& room);
