// MAGIC.DEF: whatever the file holds, load never overruns; what loads saves, and the
// saved file loads again to the same table.
#include <cstring>

#include "dagfile/dagfile.h"
#include "fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string in = fuzz::write_input("MAGIC.DEF", data, size);
    MAGICDEF_TYPE table;
    if (!table.load(in.c_str())) {
        if (table.num_records != 0) __builtin_trap();     // a failed load leaves it empty
        if (*df_error_reason() == '\0') __builtin_trap(); // and says why
        return 0;
    }
    // The bytes in memory load as the file does.
    MAGICDEF_TYPE from_memory;
    if (!from_memory.load_image(data, size) || from_memory.num_records != table.num_records)
        __builtin_trap();
    // What loads can be written: a count the file cannot hold is refused at load.
    const std::string out = fuzz::path("SAVED.DEF");
    if (!table.save(out.c_str())) __builtin_trap();
    MAGICDEF_TYPE again;
    if (!again.load(out.c_str())) __builtin_trap();
    if (again.num_records != table.num_records) __builtin_trap();
    for (int i = 0; i < table.num_records; ++i) {
        const MAGICDEF_RECORD& a = *table.records[i];
        const MAGICDEF_RECORD& b = *again.records[i];
        if (std::memcmp(a.name, b.name, sizeof a.name) != 0 || a.magic_type != b.magic_type ||
            a.item_group != b.item_group || a.item_subgroup != b.item_subgroup ||
            std::memcmp(a.enchantments, b.enchantments, sizeof a.enchantments) != 0 ||
            a.uses != b.uses || a.unknown != b.unknown || a.material != b.material) {
            __builtin_trap();
        }
    }
    return 0;
}
