// A batch edit of a table: which records it takes (record numbers and ranges, names or
// shell patterns, magic types), and the line that tells what it changed in a record.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dagfile/dagfile.h"

// Records by their numbers as show lists them, from 1: one ("3", first and last alike) or
// a range ("3-9", both ends in it).
struct RecordRange {
    int first = 0;
    int last = 0;
};

// Whether a word has the shape of a record number or range: digits, or digits, a minus
// and digits. A word of another shape is something else (a file, a field).
bool is_record_range(const std::string& word);
// Reads such a word; false with the reason for a number 0 ("records count from 1"), a
// range that runs backwards, or a number too large for any table.
bool read_record_range(const std::string& word, RecordRange& range, std::string& reason);

// What a batch edit takes; each kind given narrows the others, and an empty selection is
// every record.
struct RecordSelection {
    std::vector<RecordRange> ranges;   // the record is in one of them
    std::vector<std::string> patterns; // its name matches each (code page 437 bytes)
    std::vector<uint8_t> magic_types;  // its magic type is each
};

// Whether a name (its `length` bytes) matches a shell pattern: `*` any characters, `?`
// one, `[abc]`, `[a-z]` one of a set and `[!a]` (or `[^a]`) one not in it, a backslash
// takes the next character as itself; a `[` without its `]` is itself. A byte is a
// character, code page 437's, and letters match in their own case only, as in the shell.
bool name_matches(const std::string& pattern, const char* name, std::size_t length);

// The positions of the records selected, in table order. False, with the reason, when a
// record number lies beyond the table ("record 40 is not in the file, which has 36
// records"): a script that names a record that is not there is told so.
bool select_records(const MAGICDEF_TYPE& table, const RecordSelection& selection,
                    std::vector<int16_t>& selected, std::string& reason);

// What a batch edit changed in the record at `position`, on one line, the values as diff
// shows them: `Record 24 "Katana of Flame": Uses: 0 -> 500; Material: Iron (0) -> Daedric
// (9)`. Empty when the two are the same.
std::string change_line(int16_t position, const MAGICDEF_RECORD& before,
                        const MAGICDEF_RECORD& after, bool name_bytes);
