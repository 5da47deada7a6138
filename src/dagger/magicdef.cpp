#include "magicdef.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "df_error.h"
#include "dos.h"
#include "genutil.h"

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

// A file system that cannot sync at all (EINVAL) has nothing to wait for.
bool synced(const int fd) {
    return fsync(fd) == 0 || errno == EINVAL;
}

// Data and size on the disk before the caller relies on the new file; a stream without
// a descriptor of its own is synced through the name.
bool sync_stream(FILE* f, const std::string& host_path) {
    if (std::fflush(f) != 0) return false;
    int fd = fileno(f);
    if (fd >= 0) return synced(fd);
    fd = open(host_path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool done = synced(fd);
    close(fd);
    return done;
}

// The rename itself is durable once the directory is synced; a failure here no longer
// endangers either file, so it is not reported.
void sync_directory(const std::string& dir) {
    const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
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
        df_err_code = DF_NOT_OPEN;
        return false;
    }

    uint8_t count[count_size];
    if (std::fread(count, 1, count_size, f) != count_size) {
        std::fclose(f);
        df_err_code = DF_READ_PAST_EOF;
        return false;
    }
    // Only the low 16 bits count, as a signed number; a negative count holds no records.
    const int16_t stored_count = static_cast<int16_t>(get16(count));
    if (stored_count > MAGICDEF_SLOTS) {
        std::fclose(f);
        df_err_code = DF_TOO_MANY_RECORDS;
        return false;
    }

    for (int16_t i = 0; i < stored_count; ++i) {
        uint8_t bytes[MAGICDEF_RECORD_SIZE];
        if (std::fread(bytes, 1, sizeof bytes, f) != sizeof bytes) {
            std::fclose(f);
            destroy();
            df_err_code = DF_READ_PAST_EOF;
            return false;
        }
        records[i] = new_record("MAGICDEF_TYPE::load() - *records[] (%d)");
        decode_record(bytes, *records[i]);
    }
    // A negative count is kept, so that saving writes it back as it was read.
    num_records = stored_count;

    std::fclose(f);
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

    // The old file is replaced only by a complete new one: written beside it, synced,
    // and renamed over it. A link is followed, so that the file it names is replaced.
    std::string target = platform::resolve_dos_path(filename);
    if (target.empty()) {
        df_err_code = DF_NOT_OPEN;
        return false;
    }
    char real[PATH_MAX];
    if (realpath(target.c_str(), real) != nullptr) target = real;
    struct stat old_stat;
    const bool replacing = stat(target.c_str(), &old_stat) == 0;
    if (replacing && (!S_ISREG(old_stat.st_mode) || access(target.c_str(), W_OK) != 0)) {
        df_err_code = DF_NOT_OPEN;
        return false;
    }
    const size_t slash = target.rfind('/');
    const std::string dir = slash == std::string::npos ? "./" : target.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);

    // Exclusive creation, so that no file of someone else's is ever overwritten.
    FILE* f = nullptr;
    std::string temp;
    for (int attempt = 0; attempt < 100 && f == nullptr; ++attempt) {
        char suffix[40];
        std::snprintf(suffix, sizeof suffix, ".%ld-%d.new", static_cast<long>(getpid()), attempt);
        temp = dir + "." + base + suffix;
        f = openfile(temp.c_str(), "wbx", false);
        if (f == nullptr && errno != EEXIST) break;
    }
    if (f == nullptr) {
        df_err_code = DF_NOT_OPEN;
        return false;
    }
    const std::string temp_host = platform::resolve_dos_path(temp.c_str());

    bool written = std::fwrite(image, 1, size, f) == size;
    written = written && sync_stream(f, temp_host);
    written = (std::fclose(f) == 0) && written;
    if (written && replacing) {
        // The owner is kept where we may give it away; the permissions always.
        if (chown(temp_host.c_str(), old_stat.st_uid, old_stat.st_gid) != 0) {
        }
        written = chmod(temp_host.c_str(), old_stat.st_mode & 07777) == 0;
    }
    if (written) written = std::rename(temp_host.c_str(), target.c_str()) == 0;
    if (!written) {
        std::remove(temp_host.c_str());
        df_err_code = DF_WRITE_FAILED;
        return false;
    }
    sync_directory(dir);

    df_err_code = DF_NO_ERROR;
    return true;
}
