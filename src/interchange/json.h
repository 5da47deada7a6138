// Daggerfall Unity's MagicItemTemplates JSON: a table written as it and read back.
#pragma once

#include <cstddef>
#include <string>

#include "dagfile/dagfile.h"

// An import takes as many records as a file can hold and the editor loads, saves and
// exports: all 256 slots (adding in the editor stops one short, at 255); so does a merge.
constexpr int MAGICDEF_IMPORT_LIMIT = MAGICDEF_SLOTS;

// The table as a JSON array, one object a record; ASCII, four spaces of indent, a
// newline at the end.
std::string export_json(const MAGICDEF_TYPE& table);

// Where and why an import was refused: a byte offset into the text and one line.
struct JsonRefusal {
    std::size_t offset = 0;
    std::string message;
};

// Fills `table` (emptied first) from the JSON `text`. False with the first thing that
// does not fit a MAGIC.DEF; the table is then empty.
bool import_json(const std::string& text, MAGICDEF_TYPE& table, JsonRefusal& refusal);

// The names the JSON gives the codes: the magic item types 0 to 2 and the enchantment
// types -1 to 26; null for other codes.
const char* magic_item_type_json_name(int code);
const char* enchantment_type_json_name(int code);

// A text as a JSON string, in ASCII: quoted, escaped.
std::string json_quoted(const std::string& utf8);
