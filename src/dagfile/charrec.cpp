// The character record of the save-game file.
#include <cstdint>

#include "dagfile/dagfile.h"
#include "dagfile/df_endian.h"

using namespace le;

namespace {

// The type byte and the fixed part: a character record is never smaller.
constexpr int32_t kCharHeadSize = CHAR_FIXED_SIZE + 1;

} // namespace

CHAR_RECORD::CHAR_RECORD() : block_a{}, name{}, words_a{}, block_b{}, gold(0) {}

// The base destructor frees data, so nothing is left to release here.
CHAR_RECORD::~CHAR_RECORD() {}

// The caller must have set record_size, which counts the type byte, and have read past that byte.
// The reads follow the file's field order, and loaded becomes 1 only after all of them succeed.
boolean CHAR_RECORD::load_record(FILE* stream) {
    if (!stream) {
        df_err_code = DF_NOT_OPEN;
        return false;
    }
    // A shorter record would have its fixed part read out of the next record's bytes.
    if (!savegame_size_fits(record_size, kCharHeadSize, kCharHeadSize, stream)) return false;
    if (!read_block(stream, block_a, sizeof block_a) || !read_block(stream, name, sizeof name)) {
        df_err_code = DF_READ_PAST_EOF;
        return false;
    }
    for (uint16_t& word : words_a)
        word = get16(stream);
    if (!read_block(stream, block_b, sizeof block_b)) {
        df_err_code = DF_READ_PAST_EOF;
        return false;
    }
    gold = int32_t(get32(stream));
    write_log_entry("Found Character '%.*s', Gold = %ld", CHAR_NAME_SIZE, name, long(gold));

    // Bytes beyond the fixed part are kept unparsed in data. A record_size of kCharHeadSize + 10
    // gives 10 of them, and the size check above has already held the count to 0xFFFF, so the cast
    // to 16 bits loses nothing.
    const int32_t extra = record_size - kCharHeadSize;
    if (extra <= 0) {
        data_size = 0;
    } else {
        data_size = static_cast<uint16_t>(extra);
        data = create_ptr(data_size, data);
        if (!read_block(stream, data, data_size)) {
            df_err_code = DF_READ_PAST_EOF;
            return false;
        }
    }
    // Catches a file that ends inside gold when no extra bytes follow, since no block read comes
    // after it to fail.
    if (std::feof(stream)) {
        df_err_code = DF_READ_PAST_EOF;
        return false;
    }
    loaded = 1;
    return true;
}

// Writes the fields in the order load_record reads them, without the size or the type byte.
boolean CHAR_RECORD::save_record(FILE* stream) {
    if (!stream) {
        df_err_code = DF_NOT_OPEN;
        return false;
    }
    if (!write_block(stream, block_a, sizeof block_a) || !write_block(stream, name, sizeof name)) {
        df_err_code = DF_WRITE_FAILED;
        return false;
    }
    for (const uint16_t word : words_a)
        put16(stream, word);
    if (!write_block(stream, block_b, sizeof block_b)) {
        df_err_code = DF_WRITE_FAILED;
        return false;
    }
    put32(stream, uint32_t(gold));
    // No extra bytes is a valid record, but a nonzero data_size with null data counts as a failed
    // write.
    if (data_size != 0 && (!data || !write_block(stream, data, data_size))) {
        df_err_code = DF_WRITE_FAILED;
        return false;
    }
    df_err_code = DF_NO_ERROR;
    return true;
}
