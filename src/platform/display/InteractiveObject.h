#pragma once

#include "platform/display/DisplayObject.h"

namespace platform {

// A display object that can be the target of pointer, key and focus events.
class InteractiveObject : public DisplayObject {
public:
    // Off: the object is never the target of pointer input itself; pointer
    // hits on what it draws pass through to what lies below.
    bool mouseEnabled() const { return _mouseEnabled; }
    void setMouseEnabled(bool enabled) { _mouseEnabled = enabled; }

    // Whether a press on the object gives it the keyboard focus.
    virtual bool takesFocusOnPress() const { return false; }

protected:
    friend class PointerInput;
    friend class Stage;
    // The keyboard focus came to this object or left it.
    virtual void focusChanged(bool /*focused*/) {}
    // Pointer state notices from the stage's input, for objects whose looks
    // follow the pointer (push buttons): the pointer entered or left the
    // object (or a descendant), and a press on it began or ended.
    virtual void pointerHoverChanged(bool /*over*/) {}
    virtual void pointerPressChanged(bool /*pressed*/) {}

private:
    bool _mouseEnabled = true;
};

} // namespace platform
