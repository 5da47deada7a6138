// The places by which the game finds its records: an artifact by its place among the
// artifacts, a regular item by its place among the regular items (quests, the artifact
// pictures and the engine's item builder all count so). What a change of the table does
// to those places, one line a kind.
#include <algorithm>
#include <utility>

#include "foundation/format.h"
#include "interchange/diff_merge.h"
#include "interchange/listing.h"

namespace {

enum class Kind { regular, artifact, neither };

// The engine names the magic types RegularMagicItem, ArtifactClass1 and ArtifactClass2
// and counts both classes of artifact as artifacts; other codes are neither.
Kind kind_of(const MAGICDEF_RECORD& r) {
    switch (r.magic_type) {
    case 0: return Kind::regular;
    case 1:
    case 2: return Kind::artifact;
    default: return Kind::neither;
    }
}

struct KindWords {
    Kind kind;
    const char* one;
    const char* many;
};

const KindWords kinds[] = {
    {Kind::regular, "regular item", "regular items"},
    {Kind::artifact, "artifact", "artifacts"},
};

// What a record of another kind became: "now an artifact", "now of magic type 7".
std::string now_of_kind(const MAGICDEF_RECORD& r) {
    switch (kind_of(r)) {
    case Kind::regular: return "now a regular item";
    case Kind::artifact: return "now an artifact";
    default: return text_printf("now of magic type %d", r.magic_type);
    }
}

std::string count_text(const int n) {
    static const char* const words[] = {"one", "two",   "three", "four", "five",
                                        "six", "seven", "eight", "nine"};
    return n >= 1 && n <= 9 ? words[n - 1] : text_printf("%d", n);
}

// Places p to q of a kind, counted from 0, as a message counts them, from 1.
std::string places_text(const KindWords& words, const std::size_t p, const std::size_t q) {
    if (p == q) return text_printf("%s %zu", words.one, p + 1);
    return text_printf("%s %zu to %zu", words.many, p + 1, q + 1);
}

// At most this many records are named for what moved the places; the rest are counted.
constexpr std::size_t kCausesNamed = 3;

} // namespace

std::vector<std::string> identity_changes(const MAGICDEF_TYPE& before, const MAGICDEF_TYPE& after,
                                          const std::vector<int16_t>& origin,
                                          const std::string& before_record) {
    const std::size_t before_count =
        std::size_t(std::clamp<int>(before.num_records, 0, MAGICDEF_SLOTS));
    const std::size_t after_count = std::min<std::size_t>(
        std::size_t(std::clamp<int>(after.num_records, 0, MAGICDEF_SLOTS)), origin.size());
    // The record of `before` each record of `after` is, and the other way round.
    const auto from = [&](const std::size_t j) -> int {
        const int i = origin[j];
        return i >= 0 && std::size_t(i) < before_count ? i : -1;
    };
    std::vector<int> became(before_count, -1);
    for (std::size_t j = 0; j < after_count; ++j)
        if (from(j) >= 0) became[std::size_t(from(j))] = int(j);

    std::vector<std::string> lines;
    for (const KindWords& words : kinds) {
        std::vector<std::size_t> olds, news;
        for (std::size_t i = 0; i < before_count; ++i)
            if (kind_of(*before.records[i]) == words.kind) olds.push_back(i);
        std::vector<int> place_after(after_count, -1);
        for (std::size_t j = 0; j < after_count; ++j)
            if (kind_of(*after.records[j]) == words.kind) {
                place_after[j] = int(news.size());
                news.push_back(j);
            }
        // Where the record of each old place stands now: its new place, or -1 when it is
        // no longer of the kind (deleted, or of another magic type).
        std::vector<int> now(olds.size(), -1);
        std::vector<std::size_t> changed, moved;
        for (std::size_t p = 0; p < olds.size(); ++p) {
            const int j = became[olds[p]];
            now[p] = j >= 0 ? place_after[std::size_t(j)] : -1;
            if (now[p] == int(p)) continue;
            changed.push_back(p);
            if (now[p] >= 0) moved.push_back(p);
        }
        if (changed.empty()) continue;

        // What moved them, by the place it touches: records that left the kind, and records
        // that came into it before a record that was there (one added after them all
        // moves nothing), or, where nothing moved, in a place another record held.
        int last_kept = -1;
        for (const int q : now)
            last_kept = std::max(last_kept, q);
        std::vector<std::pair<std::size_t, std::string>> causes;
        for (const std::size_t p : changed) {
            if (now[p] >= 0) continue;
            const std::size_t i = olds[p];
            const int j = became[i];
            causes.emplace_back(p, j < 0
                                       ? text_printf("%s %zu %s deleted", before_record.c_str(),
                                                     i + 1, quoted_name(*before.records[i]).c_str())
                                       : text_printf("record %d %s %s", j + 1,
                                                     quoted_name(*after.records[j]).c_str(),
                                                     now_of_kind(*after.records[j]).c_str()));
        }
        for (std::size_t q = 0; q < news.size(); ++q) {
            if (int(q) >= last_kept && !(moved.empty() && q < olds.size())) continue;
            const std::size_t j = news[q];
            const int i = from(j);
            if (i >= 0 && kind_of(*before.records[i]) == words.kind) continue;
            causes.emplace_back(
                q, text_printf("record %zu %s %s", j + 1, quoted_name(*after.records[j]).c_str(),
                               i < 0 ? "added" : now_of_kind(*after.records[j]).c_str()));
        }
        std::stable_sort(causes.begin(), causes.end(),
                         [](const auto& x, const auto& y) { return x.first < y.first; });
        std::string why;
        for (std::size_t c = 0; c < causes.size() && c < kCausesNamed; ++c)
            why += (c ? ", " : "") + causes[c].second;
        if (causes.size() > kCausesNamed)
            why += text_printf(", and %zu more", causes.size() - kCausesNamed);

        std::string line;
        const std::size_t first = changed.front(), last = changed.back();
        if (!moved.empty()) {
            // One run of places that all move by the same step reads as that step; anything
            // else is said plainly.
            const int step = now[moved.front()] - int(moved.front());
            bool one_step = true;
            for (std::size_t k = 0; k < moved.size(); ++k)
                one_step = one_step && moved[k] == moved.front() + k &&
                           now[moved[k]] - int(moved[k]) == step;
            if (one_step)
                line = places_text(words, moved.front(), moved.back()) +
                       (moved.size() == 1 ? " moves " : " move ") + (step > 0 ? "down" : "up") +
                       " by " + count_text(std::abs(step));
            else
                line = places_text(words, first, last) + " change places";
            const std::size_t p = moved.front();
            line += " (" + why + "): " + quoted_name(*after.records[std::size_t(became[olds[p]])]) +
                    text_printf(" is now %s %d", words.one, now[p] + 1);
        } else if (first >= news.size()) {
            // Nothing moved and nothing took their places: the last places are gone.
            line = places_text(words, first, last) + (first == last ? " is gone" : " are gone") +
                   " (" + why + ")";
        } else if (first == last) {
            line = places_text(words, first, last) + " is now " +
                   quoted_name(*after.records[news[first]]) + " (" + why + ")";
        } else {
            line = places_text(words, first, last) + " hold other records (" + why + ")";
        }
        lines.push_back(line);
    }
    return lines;
}
