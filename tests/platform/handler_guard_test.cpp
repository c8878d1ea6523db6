/*
 * Checks that a handler wrapped by platform::guarded, or run through platform::guardHandler, turns
 * an escaping exception into one reported message and lets the program go on. Each test function
 * gets a fresh ErrorRecorder in recorder_, and its messages() lists the reports that reached it.
 * The click test fetches a throwing lambda and its expected text for each row, then clicks twice
 * and counts both handler runs and messages. The last test empties the reporter so that the
 * default path runs; that path shows a QMessageBox, which a polling timer reads and accepts.
 */
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/handler_guard.h"
#include "tests/support/qt_test_support.h"

namespace platform = tallyweave::platform;

namespace {

// Derives from nothing, so it reaches the guard's last case, the generic message.
struct NotAStandardException {};

using Thrower = std::function<void()>;

}  // namespace

// QTest data columns and QFETCH need the std::function type registered as a metatype.
Q_DECLARE_METATYPE(Thrower)

class HandlerGuardTest : public QObject {
  Q_OBJECT

 private slots:
  // init and cleanup run around every test function and every data row, so each row starts with an
  // empty message list.
  void init() { recorder_.emplace(); }

  void cleanup() { recorder_.reset(); }

  // A std::runtime_error is reported by its own text. std::bad_alloc is also a std::exception but
  // gets a fixed out-of-memory text. Anything else gets the generic text.
  void anExceptionInAClickReachesTheReporter_data() {
    QTest::addColumn<Thrower>("thrower");
    QTest::addColumn<QString>("message");
    QTest::newRow("standard exception")
        << Thrower([] { throw std::runtime_error("The file is missing."); })
        << "The file is missing.";
    QTest::newRow("out of memory") << Thrower([] { throw std::bad_alloc(); })
                                   << "There is not enough memory to complete this operation.";
    QTest::newRow("anything else")
        << Thrower([] { throw NotAStandardException(); }) << "An unexpected error occurred.";
  }

  void anExceptionInAClickReachesTheReporter() {
    QFETCH(Thrower, thrower);
    QFETCH(QString, message);
    QPushButton button(QStringLiteral("Go"));
    int clicks = 0;
    // The lambda takes bool to match clicked(bool). Qt calls the guard's wrapper, so the exception
    // never leaves it into the event loop.
    QObject::connect(&button, &QPushButton::clicked, &button, platform::guarded([&](bool) {
      ++clicks;
      thrower();
    }));
    button.show();
    QVERIFY(QTest::qWaitForWindowExposed(&button));
    QTest::mouseClick(&button, Qt::LeftButton);
    QCOMPARE(recorder_->messages(), std::vector<std::string>{message.toStdString()});
    // The event loop and the button go on working.
    QTest::mouseClick(&button, Qt::LeftButton);
    // Two handler runs and two messages show that the first throw broke neither the connection nor
    // the reporter.
    QCOMPARE(clicks, 2);
    QCOMPARE(recorder_->messages().size(), std::size_t{2});
  }

  // setErrorReporter({}) clears the reporter, so the guard falls back to a message box. The test
  // relies on guardHandler not returning until the box is closed, because shownText is compared
  // right after it returns.
  void theDefaultReporterShowsAMessageBoxAndGoesOn() {
    platform::setErrorReporter({});
    QString shownText;
    QTimer poll;
    // The timer fires inside the box's own event loop; it takes the text of the visible box and
    // accepts it, which ends that loop.
    QObject::connect(&poll, &QTimer::timeout, [&] {
      for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(widget); box != nullptr && box->isVisible()) {
          shownText = box->text();
          box->accept();
        }
      }
    });
    poll.start(10);
    platform::guardHandler([] { throw std::runtime_error("Could not read matrix.png."); });
    QCOMPARE(shownText, QStringLiteral("Could not read matrix.png."));
  }

 private:
  // Optional, so init can build the recorder and cleanup can destroy it around each test.
  std::optional<tallyweave::testing::ErrorRecorder> recorder_;
};

QTEST_MAIN(HandlerGuardTest)
#include "handler_guard_test.moc"
