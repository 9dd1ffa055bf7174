#pragma once

namespace app {

// A view that is laid out by a width and a height given from outside.
class ISizableView {
public:
    virtual ~ISizableView() = default;
    virtual void setSize(int width, int height) = 0;
};

} // namespace app
