#include "work/buffers.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace lumikko {

void keep_large_buffers_apart() {
#if defined(__GLIBC__)
    // Setting it at all also stops glibc from moving it.
    constexpr int threshold = 256 * 1024;
    mallopt(M_MMAP_THRESHOLD, threshold);
#endif
}

} // namespace lumikko
