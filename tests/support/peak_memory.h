#pragma once

// Tracks the heap that the benchmark uses by replacing the global operator
// new and delete, so that a benchmark can report the peak memory of the
// operation it times, apart from its input and from the data generator.
//
// The engine maps its large buffers itself, past operator new; those
// mappings are counted as heap too, through the engine's observer, so that a
// peak stays the memory that the operation really took.
//
// The replacement operators live in peak_memory.cpp; a benchmark that
// reports peaks links the tallyweave_heap_tracking library, the others keep the
// standard allocator untouched.

#include <atomic>
#include <cstddef>

namespace tallyweave::bench {

class HeapUsage {
 public:
  // Counts `bytes` more (or, negative, fewer) in use, and raises the peak.
  static void add(std::ptrdiff_t bytes) {
    if (bytes < 0) {
      current_.fetch_sub(static_cast<std::size_t>(-bytes), std::memory_order_relaxed);
      return;
    }
    const auto size = static_cast<std::size_t>(bytes);
    const std::size_t now = current_.fetch_add(size, std::memory_order_relaxed) + size;
    std::size_t peak = peak_.load(std::memory_order_relaxed);
    while (now > peak && !peak_.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
    }
  }

  static std::size_t current() { return current_.load(std::memory_order_relaxed); }
  static std::size_t peak() { return peak_.load(std::memory_order_relaxed); }
  // Starts a new peak from the memory in use now.
  static void resetPeak() { peak_.store(current(), std::memory_order_relaxed); }

 private:
  static inline std::atomic<std::size_t> current_{0};
  static inline std::atomic<std::size_t> peak_{0};
};

// The peak heap of one run of an operation, above what was in use before it.
template <typename Operation>
std::size_t peakHeapGrowth(Operation&& operation) {
  const std::size_t before = HeapUsage::current();
  HeapUsage::resetPeak();
  operation();
  return HeapUsage::peak() - before;
}

}  // namespace tallyweave::bench
