#pragma once

#include "app/lib/view/ISizableView.h"
#include "platform/display/Sprite.h"

#include <cstdint>

namespace app {

// The base of every view that is sized from outside: it never measures the
// screen, it keeps the size it was given and places its children in
// updateLayout().
class SizableView : public platform::Sprite, public ISizableView {
public:
    SizableView() = default;

    int viewWidth() const { return _viewWidth; }
    int viewHeight() const { return _viewHeight; }

    virtual void transitionIn() {}
    virtual void transitionOut() {}
    // Stores the size, then lays the children out for it.
    void setSize(int width, int height) override;
    virtual void updateLayout() {}
    virtual void destroy() {}

    // Half of a difference as the views centre things: cut to a signed 32-bit
    // integer, then shifted right by one bit, so odd and negative differences
    // round toward minus infinity. Out-of-range values saturate; NaN gives 0.
    static std::int32_t halve(double difference);

protected:
    // Centres the child by its drawn size (its own scale included).
    void centerChild(platform::DisplayObject& child, double offsetX = 0, double offsetY = 0);
    // Gives a sizable child this view's size; other children are left alone.
    void sizeChild(platform::DisplayObject& child);

private:
    std::int32_t _viewWidth = 0;
    std::int32_t _viewHeight = 0;
};

} // namespace app
