#include "platform/text_box.h"

#include <Qsci/qscicommand.h>
#include <Qsci/qscicommandset.h>

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDragLeaveEvent>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPalette>
#include <QStringDecoder>
#include <QStringEncoder>
#include <algorithm>
#include <array>
#include <memory>
#include <new>

#include "platform/handler_guard.h"

namespace tallyweave::platform {
namespace {

using Base = QsciScintillaBase;

// The editing keys of a plain text box. Every other command that QScintilla
// binds by default (line transpose, case change, zoom, rectangular selection,
// overtype and the like) is unbound: those keys would change the text in ways
// a text box does not, and a bound key is claimed from the window's shortcuts.
// Paste is handled by TextBox itself, Tab and Shift+Tab move the focus.
constexpr std::array kPlainTextCommands{
    QsciCommand::LineDown,       QsciCommand::LineDownExtend,
    QsciCommand::LineUp,         QsciCommand::LineUpExtend,
    QsciCommand::CharLeft,       QsciCommand::CharLeftExtend,
    QsciCommand::CharRight,      QsciCommand::CharRightExtend,
    QsciCommand::WordLeft,       QsciCommand::WordLeftExtend,
    QsciCommand::WordRight,      QsciCommand::WordRightExtend,
    QsciCommand::Home,           QsciCommand::HomeExtend,
    QsciCommand::LineEnd,        QsciCommand::LineEndExtend,
    QsciCommand::DocumentStart,  QsciCommand::DocumentStartExtend,
    QsciCommand::DocumentEnd,    QsciCommand::DocumentEndExtend,
    QsciCommand::PageUp,         QsciCommand::PageUpExtend,
    QsciCommand::PageDown,       QsciCommand::PageDownExtend,
    QsciCommand::Delete,         QsciCommand::DeleteBack,
    QsciCommand::DeleteWordLeft, QsciCommand::DeleteWordRight,
    QsciCommand::SelectAll,      QsciCommand::SelectionCut,
    QsciCommand::SelectionCopy,  QsciCommand::Newline,
    QsciCommand::Undo,           QsciCommand::Redo,
};

bool isPlainTextCommand(QsciCommand::Command command) {
  return std::find(kPlainTextCommands.begin(), kPlainTextCommands.end(), command) !=
         kPlainTextCommands.end();
}

// Cuts text to at most `room` code units without splitting a surrogate pair.
void shortenTo(QString& text, qint64 room) {
  if (text.size() <= room) {
    return;
  }
  text.truncate(static_cast<qsizetype>(std::max<qint64>(room, 0)));
  if (!text.isEmpty() && text.back().isHighSurrogate()) {
    text.chop(1);
  }
}

// QString::fromUtf8 drops a byte order mark at the start of the text; the
// decoder is told to keep it like any other character. It keeps no state
// between calls, as every block that it is given ends on a character boundary.
constexpr QStringConverter::Flags kDecoderFlags =
    QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom;

// The text is decoded a block at a time, so that the result can be sized by
// the length in UTF-16 code units (which Scintilla keeps) rather than by the
// byte count, which is up to three times larger for non-Latin scripts.
constexpr qsizetype kDecodeBlockBytes = 64 * 1024;

// The end of the block that starts at `start`: at most kDecodeBlockBytes on,
// moved back over at most three continuation bytes so that no character is
// cut in two.
qsizetype blockEnd(QByteArrayView bytes, qsizetype start) {
  qsizetype end = std::min(start + kDecodeBlockBytes, bytes.size());
  for (int step = 0;
       step < 3 && end < bytes.size() && (static_cast<uchar>(bytes[end]) & 0xC0) == 0x80; ++step) {
    --end;
  }
  return end;
}

// Decodes `bytes` into `out`, which has room for `room` code units. Returns
// the number of code units written, or -1 when the text needs more room, in
// which case nothing past `out + room` has been written.
qsizetype decodeInBlocks(QByteArrayView bytes, QChar* out, qsizetype room) {
  QStringDecoder decoder(QStringConverter::Utf8, kDecoderFlags);
  std::unique_ptr<QChar[]> spare;
  qsizetype written = 0;
  for (qsizetype start = 0; start < bytes.size();) {
    const qsizetype end = blockEnd(bytes, start);
    const QByteArrayView block = bytes.sliced(start, end - start);
    start = end;
    // Most blocks decode straight into `out`. Only near its end, where the
    // room left is less than the most that a block can decode to, a block
    // goes through a buffer of its own and is copied if it fits.
    if (decoder.requiredSpace(block.size()) <= room - written) {
      written = decoder.appendToBuffer(out + written, block) - out;
      continue;
    }
    if (!spare) {
      spare = std::make_unique_for_overwrite<QChar[]>(static_cast<std::size_t>(
          decoder.requiredSpace(std::min(kDecodeBlockBytes, bytes.size()))));
    }
    const qsizetype count = decoder.appendToBuffer(spare.get(), block) - spare.get();
    if (count > room - written) {
      return -1;
    }
    std::copy_n(spare.get(), count, out + written);
    written += count;
  }
  return written;
}

// The whole text as QString or std::u16string, sized by `length`, the number
// of code units that Scintilla counts in it.
template <typename Text>
Text decodeText(QByteArrayView bytes, qint64 length) {
  using Size = typename Text::size_type;
  Text text;
  text.resize(static_cast<Size>(length));
  qsizetype decoded = decodeInBlocks(bytes, reinterpret_cast<QChar*>(text.data()),
                                     static_cast<qsizetype>(text.size()));
  if (decoded < 0) {
    // Scintilla counts a byte that is not part of a UTF-8 character as one
    // code unit, where the decoder may make a different number of replacement
    // characters of it. No edit of the box writes such bytes; were they there
    // all the same, the text is decoded again into a buffer of the size that
    // the decoder asks for, so that nothing is lost.
    QStringDecoder decoder(QStringConverter::Utf8, kDecoderFlags);
    text.resize(static_cast<Size>(decoder.requiredSpace(bytes.size())));
    auto* const out = reinterpret_cast<QChar*>(text.data());
    decoded = decoder.appendToBuffer(out, bytes) - out;
  }
  text.resize(static_cast<Size>(decoded));
  return text;
}

}  // namespace

TextBox::TextBox(QWidget* parent) : QsciScintilla(parent) {
  configure();
  bindPlainTextKeys();
  connect(this, &QsciScintillaBase::SCN_MODIFIED, this,
          guarded([this](int, int modificationType, const char*, int length, int, int, int, int,
                         int, int) { refuseOversizedInsertion(modificationType, length); }));
}

TextBox::~TextBox() = default;

void TextBox::configure() {
  setUtf8(true);
  // No lexer: the whole text keeps the default style, and Scintilla does not
  // ask for styling of what it shows.
  send(Base::SCI_SETLEXER, Base::SCLEX_NULL);
  setFont(QApplication::font(this));
  const QPalette colours = palette();
  setPaper(colours.color(QPalette::Base));
  setColor(colours.color(QPalette::Text));
  setCaretForegroundColor(colours.color(QPalette::Text));
  setSelectionBackgroundColor(colours.color(QPalette::Highlight));
  setSelectionForegroundColor(colours.color(QPalette::HighlightedText));
  for (int margin = 0; margin < 5; ++margin) {
    setMarginWidth(margin, 0);
  }
  setWrapMode(QsciScintilla::WrapNone);
  // The horizontal range follows the longest line shown so far instead of
  // Scintilla's fixed 2000 pixels.
  send(Base::SCI_SETHSCROLLBAR, 1);
  send(Base::SCI_SETSCROLLWIDTH, 1);
  send(Base::SCI_SETSCROLLWIDTHTRACKING, 1);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // Scintilla keeps the UTF-16 offset of every line start, so the length in
  // UTF-16 code units that the maximum length is checked against costs no
  // scan of the whole text.
  send(Base::SCI_ALLOCATELINECHARACTERINDEX, Base::SC_LINECHARACTERINDEX_UTF16);
}

void TextBox::bindPlainTextKeys() {
  QsciCommandSet* commands = standardCommands();
  for (QsciCommand* command : commands->commands()) {
    if (!isPlainTextCommand(command->command())) {
      command->setKey(0);
      command->setAlternateKey(0);
    }
  }
  // Home goes to the start of the line, as in a text box, not to its first
  // non-blank character.
  commands->find(QsciCommand::Home)->setKey(Qt::Key_Home);
  commands->find(QsciCommand::HomeExtend)
      ->setKey(QKeyCombination(Qt::ShiftModifier, Qt::Key_Home).toCombined());
}

long TextBox::send(unsigned int message, unsigned long wParam, long lParam) const {
  return SendScintilla(message, wParam, lParam);
}

QByteArrayView TextBox::documentBytes() const {
  const long length = send(Base::SCI_GETLENGTH);
  const auto* bytes =
      static_cast<const char*>(SendScintillaPtrResult(Base::SCI_GETCHARACTERPOINTER));
  return {bytes, static_cast<qsizetype>(length)};
}

QString TextBox::text() const { return decodeText<QString>(documentBytes(), textLength()); }

std::u16string TextBox::textUtf16() const {
  return decodeText<std::u16string>(documentBytes(), textLength());
}

void TextBox::setText(const QString& text) {
  setTextUtf16(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()),
                                   static_cast<std::size_t>(text.size())));
}

void TextBox::setTextUtf16(std::u16string_view text) {
  QStringEncoder encoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
  const QStringView view(text.data(), static_cast<qsizetype>(text.size()));
  // The buffer is sized for the worst case of three bytes per code unit but
  // left uninitialised, so only the bytes written are ever touched.
  auto buffer = std::make_unique_for_overwrite<char[]>(
      static_cast<std::size_t>(encoder.requiredSpace(view.size())));
  const char* const end = encoder.appendToBuffer(buffer.get(), view);
  replaceDocument(buffer.get(), end - buffer.get());
}

void TextBox::replaceDocument(const char* utf8, qsizetype size) {
  settingText_ = true;
  send(Base::SCI_SETUNDOCOLLECTION, 0);
  send(Base::SCI_CLEARALL);
  SendScintilla(Base::SCI_APPENDTEXT, static_cast<uintptr_t>(size), utf8);
  send(Base::SCI_SETUNDOCOLLECTION, 1);
  send(Base::SCI_EMPTYUNDOBUFFER);
  send(Base::SCI_GOTOPOS, 0);
  settingText_ = false;
  if (send(Base::SCI_GETSTATUS) == Base::SC_STATUS_BADALLOC) {
    send(Base::SCI_SETSTATUS, Base::SC_STATUS_OK);
    throw std::bad_alloc();
  }
}

qint64 TextBox::utf16Offset(long bytePosition) const {
  const long line = send(Base::SCI_LINEFROMPOSITION, static_cast<unsigned long>(bytePosition));
  const long lineStart = send(Base::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
  const long lineOffset = send(Base::SCI_INDEXPOSITIONFROMLINE, static_cast<unsigned long>(line),
                               Base::SC_LINECHARACTERINDEX_UTF16);
  return lineOffset +
         send(Base::SCI_COUNTCODEUNITS, static_cast<unsigned long>(lineStart), bytePosition);
}

qint64 TextBox::textLength() const { return utf16Offset(send(Base::SCI_GETLENGTH)); }

void TextBox::setMaxLength(qint64 maxLength) { maxLength_ = std::max<qint64>(maxLength, 0); }

qint64 TextBox::selectedLength() const {
  return utf16Offset(send(Base::SCI_GETSELECTIONEND)) -
         utf16Offset(send(Base::SCI_GETSELECTIONSTART));
}

qint64 TextBox::roomForInsertion(qint64 replacedLength) const {
  return maxLength_ - (textLength() - replacedLength);
}

void TextBox::insertAtCaret(QStringView text) {
  const QByteArray utf8 = text.toUtf8();
  // Scintilla's own paste passes the text through its line-end conversion;
  // SCI_ADDTEXT inserts the bytes as they are, and by length, so a U+0000
  // does not cut the text short either.
  SendScintilla(Base::SCI_ADDTEXT, static_cast<uintptr_t>(utf8.size()), utf8.constData());
}

bool TextBox::insertFromUser(QString text) {
  if (isReadOnly() || text.isEmpty()) {
    return false;
  }
  const qint64 room = roomForInsertion(selectedLength());
  if (text.size() > room) {
    shortenTo(text, room);
    QApplication::beep();
    if (text.isEmpty()) {
      return false;
    }
  }
  send(Base::SCI_BEGINUNDOACTION);
  SendScintilla(Base::SCI_REPLACESEL, "");
  insertAtCaret(text);
  send(Base::SCI_ENDUNDOACTION);
  send(Base::SCI_SCROLLCARET);
  return true;
}

void TextBox::paste() {
  guardHandler([this] { insertFromUser(QApplication::clipboard()->text(QClipboard::Clipboard)); });
}

void TextBox::dropText(const QString& droppedText, long position, bool moveSelection) {
  if (isReadOnly() || droppedText.isEmpty()) {
    return;
  }
  QString text = droppedText;
  send(Base::SCI_BEGINUNDOACTION);
  if (moveSelection) {
    const long start = send(Base::SCI_GETSELECTIONSTART);
    const long end = send(Base::SCI_GETSELECTIONEND);
    if (position >= start && position <= end) {
      send(Base::SCI_ENDUNDOACTION);
      return;
    }
    SendScintilla(Base::SCI_REPLACESEL, "");
    if (position > end) {
      position -= end - start;
    }
  } else {
    const qint64 room = roomForInsertion(0);
    if (text.size() > room) {
      shortenTo(text, room);
      QApplication::beep();
      if (text.isEmpty()) {
        send(Base::SCI_ENDUNDOACTION);
        return;
      }
    }
  }
  send(Base::SCI_SETEMPTYSELECTION, static_cast<unsigned long>(position));
  insertAtCaret(text);
  // The dropped text stays selected, as after any drop.
  send(Base::SCI_SETSEL, static_cast<unsigned long>(position), send(Base::SCI_GETCURRENTPOS));
  send(Base::SCI_ENDUNDOACTION);
}

qint64 TextBox::unitsInsertedByKey(const QKeyEvent& event) const {
  if ((event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) != 0) {
    return 0;
  }
  if (event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter) {
    return eolMode() == QsciScintilla::EolWindows ? 2 : 1;
  }
  const QString typed = event.text();
  return !typed.isEmpty() && typed.front().isPrint() ? typed.size() : 0;
}

void TextBox::refuseOversizedInsertion(int modificationType, int lengthInBytes) {
  // A backstop for insertions that do not come through the checked paths
  // above. Scintilla reports the insertion's length in UTF-8 bytes only, and
  // one code unit takes at most three bytes, so the insertion is refused only
  // when even its smallest possible length does not fit.
  if ((modificationType & Base::SC_MOD_INSERTCHECK) == 0 || settingText_) {
    return;
  }
  const qint64 fewestUnits = (static_cast<qint64>(lengthInBytes) + 2) / 3;
  if (textLength() + fewestUnits > maxLength_) {
    SendScintilla(Base::SCI_CHANGEINSERTION, static_cast<uintptr_t>(0), "");
    QApplication::beep();
  }
}

bool TextBox::event(QEvent* event) {
  bool handled = false;
  guardHandler([&] {
    if (event->type() == QEvent::ShortcutOverride &&
        static_cast<QKeyEvent*>(event)->matches(QKeySequence::Paste) && !isReadOnly()) {
      event->accept();
      handled = true;
      return;
    }
    handled = QsciScintilla::event(event);
  });
  return handled;
}

bool TextBox::focusNextPrevChild(bool next) {
  // QScintilla keeps the focus on Tab unless the text is read-only; a text box
  // passes it on.
  bool moved = false;
  guardHandler([&] { moved = QAbstractScrollArea::focusNextPrevChild(next); });
  return moved;
}

void TextBox::keyPressEvent(QKeyEvent* event) {
  guardHandler([&] {
    if (event->matches(QKeySequence::Paste)) {
      paste();
      event->accept();
      return;
    }
    const qint64 inserted = unitsInsertedByKey(*event);
    if (inserted > 0 && !isReadOnly() && inserted > roomForInsertion(selectedLength())) {
      QApplication::beep();
      event->accept();
      return;
    }
    QsciScintilla::keyPressEvent(event);
  });
}

void TextBox::inputMethodEvent(QInputMethodEvent* event) {
  guardHandler([&] {
    QString committed = event->commitString();
    const qint64 room = roomForInsertion(selectedLength());
    if (committed.size() > room) {
      shortenTo(committed, room);
      QApplication::beep();
      QInputMethodEvent shortened(event->preeditString(), event->attributes());
      shortened.setCommitString(committed, event->replacementStart(), event->replacementLength());
      QsciScintilla::inputMethodEvent(&shortened);
      return;
    }
    QsciScintilla::inputMethodEvent(event);
  });
}

void TextBox::mousePressEvent(QMouseEvent* event) {
  guardHandler([&] {
    QClipboard* clipboard = QApplication::clipboard();
    if (event->button() == Qt::MiddleButton && clipboard->supportsSelection() && !isReadOnly()) {
      // The X11 primary selection is pasted here rather than by Scintilla,
      // which would convert its line ends.
      setFocus(Qt::MouseFocusReason);
      const QPoint point = event->position().toPoint();
      const long position =
          send(Base::SCI_POSITIONFROMPOINT, static_cast<unsigned long>(point.x()), point.y());
      send(Base::SCI_SETEMPTYSELECTION, static_cast<unsigned long>(position));
      insertFromUser(clipboard->text(QClipboard::Selection));
      event->accept();
      return;
    }
    QsciScintilla::mousePressEvent(event);
  });
}

void TextBox::contextMenuEvent(QContextMenuEvent* event) {
  guardHandler([&] {
    // The same entries as QScintilla's menu, but Paste goes through paste()
    // above and each entry shows the shortcut that still works.
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const bool writable = !isReadOnly();
    const bool hasSelection = hasSelectedText();
    const auto add = [&](const QString& text, const QKeySequence& keys, bool enabled,
                         auto handler) {
      QAction* action = menu->addAction(text);
      action->setShortcut(keys);
      action->setEnabled(enabled);
      connect(action, &QAction::triggered, this, guarded([handler](bool) { handler(); }));
    };
    add(tr("&Undo"), QKeySequence::Undo, writable && isUndoAvailable(), [this] { undo(); });
    add(tr("&Redo"), QKeySequence(Qt::CTRL | Qt::Key_Y), writable && isRedoAvailable(),
        [this] { redo(); });
    menu->addSeparator();
    add(tr("Cu&t"), QKeySequence::Cut, writable && hasSelection, [this] { cut(); });
    add(tr("&Copy"), QKeySequence::Copy, hasSelection, [this] { copy(); });
    const QMimeData* clipboard = QApplication::clipboard()->mimeData(QClipboard::Clipboard);
    add(tr("&Paste"), QKeySequence::Paste, writable && clipboard != nullptr && clipboard->hasText(),
        [this] { paste(); });
    add(tr("&Delete"), QKeySequence(), writable && hasSelection, [this] { removeSelectedText(); });
    menu->addSeparator();
    add(tr("Select &All"), QKeySequence::SelectAll, send(Base::SCI_GETLENGTH) > 0,
        [this] { selectAll(); });
    menu->popup(event->globalPos());
    event->accept();
  });
}

void TextBox::dropEvent(QDropEvent* event) {
  guardHandler([&] {
    // Clear Scintilla's drop caret, as its own drop would.
    QDragLeaveEvent leave;
    QsciScintilla::dragLeaveEvent(&leave);
    if (isReadOnly() || !event->mimeData()->hasText()) {
      event->ignore();
      return;
    }
    const QPoint point = event->position().toPoint();
    const long position =
        send(Base::SCI_POSITIONFROMPOINT, static_cast<unsigned long>(point.x()), point.y());
    // Text dragged from this box and moved is moved here, in one undo step;
    // the drag is then reported as a copy, or Scintilla, as the drag's source,
    // would delete the selection a second time.
    const bool moveSelection = event->source() == this && event->dropAction() == Qt::MoveAction;
    dropText(event->mimeData()->text(), position, moveSelection);
    if (moveSelection) {
      event->setDropAction(Qt::CopyAction);
    }
    event->accept();
  });
}

}  // namespace tallyweave::platform
