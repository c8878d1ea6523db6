#pragma once

#include <QDialog>
#include <QPushButton>
#include <QSize>

namespace tallyweave::platform {

// How a modal dialog was closed. The numbers are part of the interface.
enum class DialogResult : int {
  None = 0,
  OK = 1,
  Cancel = 2,
};

// A push button that can close its dialog with a result.
//
// Qt makes the buttons of a dialog "auto default", so that Enter anywhere in
// the dialog presses one of them. This button never becomes a default button:
// Enter presses it only while it has the focus itself, as Space does.
class DialogButton : public QPushButton {
  Q_OBJECT

 public:
  explicit DialogButton(QWidget* parent = nullptr);
  Q_DISABLE_COPY_MOVE(DialogButton)

  // With a result other than None, a click closes the dialog that holds the
  // button with that result.
  void setDialogResult(DialogResult result) { dialogResult_ = result; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void closeDialog();

  DialogResult dialogResult_ = DialogResult::None;
};

// A small modal dialog with a fixed tool-window frame.
//
// - showDialog emits load before the dialog is first shown, shows it modally
//   at the centre of the screen and returns how it was closed: the result of
//   the DialogButton that closed it, or Cancel for the close box and every
//   other way of closing it.
// - Escape does not close the dialog, and Enter presses no button unless that
//   button has the focus.
// - The frame cannot be resized, its small title bar has only a close box,
//   and it shows no icon and no task-bar entry.
class Dialog : public QDialog {
  Q_OBJECT

 public:
  explicit Dialog(QWidget* parent = nullptr);
  Q_DISABLE_COPY_MOVE(Dialog)

  DialogResult showDialog();

  // Fixes the size of the area inside the frame.
  void setClientSize(QSize size);

  void setVisible(bool visible) override;

 public slots:
  void done(int result) override;
  // Every way of closing other than a result-carrying button ends here (the
  // close box goes through closeEvent to reject), and all of them mean Cancel.
  void reject() override;

 signals:
  // Emitted once, just before the dialog is shown for the first time.
  void load();

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void centreOnScreen();

  bool loaded_ = false;
};

}  // namespace tallyweave::platform
