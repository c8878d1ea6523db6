/*
 * Tests DecimalSpinBox: its default range, writing values and bounds, the BeginInit/EndInit
 * window, stepping by key, wheel and arrow button, when typed text is committed, reading text in
 * several locales, and how values are shown. Most tests build a Harness and count ValueChanged
 * reports with a QSignalSpy. Data-driven tests pair a _data slot, which fills the rows, with a
 * slot of the same name that fetches one row per run. initTestCase makes the C locale the default,
 * so the expected texts do not depend on the machine. Tests that need another locale switch to it
 * with ScopedDefaultLocale.
 */
#include "platform/decimal_spin_box.h"

#include <QApplication>
#include <QLineEdit>
#include <QLocale>
#include <QObject>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionSpinBox>
#include <QTest>
#include <QWheelEvent>
#include <QWidget>
#include <algorithm>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "tests/support/decimal_test_support.h"
#include "tests/support/qt_test_support.h"

using tallyweave::platform::Decimal;
using tallyweave::platform::DecimalSpinBox;

// Registers Decimal so that it can be a QTest column type and be read back with QFETCH.
Q_DECLARE_METATYPE(Decimal)

using tallyweave::testing::number;
using tallyweave::testing::ScopedDefaultLocale;

namespace {

// A spin box in a window of its own next to a line edit that can take the
// focus from it.
struct Harness {
  QWidget window;
  // Both children are parented to window, so they are destroyed along with it.
  DecimalSpinBox* box = new DecimalSpinBox(&window);
  QLineEdit* other = new QLineEdit(&window);

  // The bounds are written before the value, so the value is checked against the new range. For
  // example, ("1", "10", "3") gives the range [1, 10] with the value 3.
  Harness(const char* minimum, const char* maximum, const char* value) {
    box->setGeometry(0, 0, 120, 24);
    other->setGeometry(0, 40, 120, 24);
    box->setMinimum(number(minimum));
    box->setMaximum(number(maximum));
    box->setValue(number(value));
  }

  // Shows the window and gives the spin box the focus, so that focus
  // changes deliver real focus events.
  bool activate() {
    window.show();
    // Focus events are only delivered to an active window. If the window manager never activates
    // it, this returns false and the caller's QVERIFY fails.
    if (!QTest::qWaitForWindowActive(&window)) {
      return false;
    }
    box->setFocus();
    return box->hasFocus();
  }

  QLineEdit* edit() const { return box->findChild<QLineEdit*>(); }

  void type(const QString& text) {
    // Everything is selected first, so the typed text replaces the shown value instead of being
    // inserted into it.
    box->selectAll();
    QTest::keyClicks(box, text);
  }
};

// Asks the box's style for the rectangle of the up button. Both steps are marked enabled, so the
// rectangle is that of a usable button, and a mouse click at its centre lands on the arrow.
QRect upArrowRect(DecimalSpinBox& box) {
  QStyleOptionSpinBox option;
  option.initFrom(&box);
  option.frame = true;
  option.buttonSymbols = box.buttonSymbols();
  option.subControls = QStyle::SC_SpinBoxUp | QStyle::SC_SpinBoxDown | QStyle::SC_SpinBoxFrame |
                       QStyle::SC_SpinBoxEditField;
  option.stepEnabled = QAbstractSpinBox::StepUpEnabled | QAbstractSpinBox::StepDownEnabled;
  return box.style()->subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxUp, &box);
}

}  // namespace

class DecimalSpinBoxTest : public QObject {
  Q_OBJECT

 private slots:
  // Sets C as the default locale: point for decimals, comma for groups. Every expected text below
  // assumes this unless a test switches locale itself.
  void initTestCase() { QLocale::setDefault(QLocale::c()); }

  void startsAtZeroInItsDefaultRange() {
    DecimalSpinBox box;
    QCOMPARE(box.Value(), Decimal(0));
    QCOMPARE(box.Minimum(), Decimal(0));
    QCOMPARE(box.Maximum(), Decimal(100));
    QCOMPARE(box.findChild<QLineEdit*>()->text(), QStringLiteral("0"));
  }

  // The change is reported once, while the write is still going on, and the
  // handler already reads the new value; the text follows.
  void writingValueReportsOnceInsideTheWrite() {
    Harness harness("0", "100", "3");
    bool writing = false;
    std::vector<std::pair<bool, Decimal>> reports;
    QObject::connect(harness.box, &DecimalSpinBox::ValueChanged, harness.box,
                     [&] { reports.emplace_back(writing, harness.box->Value()); });

    // The flag is true only during setValue, so a report made while the write is still going on
    // records true.
    writing = true;
    harness.box->setValue(Decimal(42));
    writing = false;

    QCOMPARE(reports.size(), std::size_t{1});
    QVERIFY(reports[0].first);
    QCOMPARE(reports[0].second, Decimal(42));
    QCOMPARE(harness.edit()->text(), QStringLiteral("42"));
  }

  void writingTheCurrentValueReportsNothing() {
    Harness harness("0", "100", "3");
    QSignalSpy changes(harness.box, &DecimalSpinBox::ValueChanged);
    // "3.000" has the same value as 3, so writing it is no change and nothing is reported.
    harness.box->setValue(number("3.000"));
    QCOMPARE(changes.count(), 0);
  }

  void writingOutOfRangeIsRefused_data() {
    QTest::addColumn<Decimal>("value");
    QTest::newRow("below the minimum") << number("0.5");
    // This is above 10 only in the 28th decimal place, yet it is still refused, so the range check
    // compares exactly.
    QTest::newRow("above the maximum") << number("10.0000000000000000000000000001");
  }
  void writingOutOfRangeIsRefused() {
    QFETCH(Decimal, value);
    Harness harness("1", "10", "3");
    QSignalSpy changes(harness.box, &DecimalSpinBox::ValueChanged);
    // A refused write throws, leaves the value at 3 and reports nothing.
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, harness.box->setValue(value));
    QCOMPARE(harness.box->Value(), Decimal(3));
    QCOMPARE(changes.count(), 0);
  }

  // Writing a bound moves the other bound when they would cross, then clamps
  // the value, below the minimum first and then above the maximum.
  void writingABoundPullsTheOtherAlongAndClamps_data() {
    QTest::addColumn<bool>("writeMaximum");
    QTest::addColumn<Decimal>("bound");
    QTest::addColumn<Decimal>("minimum");
    QTest::addColumn<Decimal>("maximum");
    QTest::addColumn<Decimal>("value");
    QTest::addColumn<int>("reports");
    // Each row starts from the range [10, 100] with the value 50.
    QTest::newRow("maximum above the value")
        << true << Decimal(60) << Decimal(10) << Decimal(60) << Decimal(50) << 0;
    // With the range [10, 20], the value 50 is clamped down to 20, which is one report.
    QTest::newRow("maximum below the value")
        << true << Decimal(20) << Decimal(10) << Decimal(20) << Decimal(20) << 1;
    // The maximum 5 falls below the minimum 10, so the minimum is pulled down to 5 as well, and 50
    // is clamped to 5.
    QTest::newRow("maximum below the minimum")
        << true << Decimal(5) << Decimal(5) << Decimal(5) << Decimal(5) << 1;
    QTest::newRow("fractional maximum")
        << true << number("20.5") << Decimal(10) << number("20.5") << number("20.5") << 1;
    QTest::newRow("minimum below the value")
        << false << Decimal(40) << Decimal(40) << Decimal(100) << Decimal(50) << 0;
    QTest::newRow("minimum above the value")
        << false << Decimal(70) << Decimal(70) << Decimal(100) << Decimal(70) << 1;
    // The minimum 150 is above the maximum 100, so the maximum is raised to 150, and 50 is clamped
    // up to 150.
    QTest::newRow("minimum above the maximum")
        << false << Decimal(150) << Decimal(150) << Decimal(150) << Decimal(150) << 1;
  }
  void writingABoundPullsTheOtherAlongAndClamps() {
    QFETCH(bool, writeMaximum);
    QFETCH(Decimal, bound);
    QFETCH(Decimal, minimum);
    QFETCH(Decimal, maximum);
    QFETCH(Decimal, value);
    QFETCH(int, reports);
    Harness harness("10", "100", "50");
    QSignalSpy changes(harness.box, &DecimalSpinBox::ValueChanged);

    if (writeMaximum) {
      harness.box->setMaximum(bound);
    } else {
      harness.box->setMinimum(bound);
    }

    QCOMPARE(harness.box->Minimum(), minimum);
    QCOMPARE(harness.box->Maximum(), maximum);
    QCOMPARE(harness.box->Value(), value);
    QCOMPARE(changes.count(), reports);
  }

  // Inside BeginInit/EndInit a value may be written out of range; writing a
  // bound still clamps, and EndInit clamps once more and shows the value.
  void initialisationSkipsTheRangeCheckAndClampsAtTheEnd() {
    DecimalSpinBox box;
    QSignalSpy changes(&box, &DecimalSpinBox::ValueChanged);

    // Trace from the default range [0, 100] with the value 0. Writing 500 is accepted (report 1).
    // The minimum -5 clamps it to the maximum 100 (report 2). Writing -20 is accepted (report 3).
    // EndInit clamps it to -5 (report 4).
    box.BeginInit();
    box.setValue(Decimal(500));
    QCOMPARE(box.Value(), Decimal(500));
    box.setMinimum(Decimal(-5));
    QCOMPARE(box.Value(), Decimal(100));
    box.setValue(Decimal(-20));
    box.EndInit();

    QCOMPARE(box.Value(), Decimal(-5));
    QCOMPARE(changes.count(), 4);
    QCOMPARE(box.findChild<QLineEdit*>()->text(), QStringLiteral("-5"));
    // After EndInit the range check applies again.
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, box.setValue(Decimal(-20)));
  }

  void stepsByOneAndStopsAtTheBounds_data() {
    QTest::addColumn<QString>("start");
    QTest::addColumn<int>("key");
    QTest::addColumn<Decimal>("value");
    QTest::addColumn<int>("reports");
    // Every row uses the range [1, 5].
    QTest::newRow("up inside") << "3" << int{Qt::Key_Up} << Decimal(4) << 1;
    QTest::newRow("down inside") << "3" << int{Qt::Key_Down} << Decimal(2) << 1;
    QTest::newRow("up at the maximum") << "5" << int{Qt::Key_Up} << Decimal(5) << 0;
    QTest::newRow("down at the minimum") << "1" << int{Qt::Key_Down} << Decimal(1) << 0;
    // 4.5 + 1 = 5.5 is above the maximum 5, so the value stops at 5.
    QTest::newRow("up to the maximum") << "4.5" << int{Qt::Key_Up} << Decimal(5) << 1;
    // A step adds exactly 1 and keeps the fraction.
    QTest::newRow("fraction kept") << "2.5" << int{Qt::Key_Up} << number("3.5") << 1;
    // PageUp moves nothing and reports nothing.
    QTest::newRow("page up is no step") << "3" << int{Qt::Key_PageUp} << Decimal(3) << 0;
  }
  void stepsByOneAndStopsAtTheBounds() {
    QFETCH(QString, start);
    QFETCH(int, key);
    QFETCH(Decimal, value);
    QFETCH(int, reports);
    Harness harness("1", "5", start.toLatin1().constData());
    QSignalSpy changes(harness.box, &DecimalSpinBox::ValueChanged);

    QTest::keyClick(harness.box, static_cast<Qt::Key>(key));

    QCOMPARE(harness.box->Value(), value);
    QCOMPARE(changes.count(), reports);
  }

  // One notch of the wheel is one step, with Ctrl held as well.
  void wheelStepsByOne_data() {
    QTest::addColumn<int>("modifiers");
    QTest::newRow("plain") << int{Qt::NoModifier};
    QTest::newRow("Ctrl") << int{Qt::ControlModifier};
  }
  void wheelStepsByOne() {
    QFETCH(int, modifiers);
    Harness harness("0", "100", "50");
    QVERIFY(harness.activate());
    const QPointF centre = QRectF(harness.box->rect()).center();
    // An angle delta of 120 is one notch of the wheel. With Ctrl held, the expected value is still
    // 50 + 1.
    QWheelEvent notch(centre, harness.box->mapToGlobal(centre), QPoint(), QPoint(0, 120),
                      Qt::NoButton, Qt::KeyboardModifiers(modifiers), Qt::NoScrollPhase, false);
    QApplication::sendEvent(harness.box, &notch);
    QCOMPARE(harness.box->Value(), Decimal(51));
  }

  void arrowButtonStepsByOne() {
    Harness harness("1", "5", "4");
    QVERIFY(harness.activate());
    QSignalSpy changes(harness.box, &DecimalSpinBox::ValueChanged);
    const QRect up = upArrowRect(*harness.box);
    QVERIFY(up.isValid());

    // The first click steps 4 to 5, which is one report. The second click at the maximum changes
    // nothing, so the count stays at 1.
    QTest::mouseClick(harness.box, Qt::LeftButton, {}, up.center());
    QCOMPARE(harness.box->Value(), Decimal(5));
    QCOMPARE(changes.count(), 1);

    QTest::mouseClick(harness.box, Qt::LeftButton, {}, up.center());
    QCOMPARE(harness.box->Value(), Decimal(5));
    QCOMPARE(changes.count(), 1);
  }

  // Typed text counts for nothing until one of the four commits, and each
  // of them commits it.
  void typedTextIsCommittedOnlyWhenItShouldBe_data() {
    QTest::addColumn<QString>("commit");
    QTest::addColumn<int>("reportsBeforeRead");
    QTest::addColumn<Decimal>("value");
    QTest::newRow("Enter") << "enter" << 1 << Decimal(7);
    QTest::newRow("keypad Enter") << "keypad enter" << 1 << Decimal(7);
    QTest::newRow("loss of focus") << "focus" << 1 << Decimal(7);
    // The step first commits 7 and then adds 1, which makes two reports and a value of 8.
    QTest::newRow("step up") << "step" << 2 << Decimal(8);
    // No commit action is taken for this row. Reading Value is itself the commit, so its single
    // report comes after the first count.
    QTest::newRow("reading Value") << "read" << 0 << Decimal(7);
  }
  void typedTextIsCommittedOnlyWhenItShouldBe() {
    QFETCH(QString, commit);
    QFETCH(int, reportsBeforeRead);
    QFETCH(Decimal, value);
    Harness harness("0", "100", "3");
    QVERIFY(harness.activate());
    QSignalSpy changes(harness.box, &DecimalSpinBox::ValueChanged);

    harness.type(QStringLiteral("7"));
    QCOMPARE(changes.count(), 0);
    QCOMPARE(harness.edit()->text(), QStringLiteral("7"));

    if (commit == QLatin1String("enter")) {
      QTest::keyClick(harness.box, Qt::Key_Return);
    } else if (commit == QLatin1String("keypad enter")) {
      QTest::keyClick(harness.box, Qt::Key_Enter, Qt::KeypadModifier);
    } else if (commit == QLatin1String("focus")) {
      harness.other->setFocus();
      QVERIFY(!harness.box->hasFocus());
    } else if (commit == QLatin1String("step")) {
      QTest::keyClick(harness.box, Qt::Key_Up);
    }
    // Reading Value commits as well, so the reports are counted first.
    QCOMPARE(changes.count(), reportsBeforeRead);
    QCOMPARE(harness.box->Value(), value);
    // Every row has made at least one report by now, because the read commits 7 if nothing else
    // did.
    QCOMPARE(changes.count(), std::max(reportsBeforeRead, 1));
    QCOMPARE(harness.edit()->text(), DecimalSpinBox::textFromValue(value));
  }

  // Committed text is read, clamped and written; what is not a number leaves
  // the value alone and the text goes back to it.
  void committedTextIsClampedOrIgnored_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<Decimal>("value");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("reports");
    // Every row uses the range [1, 5000] with the value 5.
    QTest::newRow("2.5") << "2.5" << number("2.5") << "2" << 1;
    QTest::newRow("3.5") << "3.5" << number("3.5") << "4" << 1;
    QTest::newRow("blanks and sign") << "  +7 " << Decimal(7) << "7" << 1;
    // In the C locale a comma is a group separator, so "1,234" reads as 1234.
    QTest::newRow("group separator") << "1,234" << Decimal(1234) << "1234" << 1;
    // 0 and -4 are below the minimum 1 and are clamped to 1. Going from 5 to 1 is one report.
    QTest::newRow("zero") << "0" << Decimal(1) << "1" << 1;
    QTest::newRow("negative") << "-4" << Decimal(1) << "1" << 1;
    // This 30-digit number is clamped to 5000.
    QTest::newRow("above the maximum")
        << "123456789012345678901234567890" << Decimal(5000) << "5000" << 1;
    // The same value is not reported, but the text is still rewritten in its shown form, "5".
    QTest::newRow("same value otherwise spelt") << "5.000" << Decimal(5) << "5" << 0;
    QTest::newRow("letters") << "abc" << Decimal(5) << "5" << 0;
    // Text that only begins with a number is refused as a whole.
    QTest::newRow("number and letters") << "12abc" << Decimal(5) << "5" << 0;
    QTest::newRow("two points") << "1.2.3" << Decimal(5) << "5" << 0;
  }
  void committedTextIsClampedOrIgnored() {
    QFETCH(QString, typed);
    QFETCH(Decimal, value);
    QFETCH(QString, shown);
    QFETCH(int, reports);
    Harness harness("1", "5000", "5");
    QSignalSpy changes(harness.box, &DecimalSpinBox::ValueChanged);

    harness.type(typed);
    QTest::keyClick(harness.box, Qt::Key_Return);

    QCOMPARE(changes.count(), reports);
    QCOMPARE(harness.box->Value(), value);
    QCOMPARE(harness.edit()->text(), shown);
  }

  // An emptied box is not a number either.
  void emptiedTextChangesNothing() {
    Harness harness("1", "10", "5");
    QSignalSpy changes(harness.box, &DecimalSpinBox::ValueChanged);
    harness.box->selectAll();
    // Select-all followed by Backspace empties the text. Committing that empty text changes
    // nothing and restores "5".
    QTest::keyClick(harness.box, Qt::Key_Backspace);
    QCOMPARE(harness.edit()->text(), QString());
    QTest::keyClick(harness.box, Qt::Key_Return);
    QCOMPARE(harness.box->Value(), Decimal(5));
    QCOMPARE(changes.count(), 0);
    QCOMPARE(harness.edit()->text(), QStringLiteral("5"));
  }

  // A handler that reads Value while a commit is writing it must see the
  // new value and must not commit the text a second time.
  void handlerReadingValueDuringACommitSeesTheNewValue() {
    Harness harness("0", "100", "3");
    std::vector<Decimal> seen;
    QObject::connect(harness.box, &DecimalSpinBox::ValueChanged, harness.box,
                     [&] { seen.push_back(harness.box->Value()); });
    harness.type(QStringLiteral("250"));
    QTest::keyClick(harness.box, Qt::Key_Return);
    // 250 is clamped to 100. The handler runs once and sees 100, not 250.
    QCOMPARE(seen, std::vector<Decimal>{Decimal(100)});
  }

  // A value written by the program replaces text that the user typed and
  // did not commit.
  void writtenValueReplacesUncommittedText() {
    Harness harness("0", "100", "3");
    harness.type(QStringLiteral("77"));
    // The program's write discards the uncommitted "77". The following Enter commits "9", which
    // already equals the value.
    harness.box->setValue(Decimal(9));
    QCOMPARE(harness.edit()->text(), QStringLiteral("9"));
    QTest::keyClick(harness.box, Qt::Key_Return);
    QCOMPARE(harness.box->Value(), Decimal(9));
  }

  void typingInACommaDecimalLocale() {
    // In German the comma marks decimals and the point marks groups, so "2,5" reads as 2.5 and
    // "1.234" reads as 1234.
    const ScopedDefaultLocale german(QLocale(QLocale::German, QLocale::Germany));
    Harness harness("1", "5000", "5");
    harness.type(QStringLiteral("2,5"));
    QTest::keyClick(harness.box, Qt::Key_Return);
    QCOMPARE(harness.box->Value(), number("2.5"));
    harness.type(QStringLiteral("1.234"));
    QTest::keyClick(harness.box, Qt::Key_Return);
    QCOMPARE(harness.box->Value(), Decimal(1234));
    QCOMPARE(harness.edit()->text(), QStringLiteral("1234"));
  }

  void readsTextInTheLocaleFormat_data() {
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");  // empty: not a number
    const QLocale c = QLocale::c();
    const QLocale german(QLocale::German, QLocale::Germany);
    const QLocale french(QLocale::French, QLocale::France);
    const QLocale swedish(QLocale::Swedish, QLocale::Sweden);
    const QLocale arabic(QLocale::Arabic, QLocale::Egypt);
    QTest::newRow("C point") << c << "2.5"
                             << "2.5";
    QTest::newRow("C blanks") << c << "\t 12 \n"
                              << "12";
    QTest::newRow("C minus") << c << "-4"
                             << "-4";
    QTest::newRow("C plus") << c << "+3"
                            << "3";
    QTest::newRow("C groups") << c << "1,234,567.25"
                              << "1234567.25";
    // Group separators are accepted between digits in the whole part, so "2,5" reads as 25. They
    // are refused at the very start and inside the fraction.
    QTest::newRow("C comma is a group") << c << "2,5"
                                        << "25";
    QTest::newRow("C bare fraction") << c << ".5"
                                     << "0.5";
    QTest::newRow("C group first") << c << ",5"
                                   << "";
    QTest::newRow("C group in fraction") << c << "1.2,5"
                                         << "";
    QTest::newRow("C blank after sign") << c << "- 4"
                                        << "";
    QTest::newRow("C sign after digits") << c << "4-"
                                         << "";
    QTest::newRow("C exponent") << c << "1e3"
                                << "";
    QTest::newRow("C letters") << c << "abc"
                               << "";
    QTest::newRow("C empty") << c << "   "
                             << "";
    QTest::newRow("German comma") << german << "2,5"
                                  << "2.5";
    QTest::newRow("German groups") << german << "1.234,5"
                                   << "1234.5";
    QTest::newRow("German point is a group") << german << "2.5"
                                             << "25";
    // The French group separator is a narrow no-break space, and a typed plain space is accepted
    // in its place.
    QTest::newRow("French narrow space") << french << QStringLiteral("1\u202F234,5") << "1234.5";
    QTest::newRow("French typed space") << french << "1 234"
                                        << "1234";
    // The locale's minus sign and the plain hyphen are both read as a sign.
    QTest::newRow("Swedish minus sign") << swedish << QStringLiteral("\u22123,5") << "-3.5";
    QTest::newRow("Swedish hyphen") << swedish << "-3"
                                    << "-3";
    QTest::newRow("Swedish no-break space") << swedish << QStringLiteral("1\u00A0000") << "1000";
    // This locale's own digits and decimal separator are read as 2.5.
    QTest::newRow("Arabic digits") << arabic << QStringLiteral("\u0662\u066B\u0665") << "2.5";
  }
  void readsTextInTheLocaleFormat() {
    QFETCH(QLocale, locale);
    QFETCH(QString, text);
    QFETCH(QString, expected);
    // parseText takes the locale as an argument, so this test does not touch the default locale.
    const std::optional<Decimal> read = DecimalSpinBox::parseText(text, locale);
    if (expected.isEmpty()) {
      // On failure, the message shows the value that was wrongly read.
      QVERIFY2(!read.has_value(), read ? read->toString().c_str() : "");
    } else {
      QVERIFY(read.has_value());
      QCOMPARE(QString::fromStdString(read->toString()), expected);
    }
  }

  void showsWholeNumbersWithoutGroupSeparators_data() {
    QTest::addColumn<Decimal>("value");
    QTest::addColumn<QString>("shown");
    // Even in the English locale, which groups digits, the shown text has no group separators.
    QTest::newRow("twelve nines") << Decimal(999'999'999'999) << "999999999999";
    QTest::newRow("negative") << Decimal(-1234) << "-1234";
    QTest::newRow("half down to even") << number("2.5") << "2";
    QTest::newRow("half up to even") << number("3.5") << "4";
    // -0.4 rounds to zero and is shown as "0", without a minus sign.
    QTest::newRow("small negative fraction") << number("-0.4") << "0";
  }
  void showsWholeNumbersWithoutGroupSeparators() {
    QFETCH(Decimal, value);
    QFETCH(QString, shown);
    const ScopedDefaultLocale english(QLocale(QLocale::English, QLocale::UnitedStates));
    DecimalSpinBox box;
    // The range is widened first, so that setValue does not throw for these values.
    box.setMinimum(Decimal(-999'999'999'999));
    box.setMaximum(Decimal(999'999'999'999));
    box.setValue(value);
    QCOMPARE(box.findChild<QLineEdit*>()->text(), shown);
  }
};

// QTEST_MAIN creates the QApplication that the widgets need.
QTEST_MAIN(DecimalSpinBoxTest)
#include "decimal_spin_box_test.moc"
