// A record's values read from text: a name in UTF-8, as the JSON and the command line give
// it, and each field of a batch edit (FIELD=VALUE) by the rules of the editor's form:
// numbers as the form reads them, names from the form's own lists.
#pragma once

#include <cstddef>
#include <string>

#include "dagfile/dagfile.h"

// UTF-8 text as code page 437 bytes, a character a byte: the ASCII half as itself,
// controls included, as an export writes them. False with the reason when it cannot be
// ("is not UTF-8", "holds U+0000, which would end the name", "holds U+20AC, which code
// page 437 lacks"). No length is checked here.
bool name_text_to_cp437(const std::string& utf8, std::string& bytes, std::string& reason);
// The same for a record's name, which holds 32 bytes at most: "is 40 bytes in code page
// 437, more than the 32 of a name" for a longer one.
bool name_text_to_name_bytes(const std::string& utf8, std::string& bytes, std::string& reason);
// A shell pattern of names (set's --name) as code page 437 bytes, of any length. False
// with the reason, which quotes the text as read_field_value quotes a value.
bool read_name_pattern(const std::string& text, std::string& pattern, std::string& reason);

// The fields as a batch edit names them: "name", "magic-type", "type", "uses",
// "material", "unknown", "enchantment1" to "enchantment10".
std::string edit_field_name(int field);
// The field a word names; -1 for none.
int edit_field(const std::string& word);

// One FIELD=VALUE, read: the field, and the value in that field's place of `value`.
struct FieldEdit {
    int field = -1;
    MAGICDEF_RECORD value{};
    std::size_t name_length = 0; // for the name: its bytes, 32 at most
};

// Reads `text` as the value of `field`, as the form would take it:
// - name: UTF-8 text of at most 32 bytes in code page 437;
// - magic-type, material: a name of the form's list, or the stored code (0 to 255);
// - type: a name of the form's Type list, or GROUP,SUBGROUP (each -128 to 255);
// - uses, unknown: a number as the form reads it (decimal, 0x hexadecimal, leading 0
//   octal, a minus negates), uses keeping the low 16 bits; the whole text must be the
//   number, of 32 bits at most;
// - enchantment1 to 10: a name of the picker's list, "none", TYPE,SUBTYPE (each -128 to
//   255) or the stored 16-bit slot (-32768 to 65535; -1 is the empty slot).
// A name is found without regard to ASCII case and to blanks at its ends; a name that
// several rows of different codes have is refused, naming their codes. False with the
// reason, which quotes the value ("\"Glass\" is none of Iron, ..."), when it is refused.
bool read_field_value(int field, const std::string& text, FieldEdit& edit, std::string& reason);

// Writes the value into `r` as the form's get_values writes a field: a name as its text
// and, when shorter than 32 bytes, its terminator, the bytes behind it staying.
void apply_field_edit(MAGICDEF_RECORD& r, const FieldEdit& edit);
