// Writes a sample MAGIC.DEF from the built-in tables: every artifact with its power, a few
// regular items of several types, materials and enchantments, and two records the tables
// do not know (an item type and an enchantment), so that the editor shows every case.
//
//   gen_magicdef OUTPUT [RECORDS]
//
// With RECORDS (up to 255, what adding records can reach) the regular items are repeated, numbered,
// until the file has that many records: a file of the size the game's own has, for measuring.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dagfile/dagfile.h"

namespace {

struct Enchantment {
    int16_t type, subtype;
};

struct Sample {
    const char* name;
    uint8_t magic_type;
    int8_t group, subgroup;
    uint8_t material;
    int16_t uses;
    uint32_t unknown;
    Enchantment enchantments[4]; // the rest stay empty
    bool known;                  // false for the records made to be unknown to the tables
};

constexpr Enchantment none = {-1, -1};

const Sample samples[] = {
    {"Katana of Flame", 0, 3, 8, 9, 0, 0, {{2, 14}, {4, 0}, none, none}, true},
    {"Cuirass of Warding", 0, 2, 0, 5, 0, 0, {{1, 12}, {12, -1}, none, none}, true},
    {"Greaves of the Wandering Pilgrim", 0, 2, 2, 1, 0, 0, {{13, 1}, {7, 0}, none, none}, true},
    {"Ring of Mending", 0, 25, 2, 0, 0, 0, {{5, 0}, {0, 64}, none, none}, true},
    {"Amulet of the Full Moon", 0, 25, 0, 0, 0, 0, {{3, 6}, {10, 22}, none, none}, true},
    {"Stormbow", 0, 3, 17, 3, 0, 0, {{2, 8}, {11, -1}, none, none}, true},
    {"Cloak of Shadows", 0, 6, 13, 0, 0, 0, {{0, 6}, {14, 5}, {16, 0}, none}, true},
    {"Shield of the Lord", 0, 2, 8, 7, 0, 0, {{9, -1}, {15, 31}, none, none}, true},
    {"Blood Axe", 0, 3, 14, 8, 0, 0, {{6, 1}, {22, 0}, none, none}, true},
    {"Wand of Return", 0, 25, 7, 0, 20, 0, {{0, 94}, {8, -1}, none, none}, true},
    {"Elven Dagger", 0, 3, 0, 3, 0, 0, {none, none, none, none}, true},
    {"Mystery Trinket", 2, 40, 3, 0, 5, 0x80000001, {{0, 5}, none, none, none}, false},
    {"Cursed Bracer", 0, 25, 1, 4, 0, 0, {{21, 3}, {21, 0}, none, none}, false},
};

void fill(MAGICDEF_RECORD& record, const Sample& sample) {
    std::memset(record.name, 0, sizeof record.name);
    std::memcpy(record.name, sample.name, std::min(std::strlen(sample.name), sizeof record.name));
    record.magic_type = sample.magic_type;
    record.item_group = sample.group;
    record.item_subgroup = sample.subgroup;
    record.material = sample.material;
    record.uses = sample.uses;
    record.unknown = sample.unknown;
    for (int i = 0; i < MAGICDEF_ENCHANTMENTS; ++i) {
        const Enchantment e = i < 4 ? sample.enchantments[i] : none;
        record.enchantments[i] = magicdef_pair_to_slot(enchantment_pair(e.type, e.subtype));
    }
}

// Every record meant to be known must name rows that exist, so that a change to the
// tables cannot quietly turn the sample into nonsense.
bool known_to_tables(const Sample& sample) {
    if (find_item(sample.group, sample.subgroup) < 0) return false;
    for (const Enchantment& e : sample.enchantments)
        if (find_enchantment(enchantment_pair(e.type, e.subtype)) < 0) return false;
    return true;
}

} // namespace

int main(int argc, char** argv) {
    const int wanted = argc == 3 ? std::atoi(argv[2]) : 0;
    if ((argc != 2 && argc != 3) || (argc == 3 && (wanted < 1 || wanted >= MAGICDEF_SLOTS))) {
        std::fprintf(stderr, "usage: gen_magicdef OUTPUT [RECORDS]\n");
        return 2;
    }
    MAGICDEF_TYPE table;

    // The artifacts, each with the power of the same number.
    for (int8_t artifact = 0; artifact <= 22; ++artifact) {
        const int16_t item = find_item(5, artifact);
        const int16_t power = find_enchantment(enchantment_pair(-1, artifact));
        if (item < 0 || power < 0 || !table.add_record(table.num_records)) {
            std::fprintf(stderr, "gen_magicdef: artifact %d has no row\n", artifact);
            return 1;
        }
        Sample sample = {item_types[item].name,
                         1,
                         5,
                         artifact,
                         0,
                         0,
                         0,
                         {{-1, artifact}, none, none, none},
                         true};
        fill(*table.records[table.num_records - 1], sample);
    }

    for (const Sample& sample : samples) {
        if (sample.known && !known_to_tables(sample)) {
            std::fprintf(stderr, "gen_magicdef: \"%s\" names no row of the tables\n", sample.name);
            return 1;
        }
        if (!table.add_record(table.num_records)) {
            std::fprintf(stderr, "gen_magicdef: %s\n", df_err_msg[df_err_code]);
            return 1;
        }
        fill(*table.records[table.num_records - 1], sample);
    }

    // More of the known regular items, numbered, up to the count asked for.
    for (int round = 2, i = 0; table.num_records < wanted; ++i) {
        const Sample& sample = samples[i % std::size(samples)];
        if (i > 0 && i % int(std::size(samples)) == 0) ++round;
        if (!sample.known) continue;
        if (!table.add_record(table.num_records)) {
            std::fprintf(stderr, "gen_magicdef: %s\n", df_err_msg[df_err_code]);
            return 1;
        }
        Sample copy = sample;
        const std::string name = std::string(sample.name) + " " + std::to_string(round);
        copy.name = name.c_str();
        fill(*table.records[table.num_records - 1], copy);
    }
    if (table.num_records > wanted && wanted > 0) {
        std::fprintf(stderr, "gen_magicdef: the sample alone has %d records\n", table.num_records);
        return 1;
    }

    if (!table.save(argv[1])) {
        std::fprintf(stderr, "gen_magicdef: %s: %s\n", argv[1], df_err_msg[df_err_code]);
        return 1;
    }
    std::printf("%s: %d records\n", argv[1], table.num_records);
    return 0;
}
