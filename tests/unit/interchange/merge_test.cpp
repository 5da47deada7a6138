// The three-way merge of two tables that both come from a third: the rules, record by
// record and field by field, as a table of cases.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interchange/diff_merge.h"
#include "tables.h"

namespace {

using cli_test::fill;
using cli_test::words;

struct Merged {
    std::string table;
    std::vector<std::string> conflicts;
};

Merged merge(const std::string& base_words, const std::string& our_words,
             const std::string& their_words, const MergeSide settle = MergeSide::none) {
    MagicDefFile base, ours, theirs;
    fill(base, base_words);
    fill(ours, our_words);
    fill(theirs, their_words);
    MAGICDEF_TYPE result;
    const MergeResult merged = merge_tables(base, ours, theirs, settle, result);
    EXPECT_EQ(merged.records, result.num_records);
    return {words(result), merged.conflicts};
}

TEST(Merge, TheRulesRecordByRecordAndFieldByField) {
    using Lines = std::vector<std::string>;
    const struct {
        const char* base;
        const char* ours;
        const char* theirs;
        const char* result;
        Lines conflicts;
    } cases[] = {
        // Nothing changed, or one side alone changed something.
        {"A B C", "A B C", "A B C", "A B C", {}},
        {"A B C", "A B.5 C", "A B C", "A B.5 C", {}},
        {"A B C", "A B C", "A B.5 C", "A B.5 C", {}},
        // Different records, and different fields of one record.
        {"A B C", "A.1 B C", "A B C.2", "A.1 B C.2", {}},
        {"A B C", "A B.5 C", "A B.0.3 C", "A B.5.3 C", {}},
        // One field changed alike on both sides, and differently.
        {"A B C", "A B.5 C", "A B.5 C", "A B.5 C", {}},
        {"A B C",
         "A B.5 C",
         "A B.7 C",
         "A B.5 C",
         {"record 2 \"B\": Uses: base 0, ours 5, theirs 7"}},
        // Deleted on one side: unchanged on the other, deleted; changed, a conflict.
        {"A B C", "A C", "A B C", "A C", {}},
        {"A B C", "A B C", "A C", "A C", {}},
        {"A B C", "A C", "A C", "A C", {}},
        {"A B C D",
         "A C D",
         "A B.9 C D",
         "A C D",
         {"base record 2 \"B\": deleted in ours, changed in theirs (Uses)"}},
        {"A B C D",
         "A B.9.1 C D",
         "A C D",
         "A B.9.1 C D",
         {"record 2 \"B\": changed in ours (Uses, Material), deleted in theirs"}},
        // Added on both sides: both kept, ours first, unless they are equal.
        {"A B", "A X B", "A B Y", "A X B Y", {}},
        {"A B", "A X B", "A Y B", "A X Y B", {}},
        {"A B", "A X B", "A X B", "A X B", {}},
        {"A B", "A X Z B", "A Z B", "A X Z B", {}},
        {"", "X", "Y", "X Y", {}},
        // A record deleted and the next one edited: the edit stays with its record.
        {"A B C D", "A C.3 D", "A B C.0.4 D", "A C.3.4 D", {}},
        // Deletions and additions of both sides together.
        {"A B C D", "A D", "B C D E", "D E", {}},
        {"A B C", "A B C N", "N A B C", "N A B C N", {}},
    };
    for (const auto& c : cases) {
        const Merged m = merge(c.base, c.ours, c.theirs);
        EXPECT_EQ(m.table, c.result) << c.base << " | " << c.ours << " | " << c.theirs;
        EXPECT_EQ(m.conflicts, c.conflicts) << c.base << " | " << c.ours << " | " << c.theirs;
    }
}

TEST(Merge, ASideSettlesEveryConflict) {
    const struct {
        MergeSide settle;
        const char* result;
    } cases[] = {
        {MergeSide::none, "A.5.1 C.3"},
        {MergeSide::ours, "A.5.1 C.3"},
        {MergeSide::theirs, "A.7.2 B.1 C.3"},
    };
    for (const auto& c : cases) {
        const Merged m = merge("A B C", "A.5.1 C.3", "A.7.2 B.1 C", c.settle);
        EXPECT_EQ(m.table, c.result);
        EXPECT_EQ(m.conflicts.size(), 3u); // uses, material, and B deleted in ours
    }
}

TEST(Merge, ConflictingEnchantmentsAndNamesAreNamedAsTheFormNamesThem) {
    MagicDefFile base, ours, theirs;
    fill(base, "Ring Staff");
    fill(ours, "Ring Rod");
    fill(theirs, "Ring Wand");
    ours.table.records[0]->enchantments[0] = 0x1700;   // Cast Used: Silence
    theirs.table.records[0]->enchantments[0] = 0x6200; // (0, 98), unknown
    MAGICDEF_TYPE result;
    const MergeResult merged = merge_tables(base, ours, theirs, MergeSide::none, result);
    EXPECT_EQ(merged.conflicts,
              (std::vector<std::string>{"record 1 \"Ring\": Enchantment 1: base <none> (-1, -1), "
                                        "ours Cast Used: Silence (0, 23), theirs ?? 0x00620000 "
                                        "(0, 98)",
                                        "record 2 \"Rod\": Name: base \"Staff\", ours \"Rod\", "
                                        "theirs \"Wand\""}));
    EXPECT_EQ(result.records[0]->enchantments[0], 0x1700);
}

TEST(Merge, BytesBehindANameMergeWhereEverySideCarriesThem) {
    // A JSON side reads the bytes behind a name as zeros: it has not changed them.
    MagicDefFile base, ours, theirs;
    fill(base, "Ring");
    fill(ours, "Ring", TableForm::json);
    fill(theirs, "Ring");
    std::memcpy(base.table.records[0]->name + 5, "old", 3);
    std::memcpy(theirs.table.records[0]->name + 5, "new", 3);
    MAGICDEF_TYPE result;
    EXPECT_TRUE(merge_tables(base, ours, theirs, MergeSide::none, result).conflicts.empty());
    EXPECT_EQ(std::string(result.records[0]->name + 5, 3), "new");

    ours.form = TableForm::magicdef;
    std::memcpy(ours.table.records[0]->name + 5, "our", 3);
    const std::vector<std::string> conflicts =
        merge_tables(base, ours, theirs, MergeSide::none, result).conflicts;
    ASSERT_EQ(conflicts.size(), 1u);
    const std::string zeros =
        " 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00";
    EXPECT_EQ(conflicts[0], "record 1 \"Ring\": Behind the name: base 00 6F 6C 64" + zeros +
                                ", ours 00 6F 75 72" + zeros + ", theirs 00 6E 65 77" + zeros);
    EXPECT_EQ(std::string(result.records[0]->name + 5, 3), "our");
}

TEST(Merge, AResultBeyondTheSlotsIsCountedNotHeld) {
    std::string many;
    for (int i = 0; i < 200; ++i)
        many += " R" + std::to_string(i);
    std::string others;
    for (int i = 0; i < 200; ++i)
        others += " S" + std::to_string(i);
    MagicDefFile base, ours, theirs;
    fill(base, "");
    fill(ours, many);
    fill(theirs, others);
    MAGICDEF_TYPE result;
    const MergeResult merged = merge_tables(base, ours, theirs, MergeSide::none, result);
    EXPECT_EQ(merged.records, 400);
    EXPECT_EQ(result.num_records, MAGICDEF_SLOTS);
}

} // namespace
