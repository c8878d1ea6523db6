#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/decimal_digits.h"
#include "core/text_buffer.h"

namespace tallyweave {

// The two ways the engine lays out a large text whose exact length it has
// worked out first. Both take the same pieces, so one layout routine serves
// either target.

// Writes straight into memory that already has room for the whole text, such
// as a TextBuffer sized with resizeForOverwrite.
class UnitWriter {
 public:
  explicit UnitWriter(char16_t* out) noexcept : out_(out) {}

  void put(std::u16string_view text) noexcept {
    out_ = std::char_traits<char16_t>::copy(out_, text.data(), text.size()) + text.size();
  }
  void put(char16_t unit) noexcept { *out_++ = unit; }
  void putDecimal(std::int32_t value) noexcept { out_ = writeDecimal(out_, value); }
  void finish() noexcept {}

 private:
  char16_t* out_;
};

// Appends to a std::u16string whose capacity has been reserved. A string of
// C++20 cannot be sized without writing every unit first, so the pieces are
// gathered in a small block and appended a block at a time, which keeps the
// per-piece bookkeeping of append out of the inner loops.
class StringAppender {
 public:
  explicit StringAppender(std::u16string& text) noexcept : text_(text) {}
  StringAppender(const StringAppender&) = delete;
  StringAppender& operator=(const StringAppender&) = delete;

  void put(std::u16string_view text) {
    if (text.size() > kBlock - used_) {
      flush();
      if (text.size() > kBlock) {
        text_.append(text);
        return;
      }
    }
    std::char_traits<char16_t>::copy(block_ + used_, text.data(), text.size());
    used_ += text.size();
  }
  void put(char16_t unit) {
    if (used_ == kBlock) {
      flush();
    }
    block_[used_++] = unit;
  }
  void putDecimal(std::int32_t value) {
    if (kBlock - used_ < kMaxDigits) {
      flush();
    }
    used_ = static_cast<std::size_t>(writeDecimal(block_ + used_, value) - block_);
  }
  void finish() { flush(); }

 private:
  static constexpr std::size_t kBlock = 4096;
  static constexpr std::size_t kMaxDigits = 10;

  void flush() {
    text_.append(block_, used_);
    used_ = 0;
  }

  std::u16string& text_;
  std::size_t used_ = 0;
  char16_t block_[kBlock];
};

}  // namespace tallyweave
