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
    for (const AlignedPair& step : align_tables(a.table, b.table, name_bytes)) {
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
    const std::string beside = beside_records(a, b);
    if (!beside.empty()) out += (out.empty() ? "" : "\n") + beside;
    return out;
}
