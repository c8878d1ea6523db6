#pragma once

#include <QByteArrayView>
#include <QtGlobal>
#include <string_view>

namespace tallyweave::platform {

// The conversions between the UTF-16 of the program's texts and the UTF-8 that
// QScintilla keeps, made a block at a time, so that the result of a text of
// hundreds of megabytes can be sized exactly and written where the caller
// wants it, with no copy sized for the worst case. Both directions use Qt's
// converters, so that every code unit comes out as Qt would convert it: a
// byte order mark at the start is kept as a character, a lone surrogate is
// encoded as U+FFFD, as Qt encodes it, and bytes that are not UTF-8 decode as Qt decodes
// them.

// The most UTF-16 code units that `bytes` bytes of UTF-8 (or of bytes that
// are not UTF-8) can decode to.
qsizetype maxUtf16Length(qsizetype bytes);

// Decodes `bytes` into `out`, which has room for `room` code units. Returns
// the number of code units written, or -1 when the text needs more room than
// that, in which case nothing at or past `out + room` has been written. The
// memory at `out` need not be initialised: only the units written are
// touched.
qsizetype decodeUtf8(QByteArrayView bytes, char16_t* out, qsizetype room);

// The number of UTF-16 code units that `bytes` of UTF-8 decode to: one for
// every byte that starts a character and one more for every character of
// four bytes.
qsizetype utf16LengthOfUtf8(QByteArrayView bytes);

// The number of UTF-8 bytes that `text` encodes to.
qsizetype utf8Length(std::u16string_view text);

// Encodes `text` block by block and hands each block of UTF-8 to `sink`, in
// order; together the blocks are the whole text's encoding. No block ends
// inside a surrogate pair. Each block lives only until `sink` returns.
template <typename Sink>
void encodeUtf8InBlocks(std::u16string_view text, Sink&& sink);

namespace detail {

// The bytes that one block of decoding takes at most, and the UTF-16 code
// units that one block of encoding takes at most. A block may end short of
// them, so as not to cut a character in two.
inline constexpr qsizetype kDecodeBlockBytes = 64 * 1024;
inline constexpr qsizetype kEncodeBlockUnits = 32 * 1024;

// The end of the block of at most kEncodeBlockUnits units that starts at
// `start`, moved back by one where it would part a surrogate pair.
qsizetype encodeBlockEnd(std::u16string_view text, qsizetype start);

// Encodes `text`, which is at most kEncodeBlockUnits units long, into `out`,
// which has room for three bytes a unit; returns the bytes written.
qsizetype encodeUtf8Block(std::u16string_view text, char* out);

}  // namespace detail

template <typename Sink>
void encodeUtf8InBlocks(std::u16string_view text, Sink&& sink) {
  char block[3 * detail::kEncodeBlockUnits];
  const auto length = static_cast<qsizetype>(text.size());
  for (qsizetype start = 0; start < length;) {
    const qsizetype end = detail::encodeBlockEnd(text, start);
    const qsizetype size = detail::encodeUtf8Block(
        text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)), block);
    sink(QByteArrayView(block, size));
    start = end;
  }
}

}  // namespace tallyweave::platform
