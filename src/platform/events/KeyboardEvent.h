#pragma once

#include "platform/events/Event.h"
#include "platform/events/Keyboard.h"

#include <cstdint>

namespace platform {

// What a key press carries besides its key: the modifiers held, and the
// standard command the whole combination stands for on this platform.
struct KeyModifiers {
    bool ctrlKey = false;
    bool shiftKey = false;
    bool altKey = false;
    StandardKey standardKey = StandardKey::None;
};

// A key press or release, dispatched on the focused object (or the stage when
// nothing has focus). It bubbles; a key-down is cancelable, and preventing it
// keeps a focused input text field from applying the key.
class KeyboardEvent : public Event {
public:
    static inline const QString KEY_DOWN = QStringLiteral("keyDown");
    static inline const QString KEY_UP = QStringLiteral("keyUp");

    KeyboardEvent(QString type, std::uint32_t keyCode, std::uint32_t charCode = 0)
        : Event(type, true, type == KEY_DOWN)
        , keyCode(keyCode)
        , charCode(charCode) {}

    // A key code of class Keyboard.
    std::uint32_t keyCode = 0;
    // The Unicode character the key types, or 0.
    std::uint32_t charCode = 0;
    bool ctrlKey = false;
    bool shiftKey = false;
    bool altKey = false;
    StandardKey standardKey = StandardKey::None;

    void setModifiers(const KeyModifiers& modifiers) {
        ctrlKey = modifiers.ctrlKey;
        shiftKey = modifiers.shiftKey;
        altKey = modifiers.altKey;
        standardKey = modifiers.standardKey;
    }
};

} // namespace platform
