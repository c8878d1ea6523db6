#pragma once

#include <QWidget>

class QFocusEvent;
class QKeyEvent;
class QMouseEvent;
class QPaintEvent;
class QResizeEvent;

namespace tallyweave::platform {

// The width of the left pane of a split container that is `containerWidth`
// wide, when the splitter was last placed at `placedDistance` in a container
// `placedWidth` wide: floor(containerWidth * placedDistance / placedWidth),
// but at least `minimum`. The left pane so keeps its share of the width that
// the last placing gave it. Before any placing (placedWidth 0) the distance
// stays as it is.
int splitLeftPaneWidth(int containerWidth, int placedDistance, int placedWidth, int minimum);

class SplitContainer;

// The bar between the two panes. It is a tab stop, the arrow keys move it
// while it has the focus, and the mouse drags it. Clicking it does not take
// the focus away from the text being edited.
class SplitterBar : public QWidget {
  Q_OBJECT

 public:
  explicit SplitterBar(SplitContainer& container);

  Q_DISABLE_COPY_MOVE(SplitterBar)

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  SplitContainer& container_;
  int dragOffset_ = -1;
};

// Two panes side by side with a vertical splitter bar between them. The
// splitter's distance is the width of the left pane. On a resize the left pane
// keeps the share of the width that it had when the splitter was last placed
// (by setSplitterDistance or by the user), and is never narrower than the
// left pane's minimum. Each pane lays its one child out to fill it.
class SplitContainer : public QWidget {
  Q_OBJECT

 public:
  explicit SplitContainer(QWidget* parent = nullptr);

  Q_DISABLE_COPY_MOVE(SplitContainer)

  QWidget* panel1() const { return panel1_; }
  QWidget* panel2() const { return panel2_; }
  SplitterBar* splitter() const { return splitter_; }

  int splitterDistance() const { return distance_; }
  // Places the splitter: the left pane becomes `distance` wide, held within
  // the panes' minimum widths, and its share of the current width is kept on
  // later resizes.
  void setSplitterDistance(int distance);

  void setSplitterWidth(int width);
  // The least widths of the two panes. Setting one holds the splitter within
  // the new bounds at once.
  void setPanel1MinSize(int size);
  void setPanel2MinSize(int size);
  // How far one press of an arrow key moves the focused splitter.
  int splitterIncrement() const { return splitterIncrement_; }
  void setSplitterIncrement(int increment);

 signals:
  void splitterMoved(int distance);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void layoutPanes();

  QWidget* panel1_ = nullptr;
  QWidget* panel2_ = nullptr;
  SplitterBar* splitter_ = nullptr;
  int distance_ = 50;
  int placedDistance_ = 50;
  int placedWidth_ = 0;
  int splitterWidth_ = 4;
  int panel1MinSize_ = 25;
  int panel2MinSize_ = 25;
  int splitterIncrement_ = 8;
};

}  // namespace tallyweave::platform
