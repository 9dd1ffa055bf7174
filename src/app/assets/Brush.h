#pragma once

#include "platform/display/DisplayObject.h"

namespace app {

// A brush: the artwork that the stroke engine stamps, and the size the
// artwork was laid out at when the record was made. The size is not followed
// later; the stroke engine spaces its stamps by `width`.
//
// Records are compared by identity (their address): the brush selector
// recognises its own five and no others.
class Brush {
public:
    // The displayed size of `sprite` is taken now, truncated to whole pixels;
    // without artwork both sides are 0.
    explicit Brush(platform::DisplayObjectPtr sprite);

    const platform::DisplayObjectPtr& sprite() const { return _sprite; }
    int width() const { return _width; }
    int height() const { return _height; }

private:
    platform::DisplayObjectPtr _sprite;
    int _width = 0;
    int _height = 0;
};

} // namespace app
