// The magic item definition file MAGIC.DEF and its in-memory table of records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "dagfile/df_tables.h"
#include "foundation/boolean.h"

constexpr int MAGICDEF_NAME_SIZE = 32;
constexpr int MAGICDEF_RECORD_SIZE = 62; // bytes of one record in the file
constexpr int16_t MAGICDEF_SLOTS = 256;
constexpr int16_t MAGICDEF_ADD_LIMIT = 255; // add_record stops here, one short of the slots
constexpr int MAGICDEF_ENCHANTMENTS = 10;
constexpr uint16_t MAGICDEF_EMPTY_SLOT = 0xFFFF;
constexpr int MAGICDEF_COUNT_SIZE = 4; // the record count before the records

// The bytes of a file that holds `count` records (none for a negative count).
constexpr size_t magicdef_file_size(const int count) {
    return MAGICDEF_COUNT_SIZE + size_t(count > 0 ? count : 0) * MAGICDEF_RECORD_SIZE;
}

// How much of a file a loader reads: far more than any MAGIC.DEF or its JSON holds. What
// lies beyond is counted, not read.
constexpr size_t MAGICDEF_READ_LIMIT = size_t(16) << 20;

// A file's bytes as a loader reads them: the first MAGICDEF_READ_LIMIT at most, and how
// long the file is.
struct FileImage {
    std::vector<uint8_t> bytes;
    uint64_t size = 0;      // bytes in the file
    bool size_known = true; // false for a stream longer than what was read
    bool whole() const { return size_known && size == bytes.size(); }
};

// Reads `f` from where it stands, to its end or the limit; one read of each byte, so a
// pipe reads as a file does. False on a read error, with errno as the system left it.
bool read_file_image(FILE* f, FileImage& image);
// Opens `filename` through openfile and reads it. False, with df_err_code, the reason
// ("not found", "permission denied", "a directory" ...) and the system's error number in
// `error`, when it cannot be opened or read.
boolean read_file_image(const char* filename, FileImage& image, int& error);

// Whether bytes start with a UTF-16 byte order mark (FF FE or FE FF): a text saved as
// UTF-16, which no loader reads (as a MAGIC.DEF it would be a negative count). The load's
// reason for such bytes is "a UTF-16 text, to be saved as UTF-8".
bool starts_as_utf16(const uint8_t* bytes, size_t size);
extern const char* const utf16_refusal;

// The record count as the loader reads it: the low 16 bits of the first four bytes, as a
// signed number; 0 when there are fewer than two bytes.
int16_t magicdef_stored_count(const uint8_t* bytes, size_t size);
// Beside the records of an image that loaded: whether the count's upper two bytes are
// other than the sign extension a save writes, and how many bytes follow the last record.
bool magicdef_count_extended(const FileImage& image);
uint64_t magicdef_trailing_bytes(const FileImage& image);

struct MAGICDEF_RECORD {
    char name[MAGICDEF_NAME_SIZE]; // NUL-terminated only when shorter than 32 characters
    uint8_t magic_type;            // 0 regular, 1 artifact, 2 extended artifact
    int8_t item_group;
    int8_t item_subgroup;
    uint16_t enchantments[MAGICDEF_ENCHANTMENTS]; // type in the low byte, subtype in the high
    int16_t uses;
    uint32_t unknown;
    uint8_t material;
};

// An enchantment slot and the 32-bit pair (type low, subtype high) of the lookups; each
// byte of the slot is a signed number of its own.
constexpr int32_t magicdef_slot_to_pair(const uint16_t slot) {
    return enchantment_pair(static_cast<int8_t>(slot & 0xFF), static_cast<int8_t>(slot >> 8));
}
constexpr uint16_t magicdef_pair_to_slot(const int32_t pair) {
    return static_cast<uint16_t>((enchantment_subtype(pair) & 0xFF) << 8 |
                                 (enchantment_type(pair) & 0xFF));
}

// What the last save kept beside the file it replaced. Only the first save over the file
// a table was loaded from (or was told it replaces) keeps anything; the names are host
// paths.
struct MagicDefBackups {
    bool due = false;      // the save was such a first one
    std::string backup;    // the file as loaded, under its name plus ".bak"; "" when not kept
    std::string original;  // the file as it was before the program first replaced it, under
                           // its name plus ".orig", when this save made it; "" otherwise
    std::string no_backup; // why no backup could be kept ("directory is not writable")
};

class MAGICDEF_TYPE {
  public:
    MAGICDEF_RECORD* records[MAGICDEF_SLOTS]; // slots below num_records hold records
    int16_t num_records;

    MAGICDEF_TYPE();
    MAGICDEF_TYPE(const MAGICDEF_TYPE&) = delete;
    MAGICDEF_TYPE& operator=(const MAGICDEF_TYPE&) = delete;

    virtual void destroy();
    virtual boolean add_record(const int16_t position);
    virtual boolean del_record(const int16_t position);
    virtual boolean load(const char* filename);
    virtual boolean save(const char* filename);
    virtual ~MAGICDEF_TYPE(); // after the five operations, so their slots stay in order

    // `load` in its two steps, for a loader that looks at the bytes before it takes them
    // for a MAGIC.DEF: the read, which fails as `load` fails (code, reason, the log's
    // line), and the load of the bytes read, as `load` loads them (`image` keeps no bytes
    // then: they are the next first save's backup).
    boolean read_for_load(const char* filename, FileImage& image);
    boolean load_read_bytes(const char* filename, FileImage& image);
    // The table was just filled from `image`, read from `filename`, by a reader of another
    // form (its JSON): that is the file it was loaded from, whose bytes (moved from
    // `image`) the next first save keeps, as after `load`. Such a file holds nothing
    // beside the records.
    void took_file(const char* filename, FileImage& image);

    // Replaces the table by the records of a file image in memory, as `load` does with
    // the bytes it reads; the image is not kept for a backup.
    boolean load_image(const uint8_t* bytes, size_t size);
    // The bytes `save` writes for the table; false, with code and reason, for a table that
    // cannot be written.
    boolean save_image(std::vector<uint8_t>& image) const;

    // Writes `image`, the bytes of the table in a form of its own (its JSON), to
    // `filename` as `save` writes the file: the same backup of the file it replaces and
    // the same safe replacement. False with code and reason.
    boolean save_bytes(const char* filename, const std::vector<uint8_t>& image);

    // Puts a copy of `record` at `position` (0 to num_records) as a loaded one: up to all
    // 256 slots, which a file can fill and `load` takes, where `add_record` stops one
    // short. False with code 8 when the table is full, 6 for a position outside it.
    boolean insert_record(const int16_t position, const MAGICDEF_RECORD& record);
    boolean append_record(const MAGICDEF_RECORD& record); // at the end

    // The file now at `filename` is the one the next save replaces, as if the table had
    // been loaded from it: its bytes are that save's backup. True, with nothing to keep,
    // when there is no plain file of that name; false, with code and reason, when it
    // cannot be read.
    boolean keep_backup_of(const char* filename);
    // keep_backup_of and save for the host file `host` as it is named, none of its names
    // matched without regard to case: a command's output is the file its user names.
    // `shown` names it in the log.
    boolean keep_backup_of_host(const std::string& host);
    boolean save_to_host(const char* shown, const std::string& host);

    // What the last successful load read and a save does not write back: bytes after the
    // last record (a count smaller than the data), and count bytes beyond the low two
    // that are not the sign extension a save writes. 0 and false for a table not loaded.
    uint64_t loaded_bytes_after_records() const { return loaded_trailing; }
    bool loaded_count_has_extra_bytes() const { return loaded_count_extra; }

    const MagicDefBackups& last_backups() const { return backups; }

    // The bytes the next first save keeps as its backup: after a load, the file as it was
    // read (all of it when `loaded_file_whole`).
    const std::vector<uint8_t>& loaded_file_bytes() const { return loaded_bytes; }
    bool loaded_file_whole() const { return loaded_whole; }

  private:
    // The save itself, of bytes built by the caller: the backup of the file it replaces,
    // then the safe replacement.
    boolean save_bytes_to_host(const char* shown, const std::string& host,
                               const std::vector<uint8_t>& image);

    // Puts a copy of `record` at `position`, which the caller has checked; a failed
    // allocation is reported with `detail`, which names the operation that asked.
    void place_record(int16_t position, const MAGICDEF_RECORD& record, const char* detail);

    // The file as the last successful load read it, byte for byte, and where it lies
    // (resolved, links followed). The first save to that same file keeps these bytes
    // beside it as its backup, the file's name plus ".bak"; they are the file the user
    // started from, even if someone changed it on disk since.
    std::vector<uint8_t> loaded_bytes;
    std::string loaded_path;
    bool loaded_whole = false; // all of the file is in loaded_bytes
    bool backup_due = false;
    uint64_t loaded_trailing = 0;
    bool loaded_count_extra = false;
    MagicDefBackups backups;

    // Forgets the file the table came from, or takes `image` of it (its bytes are moved)
    // as the one the next save to `real_path` keeps.
    void forget_file();
    void remember_file(FileImage& image, const std::string& real_path);
    boolean write_backup(const char* filename, const std::string& host);
    boolean write_copy(const char* filename, const std::string& host, const char* suffix,
                       const char* what, bool once, std::string& made);
};
