// The merge over many generated mods, each made from its base by inserts, deletes, edits,
// renames and moves and read back in either form: whatever the mods did, every record of
// each is in the result as the merge's rules make it, or named in a conflict line, so that
// nothing of a mod is dropped, or mixed into another record, without a word. And mods that
// change different records merge in one run as in three-way merges one after the other.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "interchange/diff_merge.h"
#include "interchange/listing.h"

namespace {

// A record as the generator knows it: which record it is, and its values. A record a mod
// moves is deleted where it stood and added where it went, as the merge reads it: it gets
// the identity of an added one, and remembers the base record it was.
struct Tracked {
    int id;         // the base record's position, or kAdded and up for one added
    int moved_from; // for a moved record, the base record it was; -1 otherwise
    MAGICDEF_RECORD record;
};
using Table = std::vector<Tracked>;

constexpr int kAdded = 100000;

class Generator {
  public:
    explicit Generator(const uint32_t seed) : rng_(seed) {}

    // mt19937's numbers are the same everywhere; the distributions' are not.
    uint32_t pick(const uint32_t n) { return n == 0 ? 0 : rng_() % n; }

    // A record as a mod's author makes one: a few enchantments, the rest of the slots
    // empty, mostly regular items.
    MAGICDEF_RECORD fresh() {
        MAGICDEF_RECORD r{};
        rename(r);
        const uint32_t kind = pick(10);
        r.magic_type = uint8_t(kind < 7 ? 0 : kind < 9 ? 1 : 2);
        r.item_group = int8_t(pick(12));
        r.item_subgroup = int8_t(pick(6));
        r.uses = int16_t(pick(3) == 0 ? pick(100) : 0);
        r.material = uint8_t(pick(4) == 0 ? pick(10) : 0);
        const uint32_t enchantments = 1 + pick(4);
        for (uint32_t e = 0; e < MAGICDEF_ENCHANTMENTS; ++e)
            r.enchantments[e] = e < enchantments ? slot() : MAGICDEF_EMPTY_SLOT;
        return r;
    }

    void rename(MAGICDEF_RECORD& r) {
        std::memset(r.name, 0, sizeof r.name);
        std::snprintf(r.name, sizeof r.name, "Gen %d", ++serial_);
    }

    // One or two fields other than the name, each to a value it did not have.
    void edit(MAGICDEF_RECORD& r) {
        const uint32_t fields = 1 + pick(2);
        for (uint32_t f = 0; f < fields; ++f) {
            const MAGICDEF_RECORD before = r;
            while (same_record(before, r, true)) {
                switch (pick(5)) {
                case 0: r.uses = int16_t(pick(200)); break;
                case 1: r.material = uint8_t(pick(10)); break;
                case 2: r.item_subgroup = int8_t(pick(6)); break;
                case 3: r.magic_type = uint8_t(pick(3)); break;
                default: r.enchantments[pick(4)] = slot(); break;
                }
            }
        }
    }

    // A mod of `table`: `count` changes of every kind, among them a record inserted just
    // before one that is renamed.
    void change(Table& table, const uint32_t count, const std::vector<bool>* mine = nullptr) {
        const auto own = [&](const std::size_t i) {
            return !mine || table[i].id >= kAdded || (*mine)[std::size_t(table[i].id)];
        };
        for (uint32_t c = 0; c < count; ++c) {
            const std::size_t at = pick(uint32_t(table.size()));
            switch (pick(6)) {
            case 0: insert(table, pick(uint32_t(table.size() + 1))); break;
            case 1:
                if (!table.empty() && own(at)) table.erase(table.begin() + std::ptrdiff_t(at));
                break;
            case 2:
                if (!table.empty() && own(at)) edit(table[at].record);
                break;
            case 3:
                if (!table.empty() && own(at)) rename(table[at].record);
                break;
            case 4:
                if (table.size() >= 4 && own(at)) {
                    Tracked moved = table[at];
                    table.erase(table.begin() + std::ptrdiff_t(at));
                    const std::size_t to =
                        (at + 2 + pick(uint32_t(table.size() - 2))) % (table.size() + 1);
                    moved.moved_from = moved.id < kAdded ? moved.id : moved.moved_from;
                    moved.id = kAdded + int(++serial_);
                    table.insert(table.begin() + std::ptrdiff_t(to), moved);
                }
                break;
            default:
                if (!table.empty() && own(at)) {
                    insert(table, at);
                    rename(table[at + 1].record);
                }
                break;
            }
        }
    }

  private:
    std::mt19937 rng_;
    int serial_ = 0;

    uint16_t slot() { return uint16_t(pick(26) | pick(40) << 8); }

    void insert(Table& table, const std::size_t at) {
        table.insert(table.begin() + std::ptrdiff_t(at), Tracked{kAdded + ++serial_, -1, fresh()});
    }
};

Table generated_base(Generator& gen) {
    Table base;
    const uint32_t count = 12 + gen.pick(40);
    for (uint32_t i = 0; i < count; ++i)
        base.push_back({int(i), -1, gen.fresh()});
    return base;
}

// The table written in `form` and read back, as a mod's file is.
void as_file(const Table& table, const TableForm form, MagicDefFile& file) {
    MAGICDEF_TYPE records;
    for (const Tracked& t : table)
        records.append_record(t.record);
    MagicDefFile layout;
    layout.form = form;
    std::string reason;
    file.image = FileImage();
    file.image.bytes = table_file_bytes(records, form, layout, reason);
    file.image.size = file.image.bytes.size();
    ASSERT_EQ(reason, "");
    ASSERT_TRUE(load_magicdef_image(file, reason)) << reason;
    ASSERT_EQ(file.form, form);
}

// ---- What the rules make of a base record, and whether the result holds it -----------

struct Outcome {
    bool exists = false;
    MAGICDEF_RECORD record{};
    bool conflict = false; // the rules call it a conflict
};

// A base record's merge, side after side, as the rules say it; `versions` holds each
// side's record of it, or nothing where the side took it away.
Outcome rules(const MAGICDEF_RECORD& base, const std::vector<const MAGICDEF_RECORD*>& versions) {
    Outcome out;
    bool changed[RECORD_FIELDS] = {};
    for (std::size_t k = 0; k < versions.size(); ++k) {
        const MAGICDEF_RECORD* v = versions[k];
        if (k == 0) {
            out.exists = v != nullptr;
            if (v) out.record = *v;
            for (int f = 0; f < RECORD_FIELDS && v; ++f)
                changed[f] = !same_field(base, *v, f, false);
            continue;
        }
        const bool unchanged = v && same_record(base, *v, false);
        if (unchanged) continue;
        const bool held_changed =
            std::find(changed, changed + RECORD_FIELDS, true) != changed + RECORD_FIELDS;
        if (!out.exists) {
            if (v) out.conflict = true; // deleted before, changed here: stays deleted
            continue;
        }
        if (!v) {
            if (held_changed)
                out.conflict = true; // changed before, deleted here: kept
            else
                out.exists = false;
            continue;
        }
        for (int f = 0; f < RECORD_FIELDS; ++f) {
            if (same_field(base, *v, f, false)) continue;
            if (!changed[f]) {
                copy_field(out.record, *v, f);
                changed[f] = true;
            } else if (!same_field(out.record, *v, f, false)) {
                out.conflict = true;
            }
        }
    }
    return out;
}

class Verdict {
  public:
    Verdict(const MAGICDEF_TYPE& result, const std::vector<std::string>& conflicts)
        : result_(result), conflicts_(conflicts) {}

    bool present(const MAGICDEF_RECORD& r) const {
        for (int16_t i = 0; i < result_.num_records; ++i)
            if (same_record(*result_.records[i], r, false)) return true;
        return false;
    }
    bool named(const MAGICDEF_RECORD& r) const {
        const std::string name = quoted_name(r);
        for (const std::string& line : conflicts_)
            if (line.find(name) != std::string::npos) return true;
        return false;
    }

    std::vector<MAGICDEF_RECORD> allowed;
    std::vector<std::string> faults;

  private:
    const MAGICDEF_TYPE& result_;
    const std::vector<std::string>& conflicts_;
};

// Every record of every mod is in the result as the rules make it, or named in a conflict
// line; every record of the result is one the rules make, or named.
std::vector<std::string> lost_or_mixed(const Table& base, const std::vector<Table>& mods,
                                       const MAGICDEF_TYPE& result,
                                       const std::vector<std::string>& conflicts) {
    Verdict verdict(result, conflicts);
    for (const Tracked& b : base) {
        // Each side's record of it where it stands, and where a side moved it.
        std::vector<const MAGICDEF_RECORD*> kept(mods.size(), nullptr), moved(mods.size(), nullptr);
        bool any_named = verdict.named(b.record);
        for (std::size_t k = 0; k < mods.size(); ++k)
            for (const Tracked& t : mods[k]) {
                if (t.id == b.id) kept[k] = &t.record;
                if (t.moved_from == b.id) moved[k] = &t.record;
                if ((t.id == b.id || t.moved_from == b.id) && verdict.named(t.record))
                    any_named = true;
            }
        // The merge reads a move as a delete and an add, and the add may be read the other
        // way round (the records it moved past moved instead): either reading will do.
        std::vector<const MAGICDEF_RECORD*> as_kept = kept;
        for (std::size_t k = 0; k < mods.size(); ++k)
            if (moved[k]) as_kept[k] = moved[k];
        bool satisfied = false;
        for (const auto* reading : {&kept, &as_kept}) {
            const Outcome o = rules(b.record, *reading);
            if (o.exists) verdict.allowed.push_back(o.record);
            if (any_named)
                satisfied = true;
            else if (!o.conflict && (!o.exists || verdict.present(o.record))) {
                bool copies = true; // in the first reading a moved record is one added
                for (std::size_t k = 0; k < mods.size() && reading == &kept; ++k)
                    if (moved[k] && !verdict.present(*moved[k])) copies = false;
                satisfied = satisfied || copies;
            }
        }
        for (std::size_t k = 0; k < mods.size(); ++k)
            if (moved[k]) verdict.allowed.push_back(*moved[k]);
        if (!satisfied)
            verdict.faults.push_back("base record " + quoted_name(b.record) +
                                     " is not merged as the rules say");
    }
    // What the mods added: there as it is, or named.
    for (const Table& mod : mods)
        for (const Tracked& t : mod) {
            if (t.id < kAdded || t.moved_from >= 0) continue;
            verdict.allowed.push_back(t.record);
            if (!verdict.present(t.record) && !verdict.named(t.record))
                verdict.faults.push_back("added record " + quoted_name(t.record) + " is lost");
        }
    for (int16_t i = 0; i < result.num_records; ++i) {
        const MAGICDEF_RECORD& r = *result.records[i];
        bool known = verdict.named(r);
        for (std::size_t a = 0; a < verdict.allowed.size() && !known; ++a)
            known = same_record(verdict.allowed[a], r, false);
        if (!known)
            verdict.faults.push_back("result record " + std::to_string(i + 1) + " " +
                                     quoted_name(r) + " is none the rules make");
    }
    return verdict.faults;
}

// A table for a failure message, a record a line with its values.
std::string dump_table(const Table& table) {
    std::string out;
    for (const Tracked& t : table) {
        const MAGICDEF_RECORD& r = t.record;
        out += "  " + quoted_name(r) + " (" + std::to_string(t.id) + "):";
        for (int field = FIELD_MAGIC_TYPE; field < RECORD_FIELDS; ++field)
            out += " " + field_text(r, field);
        out += "\n";
    }
    return out;
}

Table tracked(const MAGICDEF_TYPE& table) {
    Table out;
    for (int16_t i = 0; i < table.num_records; ++i)
        out.push_back({-1, -1, *table.records[i]});
    return out;
}

std::string lines(const std::vector<std::string>& all) {
    std::string out;
    for (const std::string& line : all)
        out += line + "\n";
    return out;
}

// The fixed seeds of the generated mods; each makes a base and mods of it.
std::vector<uint32_t> seeds() {
    std::vector<uint32_t> all;
    for (uint32_t s = 1; s <= 400; ++s)
        all.push_back(s * 2654435761u);
    return all;
}

// Merges `base` with the mods in the forms given, and says what the result lost or mixed.
std::string merge_and_judge(const Table& base, const std::vector<Table>& mods,
                            const std::vector<TableForm>& forms,
                            std::vector<std::string>* conflicts = nullptr) {
    MagicDefFile base_file;
    as_file(base, forms[0], base_file);
    std::vector<MagicDefFile> files(mods.size());
    std::vector<const MagicDefFile*> sides;
    for (std::size_t k = 0; k < mods.size(); ++k) {
        as_file(mods[k], forms[k + 1], files[k]);
        sides.push_back(&files[k]);
    }
    MAGICDEF_TYPE result;
    const MergeResult merged = merge_tables(base_file, sides, MergeOptions(), result);
    if (conflicts) *conflicts = merged.conflicts;
    const std::string faults = lines(lost_or_mixed(base, mods, result, merged.conflicts));
    if (faults.empty()) return faults;
    // What went wrong, with the tables to see it in.
    std::string out = faults + "base:\n" + dump_table(base);
    for (const Table& mod : mods)
        out += "mod:\n" + dump_table(mod);
    return out + "result:\n" + dump_table(tracked(result));
}

std::vector<TableForm> random_forms(Generator& gen, const std::size_t count) {
    std::vector<TableForm> forms;
    for (std::size_t k = 0; k < count; ++k)
        forms.push_back(gen.pick(2) ? TableForm::json : TableForm::magicdef);
    return forms;
}

TEST(MergeMods, NothingOfAModIsLostWithoutAConflictLine) {
    for (const uint32_t seed : seeds()) {
        Generator gen(seed);
        const Table base = generated_base(gen);
        std::vector<Table> mods(2, base);
        for (Table& mod : mods)
            gen.change(mod, 1 + gen.pick(8));
        const std::vector<TableForm> forms = random_forms(gen, 3);
        std::vector<std::string> conflicts;
        // Ours and theirs, either way round.
        EXPECT_EQ(merge_and_judge(base, mods, forms, &conflicts), "") << "seed " << seed << "\n"
                                                                      << lines(conflicts);
        EXPECT_EQ(
            merge_and_judge(base, {mods[1], mods[0]}, {forms[0], forms[2], forms[1]}, &conflicts),
            "")
            << "seed " << seed << " swapped\n"
            << lines(conflicts);
    }
}

// A real mod's JSON, as a modder merges it: the game's file as the base, the mod as ours
// (changed further or not), and generated mods of the game's file as theirs.
TEST(MergeMods, ARealModMergesWithGeneratedOnesLosingNothing) {
    MagicDefFile game, frost;
    std::string reason;
    ASSERT_TRUE(load_magicdef(ZARQUEL_SOURCE_DIR "/demo/ARENA2/MAGIC.DEF", game, reason)) << reason;
    ASSERT_TRUE(load_magicdef(ZARQUEL_SOURCE_DIR "/tests/e2e/mods/frost_arms.json", frost, reason))
        << reason;
    Table base;
    for (int16_t i = 0; i < game.table.num_records; ++i)
        base.push_back({i, -1, *game.table.records[i]});
    // The mod renames and edits record 24, edits 29 and 35, and deletes 34.
    ASSERT_EQ(game.table.num_records, 36);
    ASSERT_EQ(frost.table.num_records, 35);
    Table mod;
    for (int16_t i = 0; i < frost.table.num_records; ++i) {
        const int id = i < 33 ? i : i + 1;
        mod.push_back({id, -1, *frost.table.records[i]});
        if (id != 23) {
            EXPECT_EQ(quoted_name(base[std::size_t(id)].record), quoted_name(mod.back().record));
        }
    }
    for (const uint32_t seed : seeds()) {
        Generator gen(seed);
        Table ours = mod, theirs = base;
        if (gen.pick(2)) gen.change(ours, 1 + gen.pick(4));
        gen.change(theirs, 1 + gen.pick(8));
        const std::vector<TableForm> forms = {TableForm::magicdef, TableForm::json,
                                              gen.pick(2) ? TableForm::json : TableForm::magicdef};
        std::vector<std::string> conflicts;
        EXPECT_EQ(merge_and_judge(base, {ours, theirs}, forms, &conflicts), "")
            << "seed " << seed << "\n"
            << lines(conflicts);
    }
}

TEST(MergeMods, ManyModsLoseNothingEither) {
    for (const uint32_t seed : seeds()) {
        Generator gen(seed);
        const Table base = generated_base(gen);
        std::vector<Table> mods(3 + gen.pick(2), base);
        for (Table& mod : mods)
            gen.change(mod, 1 + gen.pick(6));
        std::vector<std::string> conflicts;
        EXPECT_EQ(merge_and_judge(base, mods, random_forms(gen, mods.size() + 1), &conflicts), "")
            << "seed " << seed << "\n"
            << lines(conflicts);
    }
}

// Mods that change different records of the base: merged in one run, they give what the
// three-way merges one after the other give, without a conflict, and a record no mod
// changed stays as it is.
TEST(MergeMods, ModsOfDifferentRecordsMergeAsThreeWayMergesInTurn) {
    for (const uint32_t seed : seeds()) {
        Generator gen(seed);
        const Table base = generated_base(gen);
        std::vector<Table> mods(3, base);
        std::vector<std::vector<bool>> mine(3, std::vector<bool>(base.size(), false));
        for (std::size_t i = 0; i < base.size(); ++i)
            mine[gen.pick(3)][i] = true;
        for (std::size_t k = 0; k < mods.size(); ++k)
            gen.change(mods[k], 1 + gen.pick(6), &mine[k]);
        const std::vector<TableForm> forms = random_forms(gen, 4);
        MagicDefFile files[4];
        for (std::size_t k = 0; k < 4; ++k)
            as_file(k == 0 ? base : mods[k - 1], forms[k], files[k]);

        MAGICDEF_TYPE at_once;
        const MergeResult merged =
            merge_tables(files[0], {&files[1], &files[2], &files[3]}, MergeOptions(), at_once);
        EXPECT_EQ(lines(merged.conflicts), "") << "seed " << seed;
        MAGICDEF_TYPE first;
        EXPECT_EQ(
            lines(merge_tables(files[0], files[1], files[2], MergeSide::none, first).conflicts),
            "");
        Table first_table;
        for (int16_t i = 0; i < first.num_records; ++i)
            first_table.push_back({kAdded, -1, *first.records[i]});
        MagicDefFile first_file;
        as_file(first_table, forms[1], first_file);
        MAGICDEF_TYPE in_turn;
        EXPECT_EQ(
            lines(merge_tables(files[0], first_file, files[3], MergeSide::none, in_turn).conflicts),
            "");
        EXPECT_TRUE(same_tables(at_once, in_turn, false))
            << "seed " << seed << "\nat once:\n"
            << dump_table(tracked(at_once)) << "in turn:\n"
            << dump_table(tracked(in_turn));
        Verdict verdict(at_once, merged.conflicts);
        for (const Tracked& b : base) {
            bool touched = false;
            for (const Table& mod : mods)
                touched = touched || std::none_of(mod.begin(), mod.end(), [&](const Tracked& t) {
                              return t.id == b.id && same_record(t.record, b.record, false);
                          });
            if (!touched) {
                EXPECT_TRUE(verdict.present(b.record))
                    << "seed " << seed << " " << quoted_name(b.record);
            }
        }
    }
}

} // namespace
