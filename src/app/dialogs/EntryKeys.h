#pragma once

#include "platform/events/Keyboard.h"
#include "platform/events/KeyboardEvent.h"

#include <cstdint>

namespace app {

// What the dialogs' number entries let through to the text field.
class EntryKeys {
public:
    EntryKeys() = delete;

    static bool isDigit(const platform::KeyboardEvent& key) {
        // A digit key that types something else (shifted, on some layouts) is no digit.
        using platform::Keyboard;
        return key.keyCode >= Keyboard::NUMBER_0 && key.keyCode <= Keyboard::NUMBER_9 &&
               (key.charCode == 0 || (key.charCode >= u'0' && key.charCode <= u'9'));
    }

    // The keys that edit an entry as in any text field.
    static bool isEditing(std::uint32_t keyCode) {
        using platform::Keyboard;
        switch (keyCode) {
        case Keyboard::BACKSPACE:
        case Keyboard::DELETE:
        case Keyboard::LEFT:
        case Keyboard::RIGHT:
        case Keyboard::UP:
        case Keyboard::DOWN:
        case Keyboard::HOME:
        case Keyboard::END:
            return true;
        default:
            return false;
        }
    }

    // The keys the dialog host answers for the dialog; they type nothing.
    static bool isDialogKey(std::uint32_t keyCode) {
        using platform::Keyboard;
        return keyCode == Keyboard::TAB || keyCode == Keyboard::ENTER || keyCode == Keyboard::ESCAPE;
    }
};

} // namespace app
