// Helpers of the fuzz targets: the input is written to a file in a private directory on
// a memory file system, since the loaders read files by name.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace fuzz {

inline const std::string& work_dir() {
    static const std::string dir = [] {
        std::string pattern =
            std::string(access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") + "/zq-fuzz-XXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        if (!mkdtemp(name.data())) std::abort();
        return std::string(name.data());
    }();
    return dir;
}

inline std::string path(const char* name) {
    return work_dir() + "/" + name;
}

inline std::string write_input(const char* name, const uint8_t* data, std::size_t size) {
    const std::string p = path(name);
    FILE* f = std::fopen(p.c_str(), "wb");
    if (!f) std::abort();
    if (size && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);
    return p;
}

inline std::vector<uint8_t> read_back(const std::string& p) {
    std::vector<uint8_t> bytes;
    FILE* f = std::fopen(p.c_str(), "rb");
    if (!f) return bytes;
    int c;
    while ((c = std::fgetc(f)) != EOF)
        bytes.push_back(uint8_t(c));
    std::fclose(f);
    return bytes;
}

} // namespace fuzz
