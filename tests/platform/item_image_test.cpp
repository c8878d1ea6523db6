/*
 * Checks that withTransparentColor makes transparent only those pixels that match a colour
 * exactly, alpha included. It also checks that setItemImage applies the transparent colour an
 * action was given with setImageTransparentColor. An action without one reads back std::nullopt
 * and shows its image unchanged. samplePixels supplies one pixel for each case, and shownImage
 * reads back what the action's icon draws.
 */
#include <QAction>
#include <QIcon>
#include <QImage>
#include <QTest>

#include "platform/item_image.h"

namespace platform = tallyweave::platform;

namespace {

// One row of pixels: exact magenta, magenta one step off in red, magenta at
// half alpha, and an ordinary colour.
QImage samplePixels(QImage::Format format) {
  // Built in ARGB32 so that pixel 2 keeps its alpha of 128, then converted; converting to RGB32
  // makes that pixel opaque.
  QImage image(4, 1, QImage::Format_ARGB32);
  image.setPixel(0, 0, qRgba(255, 0, 255, 255));
  image.setPixel(1, 0, qRgba(254, 0, 255, 255));
  image.setPixel(2, 0, qRgba(255, 0, 255, 128));
  image.setPixel(3, 0, qRgba(10, 20, 30, 255));
  return image.convertToFormat(format);
}

QImage shownImage(const QAction& item) {
  // Asked at the image's own 4 by 1 size, then converted to ARGB32 so that qAlpha and qRgba
  // comparisons see the alpha.
  return item.icon().pixmap(QSize(4, 1)).toImage().convertToFormat(QImage::Format_ARGB32);
}

}  // namespace

class ItemImageTest : public QObject {
  Q_OBJECT

 private slots:
  void onlyExactlyTheColourTurnsTransparent() {
    const QImage result =
        platform::withTransparentColor(samplePixels(QImage::Format_ARGB32), Qt::magenta);
    // Only the alpha is compared here, since the colour channels of a fully transparent pixel need
    // not stay.
    QCOMPARE(qAlpha(result.pixel(0, 0)), 0);
    QCOMPARE(result.pixel(1, 0), qRgba(254, 0, 255, 255));
    // Same RGB as pixel 0 but alpha 128, so it is no exact match and stays as it was.
    QCOMPARE(result.pixel(2, 0), qRgba(255, 0, 255, 128));
    QCOMPARE(result.pixel(3, 0), qRgba(10, 20, 30, 255));
  }

  void imagesWithoutAlphaChannelWork() {
    const QImage result =
        platform::withTransparentColor(samplePixels(QImage::Format_RGB32), Qt::magenta);
    // RGB32 has no alpha channel, so the result must carry one for pixel 0 to become transparent.
    QCOMPARE(qAlpha(result.pixel(0, 0)), 0);
    QCOMPARE(result.pixel(3, 0), qRgba(10, 20, 30, 255));
  }

  void toolButtonsMakeTheirColourTransparentMenusDoNot() {
    QAction toolButton;
    QAction menuEntry;
    platform::setImageTransparentColor(toolButton, Qt::magenta);
    QCOMPARE(platform::imageTransparentColor(toolButton),
             std::optional<QColor>(QColor(Qt::magenta)));
    QCOMPARE(platform::imageTransparentColor(menuEntry), std::nullopt);

    const QImage image = samplePixels(QImage::Format_RGB32);
    platform::setItemImage(toolButton, image);
    platform::setItemImage(menuEntry, image);
    QCOMPARE(qAlpha(shownImage(toolButton).pixel(0, 0)), 0);
    // The menu entry has no transparent colour, so the same magenta pixel stays opaque.
    QCOMPARE(shownImage(menuEntry).pixel(0, 0), qRgba(255, 0, 255, 255));
    QCOMPARE(shownImage(toolButton).pixel(3, 0), qRgba(10, 20, 30, 255));
  }
};

QTEST_MAIN(ItemImageTest)
#include "item_image_test.moc"
