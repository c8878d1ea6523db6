#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>
#include <vector>

namespace tallyweave {

// Memory for the engine's large buffers. On the virtual machines this program
// runs on, the first touch of a fresh 4 KiB page costs tens of microseconds,
// and a lookup that wanders over megabytes of table misses the TLB on almost
// every probe. A request of at least kLargePageBytes therefore gets a mapping
// of its own that starts on a 2 MiB boundary, and the kernel is asked to back
// it with huge pages; where it declines, the mapping keeps normal pages and
// works as before. The mapping is sized in whole 2 MiB steps too. Ending it
// at the first normal page past the request instead would save up to 2 MiB a
// buffer, but measured side by side a repeated parse then took about 1.3x as
// long in some runs of the same binary, which whole steps never did. Smaller
// requests go to operator new.
inline constexpr std::size_t kLargePageBytes = std::size_t{2} << 20;

// The bytes that a request of `bytes` takes from the machine: a mapped request
// is rounded up to whole 2 MiB steps. Memory checks count this figure. A
// figure too large to round stays as it is (no such request can succeed).
constexpr std::uint64_t largeMemoryFootprint(std::uint64_t bytes) noexcept {
  if (bytes < kLargePageBytes || bytes > UINT64_MAX - kLargePageBytes) {
    return bytes;
  }
  return (bytes + kLargePageBytes - 1) / kLargePageBytes * kLargePageBytes;
}

// Throws std::bad_alloc when the memory cannot be had. The block is released
// with the same `bytes`.
void* allocateLarge(std::size_t bytes);
void deallocateLarge(void* block, std::size_t bytes) noexcept;

// Called with the bytes of every mapping made (positive) or given back
// (negative). Mappings bypass operator new, so a tool that measures the heap
// by replacing operator new sets an observer to see them too. Null by default.
using LargeMappingObserver = void (*)(std::ptrdiff_t bytes);
void setLargeMappingObserver(LargeMappingObserver observer) noexcept;

// A standard allocator over allocateLarge, for the engine's large lists.
template <typename T>
struct LargeAllocator {
  using value_type = T;

  LargeAllocator() noexcept = default;
  template <typename U>
  LargeAllocator(const LargeAllocator<U>&) noexcept {}

  T* allocate(std::size_t count) {
    if (count > static_cast<std::size_t>(-1) / sizeof(T)) {
      throw std::bad_array_new_length();
    }
    return static_cast<T*>(allocateLarge(count * sizeof(T)));
  }
  void deallocate(T* block, std::size_t count) noexcept {
    deallocateLarge(block, count * sizeof(T));
  }

  template <typename U>
  bool operator==(const LargeAllocator<U>&) const noexcept {
    return true;
  }
};

// Gives back an array from allocateLarge of `bytes` bytes, for a unique_ptr.
template <typename T>
struct LargeArrayDeleter {
  std::size_t bytes = 0;
  void operator()(T* block) const noexcept { deallocateLarge(block, bytes); }
};

template <typename T>
using LargeVector = std::vector<T, LargeAllocator<T>>;

// The bytes that `bytes` of a list with `Allocator` take from the machine.
template <typename Allocator>
constexpr std::uint64_t footprintFor(std::uint64_t bytes) noexcept {
  if constexpr (std::is_same_v<Allocator, LargeAllocator<typename Allocator::value_type>>) {
    return largeMemoryFootprint(bytes);
  } else {
    return bytes;
  }
}

// The bytes that a list's memory takes from the machine.
template <typename T, typename Allocator>
std::uint64_t footprintOf(const std::vector<T, Allocator>& list) noexcept {
  return footprintFor<Allocator>(list.capacity() * sizeof(T));
}

}  // namespace tallyweave
