// A table as text for people, grep and diffs: a record's values as the form names them,
// the listings of a whole file, and the checks of what a loader meets or silently keeps.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "interchange/table_file.h"

// What the listings show of bytes after the last record; the rest is counted.
constexpr std::size_t MAGICDEF_LISTED_BYTES = 64 * 1024;

// The value as the form names it, with its stored codes: "Katana (3, 8)", "-1",
// "Daedric (9)", "0x80000001", "?? 0x00030015 (21, 3)". A name is its text, in UTF-8.
std::string field_text(const MAGICDEF_RECORD& r, int field);
// The name in quotes, as messages give it: "\"%it of Sparks\"".
std::string quoted_name(const MAGICDEF_RECORD& r);
// The bytes behind a name's terminator in hexadecimal (the terminator first); empty when
// they are all zero, as a JSON gives them.
std::string name_bytes_text(const MAGICDEF_RECORD& r);
// The same, "none" when they are all zero.
std::string name_bytes_or_none(const MAGICDEF_RECORD& r);

// A record's lines under its header, two spaces in: "Label: value" for each field, and the
// bytes behind the name where they are not all zero. Without `with_name` the header names
// the record and the name has no line of its own.
std::string record_field_lines(const MAGICDEF_RECORD& r, bool with_name);

// Every record with its values as the form names them and the raw codes beside them.
std::string show_listing(const MagicDefFile& file);

// What git's diff shows of a file: the listing without positions or a count, so that a
// record deleted or added is one stretch of lines; a file that does not load as its
// reason and its bytes in hexadecimal.
std::string textconv_listing(const MagicDefFile& file);
std::string unloadable_listing(const FileImage& image, const std::string& reason);

// What a loader meets or silently keeps: count bytes beyond the low two, bytes after the
// last record, codes the tables do not know, names without a terminator. One line each.
std::vector<std::string> check_problems(const MagicDefFile& file);
