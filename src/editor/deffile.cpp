// The editor's file in either form: a MAGIC.DEF, loaded and saved by the table's own
// rules, or the engine's JSON, told by content as the commands tell it, read and written
// back by the same code as theirs, in the layout it was found in.
#include <exception>
#include <string>
#include <vector>

#include "dagfile/df_error.h"
#include "foundation/genutil.h"
#include "editor/zarquel.h"

namespace {

// The table's own reason for a file it did not load, as the entry has always said it.
bool refused_by_the_table(std::string& reason) {
    reason = *df_error_reason() ? df_error_reason() : "unknown";
    return false;
}

} // namespace

bool load_deffile(const char* filename, std::string& refused_at, std::string& reason) {
    refused_at.clear();
    reason.clear();
    deffile_layout = TableLayout{};
    // One read of the file: its bytes tell the form, and are the backup whichever it is.
    FileImage image;
    if (!deffile.read_for_load(filename, image)) return refused_by_the_table(reason);
    if (!is_json_form(image.bytes.data(), image.bytes.size()))
        return deffile.load_read_bytes(filename, image) || refused_by_the_table(reason);

    MagicDefFile file;
    file.image = std::move(image);
    try {
        if (load_magicdef_image(file, reason)) {
            for (int16_t i = 0; i < file.table.num_records; ++i)
                deffile.append_record(*file.table.records[i]);
            deffile.took_file(filename, file.image);
            deffile_layout = static_cast<const TableLayout&>(file);
            return true;
        }
    } catch (const std::exception& e) {
        // The JSON library's and the strings' memory ran out; the commands say so alike.
        deffile.destroy();
        reason = e.what();
    }
    refused_at = file.refused_at;
    write_log_entry("     Could not load file %s: %s%s%s", filename, refused_at.c_str(),
                    refused_at.empty() ? "" : ": ", reason.c_str());
    df_err_code = DF_UNKNOWN_DATA;
    return false;
}

bool save_deffile(std::vector<uint8_t>& written) {
    // The whole file is built once, in its form, before anything touches the disk.
    std::string reason;
    try {
        written = table_file_bytes(deffile, deffile_layout.form, deffile_layout, reason);
    } catch (const std::exception& e) {
        // The JSON library's and the strings' memory ran out: the write failed.
        reason = e.what();
        df_set_reason("%s", reason.c_str());
        df_err_code = DF_WRITE_FAILED;
    }
    // A table that cannot be written keeps the code and reason the table gave.
    if (!reason.empty()) {
        write_log_entry("     Failed to write file %s: %s", magicdef_path, reason.c_str());
        return false;
    }
    return deffile.save_bytes(magicdef_path, written);
}
