#include "platform/application_configuration.h"

#include <QCoreApplication>
#include <QGuiApplication>

namespace tallyweave::platform {

void ApplicationConfiguration::Initialize() {
  // The window is laid out for the display scale that the system reports
  // (125 % stays 1.25, not rounded to 1 or 2); Qt takes this setting only
  // before the application object exists.
  if (QCoreApplication::instance() == nullptr) {
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(
        Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
  }
}

}  // namespace tallyweave::platform
