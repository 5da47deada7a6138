// The save-game record file: walking it into records, writing it back, deleting records.

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "dagfile/dagfile.h"
#include "dagfile/df_endian.h"
#include "foundation/fileutil.h"
#include "foundation/host_file.h"
#include "foundation/init_order.h"

using namespace le;

// Built after the screen pointers and before the editor's objects, destroyed in the
// reverse order (init_order.h). Its constructor and destructor touch nothing but its own
// memory, so no other global depends on that place.
ZQ_INIT_DAGFILE DAG_FILE dagfile;

namespace {

constexpr long kMaxRest = 65535; // a rest this large does not fit extra_size
constexpr size_t kCopyPiece = 4096;

BASE_RECORD* make_record(uint8_t type) {
    BASE_RECORD* record = nullptr;
    switch (type) {
    case DAG_TYPE_ITEM:
        record = new (std::nothrow) ITEM_RECORD;
        if (!record)
            bug("Could not allocate memory for pointer!",
                "DAG_FILE::load() - records[] (*ITEM_RECORD = %d)", int(sizeof(ITEM_RECORD)));
        break;
    case DAG_TYPE_CHARACTER:
        record = new (std::nothrow) CHAR_RECORD;
        if (!record)
            bug("Could not allocate memory for pointer!",
                "DAG_FILE::load() - records[] (*CHAR_RECORD = %d)", int(sizeof(CHAR_RECORD)));
        break;
    default:
        record = new (std::nothrow) BASE_RECORD;
        if (!record)
            bug("Could not allocate memory for pointer!",
                "DAG_FILE::load() - records[] (*BASE_RECORD = %d)", int(sizeof(BASE_RECORD)));
        break;
    }
    return record;
}

bool wanted(uint16_t what, uint8_t type) {
    if (what == 0 || type == DAG_TYPE_END_MARKER) return false;
    return (what & DAG_LOAD_ALL) || ((what & DAG_LOAD_ITEMS) && type == DAG_TYPE_ITEM) ||
           ((what & DAG_LOAD_CHARACTER) && type == DAG_TYPE_CHARACTER);
}

boolean fail(FILE* file, int16_t code) {
    std::fclose(file);
    df_err_code = code;
    return false;
}

// Copies `count` bytes from `offset` of `source` to the end of `destination`.
bool copy_bytes(FILE* source, FILE* destination, long offset, long count) {
    if (count <= 0) return true;
    if (std::fseek(source, offset, SEEK_SET) != 0) return false;
    char piece[kCopyPiece];
    while (count > 0) {
        const size_t n = count < long(sizeof piece) ? size_t(count) : sizeof piece;
        if (!read_block(source, piece, n) || !write_block(destination, piece, n)) return false;
        count -= long(n);
    }
    return true;
}

// Whether `destination` names the file open as `source`: by name once both DOS paths are
// resolved, or by identity (a link, another spelling of the same path).
bool same_file(FILE* source, const char* source_name, const char* destination) {
    const std::string from = host_path(source_name);
    const std::string to = host_path(destination);
    if (to.empty()) return false;
    if (from == to) return true;
    HostFileId opened, named;
    return host_open_file_id(source, &opened) && host_file_id(to, &named) && opened == named;
}

bool close_written(FILE* file) {
    const bool flushed = std::fflush(file) == 0 && !std::ferror(file);
    return std::fclose(file) == 0 && flushed;
}

} // namespace

DAG_FILE::DAG_FILE() : header{}, records{}, num_records(0), extra_data(nullptr), extra_size(0) {}

DAG_FILE::~DAG_FILE() {
    destroy();
}

void DAG_FILE::destroy() {
    std::free(extra_data);
    extra_data = nullptr;
    extra_size = 0;
    for (BASE_RECORD*& record : records) {
        delete record;
        record = nullptr;
    }
    num_records = 0;
}

boolean DAG_FILE::load(const char* filename, const uint16_t what) {
    FILE* file = openfile(filename, "rb", false);
    if (!file) {
        df_err_code = DF_NOT_OPEN;
        return false;
    }
    destroy();
    if (!read_block(file, header, sizeof header)) return fail(file, DF_READ_PAST_EOF);

    // The walk stops at the end marker or at two zero sizes. A file that ends before
    // either, or a record that claims more bytes than the file has, is damaged: reading
    // on would only make up records out of nothing.
    const long length = get_filesize(file);
    bool ended = false;
    while (!ended && num_records < DAG_MAX_RECORDS) {
        const long at = position(file);
        if (at >= length) {
            write_log_entry("Save file '%s' ends after %d records (0x%06lX) without an end "
                            "marker",
                            filename, int(num_records), static_cast<unsigned long>(at));
            return fail(file, DF_READ_PAST_EOF);
        }
        uint32_t size = 0;
        boolean zero_prefix = 0;
        uint8_t type = DAG_TYPE_END;
        bool whole = read32(file, size);
        if (whole && size == 0) {
            zero_prefix = 1;
            whole = read32(file, size);
            ended = whole && size == 0;
        }
        if (whole && !ended) {
            const int c = std::fgetc(file);
            whole = c != EOF;
            type = uint8_t(c);
        }
        if (!whole) {
            write_log_entry("Record %d (0x%06lX) of '%s' is cut off inside its header",
                            int(num_records), static_cast<unsigned long>(at), filename);
            return fail(file, DF_READ_PAST_EOF);
        }
        const int32_t record_size = int32_t(size);
        const long offset = position(file);
        if (!ended && type != DAG_TYPE_END_MARKER) {
            if (record_size < 1) {
                write_log_entry("Invalid field size of %d received (Offset = %lu)!",
                                int(record_size), static_cast<unsigned long>(offset));
                return fail(file, DF_BAD_RECORD_SIZE);
            }
            if (offset + (long(record_size) - 1) > length) {
                write_log_entry("Record %d (0x%06lX) of '%s' claims %ld bytes, past the end "
                                "of the file (%ld bytes)",
                                int(num_records), static_cast<unsigned long>(at), filename,
                                long(record_size), length);
                return fail(file, DF_READ_PAST_EOF);
            }
        }

        BASE_RECORD* record = make_record(type);
        record->file_offset = int32_t(offset);
        record->record_type = type;
        record->record_size = record_size;
        record->zero_prefix = zero_prefix;

        if (wanted(what, type)) {
            df_err_code = DF_NO_ERROR;
            if (!record->load_record(file)) {
                delete record;
                return fail(file,
                            df_err_code != DF_NO_ERROR ? df_err_code : int16_t(DF_READ_PAST_EOF));
            }
            // Whatever the record read, the next header is where its size says.
            std::fseek(file, offset + (long(record_size) - 1), SEEK_SET);
        } else if (type == DAG_TYPE_END_MARKER) {
            std::fseek(file, -1, SEEK_CUR); // the marker's type byte belongs to the rest
            ended = true;
        } else if (!ended) {
            std::fseek(file, long(record_size) - 1, SEEK_CUR);
            record->data_size = 0;
        }
        write_log_entry("  Record %3u (0x%06lX) :Type = 0x%02X,  Size = %4lu",
                        unsigned(num_records), static_cast<unsigned long>(at),
                        unsigned(uint16_t(int16_t(int8_t(type)))),
                        static_cast<unsigned long>(uint32_t(record_size)));
        records[num_records++] = record;
    }

    const long here = position(file);
    const long rest = length > here ? length - here : 0;
    if (rest >= kMaxRest) return fail(file, DF_UNKNOWN_DATA);
    extra_size = static_cast<uint16_t>(rest);
    extra_data = create_ptr(extra_size, extra_data);
    if (extra_size && !read_block(file, extra_data, extra_size)) {
        write_log_entry("Read past EOF");
        return fail(file, DF_READ_PAST_EOF);
    }
    write_log_entry("%u bytes left in file", unsigned(extra_size));
    std::fclose(file);
    df_err_code = DF_NO_ERROR;
    return true;
}

boolean DAG_FILE::save(const char* source, const char* destination, const boolean from_memory) {
    FILE* in = openfile(source, "rb", false);
    if (!in) {
        df_err_code = DF_NOT_OPEN;
        return false;
    }
    // Records not in memory are copied from the source as the walk goes, so writing over
    // the source would destroy what is still to be copied.
    if (same_file(in, source, destination)) {
        write_log_entry("Will not write save file '%s' over its own source '%s'",
                        destination ? destination : "", source);
        return fail(in, DF_NOT_OPEN);
    }
    FILE* out = openfile(destination, "wb", false);
    if (!out) return fail(in, DF_NOT_OPEN);

    bool ok = write_block(out, header, sizeof header);
    for (int16_t i = 0; ok && i < num_records; ++i) {
        BASE_RECORD* record = records[i];
        if (!record) continue;
        if (record->zero_prefix) ok = write32(out, 0);
        ok = ok && write32(out, uint32_t(record->record_size));
        if (!ok || record->record_type == DAG_TYPE_END_MARKER) break;
        // Only the closing pair of zero sizes goes without a type byte; a record whose
        // type byte happens to be 0xFF keeps it.
        if (record->record_size != 0) ok = write_block(out, &record->record_type, 1);
        if (!ok) break;
        if (from_memory && record->loaded)
            ok = record->save_record(out);
        else
            ok = copy_bytes(in, out, record->file_offset, long(record->record_size) - 1);
    }
    if (ok && extra_data && extra_size) ok = write_block(out, extra_data, extra_size);
    std::fclose(in);
    ok = close_written(out) && ok;
    df_err_code = ok ? DF_NO_ERROR : DF_WRITE_FAILED;
    return ok;
}

boolean DAG_FILE::del_record(const int16_t position) {
    if (position < 0 || position >= num_records || !records[position]) {
        df_err_code = DF_BAD_POSITION;
        return false;
    }
    delete records[position];
    for (int16_t i = position; i + 1 < num_records; ++i)
        records[i] = records[i + 1];
    records[num_records - 1] = nullptr;
    --num_records;
    df_err_code = DF_NO_ERROR;
    return true;
}
