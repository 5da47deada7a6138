// The merge of tables that all come from one base, record by record and field by field:
// the three-way merge of ours and theirs, and of several mods in their load order.
#include <algorithm>
#include <utility>

#include "foundation/format.h"
#include "interchange/diff_merge.h"
#include "interchange/listing.h"

namespace {

// Where a base record went on one side.
struct Fate {
    int16_t index = -1;     // the record it became, -1 deleted
    bool same = false;      // it stayed as it was
    bool ambiguous = false; // the side's pairing of it is one of several best ones
    // Ambiguous while another side changed or deleted it: it is not merged, and the side's
    // record it was paired with stands as added.
    bool split = false;
};

// One side against the base: each base record's fate, and the records the side added,
// by the gap they stand in (gap g lies before base record g; the last, after them all).
struct Side {
    const MagicDefFile& file;
    std::string name;
    bool base_bytes; // the base and this side both carry the bytes behind the names
    std::vector<Fate> fates;
    std::vector<std::vector<int16_t>> added;
    std::vector<Rivals> rivals;

    Side(const MagicDefFile& base, const MagicDefFile& side, std::string side_name,
         const bool append)
        : file(side), name(std::move(side_name)),
          base_bytes(base.carries_name_bytes() && side.carries_name_bytes()),
          fates(std::size_t(std::clamp<int>(base.table.num_records, 0, MAGICDEF_SLOTS))),
          added(fates.size() + 1) {
        Alignment alignment = align_records(base.table, side.table, base_bytes);
        rivals = std::move(alignment.rivals);
        std::size_t gap = 0;
        for (const AlignedPair& step : alignment.steps) {
            if (step.a >= 0) {
                fates[std::size_t(step.a)] = {step.b, step.same, step.ambiguous, false};
                gap = std::size_t(step.a) + 1;
            } else {
                added[append ? fates.size() : gap].push_back(step.b);
            }
        }
    }

    const MAGICDEF_RECORD& record(const int16_t i) const { return *file.table.records[i]; }
    bool carries() const { return file.carries_name_bytes(); }
};

std::vector<std::string> side_names(const std::size_t count,
                                    const std::vector<std::string>& names) {
    std::vector<std::string> out;
    for (std::size_t k = 0; k < count; ++k)
        out.push_back(k < names.size() ? names[k]
                      : count == 2     ? std::string(k == 0 ? "ours" : "theirs")
                                       : text_printf("mod %zu", k + 1));
    return out;
}

class Merger {
  public:
    Merger(const MagicDefFile& base, const std::vector<const MagicDefFile*>& sides,
           const MergeOptions& options, MAGICDEF_TYPE& result)
        : base_file_(base), base_(base.table), settle_(options.settle), result_(result) {
        const std::vector<std::string> names = side_names(sides.size(), options.names);
        for (std::size_t k = 0; k < sides.size(); ++k)
            sides_.emplace_back(base, *sides[k], names[k], options.append);
        split_ambiguous(options.append);
    }

    MergeResult run() {
        result_.destroy();
        const std::size_t records = sides_.empty() ? 0 : sides_[0].fates.size();
        std::vector<Merged> merged;
        for (std::size_t r = 0; r < records; ++r)
            merged.push_back(merge_record(int16_t(r)));
        const std::vector<std::vector<Added>> gaps = additions(merged);
        for (std::size_t gap = 0; gap <= records; ++gap) {
            for (const Added& added : gaps[gap])
                keep(sides_[added.side].record(added.index), -1);
            if (gap == records) break;
            const Merged& m = merged[gap];
            if (m.held.exists) keep(m.held.record, int16_t(gap));
            const std::string at =
                m.held.exists
                    ? text_printf("record %d %s", count_, quoted_name(m.held.record).c_str())
                    : text_printf("base record %zu %s", gap + 1,
                                  quoted_name(*base_.records[gap]).c_str());
            for (const std::string& conflict : m.conflicts)
                outcome_.conflicts.push_back(at + ": " + conflict);
        }
        outcome_.records = count_;
        outcome_.identities = identity_changes(base_, result_, origin_, "base record");
        return outcome_;
    }

  private:
    const MagicDefFile& base_file_;
    const MAGICDEF_TYPE& base_;
    const MergeSide settle_;
    MAGICDEF_TYPE& result_;
    std::vector<Side> sides_;
    MergeResult outcome_;
    int count_ = 0;               // records of the result, also beyond what the table can hold
    std::vector<int16_t> origin_; // the base record each record of the result is, -1 added

    // Appends a record; past the table's slots it is only counted, and the merge is
    // refused for its count.
    void keep(const MAGICDEF_RECORD& record, const int16_t base_record) {
        if (count_++ < MAGICDEF_SLOTS) {
            result_.append_record(record);
            origin_.push_back(base_record);
        }
    }

    bool bytes_between(const int k, const int j) const {
        const bool carries_k =
            k < 0 ? base_file_.carries_name_bytes() : sides_[std::size_t(k)].carries();
        const bool carries_j =
            j < 0 ? base_file_.carries_name_bytes() : sides_[std::size_t(j)].carries();
        return carries_k && carries_j;
    }

    // ---- Ambiguous pairings ---------------------------------------------------------------

    // Whether two sides read a base record alike: the same records in the same readings,
    // the same one chosen. Then either reading merges to the same.
    bool read_alike(const std::size_t r, const std::size_t j, const std::size_t k) const {
        const Rivals& x = sides_[j].rivals[r];
        const Rivals& y = sides_[k].rivals[r];
        const bool bytes = bytes_between(int(j), int(k));
        const auto same = [&](const int16_t a, const int16_t b) {
            return (a < 0 && b < 0) ||
                   (a >= 0 && b >= 0 &&
                    same_record(sides_[j].record(a), sides_[k].record(b), bytes));
        };
        if (x.alone != y.alone || x.partners.size() != y.partners.size()) return false;
        for (std::size_t p = 0; p < x.partners.size(); ++p)
            if (!same(x.partners[p], y.partners[p])) return false;
        return same(sides_[j].fates[r].index, sides_[k].fates[r].index);
    }

    // An ambiguous pairing matters only where another side changed or deleted the record:
    // there the side's reading is not taken, and its record stands as added after it.
    void split_ambiguous(const bool append) {
        const std::size_t records = sides_.empty() ? 0 : sides_[0].fates.size();
        std::vector<std::vector<bool>> split(sides_.size(), std::vector<bool>(records, false));
        for (std::size_t r = 0; r < records; ++r)
            for (std::size_t k = 0; k < sides_.size(); ++k) {
                if (!sides_[k].fates[r].ambiguous) continue;
                for (std::size_t j = 0; j < sides_.size() && !split[k][r]; ++j) {
                    const Fate& other = sides_[j].fates[r];
                    if (j == k || (!other.ambiguous && other.same)) continue;
                    if (other.ambiguous && read_alike(r, j, k)) continue;
                    split[k][r] = true;
                }
            }
        for (std::size_t k = 0; k < sides_.size(); ++k)
            for (std::size_t r = 0; r < records; ++r) {
                if (!split[k][r]) continue;
                Fate& fate = sides_[k].fates[r];
                if (fate.index >= 0) {
                    std::vector<int16_t>& gap = sides_[k].added[append ? records : r + 1];
                    gap.push_back(fate.index);
                    std::sort(gap.begin(), gap.end()); // in the side's order
                }
                fate = {-1, false, true, true};
            }
    }

    // "theirs may have made it "X" or "Y"", "ours may have deleted it or made it "X"".
    std::string readings(const std::size_t k, const int16_t r) const {
        const Side& side = sides_[k];
        const Rivals& rivals = side.rivals[std::size_t(r)];
        std::string out =
            side.name + " may have " + (rivals.alone ? "deleted it or " : "") + "made it ";
        constexpr std::size_t named = 3;
        for (std::size_t p = 0; p < rivals.partners.size() && p < named; ++p)
            out += (p == 0                            ? ""
                    : p + 1 == rivals.partners.size() ? " or "
                                                      : ", ") +
                   quoted_name(side.record(rivals.partners[p]));
        if (rivals.partners.size() > named)
            out += text_printf(" or %zu more", rivals.partners.size() - named);
        return out;
    }

    // ---- One base record --------------------------------------------------------------------

    // A base record as the sides merged so far hold it.
    struct Held {
        bool exists = false;
        MAGICDEF_RECORD record{};
        int deleter = -1; // when it does not exist: the side that took it away
        bool deleter_ambiguous = false;
        int changed_by[RECORD_FIELDS]; // a field: -1 as in the base, else the side whose change it
                                       // holds
        int source[RECORD_FIELDS];     // a field: the side whose bytes it holds

        void take(const MAGICDEF_RECORD& from, const int k, const MAGICDEF_RECORD& base,
                  const bool base_bytes) {
            exists = true;
            record = from;
            for (int field = 0; field < RECORD_FIELDS; ++field) {
                changed_by[field] = same_field(base, from, field, base_bytes) ? -1 : k;
                source[field] = k;
            }
        }
        void drop(const int k, const bool ambiguous) {
            exists = false;
            deleter = k;
            deleter_ambiguous = ambiguous;
        }
        bool changed() const {
            return std::any_of(changed_by, changed_by + RECORD_FIELDS,
                               [](const int k) { return k >= 0; });
        }
    };

    // The fields a side changed, by their labels: "Uses, Enchantment 2".
    static std::string changed_labels(const MAGICDEF_RECORD& base, const MAGICDEF_RECORD& side,
                                      const bool name_bytes) {
        std::string labels;
        for (int field = 0; field < RECORD_FIELDS; ++field)
            if (!same_field(base, side, field, name_bytes))
                labels += (labels.empty() ? "" : ", ") + field_label(field);
        return labels;
    }

    // "changed in ours (Uses, Material)"; where several sides changed it, each with its
    // fields: "changed in a.json (Uses) and b.json (Material)".
    std::string changes_held(const Held& held) const {
        std::vector<std::string> parts;
        for (std::size_t k = 0; k < sides_.size(); ++k) {
            std::string labels;
            for (int field = 0; field < RECORD_FIELDS; ++field)
                if (held.changed_by[field] == int(k))
                    labels += (labels.empty() ? "" : ", ") + field_label(field);
            if (!labels.empty()) parts.push_back(sides_[k].name + " (" + labels + ")");
        }
        std::string out = "changed in ";
        for (std::size_t p = 0; p < parts.size(); ++p)
            out += (p == 0 ? "" : p + 1 == parts.size() ? " and " : ", ") + parts[p];
        return out;
    }

    std::string taken_away(const std::size_t k, const int16_t r, const bool ambiguous) const {
        return ambiguous ? readings(k, r) : "deleted in " + sides_[k].name;
    }

    // "Uses: base 10, ours 20, theirs 30"; names in quotes, or the bytes behind them
    // where only those differ.
    std::string conflict_values(const int field, const MAGICDEF_RECORD& base, const Held& held,
                                const std::size_t k, const MAGICDEF_RECORD& theirs) const {
        std::string label = field_label(field);
        const MAGICDEF_RECORD* values_of[3] = {&base, &held.record, &theirs};
        std::string values[3];
        for (int s = 0; s < 3; ++s)
            values[s] =
                field == FIELD_NAME ? quoted_name(*values_of[s]) : field_text(*values_of[s], field);
        if (field == FIELD_NAME && values[1] == values[2]) {
            label = "Behind the name";
            for (int s = 0; s < 3; ++s)
                values[s] = name_bytes_or_none(*values_of[s]);
        }
        return label + ": base " + values[0] + ", " +
               sides_[std::size_t(held.changed_by[field])].name + " " + values[1] + ", " +
               sides_[k].name + " " + values[2];
    }

    // Side k's record `side` merged into what the earlier sides hold, field by field.
    void merge_fields(Held& held, const MAGICDEF_RECORD& base, const std::size_t k,
                      const MAGICDEF_RECORD& side, std::vector<std::string>& conflicts) const {
        for (int field = 0; field < RECORD_FIELDS; ++field) {
            if (same_field(base, side, field, sides_[k].base_bytes))
                continue; // the held value stands
            const bool take = held.changed_by[field] < 0;
            if (!take &&
                same_field(held.record, side, field, bytes_between(held.source[field], int(k))))
                continue; // changed alike
            if (!take) conflicts.push_back(conflict_values(field, base, held, k, side));
            if (take || settle_ == MergeSide::theirs) {
                copy_field(held.record, side, field);
                held.changed_by[field] = int(k);
                held.source[field] = int(k);
            }
        }
    }

    // A base record merged side after side: what it is, the conflicts it met, and whether
    // it was still there after each side.
    struct Merged {
        Held held;
        std::vector<std::string> conflicts;
        std::vector<bool> there;
    };

    Merged merge_record(const int16_t r) const {
        Merged out;
        for (std::size_t k = 0; k < sides_.size(); ++k) {
            merge_side(k, r, out.held, out.conflicts);
            out.there.push_back(out.held.exists);
        }
        return out;
    }

    // Side k's fate of base record r merged into what the earlier sides made of it.
    void merge_side(const std::size_t k, const int16_t r, Held& held,
                    std::vector<std::string>& conflicts) const {
        const MAGICDEF_RECORD& base = *base_.records[r];
        const Side& side = sides_[k];
        const Fate& fate = side.fates[std::size_t(r)];
        if (k == 0) {
            // The first side's record, as it stands: its bytes also where it changed nothing.
            if (fate.index >= 0)
                held.take(side.record(fate.index), 0, base, side.base_bytes);
            else
                held.drop(0, fate.split);
            return;
        }
        if (fate.index >= 0 && fate.same) return;
        if (held.exists) {
            if (fate.index >= 0) {
                merge_fields(held, base, k, side.record(fate.index), conflicts);
            } else if (!held.changed()) {
                held.drop(int(k), fate.split);
            } else {
                // Changed before, taken away here: the earlier change stands unless the later
                // side settles it (an ambiguous side's records stand as added).
                conflicts.push_back(changes_held(held) + ", " + taken_away(k, r, fate.split));
                if (settle_ == MergeSide::theirs) held.drop(int(k), fate.split);
            }
            return;
        }
        const std::size_t d = std::size_t(held.deleter);
        if (fate.index >= 0) {
            const MAGICDEF_RECORD& changed = side.record(fate.index);
            conflicts.push_back(taken_away(d, r, held.deleter_ambiguous) + ", changed in " +
                                side.name + " (" + changed_labels(base, changed, side.base_bytes) +
                                ")");
            // A plain deletion holds unless the later side settles it; beside an ambiguous
            // one the change is kept unless the earlier side settles it.
            const bool keep_it =
                held.deleter_ambiguous ? settle_ != MergeSide::ours : settle_ == MergeSide::theirs;
            if (keep_it) held.take(changed, int(k), base, side.base_bytes);
        } else if (fate.split || held.deleter_ambiguous) {
            // Taken away on both sides, one or both ambiguously: the ambiguous side's records
            // stand as added, and which of them was this record cannot be told.
            conflicts.push_back(taken_away(d, r, held.deleter_ambiguous) + ", " +
                                taken_away(k, r, fate.split));
        }
    }

    // ---- Added records ------------------------------------------------------------------------

    struct Added {
        std::size_t side;
        int16_t index;
    };

    // The records the sides added, by the gap of the base they stand in, as the three-way
    // merges one after the other place them: after each side, the records added in a run
    // of base records that are gone stand after the run (where an alignment with the base
    // finds them), and the next side's follow those of the earlier ones in each gap, but
    // for one equal to one of them (each of the earlier ones stands for one of its own).
    std::vector<std::vector<Added>> additions(const std::vector<Merged>& merged) const {
        const std::size_t records = merged.size();
        std::vector<std::vector<Added>> gaps(records + 1);
        for (std::size_t k = 0; k < sides_.size(); ++k) {
            for (std::size_t r = 0; k > 0 && r < records; ++r)
                if (!merged[r].there[k - 1]) {
                    gaps[r + 1].insert(gaps[r + 1].begin(), gaps[r].begin(), gaps[r].end());
                    gaps[r].clear();
                }
            for (std::size_t gap = 0; gap <= records; ++gap) {
                std::vector<Added>& here = gaps[gap];
                std::vector<bool> matched(here.size(), false);
                const std::size_t earlier = here.size();
                for (const int16_t i : sides_[k].added[gap]) {
                    bool equal = false;
                    for (std::size_t e = 0; e < earlier && !equal; ++e) {
                        if (matched[e]) continue;
                        equal = same_record(sides_[here[e].side].record(here[e].index),
                                            sides_[k].record(i),
                                            bytes_between(int(here[e].side), int(k)));
                        matched[e] = equal;
                    }
                    if (!equal) here.push_back({k, i});
                }
            }
        }
        return gaps;
    }
};

} // namespace

MergeResult merge_tables(const MagicDefFile& base, const std::vector<const MagicDefFile*>& sides,
                         const MergeOptions& options, MAGICDEF_TYPE& result) {
    return Merger(base, sides, options, result).run();
}

MergeResult merge_tables(const MagicDefFile& base, const MagicDefFile& ours,
                         const MagicDefFile& theirs, const MergeSide settle,
                         MAGICDEF_TYPE& result) {
    MergeOptions options;
    options.settle = settle;
    return merge_tables(base, {&ours, &theirs}, options, result);
}
