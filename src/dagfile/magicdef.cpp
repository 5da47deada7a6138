#include "dagfile/magicdef.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "dagfile/df_endian.h"
#include "dagfile/df_error.h"
#include "foundation/file_replace.h"
#include "foundation/genutil.h"
#include "foundation/host_file.h"
#include "foundation/quote.h"

namespace {

static_assert(MAGICDEF_READ_LIMIT > magicdef_file_size(MAGICDEF_SLOTS));

// File layout: name 0-31, magic type 32, group 33, subgroup 34, ten slots 35-54, uses
// 55-56, unknown 57-60, material 61.
void decode_record(const uint8_t* p, MAGICDEF_RECORD& r) {
    std::memcpy(r.name, p, MAGICDEF_NAME_SIZE);
    r.magic_type = p[32];
    r.item_group = static_cast<int8_t>(p[33]);
    r.item_subgroup = static_cast<int8_t>(p[34]);
    for (int i = 0; i < MAGICDEF_ENCHANTMENTS; ++i)
        r.enchantments[i] = le::get16(p + 35 + 2 * i);
    r.uses = static_cast<int16_t>(le::get16(p + 55));
    r.unknown = le::get32(p + 57);
    r.material = p[61];
}

void encode_record(const MAGICDEF_RECORD& r, uint8_t* p) {
    std::memcpy(p, r.name, MAGICDEF_NAME_SIZE);
    p[32] = r.magic_type;
    p[33] = static_cast<uint8_t>(r.item_group);
    p[34] = static_cast<uint8_t>(r.item_subgroup);
    for (int i = 0; i < MAGICDEF_ENCHANTMENTS; ++i)
        le::put16(p + 35 + 2 * i, r.enchantments[i]);
    le::put16(p + 55, static_cast<uint16_t>(r.uses));
    le::put32(p + 57, r.unknown);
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

// The table forgets the file it was loaded from as well: what it holds next is no longer
// that file's content.
void MAGICDEF_TYPE::destroy() {
    for (MAGICDEF_RECORD*& record : records) {
        delete record;
        record = nullptr;
    }
    num_records = 0;
    forget_file();
    loaded_trailing = 0;
    loaded_count_extra = false;
}

namespace {

// Whether a record can be put at `position` of a table of `count`: 0 to `count`. Sets
// DF_BAD_POSITION when it cannot.
bool insert_position(const int16_t position, const int16_t count) {
    if (position <= count && position >= 0) return true;
    df_err_code = DF_BAD_POSITION;
    return false;
}

// The record the editor's "Add" puts in: "None", a pair of Greaves, every slot empty.
MAGICDEF_RECORD added_record() {
    MAGICDEF_RECORD record{};
    std::memcpy(record.name, "None", 5);
    record.item_group = 2; // "Greaves"
    record.item_subgroup = 2;
    for (uint16_t& slot : record.enchantments)
        slot = MAGICDEF_EMPTY_SLOT;
    return record;
}

} // namespace

boolean MAGICDEF_TYPE::add_record(const int16_t position) {
    if (!insert_position(position, num_records)) return false;
    if (num_records >= MAGICDEF_ADD_LIMIT) {
        df_err_code = DF_TOO_MANY_RECORDS;
        return false;
    }
    place_record(position, added_record(), "add_record() - *records[] (%d)");
    return true;
}

boolean MAGICDEF_TYPE::insert_record(const int16_t position, const MAGICDEF_RECORD& record) {
    if (!insert_position(position, num_records)) return false;
    if (num_records >= MAGICDEF_SLOTS) {
        df_err_code = DF_TOO_MANY_RECORDS;
        return false;
    }
    place_record(position, record, "insert_record() - *records[] (%d)");
    return true;
}

void MAGICDEF_TYPE::place_record(const int16_t position, const MAGICDEF_RECORD& record,
                                 const char* detail) {
    MAGICDEF_RECORD* copy = new_record(detail);
    *copy = record;
    for (int16_t i = num_records; i > position; --i)
        records[i] = records[i - 1];
    records[position] = copy;
    ++num_records;
    df_err_code = DF_NO_ERROR;
}

boolean MAGICDEF_TYPE::append_record(const MAGICDEF_RECORD& record) {
    return insert_record(num_records, record);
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

namespace {

boolean load_failed(const char* filename, const int16_t code, const int error) {
    if (error != 0)
        write_log_entry("     Could not load file %s: %s (%s)", filename, df_error_reason(),
                        std::strerror(error));
    else
        write_log_entry("     Could not load file %s: %s", filename, df_error_reason());
    df_err_code = code;
    return false;
}

int16_t code_of(const ReplaceResult result) {
    return result == ReplaceResult::not_open ? DF_NOT_OPEN : DF_WRITE_FAILED;
}

} // namespace

bool read_file_image(FILE* f, FileImage& image) {
    image.bytes.clear();
    image.size = 0;
    image.size_known = true;
    // One byte more than the limit tells whether there is more.
    uint8_t piece[4096];
    while (image.bytes.size() <= MAGICDEF_READ_LIMIT) {
        const size_t n = std::fread(piece, 1, sizeof piece, f);
        try {
            image.bytes.insert(image.bytes.end(), piece, piece + n);
        } catch (const std::bad_alloc&) {
            bug("Could not allocate memory for pointer!", "read_file_image() - *bytes (%d)",
                int(image.bytes.size() + n));
        }
        if (n < sizeof piece) break;
    }
    if (std::ferror(f)) return false;
    image.size = image.bytes.size();
    if (image.bytes.size() > MAGICDEF_READ_LIMIT) {
        // A plain file says how far it goes; a stream does not.
        struct stat info;
        const bool regular = fstat(fileno(f), &info) == 0 && S_ISREG(info.st_mode);
        image.size_known = regular;
        if (regular && uint64_t(info.st_size) > image.size) image.size = uint64_t(info.st_size);
        image.bytes.resize(MAGICDEF_READ_LIMIT);
    }
    return true;
}

boolean read_file_image(const char* filename, FileImage& image, int& error) {
    image = FileImage();
    FILE* f = openfile(filename, "rb", false);
    if (f == nullptr) {
        error = errno;
        df_set_reason("%s", df_errno_reason(error));
        df_err_code = DF_NOT_OPEN;
        return false;
    }
    const bool read = read_file_image(f, image);
    error = errno;
    std::fclose(f);
    if (!read) {
        df_set_reason("%s", df_errno_reason(error));
        df_err_code = DF_READ_PAST_EOF;
        image = FileImage();
        return false;
    }
    error = 0;
    return true;
}

const char* const utf16_refusal = "a UTF-16 text, to be saved as UTF-8";

bool starts_as_utf16(const uint8_t* bytes, const size_t size) {
    return size >= 2 &&
           ((bytes[0] == 0xFF && bytes[1] == 0xFE) || (bytes[0] == 0xFE && bytes[1] == 0xFF));
}

int16_t magicdef_stored_count(const uint8_t* bytes, const size_t size) {
    return size < 2 ? int16_t(0) : static_cast<int16_t>(le::get16(bytes));
}

bool magicdef_count_extended(const FileImage& image) {
    const std::vector<uint8_t>& b = image.bytes;
    if (b.size() < size_t(MAGICDEF_COUNT_SIZE)) return false;
    const uint8_t extension = magicdef_stored_count(b.data(), b.size()) < 0 ? 0xFF : 0x00;
    return b[2] != extension || b[3] != extension;
}

uint64_t magicdef_trailing_bytes(const FileImage& image) {
    const uint64_t end =
        magicdef_file_size(magicdef_stored_count(image.bytes.data(), image.bytes.size()));
    return image.size > end ? image.size - end : 0;
}

boolean MAGICDEF_TYPE::load_image(const uint8_t* bytes, const size_t size) {
    // Whatever happens below, a failed load leaves no half-read table behind.
    destroy();
    // A JSON saved by an editor as UTF-16 is said to be what it is, not a bad count.
    if (starts_as_utf16(bytes, size)) {
        df_set_reason("%s", utf16_refusal);
        df_err_code = DF_UNKNOWN_DATA;
        return false;
    }
    if (size < size_t(MAGICDEF_COUNT_SIZE)) {
        df_set_reason("cut short at byte %zu of %d", size, MAGICDEF_COUNT_SIZE);
        df_err_code = DF_READ_PAST_EOF;
        return false;
    }
    // Only the low 16 bits count, as a signed number. A negative count holds no records
    // and would be written back without any; like one above the slots it is refused, so
    // that a save can never cut the file down to its count.
    const int16_t stored_count = magicdef_stored_count(bytes, size);
    if (stored_count < 0 || stored_count > MAGICDEF_SLOTS) {
        df_set_reason("count %d that the file cannot hold", stored_count);
        df_err_code = DF_TOO_MANY_RECORDS;
        return false;
    }
    const size_t needed = magicdef_file_size(stored_count);
    if (size < needed) {
        df_set_reason("cut short at byte %zu of %zu", size, needed);
        df_err_code = DF_READ_PAST_EOF;
        return false;
    }
    for (int16_t i = 0; i < stored_count; ++i) {
        records[i] = new_record("MAGICDEF_TYPE::load() - *records[] (%d)");
        decode_record(bytes + magicdef_file_size(i), *records[i]);
    }
    num_records = stored_count;
    df_clear_reason();
    df_err_code = DF_NO_ERROR;
    return true;
}

boolean MAGICDEF_TYPE::load(const char* filename) {
    FileImage image;
    return read_for_load(filename, image) && load_read_bytes(filename, image);
}

boolean MAGICDEF_TYPE::read_for_load(const char* filename, FileImage& image) {
    destroy();
    int error = 0;
    if (!read_file_image(filename, image, error)) return load_failed(filename, df_err_code, error);
    return true;
}

boolean MAGICDEF_TYPE::load_read_bytes(const char* filename, FileImage& image) {
    if (!load_image(image.bytes.data(), image.bytes.size()))
        return load_failed(filename, df_err_code, 0);

    // What a save will not write back is said in the log, for the editor to say as well.
    const uint64_t records_end = magicdef_file_size(num_records);
    loaded_trailing = magicdef_trailing_bytes(image);
    loaded_count_extra = magicdef_count_extended(image);
    if (loaded_trailing > 0)
        write_log_entry("     %s: %llu bytes after the last record (from byte %llu), which a "
                        "save does not write back",
                        filename, static_cast<unsigned long long>(loaded_trailing),
                        static_cast<unsigned long long>(records_end));
    if (loaded_count_extra)
        write_log_entry("     %s: count bytes %s, which a save writes as %s 00 00", filename,
                        hex_bytes(image.bytes.data(), MAGICDEF_COUNT_SIZE).c_str(),
                        hex_bytes(image.bytes.data(), 2).c_str());

    remember_file(image, host_real_path(host_path(filename)));
    return true;
}

void MAGICDEF_TYPE::took_file(const char* filename, FileImage& image) {
    loaded_trailing = 0;
    loaded_count_extra = false;
    remember_file(image, host_real_path(host_path(filename)));
}

void MAGICDEF_TYPE::forget_file() {
    std::vector<uint8_t>().swap(loaded_bytes);
    loaded_path.clear();
    loaded_whole = false;
    backup_due = false;
}

void MAGICDEF_TYPE::remember_file(FileImage& image, const std::string& real_path) {
    // A file longer than the reader takes loads, but cannot be kept whole for its backup.
    loaded_whole = image.whole();
    loaded_bytes = std::move(image.bytes);
    loaded_path = real_path;
    backup_due = true;
}

boolean MAGICDEF_TYPE::keep_backup_of(const char* filename) {
    return keep_backup_of_host(host_path(filename ? filename : ""));
}

boolean MAGICDEF_TYPE::keep_backup_of_host(const std::string& host) {
    forget_file();
    df_clear_reason();
    df_err_code = DF_NO_ERROR;
    // Nothing to keep unless a plain file stands there, a link followed; what stands there
    // instead is for the save to refuse.
    const std::string real_path = host_real_path(host);
    if (host.empty() || host_entry(real_path) != HostEntry::plain_file) return true;
    FileImage image;
    int error = 0;
    // Read by the name that stands there, which its lookup finds as it is.
    if (!read_file_image(real_path.c_str(), image, error)) {
        // A file another program holds against every other use (Windows' sharing rules)
        // is in use itself: its backup is nothing yet, and the reason is the file's own.
        if (error == EBUSY) return false;
        const int16_t code = df_err_code;
        const std::string reason = df_error_reason();
        const std::string name = host.substr(host.rfind('/') + 1) + ".bak";
        df_set_reason("backup %s: %s", quote_path(name).c_str(), reason.c_str());
        df_err_code = code;
        return false;
    }
    remember_file(image, real_path);
    return true;
}

boolean MAGICDEF_TYPE::save_image(std::vector<uint8_t>& image) const {
    if (num_records < 0 || num_records > MAGICDEF_SLOTS) {
        df_set_reason("count %d that the file cannot hold", num_records);
        df_err_code = DF_TOO_MANY_RECORDS;
        return false;
    }
    for (int16_t i = 0; i < num_records; ++i) {
        if (records[i] == nullptr) {
            df_set_reason("record %d is missing", i);
            df_err_code = DF_NO_DATA;
            return false;
        }
    }
    image.assign(magicdef_file_size(num_records), 0);
    le::put32(image.data(), static_cast<uint32_t>(static_cast<int32_t>(num_records)));
    for (int16_t i = 0; i < num_records; ++i)
        encode_record(*records[i], image.data() + magicdef_file_size(i));
    return true;
}

// The file as it was loaded, beside it under its name plus `suffix`, through the same safe
// write; a link of that name is replaced, never written through. `once`: only where
// nothing of that name exists yet. Only a directory that takes no new file at all lets
// the save go on without the copy; `made` is the copy's host path when it was written.
boolean MAGICDEF_TYPE::write_copy(const char* filename, const std::string& host, const char* suffix,
                                  const char* what, const bool once, std::string& made) {
    const std::string shown = std::string(filename) + suffix;
    const std::string copy = host + suffix;
    const std::string name = quote_path(copy.substr(copy.rfind('/') + 1));
    // Kept from an earlier save: no attempt, so that the log tells of no failure.
    if (once && host_entry(copy) != HostEntry::none) return true;
    ReplaceOptions options;
    options.follow_link = false;
    options.keep_existing = once;
    const ReplaceOutcome outcome =
        replace_host_file(copy, shown.c_str(), options, loaded_bytes.data(), loaded_bytes.size());
    if (outcome.result == ReplaceResult::done) {
        made = copy;
        return true;
    }
    if (once && outcome.error == EEXIST) return true; // made meanwhile by another save
    // A directory that takes no new file can hold no copy at all, while the file itself
    // is still saved, in place. Refusing would only keep the user from saving their work
    // there; the log says that no copy was kept, and the caller tells the user.
    const bool refused_new_file =
        (outcome.error == EACCES || outcome.error == EPERM) && host_entry(copy) == HostEntry::none;
    if (refused_new_file) {
        write_log_entry("     No %s %s kept: %s", what, shown.c_str(), outcome.reason.c_str());
        if (!once) backups.no_backup = outcome.reason;
        return true;
    }
    df_set_reason("%s %s: %s", what, name.c_str(), outcome.reason.c_str());
    df_err_code = code_of(outcome.result);
    return false;
}

// The file as it was loaded, as the run's backup ("MAGIC.DEF.bak", replacing an older one)
// and, the first time the file is ever replaced, as the copy that stays ("MAGIC.DEF.orig",
// never replaced): two runs that each save would otherwise leave the file as shipped
// nowhere.
boolean MAGICDEF_TYPE::write_backup(const char* filename, const std::string& host) {
    const std::string shown = std::string(filename) + ".bak";
    const std::string backup = host + ".bak";
    const std::string name = quote_path(backup.substr(backup.rfind('/') + 1));
    // A backup that is another name of the file itself would be overwritten with it.
    HostFileId file_id, backup_id;
    const bool same_file =
        host_file_id(host, &file_id) && host_file_id(backup, &backup_id) && file_id == backup_id;
    if (!loaded_whole || same_file) {
        df_set_reason("backup %s: %s", name.c_str(),
                      same_file ? "another name of the file itself"
                                : "file too large to keep a copy");
        write_log_entry("     Failed to write file %s: %s", shown.c_str(), df_error_reason());
        df_err_code = DF_WRITE_FAILED;
        return false;
    }
    if (!write_copy(filename, host, ".bak", "backup", false, backups.backup)) return false;
    if (!write_copy(filename, host, ".orig", "original", true, backups.original)) return false;
    backup_due = false;
    return true;
}

boolean MAGICDEF_TYPE::save(const char* filename) {
    return save_to_host(filename ? filename : "", host_path(filename ? filename : ""));
}

boolean MAGICDEF_TYPE::save_to_host(const char* shown, const std::string& host) {
    // The whole file is built first, so that nothing touches the disk for a table that
    // cannot be written.
    std::vector<uint8_t> image;
    if (!save_image(image)) {
        write_log_entry("     Failed to write file %s: %s", shown, df_error_reason());
        return false;
    }
    return save_bytes_to_host(shown, host, image);
}

boolean MAGICDEF_TYPE::save_bytes(const char* filename, const std::vector<uint8_t>& image) {
    const char* shown = filename ? filename : "";
    return save_bytes_to_host(shown, host_path(shown), image);
}

boolean MAGICDEF_TYPE::save_bytes_to_host(const char* shown, const std::string& host,
                                          const std::vector<uint8_t>& image) {
    // The first save over the loaded file keeps that file; without it nothing is written.
    // A file that refuses to be written says so first, and no backup is made for it.
    backups = MagicDefBackups{};
    if (backup_due && !host.empty() && host_real_path(host) == loaded_path) {
        backups.due = true;
        const ReplaceOutcome checked = check_replaceable(host, shown, ReplaceOptions{});
        if (checked.result != ReplaceResult::done) {
            df_set_reason("%s", checked.reason.c_str());
            df_err_code = code_of(checked.result);
            return false;
        }
        if (!write_backup(shown, host)) return false;
    }
    const ReplaceOutcome outcome =
        replace_host_file(host, shown, ReplaceOptions{}, image.data(), image.size());
    if (outcome.result != ReplaceResult::done) {
        df_set_reason("%s", outcome.reason.c_str());
        df_err_code = code_of(outcome.result);
        return false;
    }
    df_clear_reason();
    df_err_code = DF_NO_ERROR;
    return true;
}
