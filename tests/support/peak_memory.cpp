// Replaces the global operator new and delete so that HeapUsage sees every
// heap block, and registers with the engine for the buffers that it maps
// itself, past operator new, so that a peak stays the memory that the
// operation really took.

#include "tests/support/peak_memory.h"

#include <malloc.h>

#include <cstdlib>
#include <new>

#include "core/large_memory.h"

namespace {

[[maybe_unused]] const bool observingMappings =
    (tallyweave::setLargeMappingObserver(&tallyweave::bench::HeapUsage::add), true);

std::ptrdiff_t usableSize(void* block) {
  return static_cast<std::ptrdiff_t>(malloc_usable_size(block));
}

}  // namespace

void* operator new(std::size_t size) {
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block == nullptr) {
    throw std::bad_alloc();
  }
  tallyweave::bench::HeapUsage::add(usableSize(block));
  return block;
}

void* operator new[](std::size_t size) { return ::operator new(size); }

void operator delete(void* block) noexcept {
  if (block != nullptr) {
    tallyweave::bench::HeapUsage::add(-usableSize(block));
    std::free(block);
  }
}

void operator delete[](void* block) noexcept { ::operator delete(block); }
void operator delete(void* block, std::size_t) noexcept { ::operator delete(block); }
void operator delete[](void* block, std::size_t) noexcept { ::operator delete(block); }
