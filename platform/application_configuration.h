#pragma once

namespace tallyweave::platform {

// The start-up settings of the UI toolkit. Initialize must be called once,
// before the QApplication object exists, since Qt accepts some of its settings
// only then.
class ApplicationConfiguration {
 public:
  ApplicationConfiguration() = delete;

  static void Initialize();
};

}  // namespace tallyweave::platform
