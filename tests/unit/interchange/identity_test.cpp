// The places by which the game finds its records, and what a change of the table says of
// them: one line a kind (the regular items, the artifacts of both classes), nothing when
// every place holds the record it held.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interchange/diff_merge.h"
#include "tables.h"

namespace {

using cli_test::fill;

// The lines of B against A, the records paired as diff pairs them.
std::vector<std::string> places(const std::string& a_words, const std::string& b_words,
                                void (*edit)(MagicDefFile&) = nullptr) {
    MagicDefFile a, b;
    fill(a, a_words);
    fill(b, b_words);
    if (edit) edit(b);
    std::vector<int16_t> origin(std::size_t(b.table.num_records), -1);
    for (const AlignedPair& step : align_tables(a.table, b.table, true))
        if (step.a >= 0 && step.b >= 0) origin[std::size_t(step.b)] = step.a;
    return identity_changes(a.table, b.table, origin, "record");
}

using Lines = std::vector<std::string>;

TEST(Identity, EachKindSaysWhichPlacesChangeAndTheFirstRecordMoved) {
    const struct {
        const char* a;
        const char* b;
        Lines lines;
    } cases[] = {
        // Kept places: records edited or renamed, records added after the last.
        {"R S T", "R S T", {}},
        {"R S T", "R.5 U T", {}},
        {"R S", "R S N.9.9", {}},
        {"", "N", {}},
        // One record inserted, deleted, moved.
        {"R S T",
         "R N.9.9 S T",
         {"regular items 2 to 3 move down by one (record 2 \"N\" added): \"S\" is now regular "
          "item 3"}},
        {"R S T U",
         "R T U",
         {"regular items 3 to 4 move up by one (record 2 \"S\" deleted): \"T\" is now regular "
          "item 2"}},
        {"R S T U",
         "S T U R",
         {"regular items 2 to 4 move up by one (record 1 \"R\" deleted): \"S\" is now regular "
          "item 1"}},
        // Added after the others, into a place one deleted left: it moves nothing.
        {"R S T",
         "R T N.9.9",
         {"regular item 3 moves up by one (record 2 \"S\" deleted): \"T\" is now regular item 2"}},
        // The last places gone, with nothing moved.
        {"R S T",
         "R",
         {"regular items 2 to 3 are gone (record 2 \"S\" deleted, record 3 \"T\" deleted)"}},
        {"R S", "R", {"regular item 2 is gone (record 2 \"S\" deleted)"}},
        // Several changes at once: one step where it is one, said plainly where not.
        {"R S T U V",
         "R N.9.9 S T V",
         {"regular items 2 to 3 move down by one (record 2 \"N\" added, record 4 \"U\" "
          "deleted): \"S\" is now regular item 3"}},
        {"R S T U",
         "R N.9.9 S T M.8.8 U",
         {"regular items 2 to 4 change places (record 2 \"N\" added, record 5 \"M\" added): "
          "\"S\" is now regular item 3"}},
        {"R S",
         "N1.9.9 N2.8.8 N3.7.7 N4.6.6 R S",
         {"regular items 1 to 2 move down by four (record 1 \"N1\" added, record 2 \"N2\" "
          "added, record 3 \"N3\" added, and 1 more): \"R\" is now regular item 5"}},
        // The artifacts count apart from the regular items, both classes together; a
        // record of another magic type is neither.
        {"A.0.0.1 B.0.0.1 R S",
         "N.9.9.1 A.0.0.1 B.0.0.1 R S",
         {"artifacts 1 to 2 move down by one (record 1 \"N\" added): \"A\" is now artifact 2"}},
        {"A.0.0.1 C.0.0.2 R",
         "C.0.0.2 R",
         {"artifact 2 moves up by one (record 1 \"A\" deleted): \"C\" is now artifact 1"}},
        {"R X.0.0.7 S", "R S", {}},
        {"A.0.0.1 R B.0.0.1 S",
         "R N.9.9 S",
         {"regular item 2 moves down by one (record 2 \"N\" added): \"S\" is now regular item 3",
          "artifacts 1 to 2 are gone (record 1 \"A\" deleted, record 3 \"B\" deleted)"}},
        // A record that changes its magic type leaves one kind for another.
        {"A.0.0.1 B.0.0.1 R S T",
         "A.0.0.1 B.0.0.1 R S.0.0.1 T",
         {"regular item 3 moves up by one (record 4 \"S\" now an artifact): \"T\" is now "
          "regular item 2"}},
        {"A.0.0.1 B.0.0.1 R",
         "A.0.0.0 B.0.0.1 R",
         {"regular item 1 moves down by one (record 1 \"A\" now a regular item): \"R\" is now "
          "regular item 2",
          "artifact 2 moves up by one (record 1 \"A\" now a regular item): \"B\" is now artifact "
          "1"}},
        {"R S",
         "R.0.0.9 S",
         {"regular item 2 moves up by one (record 1 \"R\" now of magic type 9): \"S\" is now "
          "regular item 1"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(places(c.a, c.b), c.lines) << c.a << " | " << c.b;
}

// A record put in another's place, which it does not pair with: the place holds another
// record, though nothing moved.
TEST(Identity, APlaceThatHoldsAnotherRecordSaysWhich) {
    const auto unlike = [](MagicDefFile& b) { b.table.records[1]->enchantments[0] = 0x0102; };
    EXPECT_EQ(places("R S.1.1 T", "R N.9.9 T", unlike),
              Lines{"regular item 2 is now \"N\" (record 2 \"S\" deleted, record 2 \"N\" added)"});
    EXPECT_EQ(places("R S.1.1 T.1.1", "R N.9.9 M.9.9",
                     [](MagicDefFile& b) {
                         b.table.records[1]->enchantments[0] = 0x0102;
                         b.table.records[2]->enchantments[0] = 0x0102;
                     }),
              Lines{"regular items 2 to 3 hold other records (record 2 \"S\" deleted, record 2 "
                    "\"N\" added, record 3 \"T\" deleted, and 1 more)"});
}

} // namespace
