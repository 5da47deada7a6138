// The reference tables: their sizes and end rows, the rows that callers single out, and
// the two lookups with what they write to the log.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "dagfile/dagfile.h"
#include "scratch_dir.h"

namespace {

// The first row at which each table's end mark stands, found by scanning as the lookups do.
template <typename Row, typename IsEnd> int first_end(const Row* rows, int limit, IsEnd is_end) {
    // Returns the index of the first row the predicate accepts, or -1 if none does within the
    // limit. Callers pass the table's end constant plus one, so the end row itself is still
    // scanned. A result equal to the expected index also proves that no earlier row looks like an
    // end.
    for (int i = 0; i < limit; ++i)
        if (is_end(rows[i])) return i;
    return -1;
}

// The row numbers are written out rather than taken from the constants, so a row added or lost
// anywhere in a table moves its end mark and fails here.
TEST(TablesTest, EachTableEndsWithItsEndRowAfterAllItsRows) {
    // A group of -1 is enough to mark the end of the items. A subgroup of -1 would not do, because
    // ordinary rows such as 112 and 113 have one.
    EXPECT_EQ(first_end(item_types, ITEM_TYPES_END + 1,
                        [](const ITEM_TYPE_ROW& r) { return r.group == -1; }),
              292);
    EXPECT_EQ(item_types[292].subgroup, -1);
    EXPECT_EQ(item_types[292].value, 0);
    EXPECT_STREQ(item_types[292].name, "Unknown");

    // Pictures end at a null name, not at a special code, so a loop over them has to test the name
    // before using it.
    EXPECT_EQ(first_end(picture_types, PICTURE_TYPES_END + 1,
                        [](const PICTURE_TYPE_ROW& r) { return r.name == nullptr; }),
              293);
    EXPECT_EQ(picture_types[293].code, 0xFFFF);

    // Both fields have to be -1. Rows 325 to 347 include ordinary enchantments of type -1, and row
    // 202 has a subtype of -1, so testing either field alone would stop too early.
    EXPECT_EQ(first_end(enchant_types, ENCHANT_TYPES_END + 1,
                        [](const ENCHANT_TYPE_ROW& r) { return r.type == -1 && r.subtype == -1; }),
              348);
    EXPECT_EQ(enchant_types[348].cost, -1);
    EXPECT_STREQ(enchant_types[348].name, "<none>");

    EXPECT_EQ(first_end(souls, SOULS_END + 1, [](const SOUL_ROW& r) { return r.name == nullptr; }),
              41);
    EXPECT_EQ(souls[41].code, -1);
    EXPECT_EQ(souls[41].value, -1);

    // All three fields are tested because a sub_material of -1 also stands in ordinary rows, for
    // instance armor_mult[3] with its multiplier of 6.
    const auto mult_end = [](const MATERIAL_MULT_ROW& r) {
        return r.material == -1 && r.sub_material == -1 && r.multiplier == -1;
    };
    EXPECT_EQ(first_end(armor_mult, ARMOR_MULT_END + 1, mult_end), 12);
    EXPECT_EQ(first_end(weapon_mult, WEAPON_MULT_END + 1, mult_end), 10);
}

// The null check is an ASSERT because the next line reads the first character of the name.
// Pictures are checked for null alone, which is what their end mark depends on.
TEST(TablesTest, EveryRowBeforeTheEndHasAName) {
    for (int i = 0; i < ITEM_TYPES_END; ++i) {
        ASSERT_NE(item_types[i].name, nullptr) << i;
        EXPECT_NE(item_types[i].name[0], 0) << i;
    }
    for (int i = 0; i < ENCHANT_TYPES_END; ++i) {
        ASSERT_NE(enchant_types[i].name, nullptr) << i;
        EXPECT_NE(enchant_types[i].name[0], 0) << i;
    }
    for (int i = 0; i < PICTURE_TYPES_END; ++i)
        ASSERT_NE(picture_types[i].name, nullptr) << i;
}

// An expected row together with its place in item_types. The index ties the values to a position,
// so two swapped rows fail even though both still exist.
struct ItemRow {
    int index;
    int group, subgroup, value;
    const char* name;
};

// Names are the game's own, odd spellings and trailing blanks included.
TEST(TablesTest, ItemRowsKeepTheGamesNamesAndValues) {
    const ItemRow rows[] = {
        {0, 0, 0, 10, "Indulcet"},
        {15, 2, 0, 100, "Cuirass"},
        {34, 3, 8, 25, "Katana"},
        {69, 5, 23, 10, "Tavrins Blade"},
        {75, 6, 5, 10, "Eodoric "},
        {100, 6, 20, 10, "Long Shirt +  closed top"},
        {110, 6, 40, 10, "Champion Straps"},
        {112, 7, -1, 10, "Random Book"},
        {113, 8, -1, 10, "Unknown"},
        {170, 14, 0, 10, "Ruby"},
        {184, 15, 6, 10, "Pine Branch  "},
        {253, 21, 9, 100, "Gold"},
        {283, 27, 1, 5000, "Soul Trap"},
        {284, 27, 2, 0, "Letter of Credit"},
        {291, 28, 0, 0, "Gold"},
    };
    // The index is printed with each failure, since the values alone would not tell which row is
    // wrong: "Gold", for example, stands at both 253 and 291.
    for (const ItemRow& r : rows) {
        const ITEM_TYPE_ROW& row = item_types[r.index];
        EXPECT_EQ(row.group, r.group) << r.index;
        EXPECT_EQ(row.subgroup, r.subgroup) << r.index;
        EXPECT_EQ(row.value, r.value) << r.index;
        EXPECT_STREQ(row.name, r.name) << r.index;
    }
}

// The same idea for enchant_types: the expected fields and the row where they must stand. Rows 283
// and 290 share the pair (15, 11), so their order decides which one a lookup returns.
struct EnchantRow {
    int index;
    int type, subtype, cost;
    const char* name;
};

TEST(TablesTest, EnchantmentRowsKeepTheGamesNamesAndCosts) {
    const EnchantRow rows[] = {
        {0, 0, 4, 3300, "Cast Used: Levitate"},
        {40, 0, 47, 20000, "Cast Used: Spell Absorb?"},
        {59, 0, 94, 4800, "Cast Used: Recall"},
        {74, 1, 19, 17400, "Cast Held: Wizard Lock"},
        {75, 1, 18, 9000, "Cast Held: Open"},
        {100, 1, 47, 20000, "Cast Used: Spell Absorb?"},
        {160, 2, 47, 20000, "Cast Used: Spell Absorb?"},
        {179, 2, 94, 4800, "Cast Strikes: Recall"},
        {180, 3, 0, 5000, "Extra Spell Points - Winter"},
        {202, 8, -1, 9000, "Repair Objects"},
        {283, 15, 11, 5000, "Soul Bound: Slaughterfish"},
        {290, 15, 11, 5000, "Soul Bound: Zombie"},
        {294, 17, 1, 0, "User Takes Dmg - in Sunlight"},
        {295, 17, 1, 0, "User Takes Dmg - Holy Places"},
        {306, 23, -1, 0, "Extra Weight "},
        {314, 26, 0, 100000, "Increase Persaonalilty?"},
        {324, 26, 21, 100000, "Open any lock ???"},
        {325, -1, 0, 10000, "Masque of Clavicus"},
        {347, -1, 22, 10000, "Ebony Blade"},
    };
    for (const EnchantRow& r : rows) {
        const ENCHANT_TYPE_ROW& row = enchant_types[r.index];
        EXPECT_EQ(row.type, r.type) << r.index;
        EXPECT_EQ(row.subtype, r.subtype) << r.index;
        EXPECT_EQ(row.cost, r.cost) << r.index;
        EXPECT_STREQ(row.name, r.name) << r.index;
    }
}

// The three spell blocks list the same spells with the same subtypes and costs.
TEST(TablesTest, SpellBlocksShareSubtypesAndCosts) {
    // Indexed by block number, which is also the type of the rows in that block: 0, 1 and 2.
    const char* prefixes[] = {"Cast Used: ", "Cast Held: ", "Cast Strikes: "};
    for (int i = 0; i < 60; ++i) {
        // Skips the 11 characters of the prefix, so "Cast Used: Levitate" leaves "Levitate". Block
        // 0 is then compared with prefix plus remainder, which fails if a row of the first block
        // does not start with that prefix.
        const char* spell = enchant_types[i].name + std::strlen("Cast Used: ");
        for (int block = 0; block < 3; ++block) {
            // Spell i of a block stands 60 rows after the same spell in the block before. With i =
            // 40 the three rows are 40, 100 and 160.
            const ENCHANT_TYPE_ROW& row = enchant_types[60 * block + i];
            EXPECT_EQ(row.type, block) << i;
            EXPECT_EQ(row.subtype, enchant_types[i].subtype) << i;
            EXPECT_EQ(row.cost, enchant_types[i].cost) << i;
            // The spell with subtype 47 is the exception: it reads "Cast Used" in all three
            // blocks, so rows 100 and 160 do not get the prefix of their own block.
            const std::string expected = row.subtype == 47 ? "Cast Used: Spell Absorb?"
                                                           : prefixes[block] + std::string(spell);
            EXPECT_EQ(row.name, expected) << i;
        }
    }
}

// The bound-soul enchantments carry the souls' codes and values, in the souls' order.
TEST(TablesTest, SoulBoundRowsFollowTheSouls) {
    // Soul i belongs to enchantment row 250 + i, so the last soul, number 40, lands on row 290,
    // "Soul Bound: Zombie".
    constexpr int first_soul_row = 250;
    for (int i = 0; i < SOULS_END; ++i) {
        const ENCHANT_TYPE_ROW& row = enchant_types[first_soul_row + i];
        EXPECT_EQ(row.type, 15) << i;
        EXPECT_EQ(row.subtype, souls[i].code) << i;
        EXPECT_EQ(row.cost, souls[i].value) << i;
    }
    // Names are checked singly, outside the loop, because they need not agree between the tables:
    // soul 5 is "Daedroth, or Lesser Daedra", while its enchantment says just "Daedroth".
    EXPECT_STREQ(souls[0].name, "Ancient Lich");
    EXPECT_STREQ(souls[5].name, "Daedroth, or Lesser Daedra");
    EXPECT_STREQ(enchant_types[first_soul_row + 5].name, "Soul Bound: Daedroth");
    EXPECT_STREQ(souls[40].name, "Zombie");
}

TEST(TablesTest, PictureCodesRepeatAndTheFirstRowCounts) {
    // Walks up to the null name and returns the first row with the code, or -1. The end row's own
    // code is therefore not compared.
    const auto first_with = [](uint16_t code) {
        for (int i = 0; picture_types[i].name != nullptr; ++i)
            if (picture_types[i].code == code) return i;
        return -1;
    };
    // Code 0x6888 stands at row 99 and again at row 292 under another name, so a search from the
    // front gives the deed and not the map.
    EXPECT_EQ(first_with(0x6888), 99);
    EXPECT_STREQ(picture_types[99].name, "Deed to Townhouse");
    EXPECT_STREQ(picture_types[292].name, "Map");
    EXPECT_EQ(picture_types[292].code, 0x6888);
    EXPECT_EQ(first_with(0x7F00), 0);
    EXPECT_STREQ(picture_types[89].name, "Backpack");
    EXPECT_EQ(first_with(0x7F2F), 38); // "Wraith essence", before "Lich dust" of the same code
    EXPECT_EQ(first_with(0xBE01), 286);
    EXPECT_EQ(first_with(0x1234), -1);
}

TEST(TablesTest, MaterialMultipliers) {
    EXPECT_EQ(armor_mult[0].material, 0);
    EXPECT_EQ(armor_mult[2].sub_material, 2);
    EXPECT_EQ(armor_mult[2].multiplier, 3);
    EXPECT_EQ(armor_mult[3].sub_material, -1);
    EXPECT_EQ(armor_mult[3].multiplier, 6);
    EXPECT_EQ(weapon_mult[0].multiplier, 3);
    // From row 1 on, the multiplier doubles with each material: 3 << 1 is 6 and 3 << 9 is 1536.
    // Armor has three rows for material 0 where weapons have one, so weapon row i corresponds to
    // armor row i + 2, and the last pair is 9 and 11.
    for (int i = 1; i < WEAPON_MULT_END; ++i) {
        EXPECT_EQ(weapon_mult[i].material, i);
        EXPECT_EQ(weapon_mult[i].sub_material, -1);
        EXPECT_EQ(weapon_mult[i].multiplier, 3 << i) << i;
        EXPECT_EQ(armor_mult[i + 2].material, i) << i;
        EXPECT_EQ(armor_mult[i + 2].multiplier, weapon_mult[i].multiplier) << i;
    }
}

// The lookups log what they do not find; a log in a scratch directory shows it.
class LookupTest : public ::testing::Test {
  protected:
    // The directory is entered first because the log is opened by a relative name and has to land
    // inside it. Without an open log the tests would have nothing to read, hence the ASSERT.
    void SetUp() override {
        dir.enter();
        open_log_file("lookup.log");
        ASSERT_TRUE(log_file_open);
    }
    // Undoes SetUp in reverse: the log is closed before its directory is left.
    void TearDown() override {
        close_log_file();
        dir.leave();
    }
    // The log's lines after the opening one, without their time stamps.
    std::string logged() {
        // Reads the file while the log is still open, so this relies on a line having reached the
        // file by the time the logging call returns.
        const std::string all = read_whole_file(dir.file("lookup.log"));
        std::string out;
        // Starting at the first newline skips the opening line. The loop ends when a newline is
        // the last character or when no further one is found.
        size_t pos = all.find('\n');
        while (pos != std::string::npos && pos + 1 < all.size()) {
            const size_t end = all.find('\n', pos + 1);
            const std::string line = all.substr(pos + 1, end - pos - 1);
            // Cuts after the first " - ", so a later one inside the message would survive. A
            // message such as "Unknown Item: -1 / 0" is not cut, as its minus sign has no blank
            // after it. A line without the separator is kept whole.
            const size_t dash = line.find(" - ");
            out += (dash == std::string::npos ? line : line.substr(dash + 3)) + "\n";
            pos = end;
        }
        return out;
    }
    ScratchDir dir;
};

// The query, then the row it must give. The 16-bit types match what the lookup returns.
struct ItemCase {
    int16_t group, subgroup;
    int16_t index;
    const char* name; // null when not found
};

// A subgroup of -1 in the query takes the first row of the group whatever that row's subgroup is;
// any other value has to match exactly. When several rows match, the first in table order wins.
TEST_F(LookupTest, FindItem) {
    const ItemCase cases[] = {
        {2, 2, 17, "Greaves"},
        {3, -1, 26, "Dagger"}, // the first row of the group
        {4, -1, 45, "Random Magic Item"},
        {6, 20, 90, "Reversible Tunic"},   // the second (6, 20) is never returned
        {7, -1, 111, "Book - Ogmha Type"}, // not the row (7, -1) "Random Book"
        {8, -1, 113, "Unknown"},
        {-1, -1, 292, "Unknown"}, // the end row
        {0, 0, 0, "Indulcet"},
        {28, 0, 291, "Gold"},
        {3, 8, 34, "Katana"},
    };
    for (const ItemCase& c : cases) {
        const int16_t index = find_item(c.group, c.subgroup);
        // An ASSERT, because a wrong index of -1 would be used as a subscript on the next line.
        ASSERT_EQ(index, c.index) << c.group << "/" << c.subgroup;
        EXPECT_STREQ(item_types[index].name, c.name);
    }
    EXPECT_EQ(item_types[292].value, 0);
    // A successful lookup writes nothing, and that includes the one answered by the end row.
    EXPECT_EQ(logged(), "");
}

TEST_F(LookupTest, FindItemLogsWhatItDoesNotKnow) {
    // A -1 in a row is no wildcard for find_item: (4, 0) and (8, 0) are unknown.
    EXPECT_EQ(find_item(4, 0), -1);
    // The end row is (-1, -1), so it answers a query of (-1, -1) but not this one.
    EXPECT_EQ(find_item(-1, 0), -1);
    EXPECT_EQ(find_item(8, 0), -1);
    EXPECT_EQ(find_item(40, 3), -1);
    // The expression is -32768, the smallest 16-bit value. It shows that -1 alone is the wildcard,
    // not negative subgroups in general.
    EXPECT_EQ(find_item(0, -1 - 0x7FFF), -1);
    // Each miss gives one line, in call order, with both numbers printed as signed decimals.
    EXPECT_EQ(logged(), "Unknown Item: 4 / 0\n"
                        "Unknown Item: -1 / 0\n"
                        "Unknown Item: 8 / 0\n"
                        "Unknown Item: 40 / 3\n"
                        "Unknown Item: 0 / -32768\n");
}

struct EnchantCase {
    int16_t type, subtype;
    int16_t index;
    const char* name;
};

// Here the wildcard sits in the table instead of the query: a row subtype of -1 accepts any
// subtype asked for. The query travels as one packed number made by enchantment_pair.
TEST_F(LookupTest, FindEnchantment) {
    const EnchantCase cases[] = {
        {8, 0, 202, "Repair Objects"}, // a row subtype of -1 takes every subtype
        {8, 77, 202, "Repair Objects"},
        {8, -1, 202, "Repair Objects"},
        {8, -32768, 202, "Repair Objects"},
        {23, 5, 306, "Extra Weight "},
        {15, 11, 283, "Soul Bound: Slaughterfish"}, // before "Soul Bound: Zombie"
        {17, 1, 294, "User Takes Dmg - in Sunlight"},
        {-1, 22, 347, "Ebony Blade"},
        {-1, 0, 325, "Masque of Clavicus"}, // type -1 rows are ordinary rows
        {-1, -1, 348, "<none>"},            // the end row
        {0, 94, 59, "Cast Used: Recall"},
        {1, 47, 100, "Cast Used: Spell Absorb?"},
        {26, 21, 324, "Open any lock ???"},
    };
    for (const EnchantCase& c : cases) {
        const int16_t index = find_enchantment(enchantment_pair(c.type, c.subtype));
        ASSERT_EQ(index, c.index) << c.type << "/" << c.subtype;
        EXPECT_STREQ(enchant_types[index].name, c.name);
    }
    // The packed value -1 has all bits set, which is the pair (-1, -1) and so finds the end row.
    EXPECT_EQ(find_enchantment(-1), 348);
    EXPECT_EQ(logged(), "");
}

// Every pair the table names, and a subtype of every type that no row of it names, is
// answered with the first row that matches in table order.
TEST_F(LookupTest, FindEnchantmentAnswersTheFirstMatchingRowForEveryPair) {
    // A plain scan that states the matching rule, used as the reference for find_enchantment. It
    // stops before the end row, which has to stay out: its subtype of -1 would otherwise accept
    // every unknown pair of type -1.
    auto first_match = [](int16_t type, int16_t subtype) -> int16_t {
        for (int16_t i = 0; i < ENCHANT_TYPES_END; ++i) {
            const ENCHANT_TYPE_ROW& row = enchant_types[i];
            if (row.type == type && (row.subtype == subtype || row.subtype == -1)) return i;
        }
        return -1;
    };
    for (int16_t i = 0; i < ENCHANT_TYPES_END; ++i) {
        const ENCHANT_TYPE_ROW& row = enchant_types[i];
        // No row lists subtype 999, so a match can come only from a row whose subtype is -1. (8,
        // 999) gives 202, while (0, 999) gives -1.
        for (const int16_t subtype : {row.subtype, int16_t(999)}) {
            EXPECT_EQ(find_enchantment(enchantment_pair(row.type, subtype)),
                      first_match(row.type, subtype))
                << row.type << "/" << subtype;
        }
    }
    // Types no row has, inside and outside the noted range.
    for (const int16_t type : {-32768, -2, 27, 62, 63, 100, 32767})
        EXPECT_EQ(find_enchantment(enchantment_pair(type, 0)), -1) << type;
}

TEST_F(LookupTest, FindEnchantmentLogsWhatItDoesNotKnow) {
    EXPECT_EQ(find_enchantment(enchantment_pair(0, 21)), -1);
    EXPECT_EQ(find_enchantment(enchantment_pair(21, 3)), -1);
    // A -1 in the query is no wildcard for find_enchantment.
    EXPECT_EQ(find_enchantment(enchantment_pair(0, -1)), -1);
    // The end row is (-1, -1). If its subtype counted as a wildcard like that of an ordinary row,
    // this query would return 348 and not -1.
    EXPECT_EQ(find_enchantment(enchantment_pair(-1, 23)), -1);
    EXPECT_EQ(find_enchantment(enchantment_pair(18, 0)), -1);
    EXPECT_EQ(logged(), "Unknown Enchantment: 0 / 21\n"
                        "Unknown Enchantment: 21 / 3\n"
                        "Unknown Enchantment: 0 / -1\n"
                        "Unknown Enchantment: -1 / 23\n"
                        "Unknown Enchantment: 18 / 0\n");
}

// The type fills the low 16 bits and the subtype the high 16. For (0, 21) the 21 is 0x15, which
// gives 0x00150000.
TEST(TablesTest, EnchantmentPairsCarryTypeLowAndSubtypeHigh) {
    EXPECT_EQ(enchantment_pair(0, 21), 0x00150000);
    EXPECT_EQ(enchantment_pair(-1, 22), 0x0016FFFF);
    EXPECT_EQ(enchantment_pair(-1, -1), -1);
    // Both halves come back sign-extended: the low half 0xFFFF reads as -1, not 65535. Likewise a
    // subtype of -2 is stored as 0xFFFE and returns as -2.
    EXPECT_EQ(enchantment_type(0x0016FFFF), -1);
    EXPECT_EQ(enchantment_subtype(0x0016FFFF), 22);
    EXPECT_EQ(enchantment_subtype(enchantment_pair(3, -2)), -2);
}

} // namespace
