// Two tables side by side: their records aligned by content, the differences of one from
// the other as diff prints them, what the differences do to the places by which the game
// finds its records, and the merge of tables that all come from one base.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "interchange/table_file.h"

// One step of the alignment of table A with table B: a record of both (`a` and `b`), a
// record of A alone (`b` -1, deleted) or of B alone (`a` -1, added).
struct AlignedPair {
    int16_t a = -1;
    int16_t b = -1;
    bool same = false; // the two records are equal
    // A's record pairs as well with another record of B, or stands as well alone: the step
    // is one of several best readings (and `a` is at least 0).
    bool ambiguous = false;
};

// Two records of different names pair only when at most this many of their other fields
// differ; records of the same name always may.
constexpr int kPairedFieldsChanged = 2;

// The readings of an ambiguous record of A: the records of B it pairs with in one best
// pairing or another, and whether it stands alone (deleted) in one.
struct Rivals {
    std::vector<int16_t> partners;
    bool alone = false;
};

// The alignment, with the readings of each record of A whose step is ambiguous (`rivals`,
// one a record of A; empty where the step is certain).
struct Alignment {
    std::vector<AlignedPair> steps;
    std::vector<Rivals> rivals;
};

// Aligns the records by content, pairing them in order: first as many equal records as
// can pair (a longest common subsequence), then as many records that keep their name,
// then as many agreeing fields as can (a pair of different names needs all but
// kPairedFieldsChanged of its other fields equal); the records left over are deleted or
// added. Where best alignments differ, the first pairs come first and deletions before
// additions, and the steps of the records of A they differ in are ambiguous.
Alignment align_records(const MAGICDEF_TYPE& a, const MAGICDEF_TYPE& b, bool name_bytes);
std::vector<AlignedPair> align_tables(const MAGICDEF_TYPE& a, const MAGICDEF_TYPE& b,
                                      bool name_bytes);

// The fields in which `b` differs from `a`, one text each as diff lists them, "Uses: 1500
// -> 500", the bytes behind the name too when `name_bytes` ("Behind the name: none -> ...").
std::vector<std::string> field_changes(const MAGICDEF_RECORD& a, const MAGICDEF_RECORD& b,
                                       bool name_bytes);

// What `zarquel diff` prints of B against A: for each record that differs, its position
// and name on both sides and a line for each changed field; records deleted and added with
// all their fields; then the places that change (identity_changes). Empty when the two are
// the same.
std::string diff_listing(const MagicDefFile& a, const MagicDefFile& b);

// The game finds an artifact (magic type 1 or 2) by its place among the artifacts, and a
// regular item (magic type 0) by its place among the regular items; records of other
// magic types are of neither kind. One line for each kind in which a place now holds
// another record than it did, naming the places, what moved them and the first record
// whose place changed:
//   regular items 26 to 36 move down by one (record 37 "%it of Sparks" added):
//   "%it of Wildfire" is now regular item 27
// `origin` gives, for each record of `after`, the record of `before` it is (as it was or
// changed), -1 for one added. `before_record` is how a record of `before` is named
// ("record", "base record"). Empty when every place holds the record it held.
std::vector<std::string> identity_changes(const MAGICDEF_TYPE& before, const MAGICDEF_TYPE& after,
                                          const std::vector<int16_t>& origin,
                                          const std::string& before_record);

// How a merge settles a field two sides changed differently: with the earlier side's
// value (ours), or the later one's (theirs).
enum class MergeSide { none, ours, theirs };

struct MergeOptions {
    MergeSide settle = MergeSide::none;
    // The records a side adds go after the last record, so that no record of the base
    // changes its place by them.
    bool append = false;
    // How conflict lines name the sides, in order; without names two sides are "ours"
    // and "theirs", more are "mod 1", "mod 2" ...
    std::vector<std::string> names;
};

struct MergeResult {
    std::vector<std::string> conflicts;  // one line each: the record, the field, the values
    std::vector<std::string> identities; // the places that change against the base
    int records = 0; // the records of the result; beyond MAGICDEF_SLOTS they are counted only
};

// The merge of the changes several sides made to the base, in their order (the load
// order), record by record and field by field, as the three-way merges of the base with
// each side one after the other, the result of one being ours in the next:
// a field changed on one side takes that side's value, changed alike on both takes it,
// changed differently is a conflict that keeps the earlier value (the later one with
// MergeSide::theirs). A record deleted on one side and unchanged on the other is deleted;
// deleted on one and changed on the other is a conflict. Records added are all kept, in
// the gap they were added in (or after the last record with `append`), the earlier side's
// first, unless a later side added an equal one there. A record a side pairs ambiguously
// (AlignedPair::ambiguous) while another side changed or deleted it is not merged field by
// field: that is a conflict, and the ambiguous side's records are kept as added beside the
// other side's record. Each side is aligned with the base on its own. `result` is emptied
// first.
MergeResult merge_tables(const MagicDefFile& base, const std::vector<const MagicDefFile*>& sides,
                         const MergeOptions& options, MAGICDEF_TYPE& result);
// The three-way merge of ours and theirs.
MergeResult merge_tables(const MagicDefFile& base, const MagicDefFile& ours,
                         const MagicDefFile& theirs, MergeSide settle, MAGICDEF_TYPE& result);
