/*
 * Holds four state objects and presents one of them according to the hover, press and enabled
 * flags. The constructor and setters go through replaceState, which keeps a state's parent link in
 * step with its slot. The pointer hooks and setEnabled change the flags, state() derives the
 * button's state from them, and currentState() turns that into the object whose bounds the button
 * reports. Hit testing goes its own way and ignores the shown state.
 */
#include "platform/display/PushButton.h"

#include "platform/display/DisplayObjectContainer.h"

#include <QDebug>

#include <algorithm>

namespace platform {

PushButton::PushButton(DisplayObjectPtr upState, DisplayObjectPtr overState, DisplayObjectPtr downState,
                       DisplayObjectPtr hitTestState) {
    replaceState(_up, std::move(upState));
    replaceState(_over, std::move(overState));
    replaceState(_down, std::move(downState));
    replaceState(_hit, std::move(hitTestState));
}

// State objects are shared and may outlive the button, so links back to it are cut here. An object
// in two slots is unlinked at the first and skipped at the second.
PushButton::~PushButton() {
    for (const auto* slot : {&_up, &_over, &_down, &_hit})
        if (*slot && (*slot)->_parent == this) (*slot)->setParent(nullptr, nullptr);
}

void PushButton::replaceState(DisplayObjectPtr& slot, DisplayObjectPtr state) {
    if (state == slot) return;
    if (state && state.get() == this) {
        qWarning() << "[PushButton] a button cannot be its own state";
        return;
    }
    // The slot is emptied before the search below, so a match means another slot still uses the
    // object. With one object as both up and over, replacing over finds it in _up and leaves its
    // parent alone.
    DisplayObjectPtr old = std::move(slot);
    slot = nullptr;
    // An object may serve as several states; it leaves the button with the last.
    if (old && old != _up && old != _over && old != _down && old != _hit && old->_parent == this)
        old->setParent(nullptr, nullptr);
    if (state) {
        // The by-value pointer keeps the object alive while its container lets go of it.
        if (state->_container) state->_container->removeChild(state.get());
        if (state->_parent && state->_parent != this) {
            qWarning() << "[PushButton] the state object belongs to another button";
            return;
        }
        state->setParent(this, nullptr);
    }
    slot = std::move(state);
    invalidateContent();
}

void PushButton::setUpState(DisplayObjectPtr state) {
    replaceState(_up, std::move(state));
}

void PushButton::setOverState(DisplayObjectPtr state) {
    replaceState(_over, std::move(state));
}

void PushButton::setDownState(DisplayObjectPtr state) {
    replaceState(_down, std::move(state));
}

void PushButton::setHitTestState(DisplayObjectPtr state) {
    replaceState(_hit, std::move(state));
}

void PushButton::setEnabled(bool enabled) {
    if (enabled == _enabled) return;
    _enabled = enabled;
    invalidateContent();
}

PushButton::State PushButton::state() const {
    // A press alone is not enough: dragging off a pressed button gives Up, and dragging back while
    // _pressed is still set gives Down.
    if (!_enabled || !_hovered) return State::Up;
    return _pressed ? State::Down : State::Over;
}

const DisplayObjectPtr& PushButton::currentState() const {
    switch (state()) {
    case State::Down:
        if (_down) return _down;
        break;
    case State::Over:
        if (_over) return _over;
        break;
    case State::Up:
        break;
    }
    return _up;
}

void PushButton::pointerHoverChanged(bool over) {
    if (over == _hovered) return;
    // Objects are compared, not states: without an over object, Up and Over both resolve to _up,
    // and hovering costs no redraw.
    const DisplayObject* before = currentState().get();
    _hovered = over;
    if (currentState().get() != before) invalidateContent();
}

void PushButton::pointerPressChanged(bool pressed) {
    if (pressed == _pressed) return;
    const DisplayObject* before = currentState().get();
    _pressed = pressed;
    if (currentState().get() != before) invalidateContent();
}

std::optional<QRectF> PushButton::ownBounds(bool includeLines) const {
    const auto& shown = currentState();
    return shown ? shown->boundsInParent(includeLines) : std::nullopt;
}

bool PushButton::ownHitTest(QPointF contentPoint, bool shapeFlag) const {
    // The area does not follow the shown state, so a smaller over object cannot make the hover
    // flicker.
    const DisplayObject* area = _hit ? _hit.get() : _up.get();
    if (!area) return false;
    const auto point = area->parentToContent(contentPoint);
    return point && area->passesClipAndMask(*point) && area->hitsContent(*point, shapeFlag);
}

void PushButton::collectDisplayChildren(std::vector<DisplayObjectPtr>& out) const {
    // An object serving several states is listed once, so syncExternalChanges visits it once.
    for (const auto* slot : {&_up, &_over, &_down, &_hit})
        if (*slot && std::find(out.begin(), out.end(), *slot) == out.end()) out.push_back(*slot);
}

void PushButton::syncExternalChanges() {
    std::vector<DisplayObjectPtr> states;
    collectDisplayChildren(states);
    for (const auto& state : states)
        state->syncExternalChanges();
}

} // namespace platform
