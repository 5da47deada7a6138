// Runs out of memory on purpose: in a child process (see run_in_child), caps the address
// space a little above what the process uses now, so that allocations soon fail.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define ZARQUEL_TEST_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZARQUEL_TEST_SANITIZED 1
#endif
#endif

// False where the cap cannot work (the sanitizer's allocator reserves its own space).
bool limit_memory_to_current_plus(unsigned long bytes);
