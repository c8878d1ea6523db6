/*
 * Positions status labels by hand. layoutStatusItems works out each item's x, width and visibility
 * from fixed widths and springs, and StatusStrip feeds it the labels' size hints and applies the
 * result to the labels. The strip lays its labels out again when it is resized, when its margins
 * or padding change, when a label is added, and on every layout request it receives.
 */
#include "platform/status_strip.h"

#include <QEvent>
#include <QLabel>
#include <QResizeEvent>
#include <algorithm>

#include "platform/handler_guard.h"

namespace tallyweave::platform {

std::vector<StatusItemPlacement> layoutStatusItems(std::span<const StatusItem> items,
                                                   int stripWidth, int leftMargin,
                                                   int rightMargin) {
  int fixedWidth = 0;
  int springs = 0;
  for (const StatusItem& item : items) {
    if (item.spring) {
      ++springs;
    } else {
      fixedWidth += item.width;
    }
  }
  // The spare width never goes negative, so springs get 0 once the fixed items fill the strip.
  const int spare = std::max(0, stripWidth - leftMargin - rightMargin - fixedWidth);

  std::vector<StatusItemPlacement> placements;
  placements.reserve(items.size());
  const int limit = stripWidth - rightMargin;
  int x = leftMargin;
  int springIndex = 0;
  bool overflowing = false;
  for (const StatusItem& item : items) {
    int width = item.width;
    if (item.spring) {
      // The remainder goes one pixel each to the first springs: 10 spare over 3 springs gives 4,
      // 3, 3.
      width = spare / springs + (springIndex < spare % springs ? 1 : 0);
      ++springIndex;
    }
    // Once one item passes the limit, every later item is hidden too and x stops advancing, so all
    // hidden items sit at the x of the first hidden one.
    overflowing = overflowing || x + width > limit;
    placements.push_back({x, width, !overflowing});
    if (!overflowing) {
      x += width;
    }
  }
  return placements;
}

StatusStrip::StatusStrip(QWidget* parent) : QStatusBar(parent) {}

void StatusStrip::addLabel(QLabel* label, bool spring) {
  label->setParent(this);
  label->setContentsMargins(labelPadding_, 0, labelPadding_, 0);
  entries_.push_back({label, spring});
  layoutLabels();
}

void StatusStrip::setMargins(int left, int right) {
  leftMargin_ = left;
  rightMargin_ = right;
  layoutLabels();
}

void StatusStrip::setLabelPadding(int padding) {
  labelPadding_ = padding;
  for (const Entry& entry : entries_) {
    entry.label->setContentsMargins(padding, 0, padding, 0);
  }
  layoutLabels();
}

void StatusStrip::layoutLabels() {
  std::vector<StatusItem> items;
  items.reserve(entries_.size());
  for (const Entry& entry : entries_) {
    // Springs enter with width 0; their own size hints are not used.
    items.push_back({entry.spring ? 0 : entry.label->sizeHint().width(), entry.spring});
  }
  const std::vector<StatusItemPlacement> placements =
      layoutStatusItems(items, width(), leftMargin_, rightMargin_);
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    QLabel* label = entries_[i].label;
    const StatusItemPlacement& placement = placements[i];
    // Each label is centred vertically and made no taller than the strip.
    const int labelHeight = std::min(label->sizeHint().height(), height());
    label->setGeometry(placement.x, (height() - labelHeight) / 2, placement.width, labelHeight);
    label->setVisible(placement.visible);
  }
}

bool StatusStrip::event(QEvent* event) {
  bool handled = false;
  guardHandler([&] {
    handled = QStatusBar::event(event);
    // A label whose text has changed asks its parent to lay out again.
    if (event->type() == QEvent::LayoutRequest) {
      layoutLabels();
    }
  });
  return handled;
}

void StatusStrip::resizeEvent(QResizeEvent* event) {
  guardHandler([&] {
    QStatusBar::resizeEvent(event);
    layoutLabels();
  });
}

}  // namespace tallyweave::platform
