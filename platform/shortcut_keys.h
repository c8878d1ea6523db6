#pragma once

#include <QKeySequence>
#include <cstdint>

namespace tallyweave::platform {

// A shortcut is a key code (0x42 for B, 0x73 for F4) with modifier flags
// added to it (0x20000 for Ctrl, 0x40000 for Alt), so that Alt+F4 is 0x40073
// and Ctrl+B is 0x20042. The windows state their shortcuts in that form, and
// they are turned into Qt key sequences in one place, toKeySequence, so that
// no other code has to know Qt's key numbering.
using ShortcutKeys = std::uint32_t;

namespace keys {

inline constexpr ShortcutKeys kShift = 0x10000;
inline constexpr ShortcutKeys kControl = 0x20000;
inline constexpr ShortcutKeys kAlt = 0x40000;

inline constexpr ShortcutKeys kB = 0x42;
inline constexpr ShortcutKeys kF4 = 0x73;

}  // namespace keys

// Converts a key code with modifier flags into the equivalent Qt key sequence.
// Key codes: letters 0x41-0x5A, digits 0x30-0x39, F1-F24 0x70-0x87, and the
// editing and movement keys (Backspace, Tab, Enter, Escape, Space, Page Up,
// Page Down, End, Home, the arrows, Insert, Delete). A key code or flag outside
// these has no counterpart and throws std::invalid_argument, so that a mistyped
// constant shows at once instead of leaving a command without its shortcut.
QKeySequence toKeySequence(ShortcutKeys shortcut);

}  // namespace tallyweave::platform
