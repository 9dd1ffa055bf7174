#pragma once

#include <cstdint>

namespace platform {

// Key codes carried by KeyboardEvent. Letters and digits of the main row use
// their upper-case ASCII codes ('A' = 65, '0' = 48); the host maps its own key
// codes onto these.
struct Keyboard {
    static constexpr std::uint32_t BACKSPACE = 8;
    static constexpr std::uint32_t TAB = 9;
    static constexpr std::uint32_t ENTER = 13;
    static constexpr std::uint32_t ESCAPE = 27;
    static constexpr std::uint32_t SPACE = 32;
    static constexpr std::uint32_t END = 35;
    static constexpr std::uint32_t HOME = 36;
    static constexpr std::uint32_t LEFT = 37;
    static constexpr std::uint32_t UP = 38;
    static constexpr std::uint32_t RIGHT = 39;
    static constexpr std::uint32_t DOWN = 40;
    static constexpr std::uint32_t DELETE = 46;
    static constexpr std::uint32_t NUMBER_0 = 48;
    static constexpr std::uint32_t NUMBER_9 = 57;
    // Printable keys outside letters and digits keep their ASCII codes too.
    static constexpr std::uint32_t LEFT_BRACKET = '[';
    static constexpr std::uint32_t BACKSLASH = '\\';
    static constexpr std::uint32_t RIGHT_BRACKET = ']';
    static constexpr std::uint32_t F1 = 112;
    // The device's menu and back keys.
    static constexpr std::uint32_t MENU = 16777234;
    static constexpr std::uint32_t BACK = 16777238;
};

// The commands that a platform binds to key combinations of its own choice
// (Ctrl+Z on most desktops, Cmd+Z on a Mac); the host names the command a
// key press stands for, so the app never spells out the combinations.
enum class StandardKey { None, Open, Save, Undo, Redo, SelectAll };

} // namespace platform
