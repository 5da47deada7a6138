// The heap figures: free bytes follow what the program holds, and the consistency check
// tells a damaged block header from a sound heap.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/machine/heap.h"

#if defined(__SANITIZE_ADDRESS__)
#define HEAP_TEST_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HEAP_TEST_SANITIZED 1
#endif
#endif

namespace {

// The allocator's size word sits just before the block it hands out.
[[maybe_unused, gnu::noinline]] void* size_word_of(void* block) {
    return reinterpret_cast<void*>(reinterpret_cast<std::uintptr_t>(block) - sizeof(std::size_t));
}

TEST(Heap, FreeBytesFallWhileABlockIsHeldAndRiseWhenItIsFreed) {
#if defined(HEAP_TEST_SANITIZED)
    GTEST_SKIP() << "the sanitizer's allocator keeps no figures";
#else
    const int32_t before = platform::heap_free_bytes();
    void* block = std::malloc(1 << 20);
    ASSERT_NE(block, nullptr);
    std::memset(block, 1, 1 << 20);
    const int32_t holding = platform::heap_free_bytes();
    EXPECT_LE(holding, before - (1 << 20));
    std::free(block);
    EXPECT_GT(platform::heap_free_bytes(), holding);
    EXPECT_GE(platform::heap_free_bytes(), 0);
#endif
}

TEST(Heap, ASoundHeapChecksOk) {
    // Some traffic first, so that the walk crosses free and used blocks of several sizes.
    void* blocks[64];
    for (int i = 0; i < 64; ++i)
        blocks[i] = std::malloc(std::size_t(16 + i * 37));
    for (int i = 0; i < 64; i += 2)
        std::free(blocks[i]);
    EXPECT_EQ(platform::heap_check(), platform::kHeapOk);
    for (int i = 1; i < 64; i += 2)
        std::free(blocks[i]);
    EXPECT_EQ(platform::heap_check(), platform::kHeapOk);
}

TEST(Heap, ADamagedBlockHeaderIsReported) {
#if defined(HEAP_TEST_SANITIZED)
    GTEST_SKIP() << "the sanitizer guards the headers itself";
#else
    struct Damage {
        const char* what;
        std::size_t size_word;
    };
    const Damage cases[] = {
        {"size running past the heap", std::size_t(1) << 40 | 1},
        {"size below the smallest block", 1},
        {"size not a multiple of the alignment", 0x38 | 1},
    };
    for (const Damage& damage : cases) {
        char* block = static_cast<char*>(std::malloc(200));
        ASSERT_NE(block, nullptr);
        std::size_t saved;
        void* header = size_word_of(block);
        std::memcpy(&saved, header, sizeof saved);
        std::memcpy(header, &damage.size_word, sizeof saved);
        const int status = platform::heap_check();
        std::memcpy(header, &saved, sizeof saved);
        EXPECT_EQ(status, platform::kHeapCorrupt) << damage.what;
        std::free(block);
    }
    EXPECT_EQ(platform::heap_check(), platform::kHeapOk);
#endif
}

} // namespace
