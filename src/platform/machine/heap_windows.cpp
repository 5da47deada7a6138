// Heap figures from the run-time library's heap on Windows: it walks its own blocks and
// checks its own headers.
#include "platform/machine/heap.h"

#include <malloc.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>

namespace platform {
namespace {

// The bytes of the blocks in use; -1 when the walk met a damaged header.
long long bytes_held() {
    _HEAPINFO entry{};
    long long held = 0;
    int status;
    while ((status = _heapwalk(&entry)) == _HEAPOK) {
        if (entry._useflag == _USEDENTRY) held += (long long)entry._size;
    }
    return status == _HEAPEND || status == _HEAPEMPTY ? held : -1;
}

} // namespace

int32_t heap_free_bytes() {
    const int saved_errno = errno;
    const long long held = bytes_held();
    errno = saved_errno;
    if (held < 0 || held >= (long long)INT32_MAX) return 0;
    return int32_t(INT32_MAX - int32_t(held));
}

int heap_check() {
    const int saved_errno = errno;
    const int status = _heapchk();
    const long long held = status == _HEAPOK ? bytes_held() : 0;
    errno = saved_errno;
    switch (status) {
    case _HEAPOK: return held < 0 ? kHeapCorrupt : held == 0 ? kHeapEmpty : kHeapOk;
    case _HEAPEMPTY: return kHeapEmpty;
    case _HEAPBADBEGIN:
    case _HEAPBADNODE:
    case _HEAPBADPTR: return kHeapCorrupt;
    default: return kHeapUnchecked;
    }
}

} // namespace platform
