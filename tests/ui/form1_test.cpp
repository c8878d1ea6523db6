/*
 * Tests the main window through a subclass that overrides each event handler to log its name and,
 * on request, throw, so tests can check which handlers key presses, clicks and menu choices reach.
 * Each test gets a fresh window and error recorder from init and loses both in cleanup. Layout
 * tests compare positions with designed sizes passed through a FontScale built from the window's
 * font. The exit and close tests use a plain window and run the real message loop. One test starts
 * this same executable again with a special argument, which main handles before any test runs.
 */
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QScrollBar>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/application.h"
#include "platform/font_scale.h"
#include "platform/handler_guard.h"
#include "platform/item_image.h"
#include "platform/split_container.h"
#include "platform/text_box.h"
#include "tests/support/qt_test_support.h"
#include "ui/form1.h"

using tallyweave::Form1;
namespace platform = tallyweave::platform;
using tallyweave::testing::child;
using tallyweave::testing::showAndActivate;

namespace {

// Command-line flag that makes main run the exit-without-loop scenario instead of the tests; the
// parent test passes it and main compares argv[1] against it.
constexpr char kExitWithoutLoopArgument[] = "--exit-without-loop";

// A main window that records which handler each event reaches, and can make
// one of them throw.
class RecordingForm1 : public Form1 {
 public:
  // Handler names in the order the handlers were entered; tests clear it before the action under
  // test so that Form1_Load from showing is not counted.
  std::vector<std::string> calls;
  // Name of the one handler that should throw; it is compared with each recorded name.
  std::string throwingHandler;

 protected:
  void Form1_Load() override { record("Form1_Load"); }
  void exitToolStripMenuItem_Click() override { record("exitToolStripMenuItem_Click"); }
  void startToolStripMenuItem_Click() override { record("startToolStripMenuItem_Click"); }
  void createTopKeywordListToolStripMenuItem_Click() override {
    record("createTopKeywordListToolStripMenuItem_Click");
  }
  void aboutToolStripMenuItem_Click() override { record("aboutToolStripMenuItem_Click"); }
  void toolStrip1_ItemClicked() override { record("toolStrip1_ItemClicked"); }
  void toolStripButton1_Click() override { record("toolStripButton1_Click"); }
  void toolStripButton2_Click() override { record("toolStripButton2_Click"); }

 private:
  // The name is stored before the comparison, so a handler that throws still shows up in calls.
  void record(const std::string& handler) {
    calls.push_back(handler);
    if (handler == throwingHandler) {
      // The message is built from the handler name, so the reporter test can expect the exact text
      // "The handler toolStripButton2_Click failed.".
      throw std::runtime_error("The handler " + handler + " failed.");
    }
  }
};

// Each entry of a menu as "text | shortcut | name", a separator as "-".
QStringList entriesOf(const QMenu& menu) {
  // For a separator the text is "-" and the shortcut is empty, giving for example "- |  |
  // toolStripMenuItem1" with two spaces between the bars.
  QStringList entries;
  for (const QAction* action : menu.actions()) {
    // PortableText renders shortcuts as "Ctrl+B" or "Alt+F4" whatever the platform's native names
    // are, so the expected strings hold everywhere.
    entries << (action->isSeparator() ? QStringLiteral("-") : action->text()) + " | " +
                   action->shortcut().toString(QKeySequence::PortableText) + " | " +
                   action->objectName();
  }
  return entries;
}

// Takes its argument by value and sorts that copy, so callers can compare handler sets whose order
// is not fixed without changing the recorded list.
std::vector<std::string> sorted(std::vector<std::string> calls) {
  std::sort(calls.begin(), calls.end());
  return calls;
}

QRect geometryIn(const QWidget& widget, const QWidget& window) {
  // The widget's top-left corner is mapped into window coordinates and keeps its own size, so
  // nested bands can be compared on one axis.
  return QRect(widget.mapTo(&window, QPoint(0, 0)), widget.size());
}

}  // namespace

class Form1Test : public QObject {
  Q_OBJECT

 private slots:
  // The recorder is created before the window, and cleanup destroys them in the reverse order, so
  // the recorder exists for the window's whole life.
  void init() {
    recorder_.emplace();
    form_ = std::make_unique<RecordingForm1>();
  }

  void cleanup() {
    form_.reset();
    recorder_.reset();
  }

  void opensAsDesigned() {
    // Expected sizes are the designed numbers scaled through the window's font, so the test does
    // not depend on the font size of the machine.
    const platform::FontScale scale(form_->font());
    QCOMPARE(form_->objectName(), QStringLiteral("Form1"));
    QCOMPARE(form_->windowTitle(), QStringLiteral("Tallyweave"));
    QCOMPARE(form_->size(), scale.size(1003, 587));
    QVERIFY(showAndActivate(*form_));
    // Showing the window must have reached Form1_Load and no other handler.
    QCOMPARE(form_->calls, std::vector<std::string>{"Form1_Load"});
    QCOMPARE(child<platform::TextBox>(*form_, "textBox1")->text(), QString());
    QCOMPARE(child<platform::TextBox>(*form_, "textBox2")->text(), QString());
    QCOMPARE(child<platform::TextBox>(*form_, "textBox1")->maxLength(), 999'999'999);
    QCOMPARE(child<platform::TextBox>(*form_, "textBox2")->maxLength(), 999'999'999);
    QCOMPARE(child<QGroupBox>(*form_, "groupBox1")->title(), QStringLiteral("Keyword List"));
    QCOMPARE(child<QGroupBox>(*form_, "groupBox2")->title(), QStringLiteral("Output"));
    // The window was centred on the screen before it was shown.
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    // (Within the few pixels of a frame that Qt does not know before showing.)
    QVERIFY(qAbs(form_->geometry().center().x() - available.center().x()) <= 3);
    // The check allows three pixels either way on each axis.
    QVERIFY(qAbs(form_->geometry().center().y() - available.center().y()) <= 3);
  }

  // Word wrap is off in both boxes: a line wider than the box stays one line
  // and scrolls sideways.
  void longLinesScrollSidewaysInBothBoxes_data() {
    // Each row names the box's object name; the row title is that box's group caption.
    QTest::addColumn<QString>("box");
    QTest::newRow("Keyword List") << "textBox1";
    QTest::newRow("Output") << "textBox2";
  }

  void longLinesScrollSidewaysInBothBoxes() {
    QFETCH(QString, box);
    QVERIFY(showAndActivate(*form_));
    auto* textBox = child<platform::TextBox>(*form_, qPrintable(box));
    // A 2000-character line followed by a short second line; the second line shows whether the
    // first one was wrapped.
    textBox->setText(QString(2000, QLatin1Char('w')) + QStringLiteral("\nshort"));
    QCOMPARE(textBox->SendScintilla(QsciScintillaBase::SCI_WRAPCOUNT, 0UL), 1L);
    QCOMPARE(textBox->SendScintilla(QsciScintillaBase::SCI_VISIBLEFROMDOCLINE, 1UL), 1L);
    // The scroll range is updated after layout, so the check is retried until it becomes wider
    // than the viewport.
    QTRY_VERIFY(textBox->horizontalScrollBar()->maximum() > textBox->viewport()->width());
  }

  void loadComesOnceBeforeTheFirstShowing() {
    QVERIFY(showAndActivate(*form_));
    // Hiding and showing again must not run Form1_Load a second time.
    form_->hide();
    form_->show();
    QCOMPARE(std::count(form_->calls.begin(), form_->calls.end(), "Form1_Load"), 1);
  }

  void statusBarReadsItsInitialTextsInOrder() {
    QVERIFY(showAndActivate(*form_));
    auto* strip = child<QStatusBar>(*form_, "statusStrip1");
    std::vector<QLabel*> labels;
    // Only the bar's direct label children are taken, and they are then sorted by x so the lists
    // follow the on-screen order from left to right.
    for (QLabel* label : strip->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly)) {
      labels.push_back(label);
    }
    std::sort(labels.begin(), labels.end(),
              [](const QLabel* a, const QLabel* b) { return a->x() < b->x(); });
    QStringList names;
    QStringList texts;
    for (const QLabel* label : labels) {
      // Every label is visible, including toolStripStatusLabel12, which has empty text.
      QVERIFY(label->isVisible());
      names << label->objectName();
      texts << label->text();
    }
    QCOMPARE(names, (QStringList{
                        "toolStripStatusLabel9", "toolStripStatusLabel10", "toolStripStatusLabel12",
                        "toolStripStatusLabel8", "toolStripStatusLabel6", "toolStripStatusLabel7",
                        "toolStripStatusLabel1", "toolStripStatusLabel2", "toolStripStatusLabel3",
                        "toolStripStatusLabel4", "toolStripStatusLabel5"}));
    QCOMPARE(texts,
             (QStringList{"Status:", "Ready", "", "Number of keyword sets:", "0", "|",
                          "Total number of unique keywords:", "0", "|", "Matrix size:", "0x0"}));
  }

  void menusHoldTheirEntriesInOrder() {
    // The named menu bar must be the one the window uses as its menu bar.
    auto* menuBar = child<QMenuBar>(*form_, "menuStrip1");
    QCOMPARE(form_->menuBar(), menuBar);
    QStringList titles;
    QStringList names;
    for (const QAction* action : menuBar->actions()) {
      titles << action->text();
      // Each top-level action is assumed to have a menu; a null menu() here would crash the test.
      names << action->menu()->objectName();
    }
    // The ampersands mark the Alt access letters used by keysReachTheirHandlers.
    QCOMPARE(titles, (QStringList{"&File", "&Tools", "&Help"}));
    QCOMPARE(names, (QStringList{"fileToolStripMenuItem", "toolsToolStripMenuItem",
                                 "helpToolStripMenuItem"}));
    QCOMPARE(entriesOf(*child<QMenu>(*form_, "fileToolStripMenuItem")),
             (QStringList{"&Exit | Alt+F4 | exitToolStripMenuItem"}));
    // The third entry has no access letter and no shortcut, so it can only be reached with the
    // arrow keys or the pointer.
    QCOMPARE(entriesOf(*child<QMenu>(*form_, "toolsToolStripMenuItem")),
             (QStringList{"&Create Keyword Frequency Matrix | Ctrl+B | startToolStripMenuItem",
                          "- |  | toolStripMenuItem1",
                          "Create Top Keyword List |  | createTopKeywordListToolStripMenuItem"}));
    QCOMPARE(entriesOf(*child<QMenu>(*form_, "helpToolStripMenuItem")),
             (QStringList{"&About Tallyweave |  | aboutToolStripMenuItem"}));
  }

  void toolBarHoldsTwoButtonsShowingImageAndText() {
    auto* toolBar = child<QToolBar>(*form_, "toolStrip1");
    QCOMPARE(toolBar->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
    QStringList names;
    for (const QAction* action : toolBar->actions()) {
      names << action->objectName();
    }
    QCOMPARE(names, (QStringList{"toolStripButton1", "toolStripSeparator1", "toolStripButton2"}));
    // The middle action is a separator and has no tool button widget.
    QVERIFY(toolBar->actions().at(1)->isSeparator());
    QVERIFY(qobject_cast<QToolButton*>(toolBar->widgetForAction(toolBar->actions().at(1))) ==
            nullptr);
    auto* button1 = qobject_cast<QToolButton*>(toolBar->widgetForAction(toolBar->actions().at(0)));
    auto* button2 = qobject_cast<QToolButton*>(toolBar->widgetForAction(toolBar->actions().at(2)));
    // The button text keeps the ampersand, so Alt+C acts as its access key.
    QCOMPARE(button1->text(), QStringLiteral("&Create Keyword Frequency Matrix"));
    QCOMPARE(button2->text(), QStringLiteral("Create Top Keyword List"));
    // Magenta turns transparent on the tool bar only.
    QCOMPARE(platform::imageTransparentColor(*toolBar->actions().at(0)),
             std::optional<QColor>(QColor(255, 0, 255)));
    QCOMPARE(platform::imageTransparentColor(*toolBar->actions().at(2)),
             std::optional<QColor>(QColor(255, 0, 255)));
    // The same commands in the Tools menu have no transparent colour, so magenta stays visible
    // there.
    QCOMPARE(platform::imageTransparentColor(*child<QAction>(*form_, "startToolStripMenuItem")),
             std::nullopt);
    QCOMPARE(platform::imageTransparentColor(
                 *child<QAction>(*form_, "createTopKeywordListToolStripMenuItem")),
             std::nullopt);
  }

  void bandsStackFromMenuBarToStatusBar() {
    QVERIFY(showAndActivate(*form_));
    const platform::FontScale scale(form_->font());
    const QWidget& window = *form_;
    const QRect menuBar = geometryIn(*child<QMenuBar>(window, "menuStrip1"), window);
    const QRect toolBar = geometryIn(*child<QToolBar>(window, "toolStrip1"), window);
    const QRect work =
        geometryIn(*child<platform::SplitContainer>(window, "splitContainer1"), window);
    const QRect status = geometryIn(*child<QStatusBar>(window, "statusStrip1"), window);
    // QRect::bottom() is top plus height minus one, so each band starting at the previous bottom
    // plus one means there is no gap and no overlap.
    QCOMPARE(menuBar.top(), 0);
    QCOMPARE(toolBar.top(), menuBar.bottom() + 1);
    // A gap of three designed pixels, scaled, lies between the tool bar and the split container.
    QCOMPARE(work.top(), toolBar.bottom() + 1 + scale.y(3));
    QCOMPARE(status.top(), work.bottom() + 1);
    QCOMPARE(status.bottom(), window.height() - 1);
    // All four bands span the full window width from x 0.
    for (const QRect& band : {menuBar, toolBar, work, status}) {
      QCOMPARE(band.left(), 0);
      QCOMPARE(band.width(), window.width());
    }
    // Each group fills its pane and each box fills its group inside the frame.
    for (const char* name : {"groupBox1", "groupBox2"}) {
      auto* group = child<QGroupBox>(window, name);
      // Each group's geometry equals its parent pane's rect.
      QCOMPARE(group->geometry(), group->parentWidget()->rect());
      auto* box = group->findChild<platform::TextBox*>();
      // The box is inset three scaled pixels plus the group's own contents margin on both the left
      // and the right side.
      QCOMPARE(box->x(), scale.x(3) + group->contentsMargins().left());
      QCOMPARE(group->width() - box->geometry().right() - 1,
               scale.x(3) + group->contentsMargins().right());
      // The box starts lower than the inset, which leaves room for the group title.
      QVERIFY(box->y() > scale.y(3));
    }
  }

  void resizingKeepsTheLeftPanesShare() {
    QVERIFY(showAndActivate(*form_));
    const platform::FontScale scale(form_->font());
    auto* work = child<platform::SplitContainer>(*form_, "splitContainer1");
    QCOMPARE(work->width(), scale.x(1003));
    // Designed as 460 of 1003 pixels, both scaled by the font.
    QCOMPARE(work->splitterDistance(), scale.x(460));
    const int workHeight = work->height();
    const int statusTop = child<QStatusBar>(*form_, "statusStrip1")->y();

    form_->resize(form_->width() + 200, form_->height() + 100);
    // The new left pane width keeps the designed share, computed in long long so the product
    // cannot overflow, then truncated; at scale 1 with a width of 1203 this gives 1203 * 460 /
    // 1003 = 551.
    const int expected =
        static_cast<int>(static_cast<long long>(work->width()) * scale.x(460) / scale.x(1003));
    // The layout follows the resize asynchronously, so the width is polled before the other values
    // are read.
    QTRY_COMPARE(work->width(), scale.x(1003) + 200);
    QCOMPARE(work->splitterDistance(), expected);
    // All of the extra height goes to the work area, and the status bar moves down by the same 100
    // pixels.
    QCOMPARE(work->height(), workHeight + 100);
    QCOMPARE(child<QStatusBar>(*form_, "statusStrip1")->y(), statusTop + 100);
    QCOMPARE(child<QGroupBox>(*form_, "groupBox1")->width(), expected);
    // The right group gets what is left after the left pane and a four-pixel scaled gap between
    // the panes.
    QCOMPARE(child<QGroupBox>(*form_, "groupBox2")->width(), work->width() - expected - scale.x(4));
  }

  void focusStartsInTheKeywordListAndTabCyclesThroughTheStops() {
    QVERIFY(showAndActivate(*form_));
    auto* keywordList = child<platform::TextBox>(*form_, "textBox1");
    auto* output = child<platform::TextBox>(*form_, "textBox2");
    QWidget* splitter = child<platform::SplitContainer>(*form_, "splitContainer1")->splitter();
    QTRY_COMPARE(QApplication::focusWidget(), keywordList);
    // The typed keys land in the focused widget, which must be the keyword list.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("typed"));
    QCOMPARE(keywordList->text(), QStringLiteral("typed"));

    // Tab from the keyword list goes to the splitter handle, then to the output box, and wraps
    // round; the last step returns to the splitter.
    const std::vector<QWidget*> cycle{splitter, output, keywordList, splitter};
    for (QWidget* next : cycle) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      QTRY_COMPARE(QApplication::focusWidget(), next);
    }
    // Shift+Tab from the splitter goes back to the keyword list.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    QTRY_COMPARE(QApplication::focusWidget(), keywordList);
    // Neither Tab nor Backtab inserted text into either box.
    QCOMPARE(keywordList->text(), QStringLiteral("typed"));
    QCOMPARE(output->text(), QString());
  }

  void keysReachTheirHandlers_data() {
    QTest::addColumn<QList<QKeyCombination>>("keys");
    QTest::addColumn<std::vector<std::string>>("expected");
    // Builds one key combination; an empty modifier set means a bare key inside an open menu.
    const auto press = [](Qt::KeyboardModifiers modifiers, Qt::Key key) {
      return QKeyCombination(modifiers, key);
    };
    QTest::newRow("Ctrl+B in the Keyword List")
        << QList{press(Qt::ControlModifier, Qt::Key_B)}
        << std::vector<std::string>{"startToolStripMenuItem_Click"};
    QTest::newRow("Alt+F4") << QList{press(Qt::AltModifier, Qt::Key_F4)}
                            << std::vector<std::string>{"exitToolStripMenuItem_Click"};
    // Alt+F opens the File menu and E picks its &Exit entry.
    QTest::newRow("Alt+F, E") << QList{press(Qt::AltModifier, Qt::Key_F), press({}, Qt::Key_E)}
                              << std::vector<std::string>{"exitToolStripMenuItem_Click"};
    QTest::newRow("Alt+T, C") << QList{press(Qt::AltModifier, Qt::Key_T), press({}, Qt::Key_C)}
                              << std::vector<std::string>{"startToolStripMenuItem_Click"};
    // In the Tools menu, Down moves over the separator to the entry that has no access letter, and
    // Return picks it.
    QTest::newRow("Alt+T, arrows to the entry without a letter")
        << QList{press(Qt::AltModifier, Qt::Key_T), press({}, Qt::Key_Down),
                 press({}, Qt::Key_Return)}
        << std::vector<std::string>{"createTopKeywordListToolStripMenuItem_Click"};
    QTest::newRow("Alt+H, A") << QList{press(Qt::AltModifier, Qt::Key_H), press({}, Qt::Key_A)}
                              << std::vector<std::string>{"aboutToolStripMenuItem_Click"};
    // Alt+C matches the first tool button's ampersand, so it yields the button's click and the
    // tool bar's item-clicked call.
    QTest::newRow("Alt+C, the tool button's access key")
        << QList{press(Qt::AltModifier, Qt::Key_C)}
        << std::vector<std::string>{"toolStripButton1_Click", "toolStrip1_ItemClicked"};
  }

  void keysReachTheirHandlers() {
    QFETCH(QList<QKeyCombination>, keys);
    QFETCH(std::vector<std::string>, expected);
    QVERIFY(showAndActivate(*form_));
    auto* keywordList = child<platform::TextBox>(*form_, "textBox1");
    QTRY_COMPARE(QApplication::focusWidget(), keywordList);
    // Clears Form1_Load and any other calls from showing.
    form_->calls.clear();
    for (const QKeyCombination& key : keys) {
      // When a menu is open, keys go to its popup; otherwise they go to the focused widget.
      QWidget* target = QApplication::activePopupWidget() != nullptr
                            ? QApplication::activePopupWidget()
                            : QApplication::focusWidget();
      QTest::keyClick(target, key.key(), key.keyboardModifiers());
      // Alt with F4 or C acts at once; any other Alt key must open a menu first, and the loop
      // waits for it before sending the next key.
      if (key.keyboardModifiers() == Qt::AltModifier && key.key() != Qt::Key_F4 &&
          key.key() != Qt::Key_C) {
        QTRY_VERIFY(QApplication::activePopupWidget() != nullptr);
      }
    }
    // A tool button's own click and the tool bar's item-clicked notification
    // come in no particular order.
    QTRY_COMPARE(sorted(form_->calls), sorted(expected));
    // None of the keys were typed into the keyword list as text.
    QCOMPARE(keywordList->text(), QString());
  }

  void toolButtonClicksReachTheirOwnHandlers() {
    QVERIFY(showAndActivate(*form_));
    auto* toolBar = child<QToolBar>(*form_, "toolStrip1");
    form_->calls.clear();
    // A mouse click on the button widget must reach both the button's own handler and the tool
    // bar's handler.
    QTest::mouseClick(toolBar->widgetForAction(child<QAction>(*form_, "toolStripButton1")),
                      Qt::LeftButton);
    QCOMPARE(sorted(form_->calls),
             (std::vector<std::string>{"toolStrip1_ItemClicked", "toolStripButton1_Click"}));
    form_->calls.clear();
    QTest::mouseClick(toolBar->widgetForAction(child<QAction>(*form_, "toolStripButton2")),
                      Qt::LeftButton);
    QCOMPARE(sorted(form_->calls),
             (std::vector<std::string>{"toolStrip1_ItemClicked", "toolStripButton2_Click"}));
  }

  void pointerChoosesAMenuEntry() {
    QVERIFY(showAndActivate(*form_));
    form_->calls.clear();
    auto* tools = child<QMenu>(*form_, "toolsToolStripMenuItem");
    auto* menuBar = child<QMenuBar>(*form_, "menuStrip1");
    // Clicks the centre of the Tools title in the menu bar to open its popup.
    QTest::mouseClick(menuBar, Qt::LeftButton, {},
                      menuBar->actionGeometry(tools->menuAction()).center());
    QTRY_VERIFY(tools->isVisible());
    QAction* entry = child<QAction>(*form_, "createTopKeywordListToolStripMenuItem");
    // Clicks the centre of the entry within the open popup.
    QTest::mouseClick(tools, Qt::LeftButton, {}, tools->actionGeometry(entry).center());
    QTRY_COMPARE(form_->calls,
                 std::vector<std::string>{"createTopKeywordListToolStripMenuItem_Click"});
  }

  void anExceptionInAHandlerReachesTheReporterAndTheWindowGoesOn() {
    QVERIFY(showAndActivate(*form_));
    // From here on toolStripButton2_Click throws after being recorded.
    form_->throwingHandler = "toolStripButton2_Click";
    QWidget* button = child<QToolBar>(*form_, "toolStrip1")
                          ->widgetForAction(child<QAction>(*form_, "toolStripButton2"));
    QTest::mouseClick(button, Qt::LeftButton);
    // The exception text reaches the error recorder exactly once.
    QCOMPARE(recorder_->messages(),
             std::vector<std::string>{"The handler toolStripButton2_Click failed."});
    form_->calls.clear();
    // Ctrl+B still reaches its handler after the exception, which shows the window kept working.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_B, Qt::ControlModifier);
    QCOMPARE(form_->calls, std::vector<std::string>{"startToolStripMenuItem_Click"});
  }

  void bothBoxesKeepTheCodeUnits_data() {
    QTest::addColumn<QString>("text");
    // Each row is text that must come back unchanged, code unit for code unit: CR LF pairs, a lone
    // CR, a no-break space and a line separator.
    QTest::newRow("CR LF") << QStringLiteral("alpha, beta\r\ngamma\r\n");
    QTest::newRow("lone CR") << QStringLiteral("alpha\rbeta");
    QTest::newRow("no-break space") << QStringLiteral("alpha\u00A0beta");
    QTest::newRow("line separator") << QStringLiteral("alpha\u2028beta");
  }

  void bothBoxesKeepTheCodeUnits() {
    QFETCH(QString, text);
    QVERIFY(showAndActivate(*form_));
    auto* keywordList = child<platform::TextBox>(*form_, "textBox1");
    auto* output = child<platform::TextBox>(*form_, "textBox2");
    QApplication::clipboard()->setText(text);
    QTRY_COMPARE(QApplication::focusWidget(), keywordList);
    // Pastes through the keyboard, so the text goes through the box's paste path rather than
    // setText.
    QTest::keyClick(keywordList, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(keywordList->text(), text);
    output->setText(text);
    QCOMPARE(output->text(), text);
    // Two Tabs move focus from the keyword list past the splitter to the output box.
    QTest::keyClick(keywordList, Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTRY_COMPARE(QApplication::focusWidget(), output);
    // Ctrl+End puts the caret at the end, so the paste appends and the text should appear twice in
    // a row.
    QTest::keyClick(output, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(output, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(output->text(), text + text);
  }

  void aLongerStatusTakesWidthFromTheStretchingLabelOnly() {
    QVERIFY(showAndActivate(*form_));
    auto* status = child<QLabel>(*form_, "toolStripStatusLabel10");
    auto* spring = child<QLabel>(*form_, "toolStripStatusLabel12");
    // These eight labels are to the right of the stretching label and must not move.
    const std::vector<QLabel*> right{child<QLabel>(*form_, "toolStripStatusLabel8"),
                                     child<QLabel>(*form_, "toolStripStatusLabel6"),
                                     child<QLabel>(*form_, "toolStripStatusLabel7"),
                                     child<QLabel>(*form_, "toolStripStatusLabel1"),
                                     child<QLabel>(*form_, "toolStripStatusLabel2"),
                                     child<QLabel>(*form_, "toolStripStatusLabel3"),
                                     child<QLabel>(*form_, "toolStripStatusLabel4"),
                                     child<QLabel>(*form_, "toolStripStatusLabel5")};
    std::vector<QRect> before;
    for (const QLabel* label : right) {
      before.push_back(label->geometry());
    }
    const int statusWidth = status->width();
    const int springWidth = spring->width();

    // A longer status text must widen its label.
    status->setText(QStringLiteral("Building keyword matrix, please wait... 38%"));
    QTRY_VERIFY(status->width() > statusWidth);
    // The stretching label shrinks by exactly the amount the status label grew.
    QCOMPARE(spring->width(), springWidth - (status->width() - statusWidth));
    for (std::size_t i = 0; i < right.size(); ++i) {
      QCOMPARE(right[i]->geometry(), before[i]);
    }

    status->setText(QStringLiteral("Ready"));
    // Setting the short text again returns both widths to their first values.
    QTRY_COMPARE(status->width(), statusWidth);
    QCOMPARE(spring->width(), springWidth);
  }

  void exitEndsTheLoopWithCodeZero() {
    // A plain Form1 is used here, with no recording and no errors injected.
    Form1 form;
    // The zero-delay timer fires only once the loop below is running, so exit is triggered from
    // inside it.
    QTimer::singleShot(0, &form,
                       [&form] { child<QAction>(form, "exitToolStripMenuItem")->trigger(); });
    // The loop must return 0 and leave the window hidden.
    QCOMPARE(platform::runMessageLoop(form), 0);
    QVERIFY(!form.isVisible());
  }

  void closingTheWindowEndsTheLoopWithCodeZero() {
    Form1 form;
    // Closing the window, not the exit entry, ends this loop.
    QTimer::singleShot(0, &form, [&form] { form.close(); });
    QCOMPARE(platform::runMessageLoop(form), 0);
  }

  void exitWithoutALoopEndsTheProcessWithCodeOne() {
    // Runs this test executable again with the flag, so main takes the exit-without-loop branch in
    // a separate process.
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(),
                {QString::fromLatin1(kExitWithoutLoopArgument)});
    // Waits up to 60 seconds; NormalExit below rules out a crash, and code 1 comes from the exit
    // command, not from main.
    QVERIFY(child.waitForFinished(60000));
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 1);
  }

 private:
  // Recreated by init for each test and destroyed in cleanup.
  std::unique_ptr<RecordingForm1> form_;
  // Held in an optional so that it can be created and destroyed around each test.
  std::optional<tallyweave::testing::ErrorRecorder> recorder_;
};

int main(int argc, char* argv[]) {
  // The application object must exist before any widget, including the window in the child-process
  // branch.
  QApplication application(argc, argv);
  if (argc > 1 && std::strcmp(argv[1], kExitWithoutLoopArgument) == 0) {
    // The exit command given while no message loop runs ends the process with
    // code 1 at once; returning here would give 0.
    Form1 form;
    // Triggers exit on a window that was never shown, with no loop running.
    child<QAction>(form, "exitToolStripMenuItem")->trigger();
    return 0;
  }
  Form1Test test;
  // Runs every private slot as a test, with init and cleanup around each one.
  return QTest::qExec(&test, argc, argv);
}

#include "form1_test.moc"
