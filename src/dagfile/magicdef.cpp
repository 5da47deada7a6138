#include "dagfile/magicdef.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "dagfile/df_error.h"
#include "dagfile/df_replace.h"
#include "foundation/genutil.h"

namespace {

constexpr int count_size = 4;
constexpr int max_file_size = count_size + MAGICDEF_RECORD_SIZE * MAGICDEF_SLOTS;

uint16_t get16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

uint32_t get32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

void put16(uint8_t* p, const uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

void put32(uint8_t* p, const uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// File layout: name 0-31, magic type 32, group 33, subgroup 34, ten slots 35-54, uses
// 55-56, unknown 57-60, material 61.
void decode_record(const uint8_t* p, MAGICDEF_RECORD& r) {
    std::memcpy(r.name, p, MAGICDEF_NAME_SIZE);
    r.magic_type = p[32];
    r.item_group = static_cast<int8_t>(p[33]);
    r.item_subgroup = static_cast<int8_t>(p[34]);
    for (int i = 0; i < MAGICDEF_ENCHANTMENTS; ++i)
        r.enchantments[i] = get16(p + 35 + 2 * i);
    r.uses = static_cast<int16_t>(get16(p + 55));
    r.unknown = get32(p + 57);
    r.material = p[61];
}

void encode_record(const MAGICDEF_RECORD& r, uint8_t* p) {
    std::memcpy(p, r.name, MAGICDEF_NAME_SIZE);
    p[32] = r.magic_type;
    p[33] = static_cast<uint8_t>(r.item_group);
    p[34] = static_cast<uint8_t>(r.item_subgroup);
    for (int i = 0; i < MAGICDEF_ENCHANTMENTS; ++i)
        put16(p + 35 + 2 * i, r.enchantments[i]);
    put16(p + 55, static_cast<uint16_t>(r.uses));
    put32(p + 57, r.unknown);
    p[61] = r.material;
}

MAGICDEF_RECORD* new_record(const char* detail) {
    MAGICDEF_RECORD* record = new (std::nothrow) MAGICDEF_RECORD();
    if (record == nullptr)
        bug("Could not allocate memory for pointer!", detail,
            static_cast<int>(sizeof(MAGICDEF_RECORD)));
    return record;
}

} // namespace

MAGICDEF_TYPE::MAGICDEF_TYPE() : records{}, num_records(0) {}

MAGICDEF_TYPE::~MAGICDEF_TYPE() {
    MAGICDEF_TYPE::destroy();
}

void MAGICDEF_TYPE::destroy() {
    for (MAGICDEF_RECORD*& record : records) {
        delete record;
        record = nullptr;
    }
    num_records = 0;
}

boolean MAGICDEF_TYPE::add_record(const int16_t position) {
    if (position > num_records || position < 0) {
        df_err_code = DF_BAD_POSITION;
        return false;
    }
    if (num_records >= MAGICDEF_ADD_LIMIT) {
        df_err_code = DF_TOO_MANY_RECORDS;
        return false;
    }
    for (int16_t i = num_records; i > position; --i)
        records[i] = records[i - 1];

    MAGICDEF_RECORD* record = new_record("add_record() - *records[] (%d)");
    std::memcpy(record->name, "None", 5);
    record->magic_type = 0;
    record->item_group = 2; // "Greaves"
    record->item_subgroup = 2;
    for (uint16_t& slot : record->enchantments)
        slot = MAGICDEF_EMPTY_SLOT;
    record->uses = 0;
    record->unknown = 0;
    record->material = 0;
    records[position] = record;

    ++num_records;
    df_err_code = DF_NO_ERROR;
    return true;
}

boolean MAGICDEF_TYPE::del_record(const int16_t position) {
    if (position >= num_records || position < 0) {
        df_err_code = DF_BAD_POSITION;
        return false;
    }
    delete records[position];
    for (int16_t i = position; i < num_records - 1; ++i)
        records[i] = records[i + 1];
    records[num_records - 1] = nullptr;

    --num_records;
    df_err_code = DF_NO_ERROR;
    return true;
}

boolean MAGICDEF_TYPE::load(const char* filename) {
    // Whatever happens below, a failed load leaves no half-read table behind.
    destroy();

    FILE* f = openfile(filename, "rb", false);
    if (f == nullptr) {
        df_set_reason("%s", df_errno_reason(errno));
        df_err_code = DF_NOT_OPEN;
        return false;
    }

    uint8_t count[count_size];
    const size_t count_read = std::fread(count, 1, count_size, f);
    if (count_read != count_size) {
        std::fclose(f);
        df_set_reason("cut short at byte %zu of %d", count_read, count_size);
        df_err_code = DF_READ_PAST_EOF;
        return false;
    }
    // Only the low 16 bits count, as a signed number; a negative count holds no records.
    const int16_t stored_count = static_cast<int16_t>(get16(count));
    if (stored_count > MAGICDEF_SLOTS) {
        std::fclose(f);
        df_set_reason("count %d that the file cannot hold", stored_count);
        df_err_code = DF_TOO_MANY_RECORDS;
        return false;
    }

    for (int16_t i = 0; i < stored_count; ++i) {
        uint8_t bytes[MAGICDEF_RECORD_SIZE];
        const size_t got = std::fread(bytes, 1, sizeof bytes, f);
        if (got != sizeof bytes) {
            std::fclose(f);
            destroy();
            df_set_reason("cut short at byte %ld of %ld",
                          long(count_size) + long(i) * MAGICDEF_RECORD_SIZE + long(got),
                          long(count_size) + long(stored_count) * MAGICDEF_RECORD_SIZE);
            df_err_code = DF_READ_PAST_EOF;
            return false;
        }
        records[i] = new_record("MAGICDEF_TYPE::load() - *records[] (%d)");
        decode_record(bytes, *records[i]);
    }
    // A negative count is kept, so that saving writes it back as it was read.
    num_records = stored_count;

    std::fclose(f);
    df_clear_reason();
    df_err_code = DF_NO_ERROR;
    return true;
}

boolean MAGICDEF_TYPE::save(const char* filename) {
    // The whole file is built first, so that nothing touches the disk for a table that
    // cannot be written.
    if (num_records > MAGICDEF_SLOTS) {
        df_err_code = DF_TOO_MANY_RECORDS;
        return false;
    }
    for (int16_t i = 0; i < num_records; ++i) {
        if (records[i] == nullptr) {
            df_err_code = DF_NO_DATA;
            return false;
        }
    }
    uint8_t image[max_file_size];
    put32(image, static_cast<uint32_t>(static_cast<int32_t>(num_records)));
    size_t size = count_size;
    for (int16_t i = 0; i < num_records; ++i) {
        encode_record(*records[i], image + size);
        size += MAGICDEF_RECORD_SIZE;
    }

    const ReplaceResult result = replace_file_safely(
        filename, false, [&](FILE* f) { return std::fwrite(image, 1, size, f) == size; });
    if (result != ReplaceResult::done) {
        df_set_reason("%s", df_errno_reason(errno));
        df_err_code = result == ReplaceResult::not_open ? DF_NOT_OPEN : DF_WRITE_FAILED;
        return false;
    }
    df_clear_reason();
    df_err_code = DF_NO_ERROR;
    return true;
}
