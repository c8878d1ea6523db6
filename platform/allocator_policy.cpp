#include "platform/allocator_policy.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <limits>

namespace tallyweave::platform {

void configureAllocator() {
#if defined(__GLIBC__)
  // glibc caps the threshold for mapped blocks far below the sizes of a
  // large run (32 MB), so raising it is not enough: mappings are switched
  // off, and every block comes from the heap, whose freed memory is reused.
  mallopt(M_MMAP_MAX, 0);
  mallopt(M_TRIM_THRESHOLD, std::numeric_limits<int>::max());
#endif
}

std::uint64_t allocatorFreeBytes() {
#if defined(__GLIBC__)
  return mallinfo2().fordblks;
#else
  return 0;
#endif
}

}  // namespace tallyweave::platform
