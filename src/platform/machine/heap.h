// Heap figures from the real allocator.
#pragma once

#include <cstdint>

namespace platform {

enum HeapStatus : int { kHeapCorrupt = -1, kHeapUnchecked = 0, kHeapEmpty = 1, kHeapOk = 2 };

// Free memory in bytes, as a 32-bit figure: what is left of a 2 GiB heap after the
// bytes the allocator holds for the program. Freeing raises it.
int32_t heap_free_bytes();
// Consistency check of the allocator's heap: kHeapOk, kHeapEmpty, or kHeapCorrupt when a
// block header is damaged. kHeapUnchecked where the check cannot run.
int heap_check();

} // namespace platform
