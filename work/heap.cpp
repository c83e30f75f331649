#include "work/heap.h"

#include <cstdlib> // a C library header first: it says which C library this is

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace lumikko {

void keep_heap_compact() {
#if defined(__GLIBC__)
    // Setting the threshold at all also stops glibc from moving it.
    constexpr int own_pages_from = 128 * 1024;
    mallopt(M_MMAP_THRESHOLD, own_pages_from);
    constexpr int heaps = 2;
    mallopt(M_ARENA_MAX, heaps);
#endif
}

} // namespace lumikko
