#include "platform/font_scale.h"

#include <QFontMetricsF>
#include <QString>
#include <cmath>

namespace tallyweave::platform {
namespace {

// The average character width is measured over the Latin alphabet, as desktop
// frameworks that scale by font do, rather than taken from the font's own
// (often unreliable) average-width field.
double averageCharWidth(const QFontMetricsF& metrics) {
  static const QString alphabet =
      QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ");
  return std::round(metrics.horizontalAdvance(alphabet) / alphabet.size());
}

}  // namespace

FontScale::FontScale(const QFont& font) {
  const QFontMetricsF metrics(font);
  const double width = averageCharWidth(metrics);
  const double height = std::ceil(metrics.height());
  if (width > 0) {
    factorX_ = width / kDesignCharWidth;
  }
  if (height > 0) {
    factorY_ = height / kDesignCharHeight;
  }
}

int FontScale::x(int designX) const { return static_cast<int>(std::lround(designX * factorX_)); }

int FontScale::y(int designY) const { return static_cast<int>(std::lround(designY * factorY_)); }

}  // namespace tallyweave::platform
