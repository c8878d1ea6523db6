/*
 * Checks toKeySequence, which turns a ShortcutKeys code into a QKeySequence. Only the codes named
 * Alt+F4 and Ctrl+B convert, both as raw values and as the constants in keys; every other code in
 * the rows throws std::invalid_argument.
 */
#include <QKeySequence>
#include <QTest>
#include <stdexcept>

#include "platform/shortcut_keys.h"

using tallyweave::platform::ShortcutKeys;
using tallyweave::platform::toKeySequence;
namespace keys = tallyweave::platform::keys;

class ShortcutKeysTest : public QObject {
  Q_OBJECT

 private slots:
  void convertsTheTwoShortcuts_data() {
    QTest::addColumn<ShortcutKeys>("shortcut");
    QTest::addColumn<QString>("expected");
    QTest::newRow("Alt+F4 of the exit command") << ShortcutKeys{0x40073} << "Alt+F4";
    QTest::newRow("Ctrl+B of the matrix command") << ShortcutKeys{0x20042} << "Ctrl+B";
    // The named constants must convert the same way as the raw codes in the rows above.
    QTest::newRow("the constant for Alt+F4") << keys::kAltF4 << "Alt+F4";
    QTest::newRow("the constant for Ctrl+B") << keys::kControlB << "Ctrl+B";
  }

  void convertsTheTwoShortcuts() {
    QFETCH(ShortcutKeys, shortcut);
    QFETCH(QString, expected);
    // PortableText gives the same key names on every platform, so the expected strings hold
    // everywhere.
    QCOMPARE(toKeySequence(shortcut).toString(QKeySequence::PortableText), expected);
  }

  // The rows are near misses of the two accepted codes: no key, a key without its modifier,
  // another letter with Control, an extra modifier and mismatched flags.
  void rejectsEveryOtherCode_data() {
    QTest::addColumn<ShortcutKeys>("shortcut");
    QTest::newRow("no key") << ShortcutKeys{0};
    QTest::newRow("F4 without Alt") << ShortcutKeys{0x73};
    QTest::newRow("B without Control") << ShortcutKeys{0x42};
    QTest::newRow("Ctrl+C") << ShortcutKeys{0x20043};
    QTest::newRow("Ctrl+Alt+F4") << ShortcutKeys{0x60073};
    QTest::newRow("modifier flags swapped") << ShortcutKeys{0x20073};
  }

  void rejectsEveryOtherCode() {
    QFETCH(ShortcutKeys, shortcut);
    // Passes only if an exception of type std::invalid_argument escapes the call.
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, toKeySequence(shortcut));
  }
};

QTEST_MAIN(ShortcutKeysTest)
#include "shortcut_keys_test.moc"
