/*
 * Finds the object under a stage point by walking the display tree and sends mouse and zoom events
 * to it. The mouse reports share one path: store the position, resolve the target, bring the hover
 * state up to date, then dispatch the report's own event. dispatchMouse fills its events from the
 * stored fields, so these must be set before it runs. The press and hover targets are held weakly,
 * so an object destroyed between reports drops out.
 */
#include "platform/display/PointerInput.h"

#include "platform/display/Stage.h"
#include "platform/events/MouseEvent.h"

#include <algorithm>

namespace platform {
namespace {

// What a subtree makes of a pointer hit: nothing, a hit on plain drawing that
// the nearest container takes as its own, or a target.
struct Hit {
    enum class Kind { Miss, Plain, Target } kind = Kind::Miss;
    // Set only with Kind::Target; null for the other two kinds.
    InteractiveObject* target = nullptr;
};

// Takes the point in the coordinates of the object's parent; each level converts it to its own
// content before passing it down.
Hit findTarget(const DisplayObject& object, QPointF parentPoint) {
    // An object in use as a mask is skipped together with its whole subtree, as an invisible one
    // is.
    if (!object.visible() || object.maskedObject()) return {};
    const auto point = object.parentToContent(parentPoint);
    if (!point || !object.passesClipAndMask(*point)) return {};

    auto* interactive = dynamic_cast<InteractiveObject*>(const_cast<DisplayObject*>(&object));
    if (!interactive) return object.hitsContent(*point, true) ? Hit{Hit::Kind::Plain} : Hit{};

    auto* container = dynamic_cast<DisplayObjectContainer*>(interactive);
    if (!container) {
        // A disabled leaf gives a miss, not Plain, so its drawing doesn't make the container a
        // target and the search goes on below it.
        if (interactive->mouseEnabled() && interactive->hitsContent(*point, true))
            return {Hit::Kind::Target, interactive};
        return {};
    }
    // With mouseChildren off the children are not searched: a hit anywhere in the content counts
    // as the container's.
    if (!container->mouseChildren()) {
        if (container->mouseEnabled() && container->hitsContent(*point, true))
            return {Hit::Kind::Target, container};
        return {};
    }
    const auto& children = container->children();
    // Last child first, so that of overlapping siblings the one later in the list wins.
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        const Hit hit = findTarget(**it, *point);
        if (hit.kind == Hit::Kind::Target) return hit;
        // Plain drawing belongs to its container; a container that is not a
        // target lets the pointer through to what lies below.
        if (hit.kind == Hit::Kind::Plain && container->mouseEnabled()) return {Hit::Kind::Target, container};
    }
    // The container's own drawing comes after its children, so a child's hit takes precedence.
    if (container->mouseEnabled() && container->hitsOwnContent(*point, true))
        return {Hit::Kind::Target, container};
    return {};
}

std::shared_ptr<InteractiveObject> owned(InteractiveObject* object) {
    return std::static_pointer_cast<InteractiveObject>(object->shared_from_this());
}

bool inChain(const std::vector<std::shared_ptr<InteractiveObject>>& chain, const InteractiveObject* object) {
    return std::any_of(chain.begin(), chain.end(), [&](const auto& o) { return o.get() == object; });
}

} // namespace

// Never null: where nothing is hit the stage itself is the target, which is why callers
// dereference the result unchecked.
std::shared_ptr<InteractiveObject> PointerInput::targetAt(QPointF stagePoint) const {
    const Hit hit = findTarget(_stage, stagePoint);
    return owned(hit.kind == Hit::Kind::Target ? hit.target : &_stage);
}

void PointerInput::dispatchMouse(InteractiveObject& target, const QString& type, int delta, int deltaX) {
    // updateHover sends the roll events to each object of the chain in turn; if they bubbled too,
    // ancestors would get them repeatedly.
    const bool bubbles = type != MouseEvent::ROLL_OVER && type != MouseEvent::ROLL_OUT;
    MouseEvent event(type, bubbles);
    event.stageX = _position.x();
    event.stageY = _position.y();
    const QPointF local = target.globalToLocal(_position);
    event.localX = local.x();
    event.localY = local.y();
    event.buttonDown = _down;
    event.delta = delta;
    event.deltaX = deltaX;
    event.ctrlKey = _modifiers.ctrlKey;
    event.shiftKey = _modifiers.shiftKey;
    event.altKey = _modifiers.altKey;
    event.source = _source;
    target.dispatchEvent(event);
}

PointerInput::Chain PointerInput::chainOf(const std::shared_ptr<InteractiveObject>& target) {
    Chain chain;
    if (!target) return chain;
    chain.push_back(target);
    for (DisplayObjectContainer* p = target->parent(); p; p = p->parent())
        chain.push_back(owned(p));
    return chain;
}

// Example: going from A to B, both children of P, sends out and roll-out to A, then over and
// roll-over to B. P is in both chains and gets no roll event of its own.
void PointerInput::updateHover(const std::shared_ptr<InteractiveObject>& target) {
    const auto old = _hoverTarget.lock();
    if (old == target) return;
    Chain oldChain;
    for (const auto& weak : _hoverChain)
        if (auto object = weak.lock()) oldChain.push_back(std::move(object));
    const Chain newChain = chainOf(target);
    // Stored before anything is dispatched, so a listener that causes another report is compared
    // with the new target. The local chains keep the objects alive meanwhile.
    _hoverTarget = target;
    _hoverChain.assign(newChain.begin(), newChain.end());

    if (old) dispatchMouse(*old, MouseEvent::MOUSE_OUT);
    for (const auto& object : oldChain) {
        if (inChain(newChain, object.get())) continue;
        object->pointerHoverChanged(false);
        dispatchMouse(*object, MouseEvent::ROLL_OUT);
    }
    if (target) dispatchMouse(*target, MouseEvent::MOUSE_OVER);
    // The chain is target first, so the reverse walk enters from the outermost object inwards; the
    // roll-outs above leave from the innermost outwards.
    for (auto it = newChain.rbegin(); it != newChain.rend(); ++it) {
        if (inChain(oldChain, it->get())) continue;
        (*it)->pointerHoverChanged(true);
        dispatchMouse(**it, MouseEvent::ROLL_OVER);
    }
}

void PointerInput::updateFocus(const std::shared_ptr<InteractiveObject>& target) {
    // A press on an object that takes no focus passes null, so the previous holder doesn't keep
    // it.
    _stage.setFocus(target->takesFocusOnPress() ? target.get() : nullptr);
}

void PointerInput::setPressed(const std::shared_ptr<InteractiveObject>& target) {
    const auto old = _pressed.lock();
    if (old == target) return;
    _pressed = target;
    if (old) old->pointerPressChanged(false);
    if (target) target->pointerPressChanged(true);
}

void PointerInput::down(QPointF stagePoint, const KeyModifiers& modifiers, PointerSource source) {
    _position = stagePoint;
    _modifiers = modifiers;
    _source = source;
    _down = true;
    const auto target = targetAt(stagePoint);
    updateHover(target);
    // Focus moves before the press is dispatched, so that a field's
    // focus-out work is done by the time press listeners run.
    updateFocus(target);
    setPressed(target);
    dispatchMouse(*target, MouseEvent::MOUSE_DOWN);
}

void PointerInput::move(QPointF stagePoint, const KeyModifiers& modifiers, PointerSource source) {
    _position = stagePoint;
    _modifiers = modifiers;
    _source = source;
    const auto target = targetAt(stagePoint);
    updateHover(target);
    dispatchMouse(*target, MouseEvent::MOUSE_MOVE);
}

void PointerInput::up(QPointF stagePoint, const KeyModifiers& modifiers, PointerSource source) {
    _position = stagePoint;
    _modifiers = modifiers;
    _source = source;
    _down = false;
    const auto target = targetAt(stagePoint);
    updateHover(target);
    // Read before setPressed(nullptr) clears it, as the click test below still needs it.
    const auto pressed = _pressed.lock();
    setPressed(nullptr);
    dispatchMouse(*target, MouseEvent::MOUSE_UP);
    // A press on one object released over another gives MOUSE_UP there but no click.
    if (pressed && pressed == target) dispatchMouse(*target, MouseEvent::CLICK);
}

// Leaves _down and _pressed alone, so the middle button neither starts nor completes a click.
void PointerInput::middle(const QString& type, QPointF stagePoint, const KeyModifiers& modifiers) {
    _position = stagePoint;
    _modifiers = modifiers;
    _source = PointerSource::Mouse;
    const auto target = targetAt(stagePoint);
    updateHover(target);
    dispatchMouse(*target, type);
}

void PointerInput::wheel(QPointF stagePoint, int delta, int deltaX, const KeyModifiers& modifiers) {
    _position = stagePoint;
    _source = PointerSource::Mouse;
    const auto target = targetAt(stagePoint);
    updateHover(target);
    _modifiers = modifiers;
    dispatchMouse(*target, MouseEvent::MOUSE_WHEEL, delta, deltaX);
}

void PointerInput::rightClick(QPointF stagePoint, const KeyModifiers& modifiers) {
    _position = stagePoint;
    _source = PointerSource::Mouse;
    const auto target = targetAt(stagePoint);
    updateHover(target);
    _modifiers = modifiers;
    dispatchMouse(*target, MouseEvent::RIGHT_CLICK);
}

// Works from its own point and leaves the stored position, hover and press as they were.
void PointerInput::gestureZoom(QPointF stagePoint, GesturePhase phase, double scaleX, double scaleY) {
    const auto target = targetAt(stagePoint);
    TransformGestureEvent event(TransformGestureEvent::GESTURE_ZOOM, phase);
    event.scaleX = scaleX;
    event.scaleY = scaleY;
    event.stageX = stagePoint.x();
    event.stageY = stagePoint.y();
    const QPointF local = target->globalToLocal(stagePoint);
    event.localX = local.x();
    event.localY = local.y();
    target->dispatchEvent(event);
}

} // namespace platform
