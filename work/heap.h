#pragma once
// How the C library's heap serves a long session. The workers make large
// buffers (downloaded bytes and decoded pictures, from tens of kilobytes to
// 16 MiB) that are often let go on another thread, among the small blocks the
// UI thread makes all the time.

namespace lumikko {

// Keeps the heap compact over hours, whatever the site sends:
// - every buffer of 128 KiB or more gets pages of its own, handed back to the
//   system the moment it is freed. Left to itself, glibc raises that threshold
//   to the largest buffer freed so far (up to 32 MiB), after which big buffers
//   are carved out of the heaps, small blocks settle between them, and the
//   pages stay resident though nothing more is held;
// - the threads share two heaps rather than glibc's one for each thread up to
//   eight for each processor, so that what a short-lived worker leaves free is
//   used again.
// Call once at start-up, before the workers start. Does nothing on other C
// libraries.
void keep_heap_compact();

} // namespace lumikko
