// The game's save-game record file: a sequence of typed records that DAG_FILE walks,
// keeping every record's header and, on request, the bytes of chosen records, and writes
// back; the record classes (generic, item, character), an item's value and its picture.
// Part of the game-data module: callers include dagfile.h.
#pragma once

#include <cstdint>
#include <cstdio>

#include "foundation/boolean.h"

// Record types the walk knows.
constexpr uint8_t DAG_TYPE_ITEM = 2;
constexpr uint8_t DAG_TYPE_CHARACTER = 3;
constexpr uint8_t DAG_TYPE_END_MARKER = 7;
constexpr uint8_t DAG_TYPE_END = 0xFF; // the record made for two zero sizes in a row

// One record of the file. On disk: a 32-bit size, one type byte and size - 1 bytes; the
// size counts the type byte. A generic record keeps all its bytes in `data`.
// Used by the record classes: whether a record of `record_size` bytes can be held, at
// least `smallest`, and the bytes beyond `fixed` (its type byte and fixed part) within the
// 16-bit count of `data`. A refused size is logged with the stream's position and sets
// code 2.
bool savegame_size_fits(int32_t record_size, int32_t smallest, int32_t fixed, FILE* stream);

class BASE_RECORD {
  public:
    boolean loaded;      // 1 once the record's bytes are in memory
    int32_t file_offset; // where its bytes start, just behind the type byte
    int32_t record_size; // from the header: the type byte and the bytes behind it
    boolean zero_prefix; // the header began with an extra 32-bit zero
    uint8_t record_type; // 2 item, 3 character, 7 end marker, others generic
    char* data;          // owned: the bytes no field holds, or null
    uint16_t data_size;  // bytes in `data`

    BASE_RECORD();
    BASE_RECORD(const BASE_RECORD&) = delete;
    BASE_RECORD& operator=(const BASE_RECORD&) = delete;

    void destroy(); // frees `data` and zeroes every field

    // `stream` is positioned at the record's bytes and left at the next record's header.
    virtual boolean load_record(FILE* stream);
    virtual boolean save_record(FILE* stream);
    virtual ~BASE_RECORD(); // after the two operations, so their slots stay first
};

constexpr int ITEM_NAME_SIZE = 32;
constexpr int ITEM_ENCHANTMENTS = 10;
constexpr int32_t ITEM_FIXED_SIZE = 177; // bytes of the fixed part on disk

// An item (record type 2). The opaque fields are carried back unchanged.
class ITEM_RECORD : public BASE_RECORD {
  public:
    uint8_t block_a[30];
    uint16_t word_a;
    uint8_t block_b[22];
    uint32_t longs_a[4];
    char name[ITEM_NAME_SIZE]; // NUL-terminated only when shorter than 32 characters
    int16_t item_group;        // the keys of item_types
    int16_t item_subgroup;
    uint32_t long_b;
    uint16_t word_b;
    uint8_t byte_a;
    uint8_t byte_b;
    uint16_t word_c;
    uint16_t word_d;
    uint16_t word_e;
    uint16_t picture; // the key of picture_types
    uint16_t word_f;
    int8_t material;
    int8_t sub_material;
    uint8_t byte_c;
    uint8_t byte_d;
    uint8_t byte_e;
    uint16_t word_g;
    uint16_t word_h;
    uint32_t long_c;
    // Ten (type, subtype) pairs; (-1, -1) is an empty slot.
    int16_t enchantments[ITEM_ENCHANTMENTS][2];

    ITEM_RECORD();

    boolean load_record(FILE* stream) override;
    boolean save_record(FILE* stream) override;
    // The item's value: the item type's value, times its material's multiplier for
    // armour and weapons, plus the cost of each enchantment; 0 when not loaded.
    virtual int32_t compute_cost();
    ~ITEM_RECORD() override;
};

// The row of picture_types that the item's picture code names (the first of equal
// codes), or -1, logged.
int16_t find_picture(const ITEM_RECORD& record);

constexpr int CHAR_NAME_SIZE = 32;
constexpr int32_t CHAR_FIXED_SIZE = 207; // bytes of the fixed part on disk

// The character (record type 3).
class CHAR_RECORD : public BASE_RECORD {
  public:
    uint8_t block_a[70];
    char name[CHAR_NAME_SIZE]; // NUL-terminated only when shorter than 32 characters
    uint16_t words_a[8];
    uint8_t block_b[85];
    int32_t gold;

    CHAR_RECORD();

    boolean load_record(FILE* stream) override;
    boolean save_record(FILE* stream) override;
    ~CHAR_RECORD() override;
};

// What `load` reads into memory; 0 reads no record's bytes.
constexpr uint16_t DAG_LOAD_ALL = 1;
constexpr uint16_t DAG_LOAD_CHARACTER = 2;
constexpr uint16_t DAG_LOAD_ITEMS = 4;

constexpr int16_t DAG_MAX_RECORDS = 2000;
constexpr int DAG_HEADER_SIZE = 19;

// A save-game record file: the header, the records up to the end marker, and the rest
// of the file from the end marker on, kept as it is.
class DAG_FILE {
  public:
    uint8_t header[DAG_HEADER_SIZE];
    BASE_RECORD* records[DAG_MAX_RECORDS]; // owned; slots below num_records are filled
    int16_t num_records;
    char* extra_data; // owned: the rest of the file, or null
    uint16_t extra_size;

    DAG_FILE();
    DAG_FILE(const DAG_FILE&) = delete;
    DAG_FILE& operator=(const DAG_FILE&) = delete;
    ~DAG_FILE();

    void destroy();
    // Walks the file, reading the bytes of the records `what` names (DAG_LOAD_*).
    boolean load(const char* filename, const uint16_t what);
    // Writes `destination`: records held in memory write themselves when `from_memory`
    // is set, all others are copied from `source`, the file they were loaded from.
    // `destination` must be another file than `source`.
    boolean save(const char* source, const char* destination, const boolean from_memory);
    boolean del_record(const int16_t position);
};

// The program's save-game file object; the editor never loads one into it.
extern DAG_FILE dagfile;
