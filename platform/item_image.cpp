#include "platform/item_image.h"

#include <QAction>
#include <QIcon>
#include <QPixmap>
#include <QVariant>

namespace tallyweave::platform {
namespace {

// The colour is kept with the item itself, as a dynamic property, so that it
// is there from the moment the window is built until an image arrives.
constexpr char kTransparentColorProperty[] = "tallyweaveImageTransparentColor";

}  // namespace

QImage withTransparentColor(const QImage& image, const QColor& colour) {
  QImage result = image.convertToFormat(QImage::Format_ARGB32);
  const QRgb key = colour.rgba();
  for (int y = 0; y < result.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(result.scanLine(y));
    for (int x = 0; x < result.width(); ++x) {
      if (line[x] == key) {
        line[x] = qRgba(0, 0, 0, 0);
      }
    }
  }
  return result;
}

void setImageTransparentColor(QAction& item, const QColor& colour) {
  item.setProperty(kTransparentColorProperty, colour);
}

std::optional<QColor> imageTransparentColor(const QAction& item) {
  const QVariant value = item.property(kTransparentColorProperty);
  if (!value.isValid()) {
    return std::nullopt;
  }
  return value.value<QColor>();
}

void setItemImage(QAction& item, const QImage& image) {
  const std::optional<QColor> transparent = imageTransparentColor(item);
  const QImage shown = transparent ? withTransparentColor(image, *transparent) : image;
  item.setIcon(QIcon(QPixmap::fromImage(shown)));
}

}  // namespace tallyweave::platform
