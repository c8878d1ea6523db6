/*
 * Lays out two panes and a splitter bar by hand, keeping the left pane's width as a share of the
 * container's width. setSplitterDistance clamps a requested width, records it together with the
 * container width it was placed in, and lays out again. resizeEvent rescales from that record
 * through splitLeftPaneWidth. SplitterBar keeps a reference to its container and turns arrow keys
 * and left-button drags into setSplitterDistance calls, each handler entered through guardHandler.
 */
#include "platform/split_container.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QResizeEvent>
#include <QStyleOption>
#include <QStylePainter>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdint>
#include <mutex>

#include "platform/handler_guard.h"

namespace tallyweave::platform {
namespace {

// A plain QWidget is announced to screen readers as a client area; the bar
// is announced as a splitter instead.
QAccessibleInterface* accessibleSplitterBar(const QString& className, QObject* object) {
  // Only SplitterBar widgets get the splitter role; returning nullptr leaves every other object to
  // Qt's other factories.
  if (className == QLatin1String(SplitterBar::staticMetaObject.className()) &&
      object->isWidgetType()) {
    return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Splitter);
  }
  return nullptr;
}

QWidget* makePanel(QWidget* parent) {
  auto* panel = new QWidget(parent);
  auto* layout = new QVBoxLayout(panel);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  return panel;
}

}  // namespace

int splitLeftPaneWidth(int containerWidth, int placedDistance, int placedWidth, int minimum) {
  // With no placing recorded yet, the distance is kept, raised to the minimum if needed.
  if (placedWidth <= 0) {
    return std::max(minimum, placedDistance);
  }
  // The product is taken in 64 bits so it cannot overflow. For example, a container of 600 with a
  // placing of 100 in 400 gives 600*100/400 = 150. A negative container width counts as 0.
  const std::int64_t share =
      static_cast<std::int64_t>(std::max(containerWidth, 0)) * placedDistance / placedWidth;
  return static_cast<int>(std::max<std::int64_t>(minimum, share));
}

SplitterBar::SplitterBar(SplitContainer& container) : QWidget(&container), container_(container) {
  static std::once_flag accessibleFactory;
  std::call_once(accessibleFactory, [] { QAccessible::installFactory(accessibleSplitterBar); });
  setFocusPolicy(Qt::TabFocus);
  setCursor(Qt::SplitHCursor);
  setAccessibleName(tr("Splitter"));
}

void SplitterBar::paintEvent(QPaintEvent*) {
  guardHandler([this] {
    QStylePainter painter(this);
    QStyleOption option;
    option.initFrom(this);
    option.state |= QStyle::State_Horizontal;
    painter.drawControl(QStyle::CE_Splitter, option);
    if (hasFocus()) {
      // A focused bar is filled with the highlight colour, so that the arrow
      // keys visibly act on it.
      QColor highlight = palette().color(QPalette::Highlight);
      highlight.setAlpha(160);
      painter.fillRect(rect(), highlight);
    }
  });
}

void SplitterBar::keyPressEvent(QKeyEvent* event) {
  guardHandler([&] {
    const int step = container_.splitterIncrement();
    if (event->key() == Qt::Key_Left) {
      container_.setSplitterDistance(container_.splitterDistance() - step);
    } else if (event->key() == Qt::Key_Right) {
      container_.setSplitterDistance(container_.splitterDistance() + step);
    } else {
      QWidget::keyPressEvent(event);
      return;
    }
    event->accept();
  });
}

void SplitterBar::mousePressEvent(QMouseEvent* event) {
  guardHandler([&] {
    if (event->button() == Qt::LeftButton) {
      // The offset is where inside the bar the press landed, so the bar's left edge then follows
      // the pointer at that same offset; -1 means no drag is in progress.
      dragOffset_ = event->position().toPoint().x();
      event->accept();
    } else {
      QWidget::mousePressEvent(event);
    }
  });
}

void SplitterBar::mouseMoveEvent(QMouseEvent* event) {
  guardHandler([&] {
    // Moves without an earlier press on the bar, or without the left button held, change nothing.
    if (dragOffset_ < 0 || (event->buttons() & Qt::LeftButton) == 0) {
      return;
    }
    const int x = mapToParent(event->position().toPoint()).x();
    container_.setSplitterDistance(x - dragOffset_);
    event->accept();
  });
}

void SplitterBar::mouseReleaseEvent(QMouseEvent* event) {
  guardHandler([&] {
    if (event->button() == Qt::LeftButton && dragOffset_ >= 0) {
      const int x = mapToParent(event->position().toPoint()).x();
      container_.setSplitterDistance(x - dragOffset_);
      dragOffset_ = -1;
      event->accept();
    }
  });
}

void SplitterBar::focusInEvent(QFocusEvent* event) {
  guardHandler([&] {
    QWidget::focusInEvent(event);
    update();
  });
}

void SplitterBar::focusOutEvent(QFocusEvent* event) {
  guardHandler([&] {
    QWidget::focusOutEvent(event);
    update();
  });
}

SplitContainer::SplitContainer(QWidget* parent)
    : QWidget(parent),
      panel1_(makePanel(this)),
      panel2_(makePanel(this)),
      splitter_(new SplitterBar(*this)) {
  layoutPanes();
}

void SplitContainer::setSplitterDistance(int distance) {
  // Clamping to panel1MinSize_ last makes it win when the container is too narrow for both
  // minimums: at width 40 with a bar of 4 and minimums of 25, the widest is 11 and the distance
  // becomes 25.
  const int widest = width() - splitterWidth_ - panel2MinSize_;
  distance = std::max(panel1MinSize_, std::min(distance, widest));
  placedDistance_ = distance;
  // The placing is recorded even when the clamped distance equals the current one, so later
  // resizes keep this share.
  placedWidth_ = width();
  if (distance != distance_) {
    distance_ = distance;
    layoutPanes();
    emit splitterMoved(distance_);
  }
}

void SplitContainer::setSplitterWidth(int width) {
  splitterWidth_ = std::max(width, 1);
  layoutPanes();
}

void SplitContainer::setPanel1MinSize(int size) {
  panel1MinSize_ = std::max(size, 0);
  distance_ = std::max(distance_, panel1MinSize_);
  layoutPanes();
}

void SplitContainer::setPanel2MinSize(int size) {
  panel2MinSize_ = std::max(size, 0);
  // The distance is clamped as in setSplitterDistance, but the placing is not recorded and
  // splitterMoved is not emitted.
  const int widest = width() - splitterWidth_ - panel2MinSize_;
  distance_ = std::max(panel1MinSize_, std::min(distance_, widest));
  layoutPanes();
}

void SplitContainer::setSplitterIncrement(int increment) {
  splitterIncrement_ = std::max(increment, 1);
}

void SplitContainer::resizeEvent(QResizeEvent*) {
  guardHandler([this] {
    // The share is recomputed from the last placing rather than from the current distance, so
    // rounding down does not build up over many resizes.
    distance_ = splitLeftPaneWidth(width(), placedDistance_, placedWidth_, panel1MinSize_);
    layoutPanes();
  });
}

void SplitContainer::layoutPanes() {
  const int h = height();
  panel1_->setGeometry(0, 0, distance_, h);
  splitter_->setGeometry(distance_, 0, splitterWidth_, h);
  const int rightStart = distance_ + splitterWidth_;
  // The right pane takes what is left, and gets width 0 rather than a negative width when the left
  // pane and bar already fill the container.
  panel2_->setGeometry(rightStart, 0, std::max(0, width() - rightStart), h);
}

}  // namespace tallyweave::platform
