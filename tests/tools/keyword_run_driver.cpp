// Runs the stages of a keyword run on a generated keyword text, against the
// memory that this machine (or the memory group the driver runs in) has
// left, as the window's run does: the text as the box's copy, parsing,
// counting and ranking, then the top keyword list or a matrix build and its
// text. It says how the run ended and what it took:
//
//   keyword_run_driver --units 50000000 --per-line 5 [--distinct 1000]
//                      [--line-feeds] [--no-margin] (--top | --matrix N)
//
// --no-margin gives the stages the whole figure, without the budget's safety
// margin, to measure how close to the real limit the estimates come.
//
// Exit codes: 0 completed, 3 refused for want of memory (the message on
// standard error), 2 bad arguments, 1 any other failure. A process that the
// kernel kills ends with 137 instead, which is what the check around this
// driver looks for.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/available_memory.h"
#include "core/keyword_matrix.h"
#include "core/keyword_store.h"
#include "core/memory_budget.h"
#include "core/ranking.h"
#include "core/top_keyword_list.h"

namespace {

using namespace tallyweave;

constexpr int kCompleted = 0;
constexpr int kFailed = 1;
constexpr int kBadArguments = 2;
constexpr int kRefused = 3;

struct Options {
  std::uint64_t units = 0;
  std::uint64_t perLine = 5;
  // 0: every keyword distinct.
  std::uint64_t distinct = 0;
  bool lineFeeds = false;
  bool noMargin = false;
  // 0 for the top keyword list.
  std::int32_t matrixSize = 0;
};

std::optional<std::uint64_t> parseCount(std::string_view text) {
  std::uint64_t value = 0;
  if (text.empty()) {
    return std::nullopt;
  }
  for (const char c : text) {
    if (c < '0' || c > '9' || value > (UINT64_MAX - 9) / 10) {
      return std::nullopt;
    }
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return value;
}

std::optional<Options> parseOptions(int argc, char** argv) {
  Options options;
  bool modeGiven = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view name = argv[i];
    if (name == "--top") {
      modeGiven = true;
      continue;
    }
    if (name == "--line-feeds") {
      options.lineFeeds = true;
      continue;
    }
    if (name == "--no-margin") {
      options.noMargin = true;
      continue;
    }
    if (i + 1 >= argc) {
      return std::nullopt;
    }
    const auto value = parseCount(argv[++i]);
    if (!value) {
      return std::nullopt;
    }
    if (name == "--units") {
      options.units = *value;
    } else if (name == "--per-line" && *value > 0) {
      options.perLine = *value;
    } else if (name == "--distinct") {
      options.distinct = *value;
    } else if (name == "--matrix" && *value > 0 && *value <= INT32_MAX) {
      options.matrixSize = static_cast<std::int32_t>(*value);
      modeGiven = true;
    } else {
      return std::nullopt;
    }
  }
  if (!modeGiven || options.units == 0) {
    return std::nullopt;
  }
  return options;
}

// About `units` code units of keyword sets: `perLine` keywords a line, each
// "k" and a number, cycling through `distinct` of them (or all distinct);
// or line feeds alone.
std::u16string generate(const Options& options) {
  std::u16string text;
  text.reserve(options.units);
  if (options.lineFeeds) {
    text.assign(options.units, u'\n');
    return text;
  }
  std::uint64_t keyword = 0;
  char digits[24];
  while (text.size() < options.units) {
    for (std::uint64_t k = 0; k < options.perLine && text.size() < options.units; ++k) {
      if (k > 0) {
        text += u',';
      }
      const std::uint64_t number = options.distinct > 0 ? keyword % options.distinct : keyword;
      ++keyword;
      const int length =
          std::snprintf(digits, sizeof digits, "k%llu", static_cast<unsigned long long>(number));
      text.append(digits, digits + length);
    }
    text += u'\n';
  }
  text.resize(options.units);
  return text;
}

// The most resident memory the process has had, from /proc/self/status.
std::uint64_t peakResidentBytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("VmHWM:")) {
      return std::strtoull(line.c_str() + 6, nullptr, 10) * 1024;
    }
  }
  return 0;
}

void report(const char* outcome, std::uint64_t figure, const MemoryBudget& budget) {
  std::printf(
      "%s: available %llu MiB, budget %llu MiB, budget's highest demand %llu MiB, "
      "peak resident %llu MiB\n",
      outcome, static_cast<unsigned long long>(figure >> 20),
      static_cast<unsigned long long>((budget.left() + budget.held()) >> 20),
      static_cast<unsigned long long>(budget.highestDemand() >> 20),
      static_cast<unsigned long long>(peakResidentBytes() >> 20));
}

}  // namespace

int main(int argc, char** argv) {
  const std::optional<Options> options = parseOptions(argc, argv);
  if (!options) {
    std::fprintf(stderr,
                 "usage: %s --units N [--per-line K] [--distinct D] [--line-feeds] [--no-margin] "
                 "(--top | --matrix N)\n",
                 argv[0]);
    return kBadArguments;
  }
  const std::uint64_t figure = availableMemoryBytes();
  MemoryBudget budget = options->noMargin ? MemoryBudget(figure) : MemoryBudget::forRun();
  try {
    budget.require(options->units * sizeof(char16_t), MemoryStage::ReadKeywordList);
    std::u16string text = generate(*options);
    budget.hold(text.size() * sizeof(char16_t));

    KeywordStore store;
    const ParseCounts counts = parseKeywordSets(store, std::move(text), &budget);
    countOccurrences(store, &budget);
    const std::vector<std::int32_t> rankedCounts = rankKeywords(store, &budget);
    std::size_t resultUnits = 0;
    if (options->matrixSize == 0) {
      resultUnits = formatTopKeywordList(*store.rankedKeywords, rankedCounts, &budget).size();
    } else {
      const KeywordMatrix matrix = buildKeywordMatrix(
          options->matrixSize, *store.rankedKeywords, store.keywordSets, [](std::int32_t) {},
          budget);
      resultUnits =
          formatKeywordMatrix(options->matrixSize, *store.rankedKeywords, matrix, budget).size();
    }
    std::printf("%d keyword sets, %d unique keywords, a result of %zu code units\n",
                counts.keywordSets, counts.uniqueKeywords, resultUnits);
    report("completed", figure, budget);
    return kCompleted;
  } catch (const MemoryRefused& refused) {
    std::fprintf(stderr, "refused: %s\n", refused.what());
    report("refused", figure, budget);
    return kRefused;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "failed: %s\n", error.what());
    return kFailed;
  }
}
