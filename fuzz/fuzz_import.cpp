// The import of MagicItemTemplates JSON: whatever the text holds, it is
// refused with a place inside the text, or it gives a table whose export imports again
// to the same table and exports to the same text.
#include <string>

#include "fuzz_common.h"
#include "interchange/json.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    MAGICDEF_TYPE table;
    JsonRefusal refusal;
    if (!import_json(text, table, refusal)) {
        if (table.num_records != 0 || refusal.message.empty()) __builtin_trap();
        if (refusal.offset > text.size()) __builtin_trap();
        return 0;
    }
    if (table.num_records < 0 || table.num_records > MAGICDEF_IMPORT_LIMIT) __builtin_trap();
    const std::string exported = export_json(table);
    MAGICDEF_TYPE again;
    if (!import_json(exported, again, refusal)) __builtin_trap();
    // The export carries every byte an import sets, so equal exports are equal tables.
    if (again.num_records != table.num_records) __builtin_trap();
    if (export_json(again) != exported) __builtin_trap();
    return 0;
}
