// File helpers: sizes and existence, whole-file reads and writes, items of a text
// stream, directory and drive tests, and the palette, font and shade-table formats.
// Every file is opened through openfile with its fatal flag off, so each attempt and
// each failure is in the log and a file that will not open is a failure result.
#pragma once

#include <cstdint>
#include <cstdio>

#include "foundation/boolean.h"

// ---- Sizes and existence --------------------------------------------------------------

// The size the file system records for the open stream's file (not the stream position);
// -1 for no stream. A file too large for 32 bits reports INT32_MAX.
int32_t get_filesize(FILE* file);
// The same for a named file; -1 when it cannot be opened.
int32_t get_filesize(const char* filename);
boolean fileexists(const char* filename);

// ---- Whole files (the blocks belong to the caller, released with free) ----------------

// The file's bytes in a zero-filled block 16 bytes longer than the file, or null when it
// cannot be opened. The block starts on a 16-byte boundary. A file over 65000 bytes is
// fatal.
char* read_file(const char* filename);
// The file as one zero-terminated text, CR LF and lone CR turned into "\n"; null when it
// cannot be opened. A file over 65000 bytes is fatal.
char* read_textfile(const char* filename);
// Creates or truncates the file and writes the text without its terminator; false when
// the file cannot be created or not every byte reached it.
boolean write_textfile(const char* filename, const char* text);

// ---- Items of an open text stream ------------------------------------------------------

// Result codes of read_eol and read_word.
enum : short {
    READ_OK = 0,      // item read completely
    READ_EOF = 1,     // the end of the file was met
    READ_EOL = 2,     // (read_word) the word was ended by a line end
    READ_TOO_LONG = 3 // `max` characters stored, reading stopped; logged
};

// `buffer` may be null (the item is read and dropped, no limit); otherwise it holds
// `max` + 1 bytes and ends up zero-terminated. CR LF counts as one line end; a lone CR
// is a character, as a DOS text stream delivers it.
short read_eol(FILE* file, char* buffer, const short max);
short read_word(FILE* file, char* buffer, const short max);

// ---- Directories and drives ------------------------------------------------------------

boolean iswildcard(const char* filename);
// At least one plain file matches the pattern.
boolean search_file(const char* pattern);
// At least one entry matching the pattern is exactly a directory.
boolean search_dir(const char* pattern);
// The name (trailing blanks and tabs removed) can be made the current directory; it
// stays current when the answer is true.
boolean isdirectory(const char* filename);
// Depth-first search below the current directory for a plain file matching `filename`.
// On success the directory holding it is current; otherwise the current directory is
// where it was. `count` is raised for every directory entered.
boolean search_dirfile(const char* filename, short& count);
// True when `drive` (0 = A:) exists and its root directory can be searched; the drive is
// then current. Otherwise the current drive is restored and the answer is false.
boolean check_disk(const short drive);

// ---- Palettes, fonts, shade tables -----------------------------------------------------
// Each answers false only when the file cannot be opened; a short read or write is
// logged and still answers true.

// 768 bytes into a fresh zero-filled block of 770 that replaces *palette.
boolean load_pal(const char* filename, unsigned char** palette);
boolean save_pal(const char* filename, const unsigned char* palette);
// The whole file into a fresh zero-filled block one byte longer, replacing *font. Files
// over 65534 bytes are cut there (logged), the most a block can hold.
boolean load_font(const char* filename, unsigned char** font);
// The level byte and then the tables into `table`, which holds `levels` tables of 256
// bytes; never more than `levels` tables are read (a surplus is logged).
boolean load_shadetable(const char* filename, unsigned char* table, const short levels);
// The level byte (`levels` modulo 256) and that many tables of 256 bytes.
boolean save_shadetable(const char* filename, unsigned char* table, const short levels);
