// Small tables for the tests of diff and merge, written as words: "A B.5 C.0.7 D.0.0.1" is
// four records named A, B, C and D, B with 5 uses, C with material 7, D of magic type 1
// (an artifact); everything else as a new record has it (regular Greaves, no
// enchantments).
#pragma once

#include <cstring>
#include <sstream>
#include <string>

#include "interchange/table_file.h"

namespace cli_test {

inline void fill(MagicDefFile& file, const std::string& words,
                 const TableForm form = TableForm::magicdef) {
    file.table.destroy();
    file.form = form;
    std::istringstream in(words);
    std::string word;
    while (in >> word) {
        std::string part[4];
        std::istringstream fields(word);
        for (std::string& p : part)
            std::getline(fields, p, '.');
        const int16_t at = file.table.num_records;
        file.table.add_record(at);
        MAGICDEF_RECORD& r = *file.table.records[at];
        std::memset(r.name, 0, sizeof r.name);
        std::memcpy(r.name, part[0].data(), part[0].size());
        if (!part[1].empty()) r.uses = int16_t(std::stoi(part[1]));
        if (!part[2].empty()) r.material = uint8_t(std::stoi(part[2]));
        if (!part[3].empty()) r.magic_type = uint8_t(std::stoi(part[3]));
    }
}

// The listing's lines of the empty enchantment slots `from` to 10.
inline std::string empty_slots(const int from) {
    std::string lines;
    for (int e = from; e <= MAGICDEF_ENCHANTMENTS; ++e)
        lines += "  Enchantment " + std::to_string(e) + ": <none> (-1, -1)\n";
    return lines;
}

// The table back as words, uses, material and magic type only where they are not 0.
inline std::string words(const MAGICDEF_TYPE& table) {
    std::string out;
    for (int16_t i = 0; i < table.num_records; ++i) {
        const MAGICDEF_RECORD& r = *table.records[i];
        out += (i ? " " : "") + std::string(r.name, strnlen(r.name, MAGICDEF_NAME_SIZE));
        if (r.uses != 0 || r.material != 0 || r.magic_type != 0)
            out += "." + std::to_string(r.uses);
        if (r.material != 0 || r.magic_type != 0) out += "." + std::to_string(r.material);
        if (r.magic_type != 0) out += "." + std::to_string(r.magic_type);
    }
    return out;
}

} // namespace cli_test
