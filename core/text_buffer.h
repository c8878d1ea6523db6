#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace tallyweave {

// A UTF-16 text that can grow without first being filled with zeros. A
// std::u16string of C++20 writes every new code unit before the caller can,
// and for a paste of hundreds of megabytes that pass costs as much as the
// copy itself (each fresh page is touched twice). The buffer is kept between
// runs, so that a repeated run finds its memory already in place.
class TextBuffer {
 public:
  TextBuffer() = default;
  explicit TextBuffer(std::u16string_view text) { assign(text); }
  TextBuffer(TextBuffer&&) noexcept = default;
  TextBuffer& operator=(TextBuffer&&) noexcept = default;
  TextBuffer(const TextBuffer&) = delete;
  TextBuffer& operator=(const TextBuffer&) = delete;

  std::size_t size() const noexcept { return size_; }
  std::size_t capacity() const noexcept { return capacity_; }
  bool empty() const noexcept { return size_ == 0; }
  char16_t* data() noexcept { return units_.get(); }
  const char16_t* data() const noexcept { return units_.get(); }
  std::u16string_view view() const noexcept { return {units_.get(), size_}; }
  operator std::u16string_view() const noexcept { return view(); }

  // Sets the size to `size` code units. The first min(size, old size) units
  // are kept; the units past them are left for the caller to write. Memory
  // is allocated only when the capacity is short, and then exactly `size`
  // units, without the old content (which is dropped when the size grows
  // past the capacity).
  void resizeForOverwrite(std::size_t size) {
    if (size > capacity_) {
      units_.reset();
      capacity_ = 0;
      size_ = 0;
      units_ = std::make_unique_for_overwrite<char16_t[]>(size);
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
      std::char_traits<char16_t>::copy(units_.get(), text.data(), text.size());
    }
  }

  // Empties the text and keeps the memory for the next one.
  void clear() noexcept { size_ = 0; }

  // Empties the text and gives the memory back.
  void release() noexcept {
    units_.reset();
    size_ = 0;
    capacity_ = 0;
  }

 private:
  std::unique_ptr<char16_t[]> units_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace tallyweave
