#pragma once

#include <QKeySequence>
#include <cstdint>

namespace tallyweave::platform {

// A shortcut as the windows state it: a key code with modifier flags added to
// it (the Alt flag 0x40000 with F4, 0x73, makes Alt+F4 0x40073; the Control
// flag 0x20000 with B, 0x42, makes Ctrl+B 0x20042).
using ShortcutKeys = std::uint32_t;

namespace keys {

inline constexpr ShortcutKeys kAltF4 = 0x40073;
inline constexpr ShortcutKeys kControlB = 0x20042;

}  // namespace keys

// The Qt key sequence of one of the program's two shortcuts. Any other code
// throws std::invalid_argument, so that a mistyped constant shows at once
// instead of leaving a command without its shortcut.
QKeySequence toKeySequence(ShortcutKeys shortcut);

}  // namespace tallyweave::platform
