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
#include <QScopeGuard>
#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <new>
#include <stdexcept>

#include "platform/handler_guard.h"
#include "platform/utf8_codec.h"

namespace tallyweave::platform {
namespace {

using Base = QsciScintillaBase;

// One undo step for everything done while it lives: Scintilla's undo group
// is closed however the scope is left, so that no later edit can fall into a
// group left open.
class UndoGroup {
 public:
  explicit UndoGroup(QsciScintillaBase& box) : box_(box) {
    box_.SendScintilla(Base::SCI_BEGINUNDOACTION);
  }
  ~UndoGroup() { box_.SendScintilla(Base::SCI_ENDUNDOACTION); }
  UndoGroup(const UndoGroup&) = delete;
  UndoGroup& operator=(const UndoGroup&) = delete;

 private:
  QsciScintillaBase& box_;
};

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

// The whole text as QString or std::u16string, sized by `length`, the number
// of code units that Scintilla counts in it.
template <typename Text>
Text decodeText(QByteArrayView bytes, qint64 length) {
  using Size = typename Text::size_type;
  Text text;
  text.resize(static_cast<Size>(length));
  qsizetype decoded = decodeUtf8(bytes, reinterpret_cast<char16_t*>(text.data()),
                                 static_cast<qsizetype>(text.size()));
  if (decoded < 0) {
    text.resize(static_cast<Size>(maxUtf16Length(bytes.size())));
    decoded = decodeUtf8(bytes, reinterpret_cast<char16_t*>(text.data()),
                         static_cast<qsizetype>(text.size()));
  }
  text.resize(static_cast<Size>(decoded));
  return text;
}

}  // namespace

TextBox::TextBox(QWidget* parent) : QsciScintilla(parent) {
  configure();
  bindPlainTextKeys();
  connect(this, &QsciScintillaBase::SCN_MODIFIED, this,
          guarded([this](int, int modificationType, const char* text, int length, int, int, int,
                         int, int, int) {
            followLength(modificationType, text, length);
            refuseOversizedInsertion(modificationType, length);
          }));
}

void TextBox::useDocumentWithoutStyles() {
  // Scintilla keeps a style byte beside every byte of text unless the
  // document is made without them. A plain text box shows one style, and
  // for a paste of hundreds of megabytes the style bytes would double what
  // the box holds. The box takes the document's one reference over from the
  // creator's.
  auto* const document = reinterpret_cast<void*>(static_cast<std::intptr_t>(
      send(Base::SCI_CREATEDOCUMENT, 0, Base::SC_DOCUMENTOPTION_STYLES_NONE)));
  SendScintilla(Base::SCI_SETDOCPOINTER, 0, document);
  SendScintilla(Base::SCI_RELEASEDOCUMENT, 0, document);
}

void TextBox::configure() {
  // Code page, line ends and the line index belong to the document, so the
  // document comes first.
  useDocumentWithoutStyles();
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

qsizetype TextBox::readUtf16(char16_t* out, qsizetype capacity) const {
  // Scintilla counts a byte that is not part of a UTF-8 character as one
  // code unit, where the decoder may make a different number of replacement
  // characters of it. No edit of the box writes such bytes; were they there
  // all the same, the caller reads again with room for the most that the
  // decoder can make, so that nothing is lost.
  return decodeUtf8(documentBytes(), out, capacity);
}

qsizetype TextBox::maxReadLength() const { return maxUtf16Length(send(Base::SCI_GETLENGTH)); }

void TextBox::setText(const QString& text) {
  setTextUtf16(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()),
                                   static_cast<std::size_t>(text.size())));
}

void TextBox::setTextUtf16(std::u16string_view text) {
  // Scintilla does work in proportion to the whole document for every
  // insertion, so the text goes in as one insertion of its UTF-8, encoded
  // into a buffer of exactly its size. Only the bytes written are touched.
  const qsizetype size = utf8Length(text);
  const auto utf8 = std::make_unique_for_overwrite<char[]>(static_cast<std::size_t>(size));
  qsizetype encoded = 0;
  encodeUtf8InBlocks(text, [&](QByteArrayView block) {
    if (block.size() > size - encoded) {
      throw std::logic_error("The text's UTF-8 is longer than it was counted.");
    }
    std::copy_n(block.data(), block.size(), utf8.get() + encoded);
    encoded += block.size();
  });

  settingText_ = true;
  send(Base::SCI_SETUNDOCOLLECTION, 0);
  const auto restore = qScopeGuard([this] {
    send(Base::SCI_SETUNDOCOLLECTION, 1);
    send(Base::SCI_EMPTYUNDOBUFFER);
    // The caret goes to the start and the view to the top left, without
    // the caret being scrolled into view: that would lay out the first line,
    // which for a large matrix is hundreds of thousands of characters long,
    // once more than the next paint does.
    send(Base::SCI_SETEMPTYSELECTION, 0);
    send(Base::SCI_SETFIRSTVISIBLELINE, 0);
    send(Base::SCI_SETXOFFSET, 0);
    settingText_ = false;
  });
  send(Base::SCI_CLEARALL);
  // The length is known without counting the insertion: every code unit of
  // the text stays one code unit in the box.
  lengthKnown_ = false;
  SendScintilla(Base::SCI_APPENDTEXT, static_cast<uintptr_t>(encoded), utf8.get());
  if (send(Base::SCI_GETSTATUS) == Base::SC_STATUS_BADALLOC) {
    send(Base::SCI_SETSTATUS, Base::SC_STATUS_OK);
    throw std::bad_alloc();
  }
  length_ = static_cast<qint64>(text.size());
  lengthKnown_ = true;
}

qint64 TextBox::textLength() const {
  if (!lengthKnown_) {
    // Counted over the document's bytes in one vectorised pass, where
    // Scintilla's own count classifies character by character.
    length_ = utf16LengthOfUtf8(documentBytes());
    lengthKnown_ = true;
  }
  return length_;
}

void TextBox::followLength(int modificationType, const char* text, int lengthInBytes) {
  // Scintilla could keep the UTF-16 offset of every line instead, but it
  // updates that index at a cost of several times that of the insertion
  // itself, which for a result of hundreds of megabytes is most of the
  // time of writing it. Insertions are counted here instead; after a
  // deletion the text is counted again when its length is next asked for.
  if ((modificationType & Base::SC_MOD_INSERTTEXT) != 0 && lengthKnown_ && text != nullptr) {
    length_ += utf16LengthOfUtf8(QByteArrayView(text, lengthInBytes));
  } else if ((modificationType & (Base::SC_MOD_INSERTTEXT | Base::SC_MOD_DELETETEXT)) != 0) {
    lengthKnown_ = false;
  }
}

void TextBox::setMaxLength(qint64 maxLength) { maxLength_ = std::max<qint64>(maxLength, 0); }

qint64 TextBox::selectedLength() const {
  return send(Base::SCI_COUNTCODEUNITS,
              static_cast<unsigned long>(send(Base::SCI_GETSELECTIONSTART)),
              send(Base::SCI_GETSELECTIONEND));
}

qint64 TextBox::roomForInsertion(qint64 replacedLength, qint64 wanted) const {
  // A code unit takes at least one byte, so the byte count bounds the
  // length from above; while that leaves room enough, the text need not be
  // counted.
  const qint64 leastRoom = maxLength_ - (send(Base::SCI_GETLENGTH) - replacedLength);
  if (!lengthKnown_ && wanted <= leastRoom) {
    return leastRoom;
  }
  return maxLength_ - (textLength() - replacedLength);
}

void TextBox::insertAtCaret(QStringView text) {
  const QByteArray utf8 = text.toUtf8();
  // Scintilla's own paste passes the text through its line-end conversion;
  // SCI_ADDTEXT inserts the bytes as they are, and by length, so a U+0000
  // does not cut the text short either.
  SendScintilla(Base::SCI_ADDTEXT, static_cast<uintptr_t>(utf8.size()), utf8.constData());
}

bool TextBox::cutToRoomLeft(QString& text, qint64 replacedLength) const {
  const qint64 room = roomForInsertion(replacedLength, text.size());
  if (text.size() <= room) {
    return false;
  }
  text.truncate(static_cast<qsizetype>(std::max<qint64>(room, 0)));
  if (!text.isEmpty() && text.back().isHighSurrogate()) {
    text.chop(1);
  }
  QApplication::beep();
  return true;
}

bool TextBox::insertFromUser(QString text) {
  if (isReadOnly() || text.isEmpty()) {
    return false;
  }
  cutToRoomLeft(text, selectedLength());
  if (text.isEmpty()) {
    return false;
  }
  {
    const UndoGroup group(*this);
    SendScintilla(Base::SCI_REPLACESEL, "");
    insertAtCaret(text);
  }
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
  const UndoGroup group(*this);
  if (moveSelection) {
    const long start = send(Base::SCI_GETSELECTIONSTART);
    const long end = send(Base::SCI_GETSELECTIONEND);
    if (position >= start && position <= end) {
      return;
    }
    SendScintilla(Base::SCI_REPLACESEL, "");
    if (position > end) {
      position -= end - start;
    }
  } else {
    cutToRoomLeft(text, 0);
    if (text.isEmpty()) {
      return;
    }
  }
  send(Base::SCI_SETEMPTYSELECTION, static_cast<unsigned long>(position));
  insertAtCaret(text);
  // The dropped text stays selected, as after any drop.
  send(Base::SCI_SETSEL, static_cast<unsigned long>(position), send(Base::SCI_GETCURRENTPOS));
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
  if (roomForInsertion(0, fewestUnits) < fewestUnits) {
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
    if (inserted > 0 && !isReadOnly() && inserted > roomForInsertion(selectedLength(), inserted)) {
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
    if (cutToRoomLeft(committed, selectedLength())) {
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
