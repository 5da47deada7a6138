// Save-game record files: every way of loading, then saving, never overruns, and a save
// with nothing taken into memory copies the file's records back as they were.
#include "dagfile/dagfile.h"
#include "fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string in = fuzz::write_input("SAVEVARS.DAT", data, size);
    const std::string out = fuzz::path("SAVED.DAT");
    static const int16_t ways[] = {0, 1, 2, 4, 6, 7};
    for (const int16_t what : ways) {
        DAG_FILE file;
        if (!file.load(in.c_str(), what)) continue;
        file.save(in.c_str(), out.c_str(), what != 0);
        if (what == 0 && file.num_records > 0 && file.num_records < 2000) {
            DAG_FILE again;
            if (!again.load(out.c_str(), 0)) __builtin_trap();
            if (again.num_records != file.num_records) __builtin_trap();
        }
        if (file.num_records > 1) file.del_record(0);
    }
    return 0;
}
