// Two tables side by side: their records aligned by content, and the differences of one
// from the other as diff prints them.
#include <algorithm>
#include <cstring>

#include "foundation/format.h"
#include "interchange/diff_merge.h"
#include "interchange/listing.h"

namespace {

std::size_t record_count(const MAGICDEF_TYPE& table) {
    return std::size_t(std::clamp<int>(table.num_records, 0, MAGICDEF_SLOTS));
}

// The worth of a pair of records: an equal pair more than any number of other pairs can
// be, a pair that keeps its name more than any number of agreeing fields can be (a table
// holds at most 256 pairs of 16 fields), then the fields that agree. -1 for records of
// different names with more than kPairedFieldsChanged other fields changed: no pair.
constexpr int64_t kNameWorth = int64_t(MAGICDEF_SLOTS) * RECORD_FIELDS + 1;
constexpr int64_t kEqualWorth = int64_t(MAGICDEF_SLOTS) * (kNameWorth + RECORD_FIELDS) + 1;

// The best alignments of two tables: the records of A with those of B, in order, each pair
// worth as above and an alignment the sum of its pairs'.
class TablePairing {
  public:
    TablePairing(const MAGICDEF_TYPE& a, const MAGICDEF_TYPE& b, const bool name_bytes)
        : n_(record_count(a)), m_(record_count(b)), worth_(n_ * m_, -1),
          ahead_((n_ + 1) * (m_ + 1), 0), behind_((n_ + 1) * (m_ + 1), 0) {
        for (std::size_t i = 0; i < n_; ++i)
            for (std::size_t j = 0; j < m_; ++j)
                worth_[i * m_ + j] = pair_worth(*a.records[i], *b.records[j], name_bytes);
        // ahead(i, j): the best of A's records from i with B's from j; behind(i, j): of
        // those before them.
        for (std::size_t i = n_; i-- > 0;)
            for (std::size_t j = m_; j-- > 0;) {
                int64_t best = std::max(ahead(i + 1, j), ahead(i, j + 1));
                if (worth(i, j) >= 0) best = std::max(best, worth(i, j) + ahead(i + 1, j + 1));
                ahead_[at(i, j)] = best;
            }
        for (std::size_t i = 1; i <= n_; ++i)
            for (std::size_t j = 1; j <= m_; ++j) {
                int64_t best = std::max(behind(i - 1, j), behind(i, j - 1));
                if (worth(i - 1, j - 1) >= 0)
                    best = std::max(best, worth(i - 1, j - 1) + behind(i - 1, j - 1));
                behind_[at(i, j)] = best;
            }
    }

    // Whether A's record i with B's record j is a pair of some best alignment.
    bool best_pair(const std::size_t i, const std::size_t j) const {
        return worth(i, j) >= 0 && behind(i, j) + worth(i, j) + ahead(i + 1, j + 1) == best();
    }
    // Whether A's record i stands alone in some best alignment: the pairs before it end
    // before some record j of B, those after it start there.
    bool best_alone(const std::size_t i) const {
        for (std::size_t j = 0; j <= m_; ++j)
            if (behind(i, j) + ahead(i + 1, j) == best()) return true;
        return false;
    }
    // From records i and j on: whether pairing them, or leaving A's alone, keeps the best.
    bool pair_next(const std::size_t i, const std::size_t j) const {
        return worth(i, j) >= 0 && worth(i, j) + ahead(i + 1, j + 1) == ahead(i, j);
    }
    bool delete_next(const std::size_t i, const std::size_t j) const {
        return ahead(i + 1, j) == ahead(i, j);
    }

  private:
    std::size_t n_, m_;
    std::vector<int64_t> worth_;
    std::vector<int64_t> ahead_, behind_;

    std::size_t at(const std::size_t i, const std::size_t j) const { return i * (m_ + 1) + j; }
    int64_t worth(const std::size_t i, const std::size_t j) const { return worth_[i * m_ + j]; }
    int64_t ahead(const std::size_t i, const std::size_t j) const { return ahead_[at(i, j)]; }
    int64_t behind(const std::size_t i, const std::size_t j) const { return behind_[at(i, j)]; }
    int64_t best() const { return ahead(0, 0); }

    // Names are compared as text here, as both forms hold them; only equal records count
    // the bytes behind them, where both tables carry them.
    static int64_t pair_worth(const MAGICDEF_RECORD& x, const MAGICDEF_RECORD& y,
                              const bool name_bytes) {
        if (same_record(x, y, name_bytes)) return kEqualWorth;
        int64_t agree = 0;
        for (int field = 0; field < RECORD_FIELDS; ++field)
            agree += same_field(x, y, field, false) ? 1 : 0;
        if (same_field(x, y, FIELD_NAME, false)) return kNameWorth + agree;
        return agree >= RECORD_FIELDS - 1 - kPairedFieldsChanged ? agree : -1;
    }
};

} // namespace

Alignment align_records(const MAGICDEF_TYPE& a, const MAGICDEF_TYPE& b, const bool name_bytes) {
    const std::size_t n = record_count(a), m = record_count(b);
    const TablePairing pairing(a, b, name_bytes);
    Alignment out;
    out.rivals.resize(n);
    // The records of A whose step differs between best alignments, with their readings.
    std::vector<bool> ambiguous(n, false);
    for (std::size_t i = 0; i < n; ++i) {
        std::vector<int16_t> partners;
        for (std::size_t j = 0; j < m; ++j)
            if (pairing.best_pair(i, j)) partners.push_back(int16_t(j));
        const bool alone = pairing.best_alone(i);
        if (partners.size() + (alone ? 1 : 0) > 1) {
            ambiguous[i] = true;
            out.rivals[i] = {partners, alone};
        }
    }
    // One best alignment: the first pairs first, deletions before additions.
    std::size_t i = 0, j = 0;
    while (i < n || j < m) {
        if (i < n && j < m && pairing.pair_next(i, j)) {
            const bool same = same_record(*a.records[i], *b.records[j], name_bytes);
            out.steps.push_back({int16_t(i), int16_t(j), same, ambiguous[i]});
            ++i;
            ++j;
        } else if (i < n && (j == m || pairing.delete_next(i, j))) {
            out.steps.push_back({int16_t(i), -1, false, ambiguous[i]});
            ++i;
        } else {
            out.steps.push_back({-1, int16_t(j), false, false});
            ++j;
        }
    }
    return out;
}

std::vector<AlignedPair> align_tables(const MAGICDEF_TYPE& a, const MAGICDEF_TYPE& b,
                                      const bool name_bytes) {
    return align_records(a, b, name_bytes).steps;
}

std::vector<std::string> field_changes(const MAGICDEF_RECORD& a, const MAGICDEF_RECORD& b,
                                       const bool name_bytes) {
    std::vector<std::string> changes;
    for (int field = 0; field < RECORD_FIELDS; ++field) {
        if (same_field(a, b, field, name_bytes)) continue;
        const std::string before = field_text(a, field), after = field_text(b, field);
        if (before != after) changes.push_back(field_label(field) + ": " + before + " -> " + after);
        if (field == FIELD_NAME && name_bytes && name_bytes_text(a) != name_bytes_text(b))
            changes.push_back("Behind the name: " + name_bytes_or_none(a) + " -> " +
                              name_bytes_or_none(b));
    }
    return changes;
}

namespace {

// The lines of the fields in which `b` differs from `a`.
std::string changed_fields(const MAGICDEF_RECORD& a, const MAGICDEF_RECORD& b,
                           const bool name_bytes) {
    std::string out;
    for (const std::string& change : field_changes(a, b, name_bytes))
        out += "  " + change + "\n";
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
    const std::vector<AlignedPair> steps = align_tables(a.table, b.table, name_bytes);
    std::vector<int16_t> origin(std::size_t(std::max<int>(b.table.num_records, 0)), -1);
    for (const AlignedPair& step : steps)
        if (step.a >= 0 && step.b >= 0) origin[std::size_t(step.b)] = step.a;
    for (const AlignedPair& step : steps) {
        if (step.same) continue;
        if (!out.empty()) out += "\n";
        if (step.a >= 0 && step.b >= 0) {
            const MAGICDEF_RECORD& before = *a.table.records[step.a];
            const MAGICDEF_RECORD& after = *b.table.records[step.b];
            out += text_printf("Record %d %s -> record %d %s\n", step.a + 1,
                               quoted_name(before).c_str(), step.b + 1, quoted_name(after).c_str());
            out += changed_fields(before, after, name_bytes);
        } else if (step.b < 0) {
            const MAGICDEF_RECORD& gone = *a.table.records[step.a];
            out += text_printf("Record %d %s deleted\n", step.a + 1, quoted_name(gone).c_str());
            out += record_field_lines(gone, true);
        } else {
            const MAGICDEF_RECORD& added = *b.table.records[step.b];
            out += text_printf("Record %d %s added\n", step.b + 1, quoted_name(added).c_str());
            out += record_field_lines(added, true);
        }
    }
    const std::vector<std::string> places = identity_changes(a.table, b.table, origin, "record");
    for (std::size_t k = 0; k < places.size(); ++k)
        out += (k == 0 && !out.empty() ? "\n" : "") + places[k] + "\n";
    const std::string beside = beside_records(a, b);
    if (!beside.empty()) out += (out.empty() ? "" : "\n") + beside;
    return out;
}
