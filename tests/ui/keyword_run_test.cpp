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

}  // namespace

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
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accept");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("dialogs");
    QTest::addColumn<QStringList>("sets");
    QTest::addColumn<QStringList>("unique");
    QTest::addColumn<QList<int>>("keywordCounts");
    QTest::addColumn<QStringList>("ranked");
    QTest::addColumn<QList<int>>("rankedCounts");
    QTest::addColumn<QStringList>("figures");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QStringList>("passes");

    const QStringList earlierSets{"p,q", "p"};
    const QStringList earlierUnique{"p", "q"};
    const QStringList sets{"x,x,y", "y,z", "y"};
    const QStringList unique{"x", "y", "z"};
    // The figures: keyword sets, unique keywords, matrix size, status.
    const QStringList earlierFigures{"2", "2", "none", "Ready"};

    QTest::newRow("empty text, matrix command: nothing changes")
        << "matrix" << QString() << true << 2 << 0 << earlierSets << earlierUnique
        << QList<int>{2, 1} << QStringList{"p", "q"} << QList<int>{2, 1} << earlierFigures
        << kEarlierTopList << QStringList{};
    QTest::newRow("empty text, top-list command: nothing changes")
        << "top list" << QString() << true << 2 << 0 << earlierSets << earlierUnique
        << QList<int>{2, 1} << QStringList{"p", "q"} << QList<int>{2, 1} << earlierFigures
        << kEarlierTopList << QStringList{};
    QTest::newRow("matrix, size dialog cancelled: new counts, the earlier ranking")
        << "matrix" << kText << false << 2 << 1 << sets << unique << QList<int>{}
        << QStringList{"p", "q"} << QList<int>{2, 1} << QStringList{"3", "3", "none", "Ready"}
        << kEarlierTopList << QStringList{};
    QTest::newRow("top list") << "top list" << kText << true << 2 << 0 << sets << unique
                              << QList<int>{2, 3, 1} << QStringList{"y", "x", "z"}
                              << QList<int>{3, 2, 1} << QStringList{"3", "3", "none", "Ready"}
                              << kTopList << QStringList{};
    QTest::newRow("matrix of 2") << "matrix" << kText << true << 2 << 1 << sets << unique
                                 << QList<int>{2, 3, 1} << QStringList{"y", "x", "z"}
                                 << QList<int>{3, 2, 1} << QStringList{"3", "3", "2x2", "Ready"}
                                 << kMatrixOf2
                                 << QStringList{kBuilding, progress(50), progress(100)};
    QTest::newRow("one blank is one set with the empty keyword")
        << "top list" << QStringLiteral(" ") << true << 2 << 0 << QStringList{" "}
        << QStringList{""} << QList<int>{1} << QStringList{""} << QList<int>{1}
        << QStringList{"1", "1", "none", "Ready"}
        << QStringLiteral("Keyword\tOcurrences\r\n\t1\r\n") << QStringList{};
  }

  void waysThroughTheRun() {
    QFETCH(QString, command);
    QFETCH(QString, text);
    QFETCH(bool, accept);
    QFETCH(int, size);
    QFETCH(int, dialogs);
    QFETCH(QStringList, sets);
    QFETCH(QStringList, unique);
    QFETCH(QList<int>, keywordCounts);
    QFETCH(QStringList, ranked);
    QFETCH(QList<int>, rankedCounts);
    QFETCH(QStringList, figures);
    QFETCH(QString, output);
    QFETCH(QStringList, passes);

    keywordList()->setText(kEarlierText);
    clickTopList();
    QCOMPARE(outputBox()->text(), kEarlierTopList);
    QCOMPARE(dialogs_->opened(), 0);

    keywordList()->setText(text);
    if (accept) {
      dialogs_->accept(size);
    } else {
      dialogs_->cancel();
    }
    if (command == QLatin1String("matrix")) {
      QVERIFY(pressCtrlB(*form_));
    } else {
      clickTopList();
    }

    QCOMPARE(recorder_->messages(), std::vector<std::string>{});
    QCOMPARE(dialogs_->opened(), dialogs);
    const tallyweave::KeywordStore& store = form_->store();
    QCOMPARE(toStringList(store.keywordSets), sets);
    QCOMPARE(toStringList(store.uniqueKeywords), unique);
    QCOMPARE(toList(store.keywordCounts), keywordCounts);
    QVERIFY(store.rankedKeywords.has_value());
    QCOMPARE(toStringList(*store.rankedKeywords), ranked);
    QVERIFY(form_->counts().has_value());
    QCOMPARE(toList(*form_->counts()), rankedCounts);
    QCOMPARE(statusFigures(), figures);
    QCOMPARE(outputBox()->text(), output);
    QCOMPARE(keywordList()->text(), text);

    QCOMPARE(statuses(), passes);
    checkPassStates();
    QCOMPARE(passSizes(), QStringList(passes.size(), figures.at(2)));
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
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("pass");
    QTest::newRow("close box, before the build") << "close box" << 0;
    QTest::newRow("close box, after the first row") << "close box" << 1;
    QTest::newRow("Exit command, before the build") << "exit" << 0;
  }

  void windowClosedDuringAPass() {
    QFETCH(QString, how);
    QFETCH(int, pass);
    dialogs_->accept(2);
    form_->onPass = [&](std::size_t number) {
      if (number != static_cast<std::size_t>(pass)) {
        return;
      }
      if (how == QLatin1String("close box")) {
        // The window system's close request, as the close box sends it,
        // waiting among the pending events.
        QMetaObject::invokeMethod(
            this, [this] { form_->windowHandle()->close(); }, Qt::QueuedConnection);
      } else {
        QMetaObject::invokeMethod(child<QAction>(*form_, "exitToolStripMenuItem"), "trigger",
                                  Qt::QueuedConnection);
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

  void clickTopList() {
    QTest::mouseClick(toolBar()->widgetForAction(child<QAction>(*form_, "toolStripButton2")),
                      Qt::LeftButton);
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
