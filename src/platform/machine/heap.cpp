#include "platform/machine/heap.h"

#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>

#if defined(__SANITIZE_ADDRESS__)
#define ZARQUEL_HEAP_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZARQUEL_HEAP_SANITIZED 1
#endif
#endif

namespace platform {
namespace {

std::size_t bytes_held() {
#if defined(ZARQUEL_HEAP_SANITIZED)
    return 0; // the sanitizer's allocator keeps no figures we could read
#else
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}

#if !defined(ZARQUEL_HEAP_SANITIZED)

// The allocator's chunk layout: a size word before every block, its low three bits
// flags, the chunk after it telling with its lowest bit whether this one is in use.
constexpr std::size_t kSizeWord = sizeof(std::size_t);
constexpr std::size_t kAlignment =
    2 * kSizeWord < alignof(long double) ? alignof(long double) : 2 * kSizeWord;
constexpr std::size_t kMinChunk = (4 * kSizeWord + kAlignment - 1) & ~(kAlignment - 1);
constexpr std::size_t kPrevInUse = 1, kMmapped = 2, kNonMainArena = 4;
constexpr std::size_t kFlagBits = 7;

std::size_t chunk_size_word(std::uintptr_t chunk) {
    std::size_t word;
    std::memcpy(&word, reinterpret_cast<const void*>(chunk + kSizeWord), sizeof word);
    return word;
}
std::size_t chunk_prev_size(std::uintptr_t chunk) {
    std::size_t word;
    std::memcpy(&word, reinterpret_cast<const void*>(chunk), sizeof word);
    return word;
}

// Where the program break started: the main arena's first chunk lies there. The kernel
// tells it (start_brk, field 47 of /proc/self/stat); it is read with plain system calls,
// since the heap being checked must not be used for it.
std::uintptr_t heap_start() {
    static std::uintptr_t start = [] {
        char text[4096];
        const int fd = open("/proc/self/stat", O_RDONLY | O_CLOEXEC);
        if (fd < 0) return std::uintptr_t(0);
        const ssize_t n = read(fd, text, sizeof text - 1);
        close(fd);
        if (n <= 0) return std::uintptr_t(0);
        text[n] = 0;
        // The command name in parentheses may hold blanks: count fields after its end.
        const char* p = std::strrchr(text, ')');
        if (!p) return std::uintptr_t(0);
        int field = 2;
        for (++p; *p && field < 47; ++p) {
            if (*p == ' ') ++field;
        }
        return std::uintptr_t(std::strtoull(p, nullptr, 10));
    }();
    return start;
}

// Walks the main arena from the first chunk to the top chunk, which ends at the break.
// Returns false at the first header that cannot be right.
bool main_arena_is_sound(std::uintptr_t start) {
    malloc_trim(0);
    const std::uintptr_t end = reinterpret_cast<std::uintptr_t>(sbrk(0));
    if (start == 0 || end <= start) return true; // no heap below the break to walk
    std::uintptr_t chunk = start;
    // The allocator moves the first chunk up so that the block after its header is aligned.
    const std::uintptr_t misalign = (chunk + 2 * kSizeWord) & (kAlignment - 1);
    if (misalign) chunk += kAlignment - misalign;

    bool first = true;
    while (chunk < end) {
        if (end - chunk < 2 * kSizeWord) return false;
        const std::size_t word = chunk_size_word(chunk);
        const std::size_t size = word & ~kFlagBits;
        if (word & (kMmapped | kNonMainArena)) return false;
        if (first && !(word & kPrevInUse)) return false;
        if (size < kMinChunk || (size & (kAlignment - 1)) != 0) return false;
        if (size > end - chunk) return false;
        const std::uintptr_t next = chunk + size;
        if (next == end) return true; // the top chunk ends at the break
        if (end - next < 2 * kSizeWord) return false;
        // A free chunk repeats its size at the start of the chunk after it.
        if (!(chunk_size_word(next) & kPrevInUse) && chunk_prev_size(next) != size) return false;
        chunk = next;
        first = false;
    }
    return false;
}

// In the child: a damaged heap may make the allocator abort or the walk fault. Either
// ends the child with a signal, which is the answer; nothing of the parent's may run.
[[noreturn]] void check_in_child(std::uintptr_t start) {
    const int null_fd = open("/dev/null", O_WRONLY);
    if (null_fd >= 0) {
        dup2(null_fd, STDERR_FILENO);
        close(null_fd);
    }
    std::signal(SIGABRT, SIG_DFL);
    std::signal(SIGSEGV, SIG_DFL);
    std::signal(SIGBUS, SIG_DFL);
    struct rlimit no_core = {0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    _exit(main_arena_is_sound(start) ? 0 : 1);
}

#endif

} // namespace

int32_t heap_free_bytes() {
    const std::size_t held = bytes_held();
    if (held >= std::size_t(INT32_MAX)) return 0;
    return int32_t(INT32_MAX - int32_t(held));
}

int heap_check() {
#if defined(ZARQUEL_HEAP_SANITIZED)
    return kHeapOk; // the sanitizer checks every access itself
#else
    const int saved_errno = errno;
    const bool empty = bytes_held() == 0;
    const std::uintptr_t start = heap_start();
    const pid_t child = fork();
    if (child < 0) {
        errno = saved_errno;
        return kHeapUnchecked;
    }
    if (child == 0) check_in_child(start);
    int status = 0;
    pid_t waited;
    do {
        waited = waitpid(child, &status, 0);
    } while (waited < 0 && errno == EINTR);
    errno = saved_errno;
    if (waited != child) return kHeapUnchecked;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return empty ? kHeapEmpty : kHeapOk;
    return kHeapCorrupt;
#endif
}

} // namespace platform
