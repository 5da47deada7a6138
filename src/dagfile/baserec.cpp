// The generic save-game record: its header fields and all of its bytes.
#include <cstdlib>

#include "dagfile/dagfile.h"
#include "dagfile/df_endian.h"

using namespace le;

bool savegame_size_fits(int32_t record_size, int32_t smallest, int32_t fixed, FILE* stream) {
    // Cutting a larger count to 16 bits would read a different record than the file holds.
    if (record_size >= smallest && int64_t(record_size) - fixed <= 0xFFFF) return true;
    write_log_entry("Invalid field size of %d received (Offset = %lu)!", int(record_size),
                    static_cast<unsigned long>(position(stream)));
    df_err_code = DF_BAD_RECORD_SIZE;
    return false;
}

BASE_RECORD::BASE_RECORD()
    : loaded(0), file_offset(0), record_size(0), zero_prefix(0), record_type(0), data(nullptr),
      data_size(0) {}

BASE_RECORD::~BASE_RECORD() {
    destroy();
}

void BASE_RECORD::destroy() {
    std::free(data);
    data = nullptr;
    data_size = 0;
    loaded = 0;
    file_offset = 0;
    record_size = 0;
    zero_prefix = 0;
    record_type = 0;
}

boolean BASE_RECORD::load_record(FILE* stream) {
    if (!stream) {
        df_err_code = DF_NOT_OPEN;
        return false;
    }
    if (!savegame_size_fits(record_size, 5, 1, stream)) return false;
    data_size = static_cast<uint16_t>(record_size - 1);
    data = create_ptr(data_size, data);
    if (!read_block(stream, data, data_size)) {
        write_log_entry("Read past EOF");
        df_err_code = DF_READ_PAST_EOF;
        return false;
    }
    loaded = 1;
    df_err_code = DF_NO_ERROR;
    return true;
}

boolean BASE_RECORD::save_record(FILE* stream) {
    if (!stream) {
        df_err_code = DF_NOT_OPEN;
        return false;
    }
    if (!data || data_size == 0) {
        // Nothing to write is no reason to stop the file's writer.
        df_err_code = DF_NO_DATA;
        return true;
    }
    if (!write_block(stream, data, data_size)) {
        df_err_code = DF_WRITE_FAILED;
        return false;
    }
    df_err_code = DF_NO_ERROR;
    return true;
}
