#include "core/large_memory.h"

#include <sys/mman.h>

#include <atomic>
#include <cstdint>
#include <new>

// The header's marking macros do nothing in a build without the sanitizer.
#if __has_include(<sanitizer/asan_interface.h>)
#include <sanitizer/asan_interface.h>
#endif

namespace tallyweave {

namespace {

// Under AddressSanitizer, the room that rounding adds past a request is
// marked unusable, so that a write past a mapped buffer's end is caught as
// it would be in a heap block.
void markRoom([[maybe_unused]] void* room, [[maybe_unused]] std::size_t bytes,
              [[maybe_unused]] bool usable) noexcept {
#if defined(ASAN_POISON_MEMORY_REGION)
  if (usable) {
    ASAN_UNPOISON_MEMORY_REGION(room, bytes);
  } else {
    ASAN_POISON_MEMORY_REGION(room, bytes);
  }
#endif
}

std::atomic<LargeMappingObserver> observer{nullptr};

void tell(std::ptrdiff_t bytes) noexcept {
  if (const LargeMappingObserver current = observer.load(std::memory_order_relaxed)) {
    current(bytes);
  }
}

}  // namespace

void setLargeMappingObserver(LargeMappingObserver given) noexcept {
  observer.store(given, std::memory_order_relaxed);
}

void* allocateLarge(std::size_t bytes) {
  if (bytes < kLargePageBytes) {
    return ::operator new(bytes);
  }
  if (bytes > static_cast<std::size_t>(PTRDIFF_MAX) - 2 * kLargePageBytes) {
    throw std::bad_alloc();
  }
  const auto size = static_cast<std::size_t>(largeMemoryFootprint(bytes));
  // A mapping is only page-aligned, and a huge page needs a 2 MiB-aligned
  // stretch: one huge step more is mapped and the ends around the aligned
  // part are given back at once.
  const std::size_t mapped = size + kLargePageBytes;
  void* const start =
      mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (start == MAP_FAILED) {
    throw std::bad_alloc();
  }
  const auto address = reinterpret_cast<std::uintptr_t>(start);
  const std::uintptr_t aligned =
      (address + kLargePageBytes - 1) / kLargePageBytes * kLargePageBytes;
  const std::size_t head = aligned - address;
  const std::size_t tail = mapped - head - size;
  if (head != 0) {
    munmap(start, head);
  }
  if (tail != 0) {
    munmap(reinterpret_cast<void*>(aligned + size), tail);
  }
  void* const block = reinterpret_cast<void*>(aligned);
  // Refused where the kernel has no huge pages to give (or none for us); the
  // mapping then simply keeps normal pages.
  madvise(block, size, MADV_HUGEPAGE);
  markRoom(static_cast<char*>(block) + bytes, size - bytes, false);
  tell(static_cast<std::ptrdiff_t>(size));
  return block;
}

void deallocateLarge(void* block, std::size_t bytes) noexcept {
  if (block == nullptr) {
    return;
  }
  if (bytes < kLargePageBytes) {
    ::operator delete(block);
    return;
  }
  const auto size = static_cast<std::size_t>(largeMemoryFootprint(bytes));
  markRoom(static_cast<char*>(block) + bytes, size - bytes, true);
  munmap(block, size);
  tell(-static_cast<std::ptrdiff_t>(size));
}

}  // namespace tallyweave
