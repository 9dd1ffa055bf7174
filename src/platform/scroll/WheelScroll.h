#pragma once

#include "platform/events/MouseEvent.h"

#include <QPointF>

namespace platform {

// How far one line of a wheel report scrolls, in the scrolled content's units.
inline constexpr double kWheelLineDistance = 20;

// The change of the scroll positions a wheel report asks for: turning the
// wheel away from the user (a positive delta) goes back towards the top, and
// a touchpad's sideways report (deltaX, positive to the left) towards the left end.
inline QPointF wheelDistance(const MouseEvent& wheel) {
    return {-wheel.deltaX * kWheelLineDistance, -wheel.delta * kWheelLineDistance};
}

} // namespace platform
