// MAGIC.DEF files for the command line's tests, built byte by byte, and loading them the
// way the subcommands do.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "interchange/table_file.h"
#include "scratch_dir.h"

namespace cli_test {

inline std::string le16(const uint16_t v) {
    return {char(v & 0xFF), char(v >> 8)};
}

inline std::string le32(const uint32_t v) {
    return le16(uint16_t(v)) + le16(uint16_t(v >> 16));
}

// One record as the file holds it; the name is padded with zeros unless `name_bytes`
// gives all 32 bytes.
struct Record {
    std::string name = "Katana of Flame";
    uint8_t magic_type = 0;
    uint8_t group = 3, subgroup = 8;
    uint16_t slots[10] = {0x0E02, 0x0004, 0xFFFF, 0xFFFF, 0xFFFF,
                          0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
    uint16_t uses = 0;
    uint32_t unknown = 0;
    uint8_t material = 9;
    std::string name_bytes; // when set, the 32 name bytes as they are

    std::string bytes() const {
        std::string s = name_bytes.empty() ? name : name_bytes;
        s.resize(32, '\0');
        s += char(magic_type);
        s += char(group);
        s += char(subgroup);
        for (const uint16_t slot : slots)
            s += le16(slot);
        s += le16(uses) + le32(unknown);
        s += char(material);
        return s;
    }
};

inline std::string file_of(const std::vector<Record>& records) {
    std::string s = le32(uint32_t(records.size()));
    for (const Record& r : records)
        s += r.bytes();
    return s;
}

// A file in a scratch directory, loaded as the subcommands load it.
class MagicDefTest : public ::testing::Test {
  protected:
    ScratchDir dir;

    std::string put(const std::string& bytes, const std::string& name = "MAGIC.DEF") {
        dir.write(name, bytes);
        return dir.file(name);
    }

    // Loads `bytes`; the test fails when they do not load.
    void load(const std::string& bytes, MagicDefFile& file) {
        std::string reason;
        ASSERT_TRUE(load_magicdef(put(bytes).c_str(), file, reason)) << reason;
    }
};

} // namespace cli_test
