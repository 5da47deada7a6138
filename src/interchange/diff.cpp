// Two tables side by side: their records aligned by content, and the differences of one
// from the other as diff prints them.
#include <algorithm>
#include <cstring>

#include "foundation/format.h"
#include "interchange/diff_merge.h"
#include "interchange/listing.h"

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

// A pairing is worth more for each pair that keeps its name than any number of agreeing
// fields can be (a stretch holds at most 256 pairs of 16 fields).
constexpr int32_t kNameWorth = MAGICDEF_SLOTS * RECORD_FIELDS + 1;

// The best pairings of a stretch that changed: records of A `as` with records of B `bs`,
// in order. A pair's worth is its agreeing fields, and kNameWorth more when it keeps its
// name; a pairing's worth is the sum of its pairs'.
class StretchPairing {
  public:
    StretchPairing(const MAGICDEF_TYPE& a, const MAGICDEF_TYPE& b, const std::vector<int16_t>& as,
                   const std::vector<int16_t>& bs)
        : n_(as.size()), m_(bs.size()), worth_(n_ * m_, -1), ahead_((n_ + 1) * (m_ + 1), 0),
          behind_((n_ + 1) * (m_ + 1), 0) {
        for (std::size_t i = 0; i < n_; ++i)
            for (std::size_t j = 0; j < m_; ++j)
                worth_[i * m_ + j] = pair_worth(*a.records[as[i]], *b.records[bs[j]]);
        // ahead(i, j): the best of as[i..] with bs[j..]; behind(i, j): of as[..i) with bs[..j).
        for (std::size_t i = n_; i-- > 0;)
            for (std::size_t j = m_; j-- > 0;) {
                int32_t best = std::max(ahead(i + 1, j), ahead(i, j + 1));
                if (worth(i, j) >= 0) best = std::max(best, worth(i, j) + ahead(i + 1, j + 1));
                ahead(i, j) = best;
            }
        for (std::size_t i = 1; i <= n_; ++i)
            for (std::size_t j = 1; j <= m_; ++j) {
                int32_t best = std::max(behind(i - 1, j), behind(i, j - 1));
                if (worth(i - 1, j - 1) >= 0)
                    best = std::max(best, worth(i - 1, j - 1) + behind(i - 1, j - 1));
                behind(i, j) = best;
            }
    }

    // Whether as[i] with bs[j] is a pair of some best pairing.
    bool best_pair(const std::size_t i, const std::size_t j) const {
        return worth(i, j) >= 0 && behind(i, j) + worth(i, j) + ahead(i + 1, j + 1) == ahead(0, 0);
    }
    // Whether as[i] stands alone in some best pairing: the pairs before it end before
    // some bs[j], those after it start there.
    bool best_alone(const std::size_t i) const {
        for (std::size_t j = 0; j <= m_; ++j)
            if (behind(i, j) + ahead(i + 1, j) == ahead(0, 0)) return true;
        return false;
    }
    // Whether, from as[i] and bs[j] on, pairing them or leaving as[i] alone keeps the best.
    bool pair_next(const std::size_t i, const std::size_t j) const {
        return worth(i, j) >= 0 && worth(i, j) + ahead(i + 1, j + 1) == ahead(i, j);
    }
    bool delete_next(const std::size_t i, const std::size_t j) const {
        return ahead(i + 1, j) == ahead(i, j);
    }

  private:
    std::size_t n_, m_;
    std::vector<int32_t> worth_; // -1 where the two may not pair
    std::vector<int32_t> ahead_, behind_;

    int32_t worth(const std::size_t i, const std::size_t j) const { return worth_[i * m_ + j]; }
    int32_t& ahead(const std::size_t i, const std::size_t j) { return ahead_[i * (m_ + 1) + j]; }
    int32_t ahead(const std::size_t i, const std::size_t j) const {
        return ahead_[i * (m_ + 1) + j];
    }
    int32_t& behind(const std::size_t i, const std::size_t j) {
        return behind_[i * (m_ + 1) + j];
    }
    int32_t behind(const std::size_t i, const std::size_t j) const {
        return behind_[i * (m_ + 1) + j];
    }

    // The names are compared as text, as a JSON and a MAGIC.DEF both hold them.
    static int32_t pair_worth(const MAGICDEF_RECORD& x, const MAGICDEF_RECORD& y) {
        int32_t agree = 0;
        for (int field = 0; field < RECORD_FIELDS; ++field)
            agree += same_field(x, y, field, false) ? 1 : 0;
        const bool named_alike = same_field(x, y, FIELD_NAME, false);
        if (named_alike) return kNameWorth + agree;
        return agree >= RECORD_FIELDS - 1 - kPairedFieldsChanged ? agree : -1;
    }
};

} // namespace

Alignment align_records(const MAGICDEF_TYPE& a, const MAGICDEF_TYPE& b, const bool name_bytes) {
    Alignment out;
    out.rivals.resize(positions(a).size());
    std::vector<AlignedPair>& steps = out.steps;
    // A stretch that changed: its best pairing, the first pairs first and deletions before
    // additions where best pairings differ; and the records of A whose step differs
    // between best pairings.
    const auto pair_stretch = [&](const std::vector<int16_t>& as, const std::vector<int16_t>& bs) {
        const StretchPairing pairing(a, b, as, bs);
        std::vector<bool> ambiguous(as.size(), false);
        for (std::size_t i = 0; i < as.size(); ++i) {
            std::vector<int16_t> partners;
            for (std::size_t j = 0; j < bs.size(); ++j)
                if (pairing.best_pair(i, j)) partners.push_back(bs[j]);
            const bool alone = pairing.best_alone(i);
            if (partners.size() + (alone ? 1 : 0) > 1) {
                ambiguous[i] = true;
                out.rivals[std::size_t(as[i])] = {partners, alone};
            }
        }
        std::size_t i = 0, j = 0;
        while (i < as.size() || j < bs.size()) {
            if (i < as.size() && j < bs.size() && pairing.pair_next(i, j)) {
                const bool same = same_record(*a.records[as[i]], *b.records[bs[j]], name_bytes);
                steps.push_back({as[i], bs[j], same, ambiguous[i]});
                ++i;
                ++j;
            } else if (i < as.size() && (j == bs.size() || pairing.delete_next(i, j))) {
                steps.push_back({as[i], -1, false, ambiguous[i]});
                ++i;
            } else {
                steps.push_back({-1, bs[j++], false, false});
            }
        }
    };
    walk_common(
        positions(a), positions(b),
        [&](const int16_t i, const int16_t j) {
            return same_record(*a.records[i], *b.records[j], name_bytes);
        },
        [&](const int16_t i, const int16_t j) {
            steps.push_back({i, j, true, false});
        },
        pair_stretch);
    return out;
}

std::vector<AlignedPair> align_tables(const MAGICDEF_TYPE& a, const MAGICDEF_TYPE& b,
                                      const bool name_bytes) {
    return align_records(a, b, name_bytes).steps;
}

namespace {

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
            out += "  Behind the name: " + name_bytes_or_none(a) + " -> " + name_bytes_or_none(b) +
                   "\n";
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
