/*
 * Turns stored codes into display text: a code that a table knows gives the table's own string,
 * and one it lacks is formatted as hexadecimal into the caller's CodeText. The returned pointer
 * may therefore point into that room, so it must not outlive it, and a second unknown code put in
 * the same room replaces the first text.
 */
#include "dagfile/df_names.h"

#include <cstdio>

#include "dagfile/df_tables.h"
#include "dagfile/magicdef.h"
#include "foundation/genutil.h"

const char* const magic_type_names[DF_MAGIC_TYPES] = {"Regular", "Artifact", "Ext Artifact"};
const char* const material_names[DF_MATERIALS] = {"Iron",    "Steel",   "Silver",     "Elven",
                                                  "Dwarven", "Mithril", "Adamantium", "Ebony",
                                                  "Orcish",  "Daedric"};
const char* const unknown_enchantment = "??? Unknown Enchantment ???";

namespace {

// The form steps from record to record with these: a known code costs no formatting.
const char* code_text(const uint8_t code, const int count, const char* const* names,
                      CodeText& room) {
    // Only the upper bound needs a test because code is unsigned; with three magic types, code 12
    // falls through to "? 0x0C".
    if (code < count) return names[code];
    std::snprintf(room.text, sizeof room.text, "? 0x%02X", unsigned(code));
    return room.text;
}

} // namespace

const char* magic_type_text(const uint8_t code, CodeText& room) {
    return code_text(code, DF_MAGIC_TYPES, magic_type_names, room);
}

const char* material_text(const uint8_t code, CodeText& room) {
    return code_text(code, DF_MATERIALS, material_names, room);
}

const char* item_type_text(const int16_t group, const int16_t subgroup, CodeText& room,
                           int16_t* row) {
    // The pair (-1, -1) finds the end row, so it is named from the table and not shown as unknown.
    const int16_t found = find_item(group, subgroup);
    if (row != nullptr) *row = found;
    if (found != -1) return item_types[found].name;
    std::snprintf(room.text, sizeof room.text, "? 0x%02X 0x%02X", unsigned(uint16_t(group)),
                  unsigned(uint16_t(subgroup)));
    return room.text;
}

const char* enchantment_text(const uint16_t slot, CodeText& room) {
    // The end row's name, "<none>", is the one the picker's list closes with.
    if (slot == MAGICDEF_EMPTY_SLOT) return enchant_types[ENCHANT_TYPES_END].name;
    // The lookup takes a 32-bit pair, so the 16-bit slot is converted first; an unknown pair is
    // printed whole, subtype digits before type digits.
    const int32_t pair = magicdef_slot_to_pair(slot);
    const int16_t found = find_enchantment(pair);
    if (found != -1) return enchant_types[found].name;
    std::snprintf(room.text, sizeof room.text, "?? 0x%08lX",
                  static_cast<unsigned long>(static_cast<uint32_t>(pair)));
    return room.text;
}

const char* enchantment_row_name(const int16_t row) {
    // Only -1 is caught here; any other row must lie between 0 and ENCHANT_TYPES_END.
    return row == -1 ? unknown_enchantment : enchant_types[row].name;
}

const char* unknown_value_text(const uint32_t value, CodeText& room) {
    room.text[0] = '0';
    room.text[1] = 'x';
    hex_text(room.text + 2, value, 8);
    return room.text;
}
