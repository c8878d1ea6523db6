#include "platform/shortcut_keys.h"

#include <QKeyCombination>
#include <array>
#include <charconv>
#include <stdexcept>
#include <string>
#include <utility>

namespace tallyweave::platform {
namespace {

constexpr ShortcutKeys kKeyCodeMask = 0xFFFF;
constexpr ShortcutKeys kModifierMask = keys::kShift | keys::kControl | keys::kAlt;

constexpr std::array<std::pair<ShortcutKeys, Qt::Key>, 15> kNamedKeys{{
    {0x08, Qt::Key_Backspace},
    {0x09, Qt::Key_Tab},
    {0x0D, Qt::Key_Return},
    {0x1B, Qt::Key_Escape},
    {0x20, Qt::Key_Space},
    {0x21, Qt::Key_PageUp},
    {0x22, Qt::Key_PageDown},
    {0x23, Qt::Key_End},
    {0x24, Qt::Key_Home},
    {0x25, Qt::Key_Left},
    {0x26, Qt::Key_Up},
    {0x27, Qt::Key_Right},
    {0x28, Qt::Key_Down},
    {0x2D, Qt::Key_Insert},
    {0x2E, Qt::Key_Delete},
}};

[[noreturn]] void throwUnknown(ShortcutKeys shortcut) {
  std::array<char, 16> hex{};
  const auto result = std::to_chars(hex.data(), hex.data() + hex.size(), shortcut, 16);
  throw std::invalid_argument("The shortcut key 0x" + std::string(hex.data(), result.ptr) +
                              " has no equivalent Qt key.");
}

Qt::Key toQtKey(ShortcutKeys keyCode, ShortcutKeys shortcut) {
  if (keyCode >= 0x41 && keyCode <= 0x5A) {
    return static_cast<Qt::Key>(Qt::Key_A + (keyCode - 0x41));
  }
  if (keyCode >= 0x30 && keyCode <= 0x39) {
    return static_cast<Qt::Key>(Qt::Key_0 + (keyCode - 0x30));
  }
  if (keyCode >= 0x70 && keyCode <= 0x87) {
    return static_cast<Qt::Key>(Qt::Key_F1 + (keyCode - 0x70));
  }
  for (const auto& [code, key] : kNamedKeys) {
    if (code == keyCode) {
      return key;
    }
  }
  throwUnknown(shortcut);
}

}  // namespace

QKeySequence toKeySequence(ShortcutKeys shortcut) {
  if ((shortcut & ~(kKeyCodeMask | kModifierMask)) != 0) {
    throwUnknown(shortcut);
  }
  const Qt::Key key = toQtKey(shortcut & kKeyCodeMask, shortcut);
  Qt::KeyboardModifiers modifiers;
  if ((shortcut & keys::kShift) != 0) {
    modifiers |= Qt::ShiftModifier;
  }
  if ((shortcut & keys::kControl) != 0) {
    modifiers |= Qt::ControlModifier;
  }
  if ((shortcut & keys::kAlt) != 0) {
    modifiers |= Qt::AltModifier;
  }
  return QKeySequence(QKeyCombination(modifiers, key));
}

}  // namespace tallyweave::platform
