/*
 * Caps the address space by taking its size in pages from statm and setting that, in bytes plus
 * the allowance, as soft and hard limit, so an unprivileged process cannot raise it again.
 */
#include "memory_limit.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>

bool limit_memory_to_current_plus(unsigned long bytes) {
#if defined(ZARQUEL_TEST_SANITIZED)
    (void)bytes;
    return false;
#else
    FILE* statm = std::fopen("/proc/self/statm", "r");
    if (!statm) return false;
    unsigned long pages = 0;
    const bool read = std::fscanf(statm, "%lu", &pages) == 1;
    std::fclose(statm);
    if (!read) return false;
    const rlim_t cap = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + rlim_t(bytes);
    const struct rlimit limit = {cap, cap};
    return setrlimit(RLIMIT_AS, &limit) == 0;
#endif
}
