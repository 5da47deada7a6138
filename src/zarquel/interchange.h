// MAGIC.DEF as text, for the command line: the JSON of Daggerfall Unity's
// MagicItemTemplates and back, a plain listing for reading and diffs, and the checks of a
// file's bytes. Files are named as the editor names its file (a name not found with its
// exact case is matched without regard to case).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "dagfile/magicdef.h"
#include "foundation/format.h"

// printf into a string of whatever length the text takes.
std::string text_printf(const char* pattern, ...) ZQ_PRINTF(1, 2);

// The record count field, and how much of a file is read: more than any MAGIC.DEF holds;
// what lies beyond is counted, not read.
constexpr int MAGICDEF_COUNT_SIZE = 4;
constexpr std::size_t MAGICDEF_READ_LIMIT = 64 * 1024;
static_assert(MAGICDEF_READ_LIMIT >
              MAGICDEF_COUNT_SIZE + std::size_t(MAGICDEF_RECORD_SIZE) * MAGICDEF_SLOTS);
// An import takes as many records as a file can hold and the editor loads, saves and
// exports: all 256 slots (adding in the editor stops one short, at 255).
constexpr int MAGICDEF_IMPORT_LIMIT = MAGICDEF_SLOTS;

// A MAGIC.DEF as the editor's loader took it, with the bytes it was taken from.
struct MagicDefFile {
    MAGICDEF_TYPE table;
    std::vector<uint8_t> bytes; // the file's first MAGICDEF_READ_LIMIT bytes at most
    uint64_t size = 0;          // bytes in the file
    bool size_known = true;     // false for a stream longer than what was read
};

// Loads `path` ("-" standard input) as the editor does, from one read of its bytes (so
// that a pipe loads as a file does). False with the loader's reason in a few words ("not
// found", "cut short at byte 70 of 128", "not a plain file") when the editor could not
// load it either.
bool load_magicdef(const char* path, MagicDefFile& file, std::string& reason);

// ---- Daggerfall Unity's MagicItemTemplates -------------------------------------------

// What the JSON cannot carry of a loaded file (bytes after the last record, count bytes
// beyond the sign extension), in a few words; empty when it carries all but the bytes
// behind the names' terminators.
std::string export_refusal(const MagicDefFile& file);

// The table as a JSON array, one object a record; ASCII, four spaces of indent, a
// newline at the end.
std::string export_json(const MAGICDEF_TYPE& table);

// Where and why an import was refused: a byte offset into the text and one line.
struct JsonRefusal {
    std::size_t offset = 0;
    std::string message;
};

// Line and column (from 1) of a byte offset into a text.
struct TextPosition {
    std::size_t line = 1;
    std::size_t column = 1;
};
TextPosition text_position(const std::string& text, std::size_t offset);

// Fills `table` (emptied first) from the JSON `text`. False with the first thing that
// does not fit a MAGIC.DEF; the table is then empty.
bool import_json(const std::string& text, MAGICDEF_TYPE& table, JsonRefusal& refusal);

// The names the JSON gives the codes: the magic item types 0 to 2 and the enchantment
// types -1 to 26; null for other codes.
const char* magic_item_type_json_name(int code);
const char* enchantment_type_json_name(int code);

// A text as a JSON string, in ASCII: quoted, escaped.
std::string json_quoted(const std::string& utf8);

// ---- Reading and checking --------------------------------------------------------------

// Every record with its values as the form names them and the raw codes beside them.
std::string show_listing(const MagicDefFile& file);

// What a loader meets or silently keeps: count bytes beyond the low two, bytes after the
// last record, codes the tables do not know, names without a terminator. One line each.
std::vector<std::string> check_problems(const MagicDefFile& file);

// ---- The command line --------------------------------------------------------------------

// The program's command line: the editor (with an optional game directory or file), the
// subcommands export, import, show and check, --help and --version. Returns the exit
// status.
int zarquel_command_line(int argc, char** argv);
