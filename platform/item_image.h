#pragma once

#include <QColor>
#include <QImage>
#include <optional>

class QAction;

namespace tallyweave::platform {

// Images of menu entries and tool buttons. A tool button can be given a
// transparent colour before its image arrives: every pixel of exactly that
// colour (alpha included) then turns transparent when the image is set. Items
// without one, such as menu entries, show their images unchanged.

// Returns the image with every pixel of exactly `colour` made fully
// transparent; all other pixels are left as they are.
QImage withTransparentColor(const QImage& image, const QColor& colour);

void setImageTransparentColor(QAction& item, const QColor& colour);
std::optional<QColor> imageTransparentColor(const QAction& item);

// Shows `image` on the item, with the item's transparent colour, if any, made
// transparent.
void setItemImage(QAction& item, const QImage& image);

}  // namespace tallyweave::platform
