// The three-way merge of two tables that both come from a third, record by record and
// field by field.
#include <algorithm>

#include "foundation/format.h"
#include "interchange/diff_merge.h"
#include "interchange/listing.h"

// ---- Three-way merge ------------------------------------------------------------------------

namespace {

// Where a base record went on one side: the record it became (-1 deleted), and whether it
// stayed as it was.
struct Fate {
    int16_t index = -1;
    bool same = false;
};

// One side against the base: each base record's fate, and the records the side added,
// by the gap they stand in (gap g lies before base record g; the last, after them all).
struct SideChanges {
    std::vector<Fate> fates;
    std::vector<std::vector<int16_t>> added;

    SideChanges(const MAGICDEF_TYPE& base, const MAGICDEF_TYPE& side, const bool name_bytes)
        : fates(std::size_t(std::max<int>(base.num_records, 0))), added(fates.size() + 1) {
        std::size_t gap = 0;
        for (const AlignedPair& step : align_tables(base, side, name_bytes)) {
            if (step.a >= 0) {
                fates[std::size_t(step.a)] = {step.b, step.same};
                gap = std::size_t(step.a) + 1;
            } else {
                added[gap].push_back(step.b);
            }
        }
    }
};

class Merger {
  public:
    Merger(const MagicDefFile& base, const MagicDefFile& ours, const MagicDefFile& theirs,
           const MergeSide settle, MAGICDEF_TYPE& result)
        : base_(base.table), ours_(ours.table), theirs_(theirs.table), settle_(settle),
          result_(result), base_ours_(base.carries_name_bytes() && ours.carries_name_bytes()),
          base_theirs_(base.carries_name_bytes() && theirs.carries_name_bytes()),
          ours_theirs_(ours.carries_name_bytes() && theirs.carries_name_bytes()),
          our_side_(base_, ours_, base_ours_), their_side_(base_, theirs_, base_theirs_) {}

    MergeResult run() {
        result_.destroy();
        const std::size_t records = our_side_.fates.size();
        for (std::size_t gap = 0; gap <= records; ++gap) {
            additions(our_side_.added[gap], their_side_.added[gap]);
            if (gap < records) merge_record(int16_t(gap));
        }
        outcome_.records = count_;
        return outcome_;
    }

  private:
    const MAGICDEF_TYPE& base_;
    const MAGICDEF_TYPE& ours_;
    const MAGICDEF_TYPE& theirs_;
    const MergeSide settle_;
    MAGICDEF_TYPE& result_;
    // Whether the names' bytes behind their terminators are compared between two sides.
    const bool base_ours_, base_theirs_, ours_theirs_;
    const SideChanges our_side_, their_side_;
    MergeResult outcome_;
    int count_ = 0; // records of the result, also beyond what the table can hold

    // Appends a record; past the table's slots it is only counted, and the merge is
    // refused for its count.
    void keep(const MAGICDEF_RECORD& record) {
        if (count_++ < MAGICDEF_SLOTS) result_.append_record(record);
    }

    void additions(const std::vector<int16_t>& ours, const std::vector<int16_t>& theirs) {
        std::vector<bool> matched(ours.size(), false);
        for (const int16_t o : ours)
            keep(*ours_.records[o]);
        for (const int16_t t : theirs) {
            bool equal = false;
            for (std::size_t k = 0; k < ours.size() && !equal; ++k) {
                equal = !matched[k] &&
                        same_record(*ours_.records[ours[k]], *theirs_.records[t], ours_theirs_);
                if (equal) matched[k] = true;
            }
            if (!equal) keep(*theirs_.records[t]);
        }
    }

    // The fields a side changed, by their labels: "Uses, Enchantment 2".
    static std::string changed_labels(const MAGICDEF_RECORD& base, const MAGICDEF_RECORD& side,
                                      const bool name_bytes) {
        std::string labels;
        for (int field = 0; field < RECORD_FIELDS; ++field)
            if (!same_field(base, side, field, name_bytes))
                labels += (labels.empty() ? "" : ", ") + field_label(field);
        return labels;
    }

    // Where a conflict is: the record of the result it landed in, or the base record
    // when the result has none.
    std::string kept_at(const MAGICDEF_RECORD& record) const {
        return text_printf("record %d %s", count_, quoted_name(record).c_str());
    }
    static std::string base_at(const int16_t b, const MAGICDEF_RECORD& record) {
        return text_printf("base record %d %s", b + 1, quoted_name(record).c_str());
    }

    void merge_record(const int16_t b) {
        const MAGICDEF_RECORD& base = *base_.records[b];
        const Fate ours = our_side_.fates[std::size_t(b)];
        const Fate theirs = their_side_.fates[std::size_t(b)];
        if (ours.index < 0 && theirs.index < 0) return;
        if (ours.index < 0 || theirs.index < 0) {
            const bool ours_kept = ours.index >= 0;
            const MAGICDEF_RECORD& kept =
                ours_kept ? *ours_.records[ours.index] : *theirs_.records[theirs.index];
            if (ours_kept ? ours.same : theirs.same) return; // deleted, and unchanged on the other
            const std::string what = ours_kept ? "changed in ours (" +
                                                     changed_labels(base, kept, base_ours_) +
                                                     "), deleted in theirs"
                                               : "deleted in ours, changed in theirs (" +
                                                     changed_labels(base, kept, base_theirs_) + ")";
            const bool keep_it =
                ours_kept ? settle_ != MergeSide::theirs : settle_ == MergeSide::theirs;
            if (keep_it) keep(kept);
            outcome_.conflicts.push_back((keep_it ? kept_at(kept) : base_at(b, base)) + ": " +
                                         what);
            return;
        }
        const MAGICDEF_RECORD& our = *ours_.records[ours.index];
        const MAGICDEF_RECORD& their = *theirs_.records[theirs.index];
        MAGICDEF_RECORD merged = our;
        std::vector<int> clashes;
        for (int field = 0; field < RECORD_FIELDS; ++field) {
            if (same_field(base, their, field, base_theirs_)) continue; // ours stands
            if (same_field(base, our, field, base_ours_)) {
                copy_field(merged, their, field);
            } else if (!same_field(our, their, field, ours_theirs_)) {
                clashes.push_back(field);
                if (settle_ == MergeSide::theirs) copy_field(merged, their, field);
            }
        }
        keep(merged);
        for (const int field : clashes)
            outcome_.conflicts.push_back(kept_at(merged) + ": " +
                                         conflict_values(field, base, our, their));
    }

    // "Uses: base 10, ours 20, theirs 30"; names in quotes, or the bytes behind them
    // where only those differ.
    static std::string conflict_values(const int field, const MAGICDEF_RECORD& base,
                                       const MAGICDEF_RECORD& ours, const MAGICDEF_RECORD& theirs) {
        std::string label = field_label(field);
        std::string values[3];
        const MAGICDEF_RECORD* sides[3] = {&base, &ours, &theirs};
        for (int s = 0; s < 3; ++s)
            values[s] = field == FIELD_NAME ? quoted_name(*sides[s]) : field_text(*sides[s], field);
        if (field == FIELD_NAME && values[1] == values[2]) {
            label = "Behind the name";
            for (int s = 0; s < 3; ++s)
                values[s] = name_bytes_or_none(*sides[s]);
        }
        return label + ": base " + values[0] + ", ours " + values[1] + ", theirs " + values[2];
    }
};

} // namespace

MergeResult merge_tables(const MagicDefFile& base, const MagicDefFile& ours,
                         const MagicDefFile& theirs, const MergeSide settle,
                         MAGICDEF_TYPE& result) {
    return Merger(base, ours, theirs, settle, result).run();
}
