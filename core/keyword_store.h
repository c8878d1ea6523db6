#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/memory_budget.h"

namespace tallyweave {

// A read-only random-access iterator over one of the store's lists. The lists
// hold offsets into a shared text rather than strings, so an element is made
// on the fly as a std::u16string_view and handed out by value.
template <typename List>
class TextListIterator {
 public:
  using iterator_concept = std::random_access_iterator_tag;
  using iterator_category = std::input_iterator_tag;
  using value_type = std::u16string_view;
  using difference_type = std::ptrdiff_t;
  using reference = std::u16string_view;

  TextListIterator() = default;
  TextListIterator(const List* list, std::size_t index) : list_(list), index_(index) {}

  reference operator*() const { return (*list_)[index_]; }
  reference operator[](difference_type offset) const {
    return (*list_)[index_ + static_cast<std::size_t>(offset)];
  }

  TextListIterator& operator++() {
    ++index_;
    return *this;
  }
  TextListIterator operator++(int) {
    TextListIterator old = *this;
    ++index_;
    return old;
  }
  TextListIterator& operator--() {
    --index_;
    return *this;
  }
  TextListIterator operator--(int) {
    TextListIterator old = *this;
    --index_;
    return old;
  }
  TextListIterator& operator+=(difference_type offset) {
    index_ += static_cast<std::size_t>(offset);
    return *this;
  }
  TextListIterator& operator-=(difference_type offset) {
    index_ -= static_cast<std::size_t>(offset);
    return *this;
  }
  friend TextListIterator operator+(TextListIterator it, difference_type offset) {
    return it += offset;
  }
  friend TextListIterator operator+(difference_type offset, TextListIterator it) {
    return it += offset;
  }
  friend TextListIterator operator-(TextListIterator it, difference_type offset) {
    return it -= offset;
  }
  friend difference_type operator-(const TextListIterator& a, const TextListIterator& b) {
    return static_cast<difference_type>(a.index_) - static_cast<difference_type>(b.index_);
  }
  friend bool operator==(const TextListIterator& a, const TextListIterator& b) {
    return a.index_ == b.index_;
  }
  friend std::strong_ordering operator<=>(const TextListIterator& a, const TextListIterator& b) {
    return a.index_ <=> b.index_;
  }

 private:
  const List* list_ = nullptr;
  std::size_t index_ = 0;
};

// The text of one parse, shared by the lists that point into it. It is never
// changed once parsing has made it, so lists (and copies of them) may hold on
// to it safely.
using SharedText = std::shared_ptr<const std::u16string>;

// A stretch of the shared text.
struct TextSpan {
  std::uint32_t start = 0;
  std::uint32_t length = 0;
};

// The ids of the keywords in input order, as parsing assigned them, and the
// stretches of text of the unique keywords they stand for; shared by the
// lists of one parse.
using SharedIds = std::shared_ptr<const std::vector<std::uint32_t>>;
using SharedSpans = std::shared_ptr<const std::vector<TextSpan>>;

// What the three lists below have in common. Each is a read-only sequence of
// views into the text of one parse, made on the fly from offsets; each list
// gives its size() and operator[], and this base adds the rest of the
// container interface. The text and the stretches of its unique keywords are
// held by every list of a parse.
template <typename List>
class TextList {
 public:
  using value_type = std::u16string_view;
  using size_type = std::size_t;
  using const_iterator = TextListIterator<List>;
  using iterator = const_iterator;

  bool empty() const noexcept { return self().size() == 0; }
  const_iterator begin() const noexcept { return {&self(), 0}; }
  const_iterator end() const noexcept { return {&self(), self().size()}; }

  // Lets go of the parse's text and tables.
  void clear() noexcept { static_cast<List&>(*this) = List(); }

  // Whether this list and `other` were filled by the same parse. Lists that no
  // parse has filled count as coming from the same, empty one.
  template <typename Other>
  bool fromSameParse(const TextList<Other>& other) const noexcept {
    return spans_ == other.spans_;
  }

 protected:
  TextList() = default;

  std::u16string_view uniqueKeywordText(std::size_t id) const noexcept {
    const TextSpan span = (*spans_)[id];
    return {text_->data() + span.start, span.length};
  }

  SharedText text_;
  SharedSpans spans_;

 private:
  template <typename>
  friend class TextList;

  const List& self() const noexcept { return static_cast<const List&>(*this); }
};

// The keyword sets: the lines of the parsed text, each without its line feed
// and otherwise unchanged. Only the start of every line is kept.
class KeywordSetList : public TextList<KeywordSetList> {
 public:
  KeywordSetList() = default;

  std::size_t size() const noexcept { return lineStarts_.empty() ? 0 : lineStarts_.size() - 1; }
  std::u16string_view operator[](std::size_t index) const noexcept {
    // A line ends one code unit before the next line starts, at its line feed.
    return {text_->data() + lineStarts_[index], lineStarts_[index + 1] - 1 - lineStarts_[index]};
  }

  // The sets as parsing split them: the ids of every set's keywords, set
  // after set, each set taking one id more than it has commas. A matrix
  // build uses them instead of splitting and trimming every set again.
  std::span<const std::uint32_t> keywordIds() const noexcept {
    return keywordIds_ ? std::span<const std::uint32_t>(*keywordIds_)
                       : std::span<const std::uint32_t>();
  }
  std::size_t uniqueKeywordCount() const noexcept { return spans_ ? spans_->size() : 0; }
  std::u16string_view uniqueKeyword(std::uint32_t id) const noexcept {
    return uniqueKeywordText(id);
  }

 private:
  friend struct KeywordListBuilder;

  // One entry per line plus one: the end of the text, plus one for the line
  // feed that the last line does not have.
  std::vector<std::uint32_t> lineStarts_;
  SharedIds keywordIds_;
};

// The distinct keywords in order of first appearance, as stretches of the
// shared text (a keyword is always a stretch of the text it was parsed from).
class UniqueKeywordList : public TextList<UniqueKeywordList> {
 public:
  UniqueKeywordList() = default;

  std::size_t size() const noexcept { return spans_ ? spans_->size() : 0; }
  std::u16string_view operator[](std::size_t index) const noexcept {
    return uniqueKeywordText(index);
  }

 private:
  friend struct KeywordListBuilder;
};

// Every keyword of every set in input order. Each entry is held as the index
// of its keyword in the unique list (its keyword id), four bytes a keyword
// however long it is, and those ids are what counting works on.
class KeywordOccurrenceList : public TextList<KeywordOccurrenceList> {
 public:
  KeywordOccurrenceList() = default;

  std::size_t size() const noexcept { return ids_ ? ids_->size() : 0; }
  std::u16string_view operator[](std::size_t index) const noexcept {
    return uniqueKeywordText((*ids_)[index]);
  }

  // The position in uniqueKeywords of every entry, in input order.
  std::span<const std::uint32_t> ids() const noexcept {
    return ids_ ? std::span<const std::uint32_t>(*ids_) : std::span<const std::uint32_t>();
  }

 private:
  friend struct KeywordListBuilder;

  SharedIds ids_;
};

// The keyword tables of the last run and the chosen matrix size. One store
// lives as long as the program and is shared by the main window and the size
// dialog.
struct KeywordStore {
  KeywordSetList keywordSets;
  KeywordOccurrenceList allKeywords;
  UniqueKeywordList uniqueKeywords;
  std::vector<std::int32_t> keywordCounts;
  std::optional<std::vector<std::u16string>> rankedKeywords;
  std::int32_t matrixSize = 0;
};

struct ParseCounts {
  std::int32_t keywordSets = 0;
  std::int32_t uniqueKeywords = 0;
};

// The longest text that parsing accepts. Every count of the tables must fit a
// signed 32-bit integer and every offset an unsigned one; the "Keyword List"
// box holds at most 999,999,999 code units, well below this.
inline constexpr std::size_t kMaxParsedTextLength = 0x7FFFFFFE;

// The 25 code points with the Unicode White_Space property, and no others.
// Inline, as parsing asks it of both ends of millions of keywords.
inline bool isWhiteSpace(char16_t unit) noexcept {
  if (unit <= 0x20) {
    return unit == 0x20 || (unit >= 0x09 && unit <= 0x0D);
  }
  if (unit < 0x85) {
    return false;
  }
  if (unit < 0x1680) {
    return unit == 0x85 || unit == 0xA0;
  }
  if (unit >= 0x2000 && unit <= 0x200A) {
    return true;
  }
  return unit == 0x1680 || unit == 0x2028 || unit == 0x2029 || unit == 0x202F || unit == 0x205F ||
         unit == 0x3000;
}

// Drops white space from both ends of a piece; inner white space stays.
std::u16string_view trimKeyword(std::u16string_view piece) noexcept;

// Splits the text into keyword sets (at line feeds) and keywords (at commas,
// trimmed), and lists the distinct keywords in order of first appearance.
// Empties keywordCounts; leaves rankedKeywords and matrixSize alone. Throws
// std::length_error for a text longer than kMaxParsedTextLength.
// Every large allocation is checked against `budget` first (a budget of the
// machine's available memory when it is null), and refused with
// MemoryRefused before it is made.
ParseCounts parseKeywordSets(KeywordStore& store, std::u16string_view text,
                             MemoryBudget* budget = nullptr);

// The same for a text that the caller hands over: the store keeps this very
// string rather than a copy of it, which spares a second copy of a large
// paste. Lvalues go to the overload above and are copied.
ParseCounts parseKeywordSets(KeywordStore& store, std::u16string&& text,
                             MemoryBudget* budget = nullptr);

// A string literal converts to both of the above; it is parsed as a view.
inline ParseCounts parseKeywordSets(KeywordStore& store, const char16_t* text) {
  return parseKeywordSets(store, std::u16string_view(text));
}

}  // namespace tallyweave
