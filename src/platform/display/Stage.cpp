/*
 * Connects the display tree to the frame ticker and to the host's input reports. The ticker calls
 * back into the stage, which advances the live objects, notifies the listening ones and answers
 * whether frames are wanted at all. Pointer reports pass on to the PointerInput the stage owns,
 * while key reports are dispatched here, to the focused object or else to the stage. The focus is
 * held weakly and checked against the tree whenever it is read. Size, orientation and focus are
 * stored before their change events go out, so listeners read the new values.
 */
#include "platform/display/Stage.h"

#include "platform/display/PointerInput.h"
#include "platform/display/TextField.h"
#include "platform/events/EventTypes.h"
#include "platform/events/FocusEvent.h"
#include "platform/events/KeyboardEvent.h"

#include <algorithm>
#include <limits>

namespace platform {

Stage::Stage(FrameTicker& ticker, int width, int height)
    : _ticker(&ticker)
    , _width(width)
    , _height(height)
    , _pointer(std::make_unique<PointerInput>(*this)) {
    // The callback holds a bare pointer to this stage, so it must be taken back before the stage
    // or the ticker is gone; detachTicker() does that.
    _frameListener = ticker.addFollower([this] { runFrame(); });
    ticker.setDemand([] { return wantsFrames(); });
    // The focus leaves with the object that has it, before it is gone.
    addEventListener(
        EventTypes::REMOVED_FROM_STAGE,
        [this](Event& e) {
            // focus() answers only for an object still on this stage, so the comparison relies on
            // the event coming before the object is detached.
            if (e.target() == focus()) setFocus(nullptr);
        },
        true, std::numeric_limits<int>::max());
}

Stage::~Stage() {
    detachTicker();
}

// A second call finds no ticker and does nothing, so the destructor may follow an explicit detach.
// From then on frameRate() returns 0 and setFrameRate() has no effect.
void Stage::detachTicker() {
    if (_ticker) {
        _ticker->removeListener(_frameListener);
        _ticker->setDemand(nullptr);
    }
    _ticker = nullptr;
}

void Stage::setSize(int width, int height) {
    if (width == _width && height == _height) return;
    _width = width;
    _height = height;
    invalidateContent();
    Event resized(EventTypes::RESIZE);
    dispatchEvent(resized);
}

double Stage::frameRate() const {
    return _ticker ? _ticker->frameRate() : 0;
}

void Stage::setFrameRate(double framesPerSecond) {
    if (_ticker) _ticker->setFrameRate(framesPerSecond);
}

void Stage::runFrame() {
    // The list is taken once for both loops: an object created by a clip or a listener during this
    // frame waits for the next one. Every clip has advanced before the first listener runs.
    const auto objects = allLiveObjects();
    for (const auto& object : objects)
        object->advanceFrame();
    // A broadcast: each listener's object is the target alone, with no
    // capture or bubble through its ancestors.
    for (const auto& object : objects) {
        // Asked at the object's turn, so a listener added or removed earlier in this same loop
        // already counts.
        if (!object->hasEventListener(EventTypes::ENTER_FRAME)) continue;
        Event frame(EventTypes::ENTER_FRAME);
        // Naming the base class turns off virtual dispatch, so an override in the object's own
        // class is bypassed.
        object->EventDispatcher::dispatchEvent(frame);
    }
}

bool Stage::wantsFrames() {
    const auto objects = allLiveObjects();
    return std::any_of(objects.begin(), objects.end(), [](const DisplayObjectPtr& object) {
        return object->animates() || object->hasEventListener(EventTypes::ENTER_FRAME);
    });
}

// ---- Orientation ------------------------------------------------------------------

bool Stage::deviceRotated(StageOrientation after) {
    // An orientation already in place counts as taken, without any event.
    if (after == _orientation) return true;
    StageOrientationEvent changing(StageOrientationEvent::ORIENTATION_CHANGING, _orientation, after);
    // While these listeners run, orientation() still returns the old value.
    if (!dispatchEvent(changing)) return false;
    setOrientation(after);
    return true;
}

// Nothing can cancel this, and an equal value is not filtered out: each call dispatches the event.
void Stage::setOrientation(StageOrientation orientation) {
    const StageOrientation before = _orientation;
    _orientation = orientation;
    StageOrientationEvent changed(StageOrientationEvent::ORIENTATION_CHANGE, before, orientation);
    dispatchEvent(changed);
}

// ---- Focus --------------------------------------------------------------------------

InteractiveObject* Stage::focus() const {
    auto focused = _focus.lock();
    // An object that left the stage has lost the focus with it.
    return focused && focused->stage() == this ? focused.get() : nullptr;
}

void Stage::setFocus(InteractiveObject* object) {
    if (object == this) object = nullptr;
    // A shared pointer, so that the old object outlives its own focus-out listeners. It is null if
    // the object has left the stage, which then hears nothing.
    const auto old = focus() ? _focus.lock() : nullptr;
    if (old.get() == object) return;
    // Only objects owned by a shared_ptr (as every object in the tree is) can hold the focus.
    std::shared_ptr<InteractiveObject> next;
    // For an object without a shared owner lock() gives null, and the focus ends up with nobody.
    if (object) next = std::static_pointer_cast<InteractiveObject>(object->weak_from_this().lock());
    _focus = next;
    if (old) {
        old->focusChanged(false);
        FocusEvent out(FocusEvent::FOCUS_OUT);
        old->dispatchEvent(out);
    }
    if (next) {
        // The object updates itself before listeners hear of it: an input text field has selected
        // its text by then, and a listener can still change that selection.
        next->focusChanged(true);
        FocusEvent in(FocusEvent::FOCUS_IN);
        next->dispatchEvent(in);
    }
}

// ---- Input ------------------------------------------------------------------------------

void Stage::pointerDown(double stageX, double stageY, const KeyModifiers& modifiers, PointerSource source) {
    _pointer->down({stageX, stageY}, modifiers, source);
}

void Stage::pointerMove(double stageX, double stageY, const KeyModifiers& modifiers, PointerSource source) {
    _pointer->move({stageX, stageY}, modifiers, source);
}

void Stage::pointerUp(double stageX, double stageY, const KeyModifiers& modifiers, PointerSource source) {
    _pointer->up({stageX, stageY}, modifiers, source);
}

void Stage::middleDown(double stageX, double stageY, const KeyModifiers& modifiers) {
    _pointer->middle(MouseEvent::MIDDLE_MOUSE_DOWN, {stageX, stageY}, modifiers);
}

void Stage::middleUp(double stageX, double stageY, const KeyModifiers& modifiers) {
    _pointer->middle(MouseEvent::MIDDLE_MOUSE_UP, {stageX, stageY}, modifiers);
}

void Stage::wheel(double stageX, double stageY, int delta, int deltaX, const KeyModifiers& modifiers) {
    _pointer->wheel({stageX, stageY}, delta, deltaX, modifiers);
}

void Stage::rightClick(double stageX, double stageY, const KeyModifiers& modifiers) {
    _pointer->rightClick({stageX, stageY}, modifiers);
}

void Stage::gestureZoom(double stageX, double stageY, GesturePhase phase, double scaleX, double scaleY) {
    _pointer->gestureZoom({stageX, stageY}, phase, scaleX, scaleY);
}

QPointF Stage::pointerPosition() const {
    return _pointer->position();
}

bool Stage::isPointerDown() const {
    return _pointer->isDown();
}

PointerSource Stage::pointerSource() const {
    return _pointer->source();
}

std::shared_ptr<InteractiveObject> Stage::targetAt(double stageX, double stageY) {
    return _pointer->targetAt({stageX, stageY});
}

// The shared pointer keeps the target alive while its listeners run. With no focus the stage hands
// out itself, which requires that a shared_ptr owns the stage.
std::shared_ptr<InteractiveObject> Stage::keyTarget() {
    InteractiveObject* focused = focus();
    return std::static_pointer_cast<InteractiveObject>(focused ? focused->shared_from_this()
                                                               : shared_from_this());
}

void Stage::keyDown(std::uint32_t keyCode, std::uint32_t charCode, const KeyModifiers& modifiers) {
    const auto target = keyTarget();
    KeyboardEvent event(KeyboardEvent::KEY_DOWN, keyCode, charCode);
    event.setModifiers(modifiers);
    const bool proceed = target->dispatchEvent(event);
    if (!proceed) return;
    // The listeners may have removed the field from the stage, and then the key is dropped. The
    // target was chosen before the dispatch, so a listener that moves the focus does not redirect
    // this key.
    if (auto* field = dynamic_cast<TextField*>(target.get()); field && field->stage() == this)
        field->applyKey(event);
}

void Stage::keyUp(std::uint32_t keyCode, std::uint32_t charCode, const KeyModifiers& modifiers) {
    const auto target = keyTarget();
    KeyboardEvent event(KeyboardEvent::KEY_UP, keyCode, charCode);
    event.setModifiers(modifiers);
    target->dispatchEvent(event);
}

// ---- Painting ------------------------------------------------------------------------------

bool Stage::needsPaint() {
    // Must come before the comparison, since drawing into a bitmap shows in version() only after
    // this.
    syncExternalChanges();
    return version() != _paintedVersion;
}

} // namespace platform
