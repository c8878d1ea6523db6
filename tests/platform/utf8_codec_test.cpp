#include <QByteArray>
#include <QStringDecoder>
#include <QTest>
#include <string>
#include <vector>

#include "platform/utf8_codec.h"

namespace codec = tallyweave::platform;
using codec::detail::kDecodeBlockBytes;
using codec::detail::kEncodeBlockUnits;

namespace {

QByteArray encodeAll(std::u16string_view text) {
  QByteArray bytes;
  codec::encodeUtf8InBlocks(text, [&](QByteArrayView block) { bytes.append(block); });
  return bytes;
}

// Decodes into a buffer with `room` units and a guard of marked units behind
// it; fails the test when the guard was written.
std::u16string decodeInto(const QByteArray& bytes, qsizetype room, qsizetype* decoded) {
  constexpr char16_t kMark = u'\uABCD';
  constexpr qsizetype kGuard = 16;
  std::u16string buffer(static_cast<std::size_t>(room + kGuard), kMark);
  *decoded = codec::decodeUtf8(bytes, buffer.data(), room);
  for (qsizetype i = room; i < room + kGuard; ++i) {
    if (buffer[static_cast<std::size_t>(i)] != kMark) {
      qWarning("The decoder wrote past its room, at unit %lld", static_cast<long long>(i));
      *decoded = -2;
    }
  }
  return buffer.substr(0, static_cast<std::size_t>(std::max<qsizetype>(*decoded, 0)));
}

// QString::fromUtf16 would drop a leading byte order mark; the QChar
// constructor takes the code units as they are.
QString toQString(std::u16string_view text) {
  return QString(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size()));
}

// One character of each UTF-8 length, at both ends of the range that takes
// that length, with its bytes worked out by hand.
struct Character {
  const char* name;
  std::u16string units;
  QByteArray bytes;
};

const std::vector<Character>& characters() {
  static const std::vector<Character> table{
      {"U+0001, one byte", u"\u0001", QByteArray("\x01")},
      {"U+007F, one byte", u"\u007F", QByteArray("\x7F")},
      {"U+0080, two bytes", u"\u0080", QByteArray("\xC2\x80")},
      {"U+07FF, two bytes", u"\u07FF", QByteArray("\xDF\xBF")},
      {"U+0800, three bytes", u"\u0800", QByteArray("\xE0\xA0\x80")},
      {"U+FEFF, three bytes", u"\uFEFF", QByteArray("\xEF\xBB\xBF")},
      {"U+FFFF, three bytes", u"\uFFFF", QByteArray("\xEF\xBF\xBF")},
      {"U+10000, four bytes", u"\U00010000", QByteArray("\xF0\x90\x80\x80")},
      {"U+10FFFF, four bytes", u"\U0010FFFF", QByteArray("\xF4\x8F\xBF\xBF")},
  };
  return table;
}

}  // namespace

class Utf8CodecTest : public QObject {
  Q_OBJECT

 private slots:
  void convertsExactly_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("decoded");
    for (const Character& character : characters()) {
      const QString text = toQString(character.units);
      QTest::newRow(character.name) << text << character.bytes << text;
    }
    const auto row = [](const char* name, std::u16string_view text, const QByteArray& bytes,
                        std::u16string_view decoded) {
      QTest::newRow(name) << toQString(text) << bytes << toQString(decoded);
    };
    row("empty", u"", QByteArray(), u"");
    row("U+0000 inside", std::u16string_view(u"a\0b", 3), QByteArray("a\0b", 3),
        std::u16string_view(u"a\0b", 3));
    // A byte order mark at the start is a character like any other.
    row("byte order mark first", u"\uFEFFkey", QByteArray("\xEF\xBB\xBFkey"), u"\uFEFFkey");
    row("two byte order marks", u"\uFEFF\uFEFF", QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF"),
        u"\uFEFF\uFEFF");
    row("CR LF and lone CR", u"a\r\nb\rc", QByteArray("a\r\nb\rc"), u"a\r\nb\rc");
    // A surrogate without its partner cannot be written as UTF-8; Qt writes
    // U+FFFD in its place, which is what the box then holds.
    row("lone high surrogate",
        u"a\xD83D"
        u"b",
        QByteArray("a\xEF\xBF\xBD"
                   "b"),
        u"a\uFFFDb");
    row("lone low surrogate",
        u"a\xDE00"
        u"b",
        QByteArray("a\xEF\xBF\xBD"
                   "b"),
        u"a\uFFFDb");
    row("high surrogate last", u"ab\xD83D", QByteArray("ab\xEF\xBF\xBD"), u"ab\uFFFD");
    row("pair in the wrong order", u"\xDE00\xD83D", QByteArray("\xEF\xBF\xBD\xEF\xBF\xBD"),
        u"\uFFFD\uFFFD");
  }

  void convertsExactly() {
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, decoded);
    const std::u16string_view units(reinterpret_cast<const char16_t*>(text.utf16()),
                                    static_cast<std::size_t>(text.size()));
    QCOMPARE(encodeAll(units), bytes);
    QCOMPARE(codec::utf8Length(units), bytes.size());
    QCOMPARE(codec::utf16LengthOfUtf8(bytes), decoded.size());
    qsizetype count = 0;
    const std::u16string result = decodeInto(bytes, decoded.size(), &count);
    QCOMPARE(count, decoded.size());
    QCOMPARE(toQString(result), decoded);
  }

  void blockEdgesFallNextToEveryCharacter_data() {
    // Filler of single bytes, then a run of one character, placed so that the
    // character starts at, just before and just after the end of a block of
    // either direction.
    QTest::addColumn<QString>("character");
    QTest::addColumn<QByteArray>("characterBytes");
    QTest::addColumn<qsizetype>("filler");
    const std::pair<const char*, qsizetype> edges[] = {{"decode block", kDecodeBlockBytes},
                                                       {"encode block", kEncodeBlockUnits}};
    for (const auto& [edgeName, edge] : edges) {
      for (const Character& character : characters()) {
        for (qsizetype shift = -2; shift <= 4; ++shift) {
          QTest::addRow("%s %+lld, %s", edgeName, static_cast<long long>(shift), character.name)
              << toQString(character.units) << character.bytes << edge - shift;
        }
      }
    }
  }

  void blockEdgesFallNextToEveryCharacter() {
    QFETCH(QString, character);
    QFETCH(QByteArray, characterBytes);
    QFETCH(qsizetype, filler);
    const QString text = QString(filler, QLatin1Char('x')) + character.repeated(5) + u'z';
    const QByteArray bytes = QByteArray(filler, 'x') + characterBytes.repeated(5) + 'z';
    const std::u16string_view units(reinterpret_cast<const char16_t*>(text.utf16()),
                                    static_cast<std::size_t>(text.size()));
    QCOMPARE(encodeAll(units), bytes);
    QCOMPARE(codec::utf8Length(units), bytes.size());
    QCOMPARE(codec::utf16LengthOfUtf8(bytes), text.size());
    qsizetype count = 0;
    QCOMPARE(toQString(decodeInto(bytes, text.size(), &count)), text);
    QCOMPARE(count, text.size());
    // One unit short of room: refused, and nothing is written past the room.
    decodeInto(bytes, text.size() - 1, &count);
    QCOMPARE(count, qsizetype{-1});
  }

  void bytesThatAreNotUtf8DecodeAsQtDecodesThem_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("cut characters") << QByteArray("a\xE4\xB8, b\xF0\x9F\x98");
    QTest::newRow("stray bytes") << QByteArray("\xFF\xFE\x80\x80 c\xC3");
    QTest::newRow("encoded surrogate") << QByteArray("d\xED\xA0\x80\xED\xB0\x80");
    QTest::newRow("overlong") << QByteArray("\xC0\xAF\xE0\x80\xAF");
    QTest::newRow("cut character at a block's end")
        << QByteArray(kDecodeBlockBytes - 1, 'x') + QByteArray("\xE4\xB8") + QByteArray("yz");
  }

  void bytesThatAreNotUtf8DecodeAsQtDecodesThem() {
    QFETCH(QByteArray, bytes);
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString expected = decoder.decode(bytes);
    QVERIFY(expected.size() <= codec::maxUtf16Length(bytes.size()));
    qsizetype count = 0;
    const std::u16string result = decodeInto(bytes, codec::maxUtf16Length(bytes.size()), &count);
    QCOMPARE(toQString(result), expected);
  }
};

QTEST_MAIN(Utf8CodecTest)
#include "utf8_codec_test.moc"
