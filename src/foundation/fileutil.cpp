#include "foundation/fileutil.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "foundation/genutil.h"
#include "foundation/host_file.h"
#include "foundation/quote.h"
#include "platform/machine/dos.h"

namespace {

// The largest file read_file and read_textfile take whole: it, plus the padding, must
// fit a block that create_ptr can make.
constexpr int32_t kMaxWholeFile = 65000;
constexpr size_t kPiece = 1000;
constexpr size_t kPaletteBytes = 768;
constexpr unsigned short kPaletteBlock = 770;
constexpr size_t kShadeTable = 256;
// The largest block create_ptr hands out, less the terminating zero of a font.
constexpr int32_t kMaxFont = 65534;
constexpr size_t kPathBytes = 1024;

// read_file hands out the block itself, so the caller frees it as any other; the block
// is already on a 16-byte boundary because the allocator aligns every block for the
// strictest type, which is 16 bytes here.
static_assert(alignof(std::max_align_t) >= 16, "read_file relies on 16-byte aligned blocks");

// Closes a stream that was written and tells whether everything reached the file: the
// last bytes leave the buffer only now, and a full disk shows up here.
bool close_written(FILE* file) {
    const bool flushed = std::fflush(file) == 0 && !std::ferror(file);
    return std::fclose(file) == 0 && flushed;
}

void log_short_read(const char* filename, size_t wanted) {
    write_log_entry("Warning: File read came up short");
    write_log_entry("File '%s' attempted to read %d bytes", filename, int(wanted));
}

void log_short_write(const char* filename, size_t wanted, const char* warning) {
    write_log_entry("%s", warning);
    write_log_entry("File '%s' attempted to write %d bytes", filename, int(wanted));
}

// Streams are byte-exact here, so the line ends of DOS files arrive as they are stored:
// CR LF is folded into the one "\n" a DOS text stream would deliver. A lone CR is no line
// end in such a stream; it passes through as a character.
int next_char(FILE* file) {
    const int c = std::fgetc(file);
    if (c != '\r') return c;
    const int following = std::fgetc(file);
    if (following == '\n') return '\n';
    if (following != EOF) std::ungetc(following, file);
    return '\r';
}

// read_eol and read_word differ only in what ends the item.
short read_item(FILE* file, char* buffer, const short max, bool word, const char* name) {
    const int limit = max < 0 ? 0 : max;
    int stored = 0;
    bool at_end = false;
    bool at_line_end = false;
    if (buffer) buffer[0] = '\0';
    if (!file) return READ_EOF;
    for (;;) {
        if (buffer && stored >= limit) {
            // Full: the next character is read and dropped, as the callers expect.
            if (next_char(file) == EOF) at_end = true;
            break;
        }
        const int c = next_char(file);
        if (c == EOF) {
            at_end = true;
            break;
        }
        if (c == '\n') {
            at_line_end = true;
            break;
        }
        if (word && (c == ' ' || c == '\t')) break;
        if (buffer) buffer[stored++] = char(c);
    }
    if (buffer) buffer[stored] = '\0';
    if (at_end) return READ_EOF;
    if (!buffer || stored < limit) return (word && at_line_end) ? READ_EOL : READ_OK;
    write_log_entry("Max string length exceeded, %d - %s()", int(max), name);
    return READ_TOO_LONG;
}

// Opens a file for a whole read and takes its size, ending the program when it is too
// large to be held.
FILE* open_whole(const char* filename, const char* mode, int32_t& size) {
    FILE* file = openfile(filename, mode, false);
    if (!file) return nullptr;
    size = get_filesize(file);
    if (size > kMaxWholeFile) {
        std::fclose(file);
        file_bug("ERROR: *read_file() can only read files less than 65000b in size!",
                 "Filename = '%s' (%d)", quote_path(filename).c_str(), int(size));
    }
    if (size < 0) size = 0;
    return file;
}

// The directories of the path being searched by search_dirfile, by identity, so that a
// link back up the tree is not followed round for ever.
struct DirTrail {
    static constexpr int kDepth = 64;
    HostFileId ids[kDepth];
    int depth = 0;

    // Takes the current directory onto the trail; false when it is already on it or
    // the trail is full.
    bool enter() {
        HostFileId id;
        if (depth >= kDepth || !host_file_id(".", &id)) return false;
        for (int i = 0; i < depth; ++i)
            if (ids[i] == id) return false;
        ids[depth] = id;
        ++depth;
        return true;
    }
    void leave() { --depth; }
};

bool search_below(const char* filename, short& count, DirTrail& trail) {
    // The way back is the directory's full name, not "..", which leads elsewhere after
    // stepping through a link.
    char here[kPathBytes];
    if (!platform::dos_getcwd(here, sizeof here) || std::strlen(here) + 1 >= sizeof here)
        return false;
    platform::ffblk entry;
    for (int rc = platform::findfirst("*.*", &entry, platform::FA_DIREC); rc == 0;
         rc = platform::findnext(&entry)) {
        if (entry.ff_attrib != platform::FA_DIREC || std::strcmp(entry.ff_name, ".") == 0 ||
            std::strcmp(entry.ff_name, "..") == 0)
            continue;
        if (platform::dos_chdir(entry.ff_name) != 0) continue;
        if (trail.enter()) {
            ++count;
            if (search_file(filename) || search_below(filename, count, trail)) {
                platform::dos_findclose(&entry);
                return true;
            }
            trail.leave();
        }
        if (platform::dos_chdir(here) != 0) {
            platform::dos_findclose(&entry);
            return false;
        }
    }
    return false;
}

} // namespace

// ---- Sizes and existence --------------------------------------------------------------

int32_t get_filesize(FILE* file) {
    if (!file) return -1;
    struct stat st;
    if (::fstat(::fileno(file), &st) != 0) return -1;
    if (st.st_size > INT32_MAX) return INT32_MAX;
    return int32_t(st.st_size);
}

int32_t get_filesize(const char* filename) {
    FILE* file = openfile(filename, "r", false);
    if (!file) return -1;
    const int32_t size = get_filesize(file);
    std::fclose(file);
    return size;
}

boolean fileexists(const char* filename) {
    FILE* file = openfile(filename, "r", false);
    if (!file) return false;
    std::fclose(file);
    return true;
}

// ---- Whole files -----------------------------------------------------------------------

char* read_file(const char* filename) {
    int32_t size = 0;
    FILE* file = open_whole(filename, "rb", size);
    if (!file) return nullptr;
    char* block = create_ptr(static_cast<unsigned short>(size + 16), nullptr);
    // Never more than the size taken above, even if the file grows meanwhile.
    size_t got = 0;
    while (got < size_t(size)) {
        const size_t piece = std::min(kPiece, size_t(size) - got);
        const size_t n = std::fread(block + got, 1, piece, file);
        got += n;
        if (n < piece) break;
    }
    std::fclose(file);
    return block;
}

char* read_textfile(const char* filename) {
    int32_t size = 0;
    FILE* file = open_whole(filename, "rt", size);
    if (!file) return nullptr;
    char* text = create_ptr(static_cast<unsigned short>(size + 1), nullptr);
    const size_t n = std::fread(text, 1, size_t(size), file);
    std::fclose(file);
    size_t out = 0;
    for (size_t i = 0; i < n; ++i) {
        if (text[i] == '\r') {
            text[out++] = '\n';
            if (i + 1 < n && text[i + 1] == '\n') ++i;
        } else {
            text[out++] = text[i];
        }
    }
    std::memset(text + out, 0, n - out);
    return text;
}

boolean write_textfile(const char* filename, const char* text) {
    FILE* file = openfile(filename, "wt", false);
    if (!file) return false;
    const size_t length = text ? std::strlen(text) : 0;
    const size_t written = length ? std::fwrite(text, 1, length, file) : 0;
    const bool closed = close_written(file);
    return written == length && closed;
}

// ---- Items of a text stream ------------------------------------------------------------

short read_eol(FILE* file, char* buffer, const short max) {
    return read_item(file, buffer, max, false, "read_eol");
}

short read_word(FILE* file, char* buffer, const short max) {
    return read_item(file, buffer, max, true, "read_word");
}

// ---- Directories and drives ------------------------------------------------------------

boolean iswildcard(const char* filename) {
    return filename && (std::strchr(filename, '*') || std::strchr(filename, '?'));
}

boolean search_file(const char* pattern) {
    if (!pattern) return false;
    platform::ffblk entry;
    for (int rc = platform::findfirst(pattern, &entry, 0); rc == 0;
         rc = platform::findnext(&entry)) {
        if (!(entry.ff_attrib & platform::FA_DIREC)) {
            platform::dos_findclose(&entry);
            return true;
        }
    }
    return false;
}

boolean search_dir(const char* pattern) {
    if (!pattern) return false;
    platform::ffblk entry;
    for (int rc = platform::findfirst(pattern, &entry, platform::FA_DIREC); rc == 0;
         rc = platform::findnext(&entry)) {
        if (entry.ff_attrib == platform::FA_DIREC) {
            platform::dos_findclose(&entry);
            return true;
        }
    }
    return false;
}

boolean isdirectory(const char* filename) {
    // The whole name is tried: cutting it to a DOS name's twelve characters could turn
    // it into another directory that happens to exist, and change into that one.
    if (!filename) return false;
    char name[kPathBytes];
    if (std::strlen(filename) >= sizeof name) return false;
    std::strcpy(name, filename); // fits: measured above
    rstrip(name);                // trailing blanks and tabs are no part of a name
    return name[0] != '\0' && platform::dos_chdir(name) == 0;
}

boolean search_dirfile(const char* filename, short& count) {
    if (!filename) return false;
    DirTrail trail;
    if (!trail.enter()) return false;
    return search_below(filename, count, trail);
}

boolean check_disk(const short drive) {
    // One drive here, so the question is only whether the drive asked for is that one
    // and its root answers a search. An empty root still answers (with "nothing").
    if (drive < 0 || drive >= 26) return false;
    const int previous = platform::getdisk();
    platform::setdisk(drive);
    if (platform::getdisk() == drive) {
        char root[8];
        std::snprintf(root, sizeof root, "%c:\\*.*", 'A' + drive);
        platform::ffblk entry;
        if (platform::findfirst(root, &entry, platform::FA_DIREC) == 0) {
            platform::dos_findclose(&entry);
            return true;
        }
        if (platform::dos_errno() == ENOENT) return true;
    }
    platform::setdisk(previous);
    return false;
}

// ---- Palettes, fonts, shade tables -----------------------------------------------------

boolean load_pal(const char* filename, unsigned char** palette) {
    if (!palette) return false;
    FILE* file = openfile(filename, "rb", false);
    if (!file) return false;
    std::free(*palette);
    *palette = reinterpret_cast<unsigned char*>(create_ptr(kPaletteBlock, nullptr));
    if (std::fread(*palette, 1, kPaletteBytes, file) < kPaletteBytes)
        log_short_read(filename, kPaletteBytes);
    std::fclose(file);
    return true;
}

boolean save_pal(const char* filename, const unsigned char* palette) {
    FILE* file = openfile(filename, "wb", false);
    if (!file) return false;
    const size_t written = palette ? std::fwrite(palette, 1, kPaletteBytes, file) : 0;
    if (!close_written(file) || written < kPaletteBytes)
        log_short_write(filename, kPaletteBytes, "Warning: File write came up short");
    return true;
}

boolean load_font(const char* filename, unsigned char** font) {
    if (!font) return false;
    FILE* file = openfile(filename, "rb", false);
    if (!file) return false;
    int32_t size = get_filesize(file);
    if (size < 0) size = 0;
    if (size > kMaxFont) {
        write_log_entry("File '%s' holds %ld bytes, only %ld fit a font block", filename,
                        long(size), long(kMaxFont));
        size = kMaxFont;
    }
    std::free(*font);
    *font = reinterpret_cast<unsigned char*>(
        create_ptr(static_cast<unsigned short>(size + 1), nullptr));
    if (std::fread(*font, 1, size_t(size), file) < size_t(size)) log_short_read(filename, size);
    std::fclose(file);
    return true;
}

boolean load_shadetable(const char* filename, unsigned char* table, const short levels) {
    FILE* file = openfile(filename, "rb", false);
    if (!file) return false;
    const int level_byte = std::fgetc(file);
    if (level_byte == EOF) {
        log_short_read(filename, 1);
        std::fclose(file);
        return true;
    }
    if (level_byte != levels)
        write_log_entry("Error: SHD file contains a different number of shade levels!");
    // The caller's block holds `levels` tables; tables beyond them stay in the file.
    const int room = table && levels > 0 ? levels : 0;
    int tables = level_byte;
    if (tables > room) {
        write_log_entry("File '%s' holds %d shade tables, room for %d: the rest is skipped",
                        filename, tables, room);
        tables = room;
    }
    const size_t wanted = size_t(tables) * kShadeTable;
    if (wanted && std::fread(table, 1, wanted, file) < wanted) log_short_read(filename, wanted);
    std::fclose(file);
    return true;
}

boolean save_shadetable(const char* filename, unsigned char* table, const short levels) {
    FILE* file = openfile(filename, "wb", false);
    if (!file) return false;
    const unsigned char level_byte = static_cast<unsigned char>(levels & 0xFF);
    const size_t wanted = size_t(level_byte) * kShadeTable;
    size_t written = std::fputc(level_byte, file) == EOF ? 0 : 1;
    if (wanted && table) written += std::fwrite(table, 1, wanted, file);
    if (!close_written(file) || written < wanted + 1)
        log_short_write(filename, wanted + 1, "Warning: File write came up short!");
    return true;
}
