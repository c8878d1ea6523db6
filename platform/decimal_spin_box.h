#pragma once

#include <QAbstractSpinBox>
#include <QLocale>
#include <QString>
#include <optional>

#include "platform/decimal.h"

namespace tallyweave::platform {

// A spin box over an exact decimal value with a step of one.
//
// Qt's own spin boxes hold an int or a double; this one holds Value, Minimum
// and Maximum as exact decimals and follows these rules:
// - Writing Value with the current value does nothing. Outside BeginInit and
//   EndInit a value out of range is refused with std::out_of_range. Any other
//   value is taken, ValueChanged is emitted once before the write returns, and
//   the text is set to the new value.
// - Writing a bound pulls the other bound along when they would cross, then
//   writes Value with the current value clamped into the range.
// - BeginInit/EndInit bracket a batch of settings during which Value may be
//   written out of range; EndInit clamps it.
// - The arrows, the Up and Down keys and the mouse wheel step by one (never
//   by ten, as Qt's spin boxes do for Page Up, Page Down and Ctrl) and stop
//   at the bounds.
// - Typed text is taken only when it is committed: when the box loses the
//   focus, on Enter, before a step and when Value is read. It is read in the
//   number format of the box's locale, clamped and written as Value; text that
//   is not a number leaves the value as it was.
// - The value is shown as a whole number without group separators. A typed
//   fraction is kept exactly in Value but shown rounded, halves to the even
//   neighbour, which is the whole number that a half-to-even reader of Value
//   takes from it.
class DecimalSpinBox : public QAbstractSpinBox {
  Q_OBJECT

 public:
  explicit DecimalSpinBox(QWidget* parent = nullptr);
  Q_DISABLE_COPY_MOVE(DecimalSpinBox)

  // Reading commits typed text first, so the caller sees what the user sees.
  Decimal Value();
  void setValue(const Decimal& value);

  const Decimal& Minimum() const { return minimum_; }
  void setMinimum(const Decimal& minimum);
  const Decimal& Maximum() const { return maximum_; }
  void setMaximum(const Decimal& maximum);

  void BeginInit();
  void EndInit();

  void stepBy(int steps) override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

  // Reads text as a number in the given locale's format: blanks around it, a
  // leading sign, the locale's decimal separator and its group separators in
  // the whole part are allowed. Gives no number for anything else.
  static std::optional<Decimal> parseText(const QString& text, const QLocale& locale);

  // The text shown for a value: the nearest whole number (halves to even) in
  // plain ASCII digits, with a leading '-' when negative.
  static QString textFromValue(const Decimal& value);

 signals:
  void ValueChanged();

 protected:
  StepEnabled stepEnabled() const override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void commitText();
  void showValue();
  Decimal clamp(const Decimal& value) const;

  Decimal value_;
  Decimal minimum_;
  Decimal maximum_{100};
  bool initializing_ = false;
  // Set when the user has changed the text since the value was last shown;
  // only then does a commit read it.
  bool textEdited_ = false;
  bool focusedBefore_ = false;
};

}  // namespace tallyweave::platform
