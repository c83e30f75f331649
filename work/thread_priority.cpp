#include "work/thread_priority.h"

#if defined(__linux__)
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace lumikko {

namespace {
// Enough for the scheduler to favour the UI thread clearly, not so much that
// loads crawl while something else keeps the processors busy.
constexpr int lower_by = 5;
} // namespace

void lower_this_thread_priority() {
#if defined(__linux__)
    // On Linux the nice value belongs to the thread, named by its thread id.
    const auto tid = static_cast<id_t>(syscall(SYS_gettid));
    errno = 0;
    const int now = getpriority(PRIO_PROCESS, tid);
    if (errno == 0)
        setpriority(PRIO_PROCESS, tid, now + lower_by);
#endif
}

} // namespace lumikko
