// Text resource files: any index is read or refused without overrunning, and every text
// it lists extracts; the same bytes as a plain text file convert without overrunning.
#include <cstdlib>

#include "dagfile/dagfile.h"
#include "fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string in = fuzz::write_input("TEXT.RSC", data, size);
    static RSC_TYPE rsc; // 2000 slots: too large to build on every input
    if (rsc.read_header(in.c_str())) {
        if (rsc.num_entries < 0 || rsc.num_entries > 1998) __builtin_trap();
        for (int i = 0; i < rsc.num_entries; ++i)
            std::free(rsc.extract_text(in.c_str(), rsc.entries[i].id));
    }
    std::free(rsc.read_textfile(in.c_str()));
    return 0;
}
