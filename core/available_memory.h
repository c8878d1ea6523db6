#pragma once

#include <cstdint>

namespace tallyweave {

// The memory, in bytes, that the program can still take. Linux over-commits:
// a request that does not fit is usually granted, and the process is killed
// once the pages are touched. Large tables are therefore checked against this
// figure before they are allocated. It is the kernel's estimate of available
// memory (MemAvailable), lowered to what the program's control group still
// allows; when neither can be read it is the maximum, so that nothing is
// refused on a guess.
std::uint64_t availableMemoryBytes();

}  // namespace tallyweave
