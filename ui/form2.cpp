#include "ui/form2.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <utility>

#include "platform/font_scale.h"
#include "platform/handler_guard.h"

namespace tallyweave {

using platform::Decimal;
using platform::DialogResult;
using platform::guarded;

Form2::Form2(KeywordStore& store, QWidget* parent) : Dialog(parent), store_(store) {
  InitializeComponent();
}

void Form2::InitializeComponent() {
  // The layout is drawn for a font whose average character is 7 by 15
  // pixels and follows the size of the font actually in use.
  const platform::FontScale scale(font());

  label1 = new QLabel(this);
  numericUpDown1 = new platform::DecimalSpinBox(this);
  button1 = new platform::DialogButton(this);
  button2 = new platform::DialogButton(this);
  label2 = new QLabel(this);

  // The settings below must not reach the store: the spin box stays at 0
  // throughout and reports nothing until the change handler is attached.
  numericUpDown1->BeginInit();

  label1->setObjectName(QStringLiteral("label1"));
  label1->setTextFormat(Qt::PlainText);
  label1->setText(QStringLiteral("Matrix size"));
  label1->setGeometry(scale.rect(12, 78, 63, 15));
  label1->adjustSize();

  numericUpDown1->setObjectName(QStringLiteral("numericUpDown1"));
  numericUpDown1->setGeometry(scale.rect(81, 78, 205, 23));
  numericUpDown1->setMaximum(Decimal(999'999'999'999));
  connect(numericUpDown1, &platform::DecimalSpinBox::ValueChanged, this,
          guarded([this] { numericUpDown1_ValueChanged(); }));

  button1->setObjectName(QStringLiteral("button1"));
  button1->setText(QStringLiteral("Create Matrix"));
  button1->setGeometry(scale.rect(187, 117, 99, 23));
  button1->setDialogResult(DialogResult::OK);

  button2->setObjectName(QStringLiteral("button2"));
  button2->setText(QStringLiteral("Cancel"));
  button2->setGeometry(scale.rect(106, 117, 75, 23));
  button2->setDialogResult(DialogResult::Cancel);
  connect(button2, &QAbstractButton::clicked, this, guarded([this](bool) { button2_Click(); }));

  label2->setObjectName(QStringLiteral("label2"));
  label2->setTextFormat(Qt::PlainText);
  label2->setText(QStringLiteral("Individual keywords found"));
  label2->setGeometry(scale.rect(12, 20, 147, 15));
  label2->adjustSize();

  setObjectName(QStringLiteral("Form2"));
  setWindowTitle(QStringLiteral("Size of matrix"));
  setClientSize(scale.size(311, 158));
  connect(this, &platform::Dialog::load, this, guarded([this] { Form2_Load(); }));

  numericUpDown1->EndInit();

  // Tab goes from the spin box to "Create Matrix", then to "Cancel" and
  // round again; the labels take no focus.
  setTabOrder(numericUpDown1, button1);
  setTabOrder(button1, button2);
}

DialogResult Form2::ShowDialog() { return showDialog(); }

void Form2::Form2_Load() {
  const std::size_t uniqueCount = store_.uniqueKeywords.size();
  label2->setText(
      QStringLiteral("Found %1 unique keywords.\n\nPlease choose the size of the keyword matrix.")
          .arg(static_cast<qulonglong>(uniqueCount)));
  label2->adjustSize();

  // The order matters: the stored size goes in while the range is still the
  // widest, then the bounds pull it into [1, n], and every step of that is
  // stored by the change handler.
  numericUpDown1->setValue(Decimal(store_.matrixSize));
  numericUpDown1->setMaximum(Decimal(static_cast<std::int64_t>(uniqueCount)));
  numericUpDown1->setMinimum(Decimal(1));
}

void Form2::numericUpDown1_ValueChanged() {
  const std::optional<std::int64_t> size = numericUpDown1->Value().roundedHalfToEven().toInt64();
  if (!size || !std::in_range<std::int32_t>(*size)) {
    throw std::out_of_range("The chosen matrix size is too large.");
  }
  store_.matrixSize = static_cast<std::int32_t>(*size);
}

void Form2::button2_Click() {
  // The button closes the dialog through its dialog result alone.
}

}  // namespace tallyweave
