#include "core/keyword_store.h"

#include <bit>
#include <functional>
#include <stdexcept>
#include <type_traits>
#include <utility>

#include "core/separator_scan.h"

namespace tallyweave {

// Hands the results of one parse to the lists, which keep their members
// private so that nothing else can break the link between offsets and text,
// and takes them back for the next parse.
struct KeywordListBuilder {
  static void fill(KeywordStore& store, const std::shared_ptr<const ParsedKeywords>& parse) {
    store.keywordSets.parse_ = parse;
    store.allKeywords.parse_ = parse;
    store.uniqueKeywords.parse_ = parse;
  }

  // The parse whose buffers the store holds, by its lists or as spares.
  static const std::shared_ptr<const ParsedKeywords>& held(const KeywordStore& store) noexcept {
    for (const auto* parse :
         {&store.keywordSets.parse_, &store.allKeywords.parse_, &store.uniqueKeywords.parse_}) {
      if (*parse) {
        return *parse;
      }
    }
    return store.spareBuffers;
  }

  // How many of the references to `parse` are the store's own.
  static long storeReferences(const KeywordStore& store, const ParsedKeywords* parse) noexcept {
    return (store.keywordSets.parse_.get() == parse ? 1 : 0) +
           (store.allKeywords.parse_.get() == parse ? 1 : 0) +
           (store.uniqueKeywords.parse_.get() == parse ? 1 : 0) +
           (store.spareBuffers.get() == parse ? 1 : 0);
  }

  // Empties the four lists and lets go of the spares. Returns the buffers of
  // the last parse where the store held the only reference to them: nothing
  // else can see them any more, so they may be filled again.
  static std::shared_ptr<ParsedKeywords> emptyStore(KeywordStore& store) noexcept {
    std::shared_ptr<const ParsedKeywords> last = held(store);
    store.keywordSets.clear();
    store.allKeywords.clear();
    store.uniqueKeywords.clear();
    store.keywordCounts.clear();
    store.spareBuffers.reset();
    if (last && last.use_count() == 1) {
      // Every parse is made as a mutable object (see newParse).
      return std::const_pointer_cast<ParsedKeywords>(last);
    }
    return nullptr;
  }
};

namespace {

std::uint64_t heldBytes(const ParsedKeywords& parse) noexcept {
  return parse.buffer.heldBytes() + parse.string.capacity() * sizeof(char16_t) +
         footprintOf(parse.sets) + footprintOf(parse.ids) + parse.table.heldBytes();
}

// The budget of a parse whose caller gave none.
MemoryBudget& budgetOf(MemoryBudget* given, std::optional<MemoryBudget>& own,
                       const KeywordStore& store) {
  if (given != nullptr) {
    return *given;
  }
  own.emplace(MemoryBudget::forRun(reusableBytes(store)));
  return *own;
}

void requireParsableLength(std::size_t length) {
  if (length > kMaxParsedTextLength) {
    throw std::length_error("The keyword list is too long to be processed.");
  }
}

// Empties the store and gives the buffers of its last parse for this one,
// or new ones. The budget holds the reused buffers again from now on.
std::shared_ptr<ParsedKeywords> startParse(KeywordStore& store, std::size_t length,
                                           MemoryBudget& budget) {
  std::shared_ptr<ParsedKeywords> parse = KeywordListBuilder::emptyStore(store);
  requireParsableLength(length);
  if (parse) {
    budget.hold(heldBytes(*parse));
  } else {
    parse = std::make_shared<ParsedKeywords>();
  }
  return parse;
}

// Lets go of a buffer that the parse will not use, and of its place in the
// budget.
void dropBuffer(TextBuffer& buffer, MemoryBudget& budget) noexcept {
  budget.release(buffer.heldBytes());
  buffer.release();
}

void dropBuffer(std::u16string& string, MemoryBudget& budget) noexcept {
  budget.release(string.capacity() * sizeof(char16_t));
  std::u16string().swap(string);
}

ParseCounts parseText(KeywordStore& store, const std::shared_ptr<ParsedKeywords>& parse,
                      MemoryBudget& budget);

}  // namespace

ParseCounts parseKeywordSets(KeywordStore& store, std::u16string_view text, MemoryBudget* budget) {
  std::optional<MemoryBudget> own;
  MemoryBudget& run = budgetOf(budget, own, store);
  // Where the store's buffers are not reused, something outside the store
  // holds them and keeps the text alive. Where they are, the text may lie in
  // one of them (a view into the store's own lists); it is then copied into
  // fresh memory before the old buffer goes.
  const std::shared_ptr<ParsedKeywords> parse = startParse(store, text.size(), run);
  TextBuffer& buffer = parse->buffer;
  const bool inBuffer = buffer.data() != nullptr &&
                        std::less_equal<>()(buffer.data(), text.data()) &&
                        std::less<>()(text.data(), buffer.data() + buffer.capacity());
  if (inBuffer || buffer.capacity() < text.size()) {
    if (!inBuffer) {
      dropBuffer(buffer, run);
    }
    run.require(largeMemoryFootprint(text.size() * sizeof(char16_t)), MemoryStage::Parse);
    TextBuffer fresh;
    fresh.resizeForOverwrite(text.size());
    run.hold(fresh.heldBytes());
    fresh.assign(text);
    dropBuffer(buffer, run);
    buffer = std::move(fresh);
  } else {
    buffer.assign(text);
  }
  dropBuffer(parse->string, run);
  parse->text = buffer.view();
  return parseText(store, parse, run);
}

ParseCounts parseKeywordSets(KeywordStore& store, std::u16string&& text, MemoryBudget* budget) {
  std::optional<MemoryBudget> own;
  MemoryBudget& run = budgetOf(budget, own, store);
  const std::shared_ptr<ParsedKeywords> parse = startParse(store, text.size(), run);
  dropBuffer(parse->buffer, run);
  dropBuffer(parse->string, run);
  // A string with much unused room (one read from UTF-8, say, sized for the
  // bytes) is trimmed, so that the store does not hold the room as long as
  // it holds the text.
  if (text.capacity() - text.size() > text.size() / 8) {
    text.shrink_to_fit();
  }
  parse->string = std::move(text);
  parse->text = parse->string;
  return parseText(store, parse, run);
}

ParseCounts parseKeywordSets(KeywordStore& store, TextBuffer&& text, MemoryBudget* budget) {
  std::optional<MemoryBudget> own;
  MemoryBudget& run = budgetOf(budget, own, store);
  const std::shared_ptr<ParsedKeywords> parse = startParse(store, text.size(), run);
  dropBuffer(parse->buffer, run);
  dropBuffer(parse->string, run);
  parse->buffer = std::move(text);
  parse->text = parse->buffer.view();
  return parseText(store, parse, run);
}

TextBuffer takeReusableText(KeywordStore& store) {
  const std::shared_ptr<ParsedKeywords> parse = KeywordListBuilder::emptyStore(store);
  if (!parse) {
    return {};
  }
  TextBuffer text = std::move(parse->buffer);
  parse->text = {};
  std::u16string().swap(parse->string);
  store.spareBuffers = parse;
  return text;
}

std::uint64_t reusableBytes(const KeywordStore& store) noexcept {
  const std::shared_ptr<const ParsedKeywords>& parse = KeywordListBuilder::held(store);
  if (!parse || parse.use_count() != KeywordListBuilder::storeReferences(store, parse.get())) {
    return 0;
  }
  return heldBytes(*parse);
}

namespace {

// Sizes the lists for a text like its start, so that a store without
// buffers of its own allocates them about once, instead of growing them by
// doubling and touching fresh memory for every copy. The separators of the
// start are counted (a few thousandth of a large text) and scaled up, with a
// little room; a text that is not alike grows the lists as before. An
// estimate is only a wish: where it does not fit the budget with room to
// spare, the lists grow as they fill.
void reserveEstimates(std::u16string_view text, LargeVector<SetStart>& sets,
                      LargeVector<std::uint32_t>& ids, MemoryBudget& budget) {
  constexpr std::size_t kSample = std::size_t{1} << 16;
  if (text.size() <= kSample) {
    return;
  }
  const SeparatorCounts start = countSeparators(text.substr(0, kSample));
  const double scale = 1.05 * static_cast<double>(text.size()) / kSample;
  const auto reserve = [&budget](auto& list, std::size_t separators, double factor) {
    using Element = typename std::remove_reference_t<decltype(list)>::value_type;
    const auto estimate = static_cast<std::size_t>(static_cast<double>(separators) * factor) + 2;
    const std::uint64_t bytes = largeMemoryFootprint(estimate * sizeof(Element));
    if (estimate > list.capacity() && bytes < budget.left() / 4) {
      reserveWithin(list, estimate - list.size(), budget);
    }
  };
  reserve(sets, start.lineFeeds, scale);
  reserve(ids, start.lineFeeds + start.commas, scale);
}

ParseCounts parseText(KeywordStore& store, const std::shared_ptr<ParsedKeywords>& parse,
                      MemoryBudget& budget) {
  const std::u16string_view text = parse->text;
  const auto length = static_cast<std::uint32_t>(text.size());
  const char16_t* const data = text.data();
  LargeVector<SetStart>& sets = parse->sets;
  LargeVector<std::uint32_t>& ids = parse->ids;
  KeywordTable& table = parse->table;
  sets.clear();
  ids.clear();
  table.reset(text.size(), budget);
  reserveEstimates(text, sets, ids, budget);

  std::uint32_t keywords = 0;
  std::uint32_t pieceStart = 0;
  const auto endPiece = [&](std::uint32_t end) {
    const std::u16string_view keyword = trimKeyword(text.substr(pieceStart, end - pieceStart));
    pieceStart = end + 1;
    table.add({static_cast<std::uint32_t>(keyword.data() - data),
               static_cast<std::uint32_t>(keyword.size()), table.hash(keyword), table.mode()},
              data, ids, budget);
    ++keywords;
  };
  const auto endSet = [&](std::uint32_t lineFeed) {
    endPiece(lineFeed);
    reserveWithin(sets, 1, budget);
    sets.push_back({lineFeed + 1, keywords});
  };

  reserveWithin(sets, 1, budget);
  sets.push_back({0, 0});
  forEachSeparator(text, [&](std::size_t at, bool lineFeed) {
    if (lineFeed) {
      endSet(static_cast<std::uint32_t>(at));
    } else {
      endPiece(static_cast<std::uint32_t>(at));
    }
  });
  endPiece(length);
  table.finish(data, ids, budget);
  reserveWithin(sets, 1, budget);
  sets.push_back({length + 1, keywords});

  const auto setCount = static_cast<std::int32_t>(sets.size() - 1);
  const auto uniqueCount = static_cast<std::int32_t>(table.size());
  KeywordListBuilder::fill(store, parse);
  return {setCount, uniqueCount};
}

}  // namespace

}  // namespace tallyweave
