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

#include "core/keyword_table.h"
#include "core/text_buffer.h"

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

// Where one keyword set starts: in the text, and among the keyword ids.
struct SetStart {
  std::uint32_t text = 0;
  std::uint32_t firstKeyword = 0;
};

// Everything one parse made, shared by the lists it filled (and by copies of
// them), and never changed while anything but the store holds it: the text,
// the start of every set, the id of every keyword and the table of the
// distinct keywords.
struct ParsedKeywords {
  // The text lies in one of the two buffers: a string that the caller handed
  // over is kept as it is, any other text is copied into `buffer`.
  TextBuffer buffer;
  std::u16string string;
  std::u16string_view text;
  // One entry per set plus one: the end of the text, plus one for the line
  // feed that the last set does not have, and the number of keywords.
  LargeVector<SetStart> sets;
  LargeVector<std::uint32_t> ids;
  KeywordTable table;
};

// What the three lists below have in common. Each is a read-only sequence of
// views into the text of one parse, made on the fly from offsets; each list
// gives its size() and operator[], and this base adds the rest of the
// container interface. Every list of a parse holds all that parse made.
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
    return parse_ == other.parse_;
  }

 protected:
  TextList() = default;

  std::u16string_view uniqueKeywordText(std::size_t id) const noexcept {
    return parse_->table.keyword(static_cast<std::uint32_t>(id));
  }

  std::shared_ptr<const ParsedKeywords> parse_;

 private:
  template <typename>
  friend class TextList;
  friend struct KeywordListBuilder;

  const List& self() const noexcept { return static_cast<const List&>(*this); }
};

// The keyword sets: the lines of the parsed text, each without its line feed
// and otherwise unchanged.
class KeywordSetList : public TextList<KeywordSetList> {
 public:
  KeywordSetList() = default;

  std::size_t size() const noexcept { return parse_ ? parse_->sets.size() - 1 : 0; }
  std::u16string_view operator[](std::size_t index) const noexcept {
    // A line ends one code unit before the next line starts, at its line feed.
    const std::uint32_t start = parse_->sets[index].text;
    return parse_->text.substr(start, parse_->sets[index + 1].text - 1 - start);
  }

  // The sets as parsing split them: the ids of every set's keywords, set
  // after set, each set taking one id more than it has commas. A matrix
  // build uses them instead of splitting and trimming every set again.
  std::span<const std::uint32_t> keywordIds() const noexcept {
    return parse_ ? std::span<const std::uint32_t>(parse_->ids) : std::span<const std::uint32_t>();
  }
  // The ids of the keywords of set `index`, in order.
  std::span<const std::uint32_t> keywordIdsOfSet(std::size_t index) const noexcept {
    const std::uint32_t first = parse_->sets[index].firstKeyword;
    return std::span<const std::uint32_t>(parse_->ids)
        .subspan(first, parse_->sets[index + 1].firstKeyword - first);
  }
  std::size_t uniqueKeywordCount() const noexcept { return parse_ ? parse_->table.size() : 0; }
  std::u16string_view uniqueKeyword(std::uint32_t id) const noexcept {
    return uniqueKeywordText(id);
  }
  // The id of the unique keyword equal to `keyword`, looked up in the table
  // that parsing built, if this parse has such a keyword.
  std::optional<std::uint32_t> findUniqueKeyword(std::u16string_view keyword) const noexcept {
    return parse_ ? parse_->table.find(keyword) : std::nullopt;
  }
  // The table of the distinct keywords, or nullptr before any parse.
  const KeywordTable* keywordTable() const noexcept { return parse_ ? &parse_->table : nullptr; }
};

// The distinct keywords in order of first appearance.
class UniqueKeywordList : public TextList<UniqueKeywordList> {
 public:
  UniqueKeywordList() = default;

  std::size_t size() const noexcept { return parse_ ? parse_->table.size() : 0; }
  std::u16string_view operator[](std::size_t index) const noexcept {
    return uniqueKeywordText(index);
  }
};

// Every keyword of every set in input order. Each entry is held as the index
// of its keyword in the unique list (its keyword id), four bytes a keyword
// however long it is, and those ids are what counting works on.
class KeywordOccurrenceList : public TextList<KeywordOccurrenceList> {
 public:
  KeywordOccurrenceList() = default;

  std::size_t size() const noexcept { return parse_ ? parse_->ids.size() : 0; }
  std::u16string_view operator[](std::size_t index) const noexcept {
    return uniqueKeywordText(parse_->ids[index]);
  }

  // The position in uniqueKeywords of every entry, in input order.
  std::span<const std::uint32_t> ids() const noexcept {
    return parse_ ? std::span<const std::uint32_t>(parse_->ids) : std::span<const std::uint32_t>();
  }
};

}  // namespace tallyweave
