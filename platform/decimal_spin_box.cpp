#include "platform/decimal_spin_box.h"

#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionSpinBox>
#include <algorithm>
#include <stdexcept>
#include <string>

#include "platform/handler_guard.h"

namespace tallyweave::platform {
namespace {

// Takes prefix off the front of text if it is there.
bool consumePrefix(QStringView& text, QStringView prefix) {
  if (prefix.isEmpty() || !text.startsWith(prefix)) {
    return false;
  }
  text = text.mid(prefix.size());
  return true;
}

// The ASCII digit for a character that is a digit in ASCII or in the
// locale's own digits, or 0 for any other character.
char digitOf(QChar c, char16_t localeZero) {
  if (c >= u'0' && c <= u'9') {
    return static_cast<char>(c.unicode());
  }
  if (localeZero != u'0' && c.unicode() >= localeZero && c.unicode() <= localeZero + 9) {
    return static_cast<char>('0' + (c.unicode() - localeZero));
  }
  return 0;
}

}  // namespace

DecimalSpinBox::DecimalSpinBox(QWidget* parent) : QAbstractSpinBox(parent) {
  // Only edits made by the user are worth reading back; the text set by
  // showValue already is the value.
  connect(lineEdit(), &QLineEdit::textEdited, this, guarded([this](const QString&) {
            textEdited_ = true;
            update();
          }));
  showValue();
}

Decimal DecimalSpinBox::Value() {
  commitText();
  return value_;
}

void DecimalSpinBox::setValue(const Decimal& value) {
  if (value == value_) {
    return;
  }
  if (!initializing_ && (value < minimum_ || value > maximum_)) {
    throw std::out_of_range("The value " + value.toString() + " is outside the range " +
                            minimum_.toString() + " to " + maximum_.toString() + ".");
  }
  value_ = value;
  // The text from before is no longer what the box holds, whatever the user
  // typed into it.
  textEdited_ = false;
  emit ValueChanged();
  showValue();
}

void DecimalSpinBox::setMinimum(const Decimal& minimum) {
  minimum_ = minimum;
  if (minimum_ > maximum_) {
    maximum_ = minimum_;
  }
  updateGeometry();
  update();
  setValue(clamp(value_));
}

void DecimalSpinBox::setMaximum(const Decimal& maximum) {
  maximum_ = maximum;
  if (minimum_ > maximum_) {
    minimum_ = maximum_;
  }
  updateGeometry();
  update();
  setValue(clamp(value_));
}

void DecimalSpinBox::BeginInit() { initializing_ = true; }

void DecimalSpinBox::EndInit() {
  initializing_ = false;
  setValue(clamp(value_));
  showValue();
}

Decimal DecimalSpinBox::clamp(const Decimal& value) const {
  if (value < minimum_) {
    return minimum_;
  }
  if (value > maximum_) {
    return maximum_;
  }
  return value;
}

void DecimalSpinBox::stepBy(int steps) {
  if (steps == 0) {
    return;
  }
  // Qt calls this from its key, mouse, wheel and auto-repeat handlers, so
  // nothing may leave it. Each call is one step of one: Qt would ask for ten
  // at a time while Ctrl is held.
  guardHandler([&] {
    commitText();
    setValue(clamp(value_ + Decimal(steps > 0 ? 1 : -1)));
    selectAll();
  });
}

QAbstractSpinBox::StepEnabled DecimalSpinBox::stepEnabled() const {
  if (isReadOnly()) {
    return StepNone;
  }
  // Typed text may lie anywhere; a step commits it first, so both
  // directions are offered until then.
  if (textEdited_) {
    return StepUpEnabled | StepDownEnabled;
  }
  StepEnabled enabled = StepNone;
  if (value_ < maximum_) {
    enabled |= StepUpEnabled;
  }
  if (value_ > minimum_) {
    enabled |= StepDownEnabled;
  }
  return enabled;
}

void DecimalSpinBox::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Enter:
    case Qt::Key_Return:
      // Enter only commits the text. It is consumed here so that it cannot
      // reach a dialog's default button.
      guardHandler([&] {
        commitText();
        selectAll();
      });
      event->accept();
      return;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
      // Qt would step by ten here; this box steps by one, on the arrows and
      // the Up and Down keys only.
      event->ignore();
      return;
    default:
      QAbstractSpinBox::keyPressEvent(event);
  }
}

void DecimalSpinBox::focusInEvent(QFocusEvent* event) {
  QAbstractSpinBox::focusInEvent(event);
  // The first time the box gets the focus other than by a click, as when
  // its window opens with the focus on it, the whole number is selected so
  // that typing replaces it. Qt selects only on Tab.
  if (!focusedBefore_ && event->reason() != Qt::MouseFocusReason &&
      event->reason() != Qt::PopupFocusReason) {
    selectAll();
  }
  focusedBefore_ = true;
}

void DecimalSpinBox::focusOutEvent(QFocusEvent* event) {
  // A context menu takes the focus for a moment without the user leaving
  // the box; every other loss of focus commits, so that a click on a button
  // sees the typed number.
  if (event->reason() != Qt::PopupFocusReason) {
    guardHandler([&] { commitText(); });
  }
  QAbstractSpinBox::focusOutEvent(event);
}

void DecimalSpinBox::commitText() {
  if (!textEdited_) {
    return;
  }
  // Cleared before the write, since handlers of ValueChanged may read Value
  // and must not commit the same text again.
  textEdited_ = false;
  if (const std::optional<Decimal> typed = parseText(lineEdit()->text(), locale())) {
    setValue(clamp(*typed));
  }
  // Text that was not a number, or that was the current value in another
  // spelling, is replaced by the value as it stands.
  showValue();
}

void DecimalSpinBox::showValue() {
  const QString text = textFromValue(value_);
  if (lineEdit()->text() != text) {
    lineEdit()->setText(text);
  }
  update();
}

std::optional<Decimal> DecimalSpinBox::parseText(const QString& text, const QLocale& locale) {
  const QString trimmed = text.trimmed();
  QStringView rest(trimmed);

  bool negative = false;
  if (consumePrefix(rest, locale.negativeSign()) || consumePrefix(rest, u"-")) {
    negative = true;
  } else if (!consumePrefix(rest, locale.positiveSign())) {
    consumePrefix(rest, u"+");
  }

  const QString decimalPoint = locale.decimalPoint();
  const QString groupSeparator = locale.groupSeparator();
  // Where groups are set off by a (no-break or narrow) space, users type an
  // ordinary space for it.
  const bool spaceGroups = groupSeparator.size() == 1 && groupSeparator.front().isSpace();
  const QString zero = locale.zeroDigit();
  const char16_t localeZero = zero.size() == 1 ? zero.front().unicode() : u'0';

  std::string whole;
  std::string fraction;
  bool inFraction = false;
  while (!rest.isEmpty()) {
    if (const char digit = digitOf(rest.front(), localeZero)) {
      (inFraction ? fraction : whole).push_back(digit);
      rest = rest.mid(1);
    } else if (!inFraction && consumePrefix(rest, decimalPoint)) {
      inFraction = true;
    } else if (!inFraction && !whole.empty() &&
               (consumePrefix(rest, groupSeparator) ||
                (spaceGroups && consumePrefix(rest, u" ")))) {
      // Group separators may only follow a digit of the whole part.
    } else {
      return std::nullopt;
    }
  }
  return Decimal::fromDigits(negative, whole, fraction);
}

QString DecimalSpinBox::textFromValue(const Decimal& value) {
  return QString::fromStdString(value.roundedHalfToEven().toString());
}

QSize DecimalSpinBox::sizeHint() const {
  ensurePolished();
  const QFontMetrics metrics = fontMetrics();
  // Wide enough for either bound, with room for the cursor.
  const int textWidth = std::max(metrics.horizontalAdvance(textFromValue(minimum_).left(18)),
                                 metrics.horizontalAdvance(textFromValue(maximum_).left(18))) +
                        metrics.horizontalAdvance(u' ') + 2;
  QStyleOptionSpinBox option;
  initStyleOption(&option);
  const QSize contents(textWidth, lineEdit()->sizeHint().height());
  return style()->sizeFromContents(QStyle::CT_SpinBox, &option, contents, this);
}

QSize DecimalSpinBox::minimumSizeHint() const {
  ensurePolished();
  QStyleOptionSpinBox option;
  initStyleOption(&option);
  const QSize contents(fontMetrics().horizontalAdvance(u'0') * 2,
                       lineEdit()->minimumSizeHint().height());
  return style()->sizeFromContents(QStyle::CT_SpinBox, &option, contents, this);
}

}  // namespace tallyweave::platform
