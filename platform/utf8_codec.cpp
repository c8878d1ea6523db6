#include "platform/utf8_codec.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <QStringView>
#include <algorithm>
#include <cstdint>
#include <memory>

namespace tallyweave::platform {
namespace {

// QString::fromUtf8 drops a byte order mark at the start of the text; the
// decoder is told to keep it like any other character. It keeps no state
// between calls, as every block that it is given ends on a character boundary.
constexpr QStringConverter::Flags kDecoderFlags =
    QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom;

// The text is decoded a block at a time, so that the result can be sized by
// the length in UTF-16 code units (which Scintilla keeps) rather than by the
// byte count, which is up to three times larger for non-Latin scripts.
using detail::kDecodeBlockBytes;

// The end of the block that starts at `start`: at most kDecodeBlockBytes on,
// moved back over at most three continuation bytes so that no character is
// cut in two.
qsizetype decodeBlockEnd(QByteArrayView bytes, qsizetype start) {
  qsizetype end = std::min(start + kDecodeBlockBytes, bytes.size());
  for (int step = 0;
       step < 3 && end < bytes.size() && (static_cast<uchar>(bytes[end]) & 0xC0) == 0x80; ++step) {
    --end;
  }
  return end;
}

bool isHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

qsizetype maxUtf16Length(qsizetype bytes) {
  return QStringDecoder(QStringConverter::Utf8, kDecoderFlags).requiredSpace(bytes);
}

qsizetype decodeUtf8(QByteArrayView bytes, char16_t* out, qsizetype room) {
  QStringDecoder decoder(QStringConverter::Utf8, kDecoderFlags);
  auto* const units = reinterpret_cast<QChar*>(out);
  std::unique_ptr<QChar[]> spare;
  qsizetype written = 0;
  for (qsizetype start = 0; start < bytes.size();) {
    const qsizetype end = decodeBlockEnd(bytes, start);
    const QByteArrayView block = bytes.sliced(start, end - start);
    start = end;
    // Most blocks decode straight into `out`. Only near its end, where the
    // room left is less than the most that a block can decode to, a block
    // goes through a buffer of its own and is copied if it fits.
    if (decoder.requiredSpace(block.size()) <= room - written) {
      written = decoder.appendToBuffer(units + written, block) - units;
      continue;
    }
    if (!spare) {
      spare = std::make_unique_for_overwrite<QChar[]>(static_cast<std::size_t>(
          decoder.requiredSpace(std::min(kDecodeBlockBytes, bytes.size()))));
    }
    const qsizetype count = decoder.appendToBuffer(spare.get(), block) - spare.get();
    if (count > room - written) {
      return -1;
    }
    std::copy_n(spare.get(), count, units + written);
    written += count;
  }
  return written;
}

qsizetype utf16LengthOfUtf8(QByteArrayView bytes) {
  qsizetype units = 0;
  constexpr qsizetype kChunk = 1 << 16;
  for (qsizetype start = 0; start < bytes.size(); start += kChunk) {
    const QByteArrayView chunk = bytes.sliced(start, std::min(kChunk, bytes.size() - start));
    std::uint32_t count = 0;
    for (const char byte : chunk) {
      const auto unit = static_cast<unsigned char>(byte);
      count += static_cast<std::uint32_t>((unit & 0xC0) != 0x80) +
               static_cast<std::uint32_t>(unit >= 0xF0);
    }
    units += count;
  }
  return units;
}

qsizetype utf8Length(std::u16string_view text) {
  // Every code unit takes one byte, one more from U+0080 on and another from
  // U+0800 on. That counts three bytes for every surrogate, which is right
  // for a lone one (it is encoded as U+FFFD) but two too many for a pair,
  // which takes four; pairs are rare enough to be counted in a second pass
  // only when there are surrogates at all.
  // The counts are summed in chunks of 32-bit counters, a form that the
  // compiler turns into vector code.
  qsizetype bytes = static_cast<qsizetype>(text.size());
  qsizetype surrogates = 0;
  constexpr std::size_t kChunk = 1 << 16;
  for (std::size_t start = 0; start < text.size(); start += kChunk) {
    const std::u16string_view chunk = text.substr(start, kChunk);
    std::uint32_t extra = 0;
    std::uint32_t halves = 0;
    for (const char16_t unit : chunk) {
      extra += static_cast<std::uint32_t>(unit >= 0x80) + static_cast<std::uint32_t>(unit >= 0x800);
      halves += static_cast<std::uint32_t>((unit & 0xF800) == 0xD800);
    }
    bytes += extra;
    surrogates += halves;
  }
  if (surrogates > 0) {
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
      if (isHighSurrogate(text[i]) && isLowSurrogate(text[i + 1])) {
        bytes -= 2;
        ++i;
      }
    }
  }
  return bytes;
}

namespace detail {

qsizetype encodeBlockEnd(std::u16string_view text, qsizetype start) {
  const auto length = static_cast<qsizetype>(text.size());
  qsizetype end = std::min(start + kEncodeBlockUnits, length);
  if (end < length && isHighSurrogate(text[static_cast<std::size_t>(end - 1)]) &&
      isLowSurrogate(text[static_cast<std::size_t>(end)])) {
    --end;
  }
  return end;
}

qsizetype encodeUtf8Block(std::u16string_view text, char* out) {
  // Stateless: a lone high surrogate at the end of a block is encoded as
  // such, just as it is in the middle of one; blocks never part a pair.
  QStringEncoder encoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
  return encoder.appendToBuffer(out,
                                QStringView(text.data(), static_cast<qsizetype>(text.size()))) -
         out;
}

}  // namespace detail
}  // namespace tallyweave::platform
