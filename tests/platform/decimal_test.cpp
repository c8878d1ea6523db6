/*
 * Tests Decimal on its own: parsing text into exact digits and a canonical text, refusing what is
 * not a number, comparing by value, exact addition, rounding halves to even, and converting to a
 * 64-bit integer. The number helper builds values from text for these checks. No widgets are
 * involved, so the test runs without a GUI application.
 */
#include "platform/decimal.h"

#include <QObject>
#include <QTest>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "tests/support/decimal_test_support.h"

using tallyweave::platform::Decimal;
using tallyweave::testing::number;

class DecimalTest : public QObject {
  Q_OBJECT

 private slots:
  // Every typed digit is kept, and the canonical text drops only what does
  // not change the number.
  void keepsTypedDigitsExactly_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("canonical");
    QTest::newRow("whole") << "999999999999"
                           << "999999999999";
    QTest::newRow("leading zeros") << "007"
                                   << "7";
    QTest::newRow("trailing fraction zeros") << "2.500"
                                             << "2.5";
    QTest::newRow("small fraction") << "0.05"
                                    << "0.05";
    QTest::newRow("bare fraction") << ".5"
                                   << "0.5";
    QTest::newRow("bare point") << "5."
                                << "5";
    QTest::newRow("plus sign") << "+3"
                               << "3";
    QTest::newRow("negative") << "-0.125"
                              << "-0.125";
    // Negative zero is written as "0".
    QTest::newRow("negative zero") << "-0.00"
                                   << "0";
    // All 40 digits survive, which a double could not hold.
    QTest::newRow("forty digits") << "1234567890.123456789012345678901234567891"
                                  << "1234567890.123456789012345678901234567891";
    QTest::newRow("twenty-four digit whole") << "123456789012345678901234"
                                             << "123456789012345678901234";
  }
  void keepsTypedDigitsExactly() {
    QFETCH(QString, text);
    QFETCH(QString, canonical);
    // parse takes a standard string, so each QString row is converted first.
    const std::optional<Decimal> parsed = Decimal::parse(text.toStdString());
    QVERIFY(parsed.has_value());
    QCOMPARE(QString::fromStdString(parsed->toString()), canonical);
  }

  void refusesWhatIsNotANumber_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << "";
    QTest::newRow("sign only") << "-";
    QTest::newRow("point only") << ".";
    QTest::newRow("letters") << "abc";
    QTest::newRow("two points") << "1.2.3";
    QTest::newRow("two signs") << "+-4";
    QTest::newRow("inner blank") << "1 2";
    QTest::newRow("exponent") << "1e5";
  }
  void refusesWhatIsNotANumber() {
    QFETCH(QString, text);
    QVERIFY(!Decimal::parse(text.toStdString()).has_value());
  }

  void comparesByValueNotBySpelling() {
    QCOMPARE(number("2.50"), number("2.5"));
    QVERIFY(number("2.5") < number("3"));
    QVERIFY(number("-3") < number("-2.5"));
    // A difference in the 31st decimal place is still seen.
    QVERIFY(number("0.1000000000000000000000000000001") > number("0.1"));
    QVERIFY(number("999999999999") > number("999999999998.999999999999999999999999"));
  }

  void addsExactly() {
    QCOMPARE(number("2.5") + Decimal(1), number("3.5"));
    QCOMPARE(number("0.5") + Decimal(-1), number("-0.5"));
    // 0.1 + 0.2 is exactly 0.3, unlike in binary floating point.
    QCOMPARE(number("0.1") + number("0.2"), number("0.3"));
    QCOMPARE(number("999999999999") + Decimal(1), number("1000000000000"));
  }

  void roundsHalvesToEven_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("rounded");
    QTest::newRow("1.5") << "1.5" << qint64{2};
    QTest::newRow("2.5") << "2.5" << qint64{2};
    QTest::newRow("3.5") << "3.5" << qint64{4};
    QTest::newRow("2.4") << "2.4" << qint64{2};
    QTest::newRow("2.6") << "2.6" << qint64{3};
    // Just above the half, the value rounds up even though 2 is even. Just below 3.5, it rounds
    // down to 3.
    QTest::newRow("just above half") << "2.5000000000000000000000000001" << qint64{3};
    QTest::newRow("just below half") << "3.4999999999999999999999999999" << qint64{3};
    QTest::newRow("0.5") << "0.5" << qint64{0};
    // Negative halves also go to the even neighbour: -0.5 becomes 0 and -2.5 becomes -2, while
    // -3.5 becomes -4.
    QTest::newRow("-0.5") << "-0.5" << qint64{0};
    QTest::newRow("-2.5") << "-2.5" << qint64{-2};
    QTest::newRow("-3.5") << "-3.5" << qint64{-4};
    QTest::newRow("-2.6") << "-2.6" << qint64{-3};
    QTest::newRow("whole") << "7" << qint64{7};
  }
  void roundsHalvesToEven() {
    QFETCH(QString, text);
    QFETCH(qint64, rounded);
    const Decimal result = number(text.toStdString().c_str()).roundedHalfToEven();
    // The result is compared as an optional, so a missing conversion also fails the test.
    QCOMPARE(result.toInt64(), std::optional<std::int64_t>(rounded));
  }

  void convertsOnlyWholeNumbersThatFit() {
    QCOMPARE(number("9223372036854775807").toInt64(),
             std::optional<std::int64_t>(9223372036854775807));
    QCOMPARE(number("-9223372036854775808").toInt64(),
             std::optional<std::int64_t>(std::numeric_limits<std::int64_t>::min()));
    // One above the int64 maximum has no conversion, and neither does any fraction.
    QVERIFY(!number("9223372036854775808").toInt64().has_value());
    QVERIFY(!number("2.5").toInt64().has_value());
  }
};

// GUILESS runs the test without creating a QApplication.
QTEST_GUILESS_MAIN(DecimalTest)
#include "decimal_test.moc"
