#include "core/keyword_store.h"

#include <cstring>
#include <stdexcept>
#include <utility>

#include "core/text_hash.h"

namespace tallyweave {

void KeywordSetList::clear() noexcept {
  text_.reset();
  lineStarts_.clear();
}

void UniqueKeywordList::clear() noexcept {
  text_.reset();
  spans_.reset();
}

void KeywordOccurrenceList::clear() noexcept {
  text_.reset();
  spans_.reset();
  ids_.clear();
}

// Hands the results of one parse to the lists, which keep their members
// private so that nothing else can break the link between offsets and text.
struct KeywordListBuilder {
  static void fill(KeywordStore& store, const SharedText& text,
                   std::vector<std::uint32_t>&& lineStarts,
                   std::shared_ptr<const std::vector<TextSpan>> uniqueSpans,
                   std::vector<std::uint32_t>&& ids) noexcept {
    store.keywordSets.text_ = text;
    store.keywordSets.lineStarts_ = std::move(lineStarts);
    store.allKeywords.text_ = text;
    store.allKeywords.spans_ = uniqueSpans;
    store.allKeywords.ids_ = std::move(ids);
    store.uniqueKeywords.text_ = text;
    store.uniqueKeywords.spans_ = std::move(uniqueSpans);
  }
};

namespace {

// Open-addressing table from keyword to keyword id, holding only ids and
// hashes: the keywords themselves stay in the text. Linear probing keeps a
// lookup to a few neighbouring slots; the table doubles at half load.
class KeywordIdTable {
 public:
  KeywordIdTable(const char16_t* text, std::vector<TextSpan>& spans) : text_(text), spans_(spans) {
    slots_.resize(kInitialCapacity);
  }

  // The id of the keyword, adding it as a new unique keyword if it is not
  // there yet.
  std::uint32_t idOf(std::uint32_t start, std::uint32_t length) {
    const std::u16string_view keyword(text_ + start, length);
    const std::uint32_t hash = hashKeyword(keyword);
    std::size_t mask = slots_.size() - 1;
    std::size_t index = hash & mask;
    while (true) {
      const Slot slot = slots_[index];
      if (slot.idPlusOne == 0) {
        break;
      }
      if (slot.hash == hash) {
        const TextSpan known = spans_[slot.idPlusOne - 1];
        if (known.length == length &&
            std::memcmp(text_ + known.start, keyword.data(), length * sizeof(char16_t)) == 0) {
          return slot.idPlusOne - 1;
        }
      }
      index = (index + 1) & mask;
    }
    const auto id = static_cast<std::uint32_t>(spans_.size());
    spans_.push_back({start, length});
    slots_[index] = {hash, id + 1};
    if (spans_.size() * 2 > slots_.size()) {
      grow();
    }
    return id;
  }

 private:
  struct Slot {
    std::uint32_t hash = 0;
    std::uint32_t idPlusOne = 0;  // 0 marks a free slot.
  };
  static constexpr std::size_t kInitialCapacity = 1024;

  void grow() {
    std::vector<Slot> bigger(slots_.size() * 2);
    const std::size_t mask = bigger.size() - 1;
    for (const Slot& slot : slots_) {
      if (slot.idPlusOne != 0) {
        std::size_t index = slot.hash & mask;
        while (bigger[index].idPlusOne != 0) {
          index = (index + 1) & mask;
        }
        bigger[index] = slot;
      }
    }
    slots_ = std::move(bigger);
  }

  const char16_t* text_;
  std::vector<TextSpan>& spans_;
  std::vector<Slot> slots_;
};

}  // namespace

bool isWhiteSpace(char16_t unit) noexcept {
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

std::u16string_view trimKeyword(std::u16string_view piece) noexcept {
  std::size_t begin = 0;
  std::size_t end = piece.size();
  while (begin < end && isWhiteSpace(piece[begin])) {
    ++begin;
  }
  while (end > begin && isWhiteSpace(piece[end - 1])) {
    --end;
  }
  return piece.substr(begin, end - begin);
}

ParseCounts parseKeywordSets(KeywordStore& store, std::u16string_view text) {
  store.keywordSets.clear();
  store.allKeywords.clear();
  store.uniqueKeywords.clear();
  store.keywordCounts.clear();
  if (text.size() > kMaxParsedTextLength) {
    throw std::length_error("The keyword list is too long to be processed.");
  }

  // Counting the separators first lets every list be allocated once at its
  // final size; a doubling vector could briefly need half as much again,
  // which matters for a paste of a billion commas.
  std::size_t lineFeeds = 0;
  std::size_t commas = 0;
  for (const char16_t unit : text) {
    lineFeeds += unit == u'\n' ? 1 : 0;
    commas += unit == u',' ? 1 : 0;
  }

  const SharedText shared = std::make_shared<const std::u16string>(text);
  const char16_t* const data = shared->data();
  const auto length = static_cast<std::uint32_t>(text.size());

  std::vector<std::uint32_t> lineStarts;
  lineStarts.reserve(lineFeeds + 2);
  std::vector<std::uint32_t> ids;
  ids.reserve(lineFeeds + commas + 1);
  auto spans = std::make_shared<std::vector<TextSpan>>();
  KeywordIdTable table(data, *spans);

  const auto addPiece = [&](std::uint32_t start, std::uint32_t end) {
    while (start < end && isWhiteSpace(data[start])) {
      ++start;
    }
    while (end > start && isWhiteSpace(data[end - 1])) {
      --end;
    }
    ids.push_back(table.idOf(start, end - start));
  };

  lineStarts.push_back(0);
  std::uint32_t pieceStart = 0;
  for (std::uint32_t i = 0; i < length; ++i) {
    const char16_t unit = data[i];
    // Both separators lie below U+002D, which lets most code units through
    // with a single comparison.
    if (unit > u',') {
      continue;
    }
    if (unit == u',') {
      addPiece(pieceStart, i);
      pieceStart = i + 1;
    } else if (unit == u'\n') {
      addPiece(pieceStart, i);
      pieceStart = i + 1;
      lineStarts.push_back(i + 1);
    }
  }
  addPiece(pieceStart, length);
  lineStarts.push_back(length + 1);

  spans->shrink_to_fit();
  const auto setCount = static_cast<std::int32_t>(lineStarts.size() - 1);
  const auto uniqueCount = static_cast<std::int32_t>(spans->size());
  KeywordListBuilder::fill(store, shared, std::move(lineStarts), std::move(spans), std::move(ids));
  return {setCount, uniqueCount};
}

}  // namespace tallyweave
