#pragma once
// How the C library hands out the workers' large buffers: downloaded bytes and
// decoded pictures, from tens of kilobytes to 16 MiB, made on one thread and
// often let go on another.

namespace lumikko {

// Every buffer of 256 KiB or more gets pages of its own, given back to the
// system the moment it is freed. Left to itself, glibc raises that threshold
// to the largest buffer freed so far (up to 32 MiB), after which the big
// buffers are carved out of the heaps and leave them fragmented: resident
// memory creeps up over a long session though nothing more is held. Call once
// at start-up, before the workers start; does nothing on other C libraries.
void keep_large_buffers_apart();

} // namespace lumikko
