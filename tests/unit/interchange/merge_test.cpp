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
    std::vector<std::string> identities;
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
    return {words(result), merged.conflicts, merged.identities};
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
        // A record inserted before one renamed, on either side: the other side's edit goes
        // to the renamed record, the inserted one stays as it was.
        {"A B.5 C", "A B.7 C", "A N.9.9 R.5 C", "A N.9.9 R.7 C", {}},
        {"A B.5 C", "A N.9.9 R.5 C", "A B.7 C", "A N.9.9 R.7 C", {}},
        {"A B.5 C.6", "A B.7 C.6.1", "A N.9.9 R.5 S.6", "A N.9.9 R.7 S.6.1", {}},
        // A pairing that is one of several equally good: no matter where the other side
        // left the record alone; where it changed or deleted it, a conflict, and every
        // record of both sides stays.
        {"A B C", "A X Y C", "A B C.1", "A X Y C.1", {}},
        {"A B C D E", "A X E", "A X E", "A X E", {}},
        {"A B C D E",
         "A X E",
         "A B C.3 D E",
         "A X C.3 E",
         {"record 3 \"C\": ours may have deleted it or made it \"X\", changed in theirs (Uses)"}},
        {"A B C",
         "A X Y C",
         "A B.4 C",
         "A B.4 X Y C",
         {"record 2 \"B\": ours may have made it \"X\" or \"Y\", changed in theirs (Uses)"}},
        {"A B C",
         "A B.4 C",
         "A X Y C",
         "A B.4 X Y C",
         {"record 2 \"B\": changed in ours (Uses), theirs may have made it \"X\" or \"Y\""}},
        {"A B C",
         "A C",
         "A X Y C",
         "A X Y C",
         {"base record 2 \"B\": deleted in ours, theirs may have made it \"X\" or \"Y\""}},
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

// An ambiguous pairing keeps the other side's change unless the ambiguous side settles it;
// the ambiguous side's records stay either way.
TEST(Merge, ASideSettlesAnAmbiguousPairing) {
    const struct {
        MergeSide settle;
        const char* result;
    } cases[] = {
        {MergeSide::none, "A B.4 X Y C"},
        {MergeSide::ours, "A X Y C"},
        {MergeSide::theirs, "A B.4 X Y C"},
    };
    for (const auto& c : cases) {
        const Merged m = merge("A B C", "A X Y C", "A B.4 C", c.settle);
        EXPECT_EQ(m.table, c.result);
        EXPECT_EQ(m.conflicts.size(), 1u);
    }
}

// Several mods in their load order: each one's changes to the base merged into what the
// earlier ones made, its conflicts named by the two mods.
Merged merge_mods(const std::string& base_words, const std::vector<std::string>& mod_words,
                  const MergeSide settle, const bool append = false) {
    MagicDefFile base;
    fill(base, base_words);
    std::vector<MagicDefFile> mods(mod_words.size());
    std::vector<const MagicDefFile*> sides;
    for (std::size_t k = 0; k < mods.size(); ++k) {
        fill(mods[k], mod_words[k]);
        sides.push_back(&mods[k]);
    }
    MergeOptions options;
    options.settle = settle;
    options.append = append;
    MAGICDEF_TYPE result;
    const MergeResult merged = merge_tables(base, sides, options, result);
    EXPECT_EQ(merged.records, result.num_records);
    return {words(result), merged.conflicts, merged.identities};
}

TEST(Merge, ModsMergeInTheirLoadOrder) {
    using Lines = std::vector<std::string>;
    const Lines uses = {"record 2 \"B\": Uses: base 0, mod 1 1, mod 2 2",
                        "record 2 \"B\": Uses: base 0, mod 1 1, mod 3 3"};
    const struct {
        const char* base;
        std::vector<std::string> mods;
        MergeSide settle;
        const char* result;
        Lines conflicts;
    } cases[] = {
        {"A B C", {"A B.1 C", "A B C.2", "A.3 B C"}, MergeSide::none, "A.3 B.1 C.2", {}},
        {"A B C", {"A B.1 C", "A B.1 C", "A B.1 C", "A B.1 C"}, MergeSide::none, "A B.1 C", {}},
        // The earlier mod's value stands, unless the later one settles it.
        {"A B C", {"A B.1 C", "A B.2 C", "A B.3 C"}, MergeSide::none, "A B.1 C", uses},
        {"A B C", {"A B.1 C", "A B.2 C", "A B.3 C"}, MergeSide::ours, "A B.1 C", uses},
        {"A B C",
         {"A B.1 C", "A B.2 C", "A B.3 C"},
         MergeSide::theirs,
         "A B.3 C",
         {"record 2 \"B\": Uses: base 0, mod 1 1, mod 2 2",
          "record 2 \"B\": Uses: base 0, mod 2 2, mod 3 3"}},
        {"A B C", {"A B.1 C", "A B C", "A B.1.3 C"}, MergeSide::none, "A B.1.3 C", {}},
        // Deleted by one mod, changed by another, whichever comes first.
        {"A B C",
         {"A C", "A B C", "A B.4 C"},
         MergeSide::none,
         "A C",
         {"base record 2 \"B\": deleted in mod 1, changed in mod 3 (Uses)"}},
        {"A B C",
         {"A C", "A B C", "A B.4 C"},
         MergeSide::theirs,
         "A B.4 C",
         {"record 2 \"B\": deleted in mod 1, changed in mod 3 (Uses)"}},
        {"A B C",
         {"A B.1 C", "A B.0.2 C", "A C"},
         MergeSide::none,
         "A B.1.2 C",
         {"record 2 \"B\": changed in mod 1 (Uses) and mod 2 (Material), deleted in mod 3"}},
        {"A B C", {"A C", "A C", "A B C", "A C"}, MergeSide::none, "A C", {}},
        // Records added: every mod's, in load order, an equal one once.
        {"A B", {"A X B", "A Y B", "A X B", "A B Z"}, MergeSide::none, "A X Y B Z", {}},
        {"A B", {"A X B", "A X B", "A X X B"}, MergeSide::none, "A X X B", {}},
        {"A B", {"A X X B", "A X B", "A X B"}, MergeSide::none, "A X X B", {}},
    };
    for (const auto& c : cases) {
        const Merged m = merge_mods(c.base, c.mods, c.settle);
        EXPECT_EQ(m.table, c.result) << c.base << " | " << testing::PrintToString(c.mods);
        EXPECT_EQ(m.conflicts, c.conflicts) << c.base << " | " << testing::PrintToString(c.mods);
    }
}

TEST(Merge, AppendedRecordsGoAfterTheLastAndMoveNoPlace) {
    const struct {
        const char* base;
        std::vector<std::string> mods;
        const char* result;
    } cases[] = {
        {"A B C", {"A X B C", "A B Y C"}, "A B C X Y"},
        {"A B C", {"X A B C", "A B C"}, "A B C X"},
        {"A B", {"A X B", "A X B"}, "A B X"},
        {"A B C", {"A X Y C", "A B.4 C"}, "A B.4 C X Y"}, // an ambiguous pairing's records too
        {"A B C", {"A N.9.9 R C", "A B.1 C", "Z A B C"}, "A R.1 C N.9.9 Z"},
    };
    for (const auto& c : cases) {
        const Merged appended = merge_mods(c.base, c.mods, MergeSide::none, true);
        EXPECT_EQ(appended.table, c.result) << c.base;
        EXPECT_EQ(appended.identities, std::vector<std::string>()) << c.base;
        // Where the mods put them, they move the places after them.
        EXPECT_FALSE(merge_mods(c.base, c.mods, MergeSide::none).identities.empty()) << c.base;
    }
}

TEST(Merge, ThePlacesThatChangeAreSaidAgainstTheBase) {
    EXPECT_EQ(merge_mods("A B C", {"A B.1 C", "A B C D"}, MergeSide::none).identities,
              std::vector<std::string>());
    EXPECT_EQ(merge_mods("A B C", {"A N.9.9 B C", "A B"}, MergeSide::none).identities,
              (std::vector<std::string>{"regular item 2 moves down by one (record 2 \"N\" "
                                        "added, base record 3 \"C\" deleted): \"B\" is now "
                                        "regular item 3"}));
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
