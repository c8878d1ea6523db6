// A keyword run that does not fit the available memory, through the real
// main window: every stage refuses before it allocates, with a message that
// names what is too large, and the run leaves the window as the steps before
// the refusal left it, the "Keyword List" text as it was and the "Output" box
// with its old text.
//
// Each case looks for the figure that lets every stage before the one under
// test through and refuses this one: the lowest figure that gets the run
// past the stage before it. A run that gets past a stage with some figure
// gets past it with any larger one, so the figure is found by bisection, and
// the test does not depend on how much each stage asks for.
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLocale>
#include <QMetaObject>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QToolBar>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/available_memory.h"
#include "core/memory_budget.h"
#include "keyword_run_support.h"
#include "platform/text_box.h"
#include "tests/support/qt_test_support.h"

using tallyweave::memoryRefusalMessage;
using tallyweave::MemoryStage;
using tallyweave::testing::child;
using tallyweave::testing::pressCtrlB;
using tallyweave::testing::RunForm1;
using tallyweave::testing::showAndActivate;
using tallyweave::testing::SizeDialogDriver;
using tallyweave::testing::waitCursorShown;

Q_DECLARE_METATYPE(MemoryStage)

namespace {

// What an earlier matrix run leaves behind, before every probe.
const QString kEarlierText = QStringLiteral("p,q\np");
const QString kEarlierMatrix = QStringLiteral("\tp\tq\t\r\np\t2\t1\t\r\nq\t1\t1\t\r\n");
const QStringList kEarlierFigures{"2", "2", "2x2", "Ready"};

// The stages in the order in which a run reaches them; a run that completes
// gets past all of them.
const std::vector<MemoryStage> kStageOrder{MemoryStage::ReadKeywordList, MemoryStage::Parse,
                                           MemoryStage::Count,           MemoryStage::Rank,
                                           MemoryStage::TopKeywordList,  MemoryStage::MatrixBuild,
                                           MemoryStage::MatrixText};
constexpr int kCompleted = 7;

int orderOf(MemoryStage stage) {
  for (std::size_t i = 0; i < kStageOrder.size(); ++i) {
    if (kStageOrder[i] == stage) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

// `count` lines of `perLine` keywords each, every keyword made of `stem` and
// a number, so that they are distinct but for the repeats asked for: keyword
// k of line l is number (l * perLine + k) % distinct.
QString keywords(int count, int perLine, int distinct, const QString& stem) {
  QString text;
  for (int line = 0; line < count; ++line) {
    if (line > 0) {
      text += QLatin1Char('\n');
    }
    for (int k = 0; k < perLine; ++k) {
      if (k > 0) {
        text += QLatin1Char(',');
      }
      text += stem + QString::number((line * perLine + k) % distinct);
    }
  }
  return text;
}

}  // namespace

class MemoryRefusalTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { QLocale::setDefault(QLocale::c()); }

  void init() {
    recorder_.emplace();
    form_ = std::make_unique<RunForm1>(tallyweave::testing::projectDataFolder());
    dialogs_ = std::make_unique<SizeDialogDriver>();
    QVERIFY(showAndActivate(*form_));
  }

  void cleanup() {
    tallyweave::setAvailableMemoryForTesting(std::nullopt);
    dialogs_.reset();
    form_.reset();
    recorder_.reset();
  }

  void eachStageRefusesWithTheWindowAsTheStepsBeforeLeftIt_data() {
    QTest::addColumn<MemoryStage>("stage");
    // Texts to try in turn: the first for which a figure isolates the stage
    // is taken. How much each stage asks for depends on the shape of the
    // text, and a stage that asks for less than what the stages before it
    // freed again cannot be refused alone.
    QTest::addColumn<QStringList>("texts");
    // 0 for a top-list run, else the size of the matrix.
    QTest::addColumn<int>("size");

    const QString small = keywords(50, 4, 60, QStringLiteral("k"));
    // A top list of keywords outside ASCII: the box takes three UTF-8 bytes
    // for each of their code units, more than the list's own text.
    const QString wide = keywords(3000, 3, 9000, QString::fromUtf16(u"\u6F22\u5B57\u6F22\u5B57"));
    // A matrix whose table outgrows everything before it.
    const QString square = keywords(300, 30, 400, QStringLiteral("k"));

    QTest::newRow("reading the keyword list")
        << MemoryStage::ReadKeywordList << QStringList{small} << 0;
    // Parsing's lists outgrow what reading the box needed beyond its text.
    QTest::newRow("parsing") << MemoryStage::Parse
                             << QStringList{keywords(4000, 5, 20000, QStringLiteral("k"))} << 0;
    // Counting is not among the rows: it asks for four bytes a distinct
    // keyword, and parsing frees more than that at its last growth (or, for
    // a small text, reading the box did), so every figure that lets parsing
    // through lets counting through too. The engine's own tests refuse it.

    // Long keywords: their ranked copies outgrow what parsing needed.
    QTest::newRow("ranking") << MemoryStage::Rank
                             << QStringList{keywords(
                                    4000, 1, 4000,
                                    QStringLiteral("a keyword long enough to need a block "))}
                             << 0;
    QTest::newRow("the top keyword list, written into the Output box")
        << MemoryStage::TopKeywordList << QStringList{wide} << 0;
    QTest::newRow("the matrix build") << MemoryStage::MatrixBuild << QStringList{square} << 400;
    // A matrix whose every cell holds the number of sets: the bound of its
    // text that the build checks before the rows is the text's very size,
    // and the write into the box asks for more than the text itself.
    QTest::newRow("the matrix text, written into the Output box")
        << MemoryStage::MatrixText << QStringList{keywords(12, 200, 200, QStringLiteral("k"))}
        << 200;
  }

  void eachStageRefusesWithTheWindowAsTheStepsBeforeLeftIt() {
    QFETCH(MemoryStage, stage);
    QFETCH(QStringList, texts);
    QFETCH(int, size);

    QString text;
    for (const QString& candidate : texts) {
      const int reached =
          probe(candidate, size, lowestFigurePast(orderOf(stage) - 1, candidate, size));
      QVERIFY(!QTest::currentTestFailed());
      if (reached == orderOf(stage)) {
        text = candidate;
        break;
      }
    }
    QVERIFY2(!text.isEmpty(), "no text and figure refuse this stage alone");

    QCOMPARE(lastMessages_, std::vector<std::string>{
                                memoryRefusalMessage(stage, static_cast<std::int32_t>(size))});
    QCOMPARE(keywordList()->text(), text);
    QCOMPARE(outputBox()->text(), kEarlierMatrix);
    // The figures that parsing writes are there once it has run; the size
    // figure is written only after the top list, or before the build.
    QSet<QString> unique;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
      for (const QString& keyword : line.split(QLatin1Char(','))) {
        unique.insert(keyword.trimmed());
      }
    }
    const QStringList figures =
        orderOf(stage) <= orderOf(MemoryStage::Parse)
            ? kEarlierFigures
            : QStringList{QString::number(text.count(QLatin1Char('\n')) + 1),
                          QString::number(unique.size()),
                          size == 0 ? kEarlierFigures.at(2) : QStringLiteral("%1x%1").arg(size),
                          QStringLiteral("Ready")};
    QCOMPARE(statusFigures(), figures);
    // A refused build ends with the window as the build guard leaves it, and
    // the status bar showed no progress before the refusal.
    QCOMPARE(form_->passes.size(), stage == MemoryStage::MatrixText
                                       ? static_cast<std::size_t>(size) + 1
                                   : stage == MemoryStage::MatrixBuild ? std::size_t{1}
                                                                       : std::size_t{0});
    QVERIFY(form_->isEnabled());
    QVERIFY(!waitCursorShown());
    QCOMPARE(QApplication::overrideCursor(), nullptr);

    // The window goes on: the same run with the machine's figure completes.
    tallyweave::setAvailableMemoryForTesting(std::nullopt);
    recorder_->take();
    command(size);
    QCOMPARE(recorder_->messages(), std::vector<std::string>{});
    QVERIFY(outputBox()->text() != kEarlierMatrix);
  }

  // A top-list run nested in the matrix run's first pass of events takes
  // memory that the matrix run's figure, read before, knows nothing of: the
  // build is checked against the figure of the moment after that pass. Here
  // the figure falls to nothing once the nested run is done.
  void aBuildAfterANestedRunIsCheckedAgainstWhatIsLeftThen() {
    keywordList()->setText(tallyweave::testing::kText);
    outputBox()->setText(QStringLiteral("earlier output"));
    tallyweave::setAvailableMemoryForTesting(std::uint64_t{1} << 30);
    dialogs_->accept(2);
    form_->onPass = [&](std::size_t pass) {
      if (pass == 0) {
        tallyweave::testing::postClick(*child<QToolBar>(*form_, "toolStrip1"),
                                       *child<QAction>(*form_, "toolStripButton2"));
        QMetaObject::invokeMethod(
            form_.get(), [] { tallyweave::setAvailableMemoryForTesting(0); }, Qt::QueuedConnection);
      }
    };
    QVERIFY(pressCtrlB(*form_));

    QCOMPARE(recorder_->messages(),
             std::vector<std::string>{memoryRefusalMessage(MemoryStage::MatrixBuild, 2)});
    QCOMPARE(form_->mode(), 2);
    QCOMPARE(outputBox()->text(), tallyweave::testing::kTopList);
    QCOMPARE(statusFigures(), (QStringList{"3", "3", "none", "Ready"}));
    QCOMPARE(form_->passes.size(), std::size_t{1});
    QVERIFY(form_->isEnabled());
    QVERIFY(!waitCursorShown());
  }

 private:
  // The lowest figure that gets a run of `text` past the stage of order
  // `stage` (0 when that is none), found by bisection.
  std::uint64_t lowestFigurePast(int stage, const QString& text, int size) {
    if (stage < 0) {
      return 0;
    }
    std::uint64_t refused = 0;
    std::uint64_t passed = std::uint64_t{1} << 40;
    if (probe(text, size, refused) > stage || probe(text, size, passed) != kCompleted) {
      QTest::qFail("the run is not refused with nothing, or not done with plenty", __FILE__,
                   __LINE__);
      return 0;
    }
    while (passed - refused > 1 && !QTest::currentTestFailed()) {
      const std::uint64_t middle = refused + (passed - refused) / 2;
      (probe(text, size, middle) > stage ? passed : refused) = middle;
    }
    return passed;
  }

  // Gives the earlier matrix run with the machine's figure in a new window,
  // then runs `text` (a top-list run for size 0, else a matrix of that size)
  // against
  // `figure`. Returns how far it got: the order of the stage that refused
  // it, or kCompleted.
  int probe(const QString& text, int size, std::uint64_t figure) {
    // Each probe starts from a window of its own, so that nothing an earlier
    // probe left in the store (buffers kept for reuse among them) changes
    // what this one needs.
    form_.reset();
    form_ = std::make_unique<RunForm1>(tallyweave::testing::projectDataFolder());
    if (!showAndActivate(*form_)) {
      QTest::qFail("the window did not become active", __FILE__, __LINE__);
      return -1;
    }
    tallyweave::setAvailableMemoryForTesting(std::nullopt);
    keywordList()->setText(kEarlierText);
    command(2);
    if (recorder_->messages() != std::vector<std::string>{} ||
        outputBox()->text() != kEarlierMatrix) {
      qWarning("The earlier run did not complete");
      QTest::qFail("earlier run", __FILE__, __LINE__);
      return -1;
    }
    form_->passes.clear();
    keywordList()->setText(text);
    tallyweave::setAvailableMemoryForTesting(figure);
    command(size);
    tallyweave::setAvailableMemoryForTesting(std::nullopt);

    lastMessages_ = recorder_->take();
    if (lastMessages_.empty()) {
      return kCompleted;
    }
    for (const MemoryStage stage : kStageOrder) {
      if (lastMessages_.front() != memoryRefusalMessage(stage, size)) {
        continue;
      }
      // The two matrix stages share their message; the build refuses
      // before its first progress report (for its table, its index or the
      // bound of its text), the text and its write after the last.
      if (stage == MemoryStage::MatrixBuild && form_->passes.size() > 1) {
        return orderOf(MemoryStage::MatrixText);
      }
      return orderOf(stage);
    }
    qWarning("Not a refusal: %s", lastMessages_.front().c_str());
    QTest::qFail("unexpected message", __FILE__, __LINE__);
    return -1;
  }

  void command(int size) {
    if (size == 0) {
      QToolBar* toolBar = child<QToolBar>(*form_, "toolStrip1");
      QTest::mouseClick(toolBar->widgetForAction(child<QAction>(*form_, "toolStripButton2")),
                        Qt::LeftButton);
    } else {
      dialogs_->accept(size);
      QVERIFY(pressCtrlB(*form_));
    }
  }

  tallyweave::platform::TextBox* keywordList() {
    return child<tallyweave::platform::TextBox>(*form_, "textBox1");
  }
  tallyweave::platform::TextBox* outputBox() {
    return child<tallyweave::platform::TextBox>(*form_, "textBox2");
  }

  // The number of keyword sets, of unique keywords, the matrix size and the
  // status text.
  QStringList statusFigures() {
    return {child<QLabel>(*form_, "toolStripStatusLabel6")->text(),
            child<QLabel>(*form_, "toolStripStatusLabel2")->text(),
            child<QLabel>(*form_, "toolStripStatusLabel5")->text(),
            child<QLabel>(*form_, "toolStripStatusLabel10")->text()};
  }

  std::unique_ptr<RunForm1> form_;
  std::unique_ptr<SizeDialogDriver> dialogs_;
  std::optional<tallyweave::testing::ErrorRecorder> recorder_;
  // What the last probe reported.
  std::vector<std::string> lastMessages_;
};

QTEST_MAIN(MemoryRefusalTest)
#include "memory_refusal_test.moc"
