#include "heap.h"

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

// Bytes the main arena took from the program break. mallinfo2 adds every arena together;
// the allocator's own report names the main one (heap 0), which is what lies below the
// break when the program has threads of its own. The report goes unbuffered into a fixed
// buffer, so that writing it cannot move the break.
std::size_t main_arena_bytes() {
    const std::size_t all = mallinfo2().arena;
    static char report[16384];
    std::memset(report, 0, sizeof report);
    FILE* out = fmemopen(report, sizeof report - 1, "w");
    if (!out) return all;
    std::setvbuf(out, nullptr, _IONBF, 0);
    const void* before = sbrk(0);
    const bool written = malloc_info(0, out) == 0;
    std::fclose(out);
    if (!written || sbrk(0) != before) return all;
    const char* heap0 = std::strstr(report, "<heap nr=\"0\">");
    const char* key = "<system type=\"current\" size=\"";
    const char* system = heap0 ? std::strstr(heap0, key) : nullptr;
    if (!system) return all;
    const char* digits = system + std::strlen(key);
    char* end = nullptr;
    const unsigned long long value = std::strtoull(digits, &end, 10);
    if (end == digits || value > all) return all;
    return std::size_t(value);
}

// Walks the main arena from the first chunk to the top chunk, which ends at the break.
// Returns false at the first header that cannot be right.
bool main_arena_is_sound() {
    malloc_trim(0);
    const std::size_t arena = main_arena_bytes();
    if (arena == 0) return true;
    const std::uintptr_t end = reinterpret_cast<std::uintptr_t>(sbrk(0));
    if (arena > end) return false;
    std::uintptr_t chunk = end - arena;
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
[[noreturn]] void check_in_child() {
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
    _exit(main_arena_is_sound() ? 0 : 1);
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
    if (mallinfo2().arena == 0) return kHeapOk;
    const int saved_errno = errno;
    const bool empty = bytes_held() == 0;
    const pid_t child = fork();
    if (child < 0) {
        errno = saved_errno;
        return kHeapUnchecked;
    }
    if (child == 0) check_in_child();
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
