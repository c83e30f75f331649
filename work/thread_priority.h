#pragma once
// Workers fetch and decode at a lower priority than the UI thread, so that on
// a busy machine a big decode never leaves the window waiting for a processor.

namespace lumikko {

// Lowers the calling thread's scheduling priority a few steps; does nothing
// where the platform has no per-thread priority we can set.
void lower_this_thread_priority();

} // namespace lumikko
