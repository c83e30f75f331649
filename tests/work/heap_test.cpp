#include "work/heap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <barrier>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <thread>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define LUMIKKO_OWN_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define LUMIKKO_OWN_ALLOCATOR 1
#endif
#endif

namespace lumikko {
namespace {

#if defined(__GLIBC__)

// A sanitizer brings a heap of its own, which the policy does not reach.
#if defined(LUMIKKO_OWN_ALLOCATOR)
#define SKIP_WITHOUT_GLIBC_HEAP() GTEST_SKIP() << "the heap is the sanitizer's"
#else
#define SKIP_WITHOUT_GLIBC_HEAP() (void)0
#endif

// Through a pointer, so that the compiler cannot drop a block nobody reads.
void* (*volatile allocate)(std::size_t) = std::malloc;

std::size_t own_pages_bytes() {
    return mallinfo2().hblkhd;
}

int heaps() {
    char* text = nullptr;
    std::size_t size = 0;
    FILE* out = open_memstream(&text, &size);
    malloc_info(0, out);
    std::fclose(out);
    int count = 0;
    const std::string_view report(text, size);
    for (auto at = report.find("<heap nr="); at != std::string_view::npos;
         at = report.find("<heap nr=", at + 1))
        ++count;
    std::free(text);
    return count;
}

TEST(Heap, BigBuffersKeepPagesOfTheirOwnAfterABiggerOneWasFreed) {
    SKIP_WITHOUT_GLIBC_HEAP();
    keep_heap_compact();
    // Left to itself, glibc would serve the next buffers up to 16 MiB from the heap.
    std::free(allocate(16u << 20));
    const std::size_t before = own_pages_bytes();
    void* picture = allocate(256u << 10);
    EXPECT_GE(own_pages_bytes() - before, std::size_t{256} << 10);
    std::free(picture);
    EXPECT_EQ(own_pages_bytes(), before);
}

TEST(Heap, ManyWorkersAtOnceShareTwoHeaps) {
    SKIP_WITHOUT_GLIBC_HEAP();
    keep_heap_compact();
    const int at_start = heaps();
    constexpr int workers = 8;
    std::barrier all_started(workers), all_allocated(workers);
    std::vector<std::jthread> threads;
    threads.reserve(workers);
    for (int k = 0; k < workers; ++k)
        threads.emplace_back([&] {
            all_started.arrive_and_wait();
            void* block = allocate(64);
            all_allocated.arrive_and_wait();
            std::free(block);
        });
    threads.clear();
    EXPECT_LE(heaps(), std::max(at_start, 2));
}

#endif

} // namespace
} // namespace lumikko
