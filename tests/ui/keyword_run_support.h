#pragma once

// What the end-to-end tests of the main window share: a main window that lets
// the tests look into it, a driver for the size dialog, and small helpers.

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QWindow>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/keyword_store.h"
#include "platform/handler_guard.h"
#include "platform/text_box.h"
#include "tests/support/qt_test_support.h"
#include "ui/form1.h"
#include "ui/form2.h"

namespace tallyweave::testing {

inline QString toQString(std::u16string_view text) {
  return QString(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size()));
}

template <typename List>
QStringList toStringList(const List& list) {
  QStringList strings;
  for (const std::u16string_view item : list) {
    strings << toQString(item);
  }
  return strings;
}

// A small keyword text and what the runs make of it: its keywords occur y
// three times, x twice (both in one set) and z once.
inline const QString kText = QStringLiteral("x,x,y\ny,z\ny");
inline const QString kTopList = QStringLiteral("Keyword\tOcurrences\r\ny\t3\r\nx\t2\r\nz\t1\r\n");
inline const QString kMatrixOf2 = QStringLiteral("\ty\tx\t\r\ny\t3\t1\t\r\nx\t1\t1\t\r\n");
inline const QString kMatrixOf3 =
    QStringLiteral("\ty\tx\tz\t\r\ny\t3\t1\t1\t\r\nx\t1\t1\t0\t\r\nz\t1\t0\t1\t\r\n");

// The project's own data folder, ending in a separator, for the tests that
// need the window's images in place.
inline QString projectDataFolder() {
  const QString icon = QFINDTESTDATA("../../data/appimage.ico");
  if (icon.isEmpty()) {
    qFatal("The project's data folder was not found");
  }
  return QFileInfo(icon).absolutePath() + QLatin1Char('/');
}

// How the window stood in one of the run's passes of pending events.
struct Pass {
  QString status;
  bool enabled = false;
  bool waitCursor = false;
  // The matrix size that the status bar shows, as "N x N".
  QString size;

  friend bool operator==(const Pass&, const Pass&) = default;
};

inline bool waitCursorShown() {
  return QApplication::overrideCursor() != nullptr &&
         QApplication::overrideCursor()->shape() == Qt::WaitCursor;
}

// The real main window with a few windows into it for the tests: the store
// and the fields that the runs leave behind, the passes of pending events as
// each found the window, the window as it stood each time it was disabled or
// enabled, a hook that runs at the start of a pass (before the
// pass handles anything), and a data folder of the test's choosing.
class RunForm1 : public Form1 {
 public:
  explicit RunForm1(QString dataFolder = QString()) : dataFolder_(std::move(dataFolder)) {
    // The wait cursor is looked for at every event that Qt delivers to any
    // object and at every change of either text box, so that one shown even
    // briefly while a run holds the thread is seen.
    QApplication::instance()->installEventFilter(this);
    for (const char* name : {"textBox1", "textBox2"}) {
      QObject::connect(child<platform::TextBox>(*this, name), &QsciScintilla::textChanged, this,
                       [this] { noteWaitCursor(); });
    }
  }

  ~RunForm1() override { QApplication::instance()->removeEventFilter(this); }

  Q_DISABLE_COPY_MOVE(RunForm1)

  std::vector<Pass> passes;
  // The window as it stood when it was disabled or enabled, in order.
  std::vector<Pass> enabledChanges;
  // Whether the wait cursor was shown at any moment looked at.
  bool waitCursorSeen = false;
  // Called with the number of the pass (0 for the first) before it runs.
  std::function<void(std::size_t)> onPass;

  const KeywordStore& store() const { return keywordStore_; }
  std::int32_t mode() const { return runMode; }
  const std::optional<std::vector<std::int32_t>>& counts() const { return rankedCounts; }

 protected:
  void processPendingEvents() override {
    const std::size_t number = passes.size();
    passes.push_back(now());
    noteWaitCursor();
    if (onPass) {
      onPass(number);
    }
    Form1::processPendingEvents();
  }

  // The window learns of its own disabling and enabling here, at the moment
  // it happens, so the status and cursor recorded are those of that moment.
  void changeEvent(QEvent* event) override {
    platform::guardHandler([&] {
      if (event->type() == QEvent::EnabledChange) {
        enabledChanges.push_back(now());
      }
      noteWaitCursor();
      Form1::changeEvent(event);
    });
  }

  QString dataFolderPath() const override {
    return dataFolder_.isEmpty() ? Form1::dataFolderPath() : dataFolder_;
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    noteWaitCursor();
    return Form1::eventFilter(watched, event);
  }

 private:
  void noteWaitCursor() { waitCursorSeen = waitCursorSeen || waitCursorShown(); }

  Pass now() const {
    return {child<QLabel>(*this, "toolStripStatusLabel10")->text(), isEnabled(), waitCursorShown(),
            child<QLabel>(*this, "toolStripStatusLabel5")->text()};
  }

  QString dataFolder_;
};

// Answers every size dialog that opens: types a size, if one is given, and
// clicks "Create Matrix", or clicks "Cancel". It watches for the dialog from a
// timer, since the command that opens it returns only once it has closed.
class SizeDialogDriver : public QObject {
 public:
  SizeDialogDriver() {
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, this, [this] { answerOpenDialog(); });
    timer_.start();
  }

  // Accepts with the size typed into the spin box, or as it opens.
  void accept(std::optional<int> size = std::nullopt) {
    accept_ = true;
    size_ = size;
  }
  void cancel() { accept_ = false; }

  int opened() const { return opened_; }
  // The label of the last dialog, as it opened.
  QString lastLabel() const { return lastLabel_; }

 private:
  void answerOpenDialog() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
      auto* dialog = qobject_cast<Form2*>(window);
      if (dialog == nullptr || !dialog->isVisible() || answered_.contains(dialog)) {
        continue;
      }
      // Marked first: the wait below lets this timer fire again.
      answered_ << dialog;
      ++opened_;
      if (!QTest::qWaitForWindowActive(dialog)) {
        qWarning("The size dialog did not become active");
      }
      lastLabel_ = child<QLabel>(*dialog, "label2")->text();
      QWindow* handle = dialog->windowHandle();
      if (accept_ && size_) {
        QTest::keyClick(handle, Qt::Key_A, Qt::ControlModifier);
        for (const QChar digit : QString::number(*size_)) {
          QTest::keyClick(handle, digit.toLatin1());
        }
      }
      QTest::mouseClick(child<QPushButton>(*dialog, accept_ ? "button1" : "button2"),
                        Qt::LeftButton);
    }
  }

  QTimer timer_;
  bool accept_ = true;
  std::optional<int> size_;
  int opened_ = 0;
  QString lastLabel_;
  QList<QPointer<QWidget>> answered_;
};

// Presses Ctrl+B in the "Keyword List" box, as a user does. The key goes to
// the active window, and the offscreen platform gives none back the
// activation once a dialog has closed, so the window is activated first.
// False if the window or the box could not take the key.
[[nodiscard]] inline bool pressCtrlB(QWidget& form) {
  if (!showAndActivate(form)) {
    return false;
  }
  auto* keywordList = child<platform::TextBox>(form, "textBox1");
  keywordList->setFocus();
  if (!QTest::qWaitFor([&] { return QApplication::focusWidget() == keywordList; })) {
    return false;
  }
  QTest::keyClick(keywordList, Qt::Key_B, Qt::ControlModifier);
  return true;
}

// A click on a tool button, posted rather than sent, so that it waits among
// the pending events until the next pass of the event loop handles it, as a
// click does that the user gives while the program is busy.
inline void postClick(QToolBar& toolBar, QAction& item) {
  QWidget* button = toolBar.widgetForAction(&item);
  const QPointF centre = QRectF(button->rect()).center();
  const QPointF global = button->mapToGlobal(centre);
  QApplication::postEvent(button, new QMouseEvent(QEvent::MouseButtonPress, centre, global,
                                                  Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
  QApplication::postEvent(button, new QMouseEvent(QEvent::MouseButtonRelease, centre, global,
                                                  Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
}

}  // namespace tallyweave::testing
