/*
 * Tests the matrix-size dialog by showing it modally and driving it the way a user would.
 * runDialog queues a zero-delay timer on the dialog so that, once ShowDialog's modal loop is
 * running, the timer records how the dialog opened, plays a script through play, and rejects the
 * dialog if it is still open so that the modal call returns. The data-driven cases set the keyword
 * text and the stored size, then compare the size the dialog opened at, whether it stayed open,
 * the result and the size left in the store. The remaining tests check the label text, the layout,
 * the window flags and the centring, and cleanup fails any case in which a handler reported an
 * error.
 */
#include "ui/form2.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QObject>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "core/keyword_store.h"
#include "platform/decimal_spin_box.h"
#include "platform/dialog.h"
#include "platform/font_scale.h"
#include "platform/handler_guard.h"
#include "tests/support/decimal_test_support.h"
#include "tests/support/qt_test_support.h"

using tallyweave::Form2;
using tallyweave::KeywordStore;
using tallyweave::platform::Decimal;
using tallyweave::platform::DecimalSpinBox;
using tallyweave::platform::DialogResult;
using tallyweave::testing::ScopedDefaultLocale;

// Registers DialogResult with the meta-type system so that it can serve as a QTest data column and
// a QFETCH target.
Q_DECLARE_METATYPE(DialogResult)

namespace tallyweave::platform {
// QTest calls this overload to print DialogResult values in failed QCOMPARE messages, so they show
// as the enum's integer; the qstrdup buffer is the one QTest frees with delete[].
char* toString(DialogResult result) {
  return qstrdup(QByteArray::number(static_cast<int>(result)).constData());
}
}  // namespace tallyweave::platform

namespace {

// What the dialog looked like when it had just opened.
struct Opening {
  // The script is played only when the dialog became the active window, since keys sent to an
  // inactive window would not reach the focused control.
  bool active = false;
  QString spinText;
  // Starts at -1, which matches no expected opening size, because every case expects at least 1.
  std::int32_t storedSize = -1;
  bool spinHasFocus = false;
};

// The outcome of one modal run of a dialog.
struct Outcome {
  Opening opening;
  // Read after the script ends and before the helper rejects a dialog that is still open.
  bool openAfterActions = false;
  DialogResult result = DialogResult::None;
};

// Finds the spin box by its object name.
DecimalSpinBox* spinBox(Form2& dialog) {
  return dialog.findChild<DecimalSpinBox*>(QStringLiteral("numericUpDown1"));
}

// Returns the first button, in findChildren order, whose text equals the given text exactly, or
// nullptr when none does.
QPushButton* buttonNamed(Form2& dialog, const QString& text) {
  for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
    if (button->text() == text) {
      return button;
    }
  }
  return nullptr;
}

// Plays one step of a script on the open dialog, the way a user would: keys
// go to the window and reach the control that has the focus.
void play(Form2& dialog, const QString& step) {
  QWindow* window = dialog.windowHandle();
  // section(' ', 1) keeps everything after the first space, so "click Create Matrix" gives "Create
  // Matrix".
  const QString argument = step.section(QLatin1Char(' '), 1);
  if (step.startsWith(QLatin1String("type "))) {
    // Ctrl+A selects the spin box text so that the typed characters replace it; a "keys" step
    // skips this select-all.
    QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
    for (const QChar c : argument) {
      // The scripts use only ASCII digits, letters, '.', ',' and '-', so toLatin1 gives the
      // matching char for keyClick.
      QTest::keyClick(window, c.toLatin1());
    }
  } else if (step.startsWith(QLatin1String("keys "))) {
    for (const QChar c : argument) {
      QTest::keyClick(window, c.toLatin1());
    }
  } else if (step.startsWith(QLatin1String("click "))) {
    QPushButton* button = buttonNamed(dialog, argument);
    // QVERIFY2 returns only from play, not from the test, but the failure is still recorded for
    // the running case.
    QVERIFY2(button != nullptr, qPrintable(step));
    QTest::mouseClick(button, Qt::LeftButton);
  } else if (step.startsWith(QLatin1String("press "))) {
    // A press without the mouse or the focus, as an accessibility tool
    // makes it.
    QPushButton* button = buttonNamed(dialog, argument);
    QVERIFY2(button != nullptr, qPrintable(step));
    // click() emits the button's signals directly, without mouse events and without taking the
    // focus away from the spin box.
    button->click();
  } else if (step == QLatin1String("key Up")) {
    QTest::keyClick(window, Qt::Key_Up);
  } else if (step == QLatin1String("key Down")) {
    QTest::keyClick(window, Qt::Key_Down);
  } else if (step == QLatin1String("key Enter")) {
    QTest::keyClick(window, Qt::Key_Return);
  } else if (step == QLatin1String("key Space")) {
    QTest::keyClick(window, Qt::Key_Space);
  } else if (step == QLatin1String("key Escape")) {
    QTest::keyClick(window, Qt::Key_Escape);
  } else if (step == QLatin1String("key Tab")) {
    QTest::keyClick(window, Qt::Key_Tab);
  } else if (step == QLatin1String("close box")) {
    // The same spontaneous close event that the window system sends when
    // the close box is clicked.
    window->close();
  } else {
    // An unknown step fails the case, so a misspelled script cannot pass by doing nothing.
    QFAIL(qPrintable("Unknown step " + step));
  }
}

// Shows the dialog modally and plays the script on it once it is active. A
// dialog that the script leaves open is closed afterwards, so that a failing
// test cannot hang.
Outcome runDialog(Form2& dialog, KeywordStore& store, const QStringList& script) {
  Outcome outcome;
  // The zero-delay timer fires only once an event loop runs, which is the modal loop that
  // ShowDialog starts below; the references captured stay valid because ShowDialog blocks until
  // the dialog closes.
  QTimer::singleShot(0, &dialog, [&] {
    outcome.opening.active = QTest::qWaitForWindowActive(&dialog);
    outcome.opening.spinText = spinBox(dialog)->findChild<QLineEdit*>()->text();
    // Read after showing, so it shows what the dialog wrote to the store when it opened, since
    // creation writes nothing.
    outcome.opening.storedSize = store.matrixSize;
    outcome.opening.spinHasFocus = spinBox(dialog)->hasFocus();
    if (outcome.opening.active) {
      for (const QString& step : script) {
        // A step such as a click on Cancel can close the dialog; the steps after it are then
        // skipped.
        if (!dialog.isVisible()) {
          break;
        }
        play(dialog, step);
      }
    }
    outcome.openAfterActions = dialog.isVisible();
    // Rejecting ends the modal loop so that ShowDialog returns; the cases that stay open therefore
    // expect Cancel.
    if (dialog.isVisible()) {
      dialog.reject();
    }
  });
  // Blocks in the dialog's modal loop, inside which the timer's lambda does all the recording and
  // playing.
  outcome.result = dialog.ShowDialog();
  return outcome;
}

void fillStore(KeywordStore& store, const QString& text) {
  // Hands the text to the core parser as UTF-16, which fills the store's keyword sets and unique
  // keywords.
  tallyweave::parseKeywordSets(store, text.toStdU16String());
}

}  // namespace

class Form2Test : public QObject {
  Q_OBJECT

 private slots:
  // The C locale reads "2.5" with a dot as the decimal separator; the comma-locale test switches
  // the default only for its own scope.
  void initTestCase() { QLocale::setDefault(QLocale::c()); }

  // No handler may fail in any of these runs.
  void cleanup() {
    // take() empties the recorder, so each case sees only the errors reported during its own run.
    const std::vector<std::string> errors = errors_.take();
    for (const std::string& error : errors) {
      qWarning("Reported error: %s", error.c_str());
    }
    QVERIFY(errors.empty());
  }

  void dialogRun_data() {
    QTest::addColumn<QString>("keywords");
    QTest::addColumn<int>("stored");
    QTest::addColumn<QStringList>("script");
    QTest::addColumn<int>("openedAt");
    QTest::addColumn<bool>("staysOpen");
    QTest::addColumn<DialogResult>("result");
    QTest::addColumn<int>("size");
    // seven holds seven unique keywords, with a repeated; five holds five.
    const QString seven = QStringLiteral("a,b,c\nd,e\nf,g,a");
    const QString five = QStringLiteral("a,b,c,d,e");
    const DialogResult ok = DialogResult::OK;
    const DialogResult cancel = DialogResult::Cancel;

    // A stored 0 opens the box at 1, the lowest size allowed.
    QTest::newRow("first run opens at 1, cancelled")
        << seven << 0 << QStringList{"click Cancel"} << 1 << false << cancel << 1;
    // A stored 12 with 5 unique keywords opens at 5, so the opening value is clamped into 1..n and
    // written to the store even when the user cancels.
    QTest::newRow("stored 12 over 5 keywords, cancelled")
        << five << 12 << QStringList{"click Cancel"} << 5 << false << cancel << 5;
    QTest::newRow("stored 12 over 5 keywords, accepted")
        << five << 12 << QStringList{"click Create Matrix"} << 5 << false << ok << 5;
    QTest::newRow("stored 3 within 5 keywords")
        << five << 3 << QStringList{"click Create Matrix"} << 3 << false << ok << 3;
    QTest::newRow("one keyword pins the box at 1")
        << "solo" << 4 << QStringList{"key Up", "key Down", "click Create Matrix"} << 1 << false
        << ok << 1;
    QTest::newRow("step up inside")
        << five << 2 << QStringList{"key Up", "click Create Matrix"} << 2 << false << ok << 3;
    QTest::newRow("step up at n") << five << 5 << QStringList{"key Up", "click Cancel"} << 5
                                  << false << cancel << 5;
    QTest::newRow("step down at 1")
        << five << 1 << QStringList{"key Down", "click Cancel"} << 1 << false << cancel << 1;
    // 2.5 gives 2 and 3.5 gives 4, so a typed half rounds to the even neighbour.
    QTest::newRow("typed 2.5 gives 2")
        << five << 3 << QStringList{"type 2.5", "click Create Matrix"} << 3 << false << ok << 2;
    QTest::newRow("typed 3.5 gives 4")
        << five << 3 << QStringList{"type 3.5", "click Create Matrix"} << 3 << false << ok << 4;
    QTest::newRow("typed 0 gives 1")
        << five << 3 << QStringList{"type 0", "click Create Matrix"} << 3 << false << ok << 1;
    QTest::newRow("typed -4 gives 1")
        << five << 3 << QStringList{"type -4", "click Create Matrix"} << 3 << false << ok << 1;
    QTest::newRow("typed above n gives n")
        << five << 3 << QStringList{"type 9", "click Create Matrix"} << 3 << false << ok << 5;
    // Text that is not a number leaves the opening value of 3 in place.
    QTest::newRow("typed text that is no number")
        << five << 3 << QStringList{"type abc", "click Create Matrix"} << 3 << false << ok << 3;
    QTest::newRow("typing at once replaces the size shown")
        << five << 3 << QStringList{"keys 4", "click Create Matrix"} << 3 << false << ok << 4;
    QTest::newRow("typed then pressed without a click")
        << five << 3 << QStringList{"type 4", "press Create Matrix"} << 3 << false << ok << 4;
    // A typed value reaches the store even though Cancel is clicked.
    QTest::newRow("typed and cancelled still stores")
        << five << 3 << QStringList{"type 4", "click Cancel"} << 3 << false << cancel << 4;
    // Enter commits 4 but presses no button, because none is default; the helper's reject then
    // gives Cancel.
    QTest::newRow("Enter in the spin box commits and stays")
        << five << 3 << QStringList{"type 4", "key Enter"} << 3 << true << cancel << 4;
    QTest::newRow("Escape does not close")
        << five << 3 << QStringList{"key Escape"} << 3 << true << cancel << 3;
    QTest::newRow("close box gives Cancel")
        << five << 3 << QStringList{"close box"} << 3 << false << cancel << 3;
    QTest::newRow("Tab commits, Enter presses Create Matrix")
        << five << 3 << QStringList{"type 2", "key Tab", "key Enter"} << 3 << false << ok << 2;
    QTest::newRow("Space presses the focused Create Matrix")
        << five << 3 << QStringList{"key Tab", "key Space"} << 3 << false << ok << 3;
    QTest::newRow("Enter presses the focused Cancel")
        << five << 3 << QStringList{"key Tab", "key Tab", "key Enter"} << 3 << false << cancel << 3;
    // Focus goes from the spin box to Create Matrix, to Cancel and back; Up raises 3 to 4, and
    // Enter commits it without closing.
    QTest::newRow("Tab comes round to the spin box")
        << five << 3 << QStringList{"key Tab", "key Tab", "key Tab", "key Up", "key Enter"} << 3
        << true << cancel << 4;
  }
  void dialogRun() {
    QFETCH(QString, keywords);
    QFETCH(int, stored);
    QFETCH(QStringList, script);
    QFETCH(int, openedAt);
    QFETCH(bool, staysOpen);
    QFETCH(DialogResult, result);
    QFETCH(int, size);
    KeywordStore store;
    fillStore(store, keywords);
    store.matrixSize = stored;

    Form2 dialog(store);
    // Constructing the dialog must leave the stored size untouched.
    QCOMPARE(store.matrixSize, stored);
    const Outcome outcome = runDialog(dialog, store, script);

    QVERIFY(outcome.opening.active);
    QVERIFY(outcome.opening.spinHasFocus);
    // The opening text is the plain integer, with no decimal places shown.
    QCOMPARE(outcome.opening.spinText, QString::number(openedAt));
    QCOMPARE(outcome.opening.storedSize, openedAt);
    QCOMPARE(outcome.openAfterActions, staysOpen);
    QCOMPARE(outcome.result, result);
    QCOMPARE(store.matrixSize, size);
  }

  // A typed number in a comma-decimal locale is read in that format.
  void typedNumberInACommaDecimalLocale() {
    // German uses a comma as its decimal separator, so "3,5" is read as 3.5 and rounds to 4.
    const ScopedDefaultLocale german(QLocale(QLocale::German, QLocale::Germany));
    KeywordStore store;
    fillStore(store, QStringLiteral("a,b,c,d,e"));
    store.matrixSize = 3;
    {
      // The inner block destroys the dialog before the store is checked, showing that the stored
      // value outlives it.
      Form2 dialog(store);
      const Outcome outcome = runDialog(
          dialog, store, {QStringLiteral("type 3,5"), QStringLiteral("click Create Matrix")});
      QCOMPARE(outcome.result, DialogResult::OK);
    }
    QCOMPARE(store.matrixSize, 4);
  }

  void labelTellsTheNumberOfUniqueKeywords_data() {
    QTest::addColumn<QString>("keywords");
    QTest::addColumn<QString>("label");
    QTest::newRow("one") << "solo"
                         << "Found 1 unique keywords.\n\nPlease choose the size of the keyword "
                            "matrix.";
    QTest::newRow("repeats count once") << "a,b\nb,c\nc,a"
                                        << "Found 3 unique keywords.\n\nPlease choose the size "
                                           "of the keyword matrix.";
  }
  void labelTellsTheNumberOfUniqueKeywords() {
    QFETCH(QString, keywords);
    QFETCH(QString, label);
    KeywordStore store;
    fillStore(store, keywords);
    Form2 dialog(store);
    auto* label2 = dialog.findChild<QLabel*>(QStringLiteral("label2"));
    QVERIFY(label2 != nullptr);
    // Before showing, the label holds its design text; the keyword count appears only once the
    // dialog is shown.
    QCOMPARE(label2->text(), QStringLiteral("Individual keywords found"));

    QString shown;
    QSize shownSize;
    QTimer::singleShot(0, &dialog, [&] {
      shown = label2->text();
      shownSize = label2->size();
      dialog.reject();
    });
    dialog.ShowDialog();

    QCOMPARE(shown, label);
    // The label sizes itself to its three lines.
    QCOMPARE(shownSize, label2->sizeHint());
    // Three lines: the count line, a blank line and the request, joined by two newlines.
    QVERIFY(shownSize.height() >= 3 * label2->fontMetrics().lineSpacing());
  }

  // Creating the dialog touches nothing of the store; only showing it does.
  // The stored size is one that the spin box's starting value (0) cannot
  // leave behind, so a write during creation shows.
  void creationLeavesTheStoreAlone() {
    KeywordStore store;
    fillStore(store, QStringLiteral("a,b"));
    store.matrixSize = 7;
    Form2 dialog(store);
    QCOMPARE(store.matrixSize, 7);
    // Until the dialog is shown, the spin box keeps its starting value of 0 and a maximum of
    // 999,999,999,999.
    QCOMPARE(spinBox(dialog)->Value(), Decimal(0));
    QCOMPARE(spinBox(dialog)->Maximum(), Decimal(999'999'999'999));
  }

  void controlsFollowTheDesign() {
    KeywordStore store;
    fillStore(store, QStringLiteral("a,b,c"));
    Form2 dialog(store);
    // FontScale maps design sizes and points to the dialog's font, so every expected position and
    // size below is scaled the same way.
    const tallyweave::platform::FontScale scale(dialog.font());

    QCOMPARE(dialog.windowTitle(), QStringLiteral("Size of matrix"));
    QCOMPARE(dialog.size(), scale.size(311, 158));
    // Equal minimum and maximum sizes keep the dialog from being resized.
    QCOMPARE(dialog.minimumSize(), dialog.maximumSize());

    struct Expected {
      const char* name;
      QString text;
      QPoint position;
    };
    const std::vector<Expected> expected = {
        {"label1", QStringLiteral("Matrix size"), scale.point(12, 78)},
        {"numericUpDown1", QStringLiteral("0"), scale.point(81, 78)},
        {"button1", QStringLiteral("Create Matrix"), scale.point(187, 117)},
        {"button2", QStringLiteral("Cancel"), scale.point(106, 117)},
        {"label2", QStringLiteral("Individual keywords found"), scale.point(12, 20)},
    };
    for (const Expected& control : expected) {
      auto* widget = dialog.findChild<QWidget*>(QString::fromLatin1(control.name));
      QVERIFY2(widget != nullptr, control.name);
      QCOMPARE(widget->pos(), control.position);
      QString text;
      if (auto* label = qobject_cast<QLabel*>(widget)) {
        text = label->text();
        QCOMPARE(label->size(), label->sizeHint());
      } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        text = button->text();
      } else {
        // The spin box is neither a label nor a button, so its text is read from its inner line
        // edit.
        text = widget->findChild<QLineEdit*>()->text();
      }
      QCOMPARE(text, control.text);
    }
    QCOMPARE(spinBox(dialog)->size(), scale.size(205, 23));
    QCOMPARE(buttonNamed(dialog, QStringLiteral("Create Matrix"))->size(), scale.size(99, 23));
    QCOMPARE(buttonNamed(dialog, QStringLiteral("Cancel"))->size(), scale.size(75, 23));
    for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
      // With no button default or auto-default, Enter presses a button only when that button has
      // the focus.
      QVERIFY(!button->autoDefault());
      QVERIFY(!button->isDefault());
    }
  }

  void frameIsAFixedToolWindowAtTheCentre() {
    KeywordStore store;
    fillStore(store, QStringLiteral("a,b,c"));
    Form2 dialog(store);
    const Qt::WindowFlags flags = dialog.windowFlags();
    // WindowType_Mask separates the window type from the hint flags tested below.
    QCOMPARE(flags & Qt::WindowType_Mask, Qt::Tool);
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowContextHelpButtonHint));

    QRect frame;
    QSize client;
    bool modal = false;
    QTimer::singleShot(0, &dialog, [&] {
      frame = dialog.frameGeometry();
      client = dialog.size();
      // Read while the modal loop runs, the only time the dialog can be the active modal widget.
      modal = QApplication::activeModalWidget() == &dialog;
      dialog.reject();
    });
    dialog.ShowDialog();

    QVERIFY(modal);
    // The frame is not known before the first show, so the centre may be
    // off by the frame's thickness, no more.
    const QPoint offset = frame.center() - dialog.screen()->availableGeometry().center();
    // Frame minus client size is the total thickness of the borders and title bar, and the 1
    // allows for integer centres; a 313x184 frame around a 311x158 client allows 3 by 27.
    const QSize tolerance = frame.size() - client + QSize(1, 1);
    QVERIFY2(
        std::abs(offset.x()) <= tolerance.width() && std::abs(offset.y()) <= tolerance.height(),
        qPrintable(QStringLiteral("off the centre by %1, %2").arg(offset.x()).arg(offset.y())));
  }

 private:
  // Collects the errors that handlers report during a case; cleanup takes them and fails the case
  // if there are any.
  tallyweave::testing::ErrorRecorder errors_;
};

// QTEST_MAIN creates the application and runs the private slots; the .moc include supplies the
// meta-object code for the Q_OBJECT class defined in this .cpp.
QTEST_MAIN(Form2Test)
#include "form2_test.moc"
