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
  void convertsKeyCodesWithModifiers_data() {
    QTest::addColumn<ShortcutKeys>("shortcut");
    QTest::addColumn<QString>("expected");
    QTest::newRow("Alt+F4 of the exit command") << ShortcutKeys{0x40073} << "Alt+F4";
    QTest::newRow("Ctrl+B of the matrix command") << ShortcutKeys{0x20042} << "Ctrl+B";
    QTest::newRow("named constants") << (keys::kControl | keys::kB) << "Ctrl+B";
    QTest::newRow("all three modifiers")
        << (keys::kControl | keys::kShift | keys::kAlt | 0x5A) << "Ctrl+Alt+Shift+Z";
    QTest::newRow("digit") << ShortcutKeys{0x20030} << "Ctrl+0";
    QTest::newRow("F1") << ShortcutKeys{0x70} << "F1";
    QTest::newRow("F24") << ShortcutKeys{0x87} << "F24";
    QTest::newRow("Delete") << ShortcutKeys{0x1002E} << "Shift+Del";
    QTest::newRow("Enter") << ShortcutKeys{0x0D} << "Return";
    QTest::newRow("arrow") << ShortcutKeys{0x40025} << "Alt+Left";
  }

  void convertsKeyCodesWithModifiers() {
    QFETCH(ShortcutKeys, shortcut);
    QFETCH(QString, expected);
    QCOMPARE(toKeySequence(shortcut).toString(QKeySequence::PortableText), expected);
  }

  void rejectsKeysWithoutEquivalent_data() {
    QTest::addColumn<ShortcutKeys>("shortcut");
    QTest::newRow("no key") << ShortcutKeys{0};
    QTest::newRow("modifier alone") << keys::kControl;
    QTest::newRow("unknown modifier flag") << ShortcutKeys{0x80042};
    QTest::newRow("key code beyond the table") << ShortcutKeys{0x200BA};
    QTest::newRow("lower-case letter code") << ShortcutKeys{0x20062};
  }

  void rejectsKeysWithoutEquivalent() {
    QFETCH(ShortcutKeys, shortcut);
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, toKeySequence(shortcut));
  }
};

QTEST_MAIN(ShortcutKeysTest)
#include "shortcut_keys_test.moc"
