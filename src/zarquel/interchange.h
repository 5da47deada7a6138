// MAGIC.DEF as text, for the command line: the JSON of Daggerfall Unity's
// MagicItemTemplates and back, a plain listing for reading and diffs, the checks of a
// file's bytes, and two tables side by side (diff, three-way merge). A table is read in
// either form, a MAGIC.DEF or its JSON, told apart by content. Files are named as the
// editor names its file (a name not found with its exact case is matched without regard
// to case).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "dagfile/dagfile.h"
#include "foundation/format.h"

// printf into a string of whatever length the text takes.
std::string text_printf(const char* pattern, ...) ZQ_PRINTF(1, 2);

// What the listings show of bytes after the last record; the rest is counted.
constexpr std::size_t MAGICDEF_LISTED_BYTES = 64 * 1024;
// An import takes as many records as a file can hold and the editor loads, saves and
// exports: all 256 slots (adding in the editor stops one short, at 255); so does a merge.
constexpr int MAGICDEF_IMPORT_LIMIT = MAGICDEF_SLOTS;

// Line and column (from 1) of a byte offset into a text.
struct TextPosition {
    std::size_t line = 1;
    std::size_t column = 1;
};
TextPosition text_position(const std::string& text, std::size_t offset);

// The two forms of a table: the game's file, and the JSON an engine and its mods keep.
enum class TableForm { magicdef, json };

// A table as a command read it, with the bytes it was taken from.
struct MagicDefFile {
    MAGICDEF_TYPE table;
    FileImage image; // the file's first MAGICDEF_READ_LIMIT bytes at most, and its size
    TableForm form = TableForm::magicdef;
    // How a JSON was laid out, so that a merge writes it back alike: a byte order mark
    // before it, CR LF at its line ends.
    bool bom = false;
    bool crlf = false;
    // Where a JSON was refused ("5:1"); empty for a MAGIC.DEF or a file not read.
    std::string refused_at;

    // Only a MAGIC.DEF holds the bytes behind a name's terminator: a JSON gives zeros.
    bool carries_name_bytes() const { return form == TableForm::magicdef; }
};

// Whether bytes hold the JSON form: after a UTF-8 byte order mark and blanks, an array
// (or an object, refused as the JSON it is). No MAGIC.DEF the loader takes starts so.
bool is_json_form(const uint8_t* bytes, std::size_t size);

// The forms a load takes: either, told apart by content; or the JSON alone, as import
// reads it: bytes that load as a MAGIC.DEF are refused as one ("a MAGIC.DEF, not a JSON
// file"), and any others are read as JSON, refused as the JSON they are not.
enum class FormsTaken { either, json };

// Loads the table at `path` ("-" standard input) as the editor loads its file, from one
// read of its bytes (so that a pipe loads as a file does), in the forms it takes. False
// with the reason in a few words ("not found", "cut short at byte 70 of 128", "not a plain
// file", a JSON's refusal) when it does not load.
bool load_magicdef(const char* path, MagicDefFile& file, std::string& reason,
                   FormsTaken forms = FormsTaken::either);
// Its two steps: the read of the bytes into `file.image` (false when the file cannot be
// read at all), and the load of the bytes read.
bool read_magicdef_bytes(const char* path, MagicDefFile& file, std::string& reason);
// The same for bytes in memory, read by `file.image`'s reader or built by a command.
bool load_magicdef_image(MagicDefFile& file, std::string& reason,
                         FormsTaken forms = FormsTaken::either);
// The text of a JSON the reader took whole; false, with the reason, for one larger than
// the reader takes.
bool json_text(const FileImage& image, std::string& text, std::string& reason);

// The count's four bytes at the start of a MAGIC.DEF's image, in hexadecimal: "05 00 00 01".
std::string count_bytes_text(const MagicDefFile& file);

// ---- Daggerfall Unity's MagicItemTemplates -------------------------------------------

// What the JSON cannot carry of a loaded file (bytes after the last record, count bytes
// beyond the sign extension), in a few words; empty when it carries all but the bytes
// behind the names' terminators.
std::string export_refusal(const MagicDefFile& file);
// What a MAGIC.DEF written anew from `file`'s table does not keep of the file (the bytes
// after the last record, count bytes beyond the two a count uses), as a clause; "" when
// it keeps everything.
std::string rewrite_loss(const MagicDefFile& file);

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

// ---- A record's values ----------------------------------------------------------------

// The values of a record one by one, in the order of the form: what the listings show,
// diff compares and merge takes from one side or the other.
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
// The value as the form names it, with its stored codes: "Katana (3, 8)", "-1",
// "Daedric (9)", "0x80000001", "?? 0x00030015 (21, 3)". A name is its text, in UTF-8.
std::string field_text(const MAGICDEF_RECORD& r, int field);
// The bytes behind a name's terminator in hexadecimal (the terminator first); empty when
// they are all zero, as a JSON gives them.
std::string name_bytes_text(const MAGICDEF_RECORD& r);

// Whether a field holds the same on both sides. A name is the same text, and with
// `name_bytes` (both tables carry them) the same bytes behind it as well.
bool same_field(const MAGICDEF_RECORD& a, const MAGICDEF_RECORD& b, int field, bool name_bytes);
bool same_record(const MAGICDEF_RECORD& a, const MAGICDEF_RECORD& b, bool name_bytes);
bool same_tables(const MAGICDEF_TYPE& a, const MAGICDEF_TYPE& b, bool name_bytes);
// Copies one field (a name with all its bytes).
void copy_field(MAGICDEF_RECORD& to, const MAGICDEF_RECORD& from, int field);

// ---- Reading and checking --------------------------------------------------------------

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

// ---- Two tables side by side -----------------------------------------------------------

// One step of the alignment of table A with table B: a record of both (`a` and `b`), a
// record of A alone (`b` -1, deleted) or of B alone (`a` -1, added).
struct AlignedPair {
    int16_t a = -1;
    int16_t b = -1;
    bool same = false; // the two records are equal
};

// Aligns the records by content: a longest common subsequence of equal records; in each
// stretch between them, records of the same name pair first, the others by position (an
// edited record reads as changed), and those left over are deleted or added, in order.
std::vector<AlignedPair> align_tables(const MAGICDEF_TYPE& a, const MAGICDEF_TYPE& b,
                                      bool name_bytes);

// What `zarquel diff` prints of B against A: for each record that differs, its position
// and name on both sides and a line for each changed field; records deleted and added with
// all their fields. Empty when the two are the same.
std::string diff_listing(const MagicDefFile& a, const MagicDefFile& b);

// How a merge settles a field both sides changed differently.
enum class MergeSide { none, ours, theirs };

struct MergeResult {
    std::vector<std::string> conflicts; // one line each: the record, the field, the values
    int records = 0; // the records of the result; beyond MAGICDEF_SLOTS they are counted only
};

// Three-way merge of the records, field by field: a field changed on one side takes that
// side's value, changed alike on both takes it, changed differently is a conflict that
// takes ours' value (theirs' with MergeSide::theirs). A record deleted on one side and
// unchanged on the other is deleted; deleted on one and changed on the other is a
// conflict. Records added on both sides are both kept, ours first, unless they are equal.
// `result` is emptied first.
MergeResult merge_tables(const MagicDefFile& base, const MagicDefFile& ours,
                         const MagicDefFile& theirs, MergeSide settle, MAGICDEF_TYPE& result);

// ---- The command line --------------------------------------------------------------------

// The program's command line: the editor (with an optional game directory or file), the
// subcommands export, import, show, check, textconv, diff and merge, --help and --version.
// Returns the exit status.
int zarquel_command_line(int argc, char** argv);
