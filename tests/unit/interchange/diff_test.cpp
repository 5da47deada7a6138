// Two tables side by side: how their records are aligned, and what diff says of them.
#include <gtest/gtest.h>

#include <string>

#include "interchange/diff_merge.h"
#include "magicdef_bytes.h"
#include "tables.h"

namespace {

using cli_test::empty_slots;
using cli_test::fill;

std::string name_of(const MAGICDEF_TYPE& table, const int16_t i) {
    const MAGICDEF_RECORD& r = *table.records[i];
    std::string word(r.name, strnlen(r.name, MAGICDEF_NAME_SIZE));
    if (r.uses != 0) word += "." + std::to_string(r.uses);
    return word;
}

// The steps as words: "A=A" equal, "B~B.2" changed, "C-" deleted, "+D" added.
std::string steps(const std::string& a_words, const std::string& b_words) {
    MagicDefFile a, b;
    fill(a, a_words);
    fill(b, b_words);
    std::string out;
    for (const AlignedPair& p : align_tables(a.table, b.table, true)) {
        if (!out.empty()) out += " ";
        if (p.a >= 0) out += name_of(a.table, p.a);
        out += p.a < 0 ? "+" : p.b < 0 ? "-" : p.same ? "=" : "~";
        if (p.b >= 0) out += name_of(b.table, p.b);
    }
    return out;
}

TEST(Align, RecordsAreMatchedByContentThenByNameThenByAgreement) {
    const struct {
        const char* a;
        const char* b;
        const char* steps;
    } cases[] = {
        {"A B C", "A B C", "A=A B=B C=C"},
        {"", "", ""},
        {"", "A", "+A"},
        {"A", "", "A-"},
        // One record deleted or added anywhere leaves every other one matched.
        {"A B C D", "A C D", "A=A B- C=C D=D"},
        {"A B C D", "A B C", "A=A B=B C=C D-"},
        {"A B C", "X A B C", "+X A=A B=B C=C"},
        {"A B C", "A B X C", "A=A B=B +X C=C"},
        // An edited record reads as changed, not as deleted and added.
        {"A B C", "A B.2 C", "A=A B~B.2 C=C"},
        {"A B C D", "A.1 B C.1 D", "A~A.1 B=B C~C.1 D=D"},
        // A stretch of unequal lengths pairs its first records, then deletes or adds.
        {"A B C D", "A X Y Z D", "A=A B~X C~Y +Z D=D"},
        {"A B C D E", "A X E", "A=A B~X C- D- E=E"},
        {"A B", "X Y Z", "A~X B~Y +Z"},
        // Within a stretch, a record that kept its name pairs with itself.
        {"A B C D", "A C.3 D", "A=A B- C~C.3 D=D"},
        {"A B C", "A N B.1", "A=A +N B~B.1 C-"},
        // A record inserted before one renamed: the renamed one agrees in all its other
        // fields, the new one in too few to pair at all.
        {"A B.5 C", "A N.9.9 R.5 C", "A=A +N.9 B.5~R.5 C=C"},
        {"A B.5 C", "A R.5 N.9.9 C", "A=A B.5~R.5 +N.9 C=C"},
        {"A B.5 C.6", "A N.9.9 R.5 S.6", "A=A +N.9 B.5~R.5 C.6~S.6"},
        // A renamed record pairs with the one it agrees with most, wherever it stands.
        {"A B.5 C", "A R.5", "A=A B.5~R.5 C-"},
        {"A B C.5", "A R.5", "A=A B- C.5~R.5"},
        {"A B.5 C.6.1", "A R.5 S.6", "A=A B.5~R.5 C.6~S.6"},
        // Different names and more than two other fields changed: deleted and added.
        {"A B.5.0.0 C", "A R.9.9.2 C", "A=A B.5- +R.9 C=C"},
        // A record moved elsewhere is deleted where it stood and added where it went.
        {"A B C", "B C A", "A- B=B C=C +A"},
        // Equal records: the first one matches.
        {"A A B", "A B", "A=A A- B=B"},
        {"N N N", "N N N N", "N=N N=N N=N +N"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(steps(c.a, c.b), c.steps) << c.a << " | " << c.b;
}

// The records of A whose step differs between best pairings, with their readings:
// "B:X,Y" paired with X or Y, "C:-X" deleted or paired with X.
std::string ambiguous(const std::string& a_words, const std::string& b_words) {
    MagicDefFile a, b;
    fill(a, a_words);
    fill(b, b_words);
    const Alignment alignment = align_records(a.table, b.table, true);
    std::string out;
    for (const AlignedPair& step : alignment.steps) {
        if (!step.ambiguous) continue;
        const Rivals& rivals = alignment.rivals[std::size_t(step.a)];
        out +=
            (out.empty() ? "" : " ") + name_of(a.table, step.a) + ":" + (rivals.alone ? "-" : "");
        for (std::size_t p = 0; p < rivals.partners.size(); ++p)
            out += (p ? "," : "") + name_of(b.table, rivals.partners[p]);
    }
    return out;
}

TEST(Align, PairingsThatAreEquallyGoodMakeTheirStepsAmbiguous) {
    const struct {
        const char* a;
        const char* b;
        const char* ambiguous;
    } cases[] = {
        // One record edited, one deleted and the next edited, one inserted and the next
        // renamed: each reading is the only best one.
        {"A B C", "A B.2 C", ""},
        {"A B C D", "A C.3 D", ""},
        {"A B.5 C", "A N.9.9 R.5 C", ""},
        {"A B C", "A N B.1", ""},
        {"A B C", "A X C", ""},
        // Three records alike, and one left of them renamed: which one it was cannot be told.
        {"A B C D E", "A X E", "B:-X C:-X D:-X"},
        // One record, and two renamed copies of it.
        {"A B C", "A X Y C", "B:X,Y"},
        // Two alike in each: the first pairs first, but either pairing is as good.
        {"A B C D", "A X Y D", ""},
        {"A B.5 C.5 D", "A X.5 D", "B.5:-X.5 C.5:-X.5"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ambiguous(c.a, c.b), c.ambiguous) << c.a << " | " << c.b;
}

TEST(Align, BytesBehindANameCountOnlyWhereBothSidesCarryThem) {
    MagicDefFile a, b;
    fill(a, "A B");
    fill(b, "A B");
    a.table.records[0]->name[5] = 'x'; // behind "A"'s terminator
    const auto same_first = [&](const bool name_bytes) {
        return align_tables(a.table, b.table, name_bytes)[0].same;
    };
    EXPECT_FALSE(same_first(true));
    EXPECT_TRUE(same_first(false));
}

TEST(Diff, EachDifferenceNamesTheRecordsAndTheChangedFields) {
    MagicDefFile a, b;
    fill(a, "Katana Ring Staff Wand");
    fill(b, "Katana Ring Wand Cloak");
    MAGICDEF_RECORD& ring = *b.table.records[1];
    ring.uses = 500;
    ring.enchantments[0] = 0x1700; // Cast Used: Silence
    ring.enchantments[1] = 0x6200; // (0, 98), which the table does not know
    ring.item_group = 40;
    ring.item_subgroup = 3;
    b.table.records[3]->magic_type = 12;
    const std::string changed = "Record 2 \"Ring\" -> record 2 \"Ring\"\n"
                                "  Type: Greaves (2, 2) -> ? 0x28 0x03 (40, 3)\n"
                                "  Uses: 0 -> 500\n"
                                "  Enchantment 1: <none> (-1, -1) -> Cast Used: Silence (0, 23)\n"
                                "  Enchantment 2: <none> (-1, -1) -> ?? 0x00620000 (0, 98)\n";
    const std::string staff = "Record 3 \"Staff\" deleted\n"
                              "  Name: Staff\n"
                              "  Magic Type: Regular (0)\n"
                              "  Type: Greaves (2, 2)\n"
                              "  Uses: 0\n"
                              "  Material: Iron (0)\n"
                              "  Unknown: 0x00000000\n";
    const std::string cloak = "Record 4 \"Cloak\" added\n"
                              "  Name: Cloak\n"
                              "  Magic Type: ? 0x0C (12)\n"
                              "  Type: Greaves (2, 2)\n"
                              "  Uses: 0\n"
                              "  Material: Iron (0)\n"
                              "  Unknown: 0x00000000\n";
    // Cloak is of no kind the game counts; Wand takes Staff's place among the regular items.
    const std::string places = "regular item 4 moves up by one (record 3 \"Staff\" deleted): "
                               "\"Wand\" is now regular item 3\n";
    EXPECT_EQ(diff_listing(a, b), changed + "\n" + staff + empty_slots(1) + "\n" + cloak +
                                      empty_slots(1) + "\n" + places);
    EXPECT_EQ(diff_listing(a, a), "");
}

TEST(Diff, NameBytesCountBetweenTwoMagicDefsOnly) {
    MagicDefFile file, json;
    fill(file, "Ring");
    fill(json, "Ring", TableForm::json);
    std::memcpy(file.table.records[0]->name + 5, "old", 3);
    EXPECT_EQ(diff_listing(file, json), "");
    MagicDefFile renamed;
    fill(renamed, "Rings");
    EXPECT_EQ(diff_listing(file, renamed), "Record 1 \"Ring\" -> record 1 \"Rings\"\n"
                                           "  Name: Ring -> Rings\n"
                                           "  Behind the name: 00 6F 6C 64 00 00 00 00 00 00 00 "
                                           "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
                                           "-> none\n");
}

// Between two MAGIC.DEFs the bytes beside the records count as well: the count's upper
// bytes and what follows the last record.
TEST(Diff, BytesBesideTheRecordsCountBetweenTwoMagicDefs) {
    const std::string record = cli_test::Record{}.bytes();
    MagicDefFile a, b;
    std::string reason;
    for (auto [file, bytes] : {std::pair{&a, cli_test::le32(1) + record},
                               std::pair{&b, cli_test::le16(1) + "\x02\xFE" + record + "zz"}}) {
        file->image.bytes.assign(bytes.begin(), bytes.end());
        file->image.size = bytes.size();
        ASSERT_TRUE(load_magicdef_image(*file, reason)) << reason;
    }
    EXPECT_EQ(diff_listing(a, b), "Count bytes: 01 00 00 00 -> 01 00 02 FE\n"
                                  "After the last record: 0 bytes -> 2 bytes\n");
}

} // namespace
