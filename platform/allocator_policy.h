#pragma once

#include <cstdint>

namespace tallyweave::platform {

// Tells the C library's allocator to keep the memory that the program frees,
// so that the next run finds it in place: a keyword run allocates and frees
// hundreds of megabytes, and on the machines this runs on the first touch of
// a fresh page costs tens of microseconds, which the next run would pay
// again for memory handed back to the system. Large blocks then come from
// the heap instead of from mappings of their own, and the heap's free top is
// never given back. What this costs: once a run has ended, the process stays
// as large as that run's peak. Call it once, early in main; it applies to
// what is allocated from then on. Does nothing where the C library has no
// such settings.
void configureAllocator();

// The bytes that the allocator holds free for reuse: memory the process has
// and a run can allocate without asking the system for more.
std::uint64_t allocatorFreeBytes();

}  // namespace tallyweave::platform
