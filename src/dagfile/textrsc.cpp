// The text resource file: reading its index, extracting and converting texts, and
// rewriting it through the working copy "text.ttt" with a backup of the old file.
#include "dagfile/textrsc.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dagfile/df_endian.h"
#include "dagfile/df_error.h"
#include "foundation/cmstring.h"
#include "foundation/file_replace.h"
#include "foundation/fileutil.h"
#include "foundation/genutil.h"
#include "foundation/host_file.h"

namespace {

const char* const kWorkingCopy = "text.ttt";
constexpr unsigned short kCopyBufferSize = 64000;
constexpr int kTabWidth = 5;

// ---- Numbers and blocks -----------------------------------------------------------------

bool put_entry(FILE* file, const RSC_ENTRY& entry) {
    return le::write16(file, entry.id) && le::write32(file, entry.offset);
}

// Everything buffered reached the file and the close went well.
bool close_written(FILE* file) {
    const bool flushed = std::fflush(file) == 0 && !std::ferror(file);
    return std::fclose(file) == 0 && flushed;
}

enum class Copy { done, short_read, write_failed };

// `count` bytes from `from` in `in` to `to` in `out`, through `buffer` piece by piece, so
// that a text of any length passes.
Copy copy_span(FILE* in, const uint32_t from, FILE* out, const uint32_t to, uint32_t count,
               char* buffer) {
    if (std::fseek(in, long(from), SEEK_SET) != 0) return Copy::short_read;
    if (std::fseek(out, long(to), SEEK_SET) != 0) return Copy::write_failed;
    while (count > 0) {
        const size_t piece = count < kCopyBufferSize ? size_t(count) : size_t(kCopyBufferSize);
        if (std::fread(buffer, 1, piece, in) != piece) return Copy::short_read;
        if (std::fwrite(buffer, 1, piece, out) != piece) return Copy::write_failed;
        count -= uint32_t(piece);
    }
    return Copy::done;
}

// The whole of `in` onto the end of `out`.
bool copy_all(FILE* in, FILE* out, char* buffer) {
    for (;;) {
        const size_t got = std::fread(buffer, 1, kCopyBufferSize, in);
        if (got > 0 && std::fwrite(buffer, 1, got, out) != got) return false;
        if (got < kCopyBufferSize) return !std::ferror(in);
    }
}

// ---- Names --------------------------------------------------------------------------------

// Whether two DOS names lead to one file: the same host path, or the same file through a
// link or another spelling.
bool same_file(const char* a, const char* b) {
    const std::string host_a = host_path(a);
    const std::string host_b = host_path(b);
    if (host_a.empty() || host_b.empty()) return false;
    if (host_a == host_b) return true;
    HostFileId id_a, id_b;
    return host_file_id(host_a, &id_a) && host_file_id(host_b, &id_b) && id_a == id_b;
}

// The working copy is written while the resource file is read: they must be two files.
bool is_working_copy(const char* filename) {
    if (!same_file(filename, kWorkingCopy)) return false;
    write_log_entry("Will not rebuild '%s' in its own working copy '%s'", filename, kWorkingCopy);
    return true;
}

void remove_dos_file(const char* dos_path) {
    const std::string host = host_path(dos_path);
    if (!host.empty()) std::remove(host.c_str());
}

// ---- Replacing the file -------------------------------------------------------------------

// A plain copy of `filename` to `backup`. A copy that breaks off is removed again, so that
// no cut-off file passes for the backup.
bool make_backup(const char* filename, const char* backup, char* buffer) {
    if (same_file(filename, backup)) {
        write_log_entry("The backup '%s' would be '%s' itself", backup, filename);
        return false;
    }
    FILE* in = openfile(filename, "rb", false);
    if (!in) return false;
    FILE* out = openfile(backup, "wb", false);
    if (!out) {
        std::fclose(in);
        return false;
    }
    bool copied = copy_all(in, out, buffer);
    std::fclose(in);
    copied = close_written(out) && copied;
    if (!copied) {
        write_log_entry("     Backup of '%s' to '%s' broke off", filename, backup);
        const std::string host = host_path(backup);
        struct stat st;
        if (::stat(host.c_str(), &st) == 0 && S_ISREG(st.st_mode)) std::remove(host.c_str());
        return false;
    }
    write_log_entry("Copied '%s' to the backup '%s'", filename, backup);
    return true;
}

bool ask_on_console(const char* question) {
    return console_yes_no(question) != 0;
}
rsc_backup_question backup_question = ask_on_console;

bool user_goes_on() {
    return backup_question("Warning: Couldn't create backup of file, Continue [Y/N]?");
}

// The working copy in place of `filename`, which must exist: copied to a new file beside
// the old one and renamed over it, so that the old file stays whole until the new one is
// complete.
bool put_in_place(const char* filename, char* buffer) {
    FILE* in = openfile(kWorkingCopy, "rb", false);
    if (!in) return false;
    const ReplaceResult result =
        replace_file_safely(filename, true, [&](FILE* out) { return copy_all(in, out, buffer); });
    std::fclose(in);
    if (result != ReplaceResult::done) {
        write_log_entry("     Could not put '%s' in place of '%s'", kWorkingCopy, filename);
        return false;
    }
    return true;
}

// The end of add_record and del_record, once "text.ttt" holds the new file. On every
// failure the working copy stays behind and `filename` is as it was.
boolean replace_file(const char* filename, char* buffer) {
    string backup(filename);
    backup -= 3;
    backup += "bak";
    if (!make_backup(filename, backup.value(), buffer) && !user_goes_on()) {
        df_err_code = DF_NOT_OPEN;
        return false;
    }
    if (!put_in_place(filename, buffer)) {
        df_err_code = DF_NOT_OPEN;
        return false;
    }
    remove_dos_file(kWorkingCopy);
    df_err_code = DF_NO_ERROR;
    return true;
}

// What rewriting needs besides the index: the open files and the copy buffer.
struct Rewrite {
    FILE* in = nullptr;
    FILE* out = nullptr;
    char* buffer = nullptr;

    // Opens the resource file and the working copy, after checking that the index in
    // memory describes the file, and keeps the old offsets of its `count` entries.
    bool begin(const RSC_TYPE& rsc, const char* filename, const int16_t count,
               uint32_t* old_offsets);
    // Ends a rewrite that failed, with `code`.
    boolean fail(const int16_t code) {
        if (in) std::fclose(in);
        if (out) std::fclose(out);
        std::free(buffer);
        in = out = nullptr;
        buffer = nullptr;
        df_err_code = code;
        return false;
    }
    // A text copied from its old place to its new one; false (with the code set) when it
    // could not be.
    bool copy_text(const uint32_t from, const uint32_t to, const uint32_t length, const int index) {
        const Copy result = copy_span(in, from, out, to, length, buffer);
        if (result == Copy::done) return true;
        if (result == Copy::short_read) {
            write_log_entry("   Read Error @0x%08lX,  i = %d,  size=%u",
                            static_cast<unsigned long>(to), index, unsigned(length));
            fail(DF_READ_PAST_EOF);
        } else {
            write_log_entry("   Write Error @0x%08lX,  i = %d,  size=%u",
                            static_cast<unsigned long>(to), index, unsigned(length));
            fail(DF_WRITE_FAILED);
        }
        return false;
    }
    // Closes both files and puts the new one in place.
    boolean finish(const char* filename) {
        std::fclose(in);
        in = nullptr;
        const bool written = close_written(out);
        out = nullptr;
        if (!written) {
            write_log_entry("     Writing '%s' failed", kWorkingCopy);
            return fail(DF_WRITE_FAILED);
        }
        const boolean replaced = replace_file(filename, buffer);
        std::free(buffer);
        buffer = nullptr;
        return replaced;
    }
};

// ---- The index ----------------------------------------------------------------------------

int16_t held_entries(const RSC_TYPE& rsc) {
    if (rsc.num_entries < 0) return 0;
    return rsc.num_entries > RSC_SLOTS ? RSC_SLOTS : rsc.num_entries;
}

// Whether the index in memory describes a file of `file_size` bytes: its size is that of
// its entries, the texts start after it, every offset is at or after the one before, and
// the last one lies within the file. Anything else would make the copies read and write
// in the wrong places.
bool index_fits(const RSC_TYPE& rsc, const int32_t file_size, const char* filename) {
    const int16_t count = held_entries(rsc);
    if (rsc.num_entries != count || count >= RSC_ENTRY_LIMIT ||
        rsc.header_size != 2 + RSC_ENTRY_SIZE * count) {
        write_log_entry("The index of '%s' holds %d entries in %u bytes", filename,
                        int(rsc.num_entries), unsigned(rsc.header_size));
        return false;
    }
    uint32_t previous = rsc.header_size;
    for (int16_t i = 0; i < count; ++i) {
        if (rsc.entries[i].offset < previous) {
            write_log_entry("Entry %d of '%s' (text %u) starts at 0x%08lX, before 0x%08lX", int(i),
                            filename, unsigned(rsc.entries[i].id),
                            static_cast<unsigned long>(rsc.entries[i].offset),
                            static_cast<unsigned long>(previous));
            return false;
        }
        previous = rsc.entries[i].offset;
    }
    if (file_size < 0 || previous > uint32_t(file_size)) {
        write_log_entry("The texts of '%s' end at 0x%08lX, past its end (%ld bytes)", filename,
                        static_cast<unsigned long>(previous), long(file_size));
        return false;
    }
    return true;
}

bool Rewrite::begin(const RSC_TYPE& rsc, const char* filename, const int16_t count,
                    uint32_t* old_offsets) {
    if (is_working_copy(filename)) return fail(DF_NOT_OPEN);
    in = openfile(filename, "rb", false);
    if (!in) return fail(DF_NOT_OPEN);
    if (!index_fits(rsc, get_filesize(in), filename)) return fail(DF_READ_PAST_EOF);
    out = openfile(kWorkingCopy, "wb", false);
    if (!out) return fail(DF_NOT_OPEN);
    for (int16_t i = 0; i < count; ++i)
        old_offsets[i] = rsc.entries[i].offset;
    return true;
}

// The texts of entries [first, last) copied, each to its old offset moved by `shift`
// and listed under its index moved by `slot_shift`.
bool copy_texts(Rewrite& rewrite, const uint32_t* old_offsets, const int first, const int last,
                const int64_t shift, const int slot_shift) {
    for (int i = first; i < last; ++i) {
        const uint32_t length = old_offsets[i + 1] - old_offsets[i];
        const uint32_t to = uint32_t(int64_t(old_offsets[i]) + shift);
        if (!rewrite.copy_text(old_offsets[i], to, length, i + slot_shift)) return false;
    }
    return true;
}

} // namespace

void set_rsc_backup_question(rsc_backup_question ask) {
    backup_question = ask ? ask : ask_on_console;
}

RSC_TYPE::RSC_TYPE() : header_size(0), entries{}, num_entries(0) {}

boolean RSC_TYPE::read_header(const char* filename) {
    FILE* file = openfile(filename, "rb", false);
    if (!file) {
        df_err_code = DF_NOT_OPEN;
        return false;
    }
    num_entries = 0;
    const int32_t file_size = get_filesize(file);
    int16_t code = DF_NO_ERROR;
    if (!le::read16(file, header_size)) {
        write_log_entry("'%s' is too short to hold an index", filename);
        code = DF_READ_PAST_EOF;
    } else if (header_size < 2 || (header_size - 2) % RSC_ENTRY_SIZE != 0) {
        write_log_entry("The index of '%s' is %u bytes, no whole number of entries", filename,
                        unsigned(header_size));
        code = DF_READ_PAST_EOF;
    } else if ((header_size - 2) / RSC_ENTRY_SIZE >= RSC_ENTRY_LIMIT) {
        code = DF_TOO_MANY_RECORDS;
    } else if (file_size < 0 || header_size > file_size) {
        write_log_entry("The index of '%s' is %u bytes, past its end (%ld bytes)", filename,
                        unsigned(header_size), long(file_size));
        code = DF_READ_PAST_EOF;
    }
    const int16_t count = int16_t((header_size - 2) / RSC_ENTRY_SIZE);
    for (int16_t i = 0; code == DF_NO_ERROR && i < count; ++i) {
        if (!le::read16(file, entries[i].id) || !le::read32(file, entries[i].offset))
            code = DF_READ_PAST_EOF;
    }
    std::fclose(file);
    if (code == DF_NO_ERROR) {
        num_entries = count;
        if (!index_fits(*this, file_size, filename)) code = DF_READ_PAST_EOF;
    }
    if (code != DF_NO_ERROR) {
        // Half an index does not describe the file: nothing may be rewritten after it.
        num_entries = 0;
        df_err_code = code;
        return false;
    }
    df_err_code = DF_NO_ERROR;
    write_log_entry("Found %d texts in file", int(num_entries));
    return true;
}

int16_t RSC_TYPE::find_type(const uint16_t id) const {
    const int16_t count = held_entries(*this);
    for (int16_t i = 0; i < count; ++i) {
        if (entries[i].id == id) return i;
    }
    return -1;
}

char* RSC_TYPE::extract_text(const char* filename, const uint16_t id) {
    const int16_t at = find_type(id);
    if (at < 0 || at + 1 >= held_entries(*this)) {
        df_err_code = DF_BAD_POSITION;
        return nullptr;
    }
    const uint32_t start = entries[at].offset, end = entries[at + 1].offset;
    if (end < start || end - start > RSC_MAX_TEXT) {
        write_log_entry("Text %u of '%s' runs from 0x%08lX to 0x%08lX", unsigned(id), filename,
                        static_cast<unsigned long>(start), static_cast<unsigned long>(end));
        df_err_code = DF_READ_PAST_EOF;
        return nullptr;
    }
    const unsigned short length = static_cast<unsigned short>(end - start);

    FILE* file = openfile(filename, "rb", false);
    if (!file) {
        df_err_code = DF_NOT_OPEN;
        return nullptr;
    }
    char* raw = create_ptr(static_cast<unsigned short>(length + 2), nullptr);
    const bool whole =
        std::fseek(file, long(start), SEEK_SET) == 0 && std::fread(raw, 1, length, file) == length;
    std::fclose(file);
    if (!whole) {
        std::free(raw);
        df_err_code = DF_READ_PAST_EOF;
        return nullptr;
    }

    char* text = create_ptr(static_cast<unsigned short>(length + 100), nullptr);
    char* put = text;
    for (unsigned short i = 0; i < length && raw[i] != 0; ++i) {
        const unsigned char ch = static_cast<unsigned char>(raw[i]);
        if (ch == RSC_LINE_BREAK || ch == RSC_LINE_BREAK_2) {
            *put++ = '\n';
        } else if (ch != RSC_END_OF_TEXT && ch != RSC_IGNORED) {
            *put++ = raw[i];
        }
    }
    std::free(raw);
    df_err_code = DF_NO_ERROR;
    return text;
}

char* RSC_TYPE::read_textfile(const char* filename) {
    // Read as bytes, so that the length checked is the length read and the line ends are
    // ours to convert.
    FILE* file = openfile(filename, "rb", false);
    if (!file) {
        df_err_code = DF_NOT_OPEN;
        return nullptr;
    }
    const int32_t size = get_filesize(file);
    if (size > RSC_MAX_INPUT) {
        std::fclose(file);
        df_err_code = DF_INPUT_TOO_LARGE;
        return nullptr;
    }
    if (size < 0) {
        std::fclose(file);
        df_err_code = DF_READ_PAST_EOF;
        return nullptr;
    }
    char* raw = create_ptr(static_cast<unsigned short>(size + 1), nullptr);
    const bool whole = std::fread(raw, 1, size_t(size), file) == size_t(size);
    std::fclose(file);
    if (!whole) {
        std::free(raw);
        df_err_code = DF_READ_PAST_EOF;
        return nullptr;
    }

    // The converted length first: tabs make the text longer than the file.
    uint32_t length = 0;
    for (int32_t i = 0; i < size && raw[i] != 0; ++i) {
        if (raw[i] == '\r' && raw[i + 1] == '\n') ++i;
        length += raw[i] == '\t' ? kTabWidth : 1;
    }
    ++length; // the end mark
    if (length > RSC_MAX_TEXT) {
        std::free(raw);
        df_err_code = DF_INPUT_TOO_LARGE;
        return nullptr;
    }

    char* text = create_ptr(static_cast<unsigned short>(length + 1), nullptr);
    char* put = text;
    for (int32_t i = 0; i < size && raw[i] != 0; ++i) {
        if (raw[i] == '\r' || raw[i] == '\n') {
            if (raw[i] == '\r' && raw[i + 1] == '\n') ++i;
            *put++ = char(RSC_LINE_BREAK);
        } else if (raw[i] == '\t') {
            for (int blank = 0; blank < kTabWidth; ++blank)
                *put++ = ' ';
        } else {
            *put++ = raw[i];
        }
    }
    *put = char(RSC_END_OF_TEXT);
    std::free(raw);
    return text;
}

boolean RSC_TYPE::add_record(const char* filename, const uint16_t id, const char* text) {
    if (!text) {
        df_err_code = DF_NO_DATA;
        return false;
    }
    const size_t text_length = std::strlen(text);
    if (text_length > RSC_MAX_TEXT) {
        df_err_code = DF_INPUT_TOO_LARGE;
        return false;
    }
    const uint32_t new_length = uint32_t(text_length);
    const int16_t count = held_entries(*this);
    int16_t position = find_type(id);
    const bool replacing = position >= 0;
    if (replacing) {
        // The last entry marks the end of the texts and has none of its own.
        if (position + 1 >= count) {
            df_err_code = DF_BAD_POSITION;
            return false;
        }
    } else {
        // A new text goes ahead of the last two entries; an index of fewer has no place.
        position = int16_t(count - 2);
        if (position < 0) {
            df_err_code = DF_BAD_POSITION;
            return false;
        }
        // One more entry than read_header takes would make a file it cannot read back.
        if (count + 1 >= RSC_ENTRY_LIMIT) {
            df_err_code = DF_TOO_MANY_RECORDS;
            return false;
        }
    }
    Rewrite rewrite;
    uint32_t old_offsets[RSC_SLOTS];
    if (!rewrite.begin(*this, filename, count, old_offsets)) return false;
    const uint32_t growth = replacing ? 0 : RSC_ENTRY_SIZE;
    const uint32_t old_length = replacing ? old_offsets[position + 1] - old_offsets[position] : 0;
    // How far the texts after the new one move.
    const int64_t later_shift = replacing ? int64_t(new_length) - int64_t(old_length)
                                          : int64_t(growth) + int64_t(new_length);

    header_size = uint16_t(header_size + growth);
    for (int16_t i = 0; i < position; ++i)
        entries[i].offset += growth;
    if (replacing) {
        for (int16_t i = int16_t(position + 1); i < count; ++i)
            entries[i].offset = uint32_t(int64_t(entries[i].offset) + later_shift);
    } else {
        for (int16_t i = count; i > position; --i) {
            entries[i].id = entries[i - 1].id;
            entries[i].offset = uint32_t(int64_t(old_offsets[i - 1]) + later_shift);
        }
        entries[position].id = id;
        entries[position].offset = old_offsets[position] + growth;
        ++num_entries;
    }

    bool written = le::write16(rewrite.out, header_size);
    for (int16_t i = 0; written && i < num_entries; ++i)
        written = put_entry(rewrite.out, entries[i]);
    if (!written) return rewrite.fail(DF_WRITE_FAILED);

    rewrite.buffer = create_ptr(kCopyBufferSize, nullptr);
    if (!copy_texts(rewrite, old_offsets, 0, position, growth, 0)) return false;
    const uint32_t at = entries[position].offset;
    if (std::fseek(rewrite.out, long(at), SEEK_SET) != 0 ||
        std::fwrite(text, 1, new_length, rewrite.out) != new_length) {
        write_log_entry("   Write Error @0x%08lX,  i = %d,  size=%u",
                        static_cast<unsigned long>(at), int(position), unsigned(new_length));
        return rewrite.fail(DF_WRITE_FAILED);
    }
    // The texts after the new one, up to the last entry: a replaced text's own old text is
    // passed over, an added one pushes the rest one slot down.
    const int first_after = replacing ? position + 1 : position;
    if (!copy_texts(rewrite, old_offsets, first_after, count - 1, later_shift, replacing ? 0 : 1))
        return false;
    return rewrite.finish(filename);
}

boolean RSC_TYPE::del_record(const char* filename, const uint16_t id) {
    const int16_t count = held_entries(*this);
    const int16_t position = find_type(id);
    // The last entry marks the end of the texts; without it the file would have none.
    if (position < 0 || position + 1 >= count) {
        df_err_code = DF_BAD_POSITION;
        return false;
    }
    Rewrite rewrite;
    uint32_t old_offsets[RSC_SLOTS];
    if (!rewrite.begin(*this, filename, count, old_offsets)) return false;
    const uint32_t deleted = old_offsets[position + 1] - old_offsets[position];
    const int64_t before_shift = -RSC_ENTRY_SIZE;
    const int64_t after_shift = -int64_t(RSC_ENTRY_SIZE) - int64_t(deleted);

    bool written = le::write16(rewrite.out, uint16_t(header_size - RSC_ENTRY_SIZE));
    for (int16_t i = 0; written && i < count; ++i) {
        if (i == position) continue;
        const int64_t shift = i < position ? before_shift : after_shift;
        written = put_entry(rewrite.out,
                            RSC_ENTRY{entries[i].id, uint32_t(int64_t(entries[i].offset) + shift)});
    }
    if (!written) return rewrite.fail(DF_WRITE_FAILED);

    rewrite.buffer = create_ptr(kCopyBufferSize, nullptr);
    if (!copy_texts(rewrite, old_offsets, 0, position, before_shift, 0)) return false;
    if (!copy_texts(rewrite, old_offsets, position + 1, count - 1, after_shift, -1)) return false;
    return rewrite.finish(filename);
}
