#include "platform/application_configuration.h"

#include <QCoreApplication>
#include <QGuiApplication>

namespace tallyweave::platform {

void ApplicationConfiguration::Initialize() {
  // Visual styles on: Qt always draws its widgets with a style that follows
  // the platform's current look (the native style on Windows and macOS,
  // Fusion or the desktop's theme on Linux). It has no older, unthemed look to
  // switch away from, so there is nothing to set.

  // Compatible text rendering off: Qt has a single text renderer, QPainter on
  // the platform's font engine, for every control; there is no older renderer
  // to turn off, so there is nothing to set.

  // System-aware DPI mode: Qt 6 always lays windows out for the display scale.
  // The one choice it leaves is how the scale factor is rounded, and it
  // accepts that choice only before the application object exists, much as
  // the DPI mode is accepted only before the first window. PassThrough, which
  // keeps the factor that the system reports (125 % stays 1.25), is already
  // Qt 6's default; the call makes that choice explicit, so that the window is
  // laid out for the display's real scale at start-up whatever the default.
  // Unlike the system-aware mode, Qt also scales a window again when it moves
  // to a screen of another scale; Qt cannot turn that off.
  if (QCoreApplication::instance() == nullptr) {
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(
        Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
  }
}

}  // namespace tallyweave::platform
