/*
 * Checks TextBox, a QScintilla editor used as a plain text box, whose text must keep its UTF-16
 * code units exactly on every way in and out. The ways in are setText, setTextUtf16, keyboard and
 * context-menu paste, and drops; the ways out are text, textUtf16, readText and readUtf16. A
 * maximum length counted in code units bounds what the user inserts by typing, pasting, dropping,
 * an input method or insert, but it does not bound setText or undo. setText leaves no undo step
 * and shows the start of the text, Enter adds a line end, Tab moves the focus, keys the box has no
 * use for reach the window's shortcuts, and textLength follows every edit. Before each test init
 * shows a window holding box_ and other_, focuses box_ and clears the clipboard.
 */
#include <QAction>
#include <QApplication>
#include <QByteArray>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QInputMethodEvent>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QStringDecoder>
#include <QTest>
#include <memory>
#include <string>

#include "platform/text_box.h"

using tallyweave::platform::TextBox;

namespace {

// Exposes the drop of the box's own selection, which a real drag reaches only
// through a drag started inside the box.
class DroppableTextBox : public TextBox {
 public:
  using TextBox::dropText;
  using TextBox::TextBox;
};

// Each way that text can enter the box. keepsCodeUnitsExactly_data pairs every one of them with
// every exact text.
enum class Route { Set, SetUtf16, PasteKey, PasteShiftInsert, ContextMenuPaste, Drop };

// The code units that other editors change: line ends of every kind, the
// invisible spaces and separators, U+0000, a byte order mark at the start and
// a character outside the Basic Multilingual Plane.
const QList<std::pair<const char*, QString>>& exactTexts() {
  // Static, so the list is built once and shared by the data function and the reused-buffer test.
  // The U+0000 entry is given its length of 3, because fromUtf16 without a size stops at the first
  // zero unit.
  static const QList<std::pair<const char*, QString>> texts{
      {"CR LF", QStringLiteral("alpha, beta\r\ngamma\r\n")},
      {"lone CR", QStringLiteral("alpha\rbeta")},
      {"mixed line ends", QStringLiteral("a\nb\r\nc\rd\n\r")},
      {"no-break space", QStringLiteral("alpha\u00A0beta, \u00A0")},
      {"line separator", QStringLiteral("alpha\u2028beta")},
      {"paragraph separator and next line", QStringLiteral("a\u2029b\u0085c")},
      {"U+0000", QString::fromUtf16(u"a\u0000b", 3)},
      {"byte order mark", QStringLiteral("\uFEFFalpha")},
      {"surrogate pair", QString::fromUtf16(u"key\U0001F600word")},
      {"tab", QStringLiteral("a\tb")},
  };
  return texts;
}

// Delivers a drag from outside the box as Qt does: it enters, moves to the
// position and drops there.
void dropOnto(TextBox& box, const QString& text, const QPoint& position) {
  // The QMimeData lives on the stack, and sendEvent delivers each event at once, so the data
  // outlives all three events. The events go to the viewport, which receives the box's drag and
  // drop events.
  QMimeData mime;
  mime.setText(text);
  const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
  QDragEnterEvent enter(position, actions, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(box.viewport(), &enter);
  QDragMoveEvent move(position, actions, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(box.viewport(), &move);
  QDropEvent drop(QPointF(position), actions, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(box.viewport(), &drop);
}

QMenu* openContextMenu(TextBox& box) {
  // Uses the Keyboard reason with a point inside the box. The test relies on the box opening its
  // menu as a child without blocking, since it finds and closes that menu after sendEvent has
  // returned.
  QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(5, 5), box.mapToGlobal(QPoint(5, 5)));
  QApplication::sendEvent(&box, &event);
  return box.findChild<QMenu*>();
}

// The comparison includes the ampersand of the mnemonic. It returns nullptr when no entry matches,
// which callers check.
QAction* findAction(const QMenu& menu, const QString& text) {
  for (QAction* action : menu.actions()) {
    if (action->text() == text) {
      return action;
    }
  }
  return nullptr;
}

// A buffer of the kind that TextBox::readText fills: it keeps its memory when
// it shrinks and leaves new room unwritten, here marked so that a unit the
// read should have written but did not shows.
class ReusedBuffer {
 public:
  // Grows, filling with '#', only when asked for more than it holds; otherwise it just sets size_.
  // So after a 10-unit read, a 3-unit read still leaves the old units 3 to 9 stored behind size_.
  void resizeForOverwrite(std::size_t size) {
    if (size > units_.size()) {
      units_.resize(size, u'#');
    }
    size_ = size;
  }
  char16_t* data() { return units_.data(); }
  std::size_t size() const { return size_; }
  // Built from the raw units and size_, so a leading byte order mark and U+0000 are kept.
  QString text() const {
    return QString(reinterpret_cast<const QChar*>(units_.data()), static_cast<qsizetype>(size_));
  }

 private:
  std::u16string units_;
  std::size_t size_ = 0;
};

}  // namespace

// Lets QFETCH take a Route from a data column.
Q_DECLARE_METATYPE(Route)

class TextBoxTest : public QObject {
  Q_OBJECT

 private slots:
  // window_ is the parent of both boxes, so the reset in cleanup deletes them too. The window must
  // be active for the key events and focus changes that the tests use.
  void init() {
    window_ = std::make_unique<QWidget>();
    auto* layout = new QHBoxLayout(window_.get());
    box_ = new DroppableTextBox(window_.get());
    other_ = new TextBox(window_.get());
    layout->addWidget(box_);
    layout->addWidget(other_);
    window_->resize(600, 300);
    window_->show();
    window_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    box_->setFocus();
    QTRY_VERIFY(box_->hasFocus());
    // A paste must not pick up text that an earlier test left on the clipboard.
    QApplication::clipboard()->clear();
  }

  void cleanup() { window_.reset(); }

  // Ten texts times six routes give sixty rows, each named "text, route".
  void keepsCodeUnitsExactly_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<Route>("route");
    const std::pair<const char*, Route> routes[] = {
        {"set", Route::Set},
        {"set UTF-16", Route::SetUtf16},
        {"Ctrl+V", Route::PasteKey},
        {"Shift+Insert", Route::PasteShiftInsert},
        {"context menu", Route::ContextMenuPaste},
        {"drop", Route::Drop},
    };
    for (const auto& [textName, text] : exactTexts()) {
      for (const auto& [routeName, route] : routes) {
        QTest::addRow("%s, %s", textName, routeName) << text << route;
      }
    }
  }

  void keepsCodeUnitsExactly() {
    QFETCH(QString, text);
    QFETCH(Route, route);
    switch (route) {
      case Route::Set:
        box_->setText(text);
        break;
      case Route::SetUtf16:
        // QChar and char16_t are both single UTF-16 units, so the view covers the QString's units
        // one to one.
        box_->setTextUtf16(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()),
                                               static_cast<std::size_t>(text.size())));
        break;
      case Route::PasteKey:
        QApplication::clipboard()->setText(text);
        QTest::keyClick(box_, Qt::Key_V, Qt::ControlModifier);
        break;
      case Route::PasteShiftInsert:
        QApplication::clipboard()->setText(text);
        QTest::keyClick(box_, Qt::Key_Insert, Qt::ShiftModifier);
        break;
      case Route::ContextMenuPaste: {
        QApplication::clipboard()->setText(text);
        QMenu* menu = openContextMenu(*box_);
        // QVERIFY returns from the test function on failure, so a missing menu or entry is never
        // used.
        QVERIFY(menu != nullptr);
        QAction* paste = findAction(*menu, QStringLiteral("&Paste"));
        QVERIFY(paste != nullptr);
        QVERIFY(paste->isEnabled());
        paste->trigger();
        menu->close();
        break;
      }
      case Route::Drop:
        dropOnto(*box_, text, QPoint(10, 10));
        break;
    }
    // All three readers must agree with the input. textLength counts UTF-16 units, so a surrogate
    // pair counts as two.
    QCOMPARE(box_->text(), text);
    // QString::fromStdU16String would drop a leading byte order mark; the
    // QChar constructor takes the code units as they are.
    const std::u16string utf16 = box_->textUtf16();
    QCOMPARE(QString(reinterpret_cast<const QChar*>(utf16.data()), std::ssize(utf16)), text);
    QCOMPARE(box_->textLength(), text.size());
  }

  void pastedTextReplacesTheSelectionInOneUndoStep() {
    box_->setText(QStringLiteral("one two three"));
    box_->setSelection(0, 4, 0, 7);
    QApplication::clipboard()->setText(QStringLiteral("2\r\n2"));
    QTest::keyClick(box_, Qt::Key_V, Qt::ControlModifier);
    // The pasted CR LF stays as it is.
    QCOMPARE(box_->text(), QStringLiteral("one 2\r\n2 three"));
    QTest::keyClick(box_, Qt::Key_Z, Qt::ControlModifier);
    // One Ctrl+Z brings back both the removed selection and the pasted text, so they form one undo
    // step.
    QCOMPARE(box_->text(), QStringLiteral("one two three"));
  }

  // Copying everything and pasting it at the end must give the text twice, with CR LF, the lone CR
  // and the no-break space unchanged.
  void copyAndPasteKeepLineEnds() {
    const QString text = QStringLiteral("a\r\nb\rc\u00A0");
    box_->setText(text);
    QTest::keyClick(box_, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(box_, Qt::Key_C, Qt::ControlModifier);
    QTest::keyClick(box_, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(box_, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(box_->text(), text + text);
  }

  // The room left is maxLength minus the length outside the selection. A paste is cut to that room
  // and never splits a surrogate pair.
  void maximumLengthBoundsPaste_data() {
    QTest::addColumn<QString>("initial");
    QTest::addColumn<bool>("selectAll");
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<qint64>("maxLength");
    QTest::addColumn<QString>("expected");
    QTest::newRow("fits") << "" << false << "abc" << qint64{5} << "abc";
    // "ab" with a maximum of 4 leaves 2 units, so only "cd" of "cdef" goes in.
    QTest::newRow("cut to the room left") << "ab" << false << "cdef" << qint64{4} << "abcd";
    QTest::newRow("selection makes room") << "abcd" << true << "xyz" << qint64{4} << "xyz";
    QTest::newRow("full: nothing pasted") << "abcd" << false << "x" << qint64{4} << "abcd";
    // A room of 3 takes "a" and both units of CR LF.
    QTest::newRow("CR LF counts as two") << "" << false << "a\r\nb" << qint64{3} << "a\r\n";
    // "ab" with a maximum of 4 leaves 2 units. "c" takes one, and the pair would need two more, so
    // the whole pair stays out.
    QTest::newRow("surrogate pair not split")
        << "ab" << false << QString::fromUtf16(u"c\U0001F600") << qint64{4} << "abc";
    // "a" with a maximum of 3 leaves 2 units, exactly the pair, and "b" is left out.
    QTest::newRow("surrogate pair counts as two")
        << "a" << false << QString::fromUtf16(u"\U0001F600b") << qint64{3}
        << QString::fromUtf16(u"a\U0001F600");
  }

  void maximumLengthBoundsPaste() {
    QFETCH(QString, initial);
    QFETCH(bool, selectAll);
    QFETCH(QString, pasted);
    QFETCH(qint64, maxLength);
    QFETCH(QString, expected);
    box_->setText(initial);
    box_->setMaxLength(maxLength);
    // Select-all makes the whole text the selection to replace; otherwise the caret goes to the
    // end.
    if (selectAll) {
      QTest::keyClick(box_, Qt::Key_A, Qt::ControlModifier);
    } else {
      QTest::keyClick(box_, Qt::Key_End, Qt::ControlModifier);
    }
    QApplication::clipboard()->setText(pasted);
    QTest::keyClick(box_, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(box_->text(), expected);
  }

  void maximumLengthBoundsTypingDropAndInputMethod() {
    box_->setMaxLength(4);
    QTest::keyClicks(box_, QStringLiteral("abcde"));
    // The fifth character finds no room.
    QCOMPARE(box_->text(), QStringLiteral("abcd"));
    QTest::keyClick(box_, Qt::Key_Return);
    // Return adds nothing to the full box.
    QCOMPARE(box_->text(), QStringLiteral("abcd"));

    QTest::keyClick(box_, Qt::Key_Backspace);
    QTest::keyClick(box_, Qt::Key_Backspace);
    // After two backspaces, "ab" leaves 2 units of room, so only "xy" of the dropped text goes in.
    dropOnto(*box_, QStringLiteral("xyz"), QPoint(200, 10));
    QCOMPARE(box_->text(), QStringLiteral("abxy"));

    QTest::keyClick(box_, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(box_, Qt::Key_Backspace);
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("123"));
    QApplication::sendEvent(box_, &commit);
    // One backspace leaves "abx" and one unit of room, so the committed "123" is cut to "1".
    QCOMPARE(box_->text(), QStringLiteral("abx1"));
  }

  // insert is also cut to the room left, which here is none.
  void otherInsertionsAreBoundedToo() {
    box_->setMaxLength(4);
    box_->setText(QStringLiteral("abcd"));
    box_->insert(QStringLiteral("x"));
    QCOMPARE(box_->text(), QStringLiteral("abcd"));
  }

  // An input method shows its unfinished text inside the box and takes it out
  // again; when the box is full, taking it out must not remove the user's text.
  void composingInAFullBoxLosesNothing() {
    box_->setMaxLength(4);
    box_->setText(QStringLiteral("abcd"));
    QTest::keyClick(box_, Qt::Key_End, Qt::ControlModifier);
    QInputMethodEvent composing(QStringLiteral("x"), {});
    QApplication::sendEvent(box_, &composing);
    QInputMethodEvent cancelled(QString(), {});
    QApplication::sendEvent(box_, &cancelled);
    QCOMPARE(box_->text(), QStringLiteral("abcd"));
    // A commit into the full box is refused like any other insertion.
    QInputMethodEvent committed;
    committed.setCommitString(QStringLiteral("y"));
    QApplication::sendEvent(box_, &committed);
    QCOMPARE(box_->text(), QStringLiteral("abcd"));
  }

  // setText may exceed the maximum: here 17 units against 3.
  void settingTextIsNotBoundedByMaximumLength() {
    box_->setMaxLength(3);
    box_->setText(QStringLiteral("longer than three"));
    QCOMPARE(box_->text(), QStringLiteral("longer than three"));
    // Typing into an over-long box adds nothing.
    QTest::keyClick(box_, Qt::Key_X);
    QCOMPARE(box_->text(), QStringLiteral("longer than three"));
    // Undo brings back what the user removed, even beyond the maximum.
    QTest::keyClick(box_, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(box_, Qt::Key_Backspace);
    QCOMPARE(box_->text(), QStringLiteral("longer than thre"));
    QTest::keyClick(box_, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(box_->text(), QStringLiteral("longer than three"));
  }

  void settingTextLeavesNoUndoStep() {
    box_->setText(QStringLiteral("old"));
    QTest::keyClick(box_, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(box_, QStringLiteral("er"));
    // Typing "er" made an undo step.
    QVERIFY(box_->isUndoAvailable());
    box_->setText(QStringLiteral("new"));
    QVERIFY(!box_->isUndoAvailable());
    QTest::keyClick(box_, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(box_->text(), QStringLiteral("new"));
    int line = -1;
    int index = -1;
    box_->getCursorPosition(&line, &index);
    QCOMPARE(line, 0);
    QCOMPARE(index, 0);
  }

  void settingTextShowsItsStart() {
    // Each line is "wide " 2000 times plus CR LF, 10002 units, wide enough to scroll sideways; 300
    // such lines also scroll down.
    const QString longLine = QStringLiteral("wide ").repeated(2000) + QStringLiteral("\r\n");
    box_->setText(longLine.repeated(300));
    // The end of the last long line: scrolled down and to the right.
    QTest::keyClick(box_, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(box_, Qt::Key_Up);
    QTest::keyClick(box_, Qt::Key_End);
    // QTRY waits for the scrolling that the key presses cause.
    QTRY_VERIFY(box_->firstVisibleLine() > 0);
    QVERIFY(box_->SendScintilla(QsciScintillaBase::SCI_GETXOFFSET) > 0);
    // A different text of 200 lines, still long enough to need scrolling both ways.
    box_->setText(longLine.repeated(200));
    // Checked without waiting, so setText must show the start before it returns.
    QCOMPARE(box_->firstVisibleLine(), 0);
    QCOMPARE(box_->SendScintilla(QsciScintillaBase::SCI_GETXOFFSET), 0L);
    int line = -1;
    int index = -1;
    box_->getCursorPosition(&line, &index);
    QCOMPARE(line, 0);
    QCOMPARE(index, 0);
  }

  void enterStartsANewLineAndTabMovesTheFocus() {
    QTest::keyClicks(box_, QStringLiteral("ab"));
    QTest::keyClick(box_, Qt::Key_Return);
    QTest::keyClicks(box_, QStringLiteral("c"));
    // A typed Return inserts a lone LF, unlike a pasted CR LF, which is kept as it is.
    QCOMPARE(box_->text(), QStringLiteral("ab\nc"));

    // Tab moves the focus instead of inserting a tab.
    QTest::keyClick(box_, Qt::Key_Tab);
    QTRY_VERIFY(other_->hasFocus());
    QCOMPARE(box_->text(), QStringLiteral("ab\nc"));
    QTest::keyClick(other_, Qt::Key_Backtab, Qt::ShiftModifier);
    QTRY_VERIFY(box_->hasFocus());
    // Backtab from other_ returns the focus without typing anything into other_.
    QCOMPARE(other_->text(), QString());
  }

  void ctrlASelectsEverything() {
    box_->setText(QStringLiteral("a\r\nb"));
    QTest::keyClick(box_, Qt::Key_A, Qt::ControlModifier);
    // selectedText returns the CR LF as stored.
    QCOMPARE(box_->selectedText(), QStringLiteral("a\r\nb"));
  }

  // Keys that a plain text box leaves alone reach the window's shortcuts, and
  // QScintilla's editor commands on them (line transpose, case change and the
  // like) no longer change the text.
  void leavesOtherKeysToTheWindow_data() {
    QTest::addColumn<QKeyCombination>("keys");
    QTest::newRow("Ctrl+B") << QKeyCombination(Qt::ControlModifier, Qt::Key_B);
    QTest::newRow("Alt+F4") << QKeyCombination(Qt::AltModifier, Qt::Key_F4);
    QTest::newRow("Ctrl+D duplicate") << QKeyCombination(Qt::ControlModifier, Qt::Key_D);
    QTest::newRow("Ctrl+L line cut") << QKeyCombination(Qt::ControlModifier, Qt::Key_L);
    QTest::newRow("Ctrl+T transpose") << QKeyCombination(Qt::ControlModifier, Qt::Key_T);
    QTest::newRow("Ctrl+U lower case") << QKeyCombination(Qt::ControlModifier, Qt::Key_U);
    QTest::newRow("Ctrl+Shift+U upper case")
        << QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_U);
    QTest::newRow("Escape") << QKeyCombination(Qt::NoModifier, Qt::Key_Escape);
  }

  void leavesOtherKeysToTheWindow() {
    QFETCH(QKeyCombination, keys);
    // Added to the window with the default window-shortcut context, so it fires while the focus is
    // in the box.
    QAction shortcut(window_.get());
    shortcut.setShortcut(QKeySequence(keys));
    window_->addAction(&shortcut);
    QSignalSpy triggered(&shortcut, &QAction::triggered);
    const QString text = QStringLiteral("First Line\nsecond line");
    box_->setText(text);
    // Selects "First", giving the case and cut commands something to change if they ran.
    box_->setSelection(0, 0, 0, 5);
    QTest::keyClick(box_, keys.key(), keys.keyboardModifiers());
    // Exactly one trigger: the box neither swallowed the key nor let it fire twice.
    QCOMPARE(triggered.count(), 1);
    QCOMPARE(box_->text(), text);
  }

  void textLengthFollowsEveryEdit() {
    box_->setText(QString::fromUtf16(u"\U0001F600\u00E9\r\n"));
    // The pair counts 2, é counts 1 and CR LF counts 2, giving 5 units.
    QCOMPARE(box_->textLength(), 5);
    QTest::keyClick(box_, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(box_, QStringLiteral("xyz"));
    // Three typed letters bring it to 8.
    QCOMPARE(box_->textLength(), 8);
    // Characters of two, three and four bytes, inserted and taken out again.
    QApplication::clipboard()->setText(QString::fromUtf16(u"\u00E9\u6F22\U0001F600"));
    QTest::keyClick(box_, Qt::Key_V, Qt::ControlModifier);
    // The paste adds 1 + 1 + 2 units, giving 12, and Ctrl+Z takes all 4 back out.
    QCOMPARE(box_->textLength(), 12);
    QTest::keyClick(box_, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(box_->textLength(), 8);
    QTest::keyClick(box_, Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClick(box_, Qt::Key_Delete);
    // Delete at the start removes both units of the surrogate pair, leaving 6.
    QCOMPARE(box_->text(), QString::fromUtf16(u"\u00E9\r\nxyz"));
    QCOMPARE(box_->textLength(), 6);
    QTest::keyClick(box_, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(box_->textLength(), 8);
    QTest::keyClick(box_, Qt::Key_Y, Qt::ControlModifier);
    // Ctrl+Y redoes the deletion, and the count must still match text().
    QCOMPARE(box_->textLength(), box_->text().size());
  }

  void movingTheOwnSelectionIsOneUndoStep() {
    const QString text = QStringLiteral("ab\r\ncd");
    box_->setText(text);
    box_->setSelection(0, 0, 1, 0);  // "ab\r\n"
    // Position 6 is the end of the 6-unit text. With move set, the selection leaves its place,
    // lands at the end and stays selected, and one Ctrl+Z undoes both halves.
    box_->dropText(box_->selectedText(), 6, true);
    QCOMPARE(box_->text(), QStringLiteral("cdab\r\n"));
    QCOMPARE(box_->selectedText(), QStringLiteral("ab\r\n"));
    QTest::keyClick(box_, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(box_->text(), text);
  }

  void droppingOntoTheOwnSelectionChangesNothing() {
    const QString text = QStringLiteral("abcdef");
    box_->setText(text);
    box_->setSelection(0, 1, 0, 4);
    // The selection is "bcd", units 1 to 4, and a move onto position 2, inside it, leaves the text
    // as it was.
    box_->dropText(box_->selectedText(), 2, true);
    QCOMPARE(box_->text(), text);
  }

  void largeTextsCrossBothWays() {
    std::u16string text;
    // Each line is 22 units: "keyword " 8, a letter 1, ", " 2, "élève" 5, ", " 2, the pair 2 and
    // CR LF 2. 20000 lines give 440000 units.
    for (int line = 0; line < 20000; ++line) {
      text += u"keyword " + std::u16string(1, static_cast<char16_t>(u'a' + line % 26)) +
              u", \u00E9l\u00E8ve, \U0001F600\r\n";
    }
    box_->setTextUtf16(text);
    QVERIFY(box_->textUtf16() == text);
    // The count must match the whole UTF-16 length.
    QCOMPARE(box_->textLength(), static_cast<qint64>(text.size()));
  }

  // Each piece is repeated 30000 times below: characters of one to four UTF-8 bytes, surrogate
  // pairs and repeated byte order marks.
  void nonAsciiTextsCrossBothWays_data() {
    QTest::addColumn<QString>("piece");
    QTest::newRow("Chinese") << QStringLiteral("\u6F22\u5B57\u306E\u30C6\u30AD\u30B9\u30C8, ");
    QTest::newRow("surrogate pairs") << QString::fromUtf16(u"\U0001F600\U00020BB7\U0001F9E1");
    QTest::newRow("byte order marks") << QStringLiteral("\uFEFF\uFEFFa");
    QTest::newRow("one, two, three and four bytes")
        << QString::fromUtf16(u"a\u00E9\u6F22\U0001F600, ");
  }

  void nonAsciiTextsCrossBothWays() {
    // Texts of many thousand characters of every UTF-8 length, so that the
    // blocks in which the text is read back end next to each kind of
    // character; a byte order mark first, which must stay.
    QFETCH(QString, piece);
    const QString text = QChar(0xFEFF) + piece.repeated(30000);
    box_->setText(text);
    // textLength counts the leading byte order mark as one unit.
    QCOMPARE(box_->textLength(), text.size());
    QCOMPARE(box_->text(), text);
    const std::u16string utf16 = box_->textUtf16();
    QCOMPARE(QString(reinterpret_cast<const QChar*>(utf16.data()), std::ssize(utf16)), text);
  }

  void readingIntoAReusedBufferKeepsCodeUnitsExactly() {
    // One buffer for every read, the longest text first, so that each later
    // read lands on what an earlier one left behind.
    ReusedBuffer buffer;
    // The long text, 16 units repeated 5000 times, is 80000 units long. Every later text is
    // shorter, so it lands on what this one left behind.
    QList<std::pair<const char*, QString>> texts{
        {"long", QStringLiteral("keyword, \u00E9l\u00E8ve\r\n").repeated(5000)}};
    texts += exactTexts();
    // The empty text comes last and must leave size 0 over 80000 old units.
    texts += {"empty", QString()};
    for (const auto& [name, text] : texts) {
      box_->setText(text);
      box_->readText(buffer);
      // QVERIFY2 names the text that failed.
      QVERIFY2(buffer.text() == text, name);
    }
  }

  void readingUnitByUnitStopsAtTheRoomGiven() {
    const QString text = QString::fromUtf16(u"key\U0001F600word, \u6F22");
    box_->setText(text);
    // The room is the text's 12 units plus 4 more, all marked.
    std::u16string room(static_cast<std::size_t>(text.size()) + 4, u'#');
    // The text is 3 + 2 + 6 + 1 = 12 units, so a room of 11 is one short and the read reports -1.
    QCOMPARE(box_->readUtf16(room.data(), text.size() - 1), qsizetype{-1});
    // Index 11 and the four spare units stay marked, so nothing was written at or past the room
    // given.
    QCOMPARE(room.substr(static_cast<std::size_t>(text.size() - 1)), u"#####");
    // With room for exactly 12 units, the read returns 12 and fills that room.
    QCOMPARE(box_->readUtf16(room.data(), text.size()), text.size());
    QCOMPARE(QString::fromUtf16(room.data(), text.size()), text);
  }

  // Rows of bytes that are not valid UTF-8, each row named by its kind.
  void bytesThatAreNotUtf8AreReadInFull_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("cut characters") << QByteArray("a\xE4\xB8, b\xF0\x9F\x98");
    QTest::newRow("stray bytes") << QByteArray("\xFF\xFE\x80\x80 c\xC3");
    QTest::newRow("encoded surrogate") << QByteArray("d\xED\xA0\x80\xED\xB0\x80");
    QTest::newRow("overlong") << QByteArray("\xC0\xAF\xE0\x80\xAF");
  }

  void bytesThatAreNotUtf8AreReadInFull() {
    // No edit of the box writes bytes that are not UTF-8, and Scintilla may
    // count them otherwise than the decoder. Were they there, they are read
    // back as the decoder makes them, and nothing else is lost.
    QFETCH(QByteArray, bytes);
    // Valid text around the bytes shows that nothing beside them is lost.
    const QByteArray text = QByteArray("keyword, ") + bytes + QByteArray(", end");
    // SCI_APPENDTEXT takes a byte count and the raw bytes, so the bytes enter the document without
    // going through the box's own setters.
    box_->SendScintilla(QsciScintillaBase::SCI_APPENDTEXT, static_cast<uintptr_t>(text.size()),
                        text.constData());
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    // The expected text is what Qt's UTF-8 decoder makes of the whole byte text in one call.
    const QString expected = decoder.decode(text);
    // text, textUtf16 and readText must all give that same decoded text.
    QCOMPARE(box_->text(), expected);
    const std::u16string utf16 = box_->textUtf16();
    QCOMPARE(QString(reinterpret_cast<const QChar*>(utf16.data()), std::ssize(utf16)), expected);
    ReusedBuffer buffer;
    box_->readText(buffer);
    QCOMPARE(buffer.text(), expected);
  }

 private:
  std::unique_ptr<QWidget> window_;
  // Typed as the subclass so that tests can reach dropText.
  DroppableTextBox* box_ = nullptr;
  TextBox* other_ = nullptr;
};

QTEST_MAIN(TextBoxTest)
#include "text_box_test.moc"
