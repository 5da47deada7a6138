// Two tables side by side: their records aligned by content, the differences of one from
// the other as diff prints them, and the three-way merge of two tables that both come
// from a third.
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
};

// Aligns the records by content: a longest common subsequence of equal records; in each
// stretch between them, records of the same name pair first, the others by position (an
// edited record reads as changed), and those left over are deleted or added, in order.
std::vector<AlignedPair> align_tables(const MAGICDEF_TYPE& a, const MAGICDEF_TYPE& b,
                                      bool name_bytes);

// The fields in which `b` differs from `a`, one text each as diff lists them, "Uses: 1500
// -> 500", the bytes behind the name too when `name_bytes` ("Behind the name: none -> ...").
std::vector<std::string> field_changes(const MAGICDEF_RECORD& a, const MAGICDEF_RECORD& b,
                                       bool name_bytes);

// What `zarquel diff` prints of B against A: for each record that differs, its position
// and name on both sides and a line for each changed field; records deleted and added with
// all their fields. Empty when the two are the same.
std::string diff_listing(const MagicDefFile& a, const MagicDefFile& b);

// How a merge settles a field both sides changed differently.
enum class MergeSide { none, ours, theirs };

struct MergeResult {
    std::vector<std::string> conflicts; // one line each: the record, the field, the values
    int records = 0; // the records of the result; beyond MAGICDEF_SLOTS they are counted only
};

// Three-way merge of the records, field by field: a field changed on one side takes that
// side's value, changed alike on both takes it, changed differently is a conflict that
// takes ours' value (theirs' with MergeSide::theirs). A record deleted on one side and
// unchanged on the other is deleted; deleted on one and changed on the other is a
// conflict. Records added on both sides are both kept, ours first, unless they are equal.
// `result` is emptied first.
MergeResult merge_tables(const MagicDefFile& base, const MagicDefFile& ours,
                         const MagicDefFile& theirs, MergeSide settle, MAGICDEF_TYPE& result);
