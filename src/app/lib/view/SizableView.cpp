/*
 * Keeps the given size and centres or resizes children from it.
 */
#include "app/lib/view/SizableView.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace app {

void SizableView::setSize(int width, int height) {
    // Both sides are stored before updateLayout(), since overrides and the child helpers read
    // them.
    _viewWidth = width;
    _viewHeight = height;
    updateLayout();
}

std::int32_t SizableView::halve(double difference) {
    if (std::isnan(difference)) return 0;
    constexpr double lowest = std::numeric_limits<std::int32_t>::min();
    constexpr double highest = std::numeric_limits<std::int32_t>::max();
    const auto whole = static_cast<std::int32_t>(std::clamp(std::trunc(difference), lowest, highest));
    // The shift rounds down where division would round toward zero: -3 gives -2, not -1, and 7.9
    // is cut to 7 and gives 3.
    return whole >> 1;
}

void SizableView::centerChild(platform::DisplayObject& child, double offsetX, double offsetY) {
    child.setX(halve(_viewWidth - child.width()) + offsetX);
    child.setY(halve(_viewHeight - child.height()) + offsetY);
}

void SizableView::sizeChild(platform::DisplayObject& child) {
    if (auto* sizable = dynamic_cast<ISizableView*>(&child)) sizable->setSize(_viewWidth, _viewHeight);
}

} // namespace app
