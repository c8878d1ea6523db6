#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// How the engine fuzzer reads its bytes, and how the seed writer makes bytes
// that read back as a chosen text. Raw bytes seldom hold a comma, a line feed
// and a repeated keyword close together, so most bytes pick from a small
// alphabet instead, and a few escape to any code unit at all.
namespace tallyweave::fuzz {

// The first byte of an input: its low bits choose the matrix size, the next
// bits the keyword hash and the parse overload.
struct RunChoices {
  std::int32_t matrixSizeWish = 1;  // 1 to 16, lowered to the number of keywords
  int hashMode = 0;                 // 0: the engine's own; 1: one value for all; 2: the length
  bool handOverText = false;        // parse the text as an rvalue string instead of a view
};

inline RunChoices decodeChoices(std::uint8_t byte) {
  RunChoices choices;
  choices.matrixSizeWish = 1 + (byte & 0x0F);
  choices.hashMode = ((byte >> 4) & 0x03) % 3;
  choices.handOverText = (byte & 0x40) != 0;
  return choices;
}

inline std::uint8_t encodeChoices(const RunChoices& choices) {
  return static_cast<std::uint8_t>(((choices.matrixSizeWish - 1) & 0x0F) |
                                   ((choices.hashMode & 0x03) << 4) |
                                   (choices.handOverText ? 0x40 : 0));
}

// Single code units that one byte below kWordToken picks. Separators come
// several times so that structure is dense; then the 25 white space code
// points; then characters that look like separators or white space but are
// neither, and the neighbours of every white space range, where a range test
// that is off by one would show; lone surrogates; a few letters.
inline constexpr std::array<char16_t, 74> kAlphabet = {
    u',', u',', u',', u',', u',', u',', u'\n', u'\n', u'\n', u'\n', u'\r', u'\r',
    // The white space code points.
    u'\t', u'\n', u'\v', u'\f', u'\r', u' ', 0x0085, 0x00A0, 0x1680, 0x2000, 0x2001, 0x2002, 0x2003,
    0x2004, 0x2005, 0x2006, 0x2007, 0x2008, 0x2009, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000,
    // Look-alikes of a comma and of a line end.
    0xFF0C, 0x201A, 0x060C, 0x3001, 0xFE50, 0x2E41,
    // Neighbours of the white space ranges, and spaces that are not white space.
    0x0008, 0x000E, 0x001C, 0x001F, 0x0021, 0x0084, 0x0086, 0x009F, 0x00A1, 0x167F, 0x1681, 0x180E,
    0x1FFF, 0x200B, 0x2027, 0x202A, 0x202E, 0x2030, 0x205E, 0x2060, 0x2FFF, 0xFEFF,
    // Lone surrogates and the ends of the code unit range.
    0xD800, 0xDBFF, 0xDC00, 0xDFFF, 0x0000, 0xFFFF,
    // Letters.
    u'a', u'b', u'A'};

// Keywords that one byte from kWordToken up to kNumberedToken writes whole, so
// that the same keyword comes back often: letter case variants, inner white
// space, a composed and a decomposed letter, a surrogate pair.
inline constexpr std::array<std::u16string_view, 14> kWords = {
    u"a",    u"b",      u"c",       u"Data",       u"data", u"DATA", u"big  data",
    u"x\ty", u"\u00E9", u"e\u0301", u"\U0001F600", u"a b",  u"k",    u"\u200Bk"};

inline constexpr std::uint8_t kWordToken = 0xF0;
// Followed by one byte b: the one code unit U+4E00 + b, a cheap way to many
// distinct keywords.
inline constexpr std::uint8_t kNumberedToken = 0xFE;
// Followed by two bytes, low byte first: that code unit, whatever it is.
inline constexpr std::uint8_t kRawToken = 0xFF;
inline constexpr char16_t kFirstNumbered = 0x4E00;

static_assert(kWordToken + kWords.size() == kNumberedToken);

// The text that the bytes after the first one stand for. An escape cut short
// by the end of the input is dropped.
inline std::u16string decodeText(std::span<const std::uint8_t> bytes) {
  std::u16string text;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const std::uint8_t token = bytes[i];
    if (token < kWordToken) {
      text += kAlphabet[token % kAlphabet.size()];
    } else if (token < kNumberedToken) {
      text += kWords[token - kWordToken];
    } else if (token == kNumberedToken) {
      if (i + 1 >= bytes.size()) {
        break;
      }
      text += static_cast<char16_t>(kFirstNumbered + bytes[++i]);
    } else {
      if (i + 2 >= bytes.size()) {
        break;
      }
      text += static_cast<char16_t>(bytes[i + 1] | (bytes[i + 2] << 8));
      i += 2;
    }
  }
  return text;
}

// Bytes that decodeText reads back as `text`, the shortest escape for each code
// unit.
inline std::string encodeText(std::u16string_view text) {
  std::string bytes;
  for (const char16_t unit : text) {
    std::size_t index = 0;
    while (index < kAlphabet.size() && kAlphabet[index] != unit) {
      ++index;
    }
    if (index < kAlphabet.size()) {
      bytes += static_cast<char>(index);
    } else if (unit >= kFirstNumbered && unit <= kFirstNumbered + 0xFF) {
      bytes += static_cast<char>(kNumberedToken);
      bytes += static_cast<char>(unit - kFirstNumbered);
    } else {
      bytes += static_cast<char>(kRawToken);
      bytes += static_cast<char>(unit & 0xFF);
      bytes += static_cast<char>(unit >> 8);
    }
  }
  return bytes;
}

}  // namespace tallyweave::fuzz
