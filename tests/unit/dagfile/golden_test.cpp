// Every row of the built-in tables, every colour set and every frame character, held
// against tables.txt beside this file, which was written from the tables' definitions and
// not from our code. A sample of rows would miss a slip in any row it does not name.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "dagfile/dagfile.h"
#include "platform/machine/cp437.h"
#include "toolkit/base/screen.h"

namespace {

// The fixture's sections: the lines under each "[name] ..." header, comments left out.
std::map<std::string, std::vector<std::string>> load_fixture() {
    std::map<std::string, std::vector<std::string>> sections;
    std::ifstream in(ZARQUEL_SOURCE_DIR "/tests/unit/dagfile/tables.txt");
    std::string line;
    std::vector<std::string>* current = nullptr;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        if (line[0] == '[') {
            current = &sections[line.substr(1, line.find(']') - 1)];
        } else if (current) {
            current->push_back(line);
        }
    }
    return sections;
}

const std::map<std::string, std::vector<std::string>>& fixture() {
    static const auto sections = load_fixture();
    return sections;
}

std::string quoted(const char* name) {
    return name ? "\"" + std::string(name) + "\"" : "-";
}

std::string hex(unsigned value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "%0*X", digits, value);
    return text;
}

template <typename... Fields> std::string row(const Fields&... fields) {
    std::string line;
    ((line += (line.empty() ? "" : "\t") + std::string(fields)), ...);
    return line;
}

std::string num(long value) {
    return std::to_string(value);
}

// The table as lines in the fixture's form, compared line by line so that a failure
// names the row and both versions of it.
void expect_rows(const std::string& table, const std::vector<std::string>& built) {
    const auto found = fixture().find(table);
    ASSERT_NE(found, fixture().end()) << "no section [" << table << "] in tables.txt";
    const std::vector<std::string>& golden = found->second;
    EXPECT_EQ(built.size(), golden.size()) << table << ": number of rows, end row included";
    for (std::size_t i = 0; i < built.size() && i < golden.size(); ++i)
        EXPECT_EQ(built[i], golden[i]) << table << " row " << i;
}

TEST(GoldenTables, ItemTypes) {
    std::vector<std::string> built;
    for (const ITEM_TYPE_ROW& r : item_types)
        built.push_back(row(num(r.group), num(r.subgroup), num(r.value), quoted(r.name)));
    expect_rows("item_types", built);
}

TEST(GoldenTables, Enchantments) {
    std::vector<std::string> built;
    for (const ENCHANT_TYPE_ROW& r : enchant_types)
        built.push_back(row(num(r.type), num(r.subtype), num(r.cost), quoted(r.name)));
    expect_rows("enchant_types", built);
}

TEST(GoldenTables, Pictures) {
    std::vector<std::string> built;
    for (const PICTURE_TYPE_ROW& r : picture_types)
        built.push_back(row("0x" + hex(r.code, 4), quoted(r.name)));
    expect_rows("picture_types", built);
}

TEST(GoldenTables, Souls) {
    std::vector<std::string> built;
    for (const SOUL_ROW& r : souls)
        built.push_back(row(num(r.code), num(r.value), quoted(r.name)));
    expect_rows("souls", built);
}

TEST(GoldenTables, MaterialMultipliers) {
    for (const auto& [table, rows, count] :
         {std::tuple{"armor_mult", armor_mult, ARMOR_MULT_END + 1},
          std::tuple{"weapon_mult", weapon_mult, WEAPON_MULT_END + 1}}) {
        std::vector<std::string> built;
        for (int i = 0; i < count; ++i)
            built.push_back(
                row(num(rows[i].material), num(rows[i].sub_material), num(rows[i].multiplier)));
        expect_rows(table, built);
    }
}

TEST(GoldenTables, ColourSets) {
    const std::map<std::string, const COLOR_TYPE*> sets = {
        {"gray_colors", &gray_colors},         {"blue_colors", &blue_colors},
        {"cyan_colors", &cyan_colors},         {"red_colors", &red_colors},
        {"inv_colors", &inv_colors},           {"mono_colors", &mono_colors},
        {"err_colors", &err_colors},           {"msg_colors", &msg_colors},
        {"grph_colors", &grph_colors},         {"def_colors", &def_colors},
        {"altdef_colors", &altdef_colors},     {"button_colors", &button_colors},
        {"altbut_colors", &altbut_colors},     {"label_colors", &label_colors},
        {"altlabel_colors", &altlabel_colors}, {"text_colors", &text_colors},
        {"alttext_colors", &alttext_colors},   {"list_colors", &list_colors},
        {"draglist_colors", &draglist_colors},
    };
    const auto found = fixture().find("colors");
    ASSERT_NE(found, fixture().end());
    // Every set the toolkit has is in the fixture, and only those.
    ASSERT_EQ(found->second.size(), sets.size());
    for (const std::string& line : found->second) {
        const std::string name = line.substr(0, line.find('\t'));
        const auto set = sets.find(name);
        ASSERT_NE(set, sets.end()) << name;
        std::string built = name;
        for (uint8_t byte : set->second->color)
            built += "\t" + hex(byte, 2);
        EXPECT_EQ(built, line);
    }
}

// The codes of the three frame sets and the glyph each one shows on the terminal.
TEST(GoldenTables, FrameCharacters) {
    std::vector<std::string> built;
    for (int set = 0; set < 3; ++set) {
        for (int position = 0; position < 10; ++position) {
            const uint8_t code = line_chars[set][position];
            char glyph[4] = {};
            platform::cp437_to_utf8(code, glyph);
            built.push_back(row(num(set), num(position), hex(code, 2), quoted(glyph)));
        }
    }
    expect_rows("line_chars", built);
}

} // namespace
