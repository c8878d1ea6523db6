#pragma once

#include <QFont>
#include <QPoint>
#include <QRect>
#include <QSize>

namespace tallyweave::platform {

// Both windows are designed in pixels of a font whose average character is
// 7 wide and 15 high. At run time every design position and size is scaled by
// the actual font's average character width / 7 and height / 15.
class FontScale {
 public:
  static constexpr double kDesignCharWidth = 7.0;
  static constexpr double kDesignCharHeight = 15.0;

  explicit FontScale(const QFont& font);

  int x(int designX) const;
  int y(int designY) const;
  QPoint point(int designX, int designY) const { return {x(designX), y(designY)}; }
  QSize size(int designWidth, int designHeight) const { return {x(designWidth), y(designHeight)}; }
  QRect rect(int designX, int designY, int designWidth, int designHeight) const {
    return {point(designX, designY), size(designWidth, designHeight)};
  }

 private:
  double factorX_ = 1.0;
  double factorY_ = 1.0;
};

}  // namespace tallyweave::platform
