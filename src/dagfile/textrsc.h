// The game's text resource file: numbered texts behind an index. The index is read into
// memory; a text is found by its number and extracted as plain text; a plain text file is
// turned into the game's encoding; and one text is replaced, added or removed by building
// the new file in the working copy "text.ttt" and putting it in place of the old one,
// which is kept as a backup under its name with "bak" for its last three characters.
//
// The file, little-endian: the index size (2 + 6 per entry), then per entry a 16-bit text
// number and a 32-bit offset from the start of the file, then the texts in the order of
// the entries. A text runs from its entry's offset to the next entry's; the last entry
// has no text, its offset marks the end of the texts.
#pragma once

#include <cstdint>

#include "foundation/boolean.h"

constexpr int16_t RSC_SLOTS = 2000;
// read_header refuses an index of this many entries, so one holds at most 1998.
constexpr int16_t RSC_ENTRY_LIMIT = 1999;
constexpr int RSC_ENTRY_SIZE = 6;
// The largest plain text file read_textfile converts.
constexpr int32_t RSC_MAX_INPUT = 64000;
// The longest text (its end mark included) that the buffers of extract_text hold: they
// are 16-bit sized and 100 bytes longer than the text.
constexpr uint32_t RSC_MAX_TEXT = 65535 - 100;

// The game's encoding of a text.
constexpr unsigned char RSC_LINE_BREAK = 0xFC;
constexpr unsigned char RSC_LINE_BREAK_2 = 0xFD;
constexpr unsigned char RSC_END_OF_TEXT = 0xFE;
constexpr unsigned char RSC_IGNORED = 0xFF;

// Asked when the backup of a text resource file cannot be made: whether to replace the
// file all the same (true) or leave it (false). By default the question goes to standard
// output and is answered with Y or N on the keyboard (console_yes_no); a program may
// ask it its own way.
using rsc_backup_question = bool (*)(const char* question);
void set_rsc_backup_question(rsc_backup_question ask); // null: the default again

struct RSC_ENTRY {
    uint16_t id;     // the text's number
    uint32_t offset; // where its text starts, from the start of the file
};

class RSC_TYPE {
  public:
    uint16_t header_size;
    RSC_ENTRY entries[RSC_SLOTS];
    int16_t num_entries;

    RSC_TYPE();

    // Reads the index of `filename`. A file whose index does not describe it (a size that
    // is no whole number of entries or reaches past the end, offsets that run backwards
    // or past the end) is refused with code 3 and leaves no entries in memory.
    boolean read_header(const char* filename);
    // The first entry with that number, or -1; only the index in memory is looked at.
    int16_t find_type(const uint16_t id) const;
    // The text numbered `id` as plain text (line breaks as "\n") in a new zero-terminated
    // buffer that the caller frees; null on failure (the code says why).
    char* extract_text(const char* filename, const uint16_t id);
    // The plain text file converted to the game's encoding and ended by 0xFE, in a new
    // buffer that the caller frees; null on failure. A CR LF pair, a lone CR and a lone LF
    // are each one line break; a tab is five blanks.
    char* read_textfile(const char* filename);

    // Both rewrite `filename`, whose index must be the one in memory. `text` is in the
    // game's encoding, as read_textfile makes it. add_record replaces the text of that
    // number or adds it ahead of the last two entries, and updates the index in memory;
    // del_record leaves the index in memory as it was (read it again afterwards).
    boolean add_record(const char* filename, const uint16_t id, const char* text);
    boolean del_record(const char* filename, const uint16_t id);
};
