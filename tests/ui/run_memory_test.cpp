// The keyword run checks what it allocates itself against the budget with
// estimates of the text box's costs. These tests track the heap while the
// real box reads, writes and shows texts of several shapes, and hold each
// estimate to being an upper bound of what was allocated, and not a wild one.
#include <QObject>
#include <QTest>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/text_box.h"
#include "tests/support/peak_memory.h"
#include "ui/run_memory.h"

using tallyweave::bench::HeapUsage;
using tallyweave::bench::peakHeapGrowth;
using tallyweave::platform::TextBox;

namespace {

// `lines` copies of `line`, each ended by CR LF.
std::u16string repeatedLines(std::u16string_view line, int lines) {
  std::u16string text;
  text.reserve((line.size() + 2) * static_cast<std::size_t>(lines));
  for (int i = 0; i < lines; ++i) {
    text += line;
    text += u"\r\n";
  }
  return text;
}

}  // namespace

class RunMemoryTest : public QObject {
  Q_OBJECT

 private slots:
  void estimatesBoundTheBoxsRealCosts_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("lines");
    QTest::newRow("matrix rows of digits and tabs")
        << QStringLiteral("keyword\t12\t3\t456\t7\t0\t1") << 200'000;
    QTest::newRow("keywords of CJK characters")
        << QString::fromUtf16(u"\u6F22\u5B57\u6F22\u5B57\u6F22\u5B57\t1") << 200'000;
    QTest::newRow("one letter a line") << QStringLiteral("x") << 500'000;
    QTest::newRow("one long line") << QStringLiteral("k,").repeated(1'000'000) << 1;
    QTest::newRow("accented Latin")
        << QString::fromUtf16(u"\u00E9l\u00E8ve, \u00FCber, na\u00EFve\t3") << 200'000;
  }

  void estimatesBoundTheBoxsRealCosts() {
    QFETCH(QString, line);
    QFETCH(int, lines);
    const std::u16string text =
        repeatedLines(std::u16string_view(reinterpret_cast<const char16_t*>(line.utf16()),
                                          static_cast<std::size_t>(line.size())),
                      lines);
    TextBox box;
    box.resize(400, 300);
    box.show();
    box.setTextUtf16(u"an earlier, shorter text");
    box.grab();

    // Written into a box that holds another text, as the "Output" box does,
    // and shown: the first paint lays out the line at the top.
    const std::uint64_t write = peakHeapGrowth([&] {
      box.setTextUtf16(text);
      box.grab();
    });
    const std::uint64_t writeEstimate = tallyweave::outputBoxWriteBytes(text);
    QVERIFY2(write <= writeEstimate,
             qPrintable(QStringLiteral("write %1 > estimate %2").arg(write).arg(writeEstimate)));
    // A bound that is loose by more than three times would refuse results
    // that fit.
    QVERIFY2(
        writeEstimate <= 3 * write,
        qPrintable(QStringLiteral("estimate %1 > three times %2").arg(writeEstimate).arg(write)));

    const std::uint64_t length = static_cast<std::uint64_t>(box.textLength());
    QCOMPARE(length, std::uint64_t{text.size()});
    std::u16string read;
    const std::uint64_t reading = peakHeapGrowth([&] { read = box.textUtf16(); });
    QVERIFY(read == text);
    QVERIFY2(reading <= tallyweave::keywordListReadBytes(length) + 64,
             qPrintable(QStringLiteral("read %1 > estimate %2")
                            .arg(reading)
                            .arg(tallyweave::keywordListReadBytes(length))));
  }

  void rankedCopiesAreCountedWithTheirBlocks_data() {
    QTest::addColumn<QStringList>("keywords");
    QTest::newRow("short keywords, in the string's own buffer")
        << QStringList{"a", "bb", "seven77", ""};
    QTest::newRow("long keywords, each with a block")
        << QStringList{"eight888", "a keyword that is quite a bit longer than that"};
    QTest::newRow("a mix") << QStringList{"x", "a keyword of twenty-four", "y", "fifteen letters"};
  }

  void rankedCopiesAreCountedWithTheirBlocks() {
    QFETCH(QStringList, keywords);
    std::vector<std::u16string> ranked;
    for (const QString& keyword : keywords) {
      ranked.emplace_back(reinterpret_cast<const char16_t*>(keyword.utf16()),
                          static_cast<std::size_t>(keyword.size()));
    }
    const std::uint64_t copying =
        peakHeapGrowth([&] { std::vector<std::u16string> copy(ranked.begin(), ranked.end()); });
    const std::uint64_t estimate = tallyweave::rankedCopyBytes(ranked);
    QVERIFY2(copying <= estimate,
             qPrintable(QStringLiteral("copy %1 > estimate %2").arg(copying).arg(estimate)));
    QVERIFY2(estimate <= copying + 16 * static_cast<std::uint64_t>(ranked.size()),
             qPrintable(QStringLiteral("estimate %1, copy %2").arg(estimate).arg(copying)));
  }
};

QTEST_MAIN(RunMemoryTest)
#include "run_memory_test.moc"
