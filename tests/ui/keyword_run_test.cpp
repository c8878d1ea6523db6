// The keyword run through the real main window: commands given with keys and
// clicks, the size dialog answered as a user answers it, and what each way
// through the run leaves in the store, the status bar, the "Output" box and
// the window.
#include <QApplication>
#include <QLabel>
#include <QLocale>
#include <QMetaObject>
#include <QObject>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/keyword_store.h"
#include "keyword_run_support.h"
#include "platform/application.h"
#include "platform/handler_guard.h"
#include "platform/text_box.h"
#include "tests/support/qt_test_support.h"

namespace platform = tallyweave::platform;
using tallyweave::testing::child;
using tallyweave::testing::kMatrixOf2;
using tallyweave::testing::kMatrixOf3;
using tallyweave::testing::kText;
using tallyweave::testing::kTopList;
using tallyweave::testing::Pass;
using tallyweave::testing::postClick;
using tallyweave::testing::pressCtrlB;
using tallyweave::testing::RunForm1;
using tallyweave::testing::showAndActivate;
using tallyweave::testing::SizeDialogDriver;
using tallyweave::testing::toQString;
using tallyweave::testing::toStringList;
using tallyweave::testing::waitCursorShown;

Q_DECLARE_METATYPE(std::vector<std::string>)

namespace {

// What an earlier top-list run leaves behind, before each case.
const QString kEarlierText = QStringLiteral("p,q\np");
const QString kEarlierTopList = QStringLiteral("Keyword\tOcurrences\r\np\t2\r\nq\t1\r\n");

const QString kBuilding = QStringLiteral("Building keyword matrix, please wait...");

QString progress(int percent) { return kBuilding + QStringLiteral(" %1%").arg(percent); }

QList<int> toList(const std::vector<std::int32_t>& values) {
  return QList<int>(values.begin(), values.end());
}

// A run command as the user gives it; false if the window could not take it.
using Command = std::function<bool(RunForm1&)>;

bool giveMatrixCommand(RunForm1& form) { return pressCtrlB(form); }

bool giveTopListCommand(RunForm1& form) {
  QTest::mouseClick(child<QToolBar>(form, "toolStrip1")
                        ->widgetForAction(child<QAction>(form, "toolStripButton2")),
                    Qt::LeftButton);
  return true;
}

// One way through the run: the command and the text it runs on, how the size
// dialog is answered (a size typed and "Create Matrix", or "Cancel" when
// there is none), and what the run leaves behind.
struct WayThroughTheRun {
  Command command;
  QString text;
  std::optional<int> acceptedSize = 2;
  int dialogs = 0;
  QStringList sets;
  QStringList unique;
  QList<int> keywordCounts;
  QStringList ranked;
  QList<int> rankedCounts;
  // The number of keyword sets, of unique keywords, the matrix size and the
  // status text.
  QStringList figures;
  QString output;
  // The status text in each pass of pending events.
  QStringList passes{};
  // Whether the window was disabled with the wait cursor.
  bool busy = false;
};

// Asks the window to close while the run handles events: the request waits
// among the pending events until a pass handles it.
using CloseRequest = std::function<void(RunForm1&)>;

// The window system's close request, as the close box sends it.
void requestCloseByCloseBox(RunForm1& form) {
  QMetaObject::invokeMethod(
      &form, [&form] { form.windowHandle()->close(); }, Qt::QueuedConnection);
}

void requestCloseByExitCommand(RunForm1& form) {
  QMetaObject::invokeMethod(child<QAction>(form, "exitToolStripMenuItem"), "trigger",
                            Qt::QueuedConnection);
}

}  // namespace

Q_DECLARE_METATYPE(WayThroughTheRun)
Q_DECLARE_METATYPE(CloseRequest)

class KeywordRunTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { QLocale::setDefault(QLocale::c()); }

  void init() {
    recorder_.emplace();
    form_ = std::make_unique<RunForm1>(tallyweave::testing::projectDataFolder());
    dialogs_ = std::make_unique<SizeDialogDriver>();
    QVERIFY(showAndActivate(*form_));
    QCOMPARE(recorder_->messages(), std::vector<std::string>{});
  }

  void cleanup() {
    dialogs_.reset();
    form_.reset();
    recorder_.reset();
  }

  void waysThroughTheRun_data() {
    QTest::addColumn<WayThroughTheRun>("way");

    const QStringList earlierSets{"p,q", "p"};
    const QStringList earlierUnique{"p", "q"};
    const QStringList sets{"x,x,y", "y,z", "y"};
    const QStringList unique{"x", "y", "z"};
    const QStringList earlierFigures{"2", "2", "none", "Ready"};

    QTest::newRow("empty text, matrix command: nothing changes") << WayThroughTheRun{
        .command = giveMatrixCommand,
        .text = QString(),
        .sets = earlierSets,
        .unique = earlierUnique,
        .keywordCounts = {2, 1},
        .ranked = {"p", "q"},
        .rankedCounts = {2, 1},
        .figures = earlierFigures,
        .output = kEarlierTopList,
    };
    QTest::newRow("empty text, top-list command: nothing changes") << WayThroughTheRun{
        .command = giveTopListCommand,
        .text = QString(),
        .sets = earlierSets,
        .unique = earlierUnique,
        .keywordCounts = {2, 1},
        .ranked = {"p", "q"},
        .rankedCounts = {2, 1},
        .figures = earlierFigures,
        .output = kEarlierTopList,
    };
    QTest::newRow("matrix, size dialog cancelled: new counts, the earlier ranking")
        << WayThroughTheRun{
               .command = giveMatrixCommand,
               .text = kText,
               .acceptedSize = std::nullopt,
               .dialogs = 1,
               .sets = sets,
               .unique = unique,
               .keywordCounts = {},
               .ranked = {"p", "q"},
               .rankedCounts = {2, 1},
               .figures = {"3", "3", "none", "Ready"},
               .output = kEarlierTopList,
           };
    QTest::newRow("top list") << WayThroughTheRun{
        .command = giveTopListCommand,
        .text = kText,
        .sets = sets,
        .unique = unique,
        .keywordCounts = {2, 3, 1},
        .ranked = {"y", "x", "z"},
        .rankedCounts = {3, 2, 1},
        .figures = {"3", "3", "none", "Ready"},
        .output = kTopList,
    };
    QTest::newRow("matrix of 2") << WayThroughTheRun{
        .command = giveMatrixCommand,
        .text = kText,
        .acceptedSize = 2,
        .dialogs = 1,
        .sets = sets,
        .unique = unique,
        .keywordCounts = {2, 3, 1},
        .ranked = {"y", "x", "z"},
        .rankedCounts = {3, 2, 1},
        .figures = {"3", "3", "2x2", "Ready"},
        .output = kMatrixOf2,
        .passes = {kBuilding, progress(50), progress(100)},
        .busy = true,
    };
    QTest::newRow("one blank is one set with the empty keyword") << WayThroughTheRun{
        .command = giveTopListCommand,
        .text = QStringLiteral(" "),
        .sets = {" "},
        .unique = {""},
        .keywordCounts = {1},
        .ranked = {""},
        .rankedCounts = {1},
        .figures = {"1", "1", "none", "Ready"},
        .output = QStringLiteral("Keyword\tOcurrences\r\n\t1\r\n"),
    };
  }

  void waysThroughTheRun() {
    QFETCH(WayThroughTheRun, way);

    keywordList()->setText(kEarlierText);
    QVERIFY(giveTopListCommand(*form_));
    QCOMPARE(outputBox()->text(), kEarlierTopList);
    QCOMPARE(dialogs_->opened(), 0);
    form_->waitCursorSeen = false;

    keywordList()->setText(way.text);
    if (way.acceptedSize) {
      dialogs_->accept(*way.acceptedSize);
    } else {
      dialogs_->cancel();
    }
    QVERIFY(way.command(*form_));

    QCOMPARE(recorder_->messages(), std::vector<std::string>{});
    QCOMPARE(dialogs_->opened(), way.dialogs);
    const tallyweave::KeywordStore& store = form_->store();
    QCOMPARE(toStringList(store.keywordSets), way.sets);
    QCOMPARE(toStringList(store.uniqueKeywords), way.unique);
    QCOMPARE(toList(store.keywordCounts), way.keywordCounts);
    QVERIFY(store.rankedKeywords.has_value());
    QCOMPARE(toStringList(*store.rankedKeywords), way.ranked);
    QVERIFY(form_->counts().has_value());
    QCOMPARE(toList(*form_->counts()), way.rankedCounts);
    QCOMPARE(statusFigures(), way.figures);
    QCOMPARE(outputBox()->text(), way.output);
    QCOMPARE(keywordList()->text(), way.text);

    QCOMPARE(statuses(), way.passes);
    checkPassStates();
    QCOMPARE(passSizes(), QStringList(way.passes.size(), way.figures.at(2)));
    // Only a matrix build disables the window and shows the wait cursor; the
    // other ways leave both alone from start to end.
    QCOMPARE(!form_->enabledChanges.empty(), way.busy);
    QCOMPARE(form_->waitCursorSeen, way.busy);
    checkWindowRestored();
  }

  void progressTextsOfABuild_data() {
    QTest::addColumn<int>("size");
    QTest::addColumn<QList<int>>("percentages");
    QTest::newRow("N = 1") << 1 << QList<int>{100};
    QTest::newRow("N = 3") << 3 << QList<int>{33, 67, 100};
    QTest::newRow("N = 8") << 8 << QList<int>{12, 25, 38, 50, 62, 75, 88, 100};
  }

  void progressTextsOfABuild() {
    QFETCH(int, size);
    QFETCH(QList<int>, percentages);
    keywordList()->setText(QStringLiteral("a,b,c,d,e,f,g,h\nh,g,f\nh"));
    dialogs_->accept(size);
    QVERIFY(pressCtrlB(*form_));

    QCOMPARE(recorder_->messages(), std::vector<std::string>{});
    QStringList expected{kBuilding};
    for (const int percent : percentages) {
      expected << progress(percent);
    }
    QCOMPARE(statuses(), expected);
    checkPassStates();
    QCOMPARE(passSizes(), QStringList(expected.size(), QStringLiteral("%1x%1").arg(size)));
    checkBuildGuardOrder(QStringLiteral("%1x%1").arg(size));
    QCOMPARE(statusFigures().at(2), QStringLiteral("%1x%1").arg(size));
    checkWindowRestored();
    // The text has a header line and one line per row.
    QCOMPARE(outputBox()->text().count(QStringLiteral("\r\n")), size + 1);
  }

  // A top-list run after a finished matrix run turns the size figure to
  // "none" and leaves the status text, the window and the cursor alone.
  void topListAfterAFinishedMatrixRun() {
    keywordList()->setText(kText);
    dialogs_->accept(2);
    QVERIFY(giveMatrixCommand(*form_));
    QCOMPARE(statusFigures(), (QStringList{"3", "3", "2x2", "Ready"}));
    QCOMPARE(outputBox()->text(), kMatrixOf2);
    form_->passes.clear();
    form_->enabledChanges.clear();
    form_->waitCursorSeen = false;

    QVERIFY(giveTopListCommand(*form_));

    QCOMPARE(recorder_->messages(), std::vector<std::string>{});
    QCOMPARE(dialogs_->opened(), 1);
    QCOMPARE(statusFigures(), (QStringList{"3", "3", "none", "Ready"}));
    QCOMPARE(outputBox()->text(), kTopList);
    QCOMPARE(form_->passes.size(), std::size_t{0});
    QCOMPARE(form_->enabledChanges.size(), std::size_t{0});
    QVERIFY(!form_->waitCursorSeen);
    checkWindowRestored();
  }

  // A top-list command given while a matrix run counts runs inside the
  // matrix run's first pass of events; the matrix run then builds from the
  // store as the top-list run left it.
  void topListCommandWhileAMatrixRunWaits() {
    keywordList()->setText(kText);
    dialogs_->accept(2);
    QString sizeFigureDuringTheBuild;
    form_->onPass = [&](std::size_t pass) {
      if (pass == 0) {
        postClick(*toolBar(), *child<QAction>(*form_, "toolStripButton2"));
      } else if (pass == 1) {
        sizeFigureDuringTheBuild = statusFigures().at(2);
      }
    };
    QVERIFY(pressCtrlB(*form_));

    QCOMPARE(recorder_->messages(), std::vector<std::string>{});
    QCOMPARE(dialogs_->opened(), 1);
    QCOMPARE(form_->mode(), 2);
    QCOMPARE(sizeFigureDuringTheBuild, QStringLiteral("none"));
    // The first pass already shows the size chosen; the passes after it show
    // what the top-list run left.
    QCOMPARE(passSizes(), (QStringList{"2x2", "none", "none"}));
    QCOMPARE(statusFigures(), (QStringList{"3", "3", "none", "Ready"}));
    QCOMPARE(outputBox()->text(), kMatrixOf2);
    QCOMPARE(form_->passes.size(), std::size_t{3});
    checkPassStates();
    checkWindowRestored();
  }

  // While the build runs, the window is disabled: a click on a tool button,
  // the Ctrl+B shortcut and a typed letter given then are dropped, so no run
  // nests inside the build and the "Keyword List" box keeps its text.
  void inputDuringTheBuildIsDropped() {
    keywordList()->setText(kText);
    dialogs_->accept(3);
    form_->onPass = [&](std::size_t pass) {
      if (pass == 1) {
        postClick(*toolBar(), *child<QAction>(*form_, "toolStripButton2"));
        QWindow* window = form_->windowHandle();
        QTest::keyClick(window, Qt::Key_B, Qt::ControlModifier);
        QTest::keyClick(window, Qt::Key_Q);
        QTest::keyClick(keywordList(), Qt::Key_B, Qt::ControlModifier);
        QTest::keyClick(keywordList(), Qt::Key_Q);
      }
    };
    QVERIFY(pressCtrlB(*form_));

    QCOMPARE(recorder_->messages(), std::vector<std::string>{});
    QCOMPARE(dialogs_->opened(), 1);
    QCOMPARE(form_->mode(), 1);
    QCOMPARE(statuses(), (QStringList{kBuilding, progress(33), progress(67), progress(100)}));
    QCOMPARE(keywordList()->text(), kText);
    QCOMPARE(outputBox()->text(), kMatrixOf3);
    QCOMPARE(statusFigures(), (QStringList{"3", "3", "3x3", "Ready"}));
    checkBuildGuardOrder(QStringLiteral("3x3"));
    checkWindowRestored();
  }

  // A matrix command given while a matrix run waits runs inside the first
  // pass with a size of its own; the outer run then builds with that size,
  // which the store now holds, and each run takes its wait cursor away.
  void matrixCommandWhileAMatrixRunWaits() {
    keywordList()->setText(kText);
    dialogs_->accept(2);
    form_->onPass = [&](std::size_t pass) {
      if (pass == 0) {
        dialogs_->accept(3);
        postClick(*toolBar(), *child<QAction>(*form_, "toolStripButton1"));
      }
    };
    QVERIFY(pressCtrlB(*form_));

    QCOMPARE(recorder_->messages(), std::vector<std::string>{});
    QCOMPARE(dialogs_->opened(), 2);
    QCOMPARE(form_->mode(), 1);
    // The outer run's first pass, the nested run's four, the outer build's
    // three.
    QCOMPARE(statuses(), (QStringList{kBuilding, kBuilding, progress(33), progress(67),
                                      progress(100), progress(33), progress(67), progress(100)}));
    QCOMPARE(passSizes(), QStringList{"2x2"} + QStringList(7, QStringLiteral("3x3")));
    QCOMPARE(outputBox()->text(), kMatrixOf3);
    QCOMPARE(statusFigures(), (QStringList{"3", "3", "3x3", "Ready"}));
    QCOMPARE(QApplication::overrideCursor(), nullptr);
    checkWindowRestored();
  }

  // Input handled in the first pass replaces the text with one of fewer
  // keywords than the size chosen, and a top-list run on it takes place
  // there: the build that follows fails, and the window comes back.
  void buildFailsAfterANestedRunLeftFewerKeywords() {
    keywordList()->setText(QStringLiteral("a,b,c"));
    outputBox()->setText(QStringLiteral("earlier output"));
    dialogs_->accept(3);
    form_->onPass = [&](std::size_t pass) {
      if (pass == 0) {
        keywordList()->setText(QStringLiteral("solo"));
        postClick(*toolBar(), *child<QAction>(*form_, "toolStripButton2"));
      }
    };
    QVERIFY(pressCtrlB(*form_));

    checkBuildFailed("exceeds the number of ranked keywords", {"1", "1", "none", "Ready"},
                     QStringLiteral("Keyword\tOcurrences\r\nsolo\t1\r\n"));
    QCOMPARE(passSizes(), QStringList{"3x3"});
    // The window goes on taking commands.
    form_->onPass = nullptr;
    dialogs_->accept(1);
    QVERIFY(pressCtrlB(*form_));
    QCOMPARE(outputBox()->text(), QStringLiteral("\tsolo\t\r\nsolo\t1\t\r\n"));
    QCOMPARE(recorder_->messages().size(), std::size_t{1});
  }

  // A table of 100,000 x 100,000 counts and its text would need far more
  // memory than a test machine has; the build refuses it before it begins.
  void buildTooLargeForTheMemoryIsRefused() {
    QString text;
    for (int i = 0; i < 100'000; ++i) {
      text += (i > 0 ? QStringLiteral("\nk") : QStringLiteral("k")) + QString::number(i);
    }
    keywordList()->setText(text);
    outputBox()->setText(QStringLiteral("earlier output"));
    dialogs_->accept(100'000);
    QVERIFY(pressCtrlB(*form_));

    checkBuildFailed("too large for the available memory",
                     {"100000", "100000", "100000x100000", "Ready"},
                     QStringLiteral("earlier output"));
    QCOMPARE(passSizes(), QStringList{"100000x100000"});
    checkBuildGuardOrder(QStringLiteral("100000x100000"));
  }

  // Closing the window while the run handles events lets the run finish;
  // the loop then ends with exit code 0. The close box works during the
  // build too, on a window system that lets a disabled window be closed.
  void windowClosedDuringAPass_data() {
    QTest::addColumn<CloseRequest>("close");
    QTest::addColumn<int>("pass");
    QTest::newRow("close box, before the build") << CloseRequest(requestCloseByCloseBox) << 0;
    QTest::newRow("close box, after the first row") << CloseRequest(requestCloseByCloseBox) << 1;
    QTest::newRow("Exit command, before the build") << CloseRequest(requestCloseByExitCommand) << 0;
  }

  void windowClosedDuringAPass() {
    QFETCH(CloseRequest, close);
    QFETCH(int, pass);
    dialogs_->accept(2);
    form_->onPass = [&](std::size_t number) {
      if (number == static_cast<std::size_t>(pass)) {
        close(*form_);
      }
    };
    bool visibleAfterTheRun = true;
    QTimer::singleShot(0, form_.get(), [&] {
      // Should the run not have closed the window, or a check here have
      // failed, the loop still ends, rather than waiting for the time limit.
      const auto closeTheWindow = qScopeGuard([&] { form_->close(); });
      QVERIFY(QTest::qWaitForWindowActive(form_.get()));
      keywordList()->setText(kText);
      QVERIFY(pressCtrlB(*form_));
      visibleAfterTheRun = form_->isVisible();
    });
    QCOMPARE(platform::runMessageLoop(*form_), 0);

    QCOMPARE(recorder_->messages(), std::vector<std::string>{});
    QVERIFY(!visibleAfterTheRun);
    QCOMPARE(form_->passes.size(), std::size_t{3});
    QCOMPARE(passSizes(), (QStringList{"2x2", "2x2", "2x2"}));
    QCOMPARE(outputBox()->text(), kMatrixOf2);
    QCOMPARE(statusFigures().at(3), QStringLiteral("Ready"));
    QVERIFY(form_->isEnabled());
    QVERIFY(!waitCursorShown());
  }

 private:
  platform::TextBox* keywordList() { return child<platform::TextBox>(*form_, "textBox1"); }
  platform::TextBox* outputBox() { return child<platform::TextBox>(*form_, "textBox2"); }
  QToolBar* toolBar() { return child<QToolBar>(*form_, "toolStrip1"); }

  // The number of keyword sets, of unique keywords, the matrix size and the
  // status text.
  QStringList statusFigures() {
    return {child<QLabel>(*form_, "toolStripStatusLabel6")->text(),
            child<QLabel>(*form_, "toolStripStatusLabel2")->text(),
            child<QLabel>(*form_, "toolStripStatusLabel5")->text(),
            child<QLabel>(*form_, "toolStripStatusLabel10")->text()};
  }

  // The first pass comes with the window enabled and the normal cursor; the
  // passes after each row with the window disabled and the wait cursor.
  void checkPassStates() {
    for (std::size_t i = 0; i < form_->passes.size(); ++i) {
      const Pass& pass = form_->passes[i];
      QCOMPARE(pass.enabled, i == 0);
      QCOMPARE(pass.waitCursor, i != 0);
    }
  }

  // A build that failed: one error reported, holding the fragment; only the
  // first pass ran; the status figures and the "Output" box as given; and
  // the window restored.
  void checkBuildFailed(const char* fragment, const QStringList& figures, const QString& output) {
    QCOMPARE(recorder_->messages().size(), std::size_t{1});
    QVERIFY2(recorder_->messages().front().find(fragment) != std::string::npos,
             recorder_->messages().front().c_str());
    QCOMPARE(form_->passes.size(), std::size_t{1});
    QCOMPARE(statusFigures(), figures);
    QCOMPARE(outputBox()->text(), output);
    checkWindowRestored();
  }

  // The build guard's order, whether the build ends or fails: the status is
  // set before the window is disabled and the wait cursor shown after it;
  // the status is "Ready" again before the window is enabled, and the wait
  // cursor goes only after that.
  void checkBuildGuardOrder(const QString& size) {
    const std::vector<Pass> expected{{kBuilding, false, false, size},
                                     {QStringLiteral("Ready"), true, true, size}};
    QCOMPARE(form_->enabledChanges, expected);
    QCOMPARE(QApplication::overrideCursor(), nullptr);
  }

  // The status text that the status bar showed in each pass.
  QStringList statuses() const {
    QStringList texts;
    for (const Pass& pass : form_->passes) {
      texts << pass.status;
    }
    return texts;
  }

  // The matrix size that the status bar showed in each pass.
  QStringList passSizes() const {
    QStringList sizes;
    for (const Pass& pass : form_->passes) {
      sizes << pass.size;
    }
    return sizes;
  }

  void checkWindowRestored() {
    QCOMPARE(child<QLabel>(*form_, "toolStripStatusLabel10")->text(), QStringLiteral("Ready"));
    QVERIFY(form_->isEnabled());
    QVERIFY(!waitCursorShown());
    // The control that had the focus has it again (the window's own focus,
    // as the offscreen platform activates no window once a dialog closes).
    QCOMPARE(form_->focusWidget(), keywordList());
  }

  std::unique_ptr<RunForm1> form_;
  std::unique_ptr<SizeDialogDriver> dialogs_;
  std::optional<tallyweave::testing::ErrorRecorder> recorder_;
};

QTEST_MAIN(KeywordRunTest)
#include "keyword_run_test.moc"
