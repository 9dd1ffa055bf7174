#pragma once

#include "platform/display/InteractiveObject.h"

namespace platform {

// A plain button made of state objects: it shows the up state, the over
// state while the pointer is over it, and the down state while it is pressed
// with the pointer over it. Pointer hits are tested against the hit state
// (the up state when there is none), which is never drawn. The states are
// not children: the button is always the pointer target, never a state's
// part. A disabled button keeps showing its up state.
class PushButton : public InteractiveObject {
public:
    enum class State { Up, Over, Down };

    PushButton(DisplayObjectPtr upState = nullptr, DisplayObjectPtr overState = nullptr,
               DisplayObjectPtr downState = nullptr, DisplayObjectPtr hitTestState = nullptr);
    ~PushButton() override;

    const DisplayObjectPtr& upState() const { return _up; }
    const DisplayObjectPtr& overState() const { return _over; }
    const DisplayObjectPtr& downState() const { return _down; }
    const DisplayObjectPtr& hitTestState() const { return _hit; }
    void setUpState(DisplayObjectPtr state);
    void setOverState(DisplayObjectPtr state);
    void setDownState(DisplayObjectPtr state);
    void setHitTestState(DisplayObjectPtr state);

    bool enabled() const { return _enabled; }
    void setEnabled(bool enabled);

    State state() const;
    // The object shown now (a missing over or down state falls back to up).
    const DisplayObjectPtr& currentState() const;

    std::optional<QRectF> ownBounds(bool includeLines) const override;
    bool ownHitTest(QPointF contentPoint, bool shapeFlag) const override;
    void syncExternalChanges() override;
    void collectDisplayChildren(std::vector<DisplayObjectPtr>& out) const override;

protected:
    void pointerHoverChanged(bool over) override;
    void pointerPressChanged(bool pressed) override;

private:
    void replaceState(DisplayObjectPtr& slot, DisplayObjectPtr state);

    DisplayObjectPtr _up;
    DisplayObjectPtr _over;
    DisplayObjectPtr _down;
    DisplayObjectPtr _hit;
    bool _enabled = true;
    bool _hovered = false;
    bool _pressed = false;
};

} // namespace platform
