#pragma once

#include <Qsci/qsciscintilla.h>

#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <QtGlobal>
#include <cstddef>
#include <string>
#include <string_view>

class QContextMenuEvent;
class QDropEvent;
class QEvent;
class QInputMethodEvent;
class QKeyEvent;
class QMouseEvent;

namespace tallyweave::platform {

// A plain multi-line text box on QScintilla. It holds exactly the UTF-16 code
// units that were typed, pasted, dropped or set: CR LF, a lone CR, U+00A0,
// U+2028 and every other code unit stay as they came (Qt's own plain text
// editors turn line ends into paragraphs and non-breaking spaces into blanks).
//
// It looks and acts as a plain text box: the application's font, no margins,
// no lexer, no word wrap, both scroll bars, Tab and Shift+Tab move the focus,
// Enter starts a new line, Ctrl+A selects all, and only the editing keys of a
// plain text box are bound, so that every other key (Ctrl+B among them)
// reaches the window's shortcuts. A maximum length, counted in UTF-16 code
// units, bounds what the user types, pastes, drops or composes: a paste or
// drop is cut short to the room left, any other insertion that does not fit
// is refused. Only setting the whole text is not bounded by it.
//
// Text crosses into Scintilla as UTF-8 and back as UTF-16. The
// std::u16string functions convert straight between Scintilla's buffer and
// the caller's string, with no QString in between, for texts of many
// megabytes.
class TextBox : public QsciScintilla {
  Q_OBJECT

 public:
  static constexpr qint64 kNoMaxLength = 0x7FFFFFFFFFFFFFFF;

  explicit TextBox(QWidget* parent = nullptr);

  Q_DISABLE_COPY_MOVE(TextBox)

  // The whole text. QsciScintilla's own text() stops at the first U+0000;
  // this one does not.
  QString text() const;
  std::u16string textUtf16() const;

  // Reads the whole text into `out`, which has room for `capacity` code
  // units and need not be initialised. Returns the number of code units
  // written, or -1 when the text does not fit; textLength() units always fit
  // a text that the box's own edits made, and maxReadLength() units fit any.
  qsizetype readUtf16(char16_t* out, qsizetype capacity) const;
  qsizetype maxReadLength() const;

  // Reads the whole text into a buffer that the caller keeps between reads,
  // so that a large text lands in memory that is already in place instead of
  // in a fresh string filled with zeros first. `Buffer` gives data() and
  // resizeForOverwrite(size), which keeps the first units up to the smaller
  // of the two sizes and leaves the rest unwritten.
  template <typename Buffer>
  void readText(Buffer& buffer) const;

  // Replaces the whole text. The old text is not kept in undo memory, so
  // neither its copy nor an undo step back to it remains; the caret goes to
  // the start. Throws std::bad_alloc when Scintilla cannot hold the text.
  void setText(const QString& text) override;
  void setTextUtf16(std::u16string_view text);

  // The length of the text in UTF-16 code units.
  qint64 textLength() const;

  qint64 maxLength() const { return maxLength_; }
  void setMaxLength(qint64 maxLength);

 public slots:
  // Inserts the clipboard's text in place of the selection, line ends and all,
  // cut short to the room that the maximum length leaves.
  void paste() override;

 protected:
  bool event(QEvent* event) override;
  bool focusNextPrevChild(bool next) override;
  void keyPressEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void dropEvent(QDropEvent* event) override;

  // Inserts text that the user drops at the byte position `position` of the
  // document. When `moveSelection` is set the text comes from this box's own
  // selection, which is removed in the same undo step.
  void dropText(const QString& text, long position, bool moveSelection);

 private:
  void useDocumentWithoutStyles();
  void configure();
  void bindPlainTextKeys();

  long send(unsigned int message, unsigned long wParam = 0, long lParam = 0) const;
  QByteArrayView documentBytes() const;

  qint64 selectedLength() const;
  // The room that the maximum length leaves once `replacedLength` code units
  // are replaced: exact, or a lower bound that is at least `wanted`.
  qint64 roomForInsertion(qint64 replacedLength, qint64 wanted) const;
  void followLength(int modificationType, const char* text, int lengthInBytes);

  // Cuts `text` to the room that the maximum length leaves once
  // `replacedLength` code units are replaced, without parting a surrogate
  // pair, and beeps when it cuts. Returns whether it did.
  bool cutToRoomLeft(QString& text, qint64 replacedLength) const;
  qint64 unitsInsertedByKey(const QKeyEvent& event) const;

  // Inserts user text in place of the selection in one undo step, shortened
  // to the room left by the maximum length. Returns false when nothing fit.
  bool insertFromUser(QString text);
  void insertAtCaret(QStringView text);

  void refuseOversizedInsertion(int modificationType, int lengthInBytes);

  qint64 maxLength_ = kNoMaxLength;
  // The length in UTF-16 code units, while it is known without counting.
  mutable qint64 length_ = 0;
  mutable bool lengthKnown_ = true;
  bool settingText_ = false;
};

template <typename Buffer>
void TextBox::readText(Buffer& buffer) const {
  buffer.resizeForOverwrite(static_cast<std::size_t>(textLength()));
  qsizetype read = readUtf16(buffer.data(), static_cast<qsizetype>(buffer.size()));
  if (read < 0) {
    // Bytes that no edit of the box writes, and that decode to more code
    // units than Scintilla counts; see readUtf16.
    buffer.resizeForOverwrite(static_cast<std::size_t>(maxReadLength()));
    read = readUtf16(buffer.data(), static_cast<qsizetype>(buffer.size()));
  }
  buffer.resizeForOverwrite(static_cast<std::size_t>(read));
}

}  // namespace tallyweave::platform
