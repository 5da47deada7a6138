// Two and three tables side by side, in either form: whatever the bytes, loading, the
// listings, diff, the places said and merge of two or more mods never overrun, and the
// merge keeps its rules where they fix the result: sides that changed nothing give the
// other side's table, wherever they stand, and a table is no different from itself. The input is three files: two little-endian 16-bit lengths, then
// the bytes of the first, the second and (the rest) the third.
#include <string>

#include "fuzz_common.h"
#include "interchange/diff_merge.h"
#include "interchange/listing.h"

namespace {

void load(const uint8_t* data, const std::size_t size, MagicDefFile& file, bool& loaded) {
    file.image = FileImage();
    file.image.bytes.assign(data, data + size);
    file.image.size = size;
    std::string reason;
    loaded = load_magicdef_image(file, reason);
    if (loaded) return;
    if (reason.empty() || file.table.num_records != 0) __builtin_trap();
    if (unloadable_listing(file.image, reason).empty()) __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size < 4) return 0;
    std::size_t lengths[3];
    lengths[0] = std::size_t(data[0] | data[1] << 8);
    lengths[1] = std::size_t(data[2] | data[3] << 8);
    data += 4;
    size -= 4;
    if (lengths[0] > size) lengths[0] = size;
    if (lengths[1] > size - lengths[0]) lengths[1] = size - lengths[0];
    lengths[2] = size - lengths[0] - lengths[1];

    MagicDefFile file[3];
    bool loaded[3];
    for (int i = 0; i < 3; ++i) {
        load(data, lengths[i], file[i], loaded[i]);
        data += lengths[i];
        if (!loaded[i]) continue;
        show_listing(file[i]);
        textconv_listing(file[i]);
        check_problems(file[i]);
        if (!diff_listing(file[i], file[i]).empty()) __builtin_trap();
    }
    if (!loaded[0] || !loaded[1]) return 0;
    const MagicDefFile& a = file[0];
    const MagicDefFile& b = file[1];
    diff_listing(a, b);
    const bool name_bytes = a.carries_name_bytes() && b.carries_name_bytes();
    // Every record of each side stands in the alignment once, in order.
    int16_t next_a = 0, next_b = 0;
    for (const AlignedPair& step : align_tables(a.table, b.table, name_bytes)) {
        if (step.a >= 0 && step.a != next_a++) __builtin_trap();
        if (step.b >= 0 && step.b != next_b++) __builtin_trap();
        if (step.a < 0 && step.b < 0) __builtin_trap();
    }
    if (next_a != a.table.num_records || next_b != b.table.num_records) __builtin_trap();
    // Only theirs changed: the result is theirs; only ours changed: the result is ours.
    MAGICDEF_TYPE result;
    MergeResult merged = merge_tables(a, a, b, MergeSide::none, result);
    if (!merged.conflicts.empty() || !same_tables(result, b.table, name_bytes)) __builtin_trap();
    merged = merge_tables(a, b, a, MergeSide::none, result);
    if (!merged.conflicts.empty() || !same_tables(result, b.table, name_bytes)) __builtin_trap();
    // Mods that changed nothing add nothing, wherever they stand in the load order, and a
    // table that keeps its records keeps their places.
    MergeOptions options;
    merged = merge_tables(a, {&a, &b, &a}, options, result);
    if (!merged.conflicts.empty() || !same_tables(result, b.table, name_bytes)) __builtin_trap();
    merged = merge_tables(a, {&a, &a}, options, result);
    if (!merged.conflicts.empty() || !merged.identities.empty()) __builtin_trap();
    // Every step of an ambiguous record has its readings.
    const Alignment alignment = align_records(a.table, b.table, name_bytes);
    for (const AlignedPair& step : alignment.steps) {
        if (!step.ambiguous) continue;
        if (step.a < 0) __builtin_trap();
        const Rivals& rivals = alignment.rivals[std::size_t(step.a)];
        if (rivals.partners.size() + (rivals.alone ? 1 : 0) < 2) __builtin_trap();
    }
    if (loaded[2]) {
        merged = merge_tables(a, b, file[2], MergeSide::theirs, result);
        if (merged.records < 0 || result.num_records > MAGICDEF_SLOTS) __builtin_trap();
        options.append = true;
        options.settle = MergeSide::ours;
        merged = merge_tables(a, {&b, &file[2], &b, &a}, options, result);
        if (merged.records < 0 || result.num_records > MAGICDEF_SLOTS) __builtin_trap();
    }
    // Appended, the records one side added only move: the result holds that side's records.
    options = MergeOptions();
    options.append = true;
    merged = merge_tables(a, {&a, &b}, options, result);
    if (!merged.conflicts.empty() || result.num_records != b.table.num_records) __builtin_trap();
    for (int16_t i = 0; i < result.num_records; ++i) {
        bool found = false;
        for (int16_t j = 0; j < b.table.num_records && !found; ++j)
            found = same_record(*result.records[i], *b.table.records[j], name_bytes);
        if (!found) __builtin_trap();
    }
    return 0;
}
