#pragma once

#include <QStatusBar>
#include <span>
#include <vector>

class QEvent;
class QLabel;
class QResizeEvent;

namespace tallyweave::platform {

struct StatusItem {
  int width = 0;
  // A spring takes the width that the other items leave; several springs
  // share it equally.
  bool spring = false;
};

struct StatusItemPlacement {
  int x = 0;
  int width = 0;
  bool visible = true;

  bool operator==(const StatusItemPlacement&) const = default;
};

// Lays the items of a status strip out from left to right, between an inner
// margin of `leftMargin` at the left end and `rightMargin` at the right end
// (where the sizing grip sits). Each item keeps its width, except that the
// springs share what is left, and shrink to nothing when nothing is left. The
// first item that would then reach into the right margin is hidden, and so is
// every item after it.
std::vector<StatusItemPlacement> layoutStatusItems(std::span<const StatusItem> items,
                                                   int stripWidth, int leftMargin, int rightMargin);

// A status bar whose labels sit in one row, each as wide as its text, with
// the spring labels taking the rest of the width (see layoutStatusItems).
// Setting a label's text lays the strip out again at the next pass of the
// event loop, before the next repaint.
class StatusStrip : public QStatusBar {
  Q_OBJECT

 public:
  explicit StatusStrip(QWidget* parent = nullptr);

  Q_DISABLE_COPY_MOVE(StatusStrip)

  // Adds a label at the right end of the row; the strip becomes its parent.
  void addLabel(QLabel* label, bool spring = false);
  void setMargins(int left, int right);
  // Blank space on either side of each label's text.
  void setLabelPadding(int padding);

  // Lays the labels out now rather than at the next pass of the event loop.
  void layoutLabels();

 protected:
  bool event(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct Entry {
    QLabel* label = nullptr;
    bool spring = false;
  };

  std::vector<Entry> entries_;
  int leftMargin_ = 1;
  int rightMargin_ = 14;
  int labelPadding_ = 0;
};

}  // namespace tallyweave::platform
