// MAGIC.DEF at its largest addable size (255 records) loaded and saved, and the two
// table lookups over every key they know.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "dagfile/dagfile.h"

namespace {

// A scratch directory holding a 255-record MAGIC.DEF, removed at exit.
class SampleFile {
  public:
    // Each failure leaves path_ empty, which the load and save benchmarks test first. dir_ is set
    // as soon as the directory exists, so the destructor can remove it even after a failed save.
    SampleFile() {
        std::string templ = "/tmp/zarquel-bench-XXXXXX";
        if (mkdtemp(templ.data()) == nullptr) return;
        dir_ = templ;
        path_ = dir_ + "/MAGIC.DEF";
        MAGICDEF_TYPE table;
        for (int i = 0; i < MAGICDEF_ADD_LIMIT; ++i) {
            // Adding at index num_records appends, so the new record is records[i].
            table.add_record(table.num_records);
            MAGICDEF_RECORD& r = *table.records[i];
            std::snprintf(r.name, sizeof r.name, "Sample item %d", i);
            // The remainder wraps the index, so the item rows repeat in order until the table is
            // full.
            r.item_group = item_types[i % ITEM_TYPES_END].group;
            r.item_subgroup = item_types[i % ITEM_TYPES_END].subgroup;
            const ENCHANT_TYPE_ROW& e = enchant_types[i % ENCHANT_TYPES_END];
            r.enchantments[0] = magicdef_pair_to_slot(enchantment_pair(e.type, e.subtype));
        }
        if (!table.save(path_.c_str())) path_.clear();
    }
    ~SampleFile() {
        // With an error_code, a failed removal is reported here instead of thrown as
        // filesystem_error out of a destructor.
        std::error_code ignored;
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
    }
    const std::string& path() const { return path_; }

  private:
    std::string dir_, path_;
};

const SampleFile& sample() {
    // Built on the first call and shared by the load and save benchmarks; its destructor runs at
    // normal program exit.
    static const SampleFile file;
    return file;
}

void BM_Load255(benchmark::State& state) {
    if (sample().path().empty()) return state.SkipWithError("no sample file");
    MAGICDEF_TYPE table;
    for (auto _ : state) {
        if (!table.load(sample().path().c_str())) return state.SkipWithError("load failed");
        benchmark::DoNotOptimize(table.records[254]);
    }
}
BENCHMARK(BM_Load255);

// Each save writes a complete new file, syncs it and renames it over the old one.
void BM_Save255(benchmark::State& state) {
    if (sample().path().empty()) return state.SkipWithError("no sample file");
    MAGICDEF_TYPE table;
    // The load stands outside the timed loop, so only saves are measured. Saving to the path it
    // came from leaves the same records there for later runs.
    if (!table.load(sample().path().c_str())) return state.SkipWithError("load failed");
    for (auto _ : state) {
        if (!table.save(sample().path().c_str())) return state.SkipWithError("save failed");
    }
}
BENCHMARK(BM_Save255)->Unit(benchmark::kMicrosecond);

constexpr int lookups = 10000;

void BM_FindItem10000(benchmark::State& state) {
    for (auto _ : state) {
        int sum = 0;
        for (int i = 0; i < lookups; ++i) {
            const ITEM_TYPE_ROW& row = item_types[i % ITEM_TYPES_END];
            sum += find_item(row.group, row.subgroup);
        }
        // Using the sum keeps the compiler from dropping the lookups.
        benchmark::DoNotOptimize(sum);
    }
    // Counts single lookups: 3 iterations report 30000 items.
    state.SetItemsProcessed(state.iterations() * lookups);
}
BENCHMARK(BM_FindItem10000)->Unit(benchmark::kMicrosecond);

void BM_FindEnchantment10000(benchmark::State& state) {
    for (auto _ : state) {
        int sum = 0;
        for (int i = 0; i < lookups; ++i) {
            // The + 1 also takes in the row at index ENCHANT_TYPES_END, which the sample file's
            // builder never reaches.
            const ENCHANT_TYPE_ROW& row = enchant_types[i % (ENCHANT_TYPES_END + 1)];
            sum += find_enchantment(enchantment_pair(row.type, row.subtype));
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * lookups);
}
BENCHMARK(BM_FindEnchantment10000)->Unit(benchmark::kMicrosecond);

} // namespace
