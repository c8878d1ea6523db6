/*
 * Maps the program's numeric shortcut codes to Qt key sequences by searching a fixed table of code
 * and key-combination pairs. A code not found in the table throws std::invalid_argument naming the
 * code in decimal.
 */
#include "platform/shortcut_keys.h"

#include <QKeyCombination>
#include <array>
#include <stdexcept>
#include <string>
#include <utility>

namespace tallyweave::platform {
namespace {

// The search returns the first pair whose code matches.
constexpr std::array<std::pair<ShortcutKeys, QKeyCombination>, 2> kShortcuts{{
    {keys::kAltF4, QKeyCombination(Qt::AltModifier, Qt::Key_F4)},
    {keys::kControlB, QKeyCombination(Qt::ControlModifier, Qt::Key_B)},
}};

}  // namespace

QKeySequence toKeySequence(ShortcutKeys shortcut) {
  for (const auto& [code, combination] : kShortcuts) {
    if (code == shortcut) {
      return QKeySequence(combination);
    }
  }
  throw std::invalid_argument("The shortcut key code " + std::to_string(shortcut) +
                              " is not one of the program's shortcuts.");
}

}  // namespace tallyweave::platform
