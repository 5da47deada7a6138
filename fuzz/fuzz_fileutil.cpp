// The file helpers' loaders: text files, palettes, fonts, shade tables and the word and
// line readers, on any bytes.
#include <cstdlib>

#include "foundation/fileutil.h"
#include "fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    // read_file and read_textfile end the program on files over 65000 bytes, by design.
    if (size > 65000) return 0;
    const std::string in = fuzz::write_input("INPUT.DAT", data, size);
    std::free(read_textfile(in.c_str()));
    std::free(read_file(in.c_str()));
    unsigned char* palette = nullptr;
    load_pal(in.c_str(), &palette);
    std::free(palette);
    unsigned char* font = nullptr;
    load_font(in.c_str(), &font);
    std::free(font);
    const short levels = size ? short(data[0] % 8) : 0;
    unsigned char* table =
        static_cast<unsigned char*>(std::calloc(std::size_t(levels) * 256 + 1, 1));
    load_shadetable(in.c_str(), table, levels);
    std::free(table);
    if (FILE* f = std::fopen(in.c_str(), "rb")) {
        char buffer[9];
        for (int i = 0; i < 64; ++i) {
            const short code = (i & 1) ? read_word(f, buffer, 8) : read_eol(f, buffer, 8);
            if (code == 1) break;
        }
        std::fclose(f);
    }
    return 0;
}
