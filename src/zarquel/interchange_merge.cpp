// Two tables side by side: their records aligned by content, the differences of one from
// the other as diff prints them, and the three-way merge of two tables that both come
// from a third.
#include <algorithm>
#include <cstring>

#include "zarquel/interchange.h"

namespace {

// Walks a longest common subsequence of two sequences of n and m items: `match(i, j)` for
// each pair of it, and `stretch(as, bs)` for the items between two such pairs (or before
// the first, after the last), in order.
template <typename Same, typename Match, typename Stretch>
void walk_common(const std::vector<int16_t>& a, const std::vector<int16_t>& b, const Same& same,
                 const Match& match, const Stretch& stretch) {
    const std::size_t n = a.size(), m = b.size();
    std::vector<uint8_t> equal(n * m);
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < m; ++j)
            equal[i * m + j] = same(a[i], b[j]);
    // common[i][j]: the length of a longest common subsequence of a[i..] and b[j..].
    std::vector<int16_t> common((n + 1) * (m + 1), 0);
    const auto at = [&](const std::size_t i, const std::size_t j) -> int16_t& {
        return common[i * (m + 1) + j];
    };
    for (std::size_t i = n; i-- > 0;)
        for (std::size_t j = m; j-- > 0;)
            at(i, j) = equal[i * m + j] ? int16_t(at(i + 1, j + 1) + 1)
                                        : std::max(at(i + 1, j), at(i, j + 1));
    std::vector<int16_t> only_a, only_b;
    const auto close = [&] {
        if (!only_a.empty() || !only_b.empty()) stretch(only_a, only_b);
        only_a.clear();
        only_b.clear();
    };
    std::size_t i = 0, j = 0;
    while (i < n || j < m) {
        if (i < n && j < m && equal[i * m + j]) {
            // An equal pair always belongs to some longest common subsequence.
            close();
            match(a[i++], b[j++]);
        } else if (j == m || (i < n && at(i + 1, j) >= at(i, j + 1))) {
            only_a.push_back(a[i++]);
        } else {
            only_b.push_back(b[j++]);
        }
    }
    close();
}

std::vector<int16_t> positions(const MAGICDEF_TYPE& table) {
    std::vector<int16_t> all(std::size_t(std::clamp<int>(table.num_records, 0, MAGICDEF_SLOTS)));
    for (std::size_t i = 0; i < all.size(); ++i)
        all[i] = int16_t(i);
    return all;
}

} // namespace

std::vector<AlignedPair> align_tables(const MAGICDEF_TYPE& a, const MAGICDEF_TYPE& b,
                                      const bool name_bytes) {
    std::vector<AlignedPair> steps;
    const auto changed = [&](const int16_t i, const int16_t j) { steps.push_back({i, j, false}); };
    // Records left over between pairs: paired by position, then deleted or added.
    const auto by_position = [&](const std::vector<int16_t>& as, const std::vector<int16_t>& bs) {
        const std::size_t paired = std::min(as.size(), bs.size());
        for (std::size_t k = 0; k < paired; ++k)
            changed(as[k], bs[k]);
        for (std::size_t k = paired; k < as.size(); ++k)
            steps.push_back({as[k], -1, false});
        for (std::size_t k = paired; k < bs.size(); ++k)
            steps.push_back({-1, bs[k], false});
    };
    // In a stretch that changed, a record keeps its name more often than its place (a mod
    // deletes one record and edits the next): records of the same name pair first.
    const auto by_name = [&](const std::vector<int16_t>& as, const std::vector<int16_t>& bs) {
        walk_common(
            as, bs,
            [&](const int16_t i, const int16_t j) {
                return same_field(*a.records[i], *b.records[j], FIELD_NAME, false);
            },
            changed, by_position);
    };
    walk_common(
        positions(a), positions(b),
        [&](const int16_t i, const int16_t j) {
            return same_record(*a.records[i], *b.records[j], name_bytes);
        },
        [&](const int16_t i, const int16_t j) {
            steps.push_back({i, j, true});
        },
        by_name);
    return steps;
}

namespace {

std::string record_name(const MAGICDEF_RECORD& r) {
    return "\"" + field_text(r, FIELD_NAME) + "\"";
}

std::string or_none(const std::string& text) {
    return text.empty() ? "none" : text;
}

// The lines of the fields in which `b` differs from `a`.
std::string changed_fields(const MAGICDEF_RECORD& a, const MAGICDEF_RECORD& b,
                           const bool name_bytes) {
    std::string out;
    for (int field = 0; field < RECORD_FIELDS; ++field) {
        if (same_field(a, b, field, name_bytes)) continue;
        const std::string before = field_text(a, field), after = field_text(b, field);
        if (before != after)
            out += "  " + field_label(field) + ": " + before + " -> " + after + "\n";
        if (field == FIELD_NAME && name_bytes && name_bytes_text(a) != name_bytes_text(b))
            out += "  Behind the name: " + or_none(name_bytes_text(a)) + " -> " +
                   or_none(name_bytes_text(b)) + "\n";
    }
    return out;
}

// What two MAGIC.DEFs hold beside their records: the count's upper bytes and the bytes
// after the last record. A JSON holds neither, so nothing is compared with one.
std::string beside_records(const MagicDefFile& a, const MagicDefFile& b) {
    const std::vector<uint8_t>& x = a.image.bytes;
    const std::vector<uint8_t>& y = b.image.bytes;
    // A table built in memory has no bytes of a file to compare.
    if (a.form != TableForm::magicdef || b.form != TableForm::magicdef ||
        x.size() < std::size_t(MAGICDEF_COUNT_SIZE) || y.size() < std::size_t(MAGICDEF_COUNT_SIZE))
        return std::string();
    std::string out;
    if (std::memcmp(x.data() + 2, y.data() + 2, 2) != 0)
        out += "Count bytes: " + count_bytes_text(a) + " -> " + count_bytes_text(b) + "\n";
    const uint64_t tail_a = magicdef_trailing_bytes(a.image);
    const uint64_t tail_b = magicdef_trailing_bytes(b.image);
    const std::size_t from_a = std::min(magicdef_file_size(a.table.num_records), x.size());
    const std::size_t from_b = std::min(magicdef_file_size(b.table.num_records), y.size());
    const bool same_tail = tail_a == tail_b && a.image.size_known == b.image.size_known &&
                           std::equal(x.begin() + std::ptrdiff_t(from_a), x.end(),
                                      y.begin() + std::ptrdiff_t(from_b), y.end());
    if (tail_a != tail_b)
        out += text_printf("After the last record: %llu bytes -> %llu bytes\n",
                           static_cast<unsigned long long>(tail_a),
                           static_cast<unsigned long long>(tail_b));
    else if (!same_tail)
        out += text_printf("After the last record: the %llu bytes differ\n",
                           static_cast<unsigned long long>(tail_a));
    return out;
}

} // namespace

std::string diff_listing(const MagicDefFile& a, const MagicDefFile& b) {
    const bool name_bytes = a.carries_name_bytes() && b.carries_name_bytes();
    std::string out;
    for (const AlignedPair& step : align_tables(a.table, b.table, name_bytes)) {
        if (step.same) continue;
        if (!out.empty()) out += "\n";
        if (step.a >= 0 && step.b >= 0) {
            const MAGICDEF_RECORD& before = *a.table.records[step.a];
            const MAGICDEF_RECORD& after = *b.table.records[step.b];
            out += text_printf("Record %d %s -> record %d %s\n", step.a + 1,
                               record_name(before).c_str(), step.b + 1, record_name(after).c_str());
            out += changed_fields(before, after, name_bytes);
        } else if (step.b < 0) {
            const MAGICDEF_RECORD& gone = *a.table.records[step.a];
            out += text_printf("Record %d %s deleted\n", step.a + 1, record_name(gone).c_str());
            out += record_field_lines(gone, true);
        } else {
            const MAGICDEF_RECORD& added = *b.table.records[step.b];
            out += text_printf("Record %d %s added\n", step.b + 1, record_name(added).c_str());
            out += record_field_lines(added, true);
        }
    }
    const std::string beside = beside_records(a, b);
    if (!beside.empty()) out += (out.empty() ? "" : "\n") + beside;
    return out;
}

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
        return text_printf("record %d %s", count_, record_name(record).c_str());
    }
    static std::string base_at(const int16_t b, const MAGICDEF_RECORD& record) {
        return text_printf("base record %d %s", b + 1, record_name(record).c_str());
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
            values[s] = field == FIELD_NAME ? record_name(*sides[s]) : field_text(*sides[s], field);
        if (field == FIELD_NAME && values[1] == values[2]) {
            label = "Behind the name";
            for (int s = 0; s < 3; ++s)
                values[s] = or_none(name_bytes_text(*sides[s]));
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
