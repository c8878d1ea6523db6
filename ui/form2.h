#pragma once

#include <QLabel>

#include "core/keyword_store.h"
#include "platform/decimal_spin_box.h"
#include "platform/dialog.h"

namespace tallyweave {

// The "Size of matrix" dialog: shows how many unique keywords the run found
// and lets the user choose the size of the keyword frequency matrix, from 1 to
// that number, starting from the size chosen last time. Every value that the
// spin box takes is written into the store's matrixSize at once, so a
// cancelled dialog still leaves the size that the box showed last.
class Form2 : public platform::Dialog {
  Q_OBJECT

 public:
  explicit Form2(KeywordStore& store, QWidget* parent = nullptr);
  Q_DISABLE_COPY_MOVE(Form2)

  // Shows the dialog modally without an owner; OK after "Create Matrix",
  // Cancel after "Cancel", the close box or any other way of closing.
  platform::DialogResult ShowDialog();

 private:
  void InitializeComponent();

  void Form2_Load();
  void numericUpDown1_ValueChanged();
  void button2_Click();

  KeywordStore& store_;

  QLabel* label1 = nullptr;
  platform::DecimalSpinBox* numericUpDown1 = nullptr;
  platform::DialogButton* button1 = nullptr;
  platform::DialogButton* button2 = nullptr;
  QLabel* label2 = nullptr;
};

}  // namespace tallyweave
