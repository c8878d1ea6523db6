#pragma once

// Realistic keyword lists for the benchmarks: bibliographic-style keyword
// sets, as exported from a reference manager or a literature database.
//
// - The keywords follow a Zipf-like spread over a large vocabulary: a few
//   ("machine learning") occur in many sets, most occur once or twice.
// - A set holds 3 to 12 keywords, most often 5 to 8, of 5 to 40 characters,
//   joined by ", " or ","; now and then a keyword is repeated within its set.
// - Lines end in LF or, for about a third of them, CR LF.
// - About six keywords in a hundred have non-ASCII letters (accents, Greek,
//   CJK).
//
// With the default options, 1,000,000 sets give about 6.9 million keywords,
// 297,000 of them distinct and nearly all of those sharing their count with
// others, in 284 MB of UTF-16: the shape of a large real paste.
//
// The text depends only on the options, so runs compare.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace tallyweave::bench {

// A small, fast generator with good statistics (SplitMix64), so that the
// data does not depend on the standard library's distributions, which differ
// between implementations.
class SplitMix64 {
 public:
  explicit SplitMix64(std::uint64_t seed) : state_(seed) {}

  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  // A whole number in [0, bound).
  std::uint64_t below(std::uint64_t bound) { return next() % bound; }
  // A number in [0, 1).
  double unit() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }

 private:
  std::uint64_t state_;
};

// Draws vocabulary ranks 0, 1, 2, ... with probability proportional to
// 1 / (rank + 1)^exponent, by rejection-inversion (Hoermann and Derflinger),
// which takes constant time a draw and no table.
class ZipfDistribution {
 public:
  ZipfDistribution(std::uint64_t vocabulary, double exponent)
      : size_(static_cast<double>(vocabulary)), exponent_(exponent) {
    hIntegralX1_ = hIntegral(1.5) - 1.0;
    hIntegralSize_ = hIntegral(size_ + 0.5);
    s_ = 2.0 - hIntegralInverse(hIntegral(2.5) - h(2.0));
  }

  std::uint64_t operator()(SplitMix64& random) const {
    while (true) {
      const double u = hIntegralSize_ + random.unit() * (hIntegralX1_ - hIntegralSize_);
      const double x = hIntegralInverse(u);
      double k = std::floor(x + 0.5);
      k = std::clamp(k, 1.0, size_);
      if (k - x <= s_ || u >= hIntegral(k + 0.5) - h(k)) {
        return static_cast<std::uint64_t>(k) - 1;
      }
    }
  }

 private:
  double h(double x) const { return std::exp(-exponent_ * std::log(x)); }
  double hIntegral(double x) const {
    const double logX = std::log(x);
    return helper2((1.0 - exponent_) * logX) * logX;
  }
  double hIntegralInverse(double x) const {
    double t = x * (1.0 - exponent_);
    t = std::max(t, -1.0);
    return std::exp(helper1(t) * x);
  }
  static double helper1(double x) {
    return std::abs(x) > 1e-8 ? std::log1p(x) / x : 1.0 - x * (0.5 - x * (1.0 / 3.0 - 0.25 * x));
  }
  static double helper2(double x) {
    return std::abs(x) > 1e-8 ? std::expm1(x) / x
                              : 1.0 + x * 0.5 * (1.0 + x * (1.0 / 3.0) * (1.0 + 0.25 * x));
  }

  double size_;
  double exponent_;
  double hIntegralX1_ = 0;
  double hIntegralSize_ = 0;
  double s_ = 0;
};

// The keyword of a vocabulary rank. Made afresh from the rank each time, so
// that the vocabulary needs no memory: one to three words of syllables, now
// and then with accented or Greek letters, or a run of CJK ideographs.
inline void appendKeyword(std::u16string& out, std::uint64_t rank, std::uint64_t seed) {
  static constexpr std::u16string_view kSyllables[] = {
      u"ma",   u"chi",  u"ne",   u"lear", u"ning", u"net", u"work",  u"bio",  u"gen", u"om",
      u"ics",  u"da",   u"ta",   u"min",  u"ing",  u"so",  u"cial",  u"me",   u"dia", u"cli",
      u"mate", u"chan", u"ge",   u"po",   u"li",   u"cy",  u"eco",   u"no",   u"my",  u"sys",
      u"tem",  u"ana",  u"ly",   u"sis",  u"neu",  u"ral", u"ro",    u"bot",  u"ic",  u"quan",
      u"tum",  u"com",  u"pu",   u"ter",  u"sen",  u"sor", u"graph", u"the",  u"o",   u"ry",
      u"cell", u"pro",  u"tein", u"ener", u"gy",   u"wa",  u"ter",   u"soil", u"urb", u"an"};
  static constexpr std::u16string_view kAccented[] = {u"é", u"ü", u"ø", u"ñ", u"ç", u"å", u"ö"};
  static constexpr std::u16string_view kGreek[] = {u"α", u"β", u"γ", u"δ", u"κ", u"λ"};
  constexpr std::size_t kSyllableCount = sizeof kSyllables / sizeof kSyllables[0];

  SplitMix64 random(seed ^ (rank * 0xD1B54A32D192ED03ULL));
  const std::size_t begin = out.size();
  const std::uint64_t flavour = random.below(100);
  if (flavour < 1) {
    // A keyword in CJK ideographs, five to eight of them.
    const std::uint64_t length = 5 + random.below(4);
    for (std::uint64_t i = 0; i < length; ++i) {
      out.push_back(static_cast<char16_t>(0x4E00 + random.below(0x5000)));
    }
    return;
  }
  const std::uint64_t words = 1 + random.below(10) / 4;  // 1: 40%, 2: 40%, 3: 20%
  for (std::uint64_t word = 0; word < words; ++word) {
    if (word > 0) {
      out.push_back(u' ');
    }
    if (flavour < 3 && word == 0) {
      out.append(kGreek[random.below(6)]);
      out.push_back(u'-');
    }
    const std::uint64_t syllables = 2 + random.below(3);
    for (std::uint64_t s = 0; s < syllables; ++s) {
      out.append(kSyllables[random.below(kSyllableCount)]);
      if (flavour < 6 && random.below(3) == 0) {
        out.append(kAccented[random.below(7)]);
      }
    }
  }
  // The rank in base 26 keeps keywords of different ranks apart, as the
  // syllables alone would repeat.
  std::uint64_t rest = rank;
  do {
    out.push_back(static_cast<char16_t>(u'a' + rest % 26));
    rest /= 26;
  } while (rest != 0);
  // Keywords run from 5 to 40 characters.
  if (out.size() - begin > 40) {
    out.resize(begin + 40);
    while (out.back() == u' ') {
      out.back() = u'x';
    }
  }
  while (out.size() - begin < 5) {
    out.push_back(u'o');
  }
}

struct KeywordDataOptions {
  std::size_t sets = 10'000;
  std::uint64_t seed = 0x7A11;
  std::uint64_t vocabulary = 150'000;
  double zipfExponent = 1.0;
  // The first ranks of the plain Zipf spread are skipped, which flattens its
  // head: no keyword of a real list is in half of all sets.
  std::uint64_t headSkipped = 30;
  // The share of keywords that come from the long tail outside the
  // vocabulary; nearly all of them occur once, as in real lists.
  double rareShare = 0.022;
};

// A keyword list of the given number of sets, one set a line.
inline std::u16string makeKeywordText(const KeywordDataOptions& options) {
  SplitMix64 random(options.seed);
  const ZipfDistribution zipf(options.vocabulary + options.headSkipped, options.zipfExponent);
  const auto drawRank = [&] {
    if (random.unit() < options.rareShare) {
      return options.vocabulary + random.below(std::uint64_t{1} << 40);
    }
    while (true) {
      const std::uint64_t rank = zipf(random);
      if (rank >= options.headSkipped) {
        return rank - options.headSkipped;
      }
    }
  };
  std::u16string text;
  text.reserve(options.sets * 150);
  std::vector<std::uint64_t> setRanks;
  for (std::size_t set = 0; set < options.sets; ++set) {
    if (set > 0) {
      text.append(random.below(3) == 0 ? u"\r\n" : u"\n");
    }
    // Mostly 5 to 8 keywords, from 3 up to 12, 6.9 on average.
    const std::uint64_t count = std::min<std::uint64_t>(
        12, 3 + random.below(5) + random.below(4) + (random.below(4) == 0 ? random.below(4) : 0));
    const std::u16string_view separator = random.below(4) == 0 ? u"," : u", ";
    setRanks.clear();
    for (std::uint64_t k = 0; k < count; ++k) {
      // One keyword in forty repeats an earlier one of its set.
      const bool repeat = !setRanks.empty() && random.below(40) == 0;
      const std::uint64_t rank = repeat ? setRanks[random.below(setRanks.size())] : drawRank();
      setRanks.push_back(rank);
      if (k > 0) {
        text.append(separator);
      }
      appendKeyword(text, rank, options.seed);
    }
  }
  return text;
}

inline std::u16string makeKeywordText(std::size_t sets) {
  KeywordDataOptions options;
  options.sets = sets;
  return makeKeywordText(options);
}

// The text of the given number of sets, made once per process and kept, so
// that the benchmarks of one executable share it.
inline const std::u16string& keywordText(std::size_t sets) {
  static std::map<std::size_t, std::u16string> texts;
  auto found = texts.find(sets);
  if (found == texts.end()) {
    found = texts.emplace(sets, makeKeywordText(sets)).first;
  }
  return found->second;
}

}  // namespace tallyweave::bench
