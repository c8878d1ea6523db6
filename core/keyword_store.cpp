#include "core/keyword_store.h"

#include <bit>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "core/separator_scan.h"
#include "core/text_hash.h"

namespace tallyweave {

// Hands the results of one parse to the lists, which keep their members
// private so that nothing else can break the link between offsets and text.
struct KeywordListBuilder {
  static void fill(KeywordStore& store, const SharedText& text,
                   std::vector<std::uint32_t>&& lineStarts, const SharedSpans& uniqueSpans,
                   const SharedIds& ids) noexcept {
    store.keywordSets.text_ = text;
    store.keywordSets.lineStarts_ = std::move(lineStarts);
    store.keywordSets.keywordIds_ = ids;
    store.keywordSets.spans_ = uniqueSpans;
    store.allKeywords.text_ = text;
    store.allKeywords.spans_ = uniqueSpans;
    store.allKeywords.ids_ = ids;
    store.uniqueKeywords.text_ = text;
    store.uniqueKeywords.spans_ = uniqueSpans;
  }
};

namespace {

// Asks the processor to start loading a cache line that will be needed soon.
inline void prefetch(const void* address) {
#if defined(__GNUC__)
  __builtin_prefetch(address);
#else
  static_cast<void>(address);
#endif
}

// A trimmed piece of the text waiting for its keyword id.
struct Piece {
  std::uint32_t start;
  std::uint32_t length;
  std::uint32_t hash;
};

// Open-addressing table from keyword to keyword id, holding only ids and
// hashes: the keywords themselves stay in the text. Linear probing keeps a
// lookup to a few neighbouring slots; the table doubles at half load.
//
// With hundreds of thousands of distinct keywords a lookup is dominated by
// three waits for memory: the slot, the unique keyword's span, and its text
// somewhere in a text of hundreds of megabytes. Pieces are therefore looked
// up in batches, and for each step the whole batch's memory is requested
// before any of it is used, so that the waits overlap.
class KeywordIdTable {
 public:
  KeywordIdTable(const char16_t* text, std::vector<TextSpan>& spans) : text_(text), spans_(spans) {
    slots_.resize(kInitialCapacity);
  }

  void prefetchSlot(std::uint32_t hash) const { prefetch(&slots_[hash & (slots_.size() - 1)]); }

  // Appends the ids of the pieces to ids, in order, adding the keywords that
  // are new to the unique list.
  void resolve(std::span<const Piece> pieces, std::vector<std::uint32_t>& ids) {
    for (const Piece& piece : pieces) {
      const Slot slot = slots_[piece.hash & (slots_.size() - 1)];
      if (slot.idPlusOne != 0 && slot.hash == piece.hash) {
        prefetch(&spans_[slot.idPlusOne - 1]);
      }
    }
    for (const Piece& piece : pieces) {
      const Slot slot = slots_[piece.hash & (slots_.size() - 1)];
      if (slot.idPlusOne != 0 && slot.hash == piece.hash) {
        prefetch(text_ + spans_[slot.idPlusOne - 1].start);
      }
    }
    for (const Piece& piece : pieces) {
      ids.push_back(idOf(piece));
    }
  }

 private:
  struct Slot {
    std::uint32_t hash = 0;
    std::uint32_t idPlusOne = 0;  // 0 marks a free slot.
  };
  static constexpr std::size_t kInitialCapacity = 1024;

  std::uint32_t idOf(const Piece& piece) {
    const std::size_t mask = slots_.size() - 1;
    std::size_t index = piece.hash & mask;
    while (true) {
      const Slot slot = slots_[index];
      if (slot.idPlusOne == 0) {
        break;
      }
      if (slot.hash == piece.hash) {
        const TextSpan known = spans_[slot.idPlusOne - 1];
        if (known.length == piece.length && std::memcmp(text_ + known.start, text_ + piece.start,
                                                        piece.length * sizeof(char16_t)) == 0) {
          return slot.idPlusOne - 1;
        }
      }
      index = (index + 1) & mask;
    }
    const auto id = static_cast<std::uint32_t>(spans_.size());
    spans_.push_back({piece.start, piece.length});
    slots_[index] = {piece.hash, id + 1};
    if (spans_.size() * 2 > slots_.size()) {
      grow();
    }
    return id;
  }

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

namespace {

void startParse(KeywordStore& store, std::size_t length) {
  store.keywordSets.clear();
  store.allKeywords.clear();
  store.uniqueKeywords.clear();
  store.keywordCounts.clear();
  if (length > kMaxParsedTextLength) {
    throw std::length_error("The keyword list is too long to be processed.");
  }
}

// The numbers of line feeds and commas. Knowing them lets every list be
// allocated once at its final size; a doubling vector could briefly need half
// as much again, which matters for a paste of a billion commas.
struct SeparatorCounts {
  std::size_t lineFeeds = 0;
  std::size_t commas = 0;

  void add(std::u16string_view part) {
    std::size_t i = 0;
    for (; i + kSeparatorBlock <= part.size(); i += kSeparatorBlock) {
      const SeparatorMasks masks = findSeparators(part.data() + i);
      lineFeeds += static_cast<std::size_t>(std::popcount(masks.lineFeeds));
      commas += static_cast<std::size_t>(std::popcount(masks.commas));
    }
    for (; i < part.size(); ++i) {
      lineFeeds += part[i] == u'\n' ? 1 : 0;
      commas += part[i] == u',' ? 1 : 0;
    }
  }
};

ParseCounts parseSharedText(KeywordStore& store, const SharedText& shared,
                            SeparatorCounts separators);

}  // namespace

ParseCounts parseKeywordSets(KeywordStore& store, std::u16string_view text,
                             MemoryBudget* /*budget*/) {
  startParse(store, text.size());
  // The store's own copy of the text is made chunk by chunk, and each chunk's
  // separators are counted while it is still in the cache.
  auto owned = std::make_shared<std::u16string>();
  owned->reserve(text.size());
  SeparatorCounts separators;
  constexpr std::size_t kCopyChunk = 1024 * kSeparatorBlock;
  for (std::size_t chunk = 0; chunk < text.size(); chunk += kCopyChunk) {
    const std::u16string_view part = text.substr(chunk, kCopyChunk);
    owned->append(part);
    separators.add(part);
  }
  return parseSharedText(store, std::move(owned), separators);
}

ParseCounts parseKeywordSets(KeywordStore& store, std::u16string&& text, MemoryBudget* /*budget*/) {
  startParse(store, text.size());
  SeparatorCounts separators;
  separators.add(text);
  // A string with much unused room (one read from UTF-8, say, sized for the
  // bytes) is trimmed, so that the store does not hold the room as long as
  // it holds the text.
  if (text.capacity() - text.size() > text.size() / 8) {
    text.shrink_to_fit();
  }
  return parseSharedText(store, std::make_shared<const std::u16string>(std::move(text)),
                         separators);
}

namespace {

ParseCounts parseSharedText(KeywordStore& store, const SharedText& shared,
                            SeparatorCounts separators) {
  const auto length = static_cast<std::uint32_t>(shared->size());
  const std::size_t lineFeeds = separators.lineFeeds;
  const std::size_t commas = separators.commas;
  const char16_t* const data = shared->data();

  std::vector<std::uint32_t> lineStarts;
  lineStarts.reserve(lineFeeds + 2);
  std::vector<std::uint32_t> ids;
  ids.reserve(lineFeeds + commas + 1);
  auto spans = std::make_shared<std::vector<TextSpan>>();
  KeywordIdTable table(data, *spans);

  // Pieces wait in a small batch for their ids (see KeywordIdTable); the
  // slot of each is requested as soon as its hash is known.
  constexpr std::size_t kBatchSize = 32;
  Piece batch[kBatchSize];
  std::size_t batched = 0;
  std::uint32_t pieceStart = 0;
  const auto endPiece = [&](std::uint32_t end) {
    const std::u16string_view keyword = trimKeyword({data + pieceStart, end - pieceStart});
    pieceStart = end + 1;
    const auto start = static_cast<std::uint32_t>(keyword.data() - data);
    const auto size = static_cast<std::uint32_t>(keyword.size());
    const std::uint32_t hash = hashKeyword(keyword);
    table.prefetchSlot(hash);
    batch[batched++] = {start, size, hash};
    if (batched == kBatchSize) {
      table.resolve({batch, batched}, ids);
      batched = 0;
    }
  };

  lineStarts.push_back(0);
  std::uint32_t block = 0;
  for (; block + kSeparatorBlock <= length; block += kSeparatorBlock) {
    const SeparatorMasks masks = findSeparators(data + block);
    for (std::uint32_t separators = masks.commas | masks.lineFeeds; separators != 0;
         separators &= separators - 1) {
      const auto bit = static_cast<std::uint32_t>(std::countr_zero(separators));
      endPiece(block + bit);
      if ((masks.lineFeeds >> bit) & 1) {
        lineStarts.push_back(block + bit + 1);
      }
    }
  }
  for (std::uint32_t i = block; i < length; ++i) {
    if (data[i] == u',') {
      endPiece(i);
    } else if (data[i] == u'\n') {
      endPiece(i);
      lineStarts.push_back(i + 1);
    }
  }
  endPiece(length);
  table.resolve({batch, batched}, ids);
  lineStarts.push_back(length + 1);

  spans->shrink_to_fit();
  const auto setCount = static_cast<std::int32_t>(lineStarts.size() - 1);
  const auto uniqueCount = static_cast<std::int32_t>(spans->size());
  KeywordListBuilder::fill(store, shared, std::move(lineStarts), std::move(spans),
                           std::make_shared<const std::vector<std::uint32_t>>(std::move(ids)));
  return {setCount, uniqueCount};
}

}  // namespace

}  // namespace tallyweave
