/*
 * Turns one Qt key event into the key code, character and modifiers that the window hands to the
 * stage. The key code is looked up first and decides whether there is a result at all; the
 * standard command and the character are then worked out separately from the same event. No state
 * is kept between events, so a press and its release are each translated from what that event
 * alone carries.
 */
#include "platform/host/HostKeys.h"

#include "platform/events/Keyboard.h"

#include <QKeyEvent>
#include <QKeySequence>

namespace platform {
namespace {

std::optional<std::uint32_t> keyCodeOf(int key) {
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return static_cast<std::uint32_t>(key); // 'A'..'Z'
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return static_cast<std::uint32_t>(key); // '0'..'9'
    // Qt numbers F1 to F12 in sequence, so the offset carries over: F5 gives Keyboard::F1 + 4.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12)
        return Keyboard::F1 + static_cast<std::uint32_t>(key - Qt::Key_F1);
    switch (key) {
    case Qt::Key_Backspace:
        return Keyboard::BACKSPACE;
    case Qt::Key_Tab:
    // Qt reports Shift+Tab as a key of its own; the shift shows in the modifiers instead.
    case Qt::Key_Backtab:
        return Keyboard::TAB;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return Keyboard::ENTER;
    case Qt::Key_Escape:
        return Keyboard::ESCAPE;
    case Qt::Key_Space:
        return Keyboard::SPACE;
    case Qt::Key_Left:
        return Keyboard::LEFT;
    case Qt::Key_Up:
        return Keyboard::UP;
    case Qt::Key_Right:
        return Keyboard::RIGHT;
    case Qt::Key_Down:
        return Keyboard::DOWN;
    case Qt::Key_Delete:
        return Keyboard::DELETE;
    case Qt::Key_Home:
        return Keyboard::HOME;
    case Qt::Key_End:
        return Keyboard::END;
    case Qt::Key_Menu:
        return Keyboard::MENU;
    case Qt::Key_Back:
        return Keyboard::BACK;
    default:
        break;
    }
    // Reached only by what the cases above left over, mostly punctuation. Qt names the key by the
    // symbol produced, so Shift+1 on a US layout arrives as '!' and gives 33, not 49.
    if (key > Qt::Key_Space && key <= Qt::Key_AsciiTilde) return static_cast<std::uint32_t>(key);
    return std::nullopt;
}

} // namespace

StandardKey HostKeys::standardKeyOf(const QKeyEvent& event) {
    if (event.matches(QKeySequence::Open)) return StandardKey::Open;
    if (event.matches(QKeySequence::Save)) return StandardKey::Save;
    if (event.matches(QKeySequence::Undo)) return StandardKey::Undo;
    if (event.matches(QKeySequence::Redo)) return StandardKey::Redo;
    if (event.matches(QKeySequence::SelectAll)) return StandardKey::SelectAll;
    // Compared as a whole, so a further modifier such as Alt rules the match out.
    const QKeyCombination combination = event.keyCombination();
    if (combination == QKeyCombination(Qt::ControlModifier, Qt::Key_Y) ||
        combination == QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Z))
        return StandardKey::Redo;
    return StandardKey::None;
}

std::optional<StageKey> HostKeys::fromQt(const QKeyEvent& event) {
    const auto keyCode = keyCodeOf(event.key());
    // Without a key code the event is dropped, even if it carries text.
    if (!keyCode) return std::nullopt;
    StageKey key{*keyCode, 0, {}};
    const Qt::KeyboardModifiers held = event.modifiers();
    key.modifiers.ctrlKey = held.testFlag(Qt::ControlModifier);
    key.modifiers.shiftKey = held.testFlag(Qt::ShiftModifier);
    key.modifiers.altKey = held.testFlag(Qt::AltModifier);
    key.modifiers.standardKey = standardKeyOf(event);
    const QString text = event.text();
    // Ctrl+A typically carries the control character 1, which is not printable, so charCode stays
    // 0.
    if (text.size() == 1 && text.front().isPrint()) {
        key.charCode = text.front().unicode();
    } else if (text.size() == 2 && text.front().isHighSurrogate()) {
        // Characters beyond 16 bits come as two units: D83D and DE00 join to 1F600.
        key.charCode = QChar::surrogateToUcs4(text[0], text[1]);
    } else if (*keyCode == Keyboard::ENTER || *keyCode == Keyboard::BACKSPACE || *keyCode == Keyboard::TAB ||
               *keyCode == Keyboard::ESCAPE) {
        key.charCode = *keyCode; // the control character the key stands for
    }
    return key;
}

} // namespace platform
