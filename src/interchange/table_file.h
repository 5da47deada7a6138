// A magic item table as a file in either of its forms: the game's MAGIC.DEF, or the JSON
// of Daggerfall Unity's MagicItemTemplates that an engine and its mods keep. A table is
// read in either form, told apart by content, and written back in the form it came in.
// Files are named as the editor names its file (a name not found with its exact case is
// matched without regard to case).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "dagfile/dagfile.h"

// The two forms of a table: the game's file, and the JSON an engine and its mods keep.
enum class TableForm { magicdef, json };

// How a table's file was laid out, so that it is written back alike: its form and, for a
// JSON, a byte order mark before it, CR LF at its line ends, a line end after its last
// line. The plain layout is a MAGIC.DEF's, and a JSON's as export writes it.
struct TableLayout {
    TableForm form = TableForm::magicdef;
    bool bom = false;
    bool crlf = false;
    bool final_newline = true;
};

// A table as it was read, with the bytes it was taken from and their layout.
struct MagicDefFile : TableLayout {
    MAGICDEF_TYPE table;
    FileImage image; // the file's first MAGICDEF_READ_LIMIT bytes at most, and its size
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

// The bytes of `table` in `form`; a JSON laid out as `layout` was (its byte order mark,
// line ends and final line end) when that file is one, plain otherwise. Empty, with the
// reason, when the table cannot be written.
std::vector<uint8_t> table_file_bytes(const MAGICDEF_TYPE& table, TableForm form,
                                      const TableLayout& layout, std::string& reason);

// ---- What a MAGIC.DEF holds beside its records --------------------------------------------

// Whether the count's upper two bytes are other than the sign extension a save writes.
bool count_has_extra_bytes(const MagicDefFile& file);
// How many bytes follow the last record; none in a JSON.
uint64_t trailing_bytes(const MagicDefFile& file);
// "more than " where the file was longer than the reader takes, so that a count of its
// bytes is a lower bound; "" otherwise.
std::string size_qualifier(const MagicDefFile& file);
// The count's four bytes at the start of a MAGIC.DEF's image, in hexadecimal: "05 00 00 01".
std::string count_bytes_text(const MagicDefFile& file);

// What the JSON cannot carry of a loaded file (bytes after the last record, count bytes
// beyond the sign extension), in a few words; empty when it carries all but the bytes
// behind the names' terminators.
std::string export_refusal(const MagicDefFile& file);
// What a MAGIC.DEF written anew from `file`'s table does not keep of the file (the bytes
// after the last record, count bytes beyond the two a count uses), as a clause; "" when
// it keeps everything.
std::string rewrite_loss(const MagicDefFile& file);
