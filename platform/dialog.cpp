#include "platform/dialog.h"

#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QScreen>

#include "platform/handler_guard.h"

namespace tallyweave::platform {
namespace {

bool isEnterKey(const QKeyEvent& event) {
  return event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter;
}

}  // namespace

DialogButton::DialogButton(QWidget* parent) : QPushButton(parent) {
  setAutoDefault(false);
  setDefault(false);
  connect(this, &QAbstractButton::clicked, this, guarded([this](bool) { closeDialog(); }));
}

void DialogButton::keyPressEvent(QKeyEvent* event) {
  const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
  if (isEnterKey(*event) && modifiers == Qt::NoModifier) {
    guardHandler([this] { click(); });
    event->accept();
    return;
  }
  QPushButton::keyPressEvent(event);
}

void DialogButton::closeDialog() {
  if (dialogResult_ == DialogResult::None) {
    return;
  }
  if (auto* dialog = qobject_cast<QDialog*>(window())) {
    dialog->done(static_cast<int>(dialogResult_));
  }
}

Dialog::Dialog(QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint) {
  setSizeGripEnabled(false);
}

DialogResult Dialog::showDialog() {
  return exec() == static_cast<int>(DialogResult::OK) ? DialogResult::OK : DialogResult::Cancel;
}

void Dialog::setClientSize(QSize size) { setFixedSize(size); }

void Dialog::setVisible(bool visible) {
  if (visible && !isVisible()) {
    if (!loaded_) {
      loaded_ = true;
      // The load handlers are entered through the guard where they are
      // connected; a failure there still lets the dialog open.
      emit load();
    }
    centreOnScreen();
  }
  QDialog::setVisible(visible);
}

void Dialog::done(int result) {
  // Take the focus from whichever control holds it, so that a control that
  // commits its input on losing the focus (a spin box with a typed number)
  // does so now, before the dialog's result reaches the caller, rather than
  // later, when the window system reports the hidden window inactive.
  if (QWidget* focused = focusWidget()) {
    focused->clearFocus();
  }
  QDialog::done(result);
}

void Dialog::reject() { done(static_cast<int>(DialogResult::Cancel)); }

void Dialog::keyPressEvent(QKeyEvent* event) {
  // QDialog closes on Escape and presses a default button on Enter; this
  // dialog does neither. Enter still reaches a focused DialogButton first.
  if (event->matches(QKeySequence::Cancel) || isEnterKey(*event)) {
    event->ignore();
    return;
  }
  QDialog::keyPressEvent(event);
}

void Dialog::centreOnScreen() {
  QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
  if (screen == nullptr) {
    screen = QGuiApplication::primaryScreen();
  }
  if (screen == nullptr) {
    return;
  }
  // The frame is not known before the window is first shown; centring the
  // inside is off by half the frame at most.
  QRect placed(QPoint(0, 0), size());
  placed.moveCenter(screen->availableGeometry().center());
  move(placed.topLeft());
}

}  // namespace tallyweave::platform
