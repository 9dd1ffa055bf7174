#pragma once

#include "platform/events/KeyboardEvent.h"

#include <cstdint>
#include <optional>

class QKeyEvent;

namespace platform {

// A key as the stage takes it: a key code of class Keyboard, the character
// typed, the modifiers held and the standard command the combination means.
struct StageKey {
    std::uint32_t keyCode = 0;
    std::uint32_t charCode = 0;
    KeyModifiers modifiers;
};

// Maps Qt's key events onto the stage's key codes: letters and digits by
// their upper-case ASCII codes, the editing and arrow keys, F1 to F12, and the
// device's menu and back keys. Other printable keys keep their ASCII code;
// keys with no counterpart (modifiers alone, media keys) give nothing.
//
// The standard command is the platform's own binding (QKeySequence's standard
// keys); Ctrl+Y and Ctrl+Shift+Z both count as redo on every platform, as
// photo editors take both whichever one the platform names.
class HostKeys {
public:
    static std::optional<StageKey> fromQt(const QKeyEvent& event);
    static StandardKey standardKeyOf(const QKeyEvent& event);
};

} // namespace platform
