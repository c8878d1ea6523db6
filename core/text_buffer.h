#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <string_view>
#include <utility>

#include "core/large_memory.h"

namespace tallyweave {

// A UTF-16 text that can grow without first being filled with zeros. A
// std::u16string of C++20 writes every new code unit before the caller can,
// and for a paste of hundreds of megabytes that pass costs as much as the
// copy itself (each fresh page is touched twice). The buffer is kept between
// runs, so that a repeated run finds its memory already in place. A large
// text lies in memory that the kernel may back with huge pages (see
// allocateLarge), which makes its first touch far cheaper.
class TextBuffer {
 public:
  TextBuffer() = default;
  explicit TextBuffer(std::u16string_view text) { assign(text); }
  TextBuffer(TextBuffer&& other) noexcept
      : units_(std::exchange(other.units_, nullptr)),
        size_(std::exchange(other.size_, 0)),
        capacity_(std::exchange(other.capacity_, 0)) {}
  TextBuffer& operator=(TextBuffer&& other) noexcept {
    if (this != &other) {
      release();
      units_ = std::exchange(other.units_, nullptr);
      size_ = std::exchange(other.size_, 0);
      capacity_ = std::exchange(other.capacity_, 0);
    }
    return *this;
  }
  ~TextBuffer() { release(); }
  TextBuffer(const TextBuffer&) = delete;
  TextBuffer& operator=(const TextBuffer&) = delete;

  std::size_t size() const noexcept { return size_; }
  std::size_t capacity() const noexcept { return capacity_; }
  bool empty() const noexcept { return size_ == 0; }
  // The bytes that the buffer's memory takes from the machine, which memory
  // checks count: a large buffer's capacity rounded up to whole huge pages.
  std::uint64_t heldBytes() const noexcept {
    return largeMemoryFootprint(capacity_ * sizeof(char16_t));
  }
  char16_t* data() noexcept { return units_; }
  const char16_t* data() const noexcept { return units_; }
  std::u16string_view view() const noexcept { return {units_, size_}; }
  operator std::u16string_view() const noexcept { return view(); }

  // Sets the size to `size` code units. The first min(size, old size) units
  // are kept; the units past them are left for the caller to write. Memory
  // is allocated only when the capacity is short, and then exactly `size`
  // units, without the old content (which is dropped when the size grows
  // past the capacity).
  void resizeForOverwrite(std::size_t size) {
    if (size > capacity_) {
      release();
      if (size > static_cast<std::size_t>(-1) / sizeof(char16_t)) {
        throw std::bad_array_new_length();
      }
      units_ = static_cast<char16_t*>(allocateLarge(size * sizeof(char16_t)));
      capacity_ = size;
    }
    size_ = size;
  }

  void assign(std::u16string_view text) {
    if (text.size() > capacity_) {
      resizeForOverwrite(text.size());
    }
    size_ = text.size();
    if (!text.empty()) {
      std::char_traits<char16_t>::copy(units_, text.data(), text.size());
    }
  }

  // Empties the text and keeps the memory for the next one.
  void clear() noexcept { size_ = 0; }

  // Empties the text and gives the memory back.
  void release() noexcept {
    deallocateLarge(units_, capacity_ * sizeof(char16_t));
    units_ = nullptr;
    size_ = 0;
    capacity_ = 0;
  }

 private:
  char16_t* units_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace tallyweave
