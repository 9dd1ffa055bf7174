#pragma once

#include <cstdint>
#include <optional>

class QKeyEvent;

namespace platform {

// A key as the stage takes it: a key code of class Keyboard and the character typed.
struct StageKey {
    std::uint32_t keyCode = 0;
    std::uint32_t charCode = 0;
};

// Maps Qt's key events onto the stage's key codes: letters and digits by
// their upper-case ASCII codes, the editing and arrow keys, F1 to F12, and the
// device's menu and back keys. Other printable keys keep their ASCII code;
// keys with no counterpart (modifiers alone, media keys) give nothing.
class HostKeys {
public:
    static std::optional<StageKey> fromQt(const QKeyEvent& event);
};

} // namespace platform
